// What the dancer puts into the draw list: the camera matrix, the figure's triangles batched by
// texture, and the light billboards; and the textures it asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scenery/dancer.h"

namespace {

using kav::Dancer;
using kav::DancerLights;
using kav::DrawList;
using kav::MeshVertex;

// Numbers that no part of the figure uses, so count_with() can tell the billboards from the figure
// and from each other.
constexpr uint32_t kSpot = 70, kLight = 71;

// A dancer of three one-triangle parts on textures 5, 0 (missing) and 6, with the lights'
// textures, camera key `key` and every other lookup ready.
Dancer drawn_dancer(std::array<float, 6> key = {0, 8.5f, 0, 0, 8.5f, -1}) {
    Dancer dancer;
    dancer.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    dancer.posed = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    dancer.uvs = {{0, 0}, {1, 0}, {0, 1}};
    // A triangle is three vertex numbers followed by three uv numbers, so {0, 2, 3, 2, 1, 0} pairs
    // vertex 0 with uv 2, vertex 2 with uv 1 and vertex 3 with uv 0.
    dancer.parts = {{"a", 5, {{0, 1, 2, 0, 1, 2}}}, {"b", 0, {{1, 2, 3, 0, 1, 2}}}, {"c", 6, {{0, 2, 3, 2, 1, 0}}}};
    // A key is the eye and then the target, with heights counted down from 8.5. The default
    // therefore puts the eye at the origin, looking at (0, 0, -1).
    dancer.camera_keys = {key};
    dancer.spot_texture = kSpot;
    dancer.light_texture = kLight;
    return dancer;
}

// Clip coordinates of a world point through the list's camera.
std::array<float, 4> clip_of(const DrawList& list, float x, float y, float z) {
    std::array<float, 4> out{};
    const float p[4] = {x, y, z, 1};
    for (int row = 0; row < 4; ++row) {
        // The matrix is stored column by column, so the entry for a row and column k is at k * 4 +
        // row.
        for (int k = 0; k < 4; ++k) out[static_cast<size_t>(row)] += list.mesh_matrix[k * 4 + row] * p[k];
    }
    return out;
}

// The billboards of one texture: vertices after the figure's.
size_t count_with(const DrawList& list, uint32_t texture) {
    size_t count = 0;
    for (const kav::MeshBatch& batch : list.mesh_batches) {
        // Counts vertices, not billboards; a billboard takes six.
        if (batch.texture == texture) count += static_cast<size_t>(batch.count);
    }
    return count;
}

// With the eye at the origin looking along -z the view part is the identity, and only the
// projection is left. Its values are those of a 30 degree vertical field of view, an aspect of
// 4:3, and near and far planes at 1 and 100: -(100 + 1) / 99 = -1.020202 and -2 * 100 / 99 =
// -2.020202.
TEST(DancerDrawing, LookingDownTheDepthAxisTheMatrixIsTheLens) {
    DrawList list;
    drawn_dancer().draw(list, DancerLights{});
    const float cotangent = 1.0f / std::tan(15.0f * static_cast<float>(std::numbers::pi) / 180.0f);
    for (int i = 0; i < 16; ++i) {
        float expected = 0;
        if (i == 0) expected = cotangent / 1.3333334f;
        if (i == 5) expected = cotangent;
        if (i == 10) expected = -1.020202f;
        if (i == 11) expected = -1;
        if (i == 14) expected = -2.020202f;
        EXPECT_NEAR(list.mesh_matrix[i], expected, 1e-5) << i;
    }
    EXPECT_NEAR(cotangent, 3.7320508f, 1e-6);
}

TEST(DancerDrawing, TheCameraLooksFromItsEyeAtItsTarget) {
    // Keys count heights down from 8.5: eye (10, 3, -20), target (2, 6, 4) on the stage.
    DrawList list;
    drawn_dancer({10, 5.5f, -20, 2, 2.5f, 4}).draw(list, DancerLights{});
    // A target in the middle of the view has x and y of 0 after the division by w.
    const std::array<float, 4> target = clip_of(list, 2, 6, 4);
    EXPECT_NEAR(target[0] / target[3], 0, 1e-5);
    EXPECT_NEAR(target[1] / target[3], 0, 1e-5);
    EXPECT_NEAR(target[3], std::sqrt(8.0f * 8 + 3 * 3 + 24 * 24), 1e-4);  // w is the distance from the eye
    const std::array<float, 4> above = clip_of(list, 2, 7, 4);
    EXPECT_GT(above[1] / above[3], 0);  // up stays up
    EXPECT_NEAR(above[0] / above[3], 0, 1e-5);
}

// The viewing direction has length zero here, and normalising it by a plain division would fill
// the matrix with NaN.
TEST(DancerDrawing, AnEyeOnItsTargetGivesNoNonsense) {
    DrawList list;
    drawn_dancer({1, 2, 3, 1, 2, 3}).draw(list, DancerLights{});
    for (float value : list.mesh_matrix) EXPECT_TRUE(std::isfinite(value));
}

TEST(DancerDrawing, TheCameraKeyIsClampedToTheKeys) {
    Dancer dancer = drawn_dancer({0, 0, -10, 0, 0, 0});
    dancer.camera_keys.push_back({5, 0, -10, 0, 0, 0});
    auto matrix_at = [&](int32_t key) {
        dancer.camera_key = key;
        DrawList list;
        dancer.draw(list, DancerLights{});
        return std::vector<float>(std::begin(list.mesh_matrix), std::end(list.mesh_matrix));
    };
    EXPECT_EQ(matrix_at(2), matrix_at(1));  // one past the last key shows the last
    EXPECT_EQ(matrix_at(-4), matrix_at(0));
    // Shows that the two keys really differ; without this the two equalities above could hold for
    // a matrix that ignores the key.
    EXPECT_NE(matrix_at(0), matrix_at(1));
}

TEST(DancerDrawing, WithoutCameraKeysNothingIsDrawn) {
    Dancer dancer = drawn_dancer();
    dancer.camera_keys.clear();
    DrawList list;
    // A marker value: draw() has to return before it touches the matrix, not just before it adds
    // vertices.
    list.mesh_matrix[3] = 42;
    dancer.draw(list, DancerLights{});
    EXPECT_TRUE(list.mesh_vertices.empty());
    EXPECT_EQ(list.mesh_matrix[3], 42);
}

TEST(DancerDrawing, PartsWithTexturesBecomeTrianglesRaisedOntoTheStage) {
    Dancer dancer = drawn_dancer();
    // Texture 0 turns the spinning spot off, and no light group is flashing, so the list holds the
    // figure alone.
    dancer.spot_texture = 0;
    DrawList list;
    dancer.draw(list, DancerLights{});
    // Part "b" has no texture: a gap; "a" and "c" in two batches.
    ASSERT_EQ(list.mesh_vertices.size(), 6u);
    ASSERT_EQ(list.mesh_batches.size(), 2u);
    EXPECT_EQ(list.mesh_batches[0].texture, 5u);
    EXPECT_EQ(list.mesh_batches[0].first, 0);
    EXPECT_EQ(list.mesh_batches[0].count, 3);
    EXPECT_EQ(list.mesh_batches[1].texture, 6u);
    EXPECT_EQ(list.mesh_batches[1].first, 3);
    // Part "a" fills vertices 0 to 2, so 4 is the second corner of part "c".
    const MeshVertex& v = list.mesh_vertices[4];  // part c, corner 1: vertex 2, uv 1
    EXPECT_EQ(v.x, 0);
    // Posed heights are raised by 8.5 to reach stage height.
    EXPECT_EQ(v.y, 1 + 8.5f);
    EXPECT_EQ(v.z, 0);
    EXPECT_EQ(v.u, 1);
    EXPECT_EQ(v.v, 0);
}

// The skipped part "b" lies between the two and adds no vertices, so it does not split the batch:
// 3 + 3 = 6.
TEST(DancerDrawing, NeighbouringPartsOfOneTextureShareABatch) {
    Dancer dancer = drawn_dancer();
    dancer.parts[2].texture = 5;
    dancer.spot_texture = 0;
    DrawList list;
    dancer.draw(list, DancerLights{});
    ASSERT_EQ(list.mesh_batches.size(), 1u);
    EXPECT_EQ(list.mesh_batches[0].count, 6);
}

// The spot belongs to no light group and is drawn even when none is flashing. It is a 16 x 16
// square at height 25 that turns about the vertical axis by the dancer's spin, in degrees.
TEST(DancerDrawing, InTheDarkOnlyTheSpotShinesTurnedByTheSpin) {
    Dancer dancer = drawn_dancer();
    dancer.spin = 90;
    DrawList list;
    dancer.draw(list, DancerLights{});
    ASSERT_EQ(list.mesh_vertices.size(), 6u + 6u);
    EXPECT_EQ(list.mesh_batches.back().texture, kSpot);
    EXPECT_EQ(list.mesh_batches.back().count, 6);
    // Corner 0, (-8, 0, -8), a quarter turn about y: (-8, 25, 8); texture (0, 0.5).
    const MeshVertex& corner = list.mesh_vertices[6];
    EXPECT_NEAR(corner.x, -8, 1e-4);
    EXPECT_EQ(corner.y, 25);
    EXPECT_NEAR(corner.z, 8, 1e-4);
    EXPECT_EQ(corner.u, 0);
    EXPECT_EQ(corner.v, 0.5f);
    // Without its texture the spot is left out rather than drawn untextured.
    dancer.spot_texture = 0;
    list = {};
    dancer.draw(list, DancerLights{});
    EXPECT_EQ(count_with(list, kSpot), 0u);
}

// Billboards that a light group adds on each of the two textures, leaving out the spot that is
// there without any group.
struct GroupCase {
    int light;
    size_t spot_billboards, light_billboards;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of GroupCase.
void PrintTo(const GroupCase& c, std::ostream* out) { *out << "light group " << c.light; }

class DancerLightGroups : public testing::TestWithParam<GroupCase> {};

TEST_P(DancerLightGroups, DrawTheirBillboardsWhileFlashing) {
    DancerLights lights;
    lights.trigger(GetParam().light);
    DrawList list;
    drawn_dancer().draw(list, lights);
    // The extra 1 is the spinning spot.
    EXPECT_EQ(count_with(list, kSpot), 6 * (1 + GetParam().spot_billboards));
    EXPECT_EQ(count_with(list, kLight), 6 * GetParam().light_billboards);
}

// Group 0 the back wall, 1 the front wall, 2 both side walls, 3 the ring, 4 the ceiling rows,
// 5 the corner spots, 6 the corner lights and the floor.
INSTANTIATE_TEST_SUITE_P(Lights, DancerLightGroups,
                         testing::Values(GroupCase{0, 2, 32}, GroupCase{1, 2, 32}, GroupCase{2, 6, 32}, GroupCase{3, 0, 12},
                                         GroupCase{4, 0, 20}, GroupCase{5, 4, 0}, GroupCase{6, 0, 4 + 25}));

TEST(DancerDrawing, AFlashScalesItsBillboards) {
    DancerLights lights;
    lights.trigger(3);
    // A trigger sets the size to 3, and three ticks bring it down to 2.1.
    for (int i = 0; i < 3; ++i) lights.tick();  // size 2.1
    Dancer dancer = drawn_dancer();
    dancer.spot_texture = 0;
    DrawList list;
    dancer.draw(list, lights);
    // The figure's two textured triangles take 6 vertices, and the ring's 12 lights take 12 * 6 =
    // 72.
    ASSERT_EQ(list.mesh_vertices.size(), 6u + 72u);
    // The ring's first light at (-1.946, 25, 8.665): corner 0 of its 3 x 3 square, scaled.
    const MeshVertex& corner = list.mesh_vertices[6];
    EXPECT_NEAR(corner.x, -1.946f - 1.5f * 2.1f, 1e-4);
    EXPECT_EQ(corner.y, 25);
    EXPECT_NEAR(corner.z, 8.665f - 1.5f * 2.1f, 1e-4);
    EXPECT_EQ(corner.u, 0.5f);
    EXPECT_EQ(corner.v, 0);
    // The floor: size(6) x 0.6 of a 6 x 6 tile at (-15, 0, 15) first.
    lights = {};
    lights.trigger(6);
    list = {};
    dancer.draw(list, lights);
    // Skips the figure's 6 vertices and the four corner lights, which come before the floor tiles
    // in the same group.
    const MeshVertex& tile = list.mesh_vertices[6 + 4 * 6];
    // Just after the trigger the size is 3, so the factor is 3 * 0.6 = 1.8 and half a tile reaches
    // 3 * 1.8 = 5.4 from its centre.
    EXPECT_NEAR(tile.x, -15 - 3 * 1.8f, 1e-4);
    EXPECT_EQ(tile.y, 0);
    EXPECT_NEAR(tile.z, 15 + 3 * 1.8f, 1e-4);
}

// The winding of each triangle gives a normal by the cross product of two edges, and its dot
// product with the direction to the middle of the stage must be positive. Swapping two corners of
// a billboard would flip the sign.
TEST(DancerDrawing, EveryBillboardFacesTheStage) {
    DancerLights lights;
    for (int k = 0; k < DancerLights::kGroups; ++k) lights.trigger(k);
    Dancer dancer = drawn_dancer();
    // A spin that is no multiple of a quarter turn checks the spot in a slanted position too.
    dancer.spin = 33;
    DrawList list;
    dancer.draw(list, lights);
    // The groups add 14 billboards on the spot texture and 157 on the light texture; with the
    // spinning spot that makes 172.
    ASSERT_EQ(list.mesh_vertices.size(), 6u + 6u * 172u);  // two drawn triangles, 172 billboards
    const std::array<float, 3> middle = {0, 12.5f, 0};
    for (size_t i = 6; i < list.mesh_vertices.size(); i += 3) {
        const MeshVertex &a = list.mesh_vertices[i], &b = list.mesh_vertices[i + 1], &c = list.mesh_vertices[i + 2];
        const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const float normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float towards[3] = {middle[0] - a.x, middle[1] - a.y, middle[2] - a.z};
        EXPECT_GT(normal[0] * towards[0] + normal[1] * towards[1] + normal[2] * towards[2], 0) << "vertex " << i;
    }
}

// Names are requested bare, with no folder in front, parts first and then the two light textures.
// Part "b" is asked for although its texture is 0 at that point.
TEST(DancerDrawing, AsksForAndFindsItsTexturesWithoutAScope) {
    Dancer dancer = drawn_dancer();
    kav::Assets assets;
    dancer.request_assets(assets);
    std::vector<std::string> requests;
    while (std::optional<std::string> request = assets.next_request()) requests.push_back(*request);
    EXPECT_EQ(requests, (std::vector<std::string>{"tex:a", "tex:b", "tex:c", "tex:nonspot", "tex:nonlight"}));
    assets.set_texture("a", {31, 8, 8});
    assets.mark_texture_missing("b");
    assets.set_texture("c", {33, 8, 8});
    assets.set_texture("nonlight", {34, 8, 8});
    // Overwrites the texture numbers that drawn_dancer() had set. "b" was marked missing and
    // "nonspot" was never answered, and both end up as 0, which draw() takes as a reason to skip
    // them.
    dancer.resolve(assets);
    EXPECT_EQ(dancer.parts[0].texture, 31u);
    EXPECT_EQ(dancer.parts[1].texture, 0u);
    EXPECT_EQ(dancer.parts[2].texture, 33u);
    EXPECT_EQ(dancer.spot_texture, 0u);
    EXPECT_EQ(dancer.light_texture, 34u);
}

}  // namespace
