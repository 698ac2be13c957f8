// PTX decoding: header checks, hand-coded streams with known pixels, and libjpeg-turbo as the
// independent decoder of the same coded planes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <jpeglib.h>

#include "extract/ptx.h"
#include "extract/ptx_tables.h"
#include "jpeg_oracle.h"
#include "tools/test_content/bit_writer.h"
#include "tools/test_content/jpeg_standard_tables.h"
#include "tools/test_content/pictures.h"
#include "tools/test_content/ptx_encoder.h"

namespace {

using kav::extract::decode_ptx;
using kav::Image;
using namespace kav::test_content;

std::optional<Image> decode(const std::vector<uint8_t>& bytes) {
    return decode_ptx(bytes.data(), bytes.size());
}

// A stream of one block per plane from planes written as bit texts ("00 1010").
PtxStream hand_coded(const std::vector<std::string>& planes, int quality = 100) {
    PtxStream stream;
    stream.header = ptx_header(1, 1, planes.size() == 4 ? 130 : 129, quality);
    for (const std::string& bits : planes) {
        BitWriter writer;
        writer.put_text(bits);
        stream.planes.push_back(writer.finish());
    }
    return stream;
}

std::string lum_ac(uint8_t symbol) { return huffman_code_bits(standard_ac_tables()[0], symbol); }

// Y, Cb and Cr each code a DC difference of 0 and an end of block.
const std::string kGreyY = "00 1010";
const std::string kGreyChroma = "00 00";

void expect_all_pixels(const Image& image, std::vector<uint8_t> pixel) {
    ASSERT_EQ(image.pixels.size() % pixel.size(), 0u);
    for (size_t i = 0; i < image.pixels.size(); i += pixel.size())
        for (size_t c = 0; c < pixel.size(); ++c)
            ASSERT_EQ(image.pixels[i + c], pixel[c]) << "pixel " << i / pixel.size() << " channel " << c;
}

kav::test::JpegWrapOptions options_for(int quality) {
    return {kav::test::jpeg_quant_for_quality(quality), true};
}

TEST(PtxHeader, RefusesInvalidHeaders) {
    std::vector<uint8_t> grey = hand_coded({kGreyY, kGreyChroma, kGreyChroma}).bytes();
    ASSERT_TRUE(decode(grey));
    struct Case {
        const char* what;
        int offset;
        std::vector<uint8_t> bytes;  // little-endian value written at offset
    };
    const Case cases[] = {
        {"magic", 0, {'P', 'T', 'Y', 0}},     {"magic terminator", 3, {'X'}},
        {"version 255", 4, {255, 0}},         {"version 257", 4, {1, 1}},
        {"width 0", 6, {0, 0}},               {"height 0", 8, {0, 0}},
        {"format 128", 10, {128, 0}},         {"format 131", 10, {131, 0}},
        {"quality 0", 12, {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = grey;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.offset);
        EXPECT_FALSE(decode(bytes)) << c.what;
    }
    EXPECT_FALSE(decode_ptx(grey.data(), 15));
    EXPECT_FALSE(decode_ptx(grey.data(), 0));
}

TEST(PtxDecode, DcOnlyBlockIsMidGrey) {
    std::optional<Image> image = decode(hand_coded({kGreyY, kGreyChroma, kGreyChroma}).bytes());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 8);
    EXPECT_EQ(image->height, 8);
    EXPECT_EQ(image->channels, 3);
    EXPECT_EQ(image->pixels.size(), 64u * 3);
    expect_all_pixels(*image, {128, 128, 128});
}

TEST(PtxDecode, EachPlaneStartsOnTheNextByte) {
    // The Y plane ends after 6 bits and is padded with 1 bits; read on without skipping them,
    // Cb would begin with "11", a DC category of 3, and come out far from grey.
    PtxStream stream = hand_coded({kGreyY, kGreyChroma, kGreyChroma});
    ASSERT_EQ(stream.planes[0], std::vector<uint8_t>{0x2B});
    std::optional<Image> image = decode(stream.bytes());
    ASSERT_TRUE(image);
    expect_all_pixels(*image, {128, 128, 128});
}

TEST(PtxDecode, ByteFFIsOrdinaryData) {
    // Cb: DC category 9 ("111111110") with the difference +256, then end of block:
    // the bytes FF 40 0F. The dequantized 256 x 68 wraps to a sample of 0 in the range limit.
    PtxStream stream = hand_coded({kGreyY, "111111110 100000000 00", kGreyChroma});
    ASSERT_EQ(stream.planes[1], (std::vector<uint8_t>{0xFF, 0x40, 0x0F}));
    std::optional<Image> image = decode(stream.bytes());
    ASSERT_TRUE(image);
    expect_all_pixels(*image, {128, 172, 0});
    std::optional<Image> oracle = kav::test::decode_ptx_with_libjpeg(stream, options_for(100));
    ASSERT_TRUE(oracle);
    EXPECT_EQ(image->pixels, oracle->pixels);
}

TEST(PtxDecode, AlphaPlaneUsesLuminanceTables) {
    // Alpha DC "010 1" is +1 with the luminance table (1 x 64 >> 5 = 2 above grey); with the
    // chrominance table "01" would already be the category.
    PtxStream stream = hand_coded({kGreyY, kGreyChroma, kGreyChroma, "010 1 1010"});
    std::optional<Image> image = decode(stream.bytes());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->channels, 4);
    EXPECT_EQ(image->pixels.size(), 64u * 4);
    expect_all_pixels(*image, {128, 128, 128, 130});
    std::optional<Image> oracle = kav::test::decode_ptx_with_libjpeg(stream, options_for(100));
    ASSERT_TRUE(oracle);
    EXPECT_EQ(image->pixels, oracle->pixels);
}

TEST(PtxDecode, Quality50DoublesTheSteps) {
    // A Y DC of +1: step 64 at quality 100 (2 above grey), 128 at quality 50 (4 above grey).
    const std::vector<std::string> planes = {"010 1 1010", kGreyChroma, kGreyChroma};
    std::optional<Image> q100 = decode(hand_coded(planes, 100).bytes());
    std::optional<Image> q50 = decode(hand_coded(planes, 50).bytes());
    ASSERT_TRUE(q100 && q50);
    expect_all_pixels(*q100, {130, 130, 130});
    expect_all_pixels(*q50, {132, 132, 132});
}

TEST(PtxDecode, BlockEndsAfterPosition63WithoutEndOfBlock) {
    // Three runs of sixteen zeros reach position 49; run 14 then stores position 63 and the
    // block ends there, so the next bits already belong to the next plane.
    std::string y = "00 " + lum_ac(0xF0) + lum_ac(0xF0) + lum_ac(0xF0) + lum_ac(0xE1) + " 1";
    PtxStream stream = hand_coded({y, kGreyChroma, kGreyChroma});
    std::optional<Image> image = decode(stream.bytes());
    ASSERT_TRUE(image);
    std::optional<Image> oracle = kav::test::decode_ptx_with_libjpeg(stream, options_for(100));
    ASSERT_TRUE(oracle);
    EXPECT_EQ(image->pixels, oracle->pixels);
}

TEST(PtxDecode, RefusesRunsPast63) {
    std::string y = "00 " + lum_ac(0xF0) + lum_ac(0xF0) + lum_ac(0xF0) + lum_ac(0xF0) + " 1010";
    EXPECT_FALSE(decode(hand_coded({y, kGreyChroma, kGreyChroma}).bytes()));
    std::string past = "00 " + lum_ac(0xF0) + lum_ac(0xF0) + lum_ac(0xF0) + lum_ac(0xF1) + " 1";
    EXPECT_FALSE(decode(hand_coded({past, kGreyChroma, kGreyChroma}).bytes()));
}

TEST(PtxDecode, RefusesBitPatternsThatBeginNoCode) {
    // Nine 1 bits begin no luminance DC code.
    EXPECT_FALSE(decode(hand_coded({"111111111 0000000", kGreyChroma, kGreyChroma}).bytes()));
    // Sixteen 1 bits begin no AC code.
    EXPECT_FALSE(decode(hand_coded({"00 1111111111111111", kGreyChroma, kGreyChroma}).bytes()));
}

TEST(PtxDecode, RefusesDataEndingBeforeTheLastBlock) {
    std::vector<uint8_t> bytes = hand_coded({kGreyY, kGreyChroma, kGreyChroma}).bytes();
    ASSERT_EQ(bytes.size(), 19u);
    // Without its last byte the Cr block would be read from the zeros after the data.
    EXPECT_FALSE(decode_ptx(bytes.data(), bytes.size() - 1));
    // A picture of two blocks whose data holds one.
    bytes[6] = 2;
    EXPECT_FALSE(decode(bytes));
}

TEST(PtxTables, MatchTheirDefinitions) {
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            auto s = [](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * M_PI / 16); };
            EXPECT_EQ(kav::extract::kAan[u * 8 + v], std::lround(16384 * s(u) * s(v))) << u << "," << v;
        }
    for (int k = 0; k < 64; ++k) EXPECT_EQ(kav::extract::kZigzag[k], zigzag_order()[k]) << k;
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(kav::extract::kQuant[set][i], standard_quant_tables()[set][i]);
}

TEST(PtxTables, StandardQuantTablesAgreeWithLibjpeg) {
    // libjpeg at quality 50 uses the example tables unscaled.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_YCbCr;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 50, TRUE);
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(cinfo.quant_tbl_ptrs[set]->quantval[i], standard_quant_tables()[set][i]) << set << " " << i;
    jpeg_destroy_compress(&cinfo);
}

struct OracleCase {
    int width, height, channels, quality;
};

class PtxAgainstLibjpeg : public testing::TestWithParam<OracleCase> {};

// At quality 100, and at 50 and 25 where the steps are whole multiples of the standard ones,
// the JPEG's quantizer values express the PTX multipliers exactly: identical pixels.
TEST_P(PtxAgainstLibjpeg, IdenticalPixels) {
    const OracleCase c = GetParam();
    Image picture = test_picture(c.width, c.height, c.channels, c.width + c.quality);
    PtxStream stream = encode_ptx_stream(picture, c.quality);
    ASSERT_EQ(stream.planes.size(), size_t(c.channels));
    std::optional<Image> ours = decode(stream.bytes());
    ASSERT_TRUE(ours);
    std::optional<Image> oracle = kav::test::decode_ptx_with_libjpeg(stream, options_for(c.quality));
    ASSERT_TRUE(oracle);
    ASSERT_EQ(ours->width, oracle->width);
    ASSERT_EQ(ours->height, oracle->height);
    ASSERT_EQ(ours->channels, oracle->channels);
    EXPECT_EQ(ours->pixels, oracle->pixels);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PtxAgainstLibjpeg,
                         testing::Values(OracleCase{160, 120, 3, 100}, OracleCase{64, 48, 4, 100},
                                         OracleCase{320, 240, 3, 100}, OracleCase{96, 64, 3, 50},
                                         OracleCase{96, 64, 4, 50}, OracleCase{64, 64, 3, 25}),
                         [](const testing::TestParamInfo<OracleCase>& info) {
                             const OracleCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) +
                                    (c.channels == 4 ? "_rgba" : "_rgb") + "_quality" + std::to_string(c.quality);
                         });

TEST(PtxAgainstLibjpeg, LibjpegsOwnStandardHuffmanTablesDecodeTheSame) {
    // No DHT segment: libjpeg uses its built-in copy of the standard tables, which checks the
    // tables both our encoder and decoder use.
    Image picture = test_picture(128, 96, 3, 5);
    PtxStream stream = encode_ptx_stream(picture, 100);
    std::optional<Image> ours = decode(stream.bytes());
    ASSERT_TRUE(ours);
    kav::test::JpegWrapOptions options = options_for(100);
    options.write_huffman_tables = false;
    std::optional<Image> oracle = kav::test::decode_ptx_with_libjpeg(stream, options);
    ASSERT_TRUE(oracle);
    EXPECT_EQ(ours->pixels, oracle->pixels);
}

TEST(PtxAgainstLibjpeg, OtherQualitiesDifferOnlyByTheRoundedQuantizer) {
    // Where 100 / quality is not a whole number the JPEG's quantizer values are rounded while the
    // PTX multipliers keep the exact scaled step, so a few samples differ by small amounts.
    for (int quality : {75, 80, 200, 400}) {
        Image picture = test_picture(160, 120, 3, quality);
        PtxStream stream = encode_ptx_stream(picture, quality);
        std::optional<Image> ours = decode(stream.bytes());
        std::optional<Image> oracle = kav::test::decode_ptx_with_libjpeg(stream, options_for(quality));
        ASSERT_TRUE(ours && oracle);
        int max_difference = 0;
        size_t differing = 0;
        for (size_t i = 0; i < ours->pixels.size(); ++i) {
            int d = std::abs(int(ours->pixels[i]) - int(oracle->pixels[i]));
            max_difference = std::max(max_difference, d);
            differing += d != 0;
        }
        RecordProperty("quality_" + std::to_string(quality) + "_max_difference", max_difference);
        RecordProperty("quality_" + std::to_string(quality) + "_differing_samples", int(differing));
        std::printf("quality %d: %zu of %zu samples differ, at most by %d\n", quality, differing,
                    ours->pixels.size(), max_difference);
        // Seen: at most 5 (75), 7 (80), 18 (200) and 26 (400), in most samples.
        EXPECT_LE(max_difference, 32) << "quality " << quality;
        EXPECT_GT(differing, 0u) << "quality " << quality;
    }
}

TEST(PtxRoundTrip, TestPicturesSurviveClosely) {
    // Quality 100 is the standard tables, about what ordinary JPEG encoders call 50: hard
    // edges of text and arrows ring a little. Finer steps bring the picture closer.
    struct Case {
        int channels, quality;
        double max_mean_error;
    };
    for (Case c : {Case{3, 100, 6.0}, Case{4, 100, 6.0}, Case{3, 400, 2.5}, Case{4, 400, 2.5}}) {
        const int channels = c.channels;
        Image picture = test_picture(320, 240, channels, 7);
        std::vector<uint8_t> ptx = encode_ptx(picture, c.quality);
        std::optional<Image> decoded = decode(ptx);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->pixels.size(), picture.pixels.size());
        double total = 0;
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            total += std::abs(int(decoded->pixels[i]) - int(picture.pixels[i]));
        double mean = total / double(picture.pixels.size());
        std::printf("%d channels, quality %d: mean absolute error %.2f\n", channels, c.quality, mean);
        EXPECT_LT(mean, c.max_mean_error);
    }
}

}  // namespace
