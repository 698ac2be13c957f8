// The per-frame draw list: everything the active screen wants on screen, as textured quads in
// the 640x480 game space plus an optional flight scene and the dancer's meshes. The engine fills
// it; the GL renderer reads it once per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kav {

struct SceneMeshes;

// A graphics texture as the asset registry hands it out. All zero when missing or pending;
// usable only with a positive width and height.
struct Texture {
    uint32_t id = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Multiplies the texel: opaque white shows the texture unchanged.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
};

// 2D affine transform stored row by row: x' = m[0]x + m[1]y + m[2], y' = m[3]x + m[4]y + m[5].
struct Matrix {
    float m[6];
};

inline constexpr Matrix kIdentity = {{1, 0, 0, 0, 1, 0}};

// The renderer uploads the vertex array unchanged, so this layout is fixed.
struct Vertex {
    float x, y;
    float u, v;
    float r, g, b, a;
};
static_assert(sizeof(Vertex) == 32);
static_assert(offsetof(Vertex, x) == 0);
static_assert(offsetof(Vertex, u) == 8);
static_assert(offsetof(Vertex, r) == 16);

// A run of vertices drawn with one texture as independent triangles.
struct Batch {
    uint32_t texture = 0;
    int64_t first = 0;
    int64_t count = 0;
};

struct MeshVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(MeshVertex) == 20);
static_assert(offsetof(MeshVertex, x) == 0);
static_assert(offsetof(MeshVertex, u) == 12);

struct MeshBatch {
    uint32_t texture = 0;
    int64_t first = 0;
    int64_t count = 0;
};

struct DrawList {
    std::vector<Vertex> vertices;
    std::vector<Batch> batches;              // cover `vertices` in order, without gaps
    const SceneMeshes* scene = nullptr;      // borrowed; null = no flight scene this frame
    float scene_matrix[16] = {};             // column-major camera of the scene pass
    int32_t scene_model = 0;                 // first of the three scene models drawn
    std::vector<MeshVertex> mesh_vertices;
    std::vector<MeshBatch> mesh_batches;     // cover `mesh_vertices` in order, without gaps
    float mesh_matrix[16] = {};              // column-major camera of the mesh pass

    // Empties the arrays but keeps their storage, so a steady frame allocates nothing. The
    // camera values stay; they only matter while a scene or mesh vertices are present.
    void clear();
};

// Appends one quad: destination (x, y, w, h) in game pixels transformed by `matrix`, source
// (sx0, sy0)-(sx1, sy1) in texels of `texture` (sx0 > sx1 mirrors), turned by `rotation` quarter
// turns counter-clockwise inside the rectangle (values other than 1, 2, 3 draw upright).
// The texture must have a positive width and height.
void emit_quad(DrawList& list, const Texture& texture, float x, float y, float w, float h,
               float sx0, float sy0, float sx1, float sy1, const Matrix& matrix, Color color,
               int32_t rotation);

// A rectangle shaded between its corner colours (top left, top right, bottom right, bottom left):
// every vertex samples the centre of a 1 x 1 white texture.
void emit_shaded(DrawList& list, const Texture& white, float x0, float y0, float x1, float y1, const Color corners[4]);

// A rectangle whose colour runs from `left` at x0 to `right` at x1.
void emit_gradient(DrawList& list, const Texture& white, float x0, float y0, float x1, float y1, Color left,
                   Color right);
inline void emit_solid(DrawList& list, const Texture& white, float x, float y, float w, float h, Color color) {
    emit_gradient(list, white, x, y, x + w, y + h, color, color);
}

}  // namespace kav
