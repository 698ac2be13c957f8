/*
 * Drives the results screen frame by frame and checks its states, its sound calls and the quads it
 * draws. Control runs from counting through waiting and grade to finished, with a game-over fade
 * in between when the credit ends. Fake assets give each sheet quad its own width and each digit a
 * known cell, so the helpers can turn a draw list back into quad indices and readable numbers.
 * Frame counts are exact and build on each other: most tests first run through the earlier states
 * with a helper, so a changed duration there fails many of them at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "screens/results_screen.h"

namespace {

using kav::DrawList;
using kav::ResultPlayer;
using kav::ResultsScreen;
using kav::SoundCall;

// The two texture ids only need to differ, as they tell sheet quads from digit quads. The second
// texture is 128 high, not 256, which matters when texture coordinates are turned back into
// texels.
constexpr uint32_t kSheet = 50, kDec2 = 60;
constexpr float kDec2Width = 256, kDec2Height = 128;

// Quad i of the sheet sits at (2i, 1000 + i), 10 + i wide and 20 high, so its width names it.
std::string sheet_sprite_text() {
    std::string text;
    char line[128];
    for (int i = 0; i < 115; ++i) {
        std::snprintf(line, sizeof line, "T sheet.ptx %d %d %d 20 0 0 %d 20\n", 2 * i, 1000 + i, 10 + i, 10 + i);
        text += line;
    }
    return text;
}

// The sprite text must describe 115 quads, since the tests look quads up by indices as high as
// 114.
kav::Assets results_assets() {
    kav::Assets assets;
    assets.set_texture("sheet", kav::Texture{kSheet, 256, 256});
    assets.set_texture("dec2", kav::Texture{kDec2, 256, 128});
    assets.set_sprite("gamescr", sheet_sprite_text());
    return assets;
}

// The first six numbers are the six rows from top to bottom, so a test sets row 0 through perfect
// and row 5 through max_combo. The score is not a counted row.
ResultPlayer player(int perfect, int great, int good, int bad, int miss, int max_combo, int score = 0,
                    char grade = 'A') {
    return ResultPlayer{true, perfect, great, good, bad, miss, max_combo, score, grade};
}

ResultPlayer absent() { return ResultPlayer{}; }

ResultsScreen screen_of(const ResultPlayer& p1, const ResultPlayer& p2, bool ends_credit = false,
                        bool battle = false) {
    return ResultsScreen(p1, p2, results_assets(), kav::ResultsOptions{.ends_credit = ends_credit, .battle = battle});
}

void run_frames(ResultsScreen& screen, int frames) {
    // A frame runs on the first of every four steps. After 4 * frames steps from a new screen
    // exactly that many frames have run, and the next step begins another one.
    for (int i = 0; i < 4 * frames; ++i) screen.step();
}

// Frames until the state changes from `state`; -1 when it has not changed after `limit`.
int frames_in_state(ResultsScreen& screen, int state, int limit = 2000) {
    // The frame that makes the change is counted too. The screen must be in the given state at the
    // call, otherwise the result is 1 after a single frame.
    for (int n = 1; n <= limit; ++n) {
        run_frames(screen, 1);
        if (screen.state != state) return n;
    }
    return -1;
}

// Runs the screen into the grade state and returns it there, at its first frame.
void run_to_grade(ResultsScreen& screen) {
    // A fatal assertion returns from the function it stands in, so a failure here ends this helper
    // but not the calling test. The large limit leaves room for long counts, as a row can take as
    // many frames as its number.
    ASSERT_GT(frames_in_state(screen, ResultsScreen::kCounting, 10000), 0);
    ASSERT_EQ(frames_in_state(screen, ResultsScreen::kWaiting), 30);
    ASSERT_EQ(screen.state, ResultsScreen::kGrade);
}

std::vector<SoundCall> calls_on(const ResultsScreen& screen, std::initializer_list<int> voices) {
    std::vector<SoundCall> out;
    for (const SoundCall& c : screen.sounds.calls) {
        if (std::find(voices.begin(), voices.end(), c.voice) != voices.end()) out.push_back(c);
    }
    return out;
}

struct Quad {
    uint32_t texture;
    float x0, y0, x1, y1;
    float sx0, sy0;  // source top-left in texels (before the half-texel inset)
    kav::Color color;
};

std::vector<Quad> quads_of(const DrawList& list) {
    std::vector<Quad> out;
    for (const kav::Batch& batch : list.batches) {
        // Texture coordinates are fractions of the texture size, so each batch needs the size of
        // its own texture to get texels back.
        const float w = batch.texture == kDec2 ? kDec2Width : 256, h = batch.texture == kDec2 ? kDec2Height : 256;
        // Six vertices make one quad as two triangles. Taking the minimum and maximum over all six
        // makes the result independent of the order in which the corners were written, while the
        // colour is taken from the first vertex alone.
        for (int64_t i = batch.first; i < batch.first + batch.count; i += 6) {
            const kav::Vertex* v = &list.vertices[static_cast<size_t>(i)];
            Quad q{batch.texture, v[0].x, v[0].y, v[0].x, v[0].y, v[0].u * w - 0.5f, v[0].v * h - 0.5f,
                   {v[0].r, v[0].g, v[0].b, v[0].a}};
            for (int k = 1; k < 6; ++k) {
                q.x0 = std::min(q.x0, v[k].x), q.x1 = std::max(q.x1, v[k].x);
                q.y0 = std::min(q.y0, v[k].y), q.y1 = std::max(q.y1, v[k].y);
                q.sx0 = std::min(q.sx0, v[k].u * w - 0.5f), q.sy0 = std::min(q.sy0, v[k].v * h - 0.5f);
            }
            out.push_back(q);
        }
    }
    return out;
}

std::vector<Quad> drawn(const ResultsScreen& screen) {
    DrawList list;
    screen.draw(list);
    return quads_of(list);
}

std::optional<Quad> sheet_quad(const std::vector<Quad>& quads, int index) {
    for (const Quad& q : quads) {
        // Widths are small whole numbers, which floats hold exactly, so plain equality works: a
        // quad 113 wide is index 103. This relies on the screen drawing sheet quads unscaled.
        if (q.texture == kSheet && q.x1 - q.x0 == 10.0f + static_cast<float>(index)) return q;
    }
    return std::nullopt;
}

std::vector<int> sheet_indices(const std::vector<Quad>& quads) {
    std::vector<int> out;
    for (const Quad& q : quads) {
        // Keeps the drawing order, so tests that compare these lists also fix the order in which
        // the quads are drawn.
        if (q.texture == kSheet) out.push_back(static_cast<int>(q.x1 - q.x0) - 10);
    }
    return out;
}

std::vector<Quad> digits_at(const std::vector<Quad>& quads, float y) {
    std::vector<Quad> out;
    for (const Quad& q : quads) {
        if (q.texture == kDec2 && q.y0 == y) out.push_back(q);
    }
    // Sorting by x gives the digits in reading order whatever order they were drawn in, and puts
    // player one's on the left before player two's.
    std::sort(out.begin(), out.end(), [](const Quad& a, const Quad& b) { return a.x0 < b.x0; });
    return out;
}

// The digit a "dec2" quad shows, given the first cell of its digit set.
int digit_of(const Quad& q, int first_cell) {
    const int cell = static_cast<int>(q.sx0) / 32 + 8 * (static_cast<int>(q.sy0) / 39);
    return cell - first_cell;
}

std::string number_at(const std::vector<Quad>& quads, float y, float x_from, float x_to, int first_cell) {
    std::string text;
    for (const Quad& q : digits_at(quads, y)) {
        // The x range picks one player, as both have digits at the same height. It includes x_from
        // but not x_to, and tests the left edge of each digit. With no digit in range the text is
        // empty.
        if (q.x0 >= x_from && q.x0 < x_to) text += static_cast<char>('0' + digit_of(q, first_cell));
    }
    return text;
}

// --- Stepping and counting ---

TEST(ResultsScreen, StartsCountingWithTheOverlayAtTick240AndFullBrightness) {
    ResultsScreen screen = screen_of(player(1, 1, 1, 1, 1, 1), absent(), true);
    EXPECT_EQ(screen.state, ResultsScreen::kCounting);
    EXPECT_EQ(screen.fade, 1.0f);
    EXPECT_EQ(screen.overlay_tick, 240);
    EXPECT_EQ(screen.overlay_brightness, 1.0f);
    EXPECT_EQ(screen.quads.size(), 115u);
    EXPECT_EQ(screen.digits.id, kDec2);
}

TEST(ResultsScreen, EveryFourthStepRunsAFrameTheFirstIncluded) {
    ResultsScreen screen = screen_of(player(50, 0, 0, 0, 0, 0), absent());
    const int expected_frames[9] = {1, 1, 1, 1, 2, 2, 2, 2, 3};
    for (int step = 0; step < 9; ++step) {
        screen.step();
        EXPECT_EQ(screen.state_frames, expected_frames[step]) << "after step " << step + 1;
    }
}

// Reveal frames count from 1, and counting_frames is the frame on which the counting state is
// left.
struct CountingCase {
    const char* name;
    ResultPlayer p1, p2;
    int reveal_frame[6];
    int counting_frames;
};

class ResultsCounting : public testing::TestWithParam<CountingCase> {};

// A row starts the next one after 21 frames, or once its number is reached if that takes longer:
// next = start + max(21, number - 1). A first row of 30 started at frame 1 lets row 1 start at 30.
// The last row ends the counting by the same rule, so 300 there gives 106 + 299 = 405.
TEST_P(ResultsCounting, RowsAppearInTurnAndCountingEndsAfterTheLastRow) {
    const CountingCase& c = GetParam();
    ResultsScreen screen = screen_of(c.p1, c.p2);
    int revealed_at[6] = {-1, -1, -1, -1, -1, -1};
    int frame = 0;
    // The bound keeps a screen that never leaves the counting from hanging the test.
    while (screen.state == ResultsScreen::kCounting && frame < 2000) {
        run_frames(screen, 1);
        ++frame;
        for (int row = 0; row < 6; ++row) {
            // Only the first sighting is stored, because the flag stays set on later frames.
            if (screen.row_started[row] && revealed_at[row] < 0) revealed_at[row] = frame;
        }
    }
    for (int row = 0; row < 6; ++row) EXPECT_EQ(revealed_at[row], c.reveal_frame[row]) << "row " << row;
    EXPECT_EQ(frame, c.counting_frames);
    EXPECT_EQ(screen.state, ResultsScreen::kWaiting);
    EXPECT_EQ(screen.counted_frames, c.counting_frames);
    EXPECT_EQ(screen.state_frames, 0);
    const std::vector<SoundCall> reveals = calls_on(screen, {1});
    ASSERT_EQ(reveals.size(), 6u);
    for (const SoundCall& s : reveals) EXPECT_EQ(s.sound, 8);
}

// OnlyPlayerTwoCounts gives player one huge numbers but marks him as not having played, so they
// must not slow any row. Where both played, the larger number decides: 40 against 25 ends at 106 +
// 39 = 145.
INSTANTIATE_TEST_SUITE_P(
    Frames, ResultsCounting,
    testing::Values(
        CountingCase{"AllZero", player(0, 0, 0, 0, 0, 0), absent(), {1, 22, 43, 64, 85, 106}, 127},
        CountingCase{"LongFirstRow", player(30, 0, 0, 0, 0, 0), absent(), {1, 30, 51, 72, 93, 114}, 135},
        CountingCase{"ShortRowsWaitTheirTurn", player(21, 5, 20, 1, 0, 3), absent(), {1, 22, 43, 64, 85, 106}, 127},
        CountingCase{"OnlyPlayerTwoCounts", {false, 500, 0, 0, 0, 0, 900, 0, 'F'}, player(0, 50, 0, 0, 0, 0),
                     {1, 22, 71, 92, 113, 134}, 155},
        CountingCase{"TheSlowerPlayerHoldsTheRow", player(0, 0, 0, 0, 0, 40), player(0, 0, 0, 0, 0, 25),
                     {1, 22, 43, 64, 85, 106}, 145},
        CountingCase{"LongLastRow", player(0, 0, 0, 0, 0, 300), absent(), {1, 22, 43, 64, 85, 106}, 405}),
    [](const testing::TestParamInfo<CountingCase>& info) { return std::string(info.param.name); });

TEST(ResultsScreen, ShownNumbersRiseOnePerFrameUpToTheirTargets) {
    ResultsScreen screen = screen_of(player(300, 0, 0, 0, 0, 0), player(5, 0, 0, 0, 0, 0));
    for (int frame = 1; frame <= 40; ++frame) {
        run_frames(screen, 1);
        EXPECT_EQ(screen.shown[0][0], frame);
        EXPECT_EQ(screen.shown[0][1], std::min(frame, 5));
    }
    // Player two reached 5 long ago, but the row is shared, so the next one still waits for player
    // one's 300.
    EXPECT_FALSE(screen.row_started[1]);
    // Row 0 completes at frame 300, the other rows follow 21 frames apart from there.
    EXPECT_EQ(frames_in_state(screen, ResultsScreen::kCounting), 300 + 5 * 21 - 40);
}

struct PressCase {
    const char* name;
    bool p1_played, p2_played;
    int presser;
    bool skips;
};

class ResultsPress : public testing::TestWithParam<PressCase> {};

TEST_P(ResultsPress, OnlyAPlayerWhoPlayedCanSkipTheCounting) {
    const PressCase& c = GetParam();
    // With 400 to count, the first row is far from done at frame 10, so leaving the counting can
    // only come from the press.
    ResultPlayer p1 = player(400, 0, 0, 0, 0, 0), p2 = player(400, 0, 0, 0, 0, 0);
    p1.played = c.p1_played;
    p2.played = c.p2_played;
    ResultsScreen screen = screen_of(p1, p2);
    run_frames(screen, 10);
    // The press only records a request; the next frame acts on it. That is why the counting ends
    // at frame 11 and not at 10.
    screen.press_center(c.presser);
    EXPECT_EQ(screen.skip_requested, c.skips);
    run_frames(screen, 1);
    if (c.skips) {
        EXPECT_EQ(screen.state, ResultsScreen::kWaiting);
        EXPECT_EQ(screen.counted_frames, 11);
    } else {
        EXPECT_EQ(screen.state, ResultsScreen::kCounting);
    }
}

INSTANTIATE_TEST_SUITE_P(Center, ResultsPress,
                         testing::Values(PressCase{"PlayerOne", true, false, 0, true},
                                         PressCase{"PlayerTwo", true, true, 1, true},
                                         PressCase{"PlayerTwoSatOut", true, false, 1, false},
                                         PressCase{"PlayerOneSatOut", false, true, 0, false}),
                         [](const testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

TEST(ResultsScreen, APressAfterTheCountingChangesNothing) {
    ResultsScreen screen = screen_of(player(0, 0, 0, 0, 0, 0), absent());
    ASSERT_EQ(frames_in_state(screen, ResultsScreen::kCounting), 127);
    screen.press_center(0);
    EXPECT_FALSE(screen.skip_requested);
}

TEST(ResultsScreen, ASkippedCountingKeepsItsNumbersWhileWaitingThenShowsTheFinalOnes) {
    ResultsScreen screen = screen_of(player(123, 0, 0, 0, 0, 0), absent());
    run_frames(screen, 9);
    // Frame 10 still raises the number before the skip takes effect, so 010 is frozen on the
    // screen through the wait. The grade state then shows the true 123, and also the last row,
    // which had not been revealed.
    screen.press_center(0);
    run_frames(screen, 1);
    ASSERT_EQ(screen.state, ResultsScreen::kWaiting);
    EXPECT_EQ(number_at(drawn(screen), 97, 73, 200, 10), "010");
    ASSERT_EQ(frames_in_state(screen, ResultsScreen::kWaiting), 30);
    EXPECT_EQ(number_at(drawn(screen), 97, 73, 200, 10), "123");
    EXPECT_EQ(number_at(drawn(screen), 340, 73, 200, 10), "000");
}

// --- Waiting, grade and fade ---

TEST(ResultsScreen, WaitingLasts30FramesThenTheGradeStartsWithSound9OnVoice2) {
    ResultsScreen screen = screen_of(player(0, 0, 0, 0, 0, 0), absent());
    ASSERT_EQ(frames_in_state(screen, ResultsScreen::kCounting), 127);
    const size_t before = screen.sounds.calls.size();
    // Stopping one frame short shows that neither the state change nor the sound comes early.
    run_frames(screen, 29);
    EXPECT_EQ(screen.state, ResultsScreen::kWaiting);
    EXPECT_EQ(screen.sounds.calls.size(), before);
    run_frames(screen, 1);
    EXPECT_EQ(screen.state, ResultsScreen::kGrade);
    EXPECT_EQ(screen.state_frames, 0);
    ASSERT_EQ(screen.sounds.calls.size(), before + 1);
    EXPECT_EQ(screen.sounds.calls.back().sound, 9);
    EXPECT_EQ(screen.sounds.calls.back().voice, 2);
}

struct EndCase {
    bool ends_credit;
    int next_state;
};

class ResultsGradeEnd : public testing::TestWithParam<EndCase> {};

TEST_P(ResultsGradeEnd, TheGradeShowsFor180Frames) {
    ResultsScreen screen = screen_of(player(0, 0, 0, 0, 0, 0), absent(), GetParam().ends_credit);
    run_to_grade(screen);
    // The state is still the grade after 180 frames and is left on the 181st, which the helper
    // counts as well.
    EXPECT_EQ(frames_in_state(screen, ResultsScreen::kGrade), 181);
    EXPECT_EQ(screen.state, GetParam().next_state);
    EXPECT_EQ(screen.state_frames, 0);
}

INSTANTIATE_TEST_SUITE_P(Credit, ResultsGradeEnd,
                         testing::Values(EndCase{false, ResultsScreen::kFinished},
                                         EndCase{true, ResultsScreen::kGameOverFade}));

struct GradeSoundCase {
    const char* name;
    ResultPlayer p1, p2;
    bool battle;
    // Flattening sound and voice into one list lets a single comparison check the values, their
    // order and that there are no extra calls.
    std::vector<int> sounds;  // pairs of sound and voice
};

class ResultsGradeSound : public testing::TestWithParam<GradeSoundCase> {};

TEST_P(ResultsGradeSound, TheSoundFollowsTheBetterOfTwoGrades) {
    const GradeSoundCase& c = GetParam();
    ResultsScreen screen = screen_of(c.p1, c.p2, false, c.battle);
    run_to_grade(screen);
    // The letter's moment is the 62nd frame of the grade state. The flag is set then in every
    // case, even where no sound is due, so it marks that the moment has passed and not that
    // something was heard.
    run_frames(screen, 61);
    EXPECT_TRUE(calls_on(screen, {3, 6}).empty());
    EXPECT_FALSE(screen.letter_played);
    run_frames(screen, 1);
    EXPECT_TRUE(screen.letter_played);
    // Another 100 frames stay within the grade state and would expose a sound that was repeated.
    run_frames(screen, 100);
    std::vector<int> got;
    for (const SoundCall& s : calls_on(screen, {3, 6})) got.insert(got.end(), {s.sound, s.voice});
    EXPECT_EQ(got, c.sounds);
}

// All counts are zero, so the counting takes its shortest 127 frames and only the letter differs
// between cases.
ResultPlayer graded(char grade) { return player(0, 0, 0, 0, 0, 0, 0, grade); }

// Two players and no battle are needed for a sound, and an S as the better grade gives none. A
// letter outside the known set, such as Z, does not beat F.
INSTANTIATE_TEST_SUITE_P(
    Letters, ResultsGradeSound,
    testing::Values(GradeSoundCase{"AAndB", graded('A'), graded('B'), false, {10, 3, 23, 6}},
                    GradeSoundCase{"DAndF", graded('F'), graded('D'), false, {13, 3, 26, 6}},
                    GradeSoundCase{"OtherLetters", graded('F'), graded('Z'), false, {14, 3, 27, 6}},
                    GradeSoundCase{"BetterIsS", graded('C'), graded('S'), false, {}},
                    GradeSoundCase{"SinglePlayer", graded('C'), absent(), false, {}},
                    GradeSoundCase{"SinglePlayerTwo", absent(), graded('B'), false, {}},
                    GradeSoundCase{"Battle", graded('A'), graded('A'), true, {}}),
    [](const testing::TestParamInfo<GradeSoundCase>& info) { return std::string(info.param.name); });

TEST(ResultsScreen, TheGameOverFadeDimsTheScreenAndThenTheOverlay) {
    ResultsScreen screen = screen_of(player(0, 0, 0, 0, 0, 0), absent(), true);
    run_to_grade(screen);
    ASSERT_EQ(frames_in_state(screen, ResultsScreen::kGrade), 181);
    ASSERT_EQ(screen.state, ResultsScreen::kGameOverFade);
    // The screen itself is black after 50 frames, since each takes 0.02 off, but the overlay keeps
    // full brightness for all 180.
    for (int n = 1; n <= 180; ++n) {
        run_frames(screen, 1);
        EXPECT_EQ(screen.overlay_tick, 240 + n);
        EXPECT_NEAR(screen.fade, std::max(1.0 - 0.02 * n, 0.0), 1e-5);
        EXPECT_EQ(screen.overlay_shown, 1.0f);
        EXPECT_EQ(screen.overlay_brightness, 1.0f);
    }
    float previous = 1.0f;
    int overlay_frames = 0;
    while (screen.state == ResultsScreen::kGameOverFade && overlay_frames < 100) {
        run_frames(screen, 1);
        ++overlay_frames;
        // The shown value trails the brightness by one frame: it is what the brightness was before
        // this frame's step. The state ends on the frame where the brightness reaches zero or
        // less, so the shown value has not yet fallen below zero by more than rounding.
        EXPECT_EQ(screen.overlay_shown, previous);
        EXPECT_NEAR(screen.overlay_brightness, previous - 0.02f, 1e-6);
        previous = screen.overlay_brightness;
    }
    EXPECT_EQ(screen.state, ResultsScreen::kFinished);
    // 0.02 has no exact float form, so fifty subtractions may end just above zero and need one
    // more frame.
    EXPECT_GE(overlay_frames, 50);
    EXPECT_LE(overlay_frames, 51);
    EXPECT_LE(screen.overlay_brightness, 0.0f);
    EXPECT_GT(screen.overlay_shown, -1e-6f);
    EXPECT_EQ(screen.overlay_tick, 240 + 180 + overlay_frames);
    EXPECT_EQ(screen.fade, 0.0f);
}

TEST(ResultsScreen, TheOverlayTickStopsAt480) {
    ResultsScreen screen = screen_of(player(0, 0, 0, 0, 0, 0), absent(), true);
    run_to_grade(screen);
    ASSERT_EQ(frames_in_state(screen, ResultsScreen::kGrade), 181);
    // A normal fade ends with the tick at about 470, short of the limit, so the test sets it by
    // hand. Twenty more frames would make 490 without the stop.
    screen.overlay_tick = 470;
    run_frames(screen, 20);
    EXPECT_EQ(screen.overlay_tick, 480);
}

TEST(ResultsScreen, TheSkipFormIsFinishedAtOnceAndDrawsNothing) {
    kav::Assets assets = results_assets();
    // The other two options are set as well, to show that skipping wins over both the battle and
    // the credit ending.
    ResultsScreen screen(player(10, 0, 0, 0, 0, 0), player(10, 0, 0, 0, 0, 0), assets,
                         kav::ResultsOptions{.ends_credit = true, .battle = true, .skip = true});
    EXPECT_EQ(screen.state, ResultsScreen::kFinished);
    EXPECT_TRUE(screen.quads.empty());
    run_frames(screen, 300);
    EXPECT_EQ(screen.state, ResultsScreen::kFinished);
    EXPECT_TRUE(screen.sounds.calls.empty());
    DrawList list;
    screen.draw(list);
    EXPECT_TRUE(list.vertices.empty());
}

// --- Drawing ---

TEST(ResultsScreen, FramePiecesSlideInFrom25PixelsAway) {
    ResultsScreen screen = screen_of(player(500, 0, 0, 0, 0, 0), absent());
    const int frames[] = {0, 1, 2, 12, 13, 14, 40};
    // From frame 1 the offset is -25 + 2 * (frame - 1), held at zero once it would turn positive:
    // frame 13 gives -1 and frame 14 gives 0.
    const float offsets[] = {-25, -25, -23, -3, -1, 0, 0};
    int done = 0;
    for (size_t i = 0; i < std::size(frames); ++i) {
        // The list holds absolute frame numbers, so only the difference from the last one is run.
        run_frames(screen, frames[i] - done);
        done = frames[i];
        const std::vector<Quad> quads = drawn(screen);
        for (int index : {103, 104, 106}) {
            ASSERT_TRUE(sheet_quad(quads, index)) << index;
            EXPECT_EQ(sheet_quad(quads, index)->y0, 1000.0f + static_cast<float>(index) + offsets[i]);
        }
        ASSERT_TRUE(sheet_quad(quads, 105));
        // This piece comes in from below, so its offset has the opposite sign. The quads from 107
        // to 114 do not move at all.
        EXPECT_EQ(sheet_quad(quads, 105)->y0, 1105.0f - offsets[i]) << "frame " << frames[i];
        for (int index = 107; index <= 114; ++index) {
            ASSERT_TRUE(sheet_quad(quads, index));
            EXPECT_EQ(sheet_quad(quads, index)->y0, 1000.0f + static_cast<float>(index));
            EXPECT_EQ(sheet_quad(quads, index)->x0, 2.0f * static_cast<float>(index));
        }
    }
}

TEST(ResultsScreen, FinalRowsShowEachNumberWithAtLeastThreeDigitsAtItsPlace) {
    ResultsScreen screen = screen_of(player(1234, 7, 56, 0, 999, 88), player(5, 60, 0, 3, 2, 1000));
    run_to_grade(screen);
    const std::vector<Quad> quads = drawn(screen);
    const float row_y[6] = {97, 145, 196, 244, 292, 340};
    const char* p1[6] = {"1234", "007", "056", "000", "999", "088"};
    const char* p2[6] = {"005", "060", "000", "003", "002", "1000"};
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(number_at(quads, row_y[row], 73, 400, 10), p1[row]) << "row " << row;
        EXPECT_EQ(number_at(quads, row_y[row], 490, 640, 10), p2[row]) << "row " << row;
        std::vector<Quad> digits = digits_at(quads, row_y[row]);
        for (const Quad& q : digits) {
            EXPECT_EQ(q.x1 - q.x0, 32.0f);
            EXPECT_EQ(q.y1 - q.y0, 39.0f);
            const float base = q.x0 < 400 ? 73.0f : 490.0f;
            // Digits are 25 apart but 32 wide, so neighbours overlap by 7. A remainder of zero
            // puts each on its player's grid, also where a fourth digit is needed.
            EXPECT_EQ(std::fmod(q.x0 - base, 25.0f), 0.0f);
        }
    }
    for (int label : {96, 97, 98, 99, 100, 101, 102}) EXPECT_TRUE(sheet_quad(quads, label)) << label;
}

TEST(ResultsScreen, RowDigitsAreCutFromCellsTenToNineteen) {
    ResultsScreen screen = screen_of(player(90, 0, 0, 0, 0, 0), absent());
    run_to_grade(screen);
    // 90 is padded to 090, so the first digit shows the 0 and the second the 9.
    const std::vector<Quad> row = digits_at(drawn(screen), 97);
    ASSERT_EQ(row.size(), 3u);
    // 0 is cell 10: column 2 of the second line; 9 is cell 19: column 3 of the third line.
    EXPECT_EQ(row[0].sx0, 64.0f);
    EXPECT_EQ(row[0].sy0, 39.0f);
    EXPECT_EQ(row[1].sx0, 96.0f);
    EXPECT_EQ(row[1].sy0, 78.0f);
}

struct ScoreCase {
    const char* name;
    ResultPlayer p1, p2;
    bool battle;
    std::vector<int> score_labels;
    std::string p1_score, p2_score;
};

class ResultsScore : public testing::TestWithParam<ScoreCase> {};

TEST_P(ResultsScore, ScoresShowAsSevenDigitsOutsideBattle) {
    const ScoreCase& c = GetParam();
    ResultsScreen screen = screen_of(c.p1, c.p2, false, c.battle);
    run_frames(screen, 1);
    const std::vector<Quad> quads = drawn(screen);
    std::vector<int> labels;
    // The labels come in drawing order, 53 for player one before 52 for player two, and a player
    // who sat out has none.
    for (int index : sheet_indices(quads)) {
        if (index == 52 || index == 53) labels.push_back(index);
    }
    EXPECT_EQ(labels, c.score_labels);
    EXPECT_EQ(number_at(quads, 420, 24, 400, 0), c.p1_score);
    EXPECT_EQ(number_at(quads, 420, 432, 640, 0), c.p2_score);
    const std::vector<Quad> digits = digits_at(quads, 420);
    for (size_t i = 0; i < digits.size(); ++i) {
        const float base = digits[i].x0 < 400 ? 24.0f : 432.0f;
        // After the sort the first seven digits belong to one player and the next seven to the
        // other, so i % 7 is the place within a score. With one player the same formula holds.
        EXPECT_EQ(digits[i].x0, base + 25.0f * static_cast<float>(i % 7));
        // Score digits are drawn 35 high, although their cells lie 39 apart in the texture.
        EXPECT_EQ(digits[i].y1 - digits[i].y0, 35.0f);
        EXPECT_EQ(digits[i].x1 - digits[i].x0, 32.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scores, ResultsScore,
    testing::Values(
        ScoreCase{"BothPlayers", player(0, 0, 0, 0, 0, 0, 1234), player(0, 0, 0, 0, 0, 0, 9876543), false, {53, 52},
                  "0001234", "9876543"},
        ScoreCase{"PlayerTwoOnly", absent(), player(0, 0, 0, 0, 0, 0, 80), false, {52}, "", "0000080"},
        ScoreCase{"Battle", player(0, 0, 0, 0, 0, 0, 5), player(0, 0, 0, 0, 0, 0, 7), true, {}, "", ""}),
    [](const testing::TestParamInfo<ScoreCase>& info) { return std::string(info.param.name); });

TEST(ResultsScreen, ScoreDigitsAreCutFromCellsZeroToNine) {
    ResultsScreen screen = screen_of(player(0, 0, 0, 0, 0, 0, 9), absent());
    // Nothing has been stepped yet: scores are complete from the start and do not count up.
    const std::vector<Quad> digits = digits_at(drawn(screen), 420);
    ASSERT_EQ(digits.size(), 7u);
    EXPECT_EQ(digits[0].sx0, 0.0f);
    EXPECT_EQ(digits[0].sy0, 0.0f);
    EXPECT_EQ(digits[6].sx0, 32.0f);  // 9: column 1 of the second line
    EXPECT_EQ(digits[6].sy0, 39.0f);
}

struct GradeQuadCase {
    char p1, p2;
    bool p1_played, p2_played;
    std::vector<int> quads;
};

class ResultsGradeQuads : public testing::TestWithParam<GradeQuadCase> {};

TEST_P(ResultsGradeQuads, EachPlayerWhoPlayedGetsItsLetterAsADarkStamp) {
    const GradeQuadCase& c = GetParam();
    ResultPlayer p1 = graded(c.p1), p2 = graded(c.p2);
    p1.played = c.p1_played;
    p2.played = c.p2_played;
    ResultsScreen screen = screen_of(p1, p2);
    run_to_grade(screen);
    const std::vector<Quad> quads = drawn(screen);
    std::vector<int> letters;
    for (int index : sheet_indices(quads)) {
        // The range takes in the battle marks 75 to 79 as well as the letters, so a mark drawn
        // here by mistake would fail the comparison.
        if (index >= 75 && index <= 92) letters.push_back(index);
    }
    EXPECT_EQ(letters, c.quads);
    for (int index : c.quads) {
        const Quad q = *sheet_quad(quads, index);
        EXPECT_EQ(q.y0, 1000.0f + static_cast<float>(index));
        EXPECT_EQ(q.color.r, 0.0f);
        EXPECT_EQ(q.color.a, 0.4f);
    }
}

// For the same letter player two's quad lies seven after player one's: A is 84 and 91, S is 85 and
// 92. An unknown letter such as X gives player one 80, which is seven before the 87 of player
// two's F.
INSTANTIATE_TEST_SUITE_P(Letters, ResultsGradeQuads,
                         testing::Values(GradeQuadCase{'S', 'A', true, true, {85, 91}},
                                         GradeQuadCase{'B', 'C', true, true, {83, 89}},
                                         GradeQuadCase{'D', 'F', true, true, {81, 87}},
                                         GradeQuadCase{'X', 'S', true, true, {80, 92}},
                                         GradeQuadCase{'A', 'A', true, false, {84}},
                                         GradeQuadCase{'A', 'C', false, true, {89}}));

struct BattleCase {
    int score1, score2;
    std::vector<int> quads;
};

class ResultsBattle : public testing::TestWithParam<BattleCase> {};

TEST_P(ResultsBattle, BattleComparesTheScoresInsteadOfGrading) {
    const BattleCase& c = GetParam();
    ResultsScreen screen =
        screen_of(player(0, 0, 0, 0, 0, 0, c.score1, 'S'), player(0, 0, 0, 0, 0, 0, c.score2, 'S'), false, true);
    run_to_grade(screen);
    std::vector<int> marks;
    for (int index : sheet_indices(drawn(screen))) {
        if (index >= 75 && index <= 92) marks.push_back(index);
    }
    EXPECT_EQ(marks, c.quads);
}

// The leader decides the pair, and the margin does not matter: 500 against 499 is enough. Equal
// scores draw the single quad 75 in place of a pair.
INSTANTIATE_TEST_SUITE_P(Scores, ResultsBattle,
                         testing::Values(BattleCase{500, 499, {77, 78}}, BattleCase{10, 2000, {79, 76}},
                                         BattleCase{300, 300, {75}}));

TEST(ResultsScreen, WhileCountingOnlyRevealedRowsShowFadingInOver20Frames) {
    ResultsScreen screen = screen_of(player(100, 0, 0, 0, 0, 0), absent());
    const int frames[] = {1, 5, 20, 21, 30};
    int done = 0;
    for (int f : frames) {
        run_frames(screen, f - done);
        done = f;
        const std::vector<Quad> quads = drawn(screen);
        const std::vector<Quad> row = digits_at(quads, 97);
        ASSERT_EQ(row.size(), 3u);
        // The row is drawn from its first frame but with alpha 0, and gains 0.05 on each later
        // one: 0.2 at frame 5, 0.95 at frame 20 and full at 21.
        const float alpha = std::min(static_cast<float>(f - 1) * 0.05f, 1.0f);
        EXPECT_FLOAT_EQ(row[0].color.a, alpha) << "frame " << f;
        EXPECT_EQ(row[0].color.r, 1.0f);
        EXPECT_EQ(sheet_quad(quads, 102)->color.a, row[0].color.a);
        // Adding 1000 and dropping the first character pads to three digits: frame 5 gives 1005
        // and then 005.
        EXPECT_EQ(number_at(quads, 97, 73, 200, 10), std::to_string(1000 + f).substr(1));
        // Row 1 cannot start before frame 100 here, so neither its digits nor its label 101 may be
        // drawn.
        EXPECT_TRUE(digits_at(quads, 145).empty());
        EXPECT_FALSE(sheet_quad(quads, 101));
    }
}

TEST(ResultsScreen, WhileWaitingTheRowsKeepTheAlphaTheyReachedByTheEndOfCounting) {
    ResultsScreen screen = screen_of(player(0, 0, 0, 0, 0, 0), absent());
    run_frames(screen, 30);  // row 1 revealed at frame 22
    screen.press_center(0);
    run_frames(screen, 1);
    ASSERT_EQ(screen.state, ResultsScreen::kWaiting);
    run_frames(screen, 20);
    const std::vector<Quad> quads = drawn(screen);
    EXPECT_EQ(digits_at(quads, 97)[0].color.a, 1.0f);
    // Row 1 was revealed at frame 22 and the counting ended at 31, which makes nine steps of
    // fading. The 20 frames of waiting add nothing.
    EXPECT_FLOAT_EQ(digits_at(quads, 145)[0].color.a, 9 * 0.05f);
    EXPECT_TRUE(digits_at(quads, 196).empty());
}

TEST(ResultsScreen, APlayerWhoDidNotPlayGetsNoNumbers) {
    ResultsScreen screen = screen_of(absent(), player(3, 3, 3, 3, 3, 3, 3));
    run_to_grade(screen);
    const std::vector<Quad> quads = drawn(screen);
    for (float y : {97.0f, 145.0f, 196.0f, 244.0f, 292.0f, 340.0f}) {
        // The range starts at 0 so that digits anywhere on player one's side would be noticed.
        EXPECT_EQ(number_at(quads, y, 0, 400, 10), "");
        EXPECT_EQ(number_at(quads, y, 490, 640, 10), "003");
    }
}

TEST(ResultsScreen, TheWholeScreenDimsWithTheFade) {
    ResultsScreen screen = screen_of(player(0, 0, 0, 0, 0, 0, 10), absent(), true);
    run_to_grade(screen);
    ASSERT_EQ(frames_in_state(screen, ResultsScreen::kGrade), 181);
    EXPECT_EQ(sheet_quad(drawn(screen), 110)->color.r, 1.0f);
    run_frames(screen, 10);
    const std::vector<Quad> quads = drawn(screen);
    for (int index : {110, 103, 102, 53}) {
        ASSERT_TRUE(sheet_quad(quads, index)) << index;
        // Ten frames at 0.02 leave 0.8. The fade multiplies the colour and leaves alpha alone, so
        // quads turn darker and not transparent.
        EXPECT_NEAR(sheet_quad(quads, index)->color.g, 0.8f, 1e-5) << index;
        EXPECT_EQ(sheet_quad(quads, index)->color.a, 1.0f) << index;
    }
    EXPECT_NEAR(digits_at(quads, 97)[0].color.b, 0.8f, 1e-5);
    // The grade letter is black already, so its alpha is the only value left to check.
    EXPECT_EQ(sheet_quad(quads, 84)->color.a, 0.4f);
    while (screen.state != ResultsScreen::kFinished) run_frames(screen, 1);
    EXPECT_EQ(sheet_quad(drawn(screen), 110)->color.r, 0.0f);
}

TEST(ResultsScreen, AFinishedScreenWithoutTheCreditEndingStaysBright) {
    ResultsScreen screen = screen_of(player(0, 0, 0, 0, 0, 0), absent(), false);
    run_to_grade(screen);
    ASSERT_EQ(frames_in_state(screen, ResultsScreen::kGrade), 181);
    ASSERT_EQ(screen.state, ResultsScreen::kFinished);
    // Without the credit ending the grade goes straight to finished, so the fade never starts and
    // the last picture keeps full colour.
    EXPECT_EQ(sheet_quad(drawn(screen), 110)->color.r, 1.0f);
}

}  // namespace
