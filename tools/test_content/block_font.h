// Our own 5 x 7 pixel font of capital letters, digits and the common signs, for the labels of
// the synthetic pictures and the glyphs of the synthetic font sheet.
#pragma once

#include <string_view>

#include "tools/test_content/pictures.h"

namespace kav::test_content {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// Glyphs stand this many font pixels apart in a line of text.
constexpr int kGlyphSpacing = 1;

// One character with its top-left corner at (x, y), each font pixel scale_x x scale_y picture
// pixels. Lower-case letters are drawn as capitals; a character without a glyph as a hollow box.
void draw_glyph(kav::Image& picture, char c, int x, int y, int scale_x, int scale_y, Rgba colour);

// A line of text from (x, y), each font pixel scale x scale picture pixels.
void draw_text(kav::Image& picture, std::string_view text, int x, int y, int scale, Rgba colour);

// The width in picture pixels of a line drawn at that scale.
int text_width(std::string_view text, int scale);

}  // namespace kav::test_content
