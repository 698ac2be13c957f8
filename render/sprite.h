// Sprite files: text files that cut pictures out of textures and say how a background
// animation shows them (all at once, one after another, or tiled in a scrolling grid).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

inline constexpr int32_t kSpriteStill = 0;      // all quads drawn together
inline constexpr int32_t kSpriteAnimation = 1;  // one quad at a time
inline constexpr int32_t kSpritePattern = 2;    // quads tiled in a grid

struct SpriteQuad {
    std::string name;  // texture the quad is cut from, as the file writes it
    float x = 0;       // destination relative to the sprite's origin, game pixels
    float y = 0;
    float width = 0;
    float height = 0;
    float left = 0;    // source edges in texels of the texture
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// A pattern tiles at most this many columns and rows: far more than a 640 x 480 background needs.
inline constexpr int32_t kSpritePatternLimit = 64;

struct Sprite {
    int32_t kind = kSpriteStill;
    int32_t shift = 0;    // pattern: quads the sequence advances from one column to the next
    int32_t columns = 0;  // pattern: tile columns, 0 beyond kSpritePatternLimit (nothing is tiled)
    int32_t rows = 0;     // pattern: tile rows, likewise
    std::vector<SpriteQuad> quads;  // in file order
};

// Reads "T" (quad) and "TYPE" lines and ignores everything else; never fails.
Sprite parse_sprite(std::string_view text);

}  // namespace kav
