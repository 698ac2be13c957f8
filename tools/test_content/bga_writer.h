// Disc BGA entries (background animations inside RES archives) for test discs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kav::test_content {

struct BgaKeySpec {
    uint16_t tick = 0;  // 1/60 s after the start delay
    uint16_t visible = 1;
    float x = 0, y = 0, pivot_x = 0, pivot_y = 0;
    float scale = 1, rotation = 0;
    float red = 1, green = 1, blue = 1, alpha = 1;
};

struct BgaLayerSpec {
    std::string name;  // at most 64 characters are stored
    std::vector<BgaKeySpec> keys;
};

struct BgaSpec {
    int32_t bpm = 120;
    int32_t track = 2;
    int32_t strt = 0;  // hundredths of a second
    std::vector<BgaLayerSpec> layers;
    // The disc's entries hold 40 to 50 layers: empty layers are added up to this count.
    size_t min_layers = 40;
};

// The entry bytes: header, the given layers, then empty layers up to min_layers.
std::vector<uint8_t> make_bga(const BgaSpec& spec);

}  // namespace kav::test_content
