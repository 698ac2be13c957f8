#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "../support/play_harness.h"

namespace {

using namespace kav::test;

constexpr double kFrame = 1000.0 / 60.0;

// Exact music time of a grid row in the 150 bpm, 4 rows per beat charts below.
double row_ms(int row) { return (8 + 24 * row) * 1000.0 / 240.0; }

struct Press {
    double ms;
    int lane;
};

// Plays the staged chart through the C ABI with the music at the host time, pressing on time and
// releasing 40 ms later. Like the host, it hands the engine its events in time order.
void play_through(const std::vector<Press>& presses, double end_ms) {
    struct Event {
        double ms;
        int lane;
        int pressed;
    };
    std::vector<Event> events;
    for (const Press& p : presses) {
        events.push_back({p.ms, p.lane, 1});
        events.push_back({p.ms + 40, p.lane, 0});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.ms < b.ms; });
    size_t next = 0;
    for (double t = 0; t <= end_ms && !kav_finished(); t += kFrame) {
        for (; next < events.size() && events[next].ms <= t; ++next) {
            kav_input(events[next].lane, events[next].pressed, events[next].ms);
        }
        kav_frame(640, 480, t, t);
    }
}

class PlaySession : public testing::Test {
protected:
    void SetUp() override { kav::create_engine(); }

    std::string chart_ = chart_document(150, 4, 0, simple_rows(20));

    int begin(int modifiers2 = 1, int stage = 1, int demo = 0) {
        return kav_begin(0, modifiers2, 0, 0, stage, 3, 0, 42, 0.0, 0.0, demo, 0);
    }
};

TEST_F(PlaySession, APerfectPlayThroughTheCAbiGradesS) {
    ASSERT_TRUE(stage(chart_));
    ASSERT_EQ(begin(), 1);
    EXPECT_STREQ(kav_missing(), "gamescr.spr");
    EXPECT_EQ(kav_uses_player(0), 1);
    EXPECT_EQ(kav_uses_player(1), 1);
    std::vector<Press> presses;
    for (const StepRow& row : simple_rows(20)) {
        for (int lane = 0; lane < 5; ++lane) {
            if (row.left[lane] == '1') presses.push_back({row_ms(row.row), lane});
            if (row.right[lane] == '1') presses.push_back({row_ms(row.row), 5 + lane});
        }
    }
    play_through(presses, 60000);
    EXPECT_EQ(kav_finished(), 1);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(kav_tally(p, 0), 20) << p;
        EXPECT_EQ(kav_tally(p, 4), 0) << p;
        EXPECT_EQ(kav_max_combo(p), 20);
        EXPECT_EQ(kav_points(p), 20 * 1000 + 17 * 1000);
        EXPECT_EQ(kav_grade(p), 'S');
        EXPECT_EQ(kav_last_judgment(p), kav::kPerfect);
    }
    EXPECT_EQ(kav_show_results(61000), 1);
    EXPECT_EQ(kav::engine->result_players[0].grade, 'S');
    EXPECT_TRUE(kav::engine->result_players[1].played);
    EXPECT_EQ(kav::engine->session.last_grade, 1);
    EXPECT_FALSE(kav::engine->game_over);  // stage 1 of 4 in the normal mode
    ASSERT_TRUE(kav::engine->results);
    EXPECT_FALSE(kav::engine->results->skip);
    EXPECT_EQ(kav_results_finished(), 0);
    // The results count up, show the grade and finish; the play stays in its slot meanwhile.
    double t = 61000;
    for (int i = 0; i < 60 * 60 && !kav_results_finished(); ++i, t += kFrame) kav_frame(640, 480, t, -1);
    EXPECT_EQ(kav_results_finished(), 1);
    EXPECT_TRUE(kav::engine->game);
}

TEST_F(PlaySession, TheLastStageEndsTheCreditWithTheGameOverFade) {
    ASSERT_TRUE(stage(chart_));
    ASSERT_EQ(begin(), 1);
    kav::engine->session.stage = 4;
    kav::engine->game->players[0].state = kav::kCleared;
    kav::engine->game->players[0].perfects = 1;
    EXPECT_EQ(kav_show_results(0), 1);
    EXPECT_TRUE(kav::engine->game_over);
    EXPECT_EQ(kav_flow_game_over(), 1);
    ASSERT_TRUE(kav::engine->results);
    EXPECT_TRUE(kav::engine->results->ends_credit);
}

TEST_F(PlaySession, APlayerWhoNeverPressesFinishesShortOrFails) {
    std::vector<StepRow> steps = simple_rows(120);
    for (StepRow& row : steps) row.right = "00000";
    ASSERT_TRUE(stage(chart_document(150, 4, 0, steps)));
    ASSERT_EQ(kav_begin(0, 1, 0, 0, 3, 0, 0, 1, 0.0, 0.0, 0, 0), 1);  // past the stage break
    EXPECT_EQ(kav_uses_player(1), 0);
    play_through({}, 120000);
    ASSERT_EQ(kav_finished(), 1);
    const kav::Game& game = *kav::engine->game;
    EXPECT_TRUE(game.players[0].state == kav::kFailed || game.players[0].state == kav::kShort);
    EXPECT_EQ(kav_tally(0, 4), game.players[0].misses);
    EXPECT_EQ(kav_grade(0), 'F');
    EXPECT_EQ(kav_show_results(0), 0);
    EXPECT_EQ(kav::engine->game_over, true);
}

TEST_F(PlaySession, TheSecondBeginWithoutPrepareGetsNoChart) {
    ASSERT_TRUE(stage(chart_));
    EXPECT_EQ(kav_chart_track(), 1);
    ASSERT_EQ(begin(), 1);
    EXPECT_EQ(kav_chart_track(), 0);
    EXPECT_EQ(kav_uses_player(0), 1);
    ASSERT_EQ(begin(), 1);
    EXPECT_EQ(kav_uses_player(0), 0);
    EXPECT_TRUE(kav::engine->game->rows.empty());
}

TEST_F(PlaySession, MissingArrowTexturesRefuseThePlayAndNameThem) {
    ASSERT_TRUE(kav_prepare(chart_.data(), static_cast<int>(chart_.size()), kEmptyBga, 13, "", 0));
    while (const char* request = kav_next_asset()) {
        std::string key(request);
        if (key == "tex:arrow02" || key == "tex:arrow05") kav_missing_texture(key.c_str() + 4);
        else if (key.rfind("tex:", 0) == 0) kav_begin_texture(key.c_str() + 4, 16, 16);
        else kav_missing_sprite(key.c_str() + 4);
    }
    EXPECT_EQ(kav_next_asset(), nullptr);
    EXPECT_EQ(begin(), 0);
    EXPECT_STREQ(kav_missing(), "arrow02, arrow05, gamescr.spr");
    EXPECT_FALSE(kav::engine->game);
    EXPECT_EQ(kav_finished(), 0);
    EXPECT_EQ(kav_points(0), 0);
    EXPECT_EQ(kav_grade(0), 0);
}

TEST_F(PlaySession, PrepareRefusesAnInvalidSongBackgroundAndEndsThePlay) {
    ASSERT_TRUE(stage(chart_));
    ASSERT_EQ(begin(), 1);
    EXPECT_EQ(kav_prepare(chart_.data(), static_cast<int>(chart_.size()), "{", 1, kEmptyBga, 13), 0);
    EXPECT_FALSE(kav::engine->game);
    EXPECT_EQ(kav_prepare("nope", 4, kEmptyBga, 13, kEmptyBga, 13), 0);
    // An invalid game-view document only leaves the view empty.
    EXPECT_EQ(kav_prepare(chart_.data(), static_cast<int>(chart_.size()), kEmptyBga, 13, "[", 1), 1);
}

TEST_F(PlaySession, TheEnginesOwnSoundsComeBeforeThePlays) {
    ASSERT_TRUE(stage(chart_));
    ASSERT_EQ(begin(), 1);
    kav::engine->game->sounds.push(7, 7);
    kav_coin_configure(1, 0);
    kav_coin_insert();  // the coin that completes a credit: sound 21 on voice 0
    EXPECT_EQ(kav_next_sound(), 21);
    EXPECT_EQ(kav_next_sound(), 7 | 7 << KAV_SOUND_VOICE_SHIFT);
    EXPECT_EQ(kav_next_sound(), -1);
    EXPECT_TRUE(kav::engine->sounds.calls.empty());
}

TEST_F(PlaySession, BeginAlignsTheClockWithTheMusicAndTheAudioOffset) {
    ASSERT_TRUE(stage(chart_));
    kav_set_audio_offset(30);
    ASSERT_EQ(kav_begin(0, 1, 0, 0, 1, 3, 0, 42, 5000.0, 1000.0, 0, 0), 1);
    EXPECT_DOUBLE_EQ(kav::engine->clock.origin_ms, 5000.0 - (1000.0 - 30.0));
    kav_input(2, 1, kav::engine->clock.origin_ms + 100.0);
    ASSERT_EQ(kav::engine->game->events.size(), 1u);
    EXPECT_EQ(kav::engine->game->events[0].step, 24);
    // The play's clock, as the judgment reads it: the music less the audio offset.
    EXPECT_DOUBLE_EQ(kav_play_clock_ms(5000.0), 970.0);
    EXPECT_DOUBLE_EQ(kav_play_clock_ms(5250.0), 1220.0);
    kav_stop();
    EXPECT_EQ(kav_play_clock_ms(5250.0), -1);
}

// The draw list's vertices after one frame of a fresh play of `chart` at host and music time
// `ms`, drawn with the visual offset.
std::vector<kav::Vertex> frame_at(const std::string& chart, double ms, int visual_offset_ms) {
    kav::create_engine();
    kav_set_visual_offset(visual_offset_ms);
    EXPECT_TRUE(stage(chart));
    EXPECT_EQ(kav_begin(0, 1, 0, 0, 1, 3, 0, 42, 0.0, 0.0, 0, 0), 1);
    kav_frame(640, 480, ms, ms);
    return kav::engine->draw_list.vertices;
}

bool same(const std::vector<kav::Vertex>& a, const std::vector<kav::Vertex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(kav::Vertex)) == 0;
}

// A play drawn with a visual offset looks as the same play without it does that much later (or
// earlier): arrows and beat flash alike. The music and the judgment keep their time: presses on
// the chart's times are all perfect.
TEST_F(PlaySession, TheVisualOffsetMovesTheDrawingAndNotTheJudgment) {
    const struct {
        const char* name;
        int offset_ms;
        double at_ms;  // the flash of beat 1 (433 ms) is on at at_ms + offset_ms and off at at_ms
    } cases[] = {
        {"+50 ms", 50, 400},
        {"-50 ms", -50, 560},
    };
    const std::vector<StepRow> rows = simple_rows(8);
    const std::string chart = chart_document(150, 4, 0, rows);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<kav::Vertex> shifted = frame_at(chart, c.at_ms, c.offset_ms);
        const std::vector<kav::Vertex> later = frame_at(chart, c.at_ms + c.offset_ms, 0);
        const std::vector<kav::Vertex> unshifted = frame_at(chart, c.at_ms, 0);
        EXPECT_TRUE(same(shifted, later));
        EXPECT_FALSE(same(unshifted, later));

        kav::create_engine();
        kav_set_visual_offset(c.offset_ms);
        ASSERT_TRUE(stage(chart));
        ASSERT_EQ(kav_begin(0, 1, 0, 0, 1, 3, 0, 42, 0.0, 0.0, 0, 0), 1);
        std::vector<Press> presses;
        for (const StepRow& row : rows) {
            for (int lane = 0; lane < 5; ++lane) {
                if (row.left[lane] == '1') presses.push_back({row_ms(row.row), lane});
            }
        }
        play_through(presses, row_ms(rows.back().row) + 500);
        EXPECT_EQ(kav_tally(0, 0), 8);
        EXPECT_EQ(kav_last_judgment(0), kav::kPerfect);
    }
}

TEST(VisualOffsetCall, KeepsTheOffsetWithinItsRangeAndReachesARunningPlay) {
    kav::create_engine();
    const struct {
        int given, kept;
    } cases[] = {{0, 0}, {-200, -200}, {200, 200}, {201, 200}, {-1000, -200}, {37, 37}};
    for (const auto& c : cases) {
        kav_set_visual_offset(c.given);
        EXPECT_EQ(kav::engine->visual_offset_ms, c.kept) << c.given;
    }
    ASSERT_TRUE(stage(chart_document(150, 4, 0, simple_rows(4))));
    ASSERT_EQ(kav_begin(0, 1, 0, 0, 1, 3, 0, 42, 0.0, 0.0, 0, 0), 1);
    EXPECT_EQ(kav::engine->game->options.visual_offset_ms, 37);
    kav_set_visual_offset(-20);
    EXPECT_EQ(kav::engine->game->options.visual_offset_ms, -20);
}

TEST_F(PlaySession, StopEmptiesTheGameSlot) {
    ASSERT_TRUE(stage(chart_));
    ASSERT_EQ(begin(), 1);
    kav_stop();
    EXPECT_EQ(kav_uses_player(0), 0);
    EXPECT_EQ(kav_finished(), 0);
}

TEST_F(PlaySession, ADemoWithCoinsInTheBoxFinishesAtOnce) {
    ASSERT_TRUE(stage(chart_));
    ASSERT_EQ(begin(1, 1, 1), 1);
    EXPECT_EQ(kav_finished(), 0);
    kav_coin_insert();
    EXPECT_EQ(kav_finished(), 1);
}

TEST_F(PlaySession, BattleResultsShowTheCreditsSummedCounts) {
    std::vector<Press> presses;
    for (const StepRow& row : simple_rows(10)) {
        for (int lane = 0; lane < 5; ++lane) {
            if (row.left[lane] == '1') presses.push_back({row_ms(row.row), lane});
        }
    }
    const std::string battle_chart = chart_document(150, 4, 0, simple_rows(10));
    for (int stage_number = 1; stage_number <= 2; ++stage_number) {
        ASSERT_TRUE(stage(battle_chart));
        ASSERT_EQ(kav_begin(0, 0x400 | 3, 0, 0, stage_number, 3, 0, 5, 0.0, 0.0, 0, 0), 1);
        play_through(presses, 60000);
        ASSERT_EQ(kav_finished(), 1);
        kav::engine->session.mode = 4;  // the battle mode
        kav::engine->session.stage = stage_number;  // as each selection counts its stage
        ASSERT_EQ(kav_show_results(0), 1);
        ASSERT_TRUE(kav::engine->results);
        // Before the last battle stage the results are skipped; the last one shows them.
        EXPECT_EQ(kav::engine->results->skip, stage_number == 1);
        EXPECT_EQ(kav_results_finished(), stage_number == 1 ? 1 : 0);
        EXPECT_EQ(kav::engine->game_over, stage_number == 2);
        kav::engine->results.reset();  // the next selection empties the results slot
    }
    const kav::ResultPlayer& p1 = kav::engine->result_players[0];
    const kav::ResultPlayer& p2 = kav::engine->result_players[1];
    EXPECT_EQ(p1.perfect, 20);
    EXPECT_EQ(p1.max_combo, 20);
    EXPECT_EQ(p2.miss, 20);
    // Player 1 earns 20 a perfect and 10 more from the fourth on; player 2 keeps the 50 of each stage.
    EXPECT_EQ(p1.score, 2 * (50 + 10 * 20 + 7 * 10));
    EXPECT_EQ(p2.score, 2 * 50);
}

TEST(LetterCode, MapsGradesToTheirNumbers) {
    EXPECT_EQ(kav::letter_code('S'), 1);
    EXPECT_EQ(kav::letter_code('A'), 2);
    EXPECT_EQ(kav::letter_code('D'), 5);
    EXPECT_EQ(kav::letter_code('F'), 6);
    EXPECT_EQ(kav::letter_code('Z'), 6);
}

TEST(ChartMarginCall, AnswersZeroForUnknownCharts) {
    kav::create_engine();
    EXPECT_EQ(kav_chart_margin("unknown.stf"), 0);
    EXPECT_EQ(kav_chart_margin(nullptr), 0);
}

// The play's clock follows the music: each frame moves it 5 % of the way to the music position,
// or all the way when they are more than 120 ms apart, and the audio offset shifts the music.
TEST_F(PlaySession, TheClockFollowsTheMusicThroughTheFrames) {
    const struct {
        const char* name;
        int offset_ms;
        double music_lead_ms;     // music position minus the time the clock has run since its origin
        double origin_moves_ms;   // the clock's origin afterwards minus before
    } cases[] = {
        {"music 100 ms ahead: 5 ms closer", 0, 100, -5},
        {"music 100 ms behind: 5 ms closer", 0, -100, 5},
        {"music 119 ms ahead: 5 % closer", 0, 119, -5.95},
        {"music 150 ms ahead: snaps", 0, 150, -150},
        {"music 150 ms behind: snaps", 0, -150, 150},
        {"an offset as large as the lead cancels it", 40, 40, 0},
        {"an offset adds to a lag: 140 ms snaps", 40, -100, 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kav::create_engine();
        kav_set_audio_offset(c.offset_ms);
        ASSERT_TRUE(stage(chart_));
        // Music at 500 ms when the play begins at host time 2000: the clock starts where the music
        // stands, less the offset.
        ASSERT_EQ(kav_begin(0, 1, 0, 0, 1, 3, 0, 42, 2000.0, 500.0, 0, 0), 1);
        const double origin = kav::engine->clock.origin_ms;
        EXPECT_DOUBLE_EQ(origin, 2000.0 - (500.0 - c.offset_ms));
        const double now = 2100.0;
        kav_frame(640, 480, now, (now - origin) + c.music_lead_ms);
        EXPECT_NEAR(kav::engine->clock.origin_ms - origin, c.origin_moves_ms, 1e-9);
        EXPECT_EQ(kav::engine->game->tick, kav::engine->clock.steps);
        EXPECT_EQ(kav::engine->clock.steps, static_cast<int64_t>((now - kav::engine->clock.origin_ms) * 240 / 1000));
    }
}

}  // namespace
