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

// Writes over four bytes in place, low byte first, so the file keeps its length and only the
// number at `offset` changes. The string must already hold offset + 4 bytes; nothing here checks
// it.
void put_u32(std::string& bytes, size_t offset, uint32_t value) {
    kav::write_le32(reinterpret_cast<uint8_t*>(bytes.data() + offset), value);
}

TEST(DancerLoad, TheTinyFilesBuildTheirDancer) {
    std::optional<Dancer> dancer = Dancer::load(TinyDancer().files());
    ASSERT_TRUE(dancer);
    EXPECT_EQ(dancer->vertices.size(), 4u);
    // Points and faces are checked at one index each here; the distinct dancer further down checks
    // all of them.
    EXPECT_EQ(dancer->vertices[2], (Dancer::Vec3{1, 1, 0}));
    EXPECT_EQ(dancer->uvs.size(), 4u);
    ASSERT_EQ(dancer->parts.size(), 1u);
    EXPECT_EQ(dancer->parts[0].texture_name, "body");  // the part's own name, lower-cased
    EXPECT_EQ(dancer->parts[0].texture, 0u);
    ASSERT_EQ(dancer->parts[0].faces.size(), 2u);
    // A loaded face is one row of six: its three vertex indices first, then its three texture
    // point indices.
    EXPECT_EQ(dancer->parts[0].faces[1], (std::array<uint32_t, 6>{0, 2, 3, 0, 2, 3}));
    ASSERT_EQ(dancer->links.size(), 20u);
    EXPECT_EQ(dancer->links[0].members, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(dancer->links[0].matrix[5], 1.0f);
    EXPECT_EQ(dancer->camera_keys.size(), 1u);
    EXPECT_EQ(dancer->clips.size(), 16u);  // 21 places in the sets, 16 different clips
    // Before the first pose the posed points equal the model's own, so a freshly loaded dancer can
    // be drawn as it stands.
    EXPECT_EQ(dancer->posed, dancer->vertices);
    EXPECT_EQ(dancer->set, 0);
    ASSERT_NE(dancer->set_clips[0], nullptr);
    // A set holds pointers to the clips in the dancer's own map, so addresses are compared: an
    // equal copy of the clip would fail here.
    EXPECT_EQ(dancer->set_clips[0], &dancer->clips.at("b17"));
    EXPECT_EQ(dancer->set_clips[2], &dancer->clips.at("b21"));
}

// Files whose every kept value differs from the others and from zero, so that a value read from a
// neighbouring field, from bytes the game skips or from another record's place shows: six points
// and texture points used by faces in every order, twenty links with their own matrices and
// pivots, three camera keys, and clips of three bones whose files hold five frames.
constexpr size_t kDistinctPoints = 6, kDistinctBones = 3, kDistinctFileFrames = 5;

// Counts through all axes of all points, so no two values are alike: point 2, axis 1 gives 3 * 2 +
// 1 + 1 = 8, times -0.75 is -6. The + 1 keeps the first value off zero. The factors in these
// helpers are sums of powers of two, so the floats are exact and the tests can compare with plain
// equality.
float vertex_value(size_t point, size_t axis) { return static_cast<float>(3 * point + axis + 1) * -0.75f; }
float uv_value(size_t point, size_t axis) { return static_cast<float>(2 * point + axis + 1) * 0.0625f; }
// Sixteen values a link: the last one, link 19 and i 15, is 320 * 0.125 = 40.
float matrix_value(size_t link, size_t i) { return static_cast<float>(16 * link + i + 1) * 0.125f; }
float pivot_value(size_t link, size_t axis) { return static_cast<float>(3 * link + axis + 1) * -0.5f; }
float camera_value(size_t key, size_t i) { return static_cast<float>(6 * key + i + 1) * 1.5f; }
// Rest values are negative and the skeleton file's values below are positive, so a bone's numbers
// show at once which file they came from.
float rest_value(size_t bone, size_t i) { return static_cast<float>(6 * bone + i + 1) * -0.25f; }
float skeleton_value(size_t bone, size_t i) { return static_cast<float>(6 * bone + i + 1) * 4.0f; }

// Builds one record by calling value(record, i) for each i below N. N must be named by the caller,
// as in values_of<3>(i, vertex_value), and has to be the row length the value function counts by;
// a different N would make neighbouring records overlap or leave gaps.
template <size_t N, typename Value>
std::array<float, N> values_of(size_t record, Value value) {
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = value(record, i);
    return out;
}

// Bone `bone`'s six values in file frame `file_frame`.
std::array<float, 6> frame_values(size_t file_frame, size_t bone) {
    std::array<float, 6> out{};
    // The digits spell the place: file frame 2, bone 1, value 3 is 213.5. The half keeps frame 0,
    // bone 0, value 0 away from zero.
    for (size_t i = 0; i < 6; ++i) out[i] = static_cast<float>(100 * file_frame + 10 * bone + i) + 0.5f;
    return out;
}

// In each face the two triples share no number, and together they use all six indices once. Vertex
// indices taken for texture indices, or read in another order, therefore give a different face.
const tc::ModelFace kDistinctFaces[] = {{{5, 0, 3}, {2, 4, 1}}, {{1, 4, 2}, {3, 0, 5}}, {{2, 3, 4}, {5, 1, 0}}};

// Starts from the tiny dancer and replaces its model, links, shared list, camera and motion. The
// counts used here must agree with the kDistinct constants, since the tests size their loops by
// those.
TinyDancer distinct_dancer() {
    TinyDancer tiny;
    // The tiny model comes with points of its own; without clearing them the new ones would be
    // added behind and every index would be off.
    tiny.model.vertices.clear();
    tiny.model.uvs.clear();
    for (size_t i = 0; i < kDistinctPoints; ++i) {
        tiny.model.vertices.push_back(values_of<3>(i, vertex_value));
        tiny.model.uvs.push_back(values_of<2>(i, uv_value));
    }
    tiny.model.faces.assign(std::begin(kDistinctFaces), std::end(kDistinctFaces));
    // A group is a first face and a count. "Body" takes face 2 and then faces 0 and 1, so its
    // faces must come out in the order of its groups and not in file order; "ARM" takes face 1
    // again. The mixed case of the names shows the lower-casing.
    tiny.model.parts = {{"Body", {{2, 1}, {0, 2}}}, {"ARM", {{1, 1}}}};
    // Puts records into the model that the loader has to step over. The two counts differ, so that
    // exchanging them would shift whatever is read afterwards.
    tiny.model.skipped_small = 2;
    tiny.model.skipped_large = 1;
    for (size_t k = 0; k < tiny.links.size(); ++k) {
        tiny.links[k].members.clear();
        // Link k gets k % 3 + 1 members, so neighbouring lists differ in length. Link 5 gets
        // three: 5, then 7 % 6 = 1, then 9 % 6 = 3. Steps of two over six points never repeat a
        // member within a link, and every index stays below the point count.
        for (size_t m = 0; m <= k % 3; ++m) tiny.links[k].members.push_back(static_cast<uint32_t>((k + 2 * m) % kDistinctPoints));
        tiny.links[k].matrix = values_of<16>(k, matrix_value);
        tiny.links[k].pivot = values_of<3>(k, pivot_value);
    }
    // Left unsorted, so that a loader that sorted the list would be noticed.
    tiny.shared = {4, 1, 5};
    tiny.camera = {values_of<6>(0, camera_value), values_of<6>(1, camera_value), values_of<6>(2, camera_value)};
    // Each bone names the one before it as its parent, which makes a single chain with the indices
    // -1, 0 and 1. The empty parent name matches no bone and leaves the pelvis a root.
    tiny.motion.bones = {{"pelvis", "", values_of<6>(0, rest_value)},
                         {"spine", "pelvis", values_of<6>(1, rest_value)},
                         {"neck", "spine", values_of<6>(2, rest_value)}};
    tiny.motion.frames.clear();
    for (size_t f = 0; f < kDistinctFileFrames; ++f) {
        // Each file frame needs one row for every bone, in the order of the bones.
        auto& frame = tiny.motion.frames.emplace_back();
        for (size_t j = 0; j < kDistinctBones; ++j) frame.push_back(frame_values(f, j));
    }
    // Only b22 gets a skeleton file, so the other clips must still show the motion's own rest
    // values.
    tiny.extra["b22.ski"] =
        tc::make_ski({values_of<6>(0, skeleton_value), values_of<6>(1, skeleton_value), values_of<6>(2, skeleton_value)});
    return tiny;
}

// Turns a face as the test content writes it into the row of six that a loaded part holds.
std::array<uint32_t, 6> face_of(const tc::ModelFace& face) {
    return {face.vertices[0], face.vertices[1], face.vertices[2], face.uvs[0], face.uvs[1], face.uvs[2]};
}

TEST(DancerLoad, EveryPointTexturePointAndFaceIsReadFromItsPlace) {
    std::optional<Dancer> dancer = Dancer::load(distinct_dancer().files());
    ASSERT_TRUE(dancer);
    ASSERT_EQ(dancer->vertices.size(), kDistinctPoints);
    ASSERT_EQ(dancer->uvs.size(), kDistinctPoints);
    for (size_t i = 0; i < kDistinctPoints; ++i) {
        EXPECT_EQ(dancer->vertices[i], values_of<3>(i, vertex_value)) << "point " << i;
        EXPECT_EQ(dancer->uvs[i], values_of<2>(i, uv_value)) << "texture point " << i;
    }
    EXPECT_EQ(dancer->posed, dancer->vertices);
    ASSERT_EQ(dancer->parts.size(), 2u);
    EXPECT_EQ(dancer->parts[0].texture_name, "body");
    using Faces = std::vector<std::array<uint32_t, 6>>;
    // Groups {2, 1} and {0, 2} in turn: face 2, then faces 0 and 1.
    EXPECT_EQ(dancer->parts[0].faces, (Faces{face_of(kDistinctFaces[2]), face_of(kDistinctFaces[0]), face_of(kDistinctFaces[1])}));
    EXPECT_EQ(dancer->parts[1].texture_name, "arm");
    EXPECT_EQ(dancer->parts[1].faces, (Faces{face_of(kDistinctFaces[1])}));
}

TEST(DancerLoad, EveryLinkAndCameraKeyIsReadFromItsPlace) {
    // The description is kept beside the loaded dancer because the member lists and camera keys
    // are compared with it directly; the matrices and pivots are worked out again from their
    // formulas.
    const TinyDancer tiny = distinct_dancer();
    std::optional<Dancer> dancer = Dancer::load(tiny.files());
    ASSERT_TRUE(dancer);
    ASSERT_EQ(dancer->links.size(), 20u);
    for (size_t k = 0; k < 20; ++k) {
        EXPECT_EQ(dancer->links[k].members, tiny.links[k].members) << "link " << k;
        EXPECT_EQ(dancer->links[k].matrix, values_of<16>(k, matrix_value)) << "link " << k;
        EXPECT_EQ(dancer->links[k].pivot, values_of<3>(k, pivot_value)) << "link " << k;
    }
    EXPECT_EQ(dancer->shared, (std::vector<uint32_t>{4, 1, 5}));
    EXPECT_EQ(dancer->camera_keys, tiny.camera);
}

// The file's frames lie frame by frame, each holding every bone's values; the clip keeps file
// frames 0 and 2 of five. A skeleton file replaces the rest values of its clip only.
TEST(DancerLoad, AClipOfThreeBonesReadsEachBonesRestAndFrameValuesFromTheirPlaces) {
    std::optional<Dancer> dancer = Dancer::load(distinct_dancer().files());
    ASSERT_TRUE(dancer);
    // b17 stands for the clips without a skeleton file and b22 is the one that has it. Their frame
    // values must be the same, as a skeleton changes only the rest values.
    for (const auto& [name, skeleton] : {std::pair{"b17", false}, std::pair{"b22", true}}) {
        SCOPED_TRACE(name);
        const Dancer::Clip& clip = dancer->clips.at(name);
        EXPECT_EQ(clip.bone_names, (std::vector<std::string>{"pelvis", "spine", "neck"}));
        ASSERT_EQ(clip.bones.size(), kDistinctBones);
        for (size_t j = 0; j < kDistinctBones; ++j) {
            const std::array<float, 6> rest = values_of<6>(j, skeleton ? skeleton_value : rest_value);
            // The six rest values split into the offset, the first three, and the rotation, the
            // last three.
            EXPECT_EQ(clip.bones[j].rest, (Dancer::Vec3{rest[0], rest[1], rest[2]})) << "bone " << j;
            EXPECT_EQ(clip.bones[j].rest_rotation, (Dancer::Vec3{rest[3], rest[4], rest[5]})) << "bone " << j;
            // The cast comes before the subtraction: for bone 0 the unsigned j - 1 would wrap to a
            // huge number instead of giving -1.
            EXPECT_EQ(clip.bones[j].parent, static_cast<int32_t>(j) - 1) << "bone " << j;
        }
        // Five file frames make 5 / 2 = 2 clip frames. File frame 4 is dropped, although it is an
        // even one.
        ASSERT_EQ(clip.frame_count, 2);
        ASSERT_EQ(clip.frames.size(), 2 * kDistinctBones);
        for (size_t i = 0; i < 2; ++i) {
            for (size_t j = 0; j < kDistinctBones; ++j) {
                // Clip frames lie one after another with the bones inside them: clip frame 1, bone
                // 2 is entry 1 * 3 + 2 = 5 and must hold file frame 2's values for that bone,
                // which start at 220.5.
                EXPECT_EQ(clip.frames[i * kDistinctBones + j], frame_values(2 * i, j)) << "clip frame " << i << " bone " << j;
            }
        }
    }
}

TEST(DancerLoad, TheSyntheticFigureLoads) {
    const tc::DancerFigure figure = tc::dancer_figure();
    DancerFiles files;
    for (const auto& [name, bytes] : figure.files) files.store(name, kav::test::as_text(bytes));
    // The materials come apart from the figure's other files and need their own store call; store
    // finds their slot by this name.
    files.store("kav.mtl", figure.materials);
    std::optional<Dancer> dancer = Dancer::load(files);
    ASSERT_TRUE(dancer);
    // Indices 9201 to 9500 leave the last path 300 keys.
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

// Where each bone of a clip stands at rest, unturned: its rest offsets added up its chain.
std::vector<Dancer::Vec3> rest_places(const Dancer::Clip& clip) {
    std::vector<Dancer::Vec3> places;
    for (const Dancer::Bone& bone : clip.bones) {
        // Copied, because the parent's place is added to it and the clip must stay as loaded.
        Dancer::Vec3 place = bone.rest;
        const int32_t parent = bone.parent;
        if (parent >= 0) {
            // Needs every parent to stand before its children in the clip. A parent listed later
            // has no place yet, and at() would throw instead of reading past the end.
            for (size_t a = 0; a < 3; ++a) place[a] += places.at(static_cast<size_t>(parent))[a];
        }
        places.push_back(place);
    }
    return places;
}

// The figure's motions were made for it at full size and its skeleton files fit them to it: with
// them every bone stands at rest on its link's pivot, without them none does.
TEST(DancerLoad, TheSyntheticFiguresSkeletonsPutEveryBoneOnItsLinksPivot) {
    const tc::DancerFigure figure = tc::dancer_figure(tc::FigureSize::kSmall);
    // The same figure is loaded twice, the second time with the skeleton files held back. Without
    // that second pass the test could not tell whether the skeletons did the fitting or the
    // motions fitted already.
    for (const bool skeletons : {true, false}) {
        DancerFiles files;
        for (const auto& [name, bytes] : figure.files) {
            if (skeletons || !name.ends_with(".ski")) files.store(name, kav::test::as_text(bytes));
        }
        std::optional<Dancer> dancer = Dancer::load(files);
        ASSERT_TRUE(dancer);
        for (const auto& [name, clip] : dancer->clips) {
            const std::vector<Dancer::Vec3> places = rest_places(clip);
            ASSERT_EQ(places.size(), 15u);
            size_t on_pivot = 0;
            for (size_t j = 0; j < places.size(); ++j) {
                // Bone j is held against link j: a link and its bone are paired by index alone,
                // with no name to join them.
                const Dancer::Vec3& pivot = dancer->links[j].pivot;
                // Each comparison counts as 1 or 0, so on_pivot is the number of bones in place.
                // The small tolerance allows for rounding when offsets are added up a chain.
                on_pivot += std::abs(places[j][0] - pivot[0]) < 1e-5f && std::abs(places[j][1] - pivot[1]) < 1e-5f &&
                            std::abs(places[j][2] - pivot[2]) < 1e-5f;
            }
            // The count is tested and not just "all of them", since without skeletons even a
            // single bone on its pivot has to fail.
            EXPECT_EQ(on_pivot, skeletons ? 15u : 0u) << name;
        }
    }
}

struct MaterialCase {
    const char* name;
    const char* materials;
    const char* part;
    const char* texture;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure, where it would
// otherwise print the raw bytes of the struct.
void PrintTo(const MaterialCase& c, std::ostream* out) { *out << c.name; }

class DancerMaterials : public testing::TestWithParam<MaterialCase> {};

TEST_P(DancerMaterials, NameThePartsTexture) {
    TinyDancer tiny;
    tiny.materials = GetParam().materials;
    // The material is looked up by the part's name, so each case sets both the lines and the name
    // they are searched for.
    tiny.model.parts[0].name = GetParam().part;
    std::optional<Dancer> dancer = Dancer::load(tiny.files());
    ASSERT_TRUE(dancer);
    EXPECT_EQ(dancer->parts[0].texture_name, GetParam().texture);
}

// After one title line, which is never read as a material, each line names a texture file and then
// its material. Material names match whatever their case, and words after the second are ignored.
// When no line matches, the part's own name in lower case is used, as when the only line is spent
// as the title.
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
        // GoogleTest takes only letters, digits and underscores in a test name, so "no line for
        // it" becomes "no_line_for_it". Two cases that differ only in other characters would get
        // the same name, which it rejects.
        std::string name = info.param.name;
        // The cast matters because isalnum is undefined for negative values other than EOF, and a
        // plain char may be negative.
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(DancerLoad, AFaceMayServeSeveralGroupsAndParts) {
    TinyDancer tiny;
    // Part "a" lists faces 0 and 1 and then face 1 again, so it holds 0, 1, 1; part "b" uses face
    // 0 once more. Faces are repeated, not merged.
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
    // The tiny model has 2 faces, so the limit is 2 * 16 = 32. Fifteen groups of two in "a" and
    // one in "b" make exactly 32 and load; one face more makes 33. The groups are spread over two
    // parts because the limit counts all parts together: neither part reaches it alone.
    for (const auto& [extra_face, loads] : {std::pair{0u, true}, std::pair{1u, false}}) {
        TinyDancer tiny;
        tiny.model.parts = {{"a", std::vector<std::pair<uint32_t, uint32_t>>(15, {0, 2})}, {"b", {{0, 2}}}};
        // The number doubles as the switch and as the count of the added group, which names face 1
        // and is valid in itself, so that only the total can refuse it.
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
    // Four points allow the indices 0 to 3. This is the good side of the boundary whose bad side,
    // index 4, is among the damages below. A face using one point three times is accepted too.
    tiny.model.faces[0] = {{3, 3, 3}, {3, 3, 3}};
    EXPECT_TRUE(Dancer::load(tiny.files()));
}

TEST(DancerLoad, AClipKeepsEveryOtherFrameOfItsFile) {
    TinyDancer tiny;
    tiny.motion.frames.clear();
    // One bone, with the file frame's number in its first value and ten times that in its last, so
    // both ends of a row tell which frame it came from.
    for (int f = 0; f < 7; ++f) tiny.motion.frames.push_back({{static_cast<float>(f), 0, 0, 0, 0, static_cast<float>(10 * f)}});
    std::optional<Dancer> dancer = Dancer::load(tiny.files());
    ASSERT_TRUE(dancer);
    const Dancer::Clip& clip = dancer->clips.at("b11");
    // 7 / 2 = 3: file frames 0, 2 and 4 are kept, and frame 6 is left out because it has no frame
    // after it. Clip frame 2 thus holds 4 and 40.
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
    // Every frame must carry a row for each of the five bones, or the motion would be refused. Two
    // file frames give one clip frame, and the rows are all zero.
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
    // Rest values of 1 and 2 against the skeleton's 7 and 8 show for each bone which file its
    // values came from.
    tiny.motion.bones = {{"a", "", {1, 1, 1, 1, 1, 1}}, {"b", "a", {2, 2, 2, 2, 2, 2}}};
    tiny.motion.frames.assign(2, std::vector<std::array<float, 6>>(2));
    const std::vector<uint8_t> skeleton = tc::make_ski({{7, 7, 7, 7, 7, 7}, {8, 8, 8, 8, 8, 8}});
    // The second record is whole at 124 bytes and not at 123, so 123 still leaves bone 1 with its
    // 2. The first is whole at 100 but not at 59. A skeleton that is too short, even an empty one,
    // is no reason to refuse the load.
    const struct {
        size_t size;
        float bone0, bone1;
    } cases[] = {{100, 7, 2}, {123, 7, 2}, {124, 7, 8}, {59, 1, 2}, {0, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Replaces what the previous size left there; the rest of the description is the same for
        // all sizes.
        tiny.extra["b22.ski"].assign(skeleton.begin(), skeleton.begin() + static_cast<std::ptrdiff_t>(c.size));
        std::optional<Dancer> dancer = Dancer::load(tiny.files());
        ASSERT_TRUE(dancer);
        const Dancer::Clip& clip = dancer->clips.at("b22");
        EXPECT_EQ(clip.bones[0].rest[0], c.bone0);
        // The last value of the record is looked at as well as the first, since a record is taken
        // whole or not at all.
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

// Where the first part header starts: behind the two faces of the tiny model, 36 bytes each. It
// holds only while the tiny model has two faces, so cases using it must not change the model's
// description.
const size_t kPartsOffset = tc::model_faces_offset(TinyDancer().model) + 36 * 2;

// The numbers are places in the written files. In the model header, byte 0 starts the vertex
// count, 12 a count of skipped records, 16 the face count and 20 the part count; a part header
// starts with its group count. The tiny dancer's link file ends in a shared list of just its
// 4-byte count, so cutting 4 bytes removes that list and 10 more cut into the last link. In a
// motion, byte 4 starts the frame count and byte 8 the bone count.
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
         // The frames get 21 rows as well, so the number of bones is all that is wrong with this
         // motion.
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
         // The contents are kept and only the spelling of the name changes: file names are matched
         // with their case, so the clip counts as missing.
         f.others["B25.mcf"] = f.others["b25.mcf"];
         f.others.erase("b25.mcf");
     }},
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedDancer : public testing::TestWithParam<Damage> {};

// The order is fixed: `spec` must run before files() writes the description out, and `bytes` can
// only work on the result. One bad file gives no dancer at all, not one with a clip or a link
// less.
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
    // The longest list allowed, one below the 201 that the damages refuse. The same vertex two
    // hundred times is accepted, so members need not differ.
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
    // A name in capitals is not the model's: it goes among the other files under its own spelling,
    // and the model stored first stays as it was.
    files.store("RAGE.3DM", "capitals");
    EXPECT_EQ(files.model, "model");
    EXPECT_EQ(files.links, "links");
    EXPECT_EQ(files.camera, "camera");
    EXPECT_EQ(files.materials, "two");
    EXPECT_EQ(files.others, (std::map<std::string, std::string>{{"RAGE.3DM", "capitals"}, {"b17.mcf", "clip"}}));
}

}  // namespace
