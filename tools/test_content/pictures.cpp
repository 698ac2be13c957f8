/*
 * Draws pictures by computing pixels straight into the image's interleaved bytes. The gradient,
 * rectangles, arrows and digits reach the buffer through put_pixel, which drops coordinates
 * outside the picture, so shapes may overhang its edges. Later drawing overwrites earlier drawing
 * without blending, so test_picture lays down the gradient first and the bars, arrows and number
 * after it. Variation comes from the seed arguments, not from shared state.
 */
#include "tools/test_content/pictures.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tools/test_content/block_font.h"

namespace kav::test_content {

using kav::Image;

namespace {

void put_pixel(Image& picture, int x, int y, Rgba colour) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
    // Widened to size_t before multiplying, so that a large picture's offset does not overflow
    // int.
    uint8_t* p = picture.pixels.data() + (size_t(y) * picture.width + x) * picture.channels;
    for (int c = 0; c < picture.channels; ++c) p[c] = colour[c];
}

// Rows of the 3 x 5 font, three bits per row, most significant bit on the left.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

}  // namespace

Image blank_picture(int width, int height, int channels, Rgba fill) {
    Image picture{width, height, channels, {}};
    picture.pixels.resize(size_t(width) * height * channels);
    // Channels are interleaved from index 0, so i % channels is the channel: with 3 channels, byte
    // 7 is channel 1 of the third pixel.
    for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = fill[i % channels];
    return picture;
}

Image gradient_picture(int width, int height, int channels, int seed) {
    Image picture = blank_picture(width, height, channels, {0, 0, 0, 255});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The max keeps a picture one pixel wide from dividing by zero. The mask wraps the
            // shifted ramp: 250 with seed 1 gives 257, stored as 1.
            uint8_t r = uint8_t((x * 255 / std::max(1, width - 1) + seed * 7) & 0xff);
            uint8_t g = uint8_t((y * 255 / std::max(1, height - 1) + seed * 3) & 0xff);
            uint8_t b = uint8_t(((x + y) * 128 / std::max(1, width + height) + 64 + seed * 11) & 0xff);
            uint8_t a = uint8_t(std::min(255, (x + y) * 255 / std::max(1, width + height - 2)));
            put_pixel(picture, x, y, {r, g, b, a});
        }
    return picture;
}

void fill_rect(Image& picture, int x, int y, int width, int height, Rgba colour) {
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i) put_pixel(picture, i, j, colour);
}

void draw_arrow(Image& picture, int centre_x, int centre_y, int size, int direction, Rgba colour) {
    // Drawn pointing up in local coordinates (u across, v along, v < 0 towards the tip).
    int half = size / 2;
    for (int v = -half; v <= half; ++v)
        for (int u = -half; u <= half; ++u) {
            // The head has one pixel at the tip and widens by one on each side per row. For size
            // 24 it grows to 25 pixels at v = 0, and the stem below is 9 wide.
            bool head = v <= 0 && std::abs(u) <= v + half;
            bool stem = v > 0 && std::abs(u) <= size / 6;
            if (!head && !stem) continue;
            int dx = u, dy = v;
            // Each case turns the local tip (0, -half): left puts it at dx = -half, down at dy =
            // half and right at dx = half.
            switch (direction) {
                case 0: dx = v; dy = u; break;   // left
                case 2: dy = -v; break;          // down
                case 3: dx = -v; dy = u; break;  // right
                default: break;                  // up
            }
            put_pixel(picture, centre_x + dx, centre_y + dy, colour);
        }
}

void draw_number(Image& picture, int value, int x, int y, int scale, Rgba colour) {
    std::string digits = std::to_string(std::abs(value));
    for (size_t d = 0; d < digits.size(); ++d) {
        const uint8_t* glyph = kDigits[digits[d] - '0'];
        // Three font columns and one blank one per digit, so at scale 8 digits start 32 pixels
        // apart.
        int left = x + int(d) * 4 * scale;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (glyph[row] >> (2 - col) & 1)
                    fill_rect(picture, left + col * scale, y + row * scale, scale, scale, colour);
    }
}

void draw_text_lines(Image& picture, int x, int y, int width, int height, int seed, Rgba colour) {
    uint32_t state = uint32_t(seed) * 2654435761u + 1;
    auto next = [&] {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The top byte is used because the
        // low bits of such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        return int(state >> 24);
    };
    // A bar starts 0 or 1 rows down and is 5 to 7 rows high, so the pitch of 10 leaves at least
    // two rows between lines.
    for (int line = y; line + 7 <= y + height; line += 10) {
        for (int left = x; left < x + width;) {
            int word = 6 + next() % 24;
            // Cuts the last bar of a line at the right edge of the area.
            word = std::min(word, x + width - left);
            fill_rect(picture, left, line + (next() % 2), word, 5 + next() % 3, colour);
            left += word + 3 + next() % 5;
        }
    }
}

void draw_label(Image& picture, std::string_view text, int centre_x, int centre_y, int max_width, int max_scale) {
    // The 4 reserves the box's margin of two font pixels on each side: a text 45 wide in 200
    // pixels gets scale 200 / 49 = 4. The lower limit of 1 still draws a text too long for
    // max_width.
    const int scale = std::clamp(max_width / std::max(1, text_width(text, 1) + 4), 1, max_scale);
    const int width = text_width(text, scale), height = kGlyphHeight * scale, margin = 2 * scale;
    const int left = centre_x - width / 2, top = centre_y - height / 2;
    fill_rect(picture, left - margin, top - margin, width + 2 * margin, height + 2 * margin, {12, 12, 20, 255});
    draw_text(picture, text, left, top, scale, {255, 255, 255, 255});
}

Image test_picture(int width, int height, int channels, int seed) {
    Image picture = gradient_picture(width, height, channels, seed);
    draw_text_lines(picture, width / 16, height / 2, width * 7 / 8, height / 3, seed, {20, 20, 40, 255});
    int size = std::max(8, std::min(width, height) / 5);
    for (int d = 0; d < 4; ++d)
        draw_arrow(picture, width / 8 + d * width / 4, height / 4, size, d,
                   {uint8_t(60 * d + 40), uint8_t(200 - 40 * d), 230, uint8_t(255 - 50 * d)});
    // With seed 0 this shows each of the ten digits once.
    draw_number(picture, 1234567890 + seed, width / 16, height * 7 / 8 - 12, std::max(1, height / 120),
                {250, 240, 30, 200});
    return picture;
}

}  // namespace kav::test_content
