// A whole credit through the C ABI, as the host drives it: attract, start, selection, a cleared
// stage with its results, the next selection, a stage played badly, the end of the credit.
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/play_harness.h"

namespace {

using namespace kav::test;

constexpr double kFrame = 1000.0 / 60.0;
constexpr const char* kStageCfg =
    "OFFSET 0 4 8 8\nTRACK 1 song1 title1\nTRACK 2 song2 title2\n"
    "MODE_NAME NORMAL\nSONG_NUM\nSONG 3 1 song1\nSONG 4 2 song2\nSONG_NUM\nSONG 3 1 song1\nSONG 4 2 song2\n";

struct Host {
    double now = 0;

    void frames(int n, double music = -1) {
        for (int i = 0; i < n; ++i, now += kFrame) kav_frame(640, 480, now, music);
    }
    // Runs frames until the call gives a non-zero value; returns it, or 0 after the limit.
    template <typename F>
    int until(F call, int limit) {
        for (int i = 0; i < limit; ++i, now += kFrame) {
            if (int v = call()) return v;
            kav_frame(640, 480, now, -1);
        }
        return 0;
    }
};

// The selection's events until it asks for the play (event 6); the title step is answered.
bool select_a_song(Host& host) {
    for (int i = 0; i < 60 * 120; ++i) {
        const int event = kav_select_event();
        if (event == 6) return true;
        if (event == 5) {
            kav_select_request_title();
            answer_requests();
            kav_select_title_ready();
        }
        host.frames(1);
    }
    return false;
}

// Plays the staged chart from music time 0, pressing every arrow of player 1 on time when asked.
void play(Host& host, const std::vector<StepRow>& rows, bool press) {
    const double start = host.now;
    std::vector<std::pair<double, int>> presses;
    if (press) {
        for (const StepRow& row : rows) {
            for (int lane = 0; lane < 5; ++lane) {
                if (row.left[lane] == '1') presses.push_back({(8 + 24 * row.row) * 1000.0 / 240.0, lane});
            }
        }
    }
    size_t next = 0;
    for (int i = 0; i < 60 * 120 && !kav_finished(); ++i) {
        const double music = host.now - start;
        for (; next < presses.size() && presses[next].first <= music; ++next) {
            kav_input(presses[next].second, 1, start + presses[next].first);
        }
        kav_frame(640, 480, host.now, music);
        host.now += kFrame;
    }
}

TEST(CreditFlow, ACreditRunsFromTheAttractToTheEndOfTheCredit) {
    kav::create_engine();
    const int32_t machine[] = {0, 1, 1, 0, 0, 0, 2, 2, 0, 0, 0, 0};  // no help, free play, two stages
    kav_settings_load_values(machine, 12);
    kav_coin_configure(kav_settings_get(5), 0);
    Host host;
    const std::string empty = "{\"layers\":[]}";
    const std::string cfg = kStageCfg;
    ASSERT_EQ(kav_attract_prepare(empty.data(), int(empty.size()), empty.data(), int(empty.size())), 1);
    ASSERT_EQ(kav_flow_prepare(cfg.data(), int(cfg.size()), empty.data(), int(empty.size()), empty.data(),
                               int(empty.size()), empty.data(), int(empty.size()), empty.data(), int(empty.size())),
              1);
    answer_requests();
    kav_attract_begin(host.now);

    // Free play: the title comes at once; player 1 starts and presses again to go.
    host.frames(2);
    kav_input(2, 1, host.now);
    host.frames(2);
    kav_input(2, 1, host.now);
    ASSERT_EQ(host.until([] { return kav_attract_event() == 4 ? 4 : 0; }, 60), 4);
    kav_flow_new_credit(kav_attract_players());
    EXPECT_EQ(kav_select_players(), 1);

    // A single player's chart: the right pad has no arrows, so only player 1 plays.
    std::vector<StepRow> rows = simple_rows(12);
    for (StepRow& row : rows) row.right = "00000";
    for (int stage = 1; stage <= 2; ++stage) {
        kav_select_begin(host.now);
        EXPECT_EQ(kav_flow_stage(), stage);
        ASSERT_TRUE(select_a_song(host)) << stage;
        // Nobody chose: the timers took mode 0 and the first slot.
        EXPECT_EQ(kav_select_mode(), 0);
        EXPECT_STREQ(kav_select_text(0), "song1_1");
        EXPECT_STREQ(kav_select_text(1), "song1");
        EXPECT_EQ(kav_select_cd(), 1);
        EXPECT_EQ(kav_select_play_players(), 1);
        const int players = kav_select_play_players(), flags = kav_select_flag();
        kav_select_end();

        ASSERT_TRUE(kav::test::stage(chart_document(150, 4, 0, rows)));
        ASSERT_EQ(kav_begin(kav_select_word(0), players | kav_select_word(1) | flags, 0, 0, kav_flow_stage(),
                            kav_select_level(), 0, 1, host.now, 0, 0, 0),
                  1);
        play(host, rows, stage == 1);  // the first stage played perfectly, the second not at all
        ASSERT_EQ(kav_finished(), 1);
        if (stage == 1) {
            EXPECT_EQ(kav_grade(0), 'S');
            ASSERT_EQ(kav_show_results(host.now), 1);
            EXPECT_EQ(kav_flow_game_over(), 0);
            EXPECT_EQ(host.until([] { return kav_results_finished(); }, 60 * 60), 1);
        } else {
            EXPECT_EQ(kav_grade(0), 'F');
            EXPECT_EQ(kav_show_results(host.now), 0);  // nobody cleared: no results, the credit is over
            EXPECT_EQ(kav_flow_game_over(), 1);
        }
    }
    EXPECT_EQ(kav::engine->session.last_grade, 1);
    kav_flow_to_attract(host.now);
    EXPECT_FALSE(kav::engine->game);
    EXPECT_TRUE(kav::engine->attract);
}

}  // namespace
