// Procedurally drawn test pictures: gradients, arrows, digits and text-like shapes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/image.h"

namespace kav::test_content {

using Rgba = std::array<uint8_t, 4>;  // alpha is ignored for 3-channel pictures

kav::Image blank_picture(int width, int height, int channels, Rgba fill);

// Smooth horizontal and vertical ramps, shifted by seed; with 4 channels a diagonal alpha ramp.
kav::Image gradient_picture(int width, int height, int channels, int seed);

void fill_rect(kav::Image& picture, int x, int y, int width, int height, Rgba colour);

// A filled step arrow pointing in one of the pad's directions: 0 left, 1 up, 2 down, 3 right.
void draw_arrow(kav::Image& picture, int centre_x, int centre_y, int size, int direction,
                Rgba colour);

// Decimal digits in a 3 x 5 block font, each font pixel scale x scale picture pixels.
void draw_number(kav::Image& picture, int value, int x, int y, int scale, Rgba colour);

// Lines of short dark bars like printed words, placed from seed.
void draw_text_lines(kav::Image& picture, int x, int y, int width, int height, int seed,
                     Rgba colour);

// A large label that says what a picture is: white capitals of our block font on a dark box,
// centred on (centre_x, centre_y), as large as fits in max_width up to max_scale picture pixels a
// font pixel, so that a screenshot tells at a glance which picture it shows.
void draw_label(kav::Image& picture, std::string_view text, int centre_x, int centre_y, int max_width,
                int max_scale);

// Everything above on one picture: what a title screen or sprite sheet looks like to the codec.
kav::Image test_picture(int width, int height, int channels, int seed);

}  // namespace kav::test_content
