// Step charts: the disc's STF files become the library's chart documents.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kav::extract {

constexpr size_t kStfSize = 28952;
constexpr int kStfRows = 2048;

// The chart document for one STF file, or an empty text when the file is not a valid chart.
// source is the disc file name, stored in the document.
std::string stf_to_json(std::span<const uint8_t> file, std::string_view source);

}  // namespace kav::extract
