/*
 * Checks the geometry that the UI drawing calls put into a DrawList, without a graphics context,
 * since the atlas here is only a texture number and a size. A test draws into a list, turns the
 * vertices back into rectangles through quads(), and compares places, atlas sources and colours
 * with values from the glyph records or written out by hand. Text comes first, then plain shapes,
 * then buttons, which put a text on a shape. The expected numbers depend on the atlas layout and
 * on the order of the six vertices in a quad.
 */
#include "render/ui_widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kav::ui;
using kav::Color;
using kav::DrawList;
using kav::Texture;

const Texture kAtlas = {5, kAtlasWidth, kAtlasHeight};

struct Quad {
    float x, y, w, h;
    float sx0, sy0, sx1, sy1;  // source in atlas pixels, the half-texel inset taken back out
    Color color;
};

// Vertex 0 of six is the top left corner and vertex 2 the bottom right, which is enough for an
// upright quad; a turned one has to be read from the raw vertices. A source from 136 to 144 is
// stored as 136.5 and 143.5 over the atlas width, hence the half texel taken off one side and
// added to the other.
std::vector<Quad> quads(const DrawList& list) {
    std::vector<Quad> out;
    for (size_t i = 0; i + 5 < list.vertices.size(); i += 6) {
        const kav::Vertex& tl = list.vertices[i];
        const kav::Vertex& br = list.vertices[i + 2];
        out.push_back({tl.x, tl.y, br.x - tl.x, br.y - tl.y, tl.u * kAtlasWidth - 0.5f, tl.v * kAtlasHeight - 0.5f,
                       br.u * kAtlasWidth + 0.5f, br.v * kAtlasHeight + 0.5f, {tl.r, tl.g, tl.b, tl.a}});
    }
    return out;
}

const Glyph& glyph(const Font& font, uint16_t code) {
    for (const Glyph& g : font.glyphs) {
        if (g.code == code) return g;
    }
    // Static, because the function returns a reference. Its advance is zero, so an unknown
    // character adds nothing to a sum.
    static const Glyph none{};
    return none;
}

// Reads one byte as one character, so it suits ASCII text only. Advances are stored in 256ths of a
// pixel at the font's nominal size; callers scale the sum.
float advances(const Font& font, const std::string& text) {
    float sum = 0;
    for (char c : text) sum += static_cast<float>(glyph(font, static_cast<uint8_t>(c)).advance) / 256.0f;
    return sum;
}

struct FontCase {
    const char* text;
    float size;
    int nominal;
};

class FontChoice : public testing::TestWithParam<FontCase> {};

TEST_P(FontChoice, FollowsTheSizeAndTheDisplayFontsCharacters) {
    EXPECT_EQ(text_width(GetParam().text, GetParam().size).nominal_size, GetParam().nominal) << GetParam().text;
}

// The display font (64) needs both a size of at least 20 and a text made only of its characters:
// "120" changes font between 19 and 20, and one "!" sends "120 ms!" back to the body font (28).
INSTANTIATE_TEST_SUITE_P(UiText, FontChoice, testing::Values(
    FontCase{"120", 19, 28}, FontCase{"120", 20, 64}, FontCase{"120 ms", 20, 64}, FontCase{"120 Ms", 20, 64},
    FontCase{"120 ms!", 20, 28}, FontCase{"+35 ms", 44, 64}, FontCase{"-12 ms", 44, 64},
    FontCase{"Caf\xc3\xa9", 22, 28}, FontCase{"15 / 16", 40, 64}, FontCase{"Get the rhythm", 18, 28}));

TEST(UiText, WidthSumsTheChosenFontsAdvancesAtTheSize) {
    EXPECT_FLOAT_EQ(text_width("120 ms", 40).width, advances(kDisplay, "120 ms") * 40 / 64);
    EXPECT_FLOAT_EQ(text_width("Save", 14).width, advances(kBody, "Save") * 14 / 28);
    EXPECT_FLOAT_EQ(text_width("", 30).width, 0);
    // A two-byte sequence is one character; a three-byte one (the euro sign) has no glyph and
    // takes no room, and neither does a lone continuation byte.
    const float e_acute = static_cast<float>(glyph(kBody, 0xe9).advance) / 256.0f * 13 / 28;
    // A missing glyph would have advance 0 and let the next comparison pass without showing
    // anything.
    ASSERT_GT(e_acute, 0);
    EXPECT_FLOAT_EQ(text_width("\xc3\xa9", 13).width, e_acute);
    // The literal is split because "\xacb" would be read as one longer hex escape.
    EXPECT_FLOAT_EQ(text_width("a\xe2\x82\xac" "b", 13).width, text_width("ab", 13).width);
}

TEST(UiText, GlyphsSitOnTheBaselineAtTheirScale) {
    DrawList list;
    const Color white = {1, 1, 1, 1};
    text(list, kAtlas, 100, 200, 14, "Am A", white);
    const std::vector<Quad> q = quads(list);
    ASSERT_EQ(q.size(), 3u);  // the space draws nothing but moves the pen
    const float t = 14.0f / 28.0f;
    // The y given to text() is not the baseline, which lies 0.364 of the size lower: 200 + 5.096
    // here.
    const float baseline = 200 + 0.364f * 14;
    const Glyph& a = glyph(kBody, 'A');
    const Glyph& m = glyph(kBody, 'm');
    EXPECT_FLOAT_EQ(q[0].x, 100 + a.x_offset * t);
    EXPECT_FLOAT_EQ(q[0].y, baseline + a.y_offset * t);
    EXPECT_FLOAT_EQ(q[0].w, a.width * t);
    EXPECT_FLOAT_EQ(q[0].h, a.height * t);
    EXPECT_NEAR(q[0].sx0, a.atlas_x, 1e-3);
    EXPECT_NEAR(q[0].sy0, a.atlas_y, 1e-3);
    EXPECT_NEAR(q[0].sx1, a.atlas_x + a.width, 1e-3);
    EXPECT_NEAR(q[0].sy1, a.atlas_y + a.height, 1e-3);
    EXPECT_FLOAT_EQ(q[1].x, 100 + (a.advance / 256.0f + m.x_offset) * t);
    EXPECT_FLOAT_EQ(q[2].x, 100 + advances(kBody, "Am ") * t + a.x_offset * t);
}

TEST(UiText, CentredAndRightAlignedTextsUseTheirWidth) {
    DrawList centred, right, plain;
    text_centered(centred, kAtlas, {0, 84, 640, 18}, 40, "0 / 16", kLight);
    // The box's middle is 84 + 18 / 2 = 93, the y that a plain text needs to land on the same
    // spot.
    text(plain, kAtlas, (640 - text_width("0 / 16", 40).width) / 2, 93, 40, "0 / 16", kLight);
    ASSERT_FALSE(quads(plain).empty());
    EXPECT_FLOAT_EQ(quads(centred)[0].x, quads(plain)[0].x);
    EXPECT_FLOAT_EQ(quads(centred)[0].y, quads(plain)[0].y);

    text_right(right, kAtlas, 608, 37, 13, "Save", kLight);
    text(plain = DrawList{}, kAtlas, 608 - text_width("Save", 13).width, 37, 13, "Save", kLight);
    EXPECT_FLOAT_EQ(quads(right)[0].x, quads(plain)[0].x);
}

TEST(UiText, NothingForAnEmptyTextOrAnAtlasWithoutSize) {
    DrawList list;
    text(list, kAtlas, 0, 0, 20, "", kLight);
    text(list, Texture{}, 0, 0, 20, "Save", kLight);
    fill(list, Texture{}, {0, 0, 10, 10}, kLight);
    EXPECT_TRUE(list.vertices.empty());
}

TEST(UiShapes, FillTakesTheInsideOfTheSquare) {
    DrawList list;
    fill(list, kAtlas, {10, 20, 30, 40}, kRed);
    const std::vector<Quad> q = quads(list);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].x, 10);
    EXPECT_FLOAT_EQ(q[0].h, 40);
    // The rectangle's size does not matter to the source: an 8 x 8 block of solid atlas pixels is
    // stretched over 30 x 40.
    EXPECT_NEAR(q[0].sx0, 136, 1e-3);
    EXPECT_NEAR(q[0].sy0, 217, 1e-3);
    EXPECT_NEAR(q[0].sx1, 144, 1e-3);
    EXPECT_NEAR(q[0].sy1, 225, 1e-3);
    EXPECT_FLOAT_EQ(q[0].color.r, kRed.r);
}

// A radius of 10 does not fit a height of 8, so it becomes 8 / 2 = 4. That leaves strips of 100 -
// 2 * 4 = 92 and a middle band of height 0, which is left out.
TEST(UiShapes, RoundedCornersShrinkToHalfTheShortSide) {
    DrawList list;
    rounded(list, kAtlas, {0, 0, 100, 8}, 10, kBlue);
    const std::vector<Quad> q = quads(list);
    // Four 4 x 4 corners from the disc's quarters, top and bottom strips, no middle band.
    ASSERT_EQ(q.size(), 6u);
    // Each row holds the corner's x and y on screen, then the x and y of its 32 x 32 quarter in
    // the atlas.
    const float corners[4][4] = {{0, 0, 192, 209}, {96, 0, 224, 209}, {0, 4, 192, 241}, {96, 4, 224, 241}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q[i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(q[i].y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(q[i].w, 4) << i;
        EXPECT_FLOAT_EQ(q[i].h, 4) << i;
        EXPECT_NEAR(q[i].sx0, corners[i][2], 1e-3) << i;
        EXPECT_NEAR(q[i].sy0, corners[i][3], 1e-3) << i;
        EXPECT_NEAR(q[i].sx1, corners[i][2] + 32, 1e-3) << i;
    }
    EXPECT_FLOAT_EQ(q[4].x, 4);
    EXPECT_FLOAT_EQ(q[4].w, 92);
    EXPECT_FLOAT_EQ(q[5].y, 4);
}

TEST(UiShapes, APanelOfRadiusZeroIsAPlainBorder) {
    DrawList list;
    panel(list, kAtlas, {10, 10, 50, 30}, 0, kPanelFill, kBorder);
    const std::vector<Quad> q = quads(list);
    // The border is a full rectangle drawn first, and the fill covers all but one pixel on each
    // side: 50 - 2 = 48 by 30 - 2 = 28.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q[0].x, 10);
    EXPECT_FLOAT_EQ(q[0].w, 50);
    EXPECT_FLOAT_EQ(q[0].color.r, kBorder.r);
    EXPECT_FLOAT_EQ(q[1].x, 11);
    EXPECT_FLOAT_EQ(q[1].y, 11);
    EXPECT_FLOAT_EQ(q[1].w, 48);
    EXPECT_FLOAT_EQ(q[1].h, 28);
    EXPECT_FLOAT_EQ(q[1].color.r, kPanelFill.r);
}

TEST(UiShapes, ShapesTurnInsideTheirBox) {
    DrawList list;
    shape(list, kAtlas, Shape::kRing, {0, 0, 48, 48}, kYellow, 0);
    shape(list, kAtlas, Shape::kArrow, {0, 0, 48, 48}, kYellow, 1);
    const std::vector<Quad> q = quads(list);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_NEAR(q[0].sx0, 64, 1e-3);
    EXPECT_NEAR(q[0].sy0, 209, 1e-3);
    EXPECT_NEAR(q[0].sx1, 128, 1e-3);
    // A quarter turn counter-clockwise: the arrow's top-left corner lands at the bottom left.
    const kav::Vertex& bottom_left = list.vertices[6 + 5];
    EXPECT_FLOAT_EQ(bottom_left.y, 48);
    // The half-texel inset is still in these raw coordinates, so the arrow's source corner (0,
    // 209) reads as (0.5, 209.5).
    EXPECT_NEAR(bottom_left.u * kAtlasWidth, 0.5f, 1e-3);
    EXPECT_NEAR(bottom_left.v * kAtlasHeight, 209.5f, 1e-3);
}

struct ButtonCase {
    bool primary, enabled;
    size_t background_quads;
    Color label;
};

class Buttons : public testing::TestWithParam<ButtonCase> {};

TEST_P(Buttons, DrawTheirBackgroundAndACentredBodyLabel) {
    const ButtonCase c = GetParam();
    DrawList list;
    const Box box = {458, 412, 150, 36};
    button(list, kAtlas, box, "Guardar", c.primary, c.enabled);
    const std::vector<Quad> q = quads(list);
    // The label follows the background and adds one quad for each of the seven letters.
    ASSERT_EQ(q.size(), c.background_quads + 7);
    const Quad& first = q[c.background_quads];
    const float t = 14.0f / 28.0f;
    EXPECT_FLOAT_EQ(first.x, box.x + (box.w - advances(kBody, "Guardar") * t) / 2 + glyph(kBody, 'G').x_offset * t);
    EXPECT_FLOAT_EQ(first.y, box.y + box.h / 2 + 0.364f * 14 + glyph(kBody, 'G').y_offset * t);
    EXPECT_FLOAT_EQ(first.color.r, c.label.r);
    EXPECT_FLOAT_EQ(first.color.b, c.label.b);
}

// Seven background quads make one rounded shape: four corners, two strips and a middle band.
// Fourteen make two, a border and its fill. Being disabled outweighs being primary, so the last
// two cases look the same.
INSTANTIATE_TEST_SUITE_P(UiButtons, Buttons, testing::Values(
    ButtonCase{true, true, 7, {0.031f, 0.071f, 0.11f, 1}}, ButtonCase{false, true, 14, {0.925f, 0.914f, 0.969f, 1}},
    ButtonCase{true, false, 14, {0.208f, 0.184f, 0.349f, 1}}, ButtonCase{false, false, 14, {0.208f, 0.184f, 0.349f, 1}}));

}  // namespace
