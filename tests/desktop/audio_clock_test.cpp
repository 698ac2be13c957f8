// The music clock: on a device, without one, and handed over when the device goes away and an
// output opens again. SDL's dummy driver gives a real device; paused, it leaves the callbacks to
// the test, which mixes buffer by buffer as the device would.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "desktop/audio.h"
#include "desktop/audio_output.h"

namespace {

using kav::desktop::Audio;
using kav::desktop::AudioOutput;

constexpr double kLead = 23.219954648526077;  // 1024 frames at 44.1 kHz

std::shared_ptr<const Audio::Sample> tone(int rate, int frames) {
    return std::make_shared<const Audio::Sample>(Audio::Sample{std::vector<int16_t>(size_t(frames), 100), 1, rate});
}

void mix_buffers(Audio& audio, int count) {
    std::vector<int16_t> out(Audio::kBufferFrames * 2);
    for (int i = 0; i < count; ++i) audio.mix(out.data(), Audio::kBufferFrames);
}

// SDL's audio on the dummy driver for one test.
class MusicClock : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        unsetenv("SDL_AUDIODRIVER");
    }

    // Opens the mixer's device and pauses it: from then on the test plays the device's part.
    static void open_paused(Audio& audio) {
        ASSERT_TRUE(audio.open()) << SDL_GetError();
        SDL_PauseAudioDevice(audio.device, 1);
    }
};

TEST(MusicClockWithoutOutput, NoMusicReadsMinusOne) {
    Audio audio;
    EXPECT_EQ(audio.music_ms(), -1);
}

TEST_F(MusicClock, RightAfterStartItIsTheTimeSinceTheCall) {
    Audio audio;
    open_paused(audio);
    const double before = Audio::now_ms();
    ASSERT_TRUE(audio.start_music(tone(44100, 44100), false));
    const double clock = audio.music_ms();
    const double elapsed = Audio::now_ms() - before;
    EXPECT_GE(clock, 0);
    EXPECT_LE(clock, elapsed);
    EXPECT_LE(clock, kLead);
}

TEST_F(MusicClock, WithoutCallbacksItStopsAt1024FramesAhead) {
    Audio audio;
    open_paused(audio);
    ASSERT_TRUE(audio.start_music(tone(44100, 44100), false));
    SDL_Delay(40);
    EXPECT_EQ(audio.music_ms(), kLead);
}

TEST_F(MusicClock, EachMixSnapsItToThePositionAtTheBufferStart) {
    struct Case {
        int rate;
        int buffers;
        double position_ms;  // of the last buffer's first frame
    };
    for (const Case& c : {Case{44100, 1, 0.0}, Case{44100, 3, 1024 * 1000.0 / 44100}, Case{22050, 3, 512 * 1000.0 / 22050},
                          Case{48000, 2, 512 * 48000.0 / 44100 * 1000.0 / 48000}}) {
        Audio audio;
        open_paused(audio);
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

TEST_F(MusicClock, PauseReadsMinusOneAndANewStartBeginsAtZero) {
    Audio audio;
    open_paused(audio);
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

TEST_F(MusicClock, MusicThatEndsReadsMinusOne) {
    Audio audio;
    open_paused(audio);
    ASSERT_TRUE(audio.start_music(tone(44100, 600), false));
    mix_buffers(audio, 1);
    EXPECT_GE(audio.music_ms(), 0);
    mix_buffers(audio, 1);
    EXPECT_EQ(audio.music_ms(), -1);
}

TEST_F(MusicClock, StopReleasesTheSampleAndAnEmptyStartChangesNothing) {
    Audio audio;
    open_paused(audio);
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

TEST(MusicClockWithoutOutput, AMusicStartedWithoutAnOutputDoesNotPlay) {
    Audio audio;
    ASSERT_FALSE(audio.has_output());
    ASSERT_TRUE(audio.start_music(tone(44100, 44100), false));
    EXPECT_EQ(audio.music_ms(), -1);
    SDL_Delay(30);
    EXPECT_EQ(audio.music_ms(), -1);
}

// A rising ramp: the value of frame n is n / 2, so what is heard tells where the music stands.
std::shared_ptr<const Audio::Sample> ramp(int frames) {
    Audio::Sample sample{{}, 1, 44100};
    for (int n = 0; n < frames; ++n) sample.samples.push_back(int16_t(n / 2));
    return std::make_shared<const Audio::Sample>(std::move(sample));
}

SDL_Event device_event(Uint32 type, Uint32 which) {
    SDL_Event event{};
    event.type = type;
    event.adevice.which = which;
    event.adevice.iscapture = 0;
    return event;
}

// Reads the clock for `ms` milliseconds; false when a reading ever fell below the one before it.
// `last` is the reading before the first and becomes the last one.
bool never_steps_back(const Audio& audio, double ms, double& last) {
    const double end = Audio::now_ms() + ms;
    bool forward = true;
    while (Audio::now_ms() < end) {
        const double reading = audio.music_ms();
        forward = forward && reading >= last;
        last = reading;
    }
    return forward;
}

TEST_F(MusicClock, ALostDeviceLeavesTheMusicOnTheHostClockAndANewOneTakesItOverInPlace) {
    Audio audio;
    AudioOutput output(audio);
    open_paused(audio);
    audio.sounds.push_back(tone(44100, 44100));
    ASSERT_TRUE(audio.start_music(ramp(65000), false));
    std::vector<int16_t> out(Audio::kBufferFrames * 2);
    // Between buffers the clock moves on with the time. (A device that comes late with a buffer
    // sets it back to the buffer's place: that is the device's clock, not a hand-over.)
    double last = 0;
    for (int i = 0; i < 4; ++i) {
        audio.mix(out.data(), Audio::kBufferFrames);
        last = audio.music_ms();
        ASSERT_TRUE(never_steps_back(audio, 8, last));
    }
    audio.play_sound(0x0100);  // an effect on voice 1, playing when the device goes away

    // The device goes away: the clock goes on from where it stood, with the host's time.
    const SDL_AudioDeviceID lost = audio.device;
    const double read_before = Audio::now_ms();
    const double before = audio.music_ms();
    ASSERT_TRUE(output.handle(device_event(SDL_AUDIODEVICEREMOVED, lost)));
    const double after = audio.music_ms();
    const double between = Audio::now_ms() - read_before;  // closing the device takes a while
    EXPECT_FALSE(audio.has_output());
    EXPECT_TRUE(audio.held.holding);
    EXPECT_GE(after, before);
    EXPECT_LE(after - before, between);
    EXPECT_FALSE(audio.voices[1].active) << "an effect outlived its output";
    // Effects asked for meanwhile are not heard later either.
    audio.play_sound(0x0200);

    const double held_from = Audio::now_ms();
    last = after;
    EXPECT_TRUE(never_steps_back(audio, 150, last));
    const double held_for = Audio::now_ms() - held_from;
    EXPECT_NEAR(audio.music_ms() - after, held_for, 1.0) << "the held music does not move with the host clock";

    // An output comes: until its first buffer the host clock still leads; the first buffer takes
    // the music over at the place the host clock reached, and the clock moves on from there.
    const Audio::HeldMusic held = audio.held;
    ASSERT_TRUE(output.handle(device_event(SDL_AUDIODEVICEADDED, 0)));
    ASSERT_TRUE(audio.has_output());
    SDL_PauseAudioDevice(audio.device, 1);
    EXPECT_FALSE(audio.voices[2].active) << "an effect asked for without an output was kept";
    const double handing_over = audio.music_ms();
    EXPECT_GE(handing_over, last);
    last = handing_over;
    // SDL's own thread may have mixed the first buffer in the moment before the pause.
    const bool first_buffer_here = audio.held.holding;
    audio.mix(out.data(), Audio::kBufferFrames);
    EXPECT_FALSE(audio.held.holding);
    EXPECT_TRUE(never_steps_back(audio, 8, last));
    if (first_buffer_here) {
        const double place = held.position_ms + (audio.callback_time_ms - held.since_ms);
        EXPECT_NEAR(audio.music_clock_ms, place, 1e-6);
        // What the device plays from there is the music at that place.
        EXPECT_NEAR(out[0], place * 44.1 / 2, 1.0);
        EXPECT_NEAR(out[2 * 511], (place * 44.1 + 511) / 2, 1.0);
        EXPECT_EQ(out[1], out[0]);
    }
    // Later buffers follow the device again.
    const double clock = audio.music_clock_ms;
    audio.mix(out.data(), Audio::kBufferFrames);
    EXPECT_NEAR(audio.music_clock_ms - clock, 512 * 1000.0 / 44100, 1e-6);
}

// When the device goes away, SDL's thread may be waiting for the device lock to mix one more
// buffer for it, and get the lock in the moment after the loss. That buffer must not take the
// held music over: the music would go to an output that is gone, and the next output would never
// play it. Only an output opened after the loss takes it over.
TEST_F(MusicClock, ABufferMixedForTheLostDeviceLeavesTheHeldMusicToTheNextOutput) {
    Audio audio;
    AudioOutput output(audio);
    open_paused(audio);
    ASSERT_TRUE(audio.start_music(ramp(65000), false));
    std::vector<int16_t> out(Audio::kBufferFrames * 2);
    mix_buffers(audio, 4);
    ASSERT_TRUE(output.handle(device_event(SDL_AUDIODEVICEREMOVED, audio.device)));
    ASSERT_TRUE(audio.held.holding);
    audio.mix(out.data(), Audio::kBufferFrames);  // the lost device's late buffer
    EXPECT_TRUE(audio.held.holding) << "a buffer of the lost device took the held music over";
    SDL_Delay(20);
    const double held_at = audio.music_ms();
    EXPECT_GT(held_at, 4 * 512 * 1000.0 / 44100) << "the held music does not go on with the host clock";

    ASSERT_TRUE(output.handle(device_event(SDL_AUDIODEVICEADDED, 0)));
    ASSERT_TRUE(audio.has_output());
    SDL_PauseAudioDevice(audio.device, 1);
    audio.mix(out.data(), Audio::kBufferFrames);
    EXPECT_FALSE(audio.held.holding);
    EXPECT_GE(audio.music_clock_ms, held_at) << "the new output did not take the music over where it stood";
    EXPECT_GT(out[0], 0) << "the new output plays no music";
}

TEST_F(MusicClock, AHeldMusicEndsOrLoopsOnTheHostClock) {
    for (const bool loop : {false, true}) {
        Audio audio;
        AudioOutput output(audio);
        open_paused(audio);
        ASSERT_TRUE(audio.start_music(tone(44100, 2205), loop));  // 50 ms
        std::vector<int16_t> out(Audio::kBufferFrames * 2);
        audio.mix(out.data(), Audio::kBufferFrames);
        ASSERT_TRUE(output.handle(device_event(SDL_AUDIODEVICEREMOVED, audio.device)));
        SDL_Delay(80);
        const double reading = audio.music_ms();
        if (loop) {
            EXPECT_GE(reading, 0) << "a looping music ended";
            EXPECT_LT(reading, 50);
        } else {
            EXPECT_EQ(reading, -1) << "a music played once went on past its end";
        }
    }
}

TEST_F(MusicClock, WithoutAnOutputANewMusicDoesNotPlayAndIsNotHeardWhenOneOpens) {
    Audio audio;
    AudioOutput output(audio);
    open_paused(audio);
    ASSERT_TRUE(audio.start_music(tone(44100, 44100), false));
    ASSERT_TRUE(output.handle(device_event(SDL_AUDIODEVICEREMOVED, audio.device)));
    // Another device's removal, or a device added while one is open, changes nothing.
    ASSERT_TRUE(audio.start_music(tone(44100, 44100), false));
    EXPECT_FALSE(audio.held.holding);
    EXPECT_EQ(audio.music_ms(), -1);
    ASSERT_TRUE(output.handle(device_event(SDL_AUDIODEVICEADDED, 0)));
    ASSERT_TRUE(audio.has_output());
    EXPECT_FALSE(audio.music.sample) << "a music started without an output was kept for the next one";
    EXPECT_EQ(audio.music_ms(), -1);
    const SDL_AudioDeviceID device = audio.device;
    EXPECT_TRUE(output.handle(device_event(SDL_AUDIODEVICEREMOVED, device + 100)));
    EXPECT_TRUE(output.handle(device_event(SDL_AUDIODEVICEADDED, 0)));
    EXPECT_EQ(audio.device, device);
}

TEST_F(MusicClock, WithoutAnOutputTheOutputIsTriedAgainAtMostOnceASecond) {
    Audio audio;
    AudioOutput output(audio);
    open_paused(audio);
    ASSERT_TRUE(output.handle(device_event(SDL_AUDIODEVICEREMOVED, audio.device)));
    const double lost = Audio::now_ms();
    while (!audio.has_output() && Audio::now_ms() - lost < 3000) {
        output.keep_trying();
        SDL_Delay(1);
    }
    const double reopened = Audio::now_ms() - lost;
    EXPECT_TRUE(audio.has_output());
    EXPECT_GE(reopened, AudioOutput::kRetryEveryMs - 1);
    EXPECT_LT(reopened, AudioOutput::kRetryEveryMs + 500);
}

}  // namespace
