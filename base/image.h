// A decoded picture: 8-bit samples, tightly packed rows. The extractor's decoders make it and its
// PNG writer takes it; the renderer's atlas is built as one.
#pragma once

#include <cstdint>
#include <vector>

namespace kav {

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;             // 3 = RGB, 4 = RGBA
    std::vector<uint8_t> pixels;  // width * height * channels bytes, rows top to bottom
};

}  // namespace kav
