// Loading the dancer from its files: what a good set of files builds, and the damaged files that
// refuse the whole load.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "documents/byte_order.h"
#include "scenery/dancer.h"
#include "tests/scenery/tiny_dancer.h"
#include "tools/test_content/dancer_figure.h"

namespace {

using kav::Dancer;
using kav::DancerFiles;
using kav::test::TinyDancer;
namespace tc = kav::test_content;

void put_u32(std::string& bytes, size_t offset, uint32_t value) {
    kav::write_le32(reinterpret_cast<uint8_t*>(bytes.data() + offset), value);
}

TEST(DancerLoad, TheTinyFilesBuildTheirDancer) {
    std::optional<Dancer> dancer = Dancer::load(TinyDancer().files());
    ASSERT_TRUE(dancer);
    EXPECT_EQ(dancer->vertices.size(), 4u);
    EXPECT_EQ(dancer->vertices[2], (Dancer::Vec3{1, 1, 0}));
    EXPECT_EQ(dancer->uvs.size(), 4u);
    ASSERT_EQ(dancer->parts.size(), 1u);
    EXPECT_EQ(dancer->parts[0].texture_name, "body");  // the part's own name, lower-cased
    EXPECT_EQ(dancer->parts[0].texture, 0u);
    ASSERT_EQ(dancer->parts[0].faces.size(), 2u);
    EXPECT_EQ(dancer->parts[0].faces[1], (std::array<uint32_t, 6>{0, 2, 3, 0, 2, 3}));
    ASSERT_EQ(dancer->links.size(), 20u);
    EXPECT_EQ(dancer->links[0].members, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(dancer->links[0].matrix[5], 1.0f);
    EXPECT_EQ(dancer->camera_keys.size(), 1u);
    EXPECT_EQ(dancer->clips.size(), 16u);  // 21 places in the sets, 16 different clips
    EXPECT_EQ(dancer->posed, dancer->vertices);
    EXPECT_EQ(dancer->set, 0);
    ASSERT_NE(dancer->set_clips[0], nullptr);
    EXPECT_EQ(dancer->set_clips[0], &dancer->clips.at("b17"));
    EXPECT_EQ(dancer->set_clips[2], &dancer->clips.at("b21"));
}

TEST(DancerLoad, TheSyntheticFigureLoads) {
    const tc::DancerFigure figure = tc::dancer_figure();
    DancerFiles files;
    for (const auto& [name, bytes] : figure.files) files.store(name, kav::test::as_text(bytes));
    files.store("kav.mtl", figure.materials);
    std::optional<Dancer> dancer = Dancer::load(files);
    ASSERT_TRUE(dancer);
    EXPECT_EQ(dancer->camera_keys.size(), 9501u);  // the last camera path starts at key 9201
    ASSERT_EQ(dancer->parts.size(), 3u);
    EXPECT_EQ(dancer->parts[0].texture_name, "skin01");
    EXPECT_EQ(dancer->parts[1].texture_name, "shirt01");
    EXPECT_EQ(dancer->parts[2].texture_name, "pants");
    EXPECT_FALSE(dancer->shared.empty());
    for (const char* name : {"b17", "b33", "b06"}) {
        ASSERT_TRUE(dancer->clips.count(name)) << name;
        EXPECT_EQ(dancer->clips.at(name).bones.size(), 15u);
        EXPECT_GT(dancer->clips.at(name).frame_count, 100);
    }
}

struct MaterialCase {
    const char* name;
    const char* materials;
    const char* part;
    const char* texture;
};

void PrintTo(const MaterialCase& c, std::ostream* out) { *out << c.name; }

class DancerMaterials : public testing::TestWithParam<MaterialCase> {};

TEST_P(DancerMaterials, NameThePartsTexture) {
    TinyDancer tiny;
    tiny.materials = GetParam().materials;
    tiny.model.parts[0].name = GetParam().part;
    std::optional<Dancer> dancer = Dancer::load(tiny.files());
    ASSERT_TRUE(dancer);
    EXPECT_EQ(dancer->parts[0].texture_name, GetParam().texture);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DancerMaterials,
    testing::Values(MaterialCase{"a material line", "materials\nBody01.tga body\n", "BODY", "body01"},
                    MaterialCase{"no line for it", "materials\nArm01.tga arm\n", "BODY", "body"},
                    MaterialCase{"no material file", "", "BODY", "body"},
                    MaterialCase{"the first line is a title", "Body01.tga body\n", "BODY", "body"},
                    MaterialCase{"the first line of a material wins", "x\nBody01.tga BODY\nBody02.tga body\n", "Body", "body01"},
                    MaterialCase{"the texture loses its last ending", "x\r\nSkin.v2.TGA\tbody\r\n", "body", "skin.v2"},
                    MaterialCase{"a line of one word is skipped", "x\nbody\nBody03.tga body extra\n", "BODY", "body03"}),
    [](const testing::TestParamInfo<MaterialCase>& info) {
        std::string name = info.param.name;
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(DancerLoad, AFaceMayServeSeveralGroupsAndParts) {
    TinyDancer tiny;
    tiny.model.parts = {{"a", {{0, 2}, {1, 1}}}, {"b", {{0, 1}}}};
    std::optional<Dancer> dancer = Dancer::load(tiny.files());
    ASSERT_TRUE(dancer);
    EXPECT_EQ(dancer->parts[0].faces.size(), 3u);
    EXPECT_EQ(dancer->parts[0].faces[2], dancer->parts[0].faces[1]);
    EXPECT_EQ(dancer->parts[1].faces.size(), 1u);
}

// Groups may list the model's faces sixteen times over in all; one face more refuses the model, so
// that a small file cannot ask for a huge one.
TEST(DancerLoad, GroupsListTheFacesAtMostSixteenTimesOver) {
    for (const auto& [extra_face, loads] : {std::pair{0u, true}, std::pair{1u, false}}) {
        TinyDancer tiny;
        tiny.model.parts = {{"a", std::vector<std::pair<uint32_t, uint32_t>>(15, {0, 2})}, {"b", {{0, 2}}}};
        if (extra_face) tiny.model.parts[1].groups.push_back({1, extra_face});
        std::optional<Dancer> dancer = Dancer::load(tiny.files());
        EXPECT_EQ(dancer.has_value(), loads) << extra_face;
        if (dancer) {
            EXPECT_EQ(dancer->parts[0].faces.size(), 30u);
        }
    }
}

TEST(DancerLoad, AFaceMayUseTheLastVertexAndTextureCoordinate) {
    TinyDancer tiny;
    tiny.model.faces[0] = {{3, 3, 3}, {3, 3, 3}};
    EXPECT_TRUE(Dancer::load(tiny.files()));
}

TEST(DancerLoad, AClipKeepsEveryOtherFrameOfItsFile) {
    TinyDancer tiny;
    tiny.motion.frames.clear();
    for (int f = 0; f < 7; ++f) tiny.motion.frames.push_back({{static_cast<float>(f), 0, 0, 0, 0, static_cast<float>(10 * f)}});
    std::optional<Dancer> dancer = Dancer::load(tiny.files());
    ASSERT_TRUE(dancer);
    const Dancer::Clip& clip = dancer->clips.at("b11");
    ASSERT_EQ(clip.frame_count, 3);
    ASSERT_EQ(clip.frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(clip.frames[static_cast<size_t>(i)][0], static_cast<float>(2 * i));
        EXPECT_EQ(clip.frames[static_cast<size_t>(i)][5], static_cast<float>(20 * i));
    }
}

TEST(DancerLoad, ABoneHangsFromTheLastOtherBoneOfItsParentsName) {
    TinyDancer tiny;
    tiny.motion.bones = {{"hip", "hip", {1, 2, 3, 10, 20, 30}},  // names itself only: a root
                         {"arm", "hip", {}},
                         {"arm", "arm", {}},                     // not itself: the other "arm"
                         {"leg", "arm", {}},                     // the last "arm"
                         {"toe", "nobody", {}}};
    tiny.motion.frames.assign(2, std::vector<std::array<float, 6>>(5));
    std::optional<Dancer> dancer = Dancer::load(tiny.files());
    ASSERT_TRUE(dancer);
    const Dancer::Clip& clip = dancer->clips.at("b17");
    EXPECT_EQ(clip.bone_names, (std::vector<std::string>{"hip", "arm", "arm", "leg", "toe"}));
    std::vector<int32_t> parents;
    for (const Dancer::Bone& bone : clip.bones) parents.push_back(bone.parent);
    EXPECT_EQ(parents, (std::vector<int32_t>{-1, 0, 1, 2, -1}));
    EXPECT_EQ(clip.bones[0].rest, (Dancer::Vec3{1, 2, 3}));
    EXPECT_EQ(clip.bones[0].rest_rotation, (Dancer::Vec3{10, 20, 30}));
}

TEST(DancerLoad, ASkeletonReplacesTheRestValuesOfTheRecordsItHoldsWhole) {
    TinyDancer tiny;
    tiny.motion.bones = {{"a", "", {1, 1, 1, 1, 1, 1}}, {"b", "a", {2, 2, 2, 2, 2, 2}}};
    tiny.motion.frames.assign(2, std::vector<std::array<float, 6>>(2));
    const std::vector<uint8_t> skeleton = tc::make_ski({{7, 7, 7, 7, 7, 7}, {8, 8, 8, 8, 8, 8}});
    const struct {
        size_t size;
        float bone0, bone1;
    } cases[] = {{100, 7, 2}, {123, 7, 2}, {124, 7, 8}, {59, 1, 2}, {0, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        tiny.extra["b22.ski"].assign(skeleton.begin(), skeleton.begin() + static_cast<std::ptrdiff_t>(c.size));
        std::optional<Dancer> dancer = Dancer::load(tiny.files());
        ASSERT_TRUE(dancer);
        const Dancer::Clip& clip = dancer->clips.at("b22");
        EXPECT_EQ(clip.bones[0].rest[0], c.bone0);
        EXPECT_EQ(clip.bones[0].rest_rotation[2], c.bone0);
        EXPECT_EQ(clip.bones[1].rest[1], c.bone1);
        EXPECT_EQ(dancer->clips.at("b23").bones[0].rest[0], 1.0f);  // other clips keep their own
    }
}

// Damaged files: each refuses the whole load.
struct Damage {
    const char* name;
    std::function<void(TinyDancer&)> spec;
    std::function<void(DancerFiles&)> bytes;
};

const size_t kPartsOffset = tc::model_faces_offset(TinyDancer().model) + 36 * 2;

const Damage kDamages[] = {
    {"no model", nullptr, [](DancerFiles& f) { f.model.clear(); }},
    {"a model shorter than its header", nullptr, [](DancerFiles& f) { f.model.resize(59); }},
    {"a header announcing more vertices than the file holds", nullptr, [](DancerFiles& f) { put_u32(f.model, 0, 1000); }},
    {"a header announcing more faces than the file holds", nullptr, [](DancerFiles& f) { put_u32(f.model, 16, 100); }},
    {"a header announcing skipped records the file lacks", nullptr, [](DancerFiles& f) { put_u32(f.model, 12, 50); }},
    {"a face vertex index equal to the vertex count", [](TinyDancer& t) { t.model.faces[1].vertices[2] = 4; }, nullptr},
    {"a face texture index equal to their count", [](TinyDancer& t) { t.model.faces[0].uvs[0] = 4; }, nullptr},
    {"a face group reaching past the last face", [](TinyDancer& t) { t.model.parts[0].groups = {{1, 2}}; }, nullptr},
    {"a part the file does not hold", nullptr, [](DancerFiles& f) { put_u32(f.model, 20, 2); }},
    {"a part header cut short", nullptr, [](DancerFiles& f) { f.model.resize(kPartsOffset + 87); }},
    {"face groups the file does not hold", nullptr, [](DancerFiles& f) { put_u32(f.model, kPartsOffset, 2); }},
    {"no links", nullptr, [](DancerFiles& f) { f.links.clear(); }},
    {"a link of 201 vertices", [](TinyDancer& t) { t.links[5].members.assign(201, 0); }, nullptr},
    {"a link vertex beyond the model", [](TinyDancer& t) { t.links[19].members = {4}; }, nullptr},
    {"nineteen links", [](TinyDancer& t) { t.links.resize(19); }, nullptr},
    {"a link record cut short", nullptr, [](DancerFiles& f) { f.links.resize(f.links.size() - 4 - 10); }},
    {"no shared list", nullptr, [](DancerFiles& f) { f.links.resize(f.links.size() - 4); }},
    {"a shared list of 201 vertices", [](TinyDancer& t) { t.shared.assign(201, 1); }, nullptr},
    {"a shared vertex beyond the model", [](TinyDancer& t) { t.shared = {0, 4}; }, nullptr},
    {"a shared list cut short", [](TinyDancer& t) { t.shared = {0, 1}; }, [](DancerFiles& f) { f.links.pop_back(); }},
    {"no camera", nullptr, [](DancerFiles& f) { f.camera.clear(); }},
    {"a camera file of one byte", nullptr, [](DancerFiles& f) { f.camera.resize(1); }},
    {"a camera of no keys", [](TinyDancer& t) { t.camera.clear(); }, nullptr},
    {"a camera key cut short", nullptr, [](DancerFiles& f) { f.camera.pop_back(); }},
    {"a camera announcing more keys than it holds", nullptr, [](DancerFiles& f) { f.camera[0] = 2; }},
    {"a motion of 21 bones",
     [](TinyDancer& t) {
         t.clips["b31"].bones.assign(21, {"bone", "", {}});
         t.clips["b31"].frames.assign(2, std::vector<std::array<float, 6>>(21));
     },
     nullptr},
    {"a motion of no bones", [](TinyDancer& t) { t.clips["b06"] = {}; }, nullptr},
    {"a motion whose third word is not its bone count", nullptr, [](DancerFiles& f) { f.others["b18.mcf"][8] = 2; }},
    {"a motion cut short of its frames", nullptr, [](DancerFiles& f) { f.others["b20.mcf"].pop_back(); }},
    {"a motion announcing more frames than it holds", nullptr, [](DancerFiles& f) { f.others["b19.mcf"][4] = 3; }},
    {"a missing motion of one clip", nullptr, [](DancerFiles& f) { f.others.erase("b33.mcf"); }},
    {"a motion under a name in capitals", nullptr,
     [](DancerFiles& f) {
         f.others["B25.mcf"] = f.others["b25.mcf"];
         f.others.erase("b25.mcf");
     }},
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedDancer : public testing::TestWithParam<Damage> {};

TEST_P(DamagedDancer, RefusesTheWholeLoad) {
    TinyDancer tiny;
    if (GetParam().spec) GetParam().spec(tiny);
    DancerFiles files = tiny.files();
    if (GetParam().bytes) GetParam().bytes(files);
    EXPECT_FALSE(Dancer::load(files));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedDancer, testing::ValuesIn(kDamages), [](const testing::TestParamInfo<Damage>& info) {
    std::string name = info.param.name;
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(DancerLoad, LinksAndTheSharedListMayHoldTwoHundredVertices) {
    TinyDancer tiny;
    tiny.links[5].members.assign(200, 3);
    tiny.shared.assign(200, 3);
    EXPECT_TRUE(Dancer::load(tiny.files()));
}

TEST(DancerFiles, EachNameHasItsSlotAndALaterFileReplacesAnEarlierOne) {
    DancerFiles files;
    files.store("rage.3dm", "model");
    files.store("rage.con", "links");
    files.store("nonstop.cam", "camera");
    files.store("kav.mtl", "one");
    files.store("kav.mtl", "two");
    files.store("b17.mcf", "clip");
    files.store("RAGE.3DM", "capitals");
    EXPECT_EQ(files.model, "model");
    EXPECT_EQ(files.links, "links");
    EXPECT_EQ(files.camera, "camera");
    EXPECT_EQ(files.materials, "two");
    EXPECT_EQ(files.others, (std::map<std::string, std::string>{{"RAGE.3DM", "capitals"}, {"b17.mcf", "clip"}}));
}

}  // namespace
