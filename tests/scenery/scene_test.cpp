// The flight scene: the document's rules, its textures, the camera matrix, the model ranges and
// the frame counter's schedule, and the synthetic flight read back after its conversion.
#include "scenery/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "extract/scene_convert.h"
#include "render/assets.h"
#include "render/draw_list.h"
#include "tools/test_content/flight_scene.h"

namespace {

using kav::parse_scene;
using kav::Scene;

// A document with one model of four points and four texture points whose parts are `parts`,
// the materials "sky" -> "sky_texture" and "ground" -> "ground_texture", and one camera frame.
// No coordinate is 0, so that index 0 and a corner that reads zeros tell apart.
std::string document(const std::string& parts, const std::string& camera = "[[0,0,0,0,1,0]]") {
    // Both arguments are pasted in as raw JSON: `parts` is the inside of a list, without brackets,
    // and `camera` a whole array. Index i picks positions 3i to 3i+2 and uvs 2i and 2i+1, so index
    // 1 means point (1, 2, 3) with texture point (0.25, 0.5).
    return R"({"models":[{"positions":[-0.5,1.5,-2.5, 1,2,3, 4,5,6, 7,8,9],"uvs":[0.125,0.375, 0.25,0.5, 0.75,1, 1,1],"parts":[)" + parts +
           R"(]}],"materials":{"sky":"sky_texture","ground":"ground_texture"},"camera":)" + camera + "}";
}

// The name becomes the test's suffix, so it must be unique in the suite and hold only letters and
// digits.
struct DocumentCase {
    const char* name;
    std::string text;
    bool accepted;
};

class SceneDocuments : public testing::TestWithParam<DocumentCase> {};

// Only acceptance is checked here; what an accepted document turns into is left to the later
// tests.
TEST_P(SceneDocuments, NeedTheirMembersAModelAndACameraFrame) {
    EXPECT_EQ(parse_scene(GetParam().text).has_value(), GetParam().accepted);
}

// The least model the parser takes: all three members are there as arrays, though empty.
const std::string kModel = R"({"positions":[],"uvs":[],"parts":[]})";

// Three levels of strictness show here. The top level needs non-empty models and camera arrays and
// a materials object, yet one empty camera frame is enough. One malformed model refuses the whole
// document, even between complete ones. A bad part costs only itself, so the last case is accepted
// with no parts left.
INSTANTIATE_TEST_SUITE_P(
    Rules, SceneDocuments,
    testing::Values(
        DocumentCase{"Minimal", R"({"models":[)" + kModel + R"(],"materials":{},"camera":[[]]})", true},
        DocumentCase{"OtherMembersIgnored", R"({"scale":1,"models":[)" + kModel + R"(],"materials":{},"camera":[[1]],"x":[]})", true},
        DocumentCase{"NotJson", R"({"models":[)" + kModel + R"(],"materials":{},"camera":[[]])", false},
        DocumentCase{"NotAnObject", "[1,2,3]", false},
        DocumentCase{"Empty", "", false},
        DocumentCase{"NoModels", R"({"materials":{},"camera":[[]]})", false},
        DocumentCase{"NoMaterials", R"({"models":[)" + kModel + R"(],"camera":[[]]})", false},
        DocumentCase{"NoCamera", R"({"models":[)" + kModel + R"(],"materials":{}})", false},
        DocumentCase{"EmptyCamera", R"({"models":[)" + kModel + R"(],"materials":{},"camera":[]})", false},
        DocumentCase{"EmptyModels", R"({"models":[],"materials":{},"camera":[[]]})", false},
        DocumentCase{"ModelsNotAnArray", R"({"models":{},"materials":{},"camera":[[]]})", false},
        DocumentCase{"MaterialsNotAnObject", R"({"models":[)" + kModel + R"(],"materials":[],"camera":[[]]})", false},
        DocumentCase{"CameraNotAnArray", R"({"models":[)" + kModel + R"(],"materials":{},"camera":{}})", false},
        DocumentCase{"AModelWithoutUvsAmongCompleteOnes",
                     R"({"models":[)" + kModel + R"(,{"positions":[],"parts":[]},)" + kModel + R"(],"materials":{},"camera":[[]]})",
                     false},
        DocumentCase{"AModelWithoutPositions", R"({"models":[{"uvs":[],"parts":[]}],"materials":{},"camera":[[]]})", false},
        DocumentCase{"AModelWithoutParts", R"({"models":[{"positions":[],"uvs":[]}],"materials":{},"camera":[[]]})", false},
        DocumentCase{"AModelThatIsNotAnObject", R"({"models":[)" + kModel + R"(,7],"materials":{},"camera":[[]]})", false},
        DocumentCase{"PositionsNotAnArray", R"({"models":[{"positions":3,"uvs":[],"parts":[]}],"materials":{},"camera":[[]]})", false},
        DocumentCase{"PartsThatAllFailStillMakeAModel", document(R"({"material":"rock","faces":[]},{"faces":[]})"), true}),
    [](const testing::TestParamInfo<DocumentCase>& info) { return std::string(info.param.name); });

// The part's name is lower-cased but the keys of the table are not. "Sky" is therefore looked up
// as "sky": it skips the "Sky" member and takes "lower".
TEST(SceneParts, AMaterialIsLowerCasedAndLookedUpExactly) {
    const std::string text = R"({"models":[{"positions":[],"uvs":[],"parts":[{"material":"Sky","faces":[]}]}],)"
                             R"("materials":{"Sky":"upper","sky":"lower"},"camera":[[]]})";
    std::optional<Scene> scene = parse_scene(text);
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->models[0].parts.size(), 1u);
    EXPECT_EQ(scene->models[0].parts[0].texture_name, "lower");

    // Only a member spelt "Sky": the part is not found and left out.
    scene = parse_scene(R"({"models":[{"positions":[],"uvs":[],"parts":[{"material":"Sky","faces":[]}]}],)"
                        R"("materials":{"Sky":"upper"},"camera":[[]]})");
    // The document still parses, because a failed lookup drops the part and not the model.
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->models[0].parts.empty());
}

// Of the seven parts two survive. In order, the others fail for an unknown material, no material,
// no faces, faces that are an object, and a material that is a number. "GROUND" passes because it
// is lower-cased first.
TEST(SceneParts, PartsWithoutAFoundMaterialOrFacesAreLeftOut) {
    std::optional<Scene> scene = parse_scene(document(
        R"({"material":"rock","faces":[]},{"faces":[]},{"material":"sky"},{"material":"GROUND","faces":[]},)"
        R"({"material":"sky","faces":{}},{"material":7,"faces":[]},{"material":"sky","faces":[[0,1,2,0,1,2]]})"));
    ASSERT_TRUE(scene);
    const std::vector<kav::ScenePart>& parts = scene->models[0].parts;
    // Survivors keep their order in the document, and the size is asserted first because the lines
    // below index into the vector.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].texture_name, "ground_texture");
    EXPECT_TRUE(parts[0].vertices.empty());  // a part without faces stays
    EXPECT_EQ(parts[1].texture_name, "sky_texture");
    // One face gives three corners of five floats.
    EXPECT_EQ(parts[1].vertices.size(), 15u);
}

struct FaceCase {
    const char* name;
    const char* face;
    // Empty when the face is to be skipped, since its part then stays without vertices.
    std::vector<float> vertices;  // x, y, z, u, v per corner
};

class SceneFaces : public testing::TestWithParam<FaceCase> {};

TEST_P(SceneFaces, GiveThreeCornersOfPointAndTexturePoint) {
    // The case's text becomes the only element of the faces array, so a face that is not an array
    // can be tried as well.
    std::optional<Scene> scene = parse_scene(document(std::string(R"({"material":"sky","faces":[)") + GetParam().face + "]}"));
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->models[0].parts.size(), 1u);
    // Exact comparison works because the coordinates used, such as 0.125 and -2.5, have exact
    // float values.
    EXPECT_EQ(scene->models[0].parts[0].vertices, GetParam().vertices);
}

// A face is three point indices and then three texture point indices; corner i joins element i
// with element i + 3. In "PointBeyondPositionsReadsZero" corner 0 takes point 4, one past the
// last, as zeros with texture point 3, (1, 1); corner 1 takes point 1 with texture point 4, again
// zeros. The index 9999999999 does not fit 32 bits and must not wrap round to a real point. Bad
// indices differ: a non-number reads element 0, a negative or too large one reads zeros.
INSTANTIATE_TEST_SUITE_P(
    Rules, SceneFaces,
    testing::Values(
        FaceCase{"SixIndices", "[1,2,3,1,2,3]", {1, 2, 3, 0.25f, 0.5f, 4, 5, 6, 0.75f, 1, 7, 8, 9, 1, 1}},
        FaceCase{"FiveNumbersAreSkipped", "[0,1,2,0,1]", {}},
        FaceCase{"FurtherElementsIgnored", "[0,1,2,0,1,2,9]", {-0.5f, 1.5f, -2.5f, 0.125f, 0.375f, 1, 2, 3, 0.25f, 0.5f, 4, 5, 6, 0.75f, 1}},
        FaceCase{"NotAnArrayIsSkipped", "{\"a\":1}", {}},
        FaceCase{"PointBeyondPositionsReadsZero", "[4,1,9999999999,3,4,1]", {0, 0, 0, 1, 1, 1, 2, 3, 0, 0, 0, 0, 0, 0.25f, 0.5f}},
        FaceCase{"NonNumbersCountAsIndexZero", "[\"2\",null,[1],0,true,1]",
                 {-0.5f, 1.5f, -2.5f, 0.125f, 0.375f, -0.5f, 1.5f, -2.5f, 0.125f, 0.375f, -0.5f, 1.5f, -2.5f, 0.25f, 0.5f}},
        FaceCase{"NegativeIndicesReadZero", "[-1,2,-3,-1,1,-2]", {0, 0, 0, 0, 0, 4, 5, 6, 0.25f, 0.5f, 0, 0, 0, 0, 0}},
        FaceCase{"FractionsTruncate", "[1.9,0,0,2.5,0,0]",
                 {1, 2, 3, 0.75f, 1, -0.5f, 1.5f, -2.5f, 0.125f, 0.375f, -0.5f, 1.5f, -2.5f, 0.125f, 0.375f}}),
    [](const testing::TestParamInfo<FaceCase>& info) { return std::string(info.param.name); });

// Here the coordinates are bad, not the indices. A bad value becomes 0 in its own place and its
// neighbours do not shift, so the corner reads (1, 0, 3) with (0, 0.5).
TEST(SceneFaces, ValuesThatAreNotNumbersReadZero) {
    const std::string text = R"({"models":[{"positions":[1,"x",3],"uvs":[null,0.5],"parts":[{"material":"a","faces":[[0,0,0,0,0,0]]}]}],)"
                             R"("materials":{"a":"a"},"camera":[[]]})";
    std::optional<Scene> scene = parse_scene(text);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->models[0].parts[0].vertices, (std::vector<float>{1, 0, 3, 0, 0.5f, 1, 0, 3, 0, 0.5f, 1, 0, 3, 0, 0.5f}));
}

// An element that is no frame at all, such as the 7, becomes a frame of zeros instead of being
// dropped. Four elements thus give four frames, and later frames keep their index, on which the
// schedule depends.
TEST(SceneCamera, FramesTakeUpToSixNumbersAndZerosForTheRest) {
    std::optional<Scene> scene = parse_scene(document("", R"([[1,2,3,4,5,6,7],[1.5,"x",null],7,[]])"));
    ASSERT_TRUE(scene);
    using Frame = std::array<float, 6>;
    EXPECT_EQ(scene->camera, (std::vector<Frame>{{1, 2, 3, 4, 5, 6}, {1.5f, 0, 0, 0, 0, 0}, {}, {}}));
}

TEST(SceneAssets, EveryPartAsksForItsTextureAndGetsItsGlName) {
    std::optional<Scene> scene = parse_scene(document(
        R"({"material":"sky","faces":[]},{"material":"ground","faces":[]},{"material":"sky","faces":[]})"));
    ASSERT_TRUE(scene);
    kav::Assets assets;
    kav::request_scene_assets(*scene, assets);
    // Two parts use the sky texture but it is asked for once, and the order is that of first use.
    EXPECT_EQ(std::vector<std::string>(assets.requests.begin(), assets.requests.end()),
              (std::vector<std::string>{"tex:sky_texture", "tex:ground_texture"}));
    // Both requests are settled before resolve_scene, one with a texture and one as missing, so
    // that one call shows both outcomes.
    assets.set_texture("sky_texture", kav::Texture{7, 64, 64});
    assets.mark_texture_missing("ground_texture");
    kav::resolve_scene(*scene, assets);
    const std::vector<kav::ScenePart>& parts = scene->models[0].parts;
    EXPECT_EQ(parts[0].texture, 7u);
    EXPECT_EQ(parts[1].texture, 0u);  // missing: never drawn
    EXPECT_EQ(parts[2].texture, 7u);
}

struct BaseModelCase {
    int32_t camera_index;
    int32_t model;
};

// The argument is a camera frame index, not the frame counter, which runs about twice as fast.
class SceneRanges : public testing::TestWithParam<BaseModelCase> {};

TEST_P(SceneRanges, PickTheFirstOfTheThreeModelsDrawn) {
    EXPECT_EQ(kav::scene_base_model(GetParam().camera_index), GetParam().model);
}

// Pairs such as 24 and 25, 50 and 51, 171 and 172, 479 and 480 sit on either side of a range's
// edge. Negative indices fall to 0 and large ones stay at 17: of twenty models, 17 is the last
// base that still has two more after it.
INSTANTIATE_TEST_SUITE_P(Table, SceneRanges,
                         testing::Values(BaseModelCase{-5, 0}, BaseModelCase{0, 0}, BaseModelCase{24, 0}, BaseModelCase{25, 1},
                                         BaseModelCase{50, 1}, BaseModelCase{51, 2}, BaseModelCase{171, 6},
                                         BaseModelCase{172, 7}, BaseModelCase{399, 13}, BaseModelCase{403, 14},
                                         BaseModelCase{479, 16}, BaseModelCase{480, 17}, BaseModelCase{498, 17},
                                         BaseModelCase{499, 17}, BaseModelCase{10000, 17}),
                         [](const testing::TestParamInfo<BaseModelCase>& info) {
                             // A test name cannot hold a minus sign, so -5 is written "Minus5".
                             const int32_t i = info.param.camera_index;
                             return (i < 0 ? "Minus" + std::to_string(-i) : "Index" + std::to_string(i));
                         });

// Frame i has its eye at (0, i, 1) and its target five units ahead at (0, i + 5, 1), so a wrong
// frame index shows up as a different matrix. The twenty models are empty, as these tests look
// only at the schedule and the base.
Scene scene_with_frames(size_t frames) {
    Scene scene;
    scene.models.resize(20);
    for (size_t i = 0; i < frames; ++i) scene.camera.push_back({0, static_cast<float>(i), 1, 0, static_cast<float>(i) + 5, 1});
    return scene;
}

TEST(SceneSchedule, TheCameraMovesEverySecondCountAndHoldsItsLastFrameForThree) {
    const Scene scene = scene_with_frames(400);
    struct Case {
        int32_t counter, camera_index, next;
    };
    // The index is half the counter, held between 0 and the last frame: 797 gives 398, while 800
    // would give 400 and is held at 399. The counter wraps only after 800, twice the frame count,
    // so a round has 801 counts and the extra one falls to the last frame. A negative counter
    // shows frame 0 and counts up; one far past the end goes straight to 0.
    for (const Case c : {Case{-7, 0, -6}, Case{-2, 0, -1}, Case{-1, 0, 0}, Case{0, 0, 1}, Case{1, 0, 2}, Case{2, 1, 3},
                         Case{797, 398, 798}, Case{798, 399, 799}, Case{799, 399, 800}, Case{800, 399, 0},
                         Case{5000, 399, 0}}) {
        EXPECT_EQ(kav::scene_camera_index(scene, c.counter), c.camera_index) << c.counter;
        EXPECT_EQ(kav::next_scene_frame(scene, c.counter), c.next) << c.counter;
    }
    // All three counts of the hold map to frame 399, so the models must not change during it.
    for (int32_t counter : {798, 799, 800}) EXPECT_EQ(kav::scene_base_model(kav::scene_camera_index(scene, counter)), 13);

    // A path of three frames: each shown for two counts, the last for three, then again.
    const Scene short_path = scene_with_frames(3);
    std::vector<int32_t> shown;
    int32_t counter = 0;
    // The index is noted before the counter moves on. With three frames the counter runs 0 to 6,
    // seven counts, so fourteen turns make two full rounds.
    for (int i = 0; i < 14; ++i, counter = kav::next_scene_frame(short_path, counter)) {
        shown.push_back(kav::scene_camera_index(short_path, counter));
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 2, 0, 0, 1, 1, 2, 2, 2}));
}

TEST(SceneSchedule, DrawingPutsTheCameraAndTheBaseModelIntoTheList) {
    const Scene scene = scene_with_frames(400);
    kav::DrawList list;
    kav::draw_scene(list, scene, 61);  // camera frame 30: the second range
    // The list holds the scene's address and not a copy, so the scene has to outlive the list.
    EXPECT_EQ(list.scene, &scene);
    EXPECT_EQ(list.scene_model, 1);
    const std::array<float, 16> want = kav::scene_matrix(scene.camera[30]);
    // Equality is exact because both sides come from scene_matrix with the same frame.
    EXPECT_TRUE(std::equal(want.begin(), want.end(), list.scene_matrix));

    // A scene without models or frames is never put into the list.
    kav::DrawList empty_list;
    kav::draw_scene(empty_list, Scene{}, 0);
    EXPECT_EQ(empty_list.scene, nullptr);
}

// Clip coordinates of a point under a column-major matrix.
std::array<float, 4> clip(const std::array<float, 16>& m, float x, float y, float z) {
    std::array<float, 4> out{};
    // Element (row, column) is m[4 * column + row]. The point's fourth coordinate is taken as 1,
    // so column 3 is added as it stands.
    for (int row = 0; row < 4; ++row) out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    return out;
}

// The eye is (2, 3, 1) and the target ten units on along +y, so the forward vector f is (0, 1, 0).
// The axes are then plain unit vectors and single matrix elements can be worked out by hand.
TEST(SceneMatrix, LooksFromTheEyeAtTheTargetWithZUpThroughAnEightyDegreeLens) {
    const std::array<float, 16> m = kav::scene_matrix({2, 3, 1, 2, 13, 1});  // along +y
    // Forty is half of the eighty degree opening; the lens scales height by this and width by this
    // over 4/3.
    const float cotangent = 1.19175359f;  // of 40 degrees
    EXPECT_NEAR(m[0], cotangent / 1.3333334f, 1e-6);  // s = (1, 0, 0)
    EXPECT_NEAR(m[9], cotangent, 1e-6);               // u = (0, 0, 1)
    // Near plane 1 and far plane 16 give -(16 + 1) / (16 - 1) = -1.1333333, and the offset in
    // m[14] is -2 * 16 / 15 = -2.1333334.
    EXPECT_FLOAT_EQ(m[6], 1.1333333f);                // -f scaled by -1.1333333
    EXPECT_FLOAT_EQ(m[7], 1);                         // and by -1
    // Column 3 from the eye: s.eye = 2, u.eye = 1, f.eye = 3.
    EXPECT_NEAR(m[12], -2 * cotangent / 1.3333334f, 1e-6);
    EXPECT_NEAR(m[13], -1 * cotangent, 1e-6);
    EXPECT_FLOAT_EQ(m[14], 3 * -1.1333333f - 2.1333334f);
    EXPECT_FLOAT_EQ(m[15], -3);

    // Straight ahead lands mid-view at w = distance; the near and far planes at depth -1 and 1;
    // 40 degrees up reaches the top edge, and x at 4/3 of that the right edge.
    const std::array<float, 4> ahead = clip(m, 2, 8, 1);
    EXPECT_NEAR(ahead[0], 0, 1e-5);
    EXPECT_NEAR(ahead[1], 0, 1e-5);
    EXPECT_FLOAT_EQ(ahead[3], 5);
    // With the eye at y = 3, y = 4 is distance 1 and y = 19 is distance 16. The far point gives z
    // = 1.1333333 * 19 - 5.5333333 = 16 and w = 16, hence depth 1.
    const std::array<float, 4> near_plane = clip(m, 2, 4, 1), far_plane = clip(m, 2, 19, 1);
    EXPECT_NEAR(near_plane[2] / near_plane[3], -1, 1e-5);
    EXPECT_NEAR(far_plane[2] / far_plane[3], 1, 1e-5);
    // At distance 5 the half height of the view is 5 * tan(40 degrees), about 4.2.
    const float up = 5 / cotangent;
    const std::array<float, 4> top = clip(m, 2, 8, 1 + up), right = clip(m, 2 + up * 4 / 3, 8, 1);
    EXPECT_NEAR(top[1] / top[3], 1, 1e-5);
    EXPECT_NEAR(right[0] / right[3], 1, 1e-5);
}

TEST(SceneMatrix, ACameraWithoutADirectionStaysFinite) {
    // In the first frame eye and target coincide, so the direction has no length to divide by. In
    // the second the camera looks straight up, parallel to the up axis, and their cross product is
    // zero.
    for (const std::array<float, 6>& frame : {std::array<float, 6>{1, 1, 1, 1, 1, 1}, std::array<float, 6>{0, 0, 0, 0, 0, 5}}) {
        for (float value : kav::scene_matrix(frame)) EXPECT_TRUE(std::isfinite(value));
    }
}

TEST(SyntheticFlight, ConvertedFromItsRawFilesItReadsBackWhole) {
    kav::test_content::FlightScene flight = kav::test_content::flight_scene();
    const std::string text =
        kav::extract::scene_to_json({flight.models, flight.camera, flight.materials, kav::test_content::kFlightScale});
    // parse_scene refuses an empty text too, so this check tells a failed conversion from a failed
    // parse.
    ASSERT_FALSE(text.empty());
    std::optional<Scene> scene = parse_scene(text);
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->models.size(), static_cast<size_t>(kav::test_content::kFlightModels));
    ASSERT_EQ(scene->camera.size(), static_cast<size_t>(kav::test_content::kFlightCameraFrames));
    // The path starts at the first model's near end, in scene units, at eye height.
    EXPECT_NEAR(scene->camera[0][1], 0, 1e-4);
    // A frame holds the eye in elements 0 to 2 and the target in 3 to 5: element 2 is the eye's
    // height, and element 4 puts the target six units ahead.
    EXPECT_NEAR(scene->camera[0][2], 1.5, 1e-3);
    EXPECT_NEAR(scene->camera[0][4], 6, 1e-3);
    for (const kav::SceneModel& model : scene->models) {
        ASSERT_EQ(model.parts.size(), 3u);
        EXPECT_EQ(model.parts[0].texture_name, "fground");
        EXPECT_EQ(model.parts[1].texture_name, "fsky");
        EXPECT_EQ(model.parts[2].texture_name, "fgates");
        // Two triangles of three corners, five floats each: 30.
        EXPECT_EQ(model.parts[0].vertices.size(), 2u * 3 * 5);
        EXPECT_EQ(model.parts[2].vertices.size(), 3u * 12 * 3 * 5);  // three boxes of twelve triangles
    }
    // Model 3's ground lies at z 0 over its stretch of the path.
    const std::vector<float>& ground = scene->models[3].parts[0].vertices;
    // Steps by whole corners of x, y, z, u, v, so + 1 is the place along the path and + 2 the
    // height. Model 3 must lie between three and four model lengths, which shows that the scale
    // was applied and the models follow one another.
    for (size_t corner = 0; corner < ground.size(); corner += 5) {
        EXPECT_EQ(ground[corner + 2], 0);
        EXPECT_GE(ground[corner + 1], 3 * kav::test_content::kFlightModelLength);
        EXPECT_LE(ground[corner + 1], 4 * kav::test_content::kFlightModelLength);
    }
}

}  // namespace
