// Dance pads as SDL's virtual pads in the real game loop: two identical pads plugged in, the first
// pulled out and plugged in again in the attract loop, then a credit for two players on them
// without a key: coins, both starts, the help, the mode and the song chosen and every arrow of
// both players stepped. And a pad whose kernel events the game reads, stepping a credit while
// every frame is slow.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>

#include "audio_tap.h"
#include "game_window.h"
#include "pad_player.h"
#include "virtual_pads.h"

namespace {

using namespace kav::test;
namespace fs = std::filesystem;

// The default pad map: buttons 1 to 5 are the down-left, up-left, center, up-right and down-right
// panels, button 9 the coin.
constexpr int kUpLeft = 2, kCenter = 3, kCoin = 9;

struct Tallies {
    int perfect = 0, great = 0, good = 0, bad = 0, miss = 0;
    int hits() const { return perfect + great + good; }
};

class PadWindow : public GameWindow {
protected:
    // The players' tallies of the last play, which the program prints in its log as it ends.
    std::optional<std::array<Tallies, 2>> tallies() const {
        const std::string log = run_command("grep '^tallies' '" + (home_ / "game.log").string() + "' | tail -n 1");
        std::array<Tallies, 2> t;
        const int read = std::sscanf(log.c_str(), "tallies P1 %d %d %d %d %d P2 %d %d %d %d %d", &t[0].perfect, &t[0].great,
                                     &t[0].good, &t[0].bad, &t[0].miss, &t[1].perfect, &t[1].great, &t[1].good, &t[1].bad,
                                     &t[1].miss);
        if (read != 10) return std::nullopt;
        return t;
    }
};

TEST_F(PadWindow, TwoPlayersOnTwoIdenticalPadsOneOfThemPluggedInAgainPlayACreditWithoutAKey) {
    extract_library();
    // Both players in, the song's chart for two pads.
    const std::vector<ChartStep> chart = chart_steps(home_ / "solvane-2nd" / "library" / "charts" / "song1_2.json");
    ASSERT_GT(chart.size(), 20u);
    const auto rows_of = [&](std::string ChartStep::*pad) {
        return static_cast<int>(std::count_if(chart.begin(), chart.end(), [&](const ChartStep& step) {
            return (step.*pad).find('1') != std::string::npos;
        }));
    };
    const std::array<int, 2> rows = {rows_of(&ChartStep::panels), rows_of(&ChartStep::right_panels)};
    ASSERT_GT(rows[0], 10);
    ASSERT_GT(rows[1], 10);
    AudioTap tap(home_ / "sound.pipe");
    ASSERT_TRUE(tap.listening());
    VirtualPads pads(home_ / "pads.pipe");
    const std::string window = start_mode(pads.mode("--play"), tap.environment(), VirtualPads::program());
    ASSERT_FALSE(window.empty()) << run_command("cat '" + (home_ / "game.log").string() + "'");
    ASSERT_TRUE(pads.connect());
    pads.send("attach");
    pads.send("attach");
    const fs::path logo = wait_for(window, "pads-logo", 30000, bright);
    ASSERT_FALSE(logo.empty());

    // The first pad is pulled out and plugged in again: it comes back as pad 1, the program's
    // third, while the second stays pad 2.
    pads.send("detach 1");
    pads.send("attach");
    constexpr int kFirst = 3, kSecond = 2;

    // Ten coins on the first pad make two credits; its center step starts the credit and the
    // second pad's center, straight after, joins it.
    for (int coin = 0; coin < 10; ++coin) pads.tap(kFirst, kCoin);
    // The title with the start prompt, which keeps moving.
    const fs::path title = wait_for(window, "pads-title", 20000, [&](const fs::path& p) {
        return bright(p) && !scan_lines(p) && difference(logo, p, kWhole) > 0.05;
    });
    ASSERT_FALSE(title.empty()) << "the pad's coins were not taken";
    pads.tap(kFirst, kCenter);
    pads.tap(kSecond, kCenter);
    const fs::path help = wait_for_screen(window, "pads-help", title, 0.05);
    ASSERT_FALSE(help.empty());
    pads.tap(kFirst, kCenter);
    const fs::path modes = wait_for_screen(window, "pads-modes", help, 0.05);
    ASSERT_FALSE(modes.empty());
    pads.tap(kFirst, kUpLeft);
    pads.tap(kFirst, kUpLeft);
    const fs::path songs = wait_for_screen(window, "pads-songs", modes, 0.02);
    ASSERT_FALSE(songs.empty());
    pads.tap(kFirst, kUpLeft);
    pads.tap(kFirst, kUpLeft);
    const double chosen = AudioTap::now_ms();
    const std::optional<int64_t> music = tap.sound_start_after(chosen, 4096, 30000);
    ASSERT_TRUE(music.has_value()) << "no play began";

    // Each player steps his own arrows on his own pad.
    std::vector<double> lateness;
    const int made = follow_chart(chart, tap, *music, 0, lateness, [&](const ChartStep& step, bool down) {
        for (const auto& [pad, panels] : {std::pair{kFirst, step.panels}, std::pair{kSecond, step.right_panels}}) {
            for (int panel = 0; panel < 5; ++panel) {
                if (panels[static_cast<size_t>(panel)] != '1') continue;
                pads.send((down ? "press " : "release ") + std::to_string(pad) + " " + std::to_string(panel + 1));
            }
        }
    });
    EXPECT_EQ(made, static_cast<int>(chart.size()));
    const fs::path results = wait_for(window, "pads-results", 60000, results_shown);
    ASSERT_FALSE(results.empty()) << "the stepped stage was not cleared";
    key(window, "Escape");
    ASSERT_EQ(wait_for_exit(5000), 1);
    const std::optional<std::array<Tallies, 2>> counted = tallies();
    ASSERT_TRUE(counted.has_value()) << run_command("cat '" + (home_ / "game.log").string() + "'");
    for (int player = 0; player < 2; ++player) {
        const Tallies& t = (*counted)[static_cast<size_t>(player)];
        EXPECT_GE(t.hits(), rows[static_cast<size_t>(player)] * 9 / 10) << "player " << player + 1;
        EXPECT_LE(t.miss + t.bad, rows[static_cast<size_t>(player)] / 10) << "player " << player + 1;
    }
    // For the record: how long the steps took to reach the game's event queue.
    std::printf("%s", run_command("grep '^virtual-pads:' '" + (home_ / "game.log").string() + "'").c_str());
}

// How much later than it was made the game timed each change of a pad's buttons, from the
// "pad-made" lines of the virtual pads and the "pad-edge" lines of the game in its log (pad 1
// only), in order per button and state; and the timings the game named.
struct StepTimes {
    std::vector<double> lateness_ms;
    std::vector<std::string> changes;    // beside each lateness: which change, made and timed when
    std::map<std::string, int> timings;  // "kernel", "read", "debounced"
    std::string not_kernel;              // the lines of edges timed otherwise
    int unmatched = 0;
};

StepTimes step_times(const std::string& log) {
    std::map<std::tuple<int, std::string>, std::vector<double>> made, given;
    StepTimes out;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        char state[8] = {}, timing[16] = {};
        int pad = 0, button = 0;
        double at = 0;
        if (std::sscanf(line.c_str(), "pad-made %d %d %7s %lf", &pad, &button, state, &at) == 4 && pad == 1) {
            made[{button, state}].push_back(at);
        } else if (std::sscanf(line.c_str(), "pad-edge P%d B%d %7s %lf %15s", &pad, &button, state, &at, timing) == 5 && pad == 1) {
            given[{button, state}].push_back(at);
            ++out.timings[timing];
            if (std::string(timing) != "kernel") out.not_kernel += line + "\n";
        }
    }
    for (const auto& [input, times] : made) {
        const std::vector<double>& got = given[input];
        for (size_t i = 0; i < times.size() && i < got.size(); ++i) {
            out.lateness_ms.push_back(got[i] - times[i]);
            char change[96];
            std::snprintf(change, sizeof change, "button %d %s #%zu, made at %.3f, timed at %.3f", std::get<0>(input),
                          std::get<1>(input).c_str(), i + 1, times[i], got[i]);
            out.changes.push_back(change);
        }
        out.unmatched += static_cast<int>(std::max(times.size(), got.size()) - std::min(times.size(), got.size()));
    }
    return out;
}

TEST_F(PadWindow, WithEveryFrameSlowAPadReadFromItsEventStreamIsJudgedWhenEachStepWasMade) {
    extract_library();
    const std::vector<ChartStep> chart = chart_steps(home_ / "solvane-2nd" / "library" / "charts" / "song1_1.json");
    ASSERT_GT(chart.size(), 20u);
    AudioTap tap(home_ / "sound.pipe");
    ASSERT_TRUE(tap.listening());
    VirtualPads pads(home_ / "pads.pipe");
    // 30 ms more for every frame: a step read by the loop would be up to 30 ms late.
    const std::string window = start_mode(pads.mode("--play"), tap.environment() + "SOLVANE_SLOW_FRAMES=30 SOLVANE_PAD_TIMES=1 ",
                                          VirtualPads::program());
    ASSERT_FALSE(window.empty()) << run_command("cat '" + (home_ / "game.log").string() + "'");
    ASSERT_TRUE(pads.connect());
    pads.send("attach timed");
    const fs::path logo = wait_for(window, "timed-logo", 30000, bright);
    ASSERT_FALSE(logo.empty());
    for (int coin = 0; coin < 5; ++coin) pads.tap(1, kCoin);
    const fs::path title = wait_for(window, "timed-title", 20000, [&](const fs::path& p) {
        return bright(p) && !scan_lines(p) && difference(logo, p, kWhole) > 0.05;
    });
    ASSERT_FALSE(title.empty()) << "the pad's coins were not taken";
    pads.tap(1, kCenter);
    const fs::path help = wait_for_screen(window, "timed-help", title, 0.05);
    ASSERT_FALSE(help.empty());
    pads.tap(1, kCenter);
    const fs::path modes = wait_for_screen(window, "timed-modes", help, 0.05);
    ASSERT_FALSE(modes.empty());
    pads.tap(1, kUpLeft);
    pads.tap(1, kUpLeft);
    const fs::path songs = wait_for_screen(window, "timed-songs", modes, 0.02);
    ASSERT_FALSE(songs.empty());
    pads.tap(1, kUpLeft);
    pads.tap(1, kUpLeft);
    const std::optional<int64_t> music = tap.sound_start_after(AudioTap::now_ms(), 4096, 30000);
    ASSERT_TRUE(music.has_value()) << "no play began";
    std::vector<double> lateness;
    const int made = follow_chart(chart, tap, *music, 0, lateness, [&](const ChartStep& step, bool down) {
        for (int panel = 0; panel < 5; ++panel) {
            if (step.panels[static_cast<size_t>(panel)] == '1') pads.send((down ? "press 1 " : "release 1 ") + std::to_string(panel + 1));
        }
    });
    EXPECT_EQ(made, static_cast<int>(chart.size()));
    const fs::path results = wait_for(window, "timed-results", 60000, results_shown);
    ASSERT_FALSE(results.empty()) << "the stepped stage was not cleared";
    key(window, "Escape");
    ASSERT_EQ(wait_for_exit(5000), 1);

    const std::string log = run_command("cat '" + (home_ / "game.log").string() + "'");
    EXPECT_NE(log.find("): steps timed by the kernel as they arrive (" + (home_ / "pads.pipe").string() + ".pad1)."), std::string::npos) << log;
    StepTimes times = step_times(log);
    // Five coins, two center steps, four choices and every arrow, pressed and released.
    EXPECT_GE(times.lateness_ms.size(), 2 * (chart.size() + 11));
    EXPECT_EQ(times.unmatched, 0);
    EXPECT_EQ(times.timings["kernel"], static_cast<int>(times.lateness_ms.size())) << "timed otherwise:\n" << times.not_kernel;
    const auto worst = std::max_element(times.lateness_ms.begin(), times.lateness_ms.end(),
                                        [](double a, double b) { return std::abs(a) < std::abs(b); });
    ASSERT_NE(worst, times.lateness_ms.end());
    const size_t at = static_cast<size_t>(worst - times.lateness_ms.begin());
    EXPECT_LT(std::abs(*worst), 1.0) << "a step was timed " << *worst << " ms from when it was made: " << times.changes[at]
                                     << "\n" << log;
    const std::optional<std::array<Tallies, 2>> counted = tallies();
    ASSERT_TRUE(counted.has_value()) << log;
    const int rows = static_cast<int>(chart.size());
    EXPECT_GE((*counted)[0].hits(), rows * 9 / 10);
    EXPECT_LE((*counted)[0].miss + (*counted)[0].bad, rows / 10);
}

}  // namespace
