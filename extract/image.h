// The decoded picture every converter passes around: 8-bit samples, tightly packed rows.
#pragma once

#include <cstdint>
#include <vector>

namespace kav::extract {

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;             // 3 = RGB, 4 = RGBA
    std::vector<uint8_t> pixels;  // width * height * channels bytes, rows top to bottom
};

}  // namespace kav::extract
