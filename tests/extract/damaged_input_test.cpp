// Every decoder over truncated, bit-flipped and random input: refused or well-formed, never a
// crash or an out-of-bounds read (this suite also runs under AddressSanitizer and UBSan).
#include <gtest/gtest.h>

#include <random>

#include "extract/bga_convert.h"
#include "extract/intro_sheet.h"
#include "extract/png.h"
#include "extract/ptx.h"
#include "extract/res.h"
#include "extract/stf.h"
#include "tools/test_content/bga_writer.h"
#include "tools/test_content/intro_writer.h"
#include "tools/test_content/pictures.h"
#include "tools/test_content/ptx_encoder.h"
#include "tools/test_content/res_writer.h"
#include "tools/test_content/stf_writer.h"

namespace {

using kav::Image;
using namespace kav::test_content;

// An empty result counts as a refusal and passes. The size_t cast comes first so that the whole
// product is computed in size_t, not int: 64 x 48 with 4 channels must hold exactly 12288 bytes.
void expect_well_formed(const std::optional<Image>& image) {
    if (!image) return;
    EXPECT_GT(image->width, 0);
    EXPECT_GT(image->height, 0);
    EXPECT_TRUE(image->channels == 3 || image->channels == 4);
    EXPECT_EQ(image->pixels.size(), size_t(image->width) * image->height * image->channels);
}

// The same bytes with `count` single bits flipped, chosen by the seed.
std::vector<uint8_t> flip_bits(std::vector<uint8_t> bytes, int count, uint32_t seed) {
    // The fixed seed makes a failing case repeatable from its seed alone.
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        // The input must not be empty, or the modulo divides by zero. Bit 19, for example, is in
        // byte 2 with mask 8. The same bit may be drawn twice, which restores it, so `count` is an
        // upper limit.
        size_t bit = random() % (bytes.size() * 8);
        bytes[bit / 8] ^= uint8_t(1 << (bit % 8));
    }
    return bytes;
}

// Short forms for whole buffers; the truncation loops call the decoders directly, to pass a
// smaller length.
std::optional<Image> ptx(const std::vector<uint8_t>& bytes) { return kav::extract::decode_ptx(bytes.data(), bytes.size()); }
std::optional<Image> png(const std::vector<uint8_t>& bytes) {
    return kav::extract::decode_stored_png(bytes.data(), bytes.size());
}

TEST(DamagedInput, PtxTruncatedIsRefused) {
    for (int channels : {3, 4}) {
        std::vector<uint8_t> good = encode_ptx(test_picture(64, 48, channels, 9), 100);
        // The whole file has to decode first, otherwise the refusals below would prove nothing
        // about truncation.
        ASSERT_TRUE(ptx(good));
        for (size_t length = 0; length < good.size(); ++length)
            ASSERT_FALSE(kav::extract::decode_ptx(good.data(), length)) << length;
    }
}

TEST(DamagedInput, PtxBitFlipsAndRandomData) {
    std::vector<uint8_t> good = encode_ptx(test_picture(64, 48, 4, 9), 100);
    int refused = 0;
    for (uint32_t seed = 0; seed < 400; ++seed) {
        // One to four flips, each time on a fresh copy, since flip_bits takes its bytes by value
        // and leaves `good` intact.
        std::optional<Image> image = ptx(flip_bits(good, 1 + seed % 4, seed));
        // Flipped input may still decode, so only the shape of the picture is checked, not its
        // pixels.
        expect_well_formed(image);
        refused += !image;
    }
    EXPECT_GT(refused, 0);
    std::mt19937 random(1);
    for (int i = 0; i < 300; ++i) {
        // 16 to 3015 bytes; the minimum leaves room for the 16-byte header copied over the start
        // below.
        std::vector<uint8_t> bytes(16 + random() % 3000);
        for (uint8_t& b : bytes) b = uint8_t(random());
        std::array<uint8_t, 16> header =
            ptx_header(1 + random() % 8, 1 + random() % 8, i % 2 ? 129 : 130, 1 + random() % 800);
        std::copy(header.begin(), header.end(), bytes.begin());
        expect_well_formed(ptx(bytes));
    }
    // Headers that promise far more blocks than the data could hold.
    std::vector<uint8_t> huge = good;
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
    EXPECT_FALSE(ptx(huge));
}

TEST(DamagedInput, PngTruncatedAndFlipped) {
    for (int channels : {3, 4}) {
        Image image = test_picture(40, 30, channels, 2);
        std::vector<uint8_t> good = kav::extract::encode_png(image.width, image.height, channels, image.pixels);
        // Stops short of the last 12 bytes, the size of PNG's closing IEND chunk (length, type and
        // checksum, no data). The longest prefix tried is 13 bytes short, so it also cuts into the
        // chunk before IEND.
        for (size_t length = 0; length + 12 < good.size(); ++length)
            ASSERT_FALSE(kav::extract::decode_stored_png(good.data(), length)) << length;
        for (uint32_t seed = 0; seed < 400; ++seed) expect_well_formed(png(flip_bits(good, 1 + seed % 3, seed)));
    }
    // A chunk length that points far past the end.
    Image image = test_picture(8, 8, 3, 2);
    std::vector<uint8_t> bad = kav::extract::encode_png(8, 8, 3, image.pixels);
    // The 8-byte signature and the 25-byte IHDR chunk end at byte 33, where the next chunk's
    // big-endian length begins. With 0xFF on top that length is at least 4278190080.
    bad[33] = 0xFF;
    EXPECT_FALSE(png(bad));
    // A header asking for a picture far larger than its data.
    std::vector<uint8_t> huge = kav::extract::encode_png(8, 8, 3, image.pixels);
    // Bytes 16 to 23 are IHDR's width and height. Bytes 16 and 20 get 0x7F and the others 0xFF, so
    // both become 2147483647, the largest value PNG allows.
    for (size_t i = 16; i < 24; ++i) huge[i] = i % 4 == 0 ? 0x7F : 0xFF;
    EXPECT_FALSE(png(huge));
}

TEST(DamagedInput, StfTruncatedAndFlipped) {
    StfChart chart;
    for (int row = 0; row < 2048; row += 5) chart.rows[row] = "1001001000100";
    std::vector<uint8_t> good = make_stf(chart);
    ASSERT_FALSE(kav::extract::stf_to_json(good, "A.STF").empty());
    // A step of 97 tries lengths 0, 97, 194 and so on, which keeps the number of conversions down.
    for (size_t length = 0; length < good.size(); length += 97)
        EXPECT_EQ(kav::extract::stf_to_json(std::span(good.data(), length), "A.STF"), "");
    for (uint32_t seed = 0; seed < 100; ++seed) {
        std::string json = kav::extract::stf_to_json(flip_bits(good, 3, seed), "A.STF");
        if (!json.empty()) {
            // Checks only that the text opens with the given source name and is closed at the end;
            // flipped step data may change what lies between.
            EXPECT_TRUE(json.starts_with("{\"source\":\"A.STF\",") && json.ends_with("]}"));
        }
    }
}

TEST(DamagedInput, ResTruncatedAndFlipped) {
    // Entries of 100, 3 and 0 bytes, so that an entry without data is covered too.
    std::vector<uint8_t> good = make_res({{"A.PTX", std::vector<uint8_t>(100, 1)}, {"B.BGA", {1, 2, 3}}, {"C", {}}});
    for (size_t length = 0; length < good.size(); ++length)
        EXPECT_FALSE(kav::extract::parse_res(std::span(good.data(), length))) << length;
    for (uint32_t seed = 0; seed < 400; ++seed) {
        std::vector<uint8_t> bytes = flip_bits(good, 1 + seed % 3, seed);
        auto entries = kav::extract::parse_res(bytes);
        if (!entries) continue;
        // Equality is allowed, since an entry may end exactly where the file does.
        for (const auto& entry : *entries) EXPECT_LE(entry.offset + entry.size, bytes.size());
    }
}

TEST(DamagedInput, BgaTruncatedAndFlipped) {
    BgaSpec spec;
    BgaKeySpec key;
    spec.layers = {{"A", {key, key, key}}, {"B", {key}}, {"", {key}}};
    std::vector<uint8_t> good = make_bga(spec);
    ASSERT_FALSE(kav::extract::bga_to_json(good, "X").empty());
    // Unlike the tests above, this one lets a shortened file convert; whatever text comes out must
    // still be closed properly.
    for (size_t length = 0; length < good.size(); ++length) {
        std::string json = kav::extract::bga_to_json(std::span(good.data(), length), "X");
        if (!json.empty()) {
            EXPECT_TRUE(json.ends_with("]}"));
        }
    }
    for (uint32_t seed = 0; seed < 400; ++seed) {
        std::string json = kav::extract::bga_to_json(flip_bits(good, 1 + seed % 3, seed), "X");
        if (!json.empty()) {
            EXPECT_TRUE(json.starts_with("{\"source\":\"X\",") && json.ends_with("]}"));
        }
    }
}

TEST(DamagedInput, IntroTruncatedAndFlipped) {
    // The picture is encoded once and its bytes copied into all 304 frames.
    std::vector<std::vector<uint8_t>> frames(304, encode_ptx(gradient_picture(160, 120, 3, 1), 100));
    std::vector<uint8_t> good = make_intro_ani(frames);
    ASSERT_TRUE(kav::extract::intro_sheet(good));
    // The step is always more than a fiftieth of the size, so there are at most 50 cuts, and the 1
    // added keeps it from being zero. A size of 1000 gives a step of 21 and 48 cuts.
    for (size_t length = 0; length < good.size(); length += good.size() / 50 + 1)
        EXPECT_FALSE(kav::extract::intro_sheet(std::span(good.data(), length))) << length;
    for (uint32_t seed = 0; seed < 12; ++seed) {
        // Flips in the header and frame table, then anywhere.
        std::vector<uint8_t> bytes = good;
        // Seeds 0 to 5 stay within the first kIntroHeaderSize bytes, 6 to 11 range over the whole
        // file. The multipliers spread the bits out: before the modulo, seed 1 picks bit 977,
        // which is bit 1 of byte 122.
        size_t bit = seed < 6 ? (seed * 977) % (kav::extract::kIntroHeaderSize * 8) : (seed * 104729) % (good.size() * 8);
        bytes[bit / 8] ^= uint8_t(1 << (bit % 8));
        expect_well_formed(kav::extract::intro_sheet(bytes));
    }
}

}  // namespace
