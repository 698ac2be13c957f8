// BGA conversion: layer counts, exact end, precision rules, and the document read back by
// python's json module.
#include <gtest/gtest.h>

#include <limits>

#include "external_tools.h"
#include "extract/bga_convert.h"
#include "tools/test_content/bga_writer.h"

namespace {

using kav::extract::bga_to_json;
using kav::test::python_json;
using namespace kav::test_content;

// An empty string is the converter's refusal; the tests below rely on that to tell refused entries
// from accepted ones.
std::string convert(const std::vector<uint8_t>& entry, std::string_view source = "SONG.BGA") {
    return bga_to_json(entry, source);
}

BgaSpec empty_layers(size_t count) {
    BgaSpec spec;
    spec.layers.resize(count);
    // Stops the writer from filling up to its usual minimum, so that counts below the accepted 40
    // can be built. Specs that leave this alone may list a single layer and still convert.
    spec.min_layers = 0;
    return spec;
}

TEST(BgaConvert, FortyEmptyLayersGiveNoLayers) {
    std::vector<uint8_t> entry = make_bga(empty_layers(40));
    // A 16-byte header and 40 layers of 68 bytes, each a 64-byte name and a 4-byte key count: 16 +
    // 40 * 68 = 2736.
    ASSERT_EQ(entry.size(), 2736u);
    EXPECT_EQ(convert(entry), "{\"source\":\"SONG.BGA\",\"bpm\":120,\"track\":2,\"strt\":0,\"layers\":[]}");
}

TEST(BgaConvert, AcceptsFortyToFiftyLayers) {
    struct Case {
        size_t layers;
        bool accepted;
    };
    for (Case c : {Case{0, false}, Case{39, false}, Case{40, true}, Case{45, true}, Case{50, true},
                   Case{51, false}}) {
        BgaSpec spec = empty_layers(c.layers);
        // A layer with neither name nor keys is left out of the document, so the last one gets a
        // name to prove that it was read. With no layers, back() would be undefined.
        if (c.layers > 0) spec.layers.back().name = "LAST";
        std::string json = convert(make_bga(spec));
        EXPECT_EQ(!json.empty(), c.accepted) << c.layers;
        if (c.accepted) {
            EXPECT_NE(json.find("{\"index\":" + std::to_string(c.layers - 1) + ",\"name\":\"LAST\""),
                      std::string::npos);
        }
    }
    std::vector<uint8_t> entry = make_bga(empty_layers(39));
    // 16 + 39 * 68 = 2668, which confirms that the writer added no layer and the refusal of 39
    // above was a real one.
    ASSERT_EQ(entry.size(), 2668u);
}

TEST(BgaConvert, RefusesTrailingBytesAndCutLayers) {
    BgaSpec spec = empty_layers(40);
    spec.layers[3] = {"MOVER", {BgaKeySpec{}, BgaKeySpec{}}};
    const std::vector<uint8_t> good = make_bga(spec);
    ASSERT_FALSE(convert(good).empty());
    // The entry must end exactly after its last layer. 67 zero bytes are one short of an empty
    // layer; 68 would simply form a valid 41st.
    for (size_t extra : {1u, 43u, 44u, 67u}) {
        std::vector<uint8_t> longer = good;
        longer.resize(good.size() + extra, 0);
        EXPECT_EQ(convert(longer), "") << extra;
    }
    // Cutting 68 bytes takes away exactly the last empty layer and leaves 39, one too few.
    for (size_t cut : {1u, 44u, 68u, 2000u}) {
        std::vector<uint8_t> shorter(good.begin(), good.end() - cut);
        EXPECT_EQ(convert(shorter), "") << cut;
    }
    std::vector<uint8_t> too_many_keys = good;
    // Layers 0 to 2 have no keys, so layer 3 starts at 16 + 3 * 68 and its key count 64 bytes
    // later. Setting the first and last of the count's four bytes gives a number of keys that the
    // entry can't hold.
    too_many_keys[16 + 3 * 68 + 64] = 0xFF;
    too_many_keys[16 + 3 * 68 + 67] = 0xFF;
    EXPECT_EQ(convert(too_many_keys), "");
    std::vector<uint8_t> magic = good;
    magic[3] = 'X';
    EXPECT_EQ(convert(magic), "");
    // One byte less than the header.
    EXPECT_EQ(convert(std::vector<uint8_t>(good.begin(), good.begin() + 15)), "");
}

TEST(BgaConvert, WritesLayersAndKeys) {
    BgaSpec spec;
    spec.bpm = 142;
    spec.track = 11;
    spec.strt = 150;
    BgaKeySpec first;
    // The time is the start delay in hundredths of a second plus the tick in sixtieths: 150 / 100
    // + 30 / 60 = 2 seconds here, and 3 for the second key at tick 90. The bpm of 142 plays no
    // part.
    first.tick = 30;
    first.visible = 1;
    first.x = 0.1f;
    first.y = -12.5f;
    first.pivot_x = 320;
    first.pivot_y = 240.25f;
    first.scale = 1.5f;
    // Rounds to zero and must be written as 0, not as -0. The 0.333333 below comes out as 0.33333,
    // five decimals.
    first.rotation = -0.000001f;
    first.red = 0.333333f;
    first.green = 1;
    first.blue = 0;
    first.alpha = 0.75f;
    BgaKeySpec second;
    second.tick = 90;
    second.visible = 7;
    // The first layer has no name and no keys and is dropped, yet the others keep their original
    // indexes, starting at 1. The third has no name but stays because of its keys. The quote in
    // the last name and the backslash in the source need escaping.
    spec.layers = {{"", {}}, {"BG", {}}, {"", {first, second}}, {"SPARK\"1", {}}};
    std::string json = convert(make_bga(spec), "DANCE\\1.BGA");
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(json.find(' '), std::string::npos);
    EXPECT_TRUE(json.starts_with("{\"source\":\"DANCE\\\\1.BGA\",\"bpm\":142,\"track\":11,\"strt\":150,"
                                 "\"layers\":[{\"index\":1,\"name\":\"BG\",\"keys\":[]},"
                                 "{\"index\":2,\"name\":\"\",\"keys\":[{\"tick\":30,\"time_s\":2,\"visible\":1,"
                                 "\"x\":0.1,\"y\":-12.5,\"pivot_x\":320,\"pivot_y\":240.25,\"scale\":1.5,"
                                 "\"rotation\":0,\"red\":0.33333,\"green\":1,\"blue\":0,\"alpha\":0.75},"))
        << json;
    // Reading the document back with a real parser proves the escapes and the key order. The
    // second key's visible stays 7 and isn't reduced to 1, and its unset fields show the writer's
    // defaults.
    EXPECT_EQ(python_json(json, "[d['source'], d['bpm'], d['track'], d['strt'], "
                                "[[l['index'], l['name'], [list(k.values()) for k in l['keys']]] for l in d['layers']], "
                                "list(d['layers'][1]['keys'][0].keys())]"),
              "[\"DANCE\\\\1.BGA\", 142, 11, 150, "
              "[[1, \"BG\", []], "
              "[2, \"\", [[30, 2, 1, 0.1, -12.5, 320, 240.25, 1.5, 0, 0.33333, 1, 0, 0.75], "
              "[90, 3, 7, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1]]], "
              "[3, \"SPARK\\\"1\", []]], "
              "[\"tick\", \"time_s\", \"visible\", \"x\", \"y\", \"pivot_x\", \"pivot_y\", \"scale\", "
              "\"rotation\", \"red\", \"green\", \"blue\", \"alpha\"]]");
}

TEST(BgaConvert, NamesUseAllSixtyFourBytes) {
    BgaSpec spec;
    // A name that fills its field leaves no room for a terminating zero, so reading must stop
    // after 64 bytes and not run into the key count that follows.
    const std::string long_name(64, 'N');
    spec.layers = {{long_name + "IGNORED", {}}};
    std::string json = convert(make_bga(spec));
    EXPECT_NE(json.find("\"name\":\"" + long_name + "\",\"keys\":[]"), std::string::npos) << json;
}

TEST(BgaConvert, NegativeHeaderValuesAndStartDelay) {
    BgaSpec spec;
    spec.bpm = -1;
    spec.track = -2;
    spec.strt = -30;
    BgaKeySpec key;
    // The largest 16-bit tick; read as a signed number it would be -1 and give a negative time.
    key.tick = 65535;
    spec.layers = {{"L", {key}}};
    std::string json = convert(make_bga(spec));
    EXPECT_TRUE(json.starts_with("{\"source\":\"SONG.BGA\",\"bpm\":-1,\"track\":-2,\"strt\":-30,")) << json;
    // -0.3 + 65535 / 60
    EXPECT_NE(json.find("{\"tick\":65535,\"time_s\":1091.95,"), std::string::npos) << json;
}

TEST(BgaConvert, RefusesValuesJsonCannotHold) {
    // JSON has no notation for these three. One such value in one key refuses the whole entry, not
    // just that key or layer.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        BgaSpec spec;
        BgaKeySpec key;
        key.rotation = bad;
        spec.layers = {{"L", {key}}};
        EXPECT_EQ(convert(make_bga(spec)), "") << bad;
    }
}

}  // namespace
