/*
 * Pins down how a pad map is written, read back and searched. Its text is a comma-separated list
 * whose positions are action numbers, as with the key map, but reading is far more lenient: short,
 * long, empty and unknown entries are accepted, and only empty, overlong or malformed text is
 * refused. Lookup goes the other way, from an input name to its action, with -1 for no match.
 */
#include "screens/pad_map.h"

#include <gtest/gtest.h>

namespace {

using kav::PadMap;

// The three trailing commas leave actions 12 to 14 unbound but still written, so the text has
// fifteen entries.
const std::string kDefaultText = "P1 B1,P1 B2,P1 B3,P1 B4,P1 B5,P2 B1,P2 B2,P2 B3,P2 B4,P2 B5,P1 B9,P2 B9,,,";

TEST(PadMap, TheDefaultMapBindsEachPadsFirstFiveButtonsAndItsCoin) {
    const PadMap map;
    EXPECT_EQ(map.serialize(), kDefaultText);
    EXPECT_EQ(map.action_for("P1 B3"), 2);
    EXPECT_EQ(map.action_for("P2 B5"), 9);
    EXPECT_EQ(map.action_for("P2 B9"), 11);
    EXPECT_EQ(map.action_for("P3 B1"), -1);
    EXPECT_EQ(map.action_for(""), -1);
}

TEST(PadMap, ItsTextReadsBackToTheSameMap) {
    PadMap map;
    // Covers a hat direction, an axis direction and an unbound action in the middle, whose empty
    // entry must hold its place so that later actions do not shift.
    map.inputs[0] = "P2 H1U";
    map.inputs[12] = "P1 A2-";
    map.inputs[3].clear();
    const std::optional<PadMap> back = PadMap::parse(map.serialize());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, map);
    EXPECT_EQ(back->action_for("P1 A2-"), 12);
}

struct InputCase {
    const char* name;
    bool valid;
};

class PadInputs : public testing::TestWithParam<InputCase> {};

TEST_P(PadInputs, FollowTheNamingRules) { EXPECT_EQ(kav::is_pad_input(GetParam().name), GetParam().valid) << GetParam().name; }

// Pads run from 1 to 8 and buttons from 1 to 99 without leading zeros; hats need a direction
// letter and axes a sign. The cases are named by index because the inputs contain spaces and
// signs, which test names may not.
INSTANTIATE_TEST_SUITE_P(Pads, PadInputs, testing::Values(
    InputCase{"P1 B1", true}, InputCase{"P8 B99", true}, InputCase{"P2 H1U", true}, InputCase{"P2 H3R", true},
    InputCase{"P1 A2+", true}, InputCase{"P1 A2-", true}, InputCase{"P9 B1", false}, InputCase{"P0 B1", false},
    InputCase{"P1 B0", false}, InputCase{"P1 B100", false}, InputCase{"P1 B01", false}, InputCase{"P1 H1", false},
    InputCase{"P1 H1X", false}, InputCase{"P1 A2", false}, InputCase{"P1 A2*", false}, InputCase{"P1 X1", false},
    InputCase{"P1B1", false}, InputCase{"P1  B1", false}, InputCase{"P1 B1 ", false}, InputCase{"KeyZ", false},
    InputCase{"", false}),
    [](const testing::TestParamInfo<InputCase>& info) { return "Case" + std::to_string(info.index); });

TEST(PadMap, EntriesItDoesNotKnowAreKeptButNeverMatch) {
    // A newer build's kind of input on Test, and a misspelt one on the first panel.
    const std::string text = "Q1 B1,P1 B2,P1 B3,P1 B4,P1 B5,P2 B1,P2 B2,P2 B3,P2 B4,P2 B5,P1 B9,P2 B9,P1 T4,,";
    const std::optional<PadMap> map = PadMap::parse(text);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->action_for("P1 B2"), 1);
    EXPECT_EQ(map->inputs[0], "Q1 B1");
    EXPECT_EQ(map->action_for("Q1 B1"), -1);
    EXPECT_EQ(map->action_for("P1 T4"), -1);
    EXPECT_EQ(map->serialize(), text);
}

TEST(PadMap, AMapFromANewerBuildKeepsTheActionsThisBuildHas) {
    // Two more actions after the fifteen this build knows.
    const std::optional<PadMap> map = PadMap::parse(kDefaultText + ",P1 B10,P2 B10");
    ASSERT_TRUE(map);
    EXPECT_EQ(*map, PadMap{});
}

TEST(PadMap, AShortMapLeavesTheLastActionsUnboundAndAnInputBoundTwiceKeepsItsFirstAction) {
    // The second P1 B1 is cleared, not moved up, so P1 B3 stays on action 2.
    const std::optional<PadMap> map = PadMap::parse("P1 B1,P1 B1,P1 B3");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->inputs[0], "P1 B1");
    EXPECT_EQ(map->inputs[1], "");
    EXPECT_EQ(map->inputs[2], "P1 B3");
    for (size_t action = 3; action < map->inputs.size(); ++action) EXPECT_EQ(map->inputs[action], "") << action;
    EXPECT_EQ(map->action_for("P1 B1"), 0);
}

TEST(PadMap, TextThatIsNotAMapGivesNothingButAMapWithEveryActionUnboundIsOne) {
    // One character over the length limit, then a newline, a quote, a backslash and a DEL
    // character: each of these refuses the whole text.
    for (const std::string& text : {std::string(kav::kMaxPadMapText + 1, 'P'), std::string("P1 B1\n,P1 B2"),
                                    std::string("P1 \"B1"), std::string("P1 B1\\"), std::string("P1 B1\x7f")}) {
        EXPECT_FALSE(PadMap::parse(text)) << text;
    }
    EXPECT_FALSE(PadMap::parse(""));  // nothing stored
    // Fourteen commas separate fifteen empty entries, which is a map with nothing bound, unlike
    // the empty text above.
    const std::optional<PadMap> unbound = PadMap::parse(",,,,,,,,,,,,,,");
    ASSERT_TRUE(unbound);
    EXPECT_EQ(unbound->action_for("P1 B1"), -1);
}

}  // namespace
