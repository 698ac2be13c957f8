// Background animations: the disc's BGA entries become the library's BGA documents.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kav::extract {

constexpr int kBgaMinLayers = 40;
constexpr int kBgaMaxLayers = 50;
constexpr size_t kBgaHeaderSize = 16;
constexpr size_t kBgaLayerHeadSize = 68;
constexpr size_t kBgaKeySize = 44;

// The BGA document for one archive entry, or an empty text when the entry is not a valid
// BGA. source is the archive entry's name, stored in the document.
std::string bga_to_json(std::span<const uint8_t> entry, std::string_view source);

}  // namespace kav::extract
