/*
 * Builds the UI's white RGBA atlas in memory: the run-length coded font is unpacked from the first
 * pixel on, then four shapes are drawn into their cells. Strength is carried by alpha alone, and
 * pixels no step writes stay fully transparent.
 */
#include "render/ui_atlas.h"

#include <cmath>

namespace kav::ui {
namespace {

constexpr int kChannels = 4;
constexpr int kAlphaStep = 17;  // alpha of level k is k * 17

// Whether a point (x, y) of a 64 x 64 cell lies inside the cell's shape.
bool inside(int column, double x, double y) {
    const double centre = kShapeCell / 2.0;
    const double distance = std::hypot(x - centre, y - centre);
    switch (column) {
        case kArrowColumn:
            // A triangle with its right angle at (8, 8) forms the head, and a band along the
            // diagonal the shaft; they overlap where x + y is between 40 and 52, leaving no gap.
            return (x >= 8 && y >= 8 && x + y < 52) || (std::abs(x - y) < 9 && x + y >= 40 && x + y < 106);
        case kRingColumn: return distance > 14 && distance < 25;
        case kSquareColumn: return true;
        default: return distance <= 32;
    }
}

void set_white(Image& image, int x, int y, int alpha) {
    uint8_t* p = &image.pixels[(static_cast<size_t>(y) * kAtlasWidth + static_cast<size_t>(x)) * kChannels];
    p[0] = p[1] = p[2] = 255;
    p[3] = static_cast<uint8_t>(alpha);
}

// Each pixel samples its cell's shape at 4 x 4 points; n points inside give alpha n * 255 / 16.
void render_shape(Image& image, int column) {
    constexpr double kOffsets[4] = {0.125, 0.375, 0.625, 0.875};
    for (int r = 0; r < kShapeCell; ++r) {
        for (int c = 0; c < kShapeCell; ++c) {
            int n = 0;
            for (double i : kOffsets) {
                for (double j : kOffsets) n += inside(column, c + i, r + j) ? 1 : 0;
            }
            // `column` is both the shape's selector and its cell's left pixel. 16 hits give alpha
            // 255, 8 give 127.
            if (n > 0) set_white(image, column + c, kShapeTop + r, n * 255 / 16);
        }
    }
}

}  // namespace

Image make_ui_atlas() {
    Image image;
    image.width = kAtlasWidth;
    image.height = kAtlasHeight;
    image.channels = kChannels;
    image.pixels.assign(static_cast<size_t>(kAtlasWidth) * kAtlasHeight * kChannels, 0);

    const size_t pixel_count = static_cast<size_t>(kAtlasWidth) * kAtlasHeight;
    size_t at = 0;
    for (uint8_t run : kUiFontRuns) {
        // The high four bits hold the length less one and the low four the level: 0x2f is 3 pixels
        // of level 15, alpha 255. Level 0 only moves on.
        const size_t length = (run >> 4) + 1u;
        const int level = run & 0x0f;
        for (size_t i = 0; i < length && at < pixel_count; ++i, ++at) {
            if (level > 0) {
                set_white(image, static_cast<int>(at % kAtlasWidth), static_cast<int>(at / kAtlasWidth), level * kAlphaStep);
            }
        }
    }
    for (int column : {kArrowColumn, kRingColumn, kSquareColumn, kDiscColumn}) render_shape(image, column);
    return image;
}

}  // namespace kav::ui
