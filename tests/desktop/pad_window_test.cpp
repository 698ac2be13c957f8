// Dance pads as SDL's virtual pads in the real game loop: two identical pads plugged in, the first
// pulled out and plugged in again in the attract loop, then a credit for two players on them
// without a key: coins, both starts, the help, the mode and the song chosen and every arrow of
// both players stepped.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <thread>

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

}  // namespace
