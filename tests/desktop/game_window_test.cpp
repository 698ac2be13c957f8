// The game as a user meets it: `solvane --play` in a real window on a private X server, on a
// library extracted from the synthetic disc, driven with xdotool and photographed with import.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "game_disc.h"
#include "xvfb.h"

namespace {

namespace fs = std::filesystem;
using kav::test::run_command;

fs::path shots() {
    const fs::path folder = fs::path(KAV_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    return folder;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Mean brightness (0..1) of a region of a picture, measured by ImageMagick.
double mean_of(const fs::path& picture, const std::string& crop = "") {
    const std::string region = crop.empty() ? "" : " -crop " + crop + " +repage";
    const std::string out = run_command("/usr/bin/convert '" + picture.string() + "'" + region + " -format '%[fx:mean]' info:");
    return out.empty() ? -1 : std::stod(out);
}

// How different two pictures are: the mean absolute error, 0 for identical pictures.
double difference(const fs::path& a, const fs::path& b, const std::string& crop) {
    const std::string out = run_command("/usr/bin/convert '" + a.string() + "' '" + b.string() + "' -crop " + crop +
                                        " +repage -compose difference -composite -format '%[fx:mean]' info:");
    return out.empty() ? -1 : std::stod(out);
}

// Regions of the 960 x 720 window: the whole of it, the upper play field where arrows scroll, and
// player 1's start prompt, which shows only while a credit is there to start with.
const std::string kWhole = "960x720+0+0";
const std::string kPlayField = "960x500+0+0";
const std::string kStartPrompt = "150x45+155+578";

// Differences between two pictures half a second apart: a still screen changes less than kStill,
// scrolling arrows more than kMoving.
constexpr double kStill = 0.008;
constexpr double kMoving = 0.012;

bool bright(const fs::path& picture) { return mean_of(picture) > 0.15; }

// The intro's scan lines: game row 1 is window row 2 at 960 x 720.
bool scan_lines(const fs::path& picture) { return mean_of(picture, "960x1+0+2") < 0.05 && mean_of(picture) > 0.05; }

class GameWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        home_ = kav::test::make_temp_folder("solvane-play");
        env_ = "DISPLAY=" + x_.display() + " XDG_DATA_HOME='" + home_.string() + "' SDL_AUDIODRIVER=dummy ";
    }
    void TearDown() override { fs::remove_all(home_); }

    void extract_library() {
        const fs::path disc = kav::test::game_disc();
        int status = -1;
        run_command(env_ + "'" + KAV_BINARY_DIR + "/solvane' --extract '" + disc.string() + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
    }

    // Starts the game in the background; returns the window id once it shows.
    std::string start_game() {
        run_command(env_ + "sh -c \"'" + std::string(KAV_BINARY_DIR) + "/solvane' --play > '" + (home_ / "game.log").string() +
                    "' 2>&1; echo \\$? > '" + (home_ / "status").string() + "'\" > /dev/null 2>&1 &");
        for (int i = 0; i < 100; ++i) {
            const std::string id = run_command(env_ + "xdotool search --name '^Solvane: 2nd Reimplementation$' 2>/dev/null");
            if (!id.empty()) return id.substr(0, id.find('\n'));
            sleep_ms(100);
        }
        return {};
    }

    fs::path shot(const std::string& window, const std::string& name) {
        const fs::path file = shots() / (name + ".png");
        run_command(env_ + "/usr/bin/import -window " + window + " '" + file.string() + "'");
        return file;
    }

    // Photographs the window until the picture shows what `ready` looks for; empty when the time is
    // up first. The screens follow the game's clock, which a busy machine slows, so no test waits a
    // fixed time for a screen.
    fs::path wait_for(const std::string& window, const std::string& name, int timeout_ms,
                      const std::function<bool(const fs::path&)>& ready) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        do {
            const fs::path picture = shot(window, name);
            if (ready(picture)) return picture;
            sleep_ms(200);
        } while (std::chrono::steady_clock::now() < end);
        return {};
    }

    // How much the play field changes over the half second after `picture`.
    double motion(const std::string& window, const fs::path& picture, const std::string& later_name) {
        sleep_ms(500);
        return difference(picture, shot(window, later_name), kPlayField);
    }

    void key(const std::string& window, const std::string& keys) {
        run_command(env_ + "xdotool key --delay 60 --window " + window + " " + keys);
    }

    // The game's exit status once it ended, -1 while it runs after the wait.
    int wait_for_exit(int ms) {
        for (int waited = 0; waited < ms; waited += 100) {
            if (fs::exists(home_ / "status")) {
                sleep_ms(100);
                return std::stoi(run_command("cat '" + (home_ / "status").string() + "'"));
            }
            sleep_ms(100);
        }
        return -1;
    }

    kav::test::Xvfb x_;
    fs::path home_;
    std::string env_;
};

TEST_F(GameWindow, WithoutALibraryTheGameSaysSoAndFails) {
    int status = -1;
    const std::string out = run_command(env_ + "timeout 20 '" + KAV_BINARY_DIR + "/solvane' --play 2>&1", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.rfind("The game has not been extracted yet.", 0), 0u) << out;
}

TEST_F(GameWindow, TheAttractCycleRunsDemoPlaysAndCountsCoins) {
    extract_library();
    const std::string window = start_game();
    ASSERT_FALSE(window.empty()) << run_command("cat '" + (home_ / "game.log").string() + "'");

    // The library's pictures load before the first frame: then the logo's picture, not a black window.
    ASSERT_FALSE(wait_for(window, "attract-logo", 30000, bright).empty());
    ASSERT_FALSE(wait_for(window, "attract-intro", 40000, scan_lines).empty());
    const fs::path title = wait_for(window, "attract-title", 40000, [&](const fs::path& p) {
        return bright(p) && !scan_lines(p) && motion(window, p, "attract-title-later") < kStill;
    });
    ASSERT_FALSE(title.empty());

    // Arrows scroll over the play field, steadily, unlike a fade.
    ASSERT_FALSE(wait_for(window, "attract-demo-1", 60000, [&](const fs::path& p) {
                     return bright(p) && !scan_lines(p) && motion(window, p, "attract-demo-2") > kMoving &&
                            motion(window, shots() / "attract-demo-2.png", "attract-demo-3") > kMoving;
                 }).empty());

    // Five coins make one credit: the title comes back with the start prompt on it.
    key(window, "5 5 5 5 5");
    const fs::path credit = wait_for(window, "attract-credit", 15000, [&](const fs::path& p) {
        return difference(title, p, kWhole) < 0.05 && difference(title, p, kStartPrompt) > 0.05;
    });
    ASSERT_FALSE(credit.empty());

    // Player 1 starts and presses again: the credit begins with the help animation.
    key(window, "s");
    sleep_ms(300);
    key(window, "s");
    EXPECT_FALSE(wait_for(window, "help", 15000, [&](const fs::path& p) {
                     return bright(p) && difference(credit, p, kWhole) > 0.05 &&
                            motion(window, p, "help-later") < kStill;
                 }).empty());

    key(window, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
}

TEST_F(GameWindow, AMissingLogoAnimationIsFatal) {
    extract_library();
    fs::remove(home_ / "solvane-2nd" / "library" / "bga" / "vertanix.json");
    int status = -1;
    const std::string out = run_command(env_ + "timeout 30 '" + KAV_BINARY_DIR + "/solvane' --play 2>&1", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("The game could not start: bga:vertanix is not in the library."), std::string::npos) << out;
}

TEST_F(GameWindow, MissingSelectionDocumentsLeaveTheAttractRunning) {
    extract_library();
    fs::remove(home_ / "solvane-2nd" / "library" / "bga" / "cdsel.json");
    const std::string window = start_game();
    ASSERT_FALSE(window.empty());
    EXPECT_FALSE(wait_for(window, "attract-without-selection", 30000, bright).empty());
    const std::string log = run_command("cat '" + (home_ / "game.log").string() + "'");
    EXPECT_NE(log.find("Selection not ready yet: bga:cdsel is not in the library.\n"), std::string::npos) << log;
    key(window, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
}

TEST_F(GameWindow, ACreditGoesFromTheHelpThroughTheSelectionToAPlay) {
    extract_library();
    const std::string window = start_game();
    ASSERT_FALSE(window.empty());
    const fs::path logo = wait_for(window, "credit-logo", 30000, bright);
    ASSERT_FALSE(logo.empty());
    key(window, "5 5 5 5 5");
    const fs::path title = wait_for(window, "credit-title", 15000, [&](const fs::path& p) {
        return bright(p) && difference(logo, p, kWhole) > 0.05 && motion(window, p, "credit-title-later") < kStill;
    });
    ASSERT_FALSE(title.empty());
    key(window, "s");
    sleep_ms(300);
    key(window, "s");  // player 1 starts at once
    ASSERT_FALSE(wait_for(window, "credit-help", 15000, [&](const fs::path& p) {
                     return bright(p) && difference(title, p, kWhole) > 0.05;
                 }).empty());
    key(window, "s");  // the help ends at a center press and fades
    const fs::path select = wait_for(window, "credit-mode-screen", 15000, [&](const fs::path& p) {
        return bright(p) && motion(window, p, "credit-mode-screen-later") < kStill;
    });
    ASSERT_FALSE(select.empty());
    // Nobody chooses: the mode screen takes mode 0 after 20 s, the song screen slot 0 after 20 s
    // more, and the title picture shows before the play begins, where the arrows scroll.
    EXPECT_FALSE(wait_for(window, "credit-play", 150000, [&](const fs::path& p) {
                     return difference(select, p, kWhole) > 0.05 && motion(window, p, "credit-play-later") > kMoving &&
                            motion(window, shots() / "credit-play-later.png", "credit-play-last") > kMoving;
                 }).empty());
    key(window, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
    const std::string log = run_command("cat '" + (home_ / "game.log").string() + "'");
    EXPECT_EQ(log.find("Selection not ready"), std::string::npos) << log;
}

}  // namespace
