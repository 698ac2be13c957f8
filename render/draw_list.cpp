/*
 * Turns rectangles into triangles appended to one flat vertex array, while batches record which
 * run of vertices uses which texture id. Both emitting paths extend the last batch or open a new
 * one at the current vertex count, so drawing order is kept. Textured quads pass through a matrix
 * here; shaded ones keep the coordinates they are given.
 */
#include "render/draw_list.h"

namespace kav {
namespace {

struct Corner {
    float x, y;
};

Corner transform(const Matrix& matrix, float x, float y) {
    const float* m = matrix.m;
    // Two rows of three: m[2] and m[5] are the translation.
    return {m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]};
}

// Moves both edges of a source span half a texel towards each other, so filtering never
// samples the texel beyond an edge, whichever way the span runs.
void inset_half_texel(float& from, float& to) {
    // A span 0 to 16 becomes 0.5 to 15.5, and the mirrored 16 to 0 becomes 15.5 to 0.5. A
    // one-texel span collapses onto its centre.
    if (from <= to) {
        from += 0.5f;
        to -= 0.5f;
    } else {
        from -= 0.5f;
        to += 0.5f;
    }
}

}  // namespace

void DrawList::clear() {
    vertices.clear();
    batches.clear();
    mesh_vertices.clear();
    mesh_batches.clear();
    scene = nullptr;
}

void emit_quad(DrawList& list, const Texture& texture, float x, float y, float w, float h,
               float sx0, float sy0, float sx1, float sy1, const Matrix& matrix, Color color,
               int32_t rotation) {
    // The inset works in texels, so it has to precede the division by the texture size, which must
    // not be zero.
    inset_half_texel(sx0, sx1);
    inset_half_texel(sy0, sy1);
    const float width = static_cast<float>(texture.width);
    const float height = static_cast<float>(texture.height);
    const float a0 = sx0 / width, a1 = sx1 / width;
    const float b0 = sy0 / height, b1 = sy1 / height;

    const Corner position[4] = {
        transform(matrix, x, y),          // top left
        transform(matrix, x + w, y),      // top right
        transform(matrix, x + w, y + h),  // bottom right
        transform(matrix, x, y + h),      // bottom left
    };

    // Texture coordinates of the corners TL, TR, BR, BL for each quarter turn.
    Corner uv[4];
    switch (rotation) {
    case 1:
        // The top left corner shows the source's top right, so the image turns counterclockwise
        // before the matrix applies.
        uv[0] = {a1, b0}, uv[1] = {a1, b1}, uv[2] = {a0, b1}, uv[3] = {a0, b0};
        break;
    case 2:
        uv[0] = {a1, b1}, uv[1] = {a0, b1}, uv[2] = {a0, b0}, uv[3] = {a1, b0};
        break;
    case 3:
        uv[0] = {a0, b1}, uv[1] = {a0, b0}, uv[2] = {a1, b0}, uv[3] = {a1, b1};
        break;
    // Every value other than 1, 2 or 3 draws unturned.
    default:
        uv[0] = {a0, b0}, uv[1] = {a1, b0}, uv[2] = {a1, b1}, uv[3] = {a0, b1};
        break;
    }

    // Only the last batch is compared, so textures A, B, A make three batches; merging the two A
    // runs would change the overlap order.
    if (list.batches.empty() || list.batches.back().texture != texture.id) {
        list.batches.push_back({texture.id, static_cast<int64_t>(list.vertices.size()), 0});
    }
    // Two triangles: TL, TR, BR and TL, BR, BL.
    static constexpr int kCornerOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int corner : kCornerOrder) {
        list.vertices.push_back({position[corner].x, position[corner].y, uv[corner].x,
                                 uv[corner].y, color.r, color.g, color.b, color.a});
    }
    list.batches.back().count += 6;
}

void emit_shaded(DrawList& list, const Texture& white, float x0, float y0, float x1, float y1, const Color corners[4]) {
    if (list.batches.empty() || list.batches.back().texture != white.id) {
        list.batches.push_back({white.id, static_cast<int64_t>(list.vertices.size()), 0});
    }
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    static constexpr int kCornerOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int k : kCornerOrder) {
        const Color& c = corners[k];
        // All vertices sample the texture's centre, so the shading varies only through the vertex
        // colours.
        list.vertices.push_back({xs[k], ys[k], 0.5f, 0.5f, c.r, c.g, c.b, c.a});
    }
    list.batches.back().count += 6;
}

void emit_gradient(DrawList& list, const Texture& white, float x0, float y0, float x1, float y1, Color left,
                   Color right) {
    // Corners run clockwise from the top left, so left fills entries 0 and 3.
    const Color corners[4] = {left, right, right, left};
    emit_shaded(list, white, x0, y0, x1, y1, corners);
}

}  // namespace kav
