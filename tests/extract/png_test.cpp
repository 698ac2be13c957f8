// PNG writing and the stored-PNG reader: exact layout, ImageMagick and python's zlib as
// independent readers, and the files the reader must refuse.
#include <gtest/gtest.h>

#include "external_tools.h"
#include "extract/png.h"
#include "tools/test_content/pictures.h"

namespace {

using kav::extract::crc_update;
using kav::extract::decode_stored_png;
using kav::extract::encode_png;
using kav::Image;
using kav::test::TempFile;

std::vector<uint8_t> encode(const Image& image) {
    return encode_png(image.width, image.height, image.channels, image.pixels);
}

std::optional<Image> decode(const std::vector<uint8_t>& png) {
    return decode_stored_png(png.data(), png.size());
}

uint32_t be32(const std::vector<uint8_t>& bytes, size_t offset) {
    return uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 |
           uint32_t(bytes[offset + 2]) << 8 | bytes[offset + 3];
}

// ImageMagick is asked for RGBA whatever the file holds, so RGB pictures get an alpha of 255 for
// the comparison.
std::vector<uint8_t> with_alpha(const Image& image) {
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < image.pixels.size(); i += image.channels)
        rgba.insert(rgba.end(), {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2],
                                 image.channels == 4 ? image.pixels[i + 3] : uint8_t(255)});
    return rgba;
}

// python's zlib checks every chunk CRC and inflates the IDAT data (checking the Adler-32).
std::optional<std::string> python_png_check(const std::vector<uint8_t>& png) {
    TempFile file(".png", png);
    TempFile script(".py",
                    "import sys, zlib, struct\n"
                    "b = open(sys.argv[1], 'rb').read()\n"
                    "assert b[:8] == b'\\x89PNG\\r\\n\\x1a\\n'\n"
                    "pos, idat, types = 8, b'', []\n"
                    "while pos < len(b):\n"
                    "    n, = struct.unpack('>I', b[pos:pos+4])\n"
                    "    kind = b[pos+4:pos+8]\n"
                    "    data = b[pos+8:pos+8+n]\n"
                    "    crc, = struct.unpack('>I', b[pos+8+n:pos+12+n])\n"
                    "    assert crc == zlib.crc32(kind + data), kind\n"
                    "    if kind == b'IDAT': idat += data\n"
                    "    types.append(kind.decode())\n"
                    "    pos += 12 + n\n"
                    "print(' '.join(types), len(zlib.decompress(idat)))\n");
    return kav::test::run_command("python3 " + script.path().string() + " " + file.path().string() +
                                  " 2>/dev/null");
}

TEST(PngWrite, TwoByTwoRgbIs82Bytes) {
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<uint8_t> png = encode_png(2, 2, 3, pixels);
    // 8 signature bytes, 25 for IHDR, 37 for IDAT and 12 for IEND. The IDAT data is 25 bytes: 2 of
    // zlib header, 5 of block header, two rows of 1 + 6 bytes and 4 of Adler-32.
    ASSERT_EQ(png.size(), 82u);
    const std::vector<uint8_t> head = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                       0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 2, 0, 0, 0, 2,
                                       8, 2, 0, 0, 0};
    // The first 29 bytes end just before the IHDR checksum, which fills bytes 29 to 32; IDAT
    // therefore starts at 33.
    EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 29), head);
    // The third line is the stored block's header: the final flag, length 14 low byte first, and
    // its complement 0xFFF1. Each row of pixels then starts with filter byte 0.
    const std::vector<uint8_t> idat = {0, 0, 0, 25, 'I', 'D', 'A', 'T', 0x78, 0x01,
                                       1, 14, 0, 0xF1, 0xFF,
                                       0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(std::vector<uint8_t>(png.begin() + 33, png.begin() + 33 + 29), idat);
    // Adler-32 of the 14 filtered bytes: a = 1 + 78, b = the running sums.
    uint32_t a = 1, b = 0;
    for (uint8_t v : std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12}) {
        a += v;
        b += a;
    }
    // The checksum follows the 29 bytes compared above, at 33 + 29 = 62, and is stored high byte
    // first.
    EXPECT_EQ(be32(png, 62), b << 16 | a);
    const std::vector<uint8_t> iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(std::vector<uint8_t>(png.end() - 12, png.end()), iend);
    EXPECT_EQ(python_png_check(png), "IHDR IDAT IEND 14");
}

TEST(PngWrite, LargeRowsSplitIntoStoredBlocksOf65535) {
    // A row is 1 + 128 * 4 = 513 bytes, so 128 rows make 65664: one full stored block of 65535 and
    // a second of 129.
    Image image = kav::test_content::test_picture(128, 128, 4, 1);
    std::vector<uint8_t> png = encode(image);
    const size_t idat = 33;
    ASSERT_EQ(be32(png, idat), 2u + 5 + 65535 + 5 + 129 + 4);
    const size_t first_block = idat + 8 + 2;
    // Only the last block carries the final flag, so this byte is 0 and the second block's is 1.
    EXPECT_EQ(png[first_block], 0);
    EXPECT_EQ(png[first_block + 1] | png[first_block + 2] << 8, 65535);
    EXPECT_EQ(png[first_block + 3] | png[first_block + 4] << 8, 0);
    const size_t second_block = first_block + 5 + 65535;
    EXPECT_EQ(png[second_block], 1);
    EXPECT_EQ(png[second_block + 1] | png[second_block + 2] << 8, 129);
    EXPECT_EQ(png[second_block + 3] | png[second_block + 4] << 8, 0xFFFF ^ 129);
    EXPECT_EQ(python_png_check(png), "IHDR IDAT IEND 65664");
}

TEST(PngWrite, ImageMagickReadsIdenticalPixels) {
    struct Case {
        int width, height, channels;
    };
    // The larger sizes need several stored blocks, with boundaries that fall inside rows: 300x220
    // RGB is 198220 filtered bytes in four blocks, 257x130 RGBA is 133770 in three.
    for (Case c : {Case{1, 1, 3}, Case{2, 2, 4}, Case{161, 7, 3}, Case{128, 128, 4}, Case{300, 220, 3},
                   Case{257, 130, 4}}) {
        Image image = kav::test_content::test_picture(c.width, c.height, c.channels, c.width);
        std::optional<std::vector<uint8_t>> read = kav::test::imagemagick_rgba(encode(image));
        ASSERT_TRUE(read) << c.width << "x" << c.height;
        EXPECT_EQ(*read, with_alpha(image)) << c.width << "x" << c.height << "x" << c.channels;
    }
}

TEST(PngRead, ReadsBackWhatWasWritten) {
    for (int channels : {3, 4}) {
        Image image = kav::test_content::test_picture(300, 220, channels, 3);
        std::optional<Image> read = decode(encode(image));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->width, 300);
        EXPECT_EQ(read->height, 220);
        EXPECT_EQ(read->channels, channels);
        EXPECT_EQ(read->pixels, image.pixels);
    }
}

TEST(PngRead, RefusesCompressedPngFromAnOrdinaryEncoder) {
    Image image = kav::test_content::test_picture(64, 48, 3, 2);
    TempFile stored(".png", encode(image));
    // Deflate-compressed RGB and RGBA; and at compression level 0 ImageMagick writes stored
    // blocks but filters the rows.
    for (const char* options : {"-define png:color-type=2", "-define png:color-type=6",
                                "-define png:color-type=2 -define png:compression-level=0"}) {
        std::optional<std::vector<uint8_t>> compressed = kav::test::run_command_bytes(
            "/usr/bin/convert " + stored.path().string() + " " + options + " png:- 2>/dev/null");
        // Makes sure convert really produced a file, as the reader would refuse empty output too
        // and the test would prove nothing.
        ASSERT_TRUE(compressed && compressed->size() > 8) << options;
        EXPECT_FALSE(decode(*compressed)) << options;
    }
}

// Our PNG with the zlib stream cut over several IDAT chunks.
std::vector<uint8_t> split_idat(const std::vector<uint8_t>& png, std::vector<size_t> cuts) {
    const size_t idat = 33;
    const uint32_t length = be32(png, idat);
    std::vector<uint8_t> zlib(png.begin() + idat + 8, png.begin() + idat + 8 + length);
    std::vector<uint8_t> out(png.begin(), png.begin() + idat);
    // The cuts are ascending offsets into the zlib stream; adding its end makes the loop write the
    // remainder as the last chunk.
    cuts.push_back(zlib.size());
    size_t start = 0;
    for (size_t cut : cuts) {
        kav::extract::put_chunk(out, "IDAT", std::vector<uint8_t>(zlib.begin() + start, zlib.begin() + cut));
        start = cut;
    }
    // IEND has no data and is exactly 12 bytes, so it can be copied from the end of the original.
    out.insert(out.end(), png.end() - 12, png.end());
    return out;
}

TEST(PngRead, AcceptsIdatSplitOverSeveralChunks) {
    Image image = kav::test_content::test_picture(100, 90, 4, 4);
    // The cuts at 1 and 3 fall inside the zlib header and inside the block header, the later ones
    // inside pixel data. The reader therefore has to join the chunks before it parses anything.
    std::vector<uint8_t> png = split_idat(encode(image), {1, 3, 5000, 20000});
    std::optional<Image> read = decode(png);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pixels, image.pixels);
    EXPECT_EQ(kav::test::imagemagick_rgba(png), with_alpha(image));
}

TEST(PngRead, IgnoresNlen) {
    Image image = kav::test_content::test_picture(16, 16, 3, 4);
    std::vector<uint8_t> png = encode(image);
    // Past the chunk's length and type (8), the zlib header (2), the block's flag byte and its
    // length (3) lies the low byte of the complement. The chunk checksum is left as it was, so the
    // test also needs a reader that accepts a mismatch there.
    png[33 + 8 + 2 + 3] ^= 0x55;
    std::optional<Image> read = decode(png);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pixels, image.pixels);
}

TEST(PngRead, RefusesWhatItCannotRead) {
    Image image = kav::test_content::test_picture(16, 16, 3, 4);
    const std::vector<uint8_t> good = encode(image);
    ASSERT_TRUE(decode(good));
    // IHDR's data starts after the signature and the chunk's length and type: width at 16, height
    // at 20, bit depth at 24, colour type at 25.
    const size_t ihdr_data = 16;
    const size_t first_block = 33 + 8 + 2;
    const size_t first_row = first_block + 5;
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    // Each case changes one byte. The width is 16, so clearing its low byte makes it zero, and
    // 0x80 in the height's top byte sets the sign bit. Block bytes 0x03 and 0x05 keep the final
    // flag and change only the block type. A row takes 1 + 16 * 3 = 49 bytes, which puts the last
    // case on the fourth row's filter byte.
    const Case cases[] = {
        {"signature", 1, 'Q'},
        {"bit depth 16", ihdr_data + 8, 16},
        {"grey", ihdr_data + 9, 0},
        {"palette", ihdr_data + 9, 3},
        {"grey with alpha", ihdr_data + 9, 4},
        {"zero width", ihdr_data + 3, 0},
        {"negative height", ihdr_data + 4, 0x80},
        {"fixed Huffman block", first_block, 0x03},
        {"dynamic Huffman block", first_block, 0x05},
        {"sub filter", first_row, 1},
        {"paeth filter on a later row", first_row + 49 * 3, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        bytes[c.offset] = c.value;
        EXPECT_FALSE(decode(bytes)) << c.what;
    }
    // A stored block longer than the data.
    std::vector<uint8_t> long_block = good;
    // The true length is 16 * 49 = 784, or 0x0310; the new high byte makes it 0xFF10, or 65296.
    long_block[first_block + 2] = 0xFF;
    EXPECT_FALSE(decode(long_block));
    // Eight bytes hold the signature and no chunk, seven not even the whole signature.
    EXPECT_FALSE(decode_stored_png(good.data(), 8));
    EXPECT_FALSE(decode_stored_png(good.data(), 7));
    // Without IEND the IDAT chunk is the last one and still read; cut inside IDAT it is refused.
    EXPECT_TRUE(decode_stored_png(good.data(), good.size() - 12));
    // Thirteen bytes are IEND and the last byte of IDAT's checksum: the pixels are complete, but
    // the chunk is not.
    EXPECT_FALSE(decode_stored_png(good.data(), good.size() - 13));
}

TEST(PngCrc, MatchesTheStandardCheckValueAndABitwiseReference) {
    const std::string check = "123456789";
    // A checksum starts from 0: the inversions before and after happen inside crc_update, so its
    // result can be passed back in to continue.
    EXPECT_EQ(crc_update(0, reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131 + (i >> 3));
    // Includes empty input and lengths on both sides of multiples of 8. For length 0 the reference
    // stays 0xFFFFFFFF, so the expected value is 0.
    for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 999, 1000}) {
        uint32_t reference = 0xFFFFFFFF;
        for (size_t i = 0; i < length; ++i) {
            reference ^= data[i];
            // Works through one bit at a time, lowest first, with the reversed polynomial and no
            // table.
            for (int k = 0; k < 8; ++k) reference = reference & 1 ? 0xEDB88320u ^ (reference >> 1) : reference >> 1;
        }
        EXPECT_EQ(crc_update(0, data.data(), length), ~reference) << length;
        // Continuing over a split gives the same value.
        uint32_t split = crc_update(crc_update(0, data.data(), length / 3), data.data() + length / 3, length - length / 3);
        // Length 1000 splits into 333 and 667. Length 1 splits into 0 and 1, so an empty first
        // part must leave the start value unchanged.
        EXPECT_EQ(split, ~reference) << length;
    }
}

}  // namespace
