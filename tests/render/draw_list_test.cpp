/*
 * Checks how emit_quad turns a rectangle, a source area, a matrix, a colour and a rotation into
 * six vertices and a batch entry in a DrawList, and what clear() leaves behind for the next frame.
 * Most tests fill a fresh list and compare it with figures worked out by hand, often from a table
 * of cases. Positions are compared after the matrix, texture coordinates after the half-texel
 * inset and the division by the texture's size. No GL context is needed, because the tests read
 * the list directly and draw nothing.
 */
#include "render/draw_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scenery/scene.h"

using kav::Batch;
using kav::Color;
using kav::DrawList;
using kav::emit_quad;
using kav::kIdentity;
using kav::Matrix;
using kav::Texture;
using kav::Vertex;

namespace {

// Used for positions and for texture coordinates alike; in the second role x is u and y is v.
struct Point {
    float x, y;
};

// The six vertices of one quad come in the corner order TL, TR, BR, TL, BR, BL.
constexpr int kCornerOfVertex[6] = {0, 1, 2, 0, 2, 3};

// Width and height differ, so dividing u by the height or v by the width would show up in the
// expected values.
const Texture kSheet{7, 64, 32};

// Both arrays are given in the order TL, TR, BR, BL, and `first` is the index of the quad's first
// vertex, not of the quad.
void expect_corners(const std::vector<Vertex>& vertices, size_t first, const Point (&position)[4],
                    const Point (&uv)[4]) {
    // Stops the loop from reading past the end. A failed ASSERT leaves only this helper, so the
    // calling test carries on.
    ASSERT_GE(vertices.size(), first + 6);
    for (int i = 0; i < 6; ++i) {
        const Vertex& v = vertices[first + i];
        const int corner = kCornerOfVertex[i];
        SCOPED_TRACE(testing::Message() << "vertex " << i << ", corner " << corner);
        EXPECT_FLOAT_EQ(v.x, position[corner].x);
        EXPECT_FLOAT_EQ(v.y, position[corner].y);
        EXPECT_FLOAT_EQ(v.u, uv[corner].x);
        EXPECT_FLOAT_EQ(v.v, uv[corner].y);
    }
}

TEST(DrawList, VertexBytesAreLaidOutAsTheRendererUploadsThem) {
    DrawList list;
    emit_quad(list, kSheet, 10, 20, 30, 40, 0, 0, 64, 32, kIdentity, {0.25f, 0.5f, 0.75f, 0.125f}, 0);
    ASSERT_EQ(list.vertices.size(), 6u);
    // A vertex takes 32 bytes, eight floats without padding. Reading raw bytes at that stride
    // catches reordered or widened members, which access by member name would not.
    unsigned char bytes[6 * 32];
    std::memcpy(bytes, list.vertices.data(), sizeof bytes);
    float field[8];
    std::memcpy(field, bytes + 2 * 32, sizeof field);  // the third vertex: bottom right
    // Position, texture coordinate, then colour: 10 + 30 = 40 and 20 + 40 = 60, with the source
    // edges 64 and 32 each pulled in by half a texel.
    const float expected[8] = {40, 60, 63.5f / 64, 31.5f / 32, 0.25f, 0.5f, 0.75f, 0.125f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(field[i], expected[i]) << "float " << i;
}

TEST(DrawList, IdentityKeepsTheDestinationRectangle) {
    DrawList list;
    emit_quad(list, kSheet, 100, 50, 64, 32, 0, 0, 64, 32, kIdentity, {}, 0);
    expect_corners(list.vertices, 0, {{100, 50}, {164, 50}, {164, 82}, {100, 82}},
                   {{0.5f / 64, 0.5f / 32}, {63.5f / 64, 0.5f / 32}, {63.5f / 64, 31.5f / 32},
                    {0.5f / 64, 31.5f / 32}});
}

struct MatrixCase {
    const char* name;
    Matrix matrix;
    Point corner[4];  // TL, TR, BR, BL of the rectangle (10, 20, 30, 40)
};

TEST(DrawList, CornersGoThroughTheMatrix) {
    // The six numbers are two rows: x' = m0 x + m1 y + m2 and y' = m3 x + m4 y + m5. For the
    // scaled top left corner that gives 2 * 10 + 5 = 25 and 3 * 20 - 7 = 53; the shear moves the
    // same corner to 10 + 0.5 * 20 = 20.
    const MatrixCase cases[] = {
        {"identity", kIdentity, {{10, 20}, {40, 20}, {40, 60}, {10, 60}}},
        {"scale and translate", {{2, 0, 5, 0, 3, -7}}, {{25, 53}, {85, 53}, {85, 173}, {25, 173}}},
        // x' = -y + 100, y' = x + 50: a quarter turn about the origin, then a shift.
        {"quarter turn", {{0, -1, 100, 1, 0, 50}}, {{80, 60}, {80, 90}, {40, 90}, {40, 60}}},
        {"shear", {{1, 0.5f, 0, 0, 1, 0}}, {{20, 20}, {50, 20}, {70, 60}, {40, 60}}},
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        emit_quad(list, kSheet, 10, 20, 30, 40, 0, 0, 64, 32, c.matrix, {}, 0);
        ASSERT_EQ(list.vertices.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(list.vertices[i].x, c.corner[kCornerOfVertex[i]].x) << "vertex " << i;
            EXPECT_FLOAT_EQ(list.vertices[i].y, c.corner[kCornerOfVertex[i]].y) << "vertex " << i;
        }
    }
}

// The texture coordinates are listed by destination corner, so a turn shows as a shift of this
// list while the positions stay put.
struct RotationCase {
    int rotation;
    Point uv[4];  // TL, TR, BR, BL
};

TEST(DrawList, RotationTurnsTheSourceInsideTheRectangle) {
    // Source (8, 4)-(24, 20) of a 64 x 32 texture, inset half a texel on every edge.
    const Point a0b0{8.5f / 64, 4.5f / 32}, a1b0{23.5f / 64, 4.5f / 32};
    const Point a1b1{23.5f / 64, 19.5f / 32}, a0b1{8.5f / 64, 19.5f / 32};
    // Each step from 0 to 3 moves the list on by one corner: at 1 the top left shows the source's
    // top right. Other values count as no turn. The case -1 proves that they are not wrapped,
    // since wrapping modulo 4 would give 3.
    const RotationCase cases[] = {
        {0, {a0b0, a1b0, a1b1, a0b1}},
        {1, {a1b0, a1b1, a0b1, a0b0}},
        {2, {a1b1, a0b1, a0b0, a1b0}},
        {3, {a0b1, a0b0, a1b0, a1b1}},
        {4, {a0b0, a1b0, a1b1, a0b1}},
        {-1, {a0b0, a1b0, a1b1, a0b1}},
        {1000, {a0b0, a1b0, a1b1, a0b1}},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation);
        DrawList list;
        emit_quad(list, kSheet, 0, 0, 16, 16, 8, 4, 24, 20, kIdentity, {}, c.rotation);
        // The destination never swaps for a quarter turn.
        expect_corners(list.vertices, 0, {{0, 0}, {16, 0}, {16, 16}, {0, 16}}, c.uv);
    }
}

struct InsetCase {
    const char* name;
    float sx0, sy0, sx1, sy1;
    float a0, b0, a1, b1;  // expected texel edges after the inset, before normalising
};

TEST(DrawList, SourceEdgesMoveHalfATexelTowardsEachOther) {
    // The direction of the inset follows the order of the edges: 8 to 24 becomes 8.5 to 23.5, and
    // mirrored 24 to 8 becomes 23.5 to 8.5. A single texel collapses onto its centre. Equal edges
    // are treated as upright, so 12 and 12 cross over to 12.5 and 11.5.
    const InsetCase cases[] = {
        {"upright", 0, 0, 64, 32, 0.5f, 0.5f, 63.5f, 31.5f},
        {"mirrored left to right", 24, 4, 8, 20, 23.5f, 4.5f, 8.5f, 19.5f},
        {"mirrored top to bottom", 8, 20, 24, 4, 8.5f, 19.5f, 23.5f, 4.5f},
        {"mirrored both ways", 64, 32, 0, 0, 63.5f, 31.5f, 0.5f, 0.5f},
        {"one texel", 5, 9, 6, 10, 5.5f, 9.5f, 5.5f, 9.5f},
        {"empty span", 12, 12, 12, 12, 12.5f, 12.5f, 11.5f, 11.5f},
    };
    for (const InsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        emit_quad(list, kSheet, 0, 0, 8, 8, c.sx0, c.sy0, c.sx1, c.sy1, kIdentity, {}, 0);
        const float a0 = c.a0 / 64, a1 = c.a1 / 64, b0 = c.b0 / 32, b1 = c.b1 / 32;
        expect_corners(list.vertices, 0, {{0, 0}, {8, 0}, {8, 8}, {0, 8}},
                       {{a0, b0}, {a1, b0}, {a1, b1}, {a0, b1}});
    }
}

TEST(DrawList, EveryVertexCarriesTheQuadsColour) {
    DrawList list;
    const Color tint{0.1f, 0.2f, 0.3f, 0.4f};
    // The quad is also turned, to show that the colour does not depend on the rotation.
    emit_quad(list, kSheet, 0, 0, 8, 8, 0, 0, 8, 8, kIdentity, tint, 2);
    ASSERT_EQ(list.vertices.size(), 6u);
    for (const Vertex& v : list.vertices) {
        EXPECT_FLOAT_EQ(v.r, tint.r);
        EXPECT_FLOAT_EQ(v.g, tint.g);
        EXPECT_FLOAT_EQ(v.b, tint.b);
        EXPECT_FLOAT_EQ(v.a, tint.a);
    }
}

// The expected batches hold texture name, first vertex and vertex count, counted in vertices and
// not in quads.
struct BatchCase {
    const char* name;
    std::vector<Texture> quads;
    std::vector<Batch> batches;
};

TEST(DrawList, ABatchOpensOnlyWhenTheTextureChanges) {
    // The third texture shares name 1 with the first but not its size, so its quad must join the
    // first one's batch.
    const Texture a{1, 16, 16}, b{2, 16, 16}, a_other_size{1, 128, 4};
    // A batch is one unbroken run of vertices, so returning to an earlier texture opens a new one.
    // For A, A, B, A the runs start at 0, 12 and 18.
    const BatchCase cases[] = {
        {"one quad", {a}, {{1, 0, 6}}},
        {"same texture extends", {a, a, a}, {{1, 0, 18}}},
        {"A A B A", {a, b, a}, {{1, 0, 6}, {2, 6, 6}, {1, 12, 6}}},
        {"A A B A with the repeat", {a, a, b, a}, {{1, 0, 12}, {2, 12, 6}, {1, 18, 6}}},
        {"compared by name only", {a, a_other_size}, {{1, 0, 12}}},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        for (const Texture& t : c.quads) emit_quad(list, t, 0, 0, 4, 4, 0, 0, 4, 4, kIdentity, {}, 0);
        EXPECT_EQ(list.vertices.size(), 6 * c.quads.size());
        // Must hold before the loop, which indexes the list's batches by the expected count.
        ASSERT_EQ(list.batches.size(), c.batches.size());
        for (size_t i = 0; i < c.batches.size(); ++i) {
            EXPECT_EQ(list.batches[i].texture, c.batches[i].texture) << "batch " << i;
            EXPECT_EQ(list.batches[i].first, c.batches[i].first) << "batch " << i;
            EXPECT_EQ(list.batches[i].count, c.batches[i].count) << "batch " << i;
        }
    }
}

TEST(DrawList, AQuadOfZeroSizeStillAppendsAndBatches) {
    DrawList list;
    const Texture a{1, 16, 16}, b{2, 16, 16};
    emit_quad(list, a, 5, 5, 4, 4, 0, 0, 4, 4, kIdentity, {}, 0);
    emit_quad(list, b, 5, 5, 0, 0, 0, 0, 4, 4, kIdentity, {}, 0);
    ASSERT_EQ(list.vertices.size(), 12u);
    // With no width or height all four corners fall on (5, 5), yet the six vertices are still
    // there and the second batch starts after them.
    for (size_t i = 6; i < 12; ++i) {
        EXPECT_FLOAT_EQ(list.vertices[i].x, 5);
        EXPECT_FLOAT_EQ(list.vertices[i].y, 5);
    }
    ASSERT_EQ(list.batches.size(), 2u);
    EXPECT_EQ(list.batches[1].texture, 2u);
    EXPECT_EQ(list.batches[1].first, 6);
    EXPECT_EQ(list.batches[1].count, 6);
}

TEST(DrawList, ClearEmptiesTheFrameButKeepsStorageAndCameras) {
    DrawList list;
    // Neighbouring quads never share a texture, so the batches grow along with the vertices.
    for (int i = 0; i < 50; ++i) {
        emit_quad(list, Texture{static_cast<uint32_t>(i % 3), 8, 8}, 0, 0, 8, 8, 0, 0, 8, 8,
                  kIdentity, {}, 0);
    }
    list.mesh_vertices.push_back({1, 2, 3, 0.5f, 0.5f});
    list.mesh_batches.push_back({9, 0, 1});
    // Only a non-null address is needed here; the test never reads a scene through it.
    const int scene_object = 0;
    list.scene = reinterpret_cast<const kav::Scene*>(&scene_object);
    list.scene_matrix[5] = 2;
    list.scene_model = 4;
    list.mesh_matrix[15] = 1;
    // Capacities and address are taken before clear(), as they are the evidence that nothing was
    // reallocated.
    const size_t vertex_capacity = list.vertices.capacity();
    const size_t batch_capacity = list.batches.capacity();
    const Vertex* storage = list.vertices.data();

    list.clear();

    EXPECT_TRUE(list.vertices.empty());
    EXPECT_TRUE(list.batches.empty());
    EXPECT_TRUE(list.mesh_vertices.empty());
    EXPECT_TRUE(list.mesh_batches.empty());
    EXPECT_EQ(list.scene, nullptr);
    EXPECT_EQ(list.vertices.capacity(), vertex_capacity);
    EXPECT_EQ(list.batches.capacity(), batch_capacity);
    EXPECT_GE(list.mesh_vertices.capacity(), 1u);
    // The matrices and the model number outlive clear(), so values from the previous frame stay in
    // place until somebody writes new ones.
    EXPECT_FLOAT_EQ(list.scene_matrix[5], 2);
    EXPECT_EQ(list.scene_model, 4);
    EXPECT_FLOAT_EQ(list.mesh_matrix[15], 1);

    // The next frame fills the same storage and starts its batches at vertex 0 again.
    emit_quad(list, kSheet, 0, 0, 8, 8, 0, 0, 8, 8, kIdentity, {}, 0);
    // Six vertices fit easily into the room left by 300, so the address must not change.
    EXPECT_EQ(list.vertices.data(), storage);
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].first, 0);
    EXPECT_EQ(list.batches[0].count, 6);
}

}  // namespace
