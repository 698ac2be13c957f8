/*
 * Checks that modifier words reshape a chart's rows as the game is built, and how a battle scores
 * and moves its bar. The arrangement and seed tests build a game from a small chart and read its
 * rows back as lane masks, where bit 0 is the leftmost character of a row string. The bar and
 * stage tests drive a BattleRecord directly. The last test joins the two: a game writes into a
 * record through a pointer in its options, so that record must outlive the game.
 */
#include <gtest/gtest.h>

#include "../support/play_harness.h"
#include "gameplay/battle.h"

namespace {

using kav::Game;
using kav::GameOptions;
using namespace kav::test;

// One row goes in and two masks come out: "10100" is lanes 0 and 2, so 0b00101. In double play the
// first mask holds ten lanes, with the right pad from bit 5 up, and the second is 0.
struct ArrangeCase {
    const char* name;
    const char* left;
    const char* right;
    int32_t word1;
    int32_t word2;
    bool double_play;
    uint16_t lanes1;
    uint16_t lanes2;
};

class Arrangement : public testing::TestWithParam<ArrangeCase> {};

TEST_P(Arrangement, ReshapesTheRowOnce) {
    const ArrangeCase& c = GetParam();
    GameOptions options;
    options.modifiers = {c.word1, c.word2};
    options.double_play = c.double_play;
    // A second row gives both players arrows, so that both are active.
    Game game = make_game(chart_document(150, 4, 0, {{8, c.left, c.right}, {12, "00100", "00100"}}), options);
    EXPECT_EQ(game.rows[0].lanes[0], c.lanes1);
    EXPECT_EQ(game.rows[0].lanes[1], c.lanes2);
}

// The half turn moves lane 0 to 3 and lane 1 to 4. Player 2's turn on a double reverses ten lanes
// instead: lane 0 goes to 9, bit 4 of the second mask, and the right pad's lane 3, the row's lane
// 8, goes to 1. Twins add a lane on the other pad: 0 gains 5 + 3 = 8.
INSTANTIATE_TEST_SUITE_P(Modifiers, Arrangement, testing::Values(
    ArrangeCase{"MirrorPair", "10100", "00000", 0, 0x2000, false, 0b00101, 0b10100},
    ArrangeCase{"MirrorPairFromPlayerOne", "10100", "01000", 0x2000, 0, false, 0b00101, 0b10100},
    ArrangeCase{"CopyPair", "10100", "01000", 0x1000, 0, false, 0b00101, 0b00101},
    ArrangeCase{"HalfTurn", "01000", "00000", 0x200, 0, false, 0b10000, 0},
    ArrangeCase{"HalfTurnWithFadeTurnsNothing", "01000", "00000", 0x300, 0, false, 0b00010, 0},
    ArrangeCase{"HalfTurnDownLeft", "10000", "00000", 0x200, 0, false, 0b01000, 0},
    ArrangeCase{"HalfTurnPlayerTwo", "00000", "11000", 0, 0x200, false, 0, 0b11000},
    ArrangeCase{"HalfTurnOfADoubleWordPlayerOne", "01000", "00000", 0x204, 0, false, 0b00010, 0},
    ArrangeCase{"HalfTurnPlayerTwoDoubleReversesTen", "10000", "00010", 0x4, 0x200, false, 0b00010, 0b10000},
    ArrangeCase{"DoubleTwinsDownLeft", "10000", "00000", 0x80, 0, true, 0b0100000001, 0},
    ArrangeCase{"DoubleTwinsCenter", "00100", "00000", 0, 0x80, true, 0b0010000100, 0},
    ArrangeCase{"DoubleWithoutTwins", "00100", "10000", 0, 0, true, 0b0000100100, 0}),
    [](const testing::TestParamInfo<ArrangeCase>& info) { return std::string(info.param.name); });

TEST(Modifiers, RandomLanesRepeatForTheSameSeedAndKeepToTheirPlayer) {
    std::vector<StepRow> steps;
    for (int i = 0; i < 50; ++i) steps.push_back({8 + i * 2, "10101", "01010"});
    const std::string doc = chart_document(150, 4, 0, steps);
    GameOptions options;
    options.modifiers = {0x4000, 0x4000};
    options.seed = 1234;
    Game a = make_game(doc, options);
    Game b = make_game(doc, options);
    // Single rows may agree by chance under another seed, so the difference is gathered over the
    // whole chart.
    options.seed = 1235;
    Game c = make_game(doc, options);
    bool differs = false, fewer = false;
    for (size_t i = 0; i < a.rows.size(); ++i) {
        EXPECT_EQ(a.rows[i].lanes, b.rows[i].lanes);
        EXPECT_NE(a.rows[i].lanes[0], 0);
        EXPECT_LE(a.rows[i].lanes[0], 0x1F);
        EXPECT_LE(a.rows[i].lanes[1], 0x1F);
        differs = differs || a.rows[i].lanes != c.rows[i].lanes;
        fewer = fewer || std::popcount(a.rows[i].lanes[0]) < 3;
    }
    EXPECT_TRUE(differs);
    EXPECT_TRUE(fewer);  // repeated picks leave fewer arrows
}

TEST(Modifiers, RandomPicksFollowTheParityRule) {
    // Recompute the picks from the same MT19937 stream to check group and lane choice.
    std::mt19937 reference(99);
    // Both generators start from one seed, and random_lanes must draw two numbers a pick, or later
    // rows would be compared with a shifted stream.
    std::mt19937 random(99);
    for (int row = 0; row < 200; ++row) {
        const int n = 1 + row % 3;
        uint16_t expected = 0;
        for (int k = 0; k < n; ++k) {
            uint32_t r1 = reference(), r2 = reference();
            // An odd first number sends the first pick to lanes 0 to 2, an even one to lanes 3 and
            // 4; later picks swap the parity. For a first pick, r1 = 7 and r2 = 5 give lane 5 % 3
            // = 2, while r1 = 8 and r2 = 5 give 3 + 5 % 2 = 4.
            bool left = k == 0 ? (r1 % 2 == 1) : (r1 % 2 == 0);
            expected |= static_cast<uint16_t>(1u << (left ? r2 % 3 : 3 + r2 % 2));
        }
        ASSERT_EQ(kav::random_lanes(n, random), expected) << row;
    }
}

TEST(Battle, BarTargetsPlayerTwosShareOneUnitAFrame) {
    kav::BattleRecord record;
    record.points = {70, 50};
    record.move_bar();
    EXPECT_EQ(record.bar, 499);  // target trunc(1000 - 70 / 120 x 1000) = 416
    // After the first call 83 units remain, so 200 calls also show that the bar rests once it
    // arrives.
    for (int i = 0; i < 200; ++i) record.move_bar();
    EXPECT_EQ(record.bar, 416);
}

TEST(Battle, BarStaysWithinItsRange) {
    kav::BattleRecord record;
    record.points = {1000, 0};
    for (int i = 0; i < 1000; ++i) record.move_bar();
    EXPECT_EQ(record.bar, 300);
    record.points = {0, 1000};
    for (int i = 0; i < 1000; ++i) record.move_bar();
    EXPECT_EQ(record.bar, 700);
    // Without points the bar is still pulled into range, and in one call, not unit by unit.
    record.points = {0, 0};
    record.bar = 900;
    record.move_bar();
    EXPECT_EQ(record.bar, 700);
}

TEST(Battle, StagesKeepTheBarAndTheFirstStageStartsAfresh) {
    kav::BattleRecord record;
    record.bar = 420;
    record.points = {300, 10};
    record.point_totals = {5, 6};
    record.prepare_stage(2);
    EXPECT_EQ(record.bar, 420);
    EXPECT_EQ(record.points, (std::array<int32_t, 2>{50, 50}));
    EXPECT_EQ(record.point_totals, (std::array<int32_t, 2>{5, 6}));
    record.prepare_stage(1);
    EXPECT_EQ(record.bar, 500);
    EXPECT_EQ(record.point_totals, (std::array<int32_t, 2>{0, 0}));
}

struct PointsCase {
    int32_t judgment;
    int32_t combo_after;
    int32_t points;
};

class BattlePoints : public testing::TestWithParam<PointsCase> {};

TEST_P(BattlePoints, FollowTheJudgmentAndTheCombo) {
    EXPECT_EQ(kav::battle_points(GetParam().judgment, GetParam().combo_after), GetParam().points);
}

INSTANTIATE_TEST_SUITE_P(Modifiers, BattlePoints, testing::Values(
    PointsCase{kav::kPerfect, 1, 20}, PointsCase{kav::kGreat, 3, 15}, PointsCase{kav::kPerfect, 4, 30},
    PointsCase{kav::kGood, 0, 10}, PointsCase{kav::kBad, 0, 5}, PointsCase{kav::kMiss, 0, 0}));

TEST(Battle, BothPlayersPlayTheLeftPadAndEarnPoints) {
    std::vector<StepRow> steps;
    for (int i = 0; i < 8; ++i) steps.push_back({8 + 4 * i, "00100", "00000"});
    kav::BattleRecord record;
    GameOptions options;
    options.modifiers = {0, 0x400 | 3};
    options.battle = &record;
    Game game = make_game(chart_document(150, 4, 0, steps), options);
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(step_until_phase(game, 8 + 4 * i, 12));
        press(game, {2});  // only player 1 steps
        game.step();
    }
    // Eight perfects earn 20 each and combos 4 to 8 add 10 each: 50 + 160 + 50 = 260. Player 2's
    // missed steps add nothing to the opening 50.
    EXPECT_EQ(record.points[0], 50 + 8 * 20 + 5 * 10);
    EXPECT_EQ(record.points[1], 50);
    run_until_finished(game);
    EXPECT_EQ(game.players[0].state, kav::kCleared);
    EXPECT_EQ(game.players[1].state, kav::kCleared);  // a battle ends cleared for both
    EXPECT_LT(record.bar, 500);
    EXPECT_EQ(game.ending_timer, 240);
}

}  // namespace
