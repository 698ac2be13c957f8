// BGA documents: the key-framed background animations of the library, one JSON document each.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

struct BgaKey {
    float tick = 0;      // 1/60 s from the animation's start
    float x = 0;         // position in game pixels
    float y = 0;
    float pivot_x = 0;
    float pivot_y = 0;
    float scale = 0;
    float rotation = 0;  // degrees
    float red = 0;       // colour multipliers
    float green = 0;
    float blue = 0;
    float alpha = 0;
    bool visible = false;
};

struct BgaLayer {
    int32_t index = 0;  // the disc's layer number; groups layers for separate drawing
    std::string name;   // texture or sprite file
    std::vector<BgaKey> keys;
};

struct Bga {
    std::string source;  // asset key of the disc archive: the scope of the layers' pictures
    int32_t strt = 0;    // start delay in 1/100 s
    std::vector<BgaLayer> layers;  // in drawing order
};

// The two keys around a moment and how far the moment lies between them (0 <= f < 1).
struct BgaPose {
    BgaKey from;
    BgaKey to;
    float f = 0;
};

// Empty when the text is not JSON or has no "layers" array.
std::optional<Bga> parse_bga(std::string_view text);

// Nothing before the first key, at or after the last one, or in a segment that starts with an
// invisible key.
std::optional<BgaPose> bga_pose(std::span<const BgaKey> keys, float tick);

}  // namespace kav
