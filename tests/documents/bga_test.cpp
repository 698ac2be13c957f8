/*
 * Feeds JSON text to parse_bga and checks the source, layers and keys it returns, then asks
 * bga_pose which two keys surround a given tick. The parser tests separate text that is refused
 * outright, which gives an empty optional, from text whose bad members merely read as zero, false
 * or an empty string. The pose tests build their keys by hand through key_at, so they do not
 * depend on the parser. The larger tables run under SCOPED_TRACE, so that a failure names its
 * case.
 */
#include "documents/bga.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using kav::Bga;
using kav::bga_pose;
using kav::BgaKey;
using kav::BgaPose;
using kav::parse_bga;

namespace {

TEST(Bga, ReadsEveryMemberOfAnExtractedDocument) {
    const std::string text = R"({"source":"DATA\\MD_SEL1.BGA","bpm":150,"track":12,"strt":250,"layers":[
        {"index":3,"name":"logo.spr","keys":[
          {"tick":0,"time_s":0,"visible":1,"x":10.5,"y":-20,"pivot_x":32,"pivot_y":16,"scale":1.5,
           "rotation":90,"red":1,"green":0.5,"blue":0.25,"alpha":0.75},
          {"tick":60,"time_s":1,"visible":0,"x":0,"y":0,"pivot_x":0,"pivot_y":0,"scale":1,
           "rotation":0,"red":1,"green":1,"blue":1,"alpha":1}]},
        {"index":4,"name":" ","keys":[]}]})";
    std::optional<Bga> bga = parse_bga(text);
    ASSERT_TRUE(bga);
    // The JSON escape stands for one backslash, so the path is DATA\MD_SEL1.BGA. The folder and
    // the extension are cut off and the rest is put in lower case.
    EXPECT_EQ(bga->source, "md_sel1");
    EXPECT_EQ(bga->strt, 250);
    ASSERT_EQ(bga->layers.size(), 2u);
    EXPECT_EQ(bga->layers[0].index, 3);
    EXPECT_EQ(bga->layers[0].name, "logo.spr");
    ASSERT_EQ(bga->layers[0].keys.size(), 2u);
    const BgaKey& key = bga->layers[0].keys[0];
    // Both arrays must list the members in the same order, as the loop compares them by position
    // and prints only the index: a failure at member 5 means scale.
    const float got[11] = {key.tick, key.x, key.y, key.pivot_x, key.pivot_y, key.scale,
                           key.rotation, key.red, key.green, key.blue, key.alpha};
    const float want[11] = {0, 10.5f, -20, 32, 16, 1.5f, 90, 1, 0.5f, 0.25f, 0.75f};
    for (int i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "member " << i;
    EXPECT_TRUE(key.visible);
    EXPECT_FLOAT_EQ(bga->layers[0].keys[1].tick, 60);
    EXPECT_FALSE(bga->layers[0].keys[1].visible);
    EXPECT_EQ(bga->layers[1].index, 4);
    // A name made of one space is kept as it is; names are not trimmed.
    EXPECT_EQ(bga->layers[1].name, " ");
    EXPECT_TRUE(bga->layers[1].keys.empty());
}

// The array must sit under "layers" in an object at the top level. An object, a null or a text
// that merely looks like an array does not count, nor does a matching object wrapped in an array.
// The last two cases fail as JSON: one is cut short, the other goes on after its end.
TEST(Bga, RefusesTextWithoutALayerArray) {
    const char* cases[] = {
        "",
        "not json",
        R"({"source":"a","strt":1})",
        R"({"layers":{}})",
        R"({"layers":"[]"})",
        R"({"layers":null})",
        R"([{"layers":[]}])",
        R"({"layers":[])",
        R"({"layers":[]} trailing)",
    };
    for (const char* text : cases) EXPECT_FALSE(parse_bga(text)) << text;
}

// The three vectors run in parallel, one entry per expected layer. The size of layer_index gives
// the expected number of layers, so the other two need the same length.
struct LenientCase {
    const char* name;
    std::string text;
    std::string source;
    int32_t strt;
    std::vector<int32_t> layer_index;
    std::vector<std::string> layer_name;
    std::vector<size_t> key_count;
};

TEST(Bga, ReadsMissingOrWrongMembersAsEmpty) {
    // Numbers are cut towards zero, so -7.9 gives -7, and 1e300 is held at the int32_t maximum;
    // the text "5" is not converted. An element that is not an object still takes its place: the 7
    // among the bare layers becomes an empty third layer, and [1,null,{}] counts as three keys.
    const LenientCase cases[] = {
        {"the host's empty animation", R"({"layers":[]})", "", 0, {}, {}, {}},
        {"source without folder and extension", R"({"source":"Start.Bga","layers":[]})", "start", 0, {}, {}, {}},
        {"non-string source", R"({"source":12,"layers":[]})", "", 0, {}, {}, {}},
        {"fractional strt truncates", R"({"strt":-7.9,"layers":[]})", "", -7, {}, {}, {}},
        {"non-number strt", R"({"strt":"5","layers":[]})", "", 0, {}, {}, {}},
        {"huge strt", R"({"strt":1e300,"layers":[]})", "", INT32_MAX, {}, {}, {}},
        {"bare layers", R"({"layers":[{},{"index":2.7},7,{"name":5,"keys":{}}]})", "", 0,
         {0, 2, 0, 0}, {"", "", "", ""}, {0, 0, 0, 0}},
        {"keys that are not objects", R"({"layers":[{"name":"a","keys":[1,null,{}]}]})", "", 0,
         {0}, {"a"}, {3}},
    };
    for (const LenientCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Bga> bga = parse_bga(c.text);
        ASSERT_TRUE(bga);
        EXPECT_EQ(bga->source, c.source);
        EXPECT_EQ(bga->strt, c.strt);
        // Stops here on a wrong count, since the loop below indexes the expected vectors by the
        // parsed layers.
        ASSERT_EQ(bga->layers.size(), c.layer_index.size());
        for (size_t i = 0; i < bga->layers.size(); ++i) {
            EXPECT_EQ(bga->layers[i].index, c.layer_index[i]) << "layer " << i;
            EXPECT_EQ(bga->layers[i].name, c.layer_name[i]) << "layer " << i;
            EXPECT_EQ(bga->layers[i].keys.size(), c.key_count[i]) << "layer " << i;
        }
    }
}

// Scale and alpha get no default of one: a key that omits them, or gives them another type, reads
// as zero. For visible the number is compared before any truncation, so 0.5 shows the key, while
// true and "1" are not numbers and leave it hidden.
TEST(Bga, KeyMembersDefaultToZeroAndVisibleNeedsANonZeroNumber) {
    std::optional<Bga> bga = parse_bga(R"({"layers":[{"keys":[
        {"tick":5,"x":"1","scale":null},
        {"visible":2},{"visible":-1},{"visible":0},{"visible":true},{"visible":"1"},{"visible":0.5}]}]})");
    ASSERT_TRUE(bga);
    ASSERT_EQ(bga->layers.size(), 1u);
    const std::vector<BgaKey>& keys = bga->layers[0].keys;
    ASSERT_EQ(keys.size(), 7u);
    EXPECT_FLOAT_EQ(keys[0].tick, 5);
    EXPECT_FLOAT_EQ(keys[0].x, 0);
    EXPECT_FLOAT_EQ(keys[0].scale, 0);  // the picture collapses
    EXPECT_FLOAT_EQ(keys[0].alpha, 0);
    const bool visible[7] = {false, true, true, false, false, false, true};
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].visible, visible[i]) << "key " << i;
}

BgaKey key_at(float tick, bool visible, float x = 0) {
    BgaKey key;
    key.tick = tick;
    key.visible = visible;
    key.x = x;
    return key;
}

// from_x, to_x and f are compared only when found is true; the zeros in the other rows mean
// nothing.
struct PoseCase {
    const char* name;
    std::vector<BgaKey> keys;
    float tick;
    bool found;
    float from_x, to_x, f;  // the keys are told apart by their x
};

// A segment includes its first key's tick and excludes its last, and the first key alone decides
// whether it shows. The fraction is the time since the first key over the segment's length: at
// tick 50 between keys at 40 and 80 it is 10 / 40 = 0.25.
TEST(BgaPose, FindsTheVisibleSegmentAroundAMoment) {
    const std::vector<BgaKey> two = {key_at(0, true, 1), key_at(60, true, 2)};
    const std::vector<BgaKey> hidden_first = {key_at(0, false, 1), key_at(60, true, 2), key_at(120, true, 3)};
    // The hidden key at 20 blanks ticks 20 up to 40, yet it still serves as the end of the segment
    // that starts at 10.
    const std::vector<BgaKey> three = {key_at(10, true, 1), key_at(20, false, 2), key_at(40, true, 3),
                                       key_at(80, true, 4)};
    // The two keys at 30 enclose a segment of no length. It must never be chosen, as its fraction
    // would divide by zero; at tick 30 the segment from 30 to 60 is taken instead.
    const std::vector<BgaKey> same_tick = {key_at(0, true, 1), key_at(30, true, 2), key_at(30, true, 3),
                                           key_at(60, true, 4)};
    const PoseCase cases[] = {
        {"no keys", {}, 0, false, 0, 0, 0},
        {"a single key", {key_at(0, true, 1)}, 0, false, 0, 0, 0},
        {"start of a segment", two, 0, true, 1, 2, 0},
        {"middle of a segment", two, 30, true, 1, 2, 0.5f},
        {"just before the last key", two, 59.5f, true, 1, 2, 59.5f / 60},
        {"at the last key", two, 60, false, 0, 0, 0},
        {"after the last key", two, 1000, false, 0, 0, 0},
        {"before the first key", two, -0.25f, false, 0, 0, 0},
        {"hidden first key", hidden_first, 59, false, 0, 0, 0},
        {"shown from the second key", hidden_first, 60, true, 2, 3, 0},
        {"later segment", three, 15, true, 1, 2, 0.5f},
        {"segment starting invisible", three, 30, false, 0, 0, 0},
        {"after an invisible segment", three, 50, true, 3, 4, 0.25f},
        {"keys sharing a tick", same_tick, 30, true, 3, 4, 0},
        {"before keys sharing a tick", same_tick, 15, true, 1, 2, 0.5f},
    };
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<BgaPose> pose = bga_pose(c.keys, c.tick);
        ASSERT_EQ(pose.has_value(), c.found);
        if (!pose) continue;
        EXPECT_FLOAT_EQ(pose->from.x, c.from_x);
        EXPECT_FLOAT_EQ(pose->to.x, c.to_x);
        EXPECT_FLOAT_EQ(pose->f, c.f);
    }
}

TEST(BgaPose, UnsortedKeysNeverGiveAFractionOutsideTheSegment) {
    // Keys are taken as written; a key that goes back in time is simply passed over.
    const std::vector<BgaKey> keys = {key_at(10, true, 1), key_at(5, true, 2), key_at(20, true, 3)};
    // The segment from 5 to 20 holds tick 12, giving (12 - 5) / (20 - 5) = 7 / 15. Using the
    // backward pair 10 and 5 would give 2 / -5, a negative fraction.
    std::optional<BgaPose> pose = bga_pose(keys, 12);
    ASSERT_TRUE(pose);
    EXPECT_FLOAT_EQ(pose->from.x, 2);
    EXPECT_FLOAT_EQ(pose->to.x, 3);
    EXPECT_FLOAT_EQ(pose->f, 7.0f / 15);
}

}  // namespace
