// The game as a user meets it: `solvane --play` in a real window on a private X server, on a
// library extracted from the synthetic disc, driven with xdotool and photographed with import.
#include <gtest/gtest.h>

#include <chrono>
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

    sleep_ms(3000);  // the library's pictures load before the first frame
    const fs::path logo = shot(window, "attract-logo");
    EXPECT_GT(mean_of(logo), 0.15);  // the logo's picture, not a black window

    sleep_ms(8000);
    const fs::path intro = shot(window, "attract-intro");
    // The intro: its numbered pictures under scan lines. Game row 1 is window row 2 at 960 x 720.
    EXPECT_LT(mean_of(intro, "960x1+0+2"), 0.05);
    EXPECT_GT(mean_of(intro), 0.05);

    // Logo 425 frames, intro 608, title 513 frames: the demo starts about 26 s in.
    sleep_ms(19000);
    const fs::path demo1 = shot(window, "attract-demo-1");
    sleep_ms(400);
    const fs::path demo2 = shot(window, "attract-demo-2");
    // Arrows scroll over the play field between the two pictures.
    EXPECT_GT(difference(demo1, demo2, "960x500+0+0"), 0.01);

    // Five coins make one credit: the title comes and the credit line changes.
    const fs::path before = shot(window, "attract-before-coins");
    key(window, "5 5 5 5 5");
    sleep_ms(800);
    const fs::path after = shot(window, "attract-credit");
    EXPECT_GT(difference(before, after, "300x60+330+630"), 0.01);

    // Player 1 starts and presses again: the credit begins with the help animation.
    key(window, "s");
    sleep_ms(300);
    key(window, "s");
    sleep_ms(1500);
    const fs::path help = shot(window, "help");
    EXPECT_GT(difference(after, help, "960x720+0+0"), 0.05);
    EXPECT_GT(mean_of(help), 0.15);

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
    sleep_ms(3000);
    EXPECT_GT(mean_of(shot(window, "attract-without-selection")), 0.15);
    const std::string log = run_command("cat '" + (home_ / "game.log").string() + "'");
    EXPECT_NE(log.find("Selection not ready yet: bga:cdsel is not in the library.\n"), std::string::npos) << log;
    key(window, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
}

TEST_F(GameWindow, ACreditGoesFromTheHelpThroughTheSelectionToAPlay) {
    extract_library();
    const std::string window = start_game();
    ASSERT_FALSE(window.empty());
    sleep_ms(3000);
    key(window, "5 5 5 5 5");
    sleep_ms(500);
    key(window, "s");
    sleep_ms(300);
    key(window, "s");  // player 1 starts at once
    sleep_ms(2000);
    key(window, "s");  // the help ends at a center press and fades
    sleep_ms(2500);
    const fs::path select = shot(window, "credit-mode-screen");
    // Nobody chooses: the mode screen takes mode 0 after 20 s, the song screen slot 0 after 20 s
    // more, and the title picture shows before the play begins.
    sleep_ms(55000);  // the play then lasts about half a minute: a wide margin for a busy machine
    const fs::path play = shot(window, "credit-play");
    EXPECT_GT(difference(select, play, "960x720+0+0"), 0.05);
    sleep_ms(500);
    const fs::path later = shot(window, "credit-play-later");
    EXPECT_GT(difference(play, later, "960x500+0+0"), 0.005);  // the arrows scroll
    key(window, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
    const std::string log = run_command("cat '" + (home_ / "game.log").string() + "'");
    EXPECT_EQ(log.find("Selection not ready"), std::string::npos) << log;
}

}  // namespace
