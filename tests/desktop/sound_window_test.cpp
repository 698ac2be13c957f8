// The game's sound as players' desktops give it, or do not: a play on a machine where no audio
// output opens at all, and a play on a sound server whose sink goes away in the middle of the song
// and comes back, heard on the sink's monitor.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

#include "audio_tap.h"
#include "audio_wave_files.h"
#include "game_window.h"
#include "launcher/window_camera.h"
#include "pad_player.h"
#include "play_clock.h"
#include "pulse_server.h"

namespace {

using namespace kav::test;
namespace fs = std::filesystem;

// A disc of short songs: song 1's chart steps from 2 s to 10.7 s.
fs::path short_song_disc() { return shared_disc("short-song", "--songs 3 --seconds 12"); }

// Song 1's music (CD track 6) made to say where it stands: the left channel of frame n is
// n mod 65536 less 32768, so any frame heard tells its place in the song within 1.49 s.
constexpr int kPlaceTrack = 6;
inline int16_t place_value(int64_t frame) { return static_cast<int16_t>(frame % 65536 - 32768); }

// The song frame a heard value stands for, the one nearest `expected`.
int64_t place_of(int16_t value, int64_t expected) {
    const int64_t modulo = static_cast<int64_t>(value) + 32768;
    const int64_t turns = std::llround(static_cast<double>(expected - modulo) / 65536.0);
    return modulo + turns * 65536;
}

// The title picture's label ("SONG 1 TITLE"): black and white alone, where the play's field that
// follows it has colours.
const int kLabelX = 60, kLabelY = 320, kLabelWidth = 840, kLabelHeight = 60;
bool black_and_white(const std::vector<uint8_t>& rgb) {
    if (rgb.empty()) return false;
    size_t plain = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const uint8_t low = std::min({rgb[i], rgb[i + 1], rgb[i + 2]}), high = std::max({rgb[i], rgb[i + 1], rgb[i + 2]});
        if (high < 40 || low > 215) ++plain;
    }
    return plain * 3 > rgb.size() / 2;
}

class SoundWindow : public GameWindow {
protected:
    void SetUp() override {
        GameWindow::SetUp();
        int status = -1;
        run_command(env_ + "'" + KAV_BINARY_DIR + "/solvane' --extract '" + short_song_disc().string() + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
        // One stage a credit on the easy judgment, without the help.
        std::ofstream(library().parent_path() / "settings.json")
            << "{\"language\":\"en\",\"wide\":0,\"fullscreen\":0,\"machine\":[0,0,1,0,0,5,1,2,1,0,0,0]}";
        chart_ = chart_steps(library() / "charts" / "song1_1.json");
        ASSERT_GT(chart_.size(), 10u);
    }

    fs::path library() const { return home_ / "solvane-2nd" / "library"; }
    std::string log() const { return run_command("cat '" + (home_ / "game.log").string() + "'"); }

    // From the attract loop's logo: five coins, player 1's start, the first mode and the first
    // song. Returns when the song is chosen.
    bool choose_song(const std::string& window) {
        logo_ = wait_for(window, "logo", 30000, bright);
        if (logo_.empty()) return false;
        key(window, "5 5 5 5 5");
        const fs::path title = wait_for_screen(window, "title", logo_, 0.05);
        if (title.empty()) return false;
        key(window, "s");
        const fs::path modes = wait_for_screen(window, "mode-screen", title, 0.05);
        if (modes.empty()) return false;
        key(window, "q q");
        if (wait_for_screen(window, "song-screen", modes, 0.02).empty()) return false;
        key(window, "q q");
        return true;
    }

    // The moment the song's title picture gives way to the play, watched straight from the X
    // server; empty when it does not within the time.
    std::optional<double> play_start(const std::string& window, int timeout_ms) {
        WindowCamera camera(x_.display());
        const double end = AudioTap::now_ms() + timeout_ms;
        bool title_seen = false;
        while (AudioTap::now_ms() < end) {
            const double at = AudioTap::now_ms();
            const bool label = black_and_white(camera.grab(window, kLabelX, kLabelY, kLabelWidth, kLabelHeight));
            if (label) title_seen = true;
            else if (title_seen) return at;
            sleep_ms(2);
        }
        return std::nullopt;
    }

    // The end of a play nobody stepped: its short ending, after which the credit is over and the
    // attract loop's logo comes back. Expected after the chart's last step and, on time, within
    // the ending's eight seconds and the few a busy machine takes to photograph it.
    void expect_the_end_on_time(const std::string& window, double start_ms) {
        const double last_step = start_ms + chart_.back().time_ms;
        const fs::path logo = wait_for(window, "logo-again", 60000, [&](const fs::path& p) {
            return difference(logo_, p, kWhole) < 0.03;
        });
        const double seen = AudioTap::now_ms();
        ASSERT_FALSE(logo.empty()) << "the play never ended\n" << log();
        EXPECT_GT(seen, last_step) << "the play ended before its song";
        EXPECT_LT(seen, last_step + kEndWithinMs) << "the play ended " << (seen - last_step) / 1000 << " s after its last step";
        std::printf("the attract loop came back %.1f s after the play's last step\n", (seen - last_step) / 1000);
    }

    static constexpr double kEndWithinMs = 8000 + 10000;

    std::vector<ChartStep> chart_;
    fs::path logo_;
};

TEST_F(SoundWindow, APlayWithoutAnAudioOutputMovesEndsOnTimeAndShowsTheResults) {
    // The driver of a desktop's sound server, and no server: SDL's audio itself cannot start.
    const std::string no_server = "SDL_AUDIODRIVER=pulseaudio PULSE_SERVER='unix:" + (home_ / "no-server").string() +
                                  "' SOLVANE_MUSIC_CLOCK=1 ";
    const std::string window = start_game(no_server);
    ASSERT_FALSE(window.empty()) << log();
    ASSERT_TRUE(choose_song(window)) << log();
    // With no music to follow, the player steps on the play's own clock, which the game prints.
    PlayClock clock(home_ / "game.log");
    PadPlayer player(x_.display(), window);
    ASSERT_TRUE(player.connected());
    int made = 0;
    std::thread stepping([&] { made = player.play(chart_, clock, 0); });
    const std::optional<double> start = play_start(window, 30000);
    if (!start) {
        stepping.join();
        FAIL() << "the title picture never gave way to the play";
    }
    // The arrows scroll, three seconds in.
    while (AudioTap::now_ms() - *start < 3000) sleep_ms(20);
    const fs::path play = shot(window, "play-without-sound");
    EXPECT_FALSE(still(window, play, "play-without-sound-later")) << "the play stands still";
    stepping.join();
    EXPECT_EQ(made, static_cast<int>(chart_.size()));

    // The stepped stage is cleared: its results follow the song, on time, and then the credit of
    // one stage is over.
    const double last_step = *start + chart_.back().time_ms;
    const fs::path results = wait_for(window, "results", 60000, results_shown);
    const double seen = AudioTap::now_ms();
    ASSERT_FALSE(results.empty()) << "no results after the stepped play\n" << log();
    EXPECT_GT(seen, last_step) << "the play ended before its song";
    EXPECT_LT(seen, last_step + kEndWithinMs) << "the results came " << (seen - last_step) / 1000 << " s after the last step";
    EXPECT_FALSE(wait_for(window, "logo-again", 60000, [&](const fs::path& p) {
                     return difference(logo_, p, kWhole) < 0.03;
                 }).empty())
        << "the attract loop did not come back after the results";

    const std::string text = log();
    const size_t said = text.find("No audio output: ");
    EXPECT_NE(said, std::string::npos) << text;
    EXPECT_EQ(text.find("No audio output: ", said + 1), std::string::npos) << "said more than once";
    key(window, "Escape");
    EXPECT_EQ(wait_for_exit(10000), 0);
}

TEST_F(SoundWindow, ASinkThatGoesAwayMidPlayLeavesItOnTimeAndTheMusicComesBackInPlace) {
    PulseServer pulse;
    ASSERT_TRUE(pulse.ready()) << run_command("cat '" + pulse.log().string() + "'");
    std::vector<int16_t> music;
    for (int64_t n = 0; n < 16 * 44100; ++n) {
        music.push_back(place_value(n));
        music.push_back(0);
    }
    char track[32];
    std::snprintf(track, sizeof track, "track%02d.wav", kPlaceTrack);
    std::ofstream(library() / "wav" / track, std::ios::binary | std::ios::trunc) << [&] {
        const Bytes bytes = wave_file(2, 44100, music);
        return std::string(bytes.begin(), bytes.end());
    }();

    AudioTap tap(home_ / "monitor.pipe");
    ASSERT_TRUE(tap.listening());
    ASSERT_TRUE(pulse.record_into(tap.pipe())) << run_command("cat '" + pulse.log().string() + "'");
    const std::string window = start_game(pulse.environment());
    ASSERT_FALSE(window.empty()) << log();
    ASSERT_TRUE(choose_song(window)) << log();
    const std::optional<double> shown = play_start(window, 30000);
    ASSERT_TRUE(shown.has_value()) << "the title picture never gave way to the play";
    // The song's preview stopped for the title picture; the play's music began a moment before
    // the play showed.
    const std::optional<int64_t> first = tap.sound_start_after(*shown - 1000, 4096, 5000);
    ASSERT_TRUE(first.has_value()) << "no music for the play";
    // The monitor hears the music as it is: a second later in the recording is a second later in
    // the song, but for the few frames a busy machine's late audio thread leaves out (the sink
    // then plays silence; 50 frames were seen once). The song began when its frame 0 was heard.
    ASSERT_TRUE(tap.wait_for_frames(*first + 44100 + 1, 5000));
    const int64_t early = place_of(*tap.left_at(*first + 441), 441);
    ASSERT_NEAR(place_of(*tap.left_at(*first + 44100), 44100), early + 44100 - 441, 441)
        << "the monitor does not hear the music as it is";
    const double start = *tap.heard_at_ms(*first + 441) - static_cast<double>(early) / 44.1;
    // Three seconds into the song the sink goes away, as headphones switched off.
    while (AudioTap::now_ms() - start < 3000) sleep_ms(10);
    const double unloaded = AudioTap::now_ms();
    ASSERT_TRUE(pulse.unload_sink());
    // The last of the song the old sink played.
    const int64_t last_frame = tap.frames() - 1;
    const int64_t last_place = place_of(*tap.left_at(last_frame), std::llround((unloaded - start) * 44.1));
    // The play goes on without sound.
    const fs::path lost = shot(window, "play-sink-gone");
    EXPECT_FALSE(still(window, lost, "play-sink-gone-later")) << "the play stands still";
    while (AudioTap::now_ms() - unloaded < 2000) sleep_ms(10);
    const double loaded = AudioTap::now_ms();
    ASSERT_TRUE(pulse.load_sink());
    ASSERT_TRUE(pulse.record_into(tap.pipe())) << run_command("cat '" + pulse.log().string() + "'");
    // The music is heard on the new sink again where the host clock has taken the song while the
    // sink was away, within a second of the sink's return. The places are the song's own frames
    // and the times those of the sink's going and coming, so no recording's delay enters.
    const std::optional<int64_t> back = tap.sound_start_after(loaded, 0, 5000);
    ASSERT_TRUE(back.has_value()) << "the music did not come back: " << tap.arrivals_after(loaded) << "\n"
                                  << pulse.streams() << log();
    ASSERT_TRUE(tap.wait_for_frames(*back + 1, 2000));
    const double away_ms = loaded - unloaded;
    const double moved_ms = static_cast<double>(place_of(*tap.left_at(*back), last_place + std::llround(away_ms * 44.1)) - last_place) / 44.1;
    EXPECT_GT(moved_ms, away_ms - 100) << "the music did not keep its place while the sink was away";
    EXPECT_LT(moved_ms, away_ms + 1000 + 100) << "the music came back more than a second after the sink";
    std::printf("the sink was away %.0f ms; the song moved %.0f ms between the last frame the old sink played and the "
                "first the new one played\n", away_ms, moved_ms);
    expect_the_end_on_time(window, start);
    const std::string text = log();
    EXPECT_NE(text.find("The audio output went away"), std::string::npos) << text;
    EXPECT_NE(text.find("Audio output open again"), std::string::npos) << text;
    key(window, "Escape");
    EXPECT_EQ(wait_for_exit(10000), 0);
}

}  // namespace
