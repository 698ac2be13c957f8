// The key map screen ("--keys"), the audio calibration ("--calibrate") and the visual one
// ("--calibrate-visual") as a player meets them: real windows on a private X server, keys and
// clicks from xdotool and the X server, the click track heard through SDL's disk driver, and the
// settings they save read by the next "--play" (the stored audio offset at play is a credit test:
// LatePlayer) or drawn with by the frame tool.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "audio_tap.h"
#include "game_window.h"
#include "pad_player.h"
#include "virtual_pads.h"

namespace {

using namespace kav::test;
namespace fs = std::filesystem;

// Regions of the 640 x 480 window, which shows the game space one to one.
const std::string kTitle = "300x30+28+20";
const std::string kStatusLine = "330x20+280+27";
const std::string kSaveButton = "150x36+458+412";
const std::string kCoin1Label = "104x22+32+356";
const std::string kRepeatButton = "150x36+245+412";
const std::string kTapMarks = "540x20+53+150";
constexpr double kBeatMs = 600;  // the click track's beat

// The settings file and the clicks both screens share.
class ScreenWindow : public GameWindow {
protected:
    fs::path settings_file() const { return home_ / "solvane-2nd" / "settings.json"; }

    void write_settings(const std::string& text) {
        fs::create_directories(settings_file().parent_path());
        std::ofstream(settings_file()) << text;
    }

    std::string settings() const {
        std::ifstream in(settings_file());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void click(const std::string& window, int x, int y) {
        run_command(env_ + "xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                    " click 1");
    }

    // The screen drawn: its title's light letters on the dark background.
    fs::path wait_for_title(const std::string& window, const std::string& name) {
        return wait_for(window, name, 20000, [](const fs::path& p) { return mean_of(p, kTitle) > 0.08; });
    }

    std::string log() const { return run_command("cat '" + (home_ / "game.log").string() + "'"); }
};

// Text of the warning colour: its brightest red near full, its brightest blue well below.
bool in_warning_colour(const fs::path& picture, const std::string& region) {
    const std::string maxima = run_command("/usr/bin/convert '" + picture.string() + "' -crop " + region +
                                           " +repage -format '%[fx:maxima.r] %[fx:maxima.b]' info:");
    double red = 0, blue = 0;
    EXPECT_EQ(std::sscanf(maxima.c_str(), "%lf %lf", &red, &blue), 2) << maxima;
    return red > 0.9 && blue < 0.6;
}

// Lit, like the blue of the enabled Save button, rather than dark.
bool lit(const fs::path& picture, const std::string& region) { return mean_of(picture, region) > 0.35; }

class KeyMapWindow : public ScreenWindow {};

TEST_F(KeyMapWindow, ANewKeyForCoinOneIsSavedAndTheGameAnswersIt) {
    extract_library();
    const std::string window = start_mode("--keys");
    ASSERT_FALSE(window.empty()) << log();
    const fs::path first = wait_for_title(window, "keys-english");
    ASSERT_FALSE(first.empty()) << log();
    EXPECT_TRUE(lit(first, kSaveButton));

    // Coin 1 waits for a key: its target blinks and the status line names it.
    click(window, 84, 359);
    ASSERT_FALSE(wait_for(window, "keys-coin-selected", 10000, [&](const fs::path& p) {
                     return difference(first, p, kStatusLine) > 0.02;
                 }).empty());
    key(window, "p");
    const fs::path bound = wait_for(window, "keys-coin-bound", 10000, [&](const fs::path& p) {
        return difference(first, p, kCoin1Label) > 0.007 && difference(first, p, kStatusLine) < 0.005;
    });
    ASSERT_FALSE(bound.empty());

    // A key of another action is refused and named in the warning colour, then any click clears it.
    // The click first names the selected action in the usual colour; the refusal follows the key.
    click(window, 170, 200);
    key(window, "z");
    const fs::path conflict = wait_for(window, "keys-conflict", 10000, [&](const fs::path& p) {
        return difference(bound, p, kStatusLine) > 0.02 && in_warning_colour(p, kStatusLine);
    });
    EXPECT_FALSE(conflict.empty()) << "no warning in red";

    click(window, 533, 430);  // Save
    EXPECT_EQ(wait_for_exit(10000), 0) << log();
    EXPECT_NE(settings().find("\"keys\":\"KeyZ,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,KeyP,Digit6,F2,F3,F4\""),
              std::string::npos)
        << settings();
    ASSERT_EQ(close_the_launcher(), "") << "after Save";

    // The game: "5" inserts no coin any more, so the attract goes on into the intro; five "p"
    // make a credit, and player 1's start begins it with the help.
    const std::string game = start_game();
    ASSERT_FALSE(game.empty()) << log();
    const fs::path logo = wait_for(game, "play-logo", 30000, bright);
    ASSERT_FALSE(logo.empty());
    key(game, "5 5 5 5 5");
    const fs::path intro = wait_for(game, "play-intro", 40000, scan_lines);
    ASSERT_FALSE(intro.empty()) << "the old coin key still inserted coins";
    key(game, "p p p p p");
    const fs::path title = wait_for(game, "play-credit", 20000, [&](const fs::path& p) {
        return bright(p) && !scan_lines(p) && still(game, p, "play-credit-later");
    });
    ASSERT_FALSE(title.empty());
    key(game, "s");
    EXPECT_FALSE(wait_for_screen(game, "play-help", title, 0.05).empty());
    key(game, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
}

TEST_F(KeyMapWindow, AnInvalidStoredMapOpensAsTheDefaultInSpanishAndEscapeSavesNothing) {
    write_settings("{\"language\":\"es\",\"wide\":0,\"fullscreen\":0,\"keys\":\"KeyZ,KeyZ\"}");
    const std::string window = start_mode("--keys");
    ASSERT_FALSE(window.empty()) << log();
    const fs::path first = wait_for_title(window, "keys-spanish");
    ASSERT_FALSE(first.empty()) << log();
    // An action selected, then Escape clears the selection, and a second Escape cancels.
    click(window, 84, 359);
    ASSERT_FALSE(wait_for(window, "keys-spanish-selected", 10000, [&](const fs::path& p) {
                     return difference(first, p, kStatusLine) > 0.02;
                 }).empty());
    key(window, "Escape");
    ASSERT_FALSE(wait_for(window, "keys-spanish-cleared", 10000, [&](const fs::path& p) {
                     return difference(first, p, kStatusLine) < 0.005;
                 }).empty());
    // The screen went on after that Escape: it takes a new selection.
    click(window, 84, 359);
    ASSERT_FALSE(wait_for(window, "keys-spanish-selected-again", 10000, [&](const fs::path& p) {
                     return difference(first, p, kStatusLine) > 0.02;
                 }).empty());
    EXPECT_TRUE(running()) << "one Escape only clears the selection";
    key(window, "Escape Escape");
    EXPECT_EQ(wait_for_exit(10000), 0) << log();
    EXPECT_NE(settings().find("\"keys\":\"KeyZ,KeyZ\""), std::string::npos) << settings();
    EXPECT_EQ(log(), "");
}

TEST_F(KeyMapWindow, SavingTheDefaultShownForAnInvalidMapStoresTheDefault) {
    write_settings("{\"language\":\"en\",\"wide\":0,\"fullscreen\":0,\"keys\":\"nonsense\"}");
    const std::string window = start_mode("--keys");
    ASSERT_FALSE(window.empty()) << log();
    ASSERT_FALSE(wait_for_title(window, "keys-default").empty());
    click(window, 533, 430);  // Save
    EXPECT_EQ(wait_for_exit(10000), 0) << log();
    EXPECT_NE(settings().find("\"keys\":\"KeyZ,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4\""),
              std::string::npos)
        << settings();
}

// A dance pad's button bound on the key map screen, run with virtual pads, and used by the game
// started afterwards: the binding was saved and read again.
class PadKeyMapWindow : public ScreenWindow {};

TEST_F(PadKeyMapWindow, AButtonSteppedOnForCoinOneIsSavedAndTheNextGameTakesItsCoins) {
    extract_library();
    constexpr int kCenter = 3, kSpare = 12;  // the center panel's button, and one the default map leaves free
    {
        VirtualPads pads(home_ / "keys-pads.pipe");
        const std::string window = start_mode(pads.mode("--keys"), "", VirtualPads::program());
        ASSERT_FALSE(window.empty()) << log();
        ASSERT_TRUE(pads.connect());
        pads.send("attach");
        const fs::path first = wait_for_title(window, "pad-keys");
        ASSERT_FALSE(first.empty()) << log();
        click(window, 84, 359);  // Coin 1
        ASSERT_FALSE(wait_for(window, "pad-keys-coin-selected", 10000, [&](const fs::path& p) {
                         return difference(first, p, kStatusLine) > 0.02;
                     }).empty());
        pads.tap(1, kSpare);
        ASSERT_FALSE(wait_for(window, "pad-keys-coin-bound", 10000, [&](const fs::path& p) {
                         return difference(first, p, kCoin1Label) > 0.007 && difference(first, p, kStatusLine) < 0.005;
                     }).empty())
            << "the step was not bound";
        click(window, 533, 430);  // Save
        EXPECT_EQ(wait_for_exit(10000), 1) << log();  // the screen's own status: back to the launcher
    }
    EXPECT_NE(settings().find("\"padMap\":\"P1 B1,P1 B2,P1 B3,P1 B4,P1 B5,P2 B1,P2 B2,P2 B3,P2 B4,P2 B5,P1 B12,P2 B9,,,\""),
              std::string::npos)
        << settings();
    EXPECT_NE(settings().find("\"keys\":\"KeyZ,"), std::string::npos) << "the keys stay as they were: " << settings();

    // The game, with the pad plugged in: five steps on that button make a credit, which the center
    // panel starts with the help.
    VirtualPads pads(home_ / "play-pads.pipe");
    const std::string game = start_mode(pads.mode("--play"), "", VirtualPads::program());
    ASSERT_FALSE(game.empty()) << log();
    ASSERT_TRUE(pads.connect());
    pads.send("attach");
    ASSERT_FALSE(wait_for(game, "pad-play-logo", 30000, bright).empty());
    for (int coin = 0; coin < 5; ++coin) pads.tap(1, kSpare);
    const fs::path title = wait_for(game, "pad-play-credit", 30000, [&](const fs::path& p) {
        return bright(p) && !scan_lines(p) && still(game, p, "pad-play-credit-later");
    });
    ASSERT_FALSE(title.empty());
    pads.tap(1, kCenter);
    EXPECT_FALSE(wait_for_screen(game, "pad-play-help", title, 0.05).empty()) << "no credit from the bound button";
    key(game, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 1);
}

class CalibrationWindow : public ScreenWindow {
protected:
    void SetUp() override {
        ScreenWindow::SetUp();
        tap_.emplace(home_ / "sound.pipe");
        ASSERT_TRUE(tap_->listening());
    }

    // Starts the calibration (or another mode that plays the click track) playing into the tap;
    // returns the window once its screen shows and notes the frame at which the click track began.
    std::string start(const std::string& mode = "--calibrate") {
        const double before = AudioTap::now_ms();
        const std::string window = start_mode(mode, tap_->environment());
        if (window.empty()) return {};
        // The track's first sample is silent: the first sounding frame is its second one.
        const std::optional<int64_t> sound = tap_->sound_start_after(before, 0, 20000);
        if (!sound) return {};
        track_start_ = *sound - 1;
        if (wait_for_title(window, "calibrate").empty()) return {};
        return window;
    }

    // Key presses at the given lags after the beats, one a beat, from a beat at least 300 ms
    // ahead on: a player never presses late ones in a burst, which the X server would hand over
    // as a release and a press at once, and SDL would take for the keyboard's repeat.
    int tap_beats(const std::string& window, const std::vector<double>& lags_ms) {
        const double first = std::ceil((tap_->music_ms(track_start_) + 300) / kBeatMs);
        std::vector<ChartStep> beats;
        for (size_t i = 0; i < lags_ms.size(); ++i) {
            beats.push_back({kBeatMs * (first + static_cast<double>(i)) + lags_ms[i], "10000"});
        }
        PadPlayer player(x_.display(), window);
        EXPECT_TRUE(player.connected());
        const int made = player.connected() ? player.play(beats, *tap_, track_start_) : 0;
        lateness_ms_ = player.lateness_ms;
        return made;
    }

    // How late the measured taps left on average, as the calibration averages them: the warm-up
    // taps and the two earliest and two latest of the others left out. A busy machine wakes the
    // player late now and then; the screen is to measure the taps as they were made.
    double measured_lateness_ms() const {
        if (lateness_ms_.size() < 9) return 0;
        std::vector<double> measured(lateness_ms_.begin() + 4, lateness_ms_.end());
        std::sort(measured.begin(), measured.end());
        double sum = 0;
        for (size_t i = 2; i + 2 < measured.size(); ++i) sum += measured[i];
        return sum / static_cast<double>(measured.size() - 4);
    }

    std::optional<AudioTap> tap_;
    int64_t track_start_ = 0;
    std::vector<double> lateness_ms_;
};

TEST_F(CalibrationWindow, TwentyTapsAtAFixedLagSaveThatLagAsTheOffset) {
    const std::string window = start();
    ASSERT_FALSE(window.empty()) << log();
    const fs::path first = shot(window, "calibrate-english");
    EXPECT_FALSE(lit(first, kSaveButton)) << "Save is enabled before any tap";

    constexpr double kLag = 80;
    ASSERT_EQ(tap_beats(window, std::vector<double>(20, kLag)), 20);
    const fs::path result = wait_for(window, "calibrate-measured", 10000, [](const fs::path& p) { return lit(p, kSaveButton); });
    ASSERT_FALSE(result.empty()) << "the measurement is not steady";
    click(window, 533, 430);  // Save
    EXPECT_EQ(wait_for_exit(10000), 0) << log();
    const std::string text = settings();
    const size_t at = text.find("\"audioOffset\":");
    ASSERT_NE(at, std::string::npos) << text;
    // Each key carries the time it reached the X server, however late the game's loop takes it;
    // the way there and the milliseconds of the stamps leave a few milliseconds.
    EXPECT_NEAR(std::stoi(text.substr(at + 14)), kLag + measured_lateness_ms(), 12)
        << text << "the taps left " << measured_lateness_ms() << " ms late on average";
    // For the record: how close the saved offset came.
    std::printf("saved offset %d ms for a lag of %.0f ms and taps %.1f ms late\n", std::stoi(text.substr(at + 14)), kLag,
                measured_lateness_ms());
}

TEST_F(CalibrationWindow, UnevenTapsSaveNothingAndRepeatStartsTheTrackAgainInSpanish) {
    write_settings("{\"language\":\"es\",\"wide\":0,\"fullscreen\":0,\"audioOffset\":33}");
    const std::string window = start();
    ASSERT_FALSE(window.empty()) << log();
    const fs::path first = shot(window, "calibrate-spanish");

    std::vector<double> lags;
    for (int i = 0; i < 20; ++i) lags.push_back(i % 2 ? 20.0 : 180.0);
    ASSERT_EQ(tap_beats(window, lags), 20);
    const double measured = AudioTap::now_ms();
    // Measured: the "Repeat" button shows.
    const fs::path uneven = wait_for(window, "calibrate-uneven", 10000, [&](const fs::path& p) {
        return difference(first, p, kRepeatButton) > 0.02;
    });
    ASSERT_FALSE(uneven.empty());
    EXPECT_FALSE(lit(uneven, kSaveButton)) << "Save is enabled after uneven taps";
    click(window, 533, 430);  // Save does nothing: the screen still runs once "Repeat" has shown

    // The click track stopped with the measurement (more than a beat of silence) and comes back
    // with "Repeat", which also empties the tap marks.
    ASSERT_TRUE(tap_->silent_after(measured, 30000, 10000)) << "the click track went on after the measurement";
    click(window, 320, 430);
    ASSERT_TRUE(tap_->sound_start_after(measured, 30000, 10000).has_value()) << "no silence, or no new clicks";
    EXPECT_FALSE(wait_for(window, "calibrate-repeat", 10000, [&](const fs::path& p) {
                     return difference(uneven, p, kTapMarks) > 0.1;
                 }).empty());
    EXPECT_TRUE(running()) << "Save ended the screen after uneven taps";
    key(window, "Escape");
    EXPECT_EQ(wait_for_exit(10000), 0) << log();
    EXPECT_NE(settings().find("\"audioOffset\":33"), std::string::npos) << settings();
}

// The visual calibration's box, lit yellow on each click, and the offset written under it.
const std::string kFlashBox = "120x120+260+160";
const std::string kOffsetText = "300x50+170+300";

class VisualCalibrationWindow : public CalibrationWindow {
protected:
    // A frame of the frame tool's synthetic play at `ms`, drawn with the visual offset.
    fs::path frame(double ms, int visual_offset_ms, const std::string& name) {
        const fs::path file = shot_file(name);
        int status = -1;
        const std::string out = run_command("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(KAV_BINARY_DIR) + "/frame-tool --size 640x480 --time " +
                                                std::to_string(static_cast<int>(ms)) + " --visual-offset " +
                                                std::to_string(visual_offset_ms) + " --out '" + file.string() + "' 2>&1",
                                            &status);
        EXPECT_EQ(status, 0) << out;
        return file;
    }
};

// Escape leaves the stored offset alone; keys move the flash by 5 ms a press and Enter saves the
// offset, which the play is then drawn with: the arrows stand where they stand 50 ms later without it.
TEST_F(VisualCalibrationWindow, KeysMoveTheFlashEnterSavesItAndThePlayIsDrawnWithIt) {
    write_settings("{\"language\":\"en\",\"wide\":0,\"fullscreen\":0,\"visualOffset\":-20}");
    {
        const std::string window = start("--calibrate-visual");
        ASSERT_FALSE(window.empty()) << log();
        // The box flashes with the clicks: lit on some pictures, dark on others.
        ASSERT_FALSE(wait_for(window, "visual-lit", 20000, [](const fs::path& p) { return mean_of(p, kFlashBox) > 0.5; })
                         .empty())
            << "the box never lit";
        ASSERT_FALSE(wait_for(window, "visual-dark", 20000, [](const fs::path& p) { return mean_of(p, kFlashBox) < 0.3; })
                         .empty())
            << "the box never went dark";
        key(window, "Left Left Left");
        key(window, "Escape");
        EXPECT_EQ(wait_for_exit(10000), 0) << log();
        EXPECT_NE(settings().find("\"visualOffset\":-20"), std::string::npos) << settings();
        ASSERT_EQ(close_the_launcher(), "") << "after Escape";
    }
    const std::string window = start("--calibrate-visual");
    ASSERT_FALSE(window.empty()) << log();
    const fs::path first = shot(window, "visual-first");
    // -20 ms raised by fourteen presses of Right (5 ms) and two of Down (1 ms): +48 ms.
    key(window, "Right Right Right Right Right Right Right Right Right Right Right Right Right Right Down Down");
    ASSERT_FALSE(wait_for(window, "visual-moved", 10000, [&](const fs::path& p) {
                     return difference(first, p, kOffsetText) > 0.02;
                 }).empty());
    key(window, "Return");
    EXPECT_EQ(wait_for_exit(10000), 0) << log();
    const std::string text = settings();
    EXPECT_NE(text.find("\"visualOffset\":48"), std::string::npos) << text;
    const size_t at = text.find("\"visualOffset\":");
    ASSERT_NE(at, std::string::npos) << text;
    const int offset = std::stoi(text.substr(at + 15));

    // The play field (above the life bars' and credit line's rows, which count frames) at 4 s
    // with the saved offset is the one at 4 s + the offset without it, and not the one at 4 s.
    const std::string field = "640x380+0+40";
    const fs::path shifted = frame(4000, offset, "frame-4000-offset");
    const fs::path later = frame(4000 + offset, 0, "frame-later-no-offset");
    const fs::path plain = frame(4000, 0, "frame-4000-no-offset");
    EXPECT_LT(difference(shifted, later, field), 0.002);
    EXPECT_GT(difference(shifted, plain, field), 0.004);
}

// The visual calibration with a dance pad, through the default pad map: the right panels raise
// the offset by 5 ms, the left ones lower it, and the center panel saves it.
class PadVisualCalibrationWindow : public ScreenWindow {};

TEST_F(PadVisualCalibrationWindow, SidePanelsMoveTheOffsetAndTheCenterPanelSavesIt) {
    constexpr int kDownLeft = 1, kCenter = 3, kUpRight = 4, kDownRight = 5;
    VirtualPads pads(home_ / "visual-pads.pipe");
    const std::string window = start_mode(pads.mode("--calibrate-visual"), "", VirtualPads::program());
    ASSERT_FALSE(window.empty()) << log();
    ASSERT_TRUE(pads.connect());
    pads.send("attach");
    const fs::path first = wait_for_title(window, "pad-visual");
    ASSERT_FALSE(first.empty()) << log();
    for (int button : {kDownRight, kUpRight, kDownRight, kDownRight, kDownLeft}) pads.tap(1, button);
    ASSERT_FALSE(wait_for(window, "pad-visual-moved", 10000, [&](const fs::path& p) {
                     return difference(first, p, kOffsetText) > 0.02;
                 }).empty());
    pads.tap(1, kCenter);
    EXPECT_EQ(wait_for_exit(10000), 1) << log();  // the screen's own status: back to the launcher
    EXPECT_NE(settings().find("\"visualOffset\":15"), std::string::npos) << settings();
}

}  // namespace
