// PTX pictures: baseline-JPEG-coded planes with fixed tables and no markers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/image.h"

namespace kav::extract {

constexpr uint16_t kPtxVersion = 256;
constexpr uint16_t kPtxFormatRgb = 129;
constexpr uint16_t kPtxFormatRgba = 130;
constexpr size_t kPtxHeaderSize = 16;

// Decodes a PTX file into an RGB or RGBA picture of (blocks wide * 8) x (blocks high * 8).
// Empty when the header is not valid or the coded data is damaged.
std::optional<Image> decode_ptx(const uint8_t* bytes, size_t length);

}  // namespace kav::extract
