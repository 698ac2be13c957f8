/*
 * Plays small generated charts step by step and checks the clock, judging, score, life, endings,
 * grades, demo and lane assignment through the game's public fields. A typical test builds a chart
 * document, makes a game from it, advances to a phase of a row, queues a press and steps once
 * more, since a press counts only when the next step takes it in. The clock runs 240 steps a
 * second and four steps make a frame, so row lengths and windows are in steps while the ending and
 * danger timers are in frames. Where a state would take long to reach, tests write life, timers or
 * counts directly.
 */
#include "gameplay/game.h"

#include <gtest/gtest.h>

#include "../support/play_harness.h"

namespace {

using kav::Game;
using kav::GameOptions;
using namespace kav::test;

// The first arrow stands on grid row 8, and the later ones follow every `every` rows, all on the
// left pad's middle panel, which is lane 2. With the default spacing of 4 there is one arrow a
// beat, 96 steps apart.
std::string one_player_chart(int rows, int every = 4) {
    std::vector<StepRow> steps;
    for (int i = 0; i < rows; ++i) steps.push_back({8 + i * every, "00100", "00000"});
    return chart_document(150, 4, 0, steps);
}

TEST(GameClock, RowStepsAndWindowsAt150Bpm) {
    Game game = make_game(one_player_chart(1));
    // 240 x 60 / (150 x 4) = 24 steps a row. The windows lie around its middle, step 12: the
    // perfect half-width is 30 x 24 x 0.005 = 3.6, rounded to 4, which gives 8 to 16.
    EXPECT_EQ(game.row_steps, 24);
    EXPECT_EQ(game.window_low[0], 8);
    EXPECT_EQ(game.window_high[0], 16);
    EXPECT_EQ(game.window_low[1], 2);   // w = rint(9.6) = 10
    EXPECT_EQ(game.window_high[1], 22);
    EXPECT_EQ(game.window_low[2], 2);   // w = rint(10.2) = 10
    EXPECT_EQ(game.start_offset_steps, -240);
    EXPECT_EQ(game.lead_steps, 8);      // 0.035 s = 8.4 steps
}

// `w` holds the expected half-widths of the perfect, great and good windows in steps, measured
// from the middle of the row.
struct WindowCase {
    int difficulty;
    double bpm;
    int rows_per_beat;
    int row_steps;
    std::array<int, 3> w;
};

class GameWindows : public testing::TestWithParam<WindowCase> {};

TEST_P(GameWindows, FollowTheDifficultyWithSinglePrecisionRounding) {
    const WindowCase& c = GetParam();
    GameOptions options;
    options.difficulty = c.difficulty;
    Game game = make_game(chart_document(c.bpm, c.rows_per_beat, 0, {{8, "1", "0"}}), options);
    // The half-widths below are measured from row_steps / 2, so a wrong row length would make them
    // meaningless; the test stops here in that case.
    ASSERT_EQ(game.row_steps, c.row_steps);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(game.window_high[i] - game.row_steps / 2, c.w[i]) << i;
        EXPECT_EQ(game.row_steps / 2 - game.window_low[i], c.w[i]) << i;
    }
}

// A half-width is a percentage of half a row. Difficulty 0 uses 40, 85 and 90 percent, difficulty
// 1 uses 30, 80 and 85, and difficulty 2 uses 20, 70 and 80, so a higher difficulty is stricter.
// The great and good windows can round to the same width, as 7.65 and 8.1 both give 8.
INSTANTIATE_TEST_SUITE_P(Rules, GameWindows, testing::Values(
    WindowCase{1, 150, 4, 24, {4, 10, 10}},
    WindowCase{0, 150, 4, 24, {5, 10, 11}},      // 40 x 24 x 0.005 = 4.8; 85 -> 10.2; 90 -> 10.8
    WindowCase{2, 150, 4, 24, {2, 8, 10}},       // 20 -> 2.4; 70 -> 8.4; 80 -> 9.6
    WindowCase{1, 120, 2, 60, {9, 24, 25}},      // 30 x 60 x 0.005 = 9; 85 -> 25.5 rounds to even
    WindowCase{2, 100, 4, 36, {4, 13, 14}},      // 20 x 36 x 0.005 = 3.6; 70 -> 12.6; 80 -> 14.4
    WindowCase{0, 200, 4, 18, {4, 8, 8}},        // 40 x 18 -> 3.6; 85 -> 7.65; 90 -> 8.1
    WindowCase{1, 100, 1, 144, {22, 58, 61}}));  // 30 x 144 x 0.005 = 21.6

TEST(GameClock, ExactHalfProductsComeOutJustBelow) {
    // 30 x 10 x 0.005 would be 1.5 exactly; in single precision 0.005 is slightly less, so w = 1.
    GameOptions options;
    options.difficulty = 1;
    Game game = make_game(chart_document(360, 4, 0, {{8, "1", "0"}}), options);
    ASSERT_EQ(game.row_steps, 10);
    // The middle of a ten-step row is 5. Rounding an exact 1.5 to even would give 2, so a result
    // of 1 shows which product was used.
    EXPECT_EQ(game.window_high[0] - 5, 1);
}

TEST(GameClock, TheSongPositionIsASinglePrecisionProduct) {
    // At 100.3 bpm, 13998 steps after row 0 span 1403999.44 beat units exactly but 1404000 in
    // single precision, where row 390 begins (3600 units a row at four rows a beat).
    Game game = make_game(chart_document(100.3, 4, 100, simple_rows(100)));
    // The true row length is 14400 / 401.2, about 35.89 steps, rounded to 36. Counting rounded
    // rows would reach only row 388 after 13998 steps, so the row has to come from the song
    // position and not from row_steps.
    ASSERT_EQ(game.row_steps, 36);
    // The judged row looks half a row ahead.
    while (game.song_step - game.start_offset_steps < 13998 - 18) game.step();
    EXPECT_EQ(game.judged_row, 390);
    while (game.song_step - game.start_offset_steps < 13998) game.step();
    EXPECT_EQ(game.grid_row, 390);
}

TEST(GameJudging, TwoPanelRowIsJudgedAtTheLastPress) {
    Game game = make_game(chart_document(150, 4, 0, {{8, "10001", "00000"}}));
    // The step after step_until_phase is the one that runs at the phase asked for, so the press
    // queued between them is judged at that phase.
    ASSERT_TRUE(step_until_phase(game, 8, 8));
    press(game, {0});
    game.step();
    // Panel 0 alone, pressed inside the perfect window, settles nothing: the row waits until all
    // its panels are in the pressed set.
    EXPECT_EQ(game.rows[0].judged[0], kav::kNone);
    ASSERT_TRUE(step_until_phase(game, 8, 18));
    press(game, {4});
    game.step();
    EXPECT_EQ(game.rows[0].judged[0], kav::kGreat);  // phase 18 is past the perfect window (8..16)
    // The row counts once, however many panels it has.
    EXPECT_EQ(game.players[0].greats, 1);
}

TEST(GameJudging, APressWhileNoWindowIsOpenCountsOnlyAtTheNextRowsPhaseOne) {
    Game game = make_game(chart_document(150, 4, 0, {{8, "00100", "00000"}}));
    // Every grid row opens a window for row_steps - 1 steps; the step between two is closed.
    ASSERT_TRUE(step_until_phase(game, 7, 23));
    game.step();
    press(game, {2});
    game.step();  // no window: the pressed set is cleared first, then the press is added
    EXPECT_FALSE(game.window_open);
    EXPECT_EQ(game.pressed[0], 0b00100);
    game.step();  // row 8 opens at phase 1, before the good window
    EXPECT_EQ(game.phase, 1);
    // The kept press completes row 8 as soon as its window opens. Phase 1 lies below the good
    // window, which starts at 2, so an early press costs a bad and is not forgotten.
    EXPECT_EQ(game.rows[0].judged[0], kav::kBad);
}

TEST(GameJudging, PressesOnARowWithoutArrowsAreClearedWhenItsWindowCloses) {
    Game game = make_game(chart_document(150, 4, 0, {{8, "00100", "00000"}}));
    // Row 6 has no arrows, yet its window takes the press in. Were the press still there when row
    // 8 opened, that row would be judged bad at phase 1.
    ASSERT_TRUE(step_until_phase(game, 6, 5));
    press(game, {2});
    game.step();
    EXPECT_EQ(game.pressed[0], 0b00100);
    ASSERT_TRUE(step_until_phase(game, 8, 12));
    game.step();
    EXPECT_EQ(game.pressed[0], 0);
    EXPECT_EQ(game.rows[0].judged[0], kav::kNone);
}

TEST(GameJudging, PressesAccumulateWithinAnOpenWindowAndReleasesDoNotRemoveThem) {
    Game game = make_game(chart_document(150, 4, 0, {{8, "01010", "00000"}}));
    ASSERT_TRUE(step_until_phase(game, 8, 10));
    press(game, {1});
    game.step();
    // The release of lane 1 comes before lane 3 is pressed, so the two panels are never down
    // together, and the row still completes at phase 12.
    game.queue_input({game.tick, 1, false});
    game.step();
    press(game, {3});
    game.step();
    EXPECT_EQ(game.rows[0].judged[0], kav::kPerfect);
}

TEST(GameJudging, AnUnhitRowBecomesAMissWhenTheNextRowComesUnderJudgment) {
    Game game = make_game(one_player_chart(2));
    // The second arrow is on row 12, but the miss falls at the first phase of the empty row 9: any
    // following grid row closes the one before it.
    ASSERT_TRUE(step_until_phase(game, 9, 1));
    EXPECT_EQ(game.rows[0].judged[0], kav::kNone);
    game.step();
    EXPECT_EQ(game.rows[0].judged[0], kav::kMiss);
    EXPECT_EQ(game.players[0].misses, 1);
    EXPECT_EQ(game.players[0].last_judgment, kav::kMiss);
}

// Plays a one-player chart, hitting each row at `phase` or not at all (phase 0).
Game play(const std::string& document, const std::vector<int>& phases, GameOptions options = {}) {
    Game game = make_game(document, options);
    // The document is parsed a second time to learn the grid row of each arrow row. `phases` is
    // matched to these rows by index, so it must not be longer than the chart.
    std::optional<kav::Chart> chart = kav::parse_chart(document);
    for (size_t i = 0; i < phases.size(); ++i) {
        // A skipped row is not waited for. When the list ends in zeros the game is returned right
        // after the last hit, and the caller has to run the steps in which the misses happen.
        if (phases[i] == 0) continue;
        if (!step_until_phase(game, chart->rows[i].row, phases[i])) break;
        press(game, {2});
        game.step();
    }
    return game;
}

TEST(GameScore, FourPerfectsScore1000_1000_1000_2000) {
    Game game = make_game(one_player_chart(4));
    std::vector<int32_t> scores;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(step_until_phase(game, 8 + 4 * i, 12));
        press(game, {2});
        game.step();
        scores.push_back(game.players[0].score);
    }
    // The fourth perfect in a row brings 1000 for the hit and 1000 more for the combo of four.
    EXPECT_EQ(scores, (std::vector<int32_t>{1000, 2000, 3000, 5000}));
    EXPECT_EQ(game.players[0].combo, 4);
    EXPECT_EQ(game.players[0].max_combo, 4);
    // Life: 15 + 3 x 0.3 + 0.3 + 0.35 at song level 0.
    EXPECT_FLOAT_EQ(game.players[0].life, 15.0f + 0.3f + 0.3f + 0.3f + 0.3f + 0.35f);
}

TEST(GameScore, FourMissesCostTheStreakPenaltyAndTheScoreStaysAtZero) {
    GameOptions options;
    options.song_level = 3;
    Game game = play(one_player_chart(6), {12, 12, 0, 0, 0, 0}, options);
    // Arrows are 96 steps apart, so five of these gaps carry the play past the fourth miss, which
    // falls about 400 steps after the last hit.
    run_steps(game, 96 * 5);
    const Game::Player& p = game.players[0];
    EXPECT_EQ(p.misses, 4);
    EXPECT_EQ(p.score, 0);  // 2000 - 1500 x 4 - 1000 floors at 0
    const kav::LifeRow& l = kav::kLifeTable[3];
    float expected = 15.0f + l.perfect + l.perfect;
    // The misses are added one at a time in single precision, as the game meets them, instead of
    // multiplying once. The fourth miss also costs the streak length times per_streak_step.
    for (int i = 0; i < 4; ++i) expected += l.miss;
    expected += 4.0f * l.per_streak_step;
    EXPECT_FLOAT_EQ(p.life, std::max(expected, l.floor));
    EXPECT_EQ(p.miss_streak, 4);
}

TEST(GameScore, TheFourthMissAloneCostsTwoThousandFiveHundred) {
    // Twelve perfects build a score high enough to see the penalty without the floor.
    std::vector<int> phases(12, 12);
    phases.insert(phases.end(), {0, 0, 0, 0});
    Game game = play(one_player_chart(16), phases);
    const int32_t before = game.players[0].score;
    // From row 52, the twelfth hit, sixteen grid rows lead to row 68. Misses fall at rows 57, 61
    // and 65, and the fourth waits until row 69, so exactly three are counted here.
    run_steps(game, 24 * 4 * 4);
    ASSERT_EQ(game.players[0].misses, 3);
    const int32_t after_three = game.players[0].score;
    EXPECT_EQ(after_three, before - 3 * 1500);
    run_steps(game, 24 * 8);
    // The fourth miss costs the usual 1500 and a streak penalty of 1000.
    EXPECT_EQ(game.players[0].score, std::max(after_three - 2500, 0));
}

// A player can fail only when `stage` is greater than `stage_break`. Song level 0 is fixed here
// because the tests that use these options compare life with row 0 of kLifeTable.
GameOptions failing_options(int stage, int stage_break, int32_t flags = 0) {
    GameOptions options;
    options.stage = stage;
    options.stage_break = stage_break;
    options.song_level = 0;
    options.modifiers = {0, flags};
    return options;
}

TEST(GameLife, NobodyFailsUpToTheStageBreak) {
    Game game = make_game(one_player_chart(60), failing_options(1, 1));
    run_until_finished(game);
    // With no row hit, life sinks to the floor and stays there; the stage alone keeps the player
    // in, and danger does not even begin.
    EXPECT_EQ(game.players[0].life, kav::kLifeTable[0].floor);
    EXPECT_NE(game.players[0].state, kav::kFailed);
    EXPECT_FALSE(game.players[0].danger);
}

TEST(GameLife, PastTheStageBreakTheDangerTimerLetsAPlayerFail) {
    // Eight rows between arrows make the chart about 64 seconds long. The second half must outlast
    // the 600 danger frames, which are ten seconds.
    Game game = make_game(one_player_chart(80, 8), failing_options(2, 1));
    int64_t failed_at_row = -1, danger_tick = -1, failed_tick = -1, timer_at_failure = -1;
    // The step limit, 200 seconds of play, ends the loop even if the game never finishes.
    for (int i = 0; i < 240 * 200 && !game.finished(); ++i) {
        game.step();
        // The -1 marks "not seen yet", so each value is taken once, at the first step where its
        // condition holds.
        if (danger_tick < 0 && game.players[0].danger) danger_tick = game.tick;
        if (failed_at_row < 0 && game.players[0].state == kav::kFailed) {
            failed_at_row = game.grid_row;
            failed_tick = game.tick;
            timer_at_failure = game.danger_timer;
        }
    }
    ASSERT_GT(failed_at_row, 0);
    EXPECT_TRUE(game.frozen);
    // Danger begins past half the rows (normal difficulty) and must then last over 600 frames
    // (four steps each) before a miss at the floor fails the player.
    EXPECT_GT(failed_at_row, game.danger_row);
    ASSERT_GE(danger_tick, 0);
    EXPECT_GT(timer_at_failure, 600);
    EXPECT_GT(failed_tick - danger_tick, 600 * 4);
}

struct FloorCase {
    kav::Judgment judgment;
    int32_t phase;
    bool fails;
};

class GameAtTheFloor : public testing::TestWithParam<FloorCase> {};

TEST_P(GameAtTheFloor, OnlyAPerfectOrGreatSavesAPlayerWhoseDangerTimerRanOut) {
    const FloorCase& c = GetParam();
    // At 100 bpm a row is 36 steps: perfect 13..23, great 4..32, good 3..33, bad outside.
    std::vector<StepRow> steps;
    for (int i = 0; i < 20; ++i) steps.push_back({8 + i * 4, "00100", "00000"});
    Game game = make_game(chart_document(100, 4, 0, steps), failing_options(3, 1));
    ASSERT_EQ(game.row_steps, 36);
    ASSERT_TRUE(step_until_phase(game, 20, c.phase));
    ASSERT_NE(game.players[0].state, kav::kFailed);
    // Life, danger and the timer are set only after the game has reached the row, because the
    // steps before it, with three missed rows, would change them. 601 is the first value past the
    // limit of 600.
    game.players[0].life = kav::kLifeTable[0].floor;
    game.players[0].danger = true;
    game.danger_timer = 601;
    press(game, {2});
    game.step();
    // Arrows stand on rows 8, 12, 16 and 20, so row 20 is index 3. Checking the judgment first
    // makes sure the case tests what it claims to.
    ASSERT_EQ(game.rows[3].judged[0], c.judgment);
    EXPECT_EQ(game.players[0].state == kav::kFailed, c.fails);
}

// Good is only one step wider than great on each side, so 3 and 33 are the only phases that give
// it. 35 is the last step of the open window.
INSTANTIATE_TEST_SUITE_P(Rules, GameAtTheFloor, testing::Values(
    FloorCase{kav::kPerfect, 18, false}, FloorCase{kav::kGreat, 30, false},
    FloorCase{kav::kGood, 33, true}, FloorCase{kav::kBad, 35, true}));

TEST(GameLife, AtTheFloorWithTheTimerNotYetRunOutNobodyFails) {
    Game game = make_game(one_player_chart(20), failing_options(3, 1));
    // Phase 23 is past the good window, which ends at 22, so this press is bad and would fail the
    // player if the timer stood at 601. At 600 it does not, so the limit itself still counts as
    // time left.
    ASSERT_TRUE(step_until_phase(game, 20, 23));
    game.players[0].life = kav::kLifeTable[0].floor;
    game.players[0].danger = true;
    game.danger_timer = 600;
    press(game, {2});
    game.step();
    EXPECT_EQ(game.players[0].state, kav::kPlaying);
}

TEST(GameEnding, BothPlayersFailedQueuesSoundSevenAtFrameTwentyTwo) {
    std::vector<StepRow> steps;
    for (int i = 0; i < 200; ++i) steps.push_back({8 + i * 4, "00100", "00100"});
    // Stage 1 with a stage break of 0 lets both players fail, and arrows on both pads keep both of
    // them in play.
    Game game = make_game(chart_document(150, 4, 0, steps), failing_options(1, 0, 0x800 | 3));
    bool stopped = false;
    int32_t frame_of_sound = -1;
    for (int i = 0; i < 240 * 200 && !game.finished(); ++i) {
        game.step();
        if (game.take_audio_stop()) stopped = true;
        if (auto call = game.sounds.next()) {
            // These checks run for every call the queue gives out, so any other sound during the
            // play would fail the test as well.
            EXPECT_EQ(call->sound, 7);
            EXPECT_EQ(call->voice, 7);
            EXPECT_FALSE(call->loop);
            // The queue is emptied after each step, so the ending timer read here belongs to the
            // step that queued the sound.
            frame_of_sound = game.ending_timer;
        }
    }
    EXPECT_EQ(game.ending_kind, kav::kEndingFailure);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(frame_of_sound, 22);
    EXPECT_TRUE(game.finished());
    EXPECT_EQ(game.players[0].state, kav::kFailed);
    EXPECT_EQ(game.players[1].state, kav::kFailed);
    EXPECT_EQ(game.grade(0), 'F');
}

TEST(GameEnding, ClearedPlayFinishesTwoHundredFortyFramesAfterTheSongEnds) {
    std::vector<int> phases(10, 12);
    Game game = play(one_player_chart(10), phases);
    run_until_finished(game);
    EXPECT_EQ(game.ending_kind, kav::kEndingCleared);
    EXPECT_EQ(game.players[0].state, kav::kCleared);
    EXPECT_EQ(game.players[1].state, kav::kNotPlaying);
    // 240 frames are four seconds. The timer stands still at this value because the run stops once
    // the game is finished.
    EXPECT_EQ(game.ending_timer, 240);
    EXPECT_EQ(game.grade(0), 'S');
}

TEST(GameEnding, MissingMoreThanHalfTheRowsFinishesShort) {
    // Three hits and seven misses. The stage is not past the stage break, so the player cannot
    // fail and the song runs to its end.
    std::vector<int> phases = {12, 12, 12, 0, 0, 0, 0, 0, 0, 0};
    Game game = play(one_player_chart(10), phases, failing_options(1, 1));
    bool stopped_at_15 = false;
    while (!game.finished()) {
        game.step();
        // Each stop overwrites the flag, so a later stop at another frame would turn it false
        // again.
        if (game.take_audio_stop()) stopped_at_15 = game.ending_timer == 15;
    }
    EXPECT_EQ(game.ending_kind, kav::kEndingShort);
    EXPECT_EQ(game.players[0].state, kav::kShort);
    EXPECT_TRUE(stopped_at_15);
    EXPECT_TRUE(game.ending_caption);
    // A short ending lasts twice as long as a cleared one, eight seconds.
    EXPECT_EQ(game.ending_timer, 480);
}

struct GradeCase {
    int perfects, greats, goods, bads, misses, max_combo;
    kav::PlayerState state;
    char grade;
};

class GameGrades : public testing::TestWithParam<GradeCase> {};

TEST_P(GameGrades, FollowTheWeightedRatio) {
    Game game = make_game(one_player_chart(1));
    Game::Player& p = game.players[0];
    const GradeCase& c = GetParam();
    // The counts are written straight into the player, since the grade is worked out from them and
    // the state; no row has to be played.
    p.perfects = c.perfects, p.greats = c.greats, p.goods = c.goods, p.bads = c.bads, p.misses = c.misses;
    p.max_combo = c.max_combo;
    p.state = c.state;
    EXPECT_EQ(game.grade(0), c.grade);
}

// Goods add nothing to the ratio, so 98 perfects and 2 goods give 0.98. Any miss rules out an S,
// and the two rows with one miss show that the combo makes no difference. The state decides at the
// bottom: a ratio of 0.5 is a D when cleared and an F when short. With nothing judged there is no
// ratio, and the state alone gives the grade.
INSTANTIATE_TEST_SUITE_P(Rules, GameGrades, testing::Values(
    GradeCase{100, 0, 0, 0, 0, 100, kav::kCleared, 'S'},
    GradeCase{99, 0, 0, 0, 1, 0, kav::kCleared, 'A'},   // 0.98 reached, but a miss
    GradeCase{99, 0, 0, 0, 1, 99, kav::kCleared, 'A'},
    GradeCase{98, 0, 2, 0, 0, 0, kav::kCleared, 'S'},   // exactly 0.98
    GradeCase{97, 0, 3, 0, 0, 0, kav::kCleared, 'A'},
    GradeCase{80, 0, 20, 0, 0, 0, kav::kCleared, 'B'},
    GradeCase{70, 0, 30, 0, 0, 0, kav::kShort, 'C'},
    GradeCase{60, 0, 40, 0, 0, 0, kav::kShort, 'D'},
    GradeCase{50, 0, 50, 0, 0, 0, kav::kCleared, 'D'},
    GradeCase{50, 0, 50, 0, 0, 0, kav::kShort, 'F'},
    GradeCase{0, 0, 0, 0, 0, 0, kav::kCleared, 'D'},
    GradeCase{0, 0, 0, 0, 0, 0, kav::kFailed, 'F'}));

TEST(GameDemo, FinishesAtOnceWhenCoinsArriveElseAfterFiftyOneSeconds) {
    kav::CoinBox coins;
    GameOptions options;
    options.demo = true;
    options.coins = &coins;
    Game game = make_game(one_player_chart(1000), options);
    game.step();
    EXPECT_FALSE(game.finished());
    coins.coin_count = 1;
    EXPECT_TRUE(game.finished());
    // Taking the coin away makes the demo unfinished again: finished() looks at the coin box on
    // each call and keeps no memory of it.
    coins.coin_count = 0;
    // One step has already run, so this brings the total to 51 x 240 - 1, one short of the limit.
    run_steps(game, 51 * 240 - 2);
    EXPECT_FALSE(game.finished());
    game.step();
    EXPECT_TRUE(game.finished());

    coins.coins_per_credit = 0;  // free play
    Game free_play = make_game(one_player_chart(10), options);
    // With free play the demo is over before its first step. Without a coin box it only has its
    // time limit.
    EXPECT_TRUE(free_play.finished());
    options.coins = nullptr;
    Game no_box = make_game(one_player_chart(10), options);
    EXPECT_FALSE(no_box.finished());
}

TEST(GameDemo, PlaysEveryRowAndIgnoresInput) {
    GameOptions options;
    options.demo = true;
    // The demo's judgments are drawn from this seed, which keeps the count of goods the same from
    // run to run.
    options.seed = 7;
    Game game = make_game(one_player_chart(200, 2), options);
    game.queue_input({0, 2, true});
    EXPECT_TRUE(game.events.empty());
    // The last arrow is on row 406 and the song starts ten rows' worth of steps late, so 420 rows
    // are enough, while 10080 steps stay below the demo's limit of 12240.
    run_steps(game, 24 * 420);
    const Game::Player& p = game.players[0];
    EXPECT_EQ(p.perfects + p.goods, 200);
    EXPECT_EQ(p.misses, 0);
    EXPECT_GT(p.goods, 40);   // about 31 in 100
    EXPECT_LT(p.goods, 90);
    EXPECT_EQ(game.ending_kind, kav::kNoEnding);  // a demo runs no ending
}

TEST(GameInput, EventsOutsideTheTenLanesAreDropped) {
    Game game = make_game(one_player_chart(1));
    game.queue_input({0, -1, true});
    game.queue_input({0, 10, true});
    // Lane 9 is the last valid one and must be kept; it shows that the other two were dropped for
    // their lanes.
    game.queue_input({0, 9, true});
    EXPECT_EQ(game.events.size(), 1u);
}

TEST(GameCues, CameraCutsAndLightBurstsStandOnTheirRows) {
    Game game = make_game(chart_document(150, 4, 0, {{8, "00100", "00000", "100"}, {12, "00100", "00000", "001"}}));
    ASSERT_TRUE(step_until_phase(game, 8, 13));
    // The lights are cleared before each wait so that a flash from an earlier row cannot be taken
    // for this one. Row 8 comes under judgment half a row before the grid reaches it, so its cue
    // is still to come.
    game.lights = {};
    while (game.grid_row < 8) game.step();
    EXPECT_TRUE(game.lights.groups[2].active);
    EXPECT_FALSE(game.lights.groups[0].active);
    game.lights = {};
    while (game.grid_row < 12) game.step();
    EXPECT_TRUE(game.lights.groups[0].active);
    EXPECT_TRUE(game.lights.groups[1].active);
    EXPECT_FALSE(game.lights.groups[2].active);
}

// The first character of a pad is the lowest bit of the mask, so the text "10000" becomes 0b00001.
// With two players each pad fills its own mask, and in double play the right pad moves up five
// bits into player 0's, which puts its last panel at bit 9.
TEST(GameRows, PlayerAssignmentFollowsTheMode) {
    const std::string doc = chart_document(150, 4, 0, {{8, "10000", "00001"}});
    GameOptions single;
    Game a = make_game(doc, single);
    EXPECT_EQ(a.rows[0].lanes[0], 0b00001);
    EXPECT_EQ(a.rows[0].lanes[1], 0b10000);

    GameOptions dbl;
    dbl.double_play = true;
    Game b = make_game(doc, dbl);
    EXPECT_EQ(b.rows[0].lanes[0], 0b1000000001);
    EXPECT_EQ(b.rows[0].lanes[1], 0);
    EXPECT_EQ(b.players[1].state, kav::kNotPlaying);

    GameOptions solo;
    solo.solo_right = true;
    Game c = make_game(doc, solo);
    EXPECT_EQ(c.rows[0].lanes[0], 0);
    EXPECT_EQ(c.rows[0].lanes[1], 0b00001);
    EXPECT_EQ(c.players[0].state, kav::kNotPlaying);

    GameOptions battle;
    battle.modifiers = {0, 0x400 | 3};
    Game d = make_game(doc, battle);
    // With these flags player 1's mask is 0b00001, where the plain mode above gave 0b10000 for the
    // same chart.
    EXPECT_EQ(d.rows[0].lanes[1], 0b00001);
}

TEST(GameAssets, MissingArrowsMakeThePlayNotReady) {
    std::optional<kav::Chart> chart = kav::parse_chart(one_player_chart(1));
    kav::Assets assets = arrow_assets();
    assets.mark_texture_missing("arrow04");
    // The game is built directly because make_game is given no assets, and this test needs a set
    // with one arrow marked missing.
    Game game(std::move(*chart), kav::Bga{}, kav::Bga{}, assets, GameOptions{});
    EXPECT_FALSE(game.ready());
    ASSERT_FALSE(game.missing.empty());
    EXPECT_EQ(game.missing[0], "arrow04");
}

}  // namespace
