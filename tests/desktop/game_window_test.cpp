// The attract loop and the start of a credit in the real program.
#include <fstream>

#include "audio_tap.h"
#include "game_window.h"
#include "pulse_server.h"
#include "tools/test_content/sound_rom_writer.h"

namespace {

using namespace kav::test;
namespace fs = std::filesystem;

TEST_F(GameWindow, WithoutALibraryTheGameSaysSoAndFails) {
    int status = -1;
    const std::string out = run_command(env_ + "timeout 20 '" + KAV_BINARY_DIR + "/solvane' --play 2>&1", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.rfind("The game has not been extracted yet.", 0), 0u) << out;
}

// No window system to reach: each windowed mode says so and ends, rather than run unseen on the
// driver SDL falls back on.
TEST_F(GameWindow, WithoutADisplayEachWindowedModeSaysSoAndFails) {
    extract_library();
    for (const char* mode : {"--play", "--keys", "--calibrate"}) {
        SCOPED_TRACE(mode);
        int status = -1;
        const std::string out = run_command(env_ + "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 '" +
                                                KAV_BINARY_DIR + "/solvane' " + mode + " 2>&1",
                                            &status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find("SDL could not start: no display to show the game on (DISPLAY is not set).\n"),
                  std::string::npos)
            << out;
    }
}

TEST_F(GameWindow, TheAttractCycleRunsDemoPlaysAndCountsCoins) {
    extract_library();
    const std::string window = start_game();
    ASSERT_FALSE(window.empty()) << run_command("cat '" + (home_ / "game.log").string() + "'");

    // The library's pictures load before the first frame: then the logo's picture, not a black window.
    ASSERT_FALSE(wait_for(window, "attract-logo", 30000, bright).empty());
    ASSERT_FALSE(wait_for(window, "attract-intro", 40000, scan_lines).empty());
    const fs::path title = wait_for(window, "attract-title", 40000, [&](const fs::path& p) {
        return bright(p) && !scan_lines(p) && still(window, p, "attract-title-later");
    });
    ASSERT_FALSE(title.empty());

    // Arrows scroll over the play field, steadily, unlike a fade.
    ASSERT_FALSE(wait_for(window, "attract-demo", 60000, [&](const fs::path& p) {
                     return bright(p) && !scan_lines(p) && arrows_scroll(window, p, "attract-demo");
                 }).empty());

    // Five coins make one credit: the title comes back with the start prompt on it.
    key(window, "5 5 5 5 5");
    const fs::path credit = wait_for(window, "attract-credit", 15000, [&](const fs::path& p) {
        return difference(title, p, kWhole) < 0.05 && difference(title, p, kStartPrompt) > 0.05;
    });
    ASSERT_FALSE(credit.empty());

    // With one credit, player 1's start begins the credit at once, with the help animation.
    key(window, "s");
    EXPECT_FALSE(wait_for_screen(window, "help", credit, 0.05).empty());

    key(window, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
}

TEST_F(GameWindow, TheDemoPlaysTheMusicTheSelectScreenPreviewsForItsSong) {
    extract_library();
    // An operator's machine whose demos play their music.
    std::ofstream(home_ / "solvane-2nd" / "settings.json")
        << "{\"language\":\"en\",\"wide\":0,\"fullscreen\":0,\"machine\":[0,1,1,1,1,5,4,2,0,0,0,0]}";
    // Heard as a desktop plays it: on a sound server's sink, recorded from its monitor.
    PulseServer pulse;
    ASSERT_TRUE(pulse.ready()) << run_command("cat '" + pulse.log().string() + "'");
    AudioTap tap(home_ / "monitor.pipe");
    ASSERT_TRUE(tap.listening());
    ASSERT_TRUE(pulse.record_into(tap.pipe())) << run_command("cat '" + pulse.log().string() + "'");
    const std::string window = start_game(pulse.environment());
    ASSERT_FALSE(window.empty()) << run_command("cat '" + (home_ / "game.log").string() + "'");
    ASSERT_FALSE(wait_for(window, "demo-with-music", 90000, [&](const fs::path& p) {
                     return bright(p) && !scan_lines(p) && arrows_scroll(window, p, "demo-with-music");
                 }).empty());
    // The first demo is song 1, whose music the select screen previews from CD track 1 + 5 (the
    // stage configuration's preview offset); the disc's track t sounds 100 t Hz on the left.
    EXPECT_NEAR(tap.recent_tone_hz(500), 600, 10);
    key(window, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
}

TEST_F(GameWindow, ACoinSoundsTheMachinesCoinEffect) {
    extract_library();
    int status = -1;
    run_command(env_ + "'" + KAV_BINARY_DIR + "/solvane' --sounds '" + game_sound_rom().string() + "' 2>&1", &status);
    ASSERT_EQ(status, 0);
    // Heard as a desktop plays it: on a sound server's sink, recorded from its monitor.
    PulseServer pulse;
    ASSERT_TRUE(pulse.ready()) << run_command("cat '" + pulse.log().string() + "'");
    AudioTap tap(home_ / "monitor.pipe");
    ASSERT_TRUE(tap.listening());
    ASSERT_TRUE(pulse.record_into(tap.pipe())) << run_command("cat '" + pulse.log().string() + "'");
    // The monitor's silence is heard from before the game starts.
    ASSERT_TRUE(tap.wait_for_frames(1, 2000)) << "the monitor delivers nothing\n"
                                              << run_command("cat '" + pulse.log().string() + "'");
    const std::string window = start_game(pulse.environment());
    ASSERT_FALSE(window.empty()) << run_command("cat '" + (home_ / "game.log").string() + "'");
    ASSERT_FALSE(wait_for(window, "coin-logo", 30000, bright).empty());
    // The logo is silent; a coin that does not complete a credit sounds effect 0.
    const double pressed = AudioTap::now_ms();
    key(window, "5");
    const std::optional<int64_t> effect = tap.sound_start_after(pressed, 2048, 10000);
    ASSERT_TRUE(effect.has_value());
    // Its tone, over 150 ms from 10 ms in.
    ASSERT_TRUE(tap.wait_for_frames(*effect + 441 + 6615, 5000));
    EXPECT_NEAR(tap.tone_hz(*effect + 441, 150), kav::test_content::effect_tone_hz(0), 10);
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

TEST_F(GameWindow, AnEmptyAttractAnimationIsNotInTheLibrary) {
    extract_library();
    const fs::path bga = home_ / "solvane-2nd" / "library" / "bga";
    const fs::path saved = home_ / "saved.json";
    for (const std::string name : {"vertanix", "start"}) {
        SCOPED_TRACE(name);
        fs::copy_file(bga / (name + ".json"), saved, fs::copy_options::overwrite_existing);
        std::ofstream(bga / (name + ".json"), std::ios::trunc);
        int status = -1;
        const std::string out = run_command(env_ + "timeout 30 '" + KAV_BINARY_DIR + "/solvane' --play 2>&1", &status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find("The game could not start: bga:" + name + " is not in the library."), std::string::npos) << out;
        fs::copy_file(saved, bga / (name + ".json"), fs::copy_options::overwrite_existing);
    }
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

}  // namespace
