/*
 * Checks the built-in UI font tables and the image that make_ui_atlas() decodes. The tables are
 * compared with the expected characters, places and advances, then laid over the decoded pixels to
 * show that glyphs stay in their rows, do not overlap and leave no stray ink. The shapes below the
 * glyph rows are probed at single pixels. Tests that read pixels share one image through atlas(),
 * which is decoded on first use.
 */
#include "render/ui_atlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace kav::ui;

// Returns a pointer into the table itself, or null when the code is absent, so callers must check
// it or know that the character exists.
const Glyph* find(std::span<const Glyph> glyphs, uint16_t code) {
    for (const Glyph& g : glyphs) {
        if (g.code == code) return &g;
    }
    return nullptr;
}

// The fourth byte of a pixel is its alpha. Rows are stepped by kAtlasWidth and not by the image's
// own width, so this relies on the two being equal; x and y are not range-checked.
int alpha_at(const kav::Image& image, int x, int y) {
    return image.pixels[(static_cast<size_t>(y) * kAtlasWidth + static_cast<size_t>(x)) * 4 + 3];
}

// The atlas decoded once for the whole file.
const kav::Image& atlas() {
    static const kav::Image image = make_ui_atlas();
    return image;
}

TEST(UiAtlas, FontsHoldExactlyTheirCharactersInOrder) {
    std::vector<uint16_t> body;
    // 0x20 to 0x7e gives 95 printable ASCII characters, and the 14 accented letters and inverted
    // marks added below bring the total to 109.
    for (uint16_t c = 0x20; c <= 0x7e; ++c) body.push_back(c);
    for (uint16_t c : {0xc1, 0xc9, 0xcd, 0xd3, 0xda, 0xd1, 0xe1, 0xe9, 0xed, 0xf3, 0xfa, 0xf1, 0xbf, 0xa1}) body.push_back(c);
    std::vector<uint16_t> display;
    for (char c : std::string(" +-/0123456789CMabcdeilmnoprstu")) display.push_back(static_cast<uint16_t>(c));

    // The sizes are asserted first because the loops index the glyph tables up to the length of
    // the expected lists.
    ASSERT_EQ(kUiBodyGlyphs.size(), 109u);
    ASSERT_EQ(kUiDisplayGlyphs.size(), 31u);
    for (size_t i = 0; i < body.size(); ++i) EXPECT_EQ(kUiBodyGlyphs[i].code, body[i]) << i;
    for (size_t i = 0; i < display.size(); ++i) EXPECT_EQ(kUiDisplayGlyphs[i].code, display[i]) << i;
    EXPECT_EQ(kBody.nominal_size, 28);
    EXPECT_EQ(kDisplay.nominal_size, 64);
    // Comparing addresses shows that each font refers to its table directly and not to a copy.
    EXPECT_EQ(kBody.glyphs.data(), kUiBodyGlyphs.data());
    EXPECT_EQ(kDisplay.glyphs.data(), kUiDisplayGlyphs.data());
}

// One glyph with its expected place in the atlas; display selects which of the two tables is
// searched.
struct GivenRow {
    bool display;
    uint16_t code;
    int atlas_x, atlas_y, height, y_offset;
};

class GivenGlyphRows : public testing::TestWithParam<GivenRow> {};

// The atlas keeps these glyphs' places and heights; their widths and advances are DejaVu's.
TEST_P(GivenGlyphRows, KeepTheirPlaceAndHeight) {
    const GivenRow row = GetParam();
    const Glyph* g = find(row.display ? kUiDisplayGlyphs : kUiBodyGlyphs, row.code);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->atlas_x, row.atlas_x);
    EXPECT_EQ(g->atlas_y, row.atlas_y);
    EXPECT_EQ(g->height, row.height);
    EXPECT_EQ(g->y_offset, row.y_offset);
    // Advances are stored in 1/256 pixel, so a multiple of 256 is a whole number of pixels.
    EXPECT_EQ(g->advance % 256, 0) << "advances are whole pixels";
    // Width and height must be zero together, as they are for the space, which has an advance but
    // no pixels.
    EXPECT_EQ(g->width > 0, row.height > 0);
}

INSTANTIATE_TEST_SUITE_P(UiAtlas, GivenGlyphRows, testing::Values(
    GivenRow{false, 'A', 635, 2, 21, -21}, GivenRow{false, 'm', 521, 33, 16, -16}, GivenRow{false, ' ', 2, 2, 0, 0},
    GivenRow{true, '0', 131, 98, 49, -48}, GivenRow{true, 'M', 615, 98, 47, -47}));

TEST(UiAtlas, TheFontsMetricsOfTheGivenRows) {
    // DejaVu Sans at 28 px and DejaVu Sans Bold at 64 px, hinted: whole-pixel advances.
    EXPECT_EQ(find(kUiBodyGlyphs, 'A')->advance, 19 * 256);
    // 27 pixels are stored as 27 * 256 = 6912. The result of find() is used without a null check,
    // so these characters must be in their tables.
    EXPECT_EQ(find(kUiBodyGlyphs, 'm')->advance, 27 * 256);
    EXPECT_EQ(find(kUiBodyGlyphs, ' ')->advance, 9 * 256);
    EXPECT_EQ(find(kUiDisplayGlyphs, '0')->advance, 45 * 256);
    EXPECT_EQ(find(kUiDisplayGlyphs, 'M')->advance, 64 * 256);
}

// Every glyph lies inside its font's rows, and the decoded pixels of rows 0-207 lie inside glyphs.
TEST(UiAtlas, GlyphsStayInTheirRowsAndThePixelsMatchTheRecords) {
    const kav::Image& image = atlas();
    ASSERT_EQ(image.width, 1024);
    ASSERT_EQ(image.height, 273);
    ASSERT_EQ(image.channels, 4);
    ASSERT_EQ(image.pixels.size(), 1024u * 273u * 4u);

    // One flag for each pixel above the shapes. check() sets those inside glyph boxes, and the
    // scan for stray pixels needs both fonts marked first.
    std::vector<bool> covered(static_cast<size_t>(kAtlasWidth) * kShapeTop, false);
    // top and bottom are both inclusive rows, hence the - 1 when a glyph's last row is worked out.
    auto check = [&](std::span<const Glyph> glyphs, int top, int bottom) {
        for (const Glyph& g : glyphs) {
            // A glyph without width, such as the space, has no box to mark and would fail the ink
            // check below.
            if (g.width == 0) continue;
            EXPECT_GE(g.atlas_y, top) << g.code;
            EXPECT_LE(g.atlas_y + g.height - 1, bottom) << g.code;
            EXPECT_LE(g.atlas_x + g.width, kAtlasWidth) << g.code;
            int ink = 0;
            for (int y = g.atlas_y; y < g.atlas_y + g.height; ++y) {
                for (int x = g.atlas_x; x < g.atlas_x + g.width; ++x) {
                    // A pixel already marked belongs to an earlier glyph, of either font, since
                    // both calls share the same flags.
                    EXPECT_FALSE(covered[static_cast<size_t>(y * kAtlasWidth + x)]) << "glyphs overlap at " << x << "," << y;
                    covered[static_cast<size_t>(y * kAtlasWidth + x)] = true;
                    ink += alpha_at(image, x, y) > 0 ? 1 : 0;
                }
            }
            EXPECT_GT(ink, 0) << "glyph " << g.code << " has no pixels";
        }
    };
    check(kUiBodyGlyphs, kBodyTop, kBodyBottom);
    check(kUiDisplayGlyphs, kDisplayTop, kDisplayBottom);

    int stray = 0;
    for (int y = 0; y < kShapeTop; ++y) {
        for (int x = 0; x < kAtlasWidth; ++x) {
            // Anything visible outside the boxes means that the decoded runs and the glyph records
            // no longer agree.
            if (!covered[static_cast<size_t>(y * kAtlasWidth + x)] && alpha_at(image, x, y) != 0) ++stray;
        }
    }
    EXPECT_EQ(stray, 0);
}

TEST(UiAtlas, EveryPixelIsTransparentOrWhiteWithSixteenLevelsInTheGlyphs) {
    const kav::Image& image = atlas();
    int bad = 0, off_level = 0;
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        const uint8_t* p = &image.pixels[i];
        // Fully transparent pixels must have zero colour bytes as well; all others must be pure
        // white, with the shape carried by alpha alone.
        if (p[3] == 0) bad += (p[0] | p[1] | p[2]) != 0;
        else bad += p[0] != 255 || p[1] != 255 || p[2] != 255;
        // Sixteen levels spread over 0 to 255 lie 17 apart, so level 6 is 102. Shape rows are left
        // out because their edge alphas, such as 95, are not multiples of 17.
        if (i / 4 < static_cast<size_t>(kShapeTop) * kAtlasWidth) off_level += p[3] % 17 != 0;
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(off_level, 0);

    size_t pixels = 0;
    // The high four bits of a run hold its length less one, so a run covers 1 to 16 pixels: 0x30
    // stands for four. The total must not pass the last display row.
    for (uint8_t run : kUiFontRuns) pixels += (run >> 4) + 1u;
    EXPECT_LE(pixels, static_cast<size_t>(kAtlasWidth) * (kDisplayBottom + 1)) << "the runs reach into the shapes";
}

// column is the left edge of a shape's cell in the atlas, and x and y count from the cell's top
// left corner.
struct ShapePixel {
    int column, x, y;  // within the cell
    int alpha;
};

class ShapeCells : public testing::TestWithParam<ShapePixel> {};

TEST_P(ShapeCells, AreSampledAtSixteenPoints) {
    const ShapePixel p = GetParam();
    EXPECT_EQ(alpha_at(atlas(), p.column + p.x, kShapeTop + p.y), p.alpha) << p.column << ": " << p.x << "," << p.y;
}

// The division drops the fraction: 1 point inside gives 15, 2 give 31, 13 give 207 and all 16 give
// 255.
INSTANTIATE_TEST_SUITE_P(UiAtlas, ShapeCells, testing::Values(
    // The arrow: its triangle from (8, 8), its shaft along the diagonal, nothing in the far corners.
    ShapePixel{kArrowColumn, 10, 10, 255}, ShapePixel{kArrowColumn, 7, 20, 0}, ShapePixel{kArrowColumn, 40, 40, 255},
    ShapePixel{kArrowColumn, 60, 2, 0}, ShapePixel{kArrowColumn, 54, 54, 0}, ShapePixel{kArrowColumn, 7, 9, 0},
    // Edge pixels: n of the 16 points inside give alpha n * 255 / 16 (6 points: 95).
    ShapePixel{kArrowColumn, 43, 8, 95}, ShapePixel{kRingColumn, 25, 7, 31}, ShapePixel{kRingColumn, 18, 33, 15},
    ShapePixel{kDiscColumn, 9, 9, 207},
    // The ring: empty centre, solid at radius 20, empty outside.
    ShapePixel{kRingColumn, 32, 32, 0}, ShapePixel{kRingColumn, 52, 32, 255}, ShapePixel{kRingColumn, 60, 32, 0},
    ShapePixel{kSquareColumn, 0, 0, 255}, ShapePixel{kSquareColumn, 63, 63, 255},
    ShapePixel{kDiscColumn, 32, 32, 255}, ShapePixel{kDiscColumn, 0, 0, 0}, ShapePixel{kDiscColumn, 63, 32, 255}));

}  // namespace
