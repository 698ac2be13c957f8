#include <gtest/gtest.h>

#include <SDL2/SDL_timer.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "desktop/audio.h"

namespace {

using kav::desktop::Audio;

constexpr double kLead = 23.219954648526077;  // 1024 frames at 44.1 kHz

std::shared_ptr<const Audio::Sample> tone(int rate, int frames) {
    return std::make_shared<const Audio::Sample>(Audio::Sample{std::vector<int16_t>(size_t(frames), 100), 1, rate});
}

void mix_buffers(Audio& audio, int count) {
    std::vector<int16_t> out(Audio::kBufferFrames * 2);
    for (int i = 0; i < count; ++i) audio.mix(out.data(), Audio::kBufferFrames);
}

TEST(MusicClock, NoMusicReadsMinusOne) {
    Audio audio;
    EXPECT_EQ(audio.music_ms(), -1);
}

TEST(MusicClock, RightAfterStartItIsTheTimeSinceTheCall) {
    Audio audio;
    const double before = Audio::now_ms();
    ASSERT_TRUE(audio.start_music(tone(44100, 44100), false));
    const double clock = audio.music_ms();
    const double elapsed = Audio::now_ms() - before;
    EXPECT_GE(clock, 0);
    EXPECT_LE(clock, elapsed);
    EXPECT_LE(clock, kLead);
}

TEST(MusicClock, WithoutCallbacksItStopsAt1024FramesAhead) {
    Audio audio;
    ASSERT_TRUE(audio.start_music(tone(44100, 44100), false));
    SDL_Delay(40);
    EXPECT_EQ(audio.music_ms(), kLead);
}

TEST(MusicClock, EachMixSnapsItToThePositionAtTheBufferStart) {
    struct Case {
        int rate;
        int buffers;
        double position_ms;  // of the last buffer's first frame
    };
    for (const Case& c : {Case{44100, 1, 0.0}, Case{44100, 3, 1024 * 1000.0 / 44100}, Case{22050, 3, 512 * 1000.0 / 22050},
                          Case{48000, 2, 512 * 48000.0 / 44100 * 1000.0 / 48000}}) {
        Audio audio;
        ASSERT_TRUE(audio.start_music(tone(c.rate, c.rate), false));
        mix_buffers(audio, c.buffers);
        const double before = Audio::now_ms();
        const double clock = audio.music_ms();
        const double elapsed = Audio::now_ms() - audio.callback_time_ms;
        EXPECT_NEAR(audio.music_clock_ms, c.position_ms, 1e-9) << c.rate << " Hz, " << c.buffers << " buffers";
        EXPECT_GE(clock, c.position_ms + std::min(before - audio.callback_time_ms, kLead) - 1e-9);
        EXPECT_LE(clock, c.position_ms + elapsed + 1e-9);
    }
}

TEST(MusicClock, PauseReadsMinusOneAndANewStartBeginsAtZero) {
    Audio audio;
    ASSERT_TRUE(audio.start_music(tone(44100, 44100), true));
    mix_buffers(audio, 4);
    ASSERT_GT(audio.music_ms(), 30);
    audio.pause_music();
    EXPECT_EQ(audio.music_ms(), -1);
    EXPECT_TRUE(audio.music.sample);
    EXPECT_EQ(audio.music.position, 4.0 * Audio::kBufferFrames);
    // A paused music is silent in the mixer and does not move.
    std::vector<int16_t> out(Audio::kBufferFrames * 2, 1);
    audio.mix(out.data(), Audio::kBufferFrames);
    EXPECT_EQ(out, std::vector<int16_t>(out.size(), 0));
    EXPECT_EQ(audio.music.position, 4.0 * Audio::kBufferFrames);

    const double before = Audio::now_ms();
    ASSERT_TRUE(audio.start_music(tone(44100, 44100), true));
    const double clock = audio.music_ms();
    EXPECT_GE(clock, 0);
    EXPECT_LE(clock, Audio::now_ms() - before);
    EXPECT_EQ(audio.music.position, 0);
}

TEST(MusicClock, MusicThatEndsReadsMinusOne) {
    Audio audio;
    ASSERT_TRUE(audio.start_music(tone(44100, 600), false));
    mix_buffers(audio, 1);
    EXPECT_GE(audio.music_ms(), 0);
    mix_buffers(audio, 1);
    EXPECT_EQ(audio.music_ms(), -1);
}

TEST(MusicClock, StopReleasesTheSampleAndAnEmptyStartChangesNothing) {
    Audio audio;
    std::shared_ptr<const Audio::Sample> sample = tone(44100, 4410);
    ASSERT_TRUE(audio.start_music(sample, false));
    EXPECT_EQ(sample.use_count(), 2);
    EXPECT_FALSE(audio.start_music(nullptr, true));
    EXPECT_EQ(audio.music.sample, sample);
    EXPECT_FALSE(audio.play_music_data({}, true));
    EXPECT_EQ(audio.music.sample, sample);
    audio.stop_music();
    EXPECT_EQ(sample.use_count(), 1);
    EXPECT_EQ(audio.music_ms(), -1);
    EXPECT_EQ(audio.music.position, 0);
    EXPECT_FALSE(audio.music.active);
}

}  // namespace
