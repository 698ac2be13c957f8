// Whole credits in the real program: coins, the help, the mode and song screens, plays stepped on
// time by a player who follows the music, the results, and the end of the credit.
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "audio_tap.h"
#include "game_window.h"
#include "launcher/screen_reader.h"
#include "pad_player.h"
#include "tools/test_content/dancer_figure.h"

namespace {

using namespace kav::test;
namespace fs = std::filesystem;

class Credit : public GameWindow {
protected:
    void SetUp() override {
        GameWindow::SetUp();
        extract_library();
        chart_ = chart_steps(home_ / "solvane-2nd" / "library" / "charts" / "song1_1.json");
        ASSERT_GT(chart_.size(), 20u);
        tap_.emplace(home_ / "sound.pipe");
        ASSERT_TRUE(tap_->listening());
    }

    // Starts the game playing into the tap; the logo, once it shows, is the picture of an
    // attract loop without credits.
    void start() {
        window_ = start_game(tap_->environment());
        ASSERT_FALSE(window_.empty()) << run_command("cat '" + (home_ / "game.log").string() + "'");
        logo_ = wait_for(window_, "credit-logo", 30000, bright);
        ASSERT_FALSE(logo_.empty());
    }

    fs::path wait_for_screen(const std::string& name, const fs::path& before, double change) {
        return GameWindow::wait_for_screen(window_, name, before, change);
    }

    // A mode (unless already chosen; the first one, or the one `mode_keys` press twice) and the first
    // song, chosen with two steps on the up-left panel, then the play, stepped on time (or `lag_ms`
    // late) or not at all. Returns the play's picture, or what `watch` photographs while the play runs.
    fs::path choose_and_play(const std::string& stage, const fs::path& screen, bool step, bool choose_mode = true,
                             const std::string& mode_keys = "q q", const std::function<fs::path()>& watch = {},
                             double lag_ms = 0) {
        if (choose_mode) {
            key(window_, mode_keys);
            if (wait_for_screen(stage + "-song-screen", screen, 0.02).empty()) return {};
        }
        key(window_, "q q");
        const double chosen = AudioTap::now_ms();
        // The chosen song's preview stops; after the title picture the play's music begins.
        const std::optional<int64_t> music = tap_->sound_start_after(chosen, 4096, 30000);
        if (!music) return {};
        int made = 0;
        std::thread stepping;
        PadPlayer player(x_.display(), window_);
        EXPECT_TRUE(player.connected());
        if (step && player.connected()) stepping = std::thread([&] { made = player.play(chart_, *tap_, *music, lag_ms); });
        fs::path play;
        if (watch) {
            play = watch();
        } else {
            // One picture four seconds into the music, when the arrows are on their way; nothing
            // else runs beside the stepping, which a busy machine would put out of time.
            const double deadline = AudioTap::now_ms() + 30000;
            while (tap_->music_ms(*music) < 4000 && AudioTap::now_ms() < deadline) sleep_ms(20);
            play = shot(window_, stage + "-play");
        }
        if (stepping.joinable()) stepping.join();
        if (step) {
            EXPECT_EQ(made, static_cast<int>(chart_.size()));
        }
        return play;
    }

    // From the attract loop: five coins, player 1's start and the help, up to the mode screen.
    fs::path start_a_credit() {
        key(window_, "5 5 5 5 5");
        const fs::path title = wait_for_screen("credit-title", logo_, 0.05);
        if (title.empty()) return {};
        key(window_, "s");  // with one credit, player 1's start begins the credit at once
        const fs::path help = wait_for_screen("credit-help", title, 0.05);
        if (help.empty()) return {};
        key(window_, "s");  // a center step ends the help
        return wait_for_screen("credit-mode-screen", help, 0.05);
    }


    // Whether the label of a screen picture of the disc (drawn at its top left, in the block font)
    // reads as `word`.
    static bool labelled(const fs::path& picture, const std::string& word) {
        const fs::path label = picture.parent_path() / (picture.stem().string() + "-label.png");
        run_command(kMeasuringNice + "/usr/bin/convert '" + picture.string() + "' -crop " + kLabel + " +repage '" +
                    label.string() + "'");
        return read_text(label).find(word) != std::string::npos;
    }

    // The attract loop's logo again, as before the coins.
    bool logo_again(const fs::path& p) { return difference(logo_, p, kWhole) < 0.03; }


    // The nonstop mode: the mode screen's down-right panel.
    inline static const std::string kNonstop = "c c";

    // The share of a region's pixels within a few steps of a colour of the figure.
    static double colour_share(const fs::path& picture, const kav::test_content::Rgba& c, const std::string& crop) {
        const std::string colour = "rgb(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")";
        return measured("/usr/bin/convert '" + picture.string() + "' -crop " + crop + " +repage -alpha off -fuzz 6% -fill white -opaque '" +
                        colour + "' -fill black +opaque white -format '%[fx:mean]' info:");
    }

    // The dancer in the middle of the picture, beside the left pad's arrows: its shirt and its
    // trousers on the dark stage (a background animation covers the whole screen).
    static bool dancer_shown(const fs::path& p) {
        return colour_share(p, kav::test_content::kShirtColour, kFigure) > 0.03 &&
               colour_share(p, kav::test_content::kTrouserColour, kFigure) > 0.03 &&
               colour_share(p, {0, 0, 0, 255}, kFigure) > 0.3;
    }

    inline static const std::string kFigure = "420x620+450+50";
    inline static const std::string kLabel = "560x110+30+45";

    std::optional<AudioTap> tap_;
    std::vector<ChartStep> chart_;
    std::string window_;
    fs::path logo_;
};

TEST_F(Credit, OneStageClearedAndTheNextPlayedBadlyEndTheCredit) {
    start();
    const fs::path modes = start_a_credit();
    ASSERT_FALSE(modes.empty());
    ASSERT_FALSE(choose_and_play("stage-1", modes, true).empty());
    const fs::path results = wait_for(window_, "stage-1-results", 60000, results_shown);
    ASSERT_FALSE(results.empty()) << "the stepped stage was not cleared";

    // The mode stays chosen: the second stage begins at the song screen, and nobody steps.
    const fs::path songs = wait_for_screen("stage-2-song-screen", results, 0.05);
    ASSERT_FALSE(songs.empty());
    ASSERT_FALSE(choose_and_play("stage-2", songs, false, false).empty());
    // A stage nobody cleared has no results: the credit ends and the attract loop comes back.
    const fs::path after = wait_for(window_, "stage-2-after", 60000,
                                    [&](const fs::path& p) { return results_shown(p) || logo_again(p); });
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(logo_again(after)) << "results followed the stage played badly";

    key(window_, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
}

TEST_F(Credit, TheLastStageEndsWithTheGameOverFade) {
    // An operator's machine of one stage a credit.
    std::ofstream(home_ / "solvane-2nd" / "settings.json")
        << "{\"language\":\"en\",\"wide\":0,\"fullscreen\":0,\"machine\":[0,1,1,1,0,5,1,2,0,0,0,0]}";
    start();
    const fs::path modes = start_a_credit();
    ASSERT_FALSE(modes.empty());
    ASSERT_FALSE(choose_and_play("last-stage", modes, true).empty());
    ASSERT_FALSE(wait_for(window_, "last-stage-results", 60000, results_shown).empty());
    // The results darken and give way to the stage's last picture, then the attract loop returns.
    const fs::path fade = wait_for(window_, "game-over-fade", 20000, [](const fs::path& p) { return !results_shown(p); });
    ASSERT_FALSE(fade.empty());
    EXPECT_FALSE(logo_again(fade));
    // The stage's own last picture, the game view ("GAME VIEW": the block font's V reads as W).
    EXPECT_TRUE(labelled(fade, "GAME")) << "the fade shows no game view";
    EXPECT_FALSE(wait_for(window_, "game-over-logo", 30000, [&](const fs::path& p) { return logo_again(p); }).empty());

    key(window_, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
}

TEST_F(Credit, WhenNobodyChoosesTheTimersPickTheModeAndTheSong) {
    start();
    const fs::path modes = start_a_credit();
    ASSERT_FALSE(modes.empty());
    // Nobody chooses: the mode screen takes mode 0 after 20 s, the song screen slot 0 after 20 s
    // more, and the title picture shows before the play begins, where the arrows scroll.
    EXPECT_FALSE(wait_for(window_, "credit-play", 150000, [&](const fs::path& p) {
                     return difference(modes, p, kWhole) > 0.05 && arrows_scroll(window_, p, "credit-play");
                 }).empty());
    key(window_, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
    const std::string log = run_command("cat '" + (home_ / "game.log").string() + "'");
    EXPECT_EQ(log.find("Selection not ready"), std::string::npos) << log;
}

TEST_F(Credit, ANonstopSongShowsTheDancerDancingToTheMusic) {
    start();
    const fs::path modes = start_a_credit();
    ASSERT_FALSE(modes.empty());
    // Stepped on time, the play keeps out of danger, whose animation would cover the stage.
    fs::path second;
    const fs::path first = choose_and_play("nonstop", modes, true, true, kNonstop, [&] {
        const fs::path shown = wait_for(window_, "dancer-first", 30000, dancer_shown);
        // A moment later the figure has moved and the camera with it.
        if (!shown.empty()) {
            second = wait_for(window_, "dancer-second", 10000,
                              [&](const fs::path& p) { return dancer_shown(p) && difference(shown, p, kFigure) > 0.02; });
        }
        return shown;
    });
    ASSERT_FALSE(first.empty()) << "no dancer in the nonstop song";
    EXPECT_FALSE(second.empty()) << "the dancer stood still";
    key(window_, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
    const std::string log = run_command("cat '" + (home_ / "game.log").string() + "'");
    EXPECT_EQ(log.find("Dancer not available"), std::string::npos) << log;
}

TEST_F(Credit, WithoutTheDancersFilesANonstopSongPlaysOverItsAnimation) {
    fs::remove_all(home_ / "solvane-2nd" / "library" / "dancer");
    start();
    const fs::path modes = start_a_credit();
    ASSERT_FALSE(modes.empty());
    // Four seconds into its music the play shows its bright animation, not the dark stage.
    const fs::path play = choose_and_play("no-dancer", modes, false, true, kNonstop);
    ASSERT_FALSE(play.empty());
    EXPECT_TRUE(bright(play));
    EXPECT_FALSE(dancer_shown(play));
    key(window_, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
    const std::string log = run_command("cat '" + (home_ / "game.log").string() + "'");
    EXPECT_NE(log.find("Dancer not available: dancer/rage.3dm is missing.\n"), std::string::npos) << log;
}

// A player who hears the music 200 ms late and steps on what he hears: the audio offset stored in
// the settings (as the calibration saves it) decides whether his steps clear the stage.
class LatePlayer : public Credit, public testing::WithParamInterface<int> {};

TEST_P(LatePlayer, ClearsTheStageOnlyWithHisAudioOffsetStored) {
    const int offset = GetParam();
    std::ofstream(home_ / "solvane-2nd" / "settings.json")
        << "{\"language\":\"en\",\"wide\":0,\"fullscreen\":0"
        << (offset ? ",\"audioOffset\":" + std::to_string(offset) : std::string()) << "}";
    start();
    const fs::path modes = start_a_credit();
    ASSERT_FALSE(modes.empty());
    ASSERT_FALSE(choose_and_play("late", modes, true, true, "q q", {}, 200).empty());
    // Results follow a cleared stage; otherwise the credit ends and the logo comes back.
    const fs::path after = wait_for(window_, "late-after", 60000,
                                    [&](const fs::path& p) { return results_shown(p) || logo_again(p); });
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(results_shown(after), offset == 200) << "audio offset " << offset;
    key(window_, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
}

INSTANTIATE_TEST_SUITE_P(Credit, LatePlayer, testing::Values(200, 0));

}  // namespace
