// The intro animation: INTRO.ANI's 304 small PTX frames laid out as one picture sheet.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/image.h"

namespace kav::extract {

constexpr int kIntroFrames = 304;
constexpr int kIntroFrameWidth = 160;
constexpr int kIntroFrameHeight = 120;
constexpr int kIntroSheetColumns = 16;
constexpr int kIntroSheetRows = 19;
constexpr size_t kIntroHeaderSize = 12 + kIntroFrames * 4;

// The 2560 x 2280 RGB sheet of all frames (frame i at column i % 16, row i / 16), with the
// first and third channels swapped and the colours reduced to 5-6-5 bits; empty when the file
// or any frame is damaged.
std::optional<Image> intro_sheet(std::span<const uint8_t> file);

}  // namespace kav::extract
