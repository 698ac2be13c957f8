// The intro sheet: 304 PTX frames laid out 16 to a row, with the 5-6-5 reduction and the red
// and blue channels swapped.
#include <gtest/gtest.h>

#include <algorithm>

#include "extract/intro_sheet.h"
#include "extract/ptx.h"
#include "tools/test_content/intro_writer.h"
#include "tools/test_content/pictures.h"
#include "tools/test_content/ptx_encoder.h"

namespace {

using kav::Image;
using kav::extract::intro_sheet;
using namespace kav::test_content;

std::optional<Image> sheet_of(const std::vector<std::vector<uint8_t>>& frames) {
    return intro_sheet(make_intro_ani(frames));
}

// Shared by the tests: encoding 304 frames takes a moment.
const std::vector<std::vector<uint8_t>>& frames() {
    static const std::vector<std::vector<uint8_t>> numbered = numbered_intro_frames();
    return numbered;
}

uint8_t widen(uint8_t value, int bits) {
    uint8_t top = uint8_t(value & (0xFF << (8 - bits)));
    return uint8_t(top | top >> bits);
}

TEST(IntroSheet, PlacesEveryFrameInItsCell) {
    std::optional<Image> sheet = sheet_of(frames());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->width, 2560);
    EXPECT_EQ(sheet->height, 2280);
    EXPECT_EQ(sheet->channels, 3);
    ASSERT_EQ(sheet->pixels.size(), 17510400u);
    for (int i : {0, 1, 15, 16, 17, 150, 287, 288, 303}) {
        std::optional<Image> frame = kav::extract::decode_ptx(frames()[i].data(), frames()[i].size());
        ASSERT_TRUE(frame);
        const int column = i % 16, row = i / 16;
        for (int y = 0; y < 120; y += 7)
            for (int x = 0; x < 160; x += 3) {
                const uint8_t* in = frame->pixels.data() + (y * 160 + x) * 3;
                const uint8_t* out = sheet->pixels.data() + ((row * 120 + y) * 2560 + column * 160 + x) * 3;
                ASSERT_EQ(out[0], widen(in[2], 5)) << i << " " << x << "," << y;
                ASSERT_EQ(out[1], widen(in[1], 6)) << i << " " << x << "," << y;
                ASSERT_EQ(out[2], widen(in[0], 5)) << i << " " << x << "," << y;
            }
    }
}

TEST(IntroSheet, ReducesAndSwapsChannels) {
    // A flat frame that decodes to (0x12, 0x33, 0x56) everywhere. The codec's integer colour
    // conversion reaches only some colours ((0x12, 0x34, 0x56) is not among them), so the colour
    // to encode is searched near the wanted one.
    const std::vector<uint8_t> wanted = {0x12, 0x33, 0x56};
    auto decodes_to_wanted = [&](const Image& picture) {
        std::vector<uint8_t> ptx = encode_ptx(picture, 400);
        std::optional<Image> decoded = kav::extract::decode_ptx(ptx.data(), ptx.size());
        if (!decoded) return false;
        for (size_t i = 0; i < decoded->pixels.size(); i += 3)
            if (!std::equal(wanted.begin(), wanted.end(), decoded->pixels.begin() + i)) return false;
        return true;
    };
    Image flat;
    for (int d = 0; d < 9 * 9 * 9 && flat.pixels.empty(); ++d) {
        Rgba colour = {uint8_t(0x12 + d % 9 - 4), uint8_t(0x34 + d / 9 % 9 - 4), uint8_t(0x56 + d / 81 - 4), 255};
        if (decodes_to_wanted(blank_picture(8, 8, 3, colour))) flat = blank_picture(160, 120, 3, colour);
    }
    ASSERT_FALSE(flat.pixels.empty());
    ASSERT_TRUE(decodes_to_wanted(flat));
    std::vector<uint8_t> ptx = encode_ptx(flat, 400);
    std::vector<std::vector<uint8_t>> all(304, ptx);
    std::optional<Image> sheet = sheet_of(all);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(std::vector<uint8_t>(sheet->pixels.begin(), sheet->pixels.begin() + 3),
              (std::vector<uint8_t>{0x52, 0x30, 0x10}));
}

TEST(IntroSheet, RefusesFramesOfTheWrongSize) {
    std::vector<std::vector<uint8_t>> wrong = frames();
    wrong[5] = encode_ptx(gradient_picture(160, 112, 3, 5));
    EXPECT_FALSE(sheet_of(wrong));
    wrong[5] = encode_ptx(gradient_picture(160, 120, 4, 5));
    EXPECT_FALSE(sheet_of(wrong));
    wrong[5] = encode_ptx(gradient_picture(168, 120, 3, 5));
    EXPECT_FALSE(sheet_of(wrong));
}

TEST(IntroSheet, RefusesDamagedFiles) {
    std::vector<uint8_t> good = make_intro_ani(frames());
    ASSERT_TRUE(intro_sheet(good));

    std::vector<std::vector<uint8_t>> fewer(frames().begin(), frames().end() - 1);
    EXPECT_FALSE(sheet_of(fewer));
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(intro_sheet(longer));
    std::vector<uint8_t> magic = good;
    magic[0] = 'Q';
    EXPECT_FALSE(intro_sheet(magic));
    EXPECT_FALSE(intro_sheet(std::span(good.data(), 11)));

    // Frame 10 starting where frame 11 starts leaves frame 10 empty.
    std::vector<uint8_t> empty_frame = good;
    std::copy(good.begin() + 12 + 11 * 4, good.begin() + 12 + 12 * 4, empty_frame.begin() + 12 + 10 * 4);
    EXPECT_FALSE(intro_sheet(empty_frame));
    // The last frame starting past the end of the data.
    std::vector<uint8_t> past_end = good;
    std::fill(past_end.begin() + 12 + 303 * 4, past_end.begin() + 12 + 304 * 4, 0xFF);
    EXPECT_FALSE(intro_sheet(past_end));
    // A frame whose coded data is damaged.
    std::vector<uint8_t> damaged_frame = good;
    damaged_frame[kav::extract::kIntroHeaderSize + 5] = 0;  // frame 0's version becomes 0
    EXPECT_FALSE(intro_sheet(damaged_frame));
}

}  // namespace
