/*
 * Looks up a sprite's textures once and stores them with the quads, so that drawing later needs
 * only an index and a place. `draw_quad` adds the quad's own position and hands over to
 * `draw_quad_at`, which skips quads without a usable texture.
 */
#include "render/resolved_quad.h"

namespace kav {

std::vector<ResolvedQuad> resolve_quads(const Assets& assets, std::string_view sprite_name, size_t limit) {
    std::vector<ResolvedQuad> quads;
    const Sprite* sprite = assets.sprite("", sprite_name);
    if (!sprite) return quads;
    for (size_t i = 0; i < sprite->quads.size() && i < limit; ++i) {
        const SpriteQuad& q = sprite->quads[i];
        // A quad without a texture is still stored, with an empty one, so that indices keep
        // matching the sprite's quads.
        const Texture* texture = assets.texture("", q.name);
        quads.push_back({texture ? *texture : Texture{}, q.x, q.y, q.width, q.height, q.left, q.top, q.right, q.bottom});
    }
    return quads;
}

void draw_quad_at(DrawList& list, const std::vector<ResolvedQuad>& quads, int index, float x, float y, Color color) {
    if (index < 0 || static_cast<size_t>(index) >= quads.size()) return;
    const ResolvedQuad& q = quads[static_cast<size_t>(index)];
    if (!q.usable()) return;
    emit_quad(list, q.texture, x, y, q.w, q.h, q.sx0, q.sy0, q.sx1, q.sy1, kIdentity, color, 0);
}

void draw_quad(DrawList& list, const std::vector<ResolvedQuad>& quads, int index, float dx, float dy, Color color) {
    if (index < 0 || static_cast<size_t>(index) >= quads.size()) return;
    const ResolvedQuad& q = quads[static_cast<size_t>(index)];
    draw_quad_at(list, quads, index, q.x + dx, q.y + dy, color);
}

}  // namespace kav
