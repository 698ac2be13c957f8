// Quads of a sprite file with their textures looked up: what the HUD, the credit display and the
// results draw at their places.
#pragma once

#include <string_view>
#include <vector>

#include "render/assets.h"
#include "render/draw_list.h"

namespace kav {

struct ResolvedQuad {
    Texture texture;  // all zero when missing: never drawn
    float x = 0, y = 0, w = 0, h = 0;
    float sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;

    bool usable() const { return texture.width > 0 && texture.height > 0; }
};

// Quads of "gamescr.spr", the machine's HUD sprites, that every screen and the play may draw.
constexpr size_t kHudQuadLimit = 115;

// The first `limit` quads of a sprite file in the empty scope; empty when the file is missing.
std::vector<ResolvedQuad> resolve_quads(const Assets& assets, std::string_view sprite_name, size_t limit);

// Draws a quad at its own place moved by (dx, dy), tinted; nothing when the index is out of range
// or the texture unusable.
void draw_quad(DrawList& list, const std::vector<ResolvedQuad>& quads, int index, float dx, float dy, Color color);
// Draws a quad with its top-left corner at (x, y), at its own size.
void draw_quad_at(DrawList& list, const std::vector<ResolvedQuad>& quads, int index, float x, float y, Color color);

}  // namespace kav
