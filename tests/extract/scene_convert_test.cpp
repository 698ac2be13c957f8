// Scene conversion: the camera file's size rule and scale, the material list, the models' exact
// ends and face groups, the names, non-finite numbers, and the synthetic flight's document
// read back by python's json module.
#include "extract/scene_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "documents/byte_order.h"
#include "external_tools.h"
#include "tools/test_content/dancer_writer.h"
#include "tools/test_content/flight_scene.h"

namespace {

using kav::extract::scene_to_json;
using kav::extract::SceneFiles;
using kav::test::python_json;
using namespace kav::test_content;

// The shared sample model. The damage cases below rely on its shape: three faces, two parts, and a
// first part with a single group. The values 0.123456 and 0.333333 have more digits than the
// document keeps, so they show the rounding.
ModelSpec small_model() {
    ModelSpec m;
    m.vertices = {{1.5f, -2, 0.25f}, {3, 4, 5}, {0.123456f, 0, 0}};
    m.uvs = {{0.5f, 0.25f}, {0.333333f, 1}};
    m.faces = {{{0, 1, 2}, {0, 1, 1}}, {{2, 1, 0}, {1, 0, 0}}, {{0, 0, 0}, {1, 1, 1}}};
    // A group is a first face and a count. Rock takes faces 0 and 1; SKY takes face 2 and then
    // face 0, so groups need not ascend and two parts may share a face.
    m.parts = {{"Rock", {{0, 2}}}, {"SKY", {{2, 1}, {0, 1}}}};
    m.skipped_small = 2;
    m.skipped_large = 1;
    return m;
}

// The smallest usable scene around the given models: one camera key, a heading line that is
// dropped, and one material. The other tests replace just the member they are about.
SceneFiles files_with(std::vector<std::vector<uint8_t>> models, float scale = 1) {
    return {std::move(models), make_cam({{1.5f, 0.25f, -1, 0, 100.125f, 3}}), "HEAD\nSKY.PTX sky\n", scale};
}

TEST(SceneConvert, WritesCameraScaleMaterialsAndModelsInOrder) {
    // With scale 2 all six numbers of the key double, 100.125 to 200.25 for example, while
    // positions keep their size and are rounded to four decimals and texture coordinates to five.
    SceneFiles files = files_with({make_3dm(small_model())}, 2);
    // Of these lines only two give entries: SKY repeats sky, words after the second are dropped,
    // and the empty line and the single word name no pair. The keys are lower-cased, but the parts
    // in the document keep their own spelling, such as SKY.
    files.materials = "TEXTURE MATERIAL\nSKY.PTX sky\nSKY2.PTX SKY\nROCK.TGA Rock extra words\n\nalone\n";
    EXPECT_EQ(scene_to_json(files),
              R"({"camera":[[3,0.5,-2,0,200.25,6]],"scale":2,"materials":{"sky":"sky","rock":"rock"},)"
              R"("models":[{"name":"T01","positions":[1.5,-2,0.25,3,4,5,0.1235,0,0],"uvs":[0.5,0.25,0.33333,1],)"
              R"("parts":[{"material":"Rock","faces":[[0,1,2,0,1,1],[2,1,0,1,0,0]]},)"
              R"({"material":"SKY","faces":[[0,0,0,1,1,1],[0,1,2,0,1,1]]}]}]})");
}

// A camera file of any size, zeros but for the count in its first two bytes. Sizes 0 and 1 cannot
// hold the count, so writing it whole would run past the vector.
std::vector<uint8_t> camera_bytes(uint16_t count, size_t size) {
    std::vector<uint8_t> bytes(size, 0);
    if (size >= 2) kav::write_le16(bytes.data(), count);
    else if (size == 1) bytes[0] = static_cast<uint8_t>(count);
    return bytes;
}

struct CameraCase {
    const char* name;
    uint16_t count;
    size_t size;
    const char* camera;  // the written member, or null when the conversion fails
};

class SceneCameraFiles : public testing::TestWithParam<CameraCase> {};

TEST_P(SceneCameraFiles, AreACountAndExactlyThatManyKeys) {
    SceneFiles files = files_with({});
    files.camera = camera_bytes(GetParam().count, GetParam().size);
    const std::string json = scene_to_json(files);
    if (!GetParam().camera) {
        EXPECT_EQ(json, "");
    } else {
        // Cutting at the scale member leaves the opening brace and the camera, so this also checks
        // that the camera is written first.
        EXPECT_EQ(json.substr(0, json.find(",\"scale\"")), std::string("{\"camera\":") + GetParam().camera);
    }
}

// A key is six 4-byte numbers, so the only size accepted is 2 + 24 * count: 2 for no keys, 26 for
// one, 50 for two.
INSTANTIATE_TEST_SUITE_P(Sizes, SceneCameraFiles,
                         testing::Values(CameraCase{"Empty", 0, 0, nullptr}, CameraCase{"OneByte", 0, 1, nullptr},
                                         CameraCase{"NoKeys", 0, 2, "[]"}, CameraCase{"NoKeysAndAByteMore", 0, 3, nullptr},
                                         CameraCase{"OneKey", 1, 26, "[[0,0,0,0,0,0]]"},
                                         CameraCase{"OneKeyAByteShort", 1, 25, nullptr},
                                         CameraCase{"OneKeyAByteOver", 1, 27, nullptr},
                                         CameraCase{"TwoKeysCountedOneGiven", 2, 26, nullptr}),
                         [](const testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.name); });

TEST(SceneConvert, ScaleMovesTheCameraButNotThePositions) {
    ModelSpec model;
    model.vertices = {{1.5f, 2, 3}};
    SceneFiles files = {{make_3dm(model)}, make_cam({{1.5f, -1.5f, 0, 0, 0, 0}}), "", 2};
    const std::string json = scene_to_json(files);
    EXPECT_NE(json.find("\"camera\":[[3,-3,0,0,0,0]]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"positions\":[1.5,2,3]"), std::string::npos) << json;
    // The comma in the searched text ends the number, so digits beyond 0.1234568 would fail the
    // test.
    files.scale = 0.1234567891f;
    EXPECT_NE(scene_to_json(files).find("\"scale\":0.1234568,"), std::string::npos);
}

TEST(SceneConvert, TheFirstLineOfAMaterialWinsWhateverItsLetterCase) {
    SceneFiles files = files_with({});
    // The heading has enough words to pass for an entry. Were it read, the object would hold a
    // second key and the exact text would not be found.
    files.materials = "heading SKY.PTX ignored\nSKY.PTX sky\nSKY2.PTX SKY\n";
    EXPECT_NE(scene_to_json(files).find(",\"materials\":{\"sky\":\"sky\"},"), std::string::npos);
    // Tabs and carriage returns separate words; only the last extension goes; quotes are escaped.
    files.materials = "h\r\n\tMy.Sky.Png\tBlue\"Sky\r\nnoext  Ground\n";
    EXPECT_NE(scene_to_json(files).find(R"("materials":{"blue\"sky":"my.sky","ground":"noext"})"), std::string::npos);
    files.materials = "only a heading";
    EXPECT_NE(scene_to_json(files).find(",\"materials\":{},"), std::string::npos);
}

TEST(SceneConvert, ModelsWithoutPartsAndSceneWithoutModels) {
    ModelSpec bare;
    bare.vertices = {{1, 2, 3}};
    const std::vector<uint8_t> file = make_3dm(bare);
    // With no faces the parts start where the faces would. Ending there is valid only because no
    // parts are counted; the same cut in a model with two parts is refused below.
    ASSERT_EQ(file.size(), model_faces_offset(bare));  // ends exactly at its parts start
    EXPECT_NE(scene_to_json(files_with({file})).find(R"({"name":"T01","positions":[1,2,3],"uvs":[],"parts":[]})"),
              std::string::npos);
    EXPECT_EQ(scene_to_json(files_with({})), R"({"camera":[[1.5,0.25,-1,0,100.125,3]],"scale":1,"materials":{"sky":"sky"},"models":[]})");
}

TEST(SceneConvert, ModelsAreNamedByTheirPlaceWithAtLeastTwoDigits) {
    // The specs carry no name, so the names can only come from the position in the list, counted
    // from one. Every ninth of the hundred, from index 0 to 99, covers both T01 and the three
    // digits of T100.
    const std::string json = scene_to_json(files_with(std::vector<std::vector<uint8_t>>(100, make_3dm(ModelSpec{}))));
    const std::optional<std::string> names = python_json(json, "[m['name'] for m in d['models']][::9]");
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, R"(["T01", "T10", "T19", "T28", "T37", "T46", "T55", "T64", "T73", "T82", "T91", "T100"])");
}

TEST(SceneConvert, AMaterialNameMayFillAllSixtyFourBytes) {
    ModelSpec model;
    // A name of 64 bytes leaves no terminating zero in its field, so the reader must stop by
    // length. The part has no groups and is still written, with an empty face list.
    const std::string name(64, 'm');
    model.parts = {{name, {}}};
    EXPECT_NE(scene_to_json(files_with({make_3dm(model)})).find("{\"material\":\"" + name + "\",\"faces\":[]}"),
              std::string::npos);
}

struct DamageCase {
    const char* name;
    // Changes the file's bytes in place. The spec comes along so that a case can work out where
    // the faces and parts lie.
    std::function<void(std::vector<uint8_t>&, const ModelSpec&)> damage;
};

class DamagedSceneModels : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedSceneModels, GiveNoDocument) {
    const ModelSpec model = small_model();
    std::vector<uint8_t> file = make_3dm(model);
    // The undamaged pair must convert first, or an empty result later would prove nothing about
    // the damage. The intact model in front shows that one bad model discards the whole document.
    ASSERT_FALSE(scene_to_json(files_with({make_3dm(ModelSpec{}), file})).empty());
    GetParam().damage(file, model);
    EXPECT_EQ(scene_to_json(files_with({make_3dm(ModelSpec{}), file})), "");
}

// Offset of the first part's head. Faces take 36 bytes each, so for the sample model it lies 108
// bytes after the faces begin.
size_t parts_start(const ModelSpec& m) { return model_faces_offset(m) + 36 * m.faces.size(); }

// The offsets used here: a 60-byte header with the vertex count at 0, a skipped count at 12 and
// the part count at 20; an 88-byte part head that begins with its group count; then groups with
// their first face at 64 and face count at 68. Rock's group covers 2 faces, so a start of
// 0xFFFFFFFF would wrap to an end of 1 in 32-bit arithmetic and seem to fit.
INSTANTIATE_TEST_SUITE_P(
    Models, DamagedSceneModels,
    testing::Values(
        DamageCase{"ShorterThanItsHeader", [](auto& f, const auto&) { f.resize(59); }},
        DamageCase{"ShorterThanItsPartsStart", [](auto& f, const auto& m) { f.resize(parts_start(m) - 1); }},
        DamageCase{"EndsAtItsPartsStart", [](auto& f, const auto& m) { f.resize(parts_start(m)); }},
        DamageCase{"PartHeadCut", [](auto& f, const auto& m) { f.resize(parts_start(m) + 87); }},
        DamageCase{"LastGroupCut", [](auto& f, const auto&) { f.pop_back(); }},
        DamageCase{"TrailingByte", [](auto& f, const auto&) { f.push_back(0); }},
        DamageCase{"MorePartsCounted", [](auto& f, const auto&) { kav::write_le32(f.data() + 20, 3); }},
        DamageCase{"FewerPartsCounted", [](auto& f, const auto&) { kav::write_le32(f.data() + 20, 1); }},
        DamageCase{"GroupBeyondTheFaces",
                   [](auto& f, const auto& m) { kav::write_le32(f.data() + parts_start(m) + 88 + 68, 4); }},
        DamageCase{"GroupStartBeyondTheFaces",
                   [](auto& f, const auto& m) { kav::write_le32(f.data() + parts_start(m) + 88 + 64, 0xFFFFFFFF); }},
        DamageCase{"HugeGroupCount", [](auto& f, const auto& m) { kav::write_le32(f.data() + parts_start(m), 0xFFFFFFFF); }},
        DamageCase{"HugeVertexCount", [](auto& f, const auto&) { kav::write_le32(f.data(), 0xFFFFFFFF); }},
        DamageCase{"HugeSkippedCount", [](auto& f, const auto&) { kav::write_le32(f.data() + 12, 0xFFFFFFFF); }},
        DamageCase{"NotFinitePosition",
                   [](auto& f, const auto&) { kav::write_le32(f.data() + 60 + 4, std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity())); }},
        DamageCase{"NotFiniteUv", [](auto& f, const auto& m) {
                       // Texture coordinates follow the vertices of 12 bytes each, so this hits
                       // the first one, at 60 + 12 * 3 = 96.
                       kav::write_le32(f.data() + 60 + 12 * m.vertices.size(), std::bit_cast<uint32_t>(std::nanf("")));
                   }}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(SceneConvert, NumbersJsonCannotHoldGiveNoDocument) {
    SceneFiles files = files_with({});
    files.camera = make_cam({{0, 0, std::nanf(""), 0, 0, 0}});
    EXPECT_EQ(scene_to_json(files), "");
    files = files_with({}, std::numeric_limits<float>::infinity());
    EXPECT_EQ(scene_to_json(files), "");
    files = files_with({});
    files.camera = make_cam({{3e38f, 0, 0, 0, 0, 0}});
    // The product is about 3e68, beyond the largest float (about 3.4e38) but far below the largest
    // double, so the scaling has to be done in double.
    files.scale = 1e30f;  // finite in double: written in full
    EXPECT_FALSE(scene_to_json(files).empty());
}

TEST(SceneConvert, TheSyntheticFlightReadsBackAsJson) {
    FlightScene flight = flight_scene();
    const std::string json = scene_to_json({flight.models, flight.camera, flight.materials, kFlightScale});
    ASSERT_FALSE(json.empty());
    EXPECT_NE(json.back(), '\n');
    // Listing the keys of the parsed objects gives them in document order, so the summary checks
    // the order of the members as well as their values.
    const std::optional<std::string> summary = python_json(
        json, "[list(d), len(d['camera']), d['scale'], d['materials'], [m['name'] for m in d['models']], "
              "list(d['models'][0]), [p['material'] for p in d['models'][0]['parts']], "
              "len(d['models'][5]['parts'][2]['faces'])]");
    ASSERT_TRUE(summary);
    EXPECT_EQ(*summary,
              R"([["camera", "scale", "materials", "models"], 150, 0.25, {"ground": "fground", "sky": "fsky", "gates": "fgates"}, )"
              R"(["T01", "T02", "T03", "T04", "T05", "T06", "T07", "T08"], ["name", "positions", "uvs", "parts"], )"
              R"(["Ground", "SKY", "GATES"], 36])");
}

}  // namespace
