/*
 * Plays key-framed background layers in two stages. The constructor looks up the pictures the
 * layers name and flattens each usable layer, sprite or plain texture, into a list of pieces plus
 * a pointer to its keys. Drawing then finds the pose for the given time, builds one matrix and one
 * colour for the whole layer, and emits its pieces as an animation, a scrolling pattern or a
 * stack. Textures are copied at construction, so the requested assets have to arrive before the
 * player is built.
 */
#include "scenery/bga_player.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "documents/asset_keys.h"
#include "render/sprite.h"

namespace kav {
namespace {

// A layer without keys never has a pose to draw, so its picture is neither requested nor reported
// as missing.
bool names_a_picture(const BgaLayer& layer) { return !layer.name.empty() && !layer.keys.empty(); }

float lerp(float from, float to, float f) { return from + (to - from) * f; }

void draw_piece(DrawList& list, const BgaPlayer::Piece& piece, float x, float y, const Matrix& matrix,
                Color color) {
    if (piece.texture.width < 1 || piece.texture.height < 1) return;
    emit_quad(list, piece.texture, x, y, piece.width, piece.height, piece.left, piece.top, piece.right,
              piece.bottom, matrix, color, 0);
}

// The layer's scrolling grid: one piece further per 1/n of the key segment, and with a shift,
// each column that many pieces ahead of the one before.
void draw_pattern(DrawList& list, const BgaPlayer::Layer& layer, float f, const Matrix& matrix, Color color) {
    // In 64 bits: a sprite's shift may be any 32-bit number.
    const auto n = static_cast<int64_t>(layer.pieces.size());
    // The inner loop runs through consecutive pieces. Without a shift it follows a row, and since
    // acc stays 0 the rows are alike; with a shift it follows a column, so that acc can offset
    // whole columns.
    const bool by_rows = layer.shift == 0;
    const int32_t outer = by_rows ? layer.rows : layer.columns;
    const int32_t inner = by_rows ? layer.columns : layer.rows;
    if (outer < 1 || inner < 1 || n == 0) return;
    // Keys at infinite ticks give no position within their segment: the grid then starts at piece 0.
    const float segment = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
    // Rounds to the nearest piece and counts down as the segment advances, which makes the
    // pictures move forward through the grid. With 4 pieces, segment 0 gives 4 (piece 0 after the
    // wrap), 0.25 gives 3, 0.5 gives 2 and 1 gives 0.
    const auto start = static_cast<int64_t>(std::floor(static_cast<float>(n) * (1 - segment) + 0.5f));
    for (int32_t i = 0; i < outer; ++i) {
        const int64_t acc = int64_t{i} * layer.shift;
        for (int32_t j = 0; j < inner; ++j) {
            // The remainder keeps the sign of a negative shift, so n is added before the second
            // one: with 4 pieces, -3 % 4 is -3, and (-3 + 4) % 4 picks piece 1.
            const BgaPlayer::Piece& piece = layer.pieces[static_cast<size_t>(((acc + start + j) % n + n) % n)];
            const int32_t column = by_rows ? j : i;
            const int32_t row = by_rows ? i : j;
            // Cells are spaced by the size of the piece they show, so the grid closes without gaps
            // only when its pieces are equally large.
            draw_piece(list, piece, piece.x + piece.width * static_cast<float>(column),
                       piece.y + piece.height * static_cast<float>(row), matrix, color);
        }
    }
}

}  // namespace

void request_bga_assets(const Bga& bga, Assets& assets) {
    for (const BgaLayer& layer : bga.layers) {
        if (!names_a_picture(layer)) continue;
        switch (layer_kind(layer.name)) {
        case kLayerTexture:
            assets.request_texture(bga.source, layer.name);
            break;
        case kLayerSprite:
            assets.request_sprite(bga.source, layer.name);
            break;
        default:
            break;
        }
    }
}

BgaPlayer::BgaPlayer(const Bga& bga, const Assets& assets, std::vector<std::string>& missing) {
    // Several layers or quads may name the same asset; the set merges them before they are
    // appended to the caller's list.
    std::set<std::string> absent;
    for (const BgaLayer& source_layer : bga.layers) {
        if (!names_a_picture(source_layer)) continue;
        const int32_t kind = layer_kind(source_layer.name);
        if (kind == kLayerBlank) continue;

        Layer layer;
        layer.index = source_layer.index;
        layer.keys = &source_layer.keys;
        if (kind == kLayerSprite) {
            const Sprite* sprite = assets.sprite(bga.source, source_layer.name);
            if (!sprite) {
                absent.insert(scoped_key(bga.source, source_layer.name));
                continue;
            }
            layer.kind = sprite->kind;
            layer.shift = sprite->shift;
            layer.columns = sprite->columns;
            layer.rows = sprite->rows;
            for (const SpriteQuad& quad : sprite->quads) {
                const Texture* texture = assets.texture(bga.source, quad.name);
                if (!texture) absent.insert(scoped_key(bga.source, quad.name));
                // Unlike a missing sprite, which drops the layer, a missing quad keeps an empty
                // piece. The piece count sets the timing of animations and the order of patterns,
                // so removing one would shift the others.
                layer.pieces.push_back({texture ? *texture : Texture{}, quad.x, quad.y, quad.width, quad.height,
                                        quad.left, quad.top, quad.right, quad.bottom});
            }
        } else {
            const Texture* texture = assets.texture(bga.source, source_layer.name);
            if (!texture) {
                absent.insert(scoped_key(bga.source, source_layer.name));
                continue;
            }
            const auto width = static_cast<float>(texture->width);
            const auto height = static_cast<float>(texture->height);
            layer.pieces.push_back({*texture, 0, 0, width, height, 0, 0, width, height});
        }
        layers.push_back(std::move(layer));
    }
    missing.insert(missing.end(), absent.begin(), absent.end());
}

void BgaPlayer::draw(DrawList& list, float t, float brightness) const {
    for (const Layer& layer : layers) draw_one(list, layer, t, brightness, 0, 0);
}

void BgaPlayer::draw_layer(DrawList& list, int32_t index, float t, float brightness, float dx, float dy) const {
    for (const Layer& layer : layers) {
        // Several layers may share an index, so the search goes on after a match.
        if (layer.index == index) draw_one(list, layer, t, brightness, dx, dy);
    }
}

void BgaPlayer::draw_one(DrawList& list, const Layer& layer, float t, float brightness, float dx, float dy) {
    if (!layer.keys) return;
    const std::optional<BgaPose> pose = bga_pose(*layer.keys, t);
    if (!pose) return;
    const BgaKey& a = pose->from;
    const BgaKey& b = pose->to;
    const float f = pose->f;

    // Turns and scales the picture about the first key's pivot, then moves it: with y down, a
    // positive angle turns it counter-clockwise on screen.
    const float x = lerp(a.x, b.x, f);
    const float y = lerp(a.y, b.y, f);
    // The pivot comes from the first key alone and is not interpolated, so it jumps if the next
    // key has another one.
    const float px = a.pivot_x;
    const float py = a.pivot_y;
    const float scale = lerp(a.scale, b.scale, f);
    const double angle = static_cast<double>(lerp(a.rotation, b.rotation, f)) * (std::numbers::pi / 180.0);
    const auto c = static_cast<float>(scale * std::cos(angle));
    const auto n = static_cast<float>(scale * std::sin(angle));
    // The offsets cancel the pivot's own turn and scale, so the pivot lands exactly at (px + x +
    // dx, py + y + dy). With pivot 0, scale 1 and 90 degrees, c is 0 and n is 1: the point (10, 0)
    // goes to (0, -10), which is up on screen.
    const Matrix matrix = {{c, n, px + x + dx - c * px - n * py, -n, c, py + y + dy + n * px - c * py}};
    const Color color = {lerp(a.red, b.red, f) * brightness, lerp(a.green, b.green, f) * brightness,
                         lerp(a.blue, b.blue, f) * brightness, lerp(a.alpha, b.alpha, f)};

    const auto count = static_cast<int32_t>(layer.pieces.size());
    if (count == 0) return;
    switch (layer.kind) {
    case kSpriteAnimation: {
        // Rounding gives the first piece only half a share. With 4 pieces it shows until f =
        // 0.125, the next two for 0.25 each, and the last from 0.625 on, where the minimum catches
        // the 4 reached from 0.875.
        const auto chosen = static_cast<int32_t>(std::floor(static_cast<float>(count) * f + 0.5f));
        const Piece& piece = layer.pieces[static_cast<size_t>(std::min(count - 1, chosen))];
        draw_piece(list, piece, piece.x, piece.y, matrix, color);
        break;
    }
    case kSpritePattern:
        draw_pattern(list, layer, f, matrix, color);
        break;
    default:
        // The file's first quad ends up on top.
        for (auto piece = layer.pieces.rbegin(); piece != layer.pieces.rend(); ++piece) {
            draw_piece(list, *piece, piece->x, piece->y, matrix, color);
        }
        break;
    }
}

}  // namespace kav
