/*
 * Feeds short sprite texts to parse_sprite() and compares the resulting Sprite with one written
 * out by hand. Tables of cases cover line and token rules, the way type lines replace or keep
 * earlier values, and how numbers are read from tokens. Each table is run by a loop that names the
 * case in its failure messages, and whole sprites are compared by expect_sprite(), which hands its
 * quads to expect_quad().
 */
#include "render/sprite.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using kav::parse_sprite;
using kav::Sprite;
using kav::SpriteQuad;

namespace {

void expect_quad(const SpriteQuad& quad, const SpriteQuad& expected) {
    EXPECT_EQ(quad.name, expected.name);
    // Both arrays list the fields in the order the numbers have on a T line, so "number 4" in a
    // failure means left.
    const float got[8] = {quad.x, quad.y, quad.width, quad.height,
                          quad.left, quad.top, quad.right, quad.bottom};
    const float want[8] = {expected.x, expected.y, expected.width, expected.height,
                           expected.left, expected.top, expected.right, expected.bottom};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "number " << i;
}

void expect_sprite(const Sprite& sprite, const Sprite& expected) {
    EXPECT_EQ(sprite.kind, expected.kind);
    EXPECT_EQ(sprite.shift, expected.shift);
    EXPECT_EQ(sprite.columns, expected.columns);
    EXPECT_EQ(sprite.rows, expected.rows);
    // Must be fatal, because the loop below indexes both lists by the expected size. It leaves
    // only this helper; the calling test goes on with its next case.
    ASSERT_EQ(sprite.quads.size(), expected.quads.size());
    for (size_t i = 0; i < expected.quads.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "quad " << i);
        expect_quad(sprite.quads[i], expected.quads[i]);
    }
}

// The expected Sprite is written as kind, shift, columns, rows and quads.
struct SpriteCase {
    const char* name;
    std::string text;
    Sprite expected;
};

TEST(Sprite, ReadsQuadAndTypeLines) {
    const SpriteQuad one{"A.PTX", 1, 2, 3, 4, 5, 6, 7, 8};
    const SpriteQuad two{"b.ptx", -10, 0.5f, 64, 32, 0, 0, 64, 32};
    // A quad needs ten tokens: T, a name and eight numbers; further ones are ignored. Kind is 0 by
    // default, 1 for ANI and 2 for PATTERN, in either letter case. Only a PATTERN line sets the
    // three numbers, taking 0 for missing ones, so a later TYPE ANI changes the kind and leaves
    // them. A grid beyond 64 in either direction becomes 0 by 0 but keeps its shift.
    const SpriteCase cases[] = {
        {"empty file", "", {0, 0, 0, 0, {}}},
        {"only blanks and comments", "\n  \t\r\n// T a 1 2 3 4 5 6 7 8\n; TYPE ANI\n", {0, 0, 0, 0, {}}},
        {"lower-case t", "t A.PTX 1 2 3 4 5 6 7 8", {0, 0, 0, 0, {one}}},
        {"short T line", "T name 1 2 3", {0, 0, 0, 0, {}}},
        {"nine tokens", "T name 1 2 3 4 5 6 7", {0, 0, 0, 0, {}}},
        {"tokens after the tenth", "T A.PTX 1 2 3 4 5 6 7 8 9 junk", {0, 0, 0, 0, {one}}},
        {"animation with quads around the type line",
         "T A.PTX 1 2 3 4 5 6 7 8\nTYPE ani\nT b.ptx -10 0.5 64 32 0 0 64 32\n", {1, 0, 0, 0, {one, two}}},
        {"carriage returns before line feeds",
         "TYPE ANI\r\nT A.PTX 1 2 3 4 5 6 7 8\r\nT b.ptx -10 0.5 64 32 0 0 64 32\r\n", {1, 0, 0, 0, {one, two}}},
        {"indented, tab separated", "  \tT\tA.PTX\t1 2\t3 4 5 6 7 8  \r", {0, 0, 0, 0, {one}}},
        {"pattern with two numbers", "TYPE pattern 1 4", {2, 1, 4, 0, {}}},
        {"pattern with all numbers", "type PATTERN 2 3 5", {2, 2, 3, 5, {}}},
        {"pattern numbers read up to a non-digit", "TYPE PATTERN -2 3x y", {2, -2, 3, 0, {}}},
        {"last type line counts", "TYPE PATTERN 1 2 3\nTYPE ANI", {1, 1, 2, 3, {}}},
        {"type alone keeps the numbers", "TYPE PATTERN 1 2 3\nTYPE", {0, 1, 2, 3, {}}},
        {"unknown type word keeps the numbers", "TYPE PATTERN 1 2 3\nTYPE STILL 9 9 9", {0, 1, 2, 3, {}}},
        {"later pattern without numbers resets them", "TYPE PATTERN 1 2 3\nTYPE PATTERN", {2, 0, 0, 0, {}}},
        {"the largest grid", "TYPE PATTERN 1 64 64", {2, 1, 64, 64, {}}},
        {"more columns than any background tiles nothing", "TYPE PATTERN 1 65 2", {2, 1, 0, 0, {}}},
        {"more rows than any background tiles nothing", "TYPE PATTERN 0 2 2147483647", {2, 0, 0, 0, {}}},
        {"other first tokens", "TT a 1 2 3 4 5 6 7 8\nTYPES ANI\nT1 a 1 2 3 4 5 6 7 8\n", {0, 0, 0, 0, {}}},
        {"vertical tab is not a separator", "T\va 1 2 3 4 5 6 7 8 9", {0, 0, 0, 0, {}}},
    };
    for (const SpriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        expect_sprite(parse_sprite(c.text), c.expected);
    }
}

struct NumberCase {
    const char* token;
    float value;
};

TEST(Sprite, ReadsTheLeadingDecimalNumberOfEachToken) {
    const float inf = std::numeric_limits<float>::infinity();
    // The longest decimal prefix counts, and a token without one gives 0. "1e+" is 1 because an
    // exponent without digits is dropped, and "0x10" stops at the x. The words inf and nan are not
    // numbers here, but values too large for a float become infinite, as the 45-digit one does.
    const NumberCase cases[] = {
        {"12", 12},       {"-1.5", -1.5f},   {"+2", 2},         {"3e2", 300},
        {"2.5E-1", 0.25f}, {".5", 0.5f},     {"1.", 1},         {"7abc", 7},
        {"abc", 0},       {"1e", 1},         {"1e+", 1},        {"-", 0},
        {".", 0},         {"0x10", 0},       {"inf", 0},        {"nan", 0},
        {"--1", 0},       {"1,5", 1},        {"1e999", inf},    {"-1e999", -inf},
        {"1e-999", 0},    {"0.000001e6", 1}, {"123456789012345678901234567890123456789012345", inf},
    };
    for (const NumberCase& c : cases) {
        // The token under test takes the place of x, and seven zeros complete the ten tokens a T
        // line needs.
        std::string line = std::string("T n ") + c.token + " 0 0 0 0 0 0 0";
        Sprite sprite = parse_sprite(line);
        // An unreadable number does not discard the line: the quad is still there, with 0 in that
        // place. The check is fatal because the next line reads quads[0].
        ASSERT_EQ(sprite.quads.size(), 1u) << c.token;
        EXPECT_FLOAT_EQ(sprite.quads[0].x, c.value) << "token '" << c.token << "'";
    }
}

TEST(Sprite, UnreadableBytesParseToAnEmptyStill) {
    // The length is given because the text contains zero bytes; without it the string would end at
    // the first byte and the test would parse nothing.
    const std::string text("\0\xff\xfe T\0 a", 8);
    expect_sprite(parse_sprite(text), {0, 0, 0, 0, {}});
}

}  // namespace
