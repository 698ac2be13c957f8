/*
 * Checks the mixer's arithmetic by calling it directly, with no audio device open. Most of the
 * checks build a voice by hand and let mix_voice add it to a zeroed 32-bit buffer; others go
 * through an Audio object, where play_sound commands pick a loaded slot and a voice and mix clamps
 * the sum to 16 bits. A voice carries its position from one call to the next, in sample frames
 * with a fraction, so the tests look at position and active as well as at the values. The last
 * part compares mix_voice with a plain reference implementation over many rates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio_wave_files.h"
#include "desktop/audio.h"

namespace {

using kav::desktop::Audio;
using namespace kav::test;

// The values are interleaved, so a stereo sample needs two for each frame. The result is shared
// and const, as a voice holds it while it plays.
std::shared_ptr<const Audio::Sample> make_sample(int channels, int rate, std::vector<int16_t> values) {
    return std::make_shared<const Audio::Sample>(Audio::Sample{std::move(values), channels, rate});
}

// Mixes one voice alone into a fresh buffer; returns the stereo values.
std::vector<int32_t> mix_alone(Audio::Voice& voice, int frames) {
    // The buffer must start at zero because mix_voice adds to what is already there; it takes two
    // values, left and right, for each output frame.
    std::vector<int32_t> buffer(size_t(frames) * 2, 0);
    Audio::mix_voice(voice, buffer.data(), frames);
    return buffer;
}

std::vector<int32_t> left_of(const std::vector<int32_t>& stereo) {
    std::vector<int32_t> left;
    for (size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
    return left;
}

// A mixer without a device whose sound slots 0..3 hold short samples and slot 4 an unreadable file.
class SoundCommands : public testing::Test {
protected:
    // Slot n starts with the value 1000 * (n + 1), so the first value alone tells which file ended
    // up in a slot. Slot 4 gets a well-placed but 8-bit wave, which the loader turns down, leaving
    // an empty entry inside the table.
    void SetUp() override {
        for (int slot = 0; slot < 4; ++slot) {
            const std::string name = "slot" + std::to_string(slot) + ".wav";
            audio.load_sound(slot, write_temp(name, wave_file(1, 22050, {int16_t(1000 * (slot + 1)), 7, 8, 9})));
        }
        audio.load_sound(4, write_temp("slot4.wav", riff({fmt_chunk(1, 22050, 8), data_chunk({1, 2})})));
    }

    Audio audio;
};

TEST_F(SoundCommands, LoadingFillsTheSlotsAndLeavesUnreadableOnesEmpty) {
    ASSERT_EQ(audio.sounds.size(), 5u);
    for (int slot = 0; slot < 4; ++slot) {
        ASSERT_TRUE(audio.sounds[size_t(slot)]);
        EXPECT_EQ(audio.sounds[size_t(slot)]->samples.front(), 1000 * (slot + 1));
    }
    EXPECT_FALSE(audio.sounds[4]);
    // A negative slot is ignored. Slot 9 extends the table to ten entries although its file does
    // not exist, so the entries between stay empty and the later size check counts only this
    // second call.
    audio.load_sound(-1, write_temp("negative.wav", wave_file(1, 22050, {1})));
    audio.load_sound(9, audio_temp_folder() / "absent.wav");
    EXPECT_EQ(audio.sounds.size(), 10u);
    EXPECT_FALSE(audio.sounds[9]);
}

// As the cases show, the low byte of a command is the slot, the next byte the voice, and bit 16
// asks for looping; higher bits have no effect. Slot 255 silences the voice instead of playing.
struct CommandCase {
    const char* name;
    int command;
    // For an ignored command this may be 16 or 255, which matches no index in the checking loop,
    // so every real voice is then compared with its earlier state.
    int voice;     // the voice to look at afterwards
    int slot;      // the sample it then plays; -1 idle; -2 unchanged from before the command
    bool loop;
};

class SoundCommandCases : public SoundCommands, public testing::WithParamInterface<CommandCase> {};

TEST_P(SoundCommandCases, DecodeSlotVoiceAndLoop) {
    const CommandCase& c = GetParam();
    // Voice 2 and voice 15 already play slot 0, half-way through.
    audio.play_sound(0x0200);
    audio.play_sound(0x0f00);
    // A position other than 0 tells a restarted voice from one left alone: a restart sets it back
    // to 0 even when the same slot is played again.
    audio.voices[2].position = audio.voices[15].position = 1.5;
    // The copy has to come after the positions are set and before the command, since untouched
    // voices are compared with it.
    const std::array<Audio::Voice, Audio::kVoiceCount> before = audio.voices;

    audio.play_sound(c.command);

    for (int v = 0; v < Audio::kVoiceCount; ++v) {
        const Audio::Voice& voice = audio.voices[size_t(v)];
        if (v != c.voice || c.slot == -2) {
            EXPECT_EQ(voice.sample, before[size_t(v)].sample) << "voice " << v;
            EXPECT_EQ(voice.position, before[size_t(v)].position) << "voice " << v;
            EXPECT_EQ(voice.active, before[size_t(v)].active) << "voice " << v;
        } else if (c.slot == -1) {
            EXPECT_FALSE(voice.sample);
            EXPECT_FALSE(voice.active);
            EXPECT_EQ(voice.position, 0);
        } else {
            // This compares pointers, not contents: the voice shares the table's own sample.
            EXPECT_EQ(voice.sample, audio.sounds[size_t(c.slot)]);
            EXPECT_TRUE(voice.active);
            EXPECT_EQ(voice.position, 0);
            EXPECT_EQ(voice.loop, c.loop);
        }
    }
}

// 0x10203 reads as loop, voice 2, slot 3. 0x0240 asks for slot 64, beyond the five loaded entries,
// and 0x0204 for the empty slot 4. In 0xfffd0203 bit 16 is set and in 0xfffe0203 it is clear, so
// the sign of the command does not decide the loop.
INSTANTIATE_TEST_SUITE_P(Audio, SoundCommandCases, testing::Values(
    CommandCase{"slot3_on_voice2_once", 0x0203, 2, 3, false},
    CommandCase{"slot3_on_voice2_looping", 0x10203, 2, 3, true},
    CommandCase{"restart_cuts_the_playing_voice", 0x0200, 2, 0, false},
    CommandCase{"slot255_silences_voice2", 0x02ff, 2, -1, false},
    CommandCase{"slot255_silences_voice15", 0x0fff, 15, -1, false},
    CommandCase{"voice0", 0x0001, 0, 1, false},
    CommandCase{"voice16_ignored", 0x1003, 16, -2, false},
    CommandCase{"voice255_ignored", 0xff03, 255, -2, false},
    CommandCase{"voice16_silence_ignored", 0x10ff, 16, -2, false},
    CommandCase{"unreadable_slot_ignored", 0x0204, 2, -2, false},
    CommandCase{"slot_past_the_table_ignored", 0x0240, 2, -2, false},
    CommandCase{"high_bits_ignored", 0x7f000203, 2, 3, false},
    CommandCase{"negative_command_with_loop", int(0xfffd0203u), 2, 3, true},
    CommandCase{"negative_command_without_loop", int(0xfffe0203u), 2, 3, false}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(SoundCommands, StopSoundsSilencesEveryVoiceButNotTheMusic) {
    // Voice 5, for example, gets 0x10501: looping, slot 1. All voices loop, so none could be idle
    // merely because its sample ran out.
    for (int v = 0; v < Audio::kVoiceCount; ++v) audio.play_sound(v << 8 | 1 << 16 | (v % 4));
    // The music shares slot 0's sample and keeps it after the sounds stop, which is why the use
    // counts below start at slot 1.
    ASSERT_TRUE(audio.start_music(audio.sounds[0], true));
    audio.stop_sounds();
    for (const Audio::Voice& voice : audio.voices) {
        EXPECT_FALSE(voice.sample);
        EXPECT_FALSE(voice.active);
    }
    EXPECT_TRUE(audio.music.active);
    // Only the sound table still holds the samples.
    for (int slot = 1; slot < 4; ++slot) EXPECT_EQ(audio.sounds[size_t(slot)].use_count(), 1);
}

TEST(MixVoice, Mono22050AdvancesHalfAFrameAndInterpolates) {
    std::vector<int16_t> ramp;
    for (int i = 0; i < 50; ++i) ramp.push_back(int16_t(i % 2 ? -1000 * i : 1000 * i));
    Audio::Voice voice{make_sample(1, 22050, ramp), 0, false, true};
    // At half a sample frame per output frame, 98 frames move the position to exactly 49, the last
    // of the 50 frames, so the voice has not ended yet. Even outputs are sample values and odd
    // ones midpoints: frame 1 is (0 - 1000) / 2 = -500.
    const std::vector<int32_t> out = mix_alone(voice, 98);
    for (int k = 0; k < 98; ++k) {
        const int i = k / 2;
        const double exact = k % 2 == 0 ? ramp[size_t(i)] : (ramp[size_t(i)] + ramp[size_t(i) + 1]) / 2.0;
        EXPECT_EQ(out[2 * size_t(k)], int32_t(exact)) << "frame " << k;
        EXPECT_EQ(out[2 * size_t(k) + 1], out[2 * size_t(k)]) << "frame " << k;
    }
    EXPECT_EQ(voice.position, 49.0);
    EXPECT_TRUE(voice.active);
}

TEST(MixVoice, InterpolationTruncatesTowardZero) {
    // Thirds of a frame: 0 → 10 gives 3.33 → 3; 0 → -10 gives -3.33 → -3.
    Audio::Voice up{make_sample(1, 14700, {0, 10, 10}), 0, false, true};
    // The falling sample is the one that tells truncation from rounding down, which would give -4
    // and -7 here instead of -3 and -6.
    Audio::Voice down{make_sample(1, 14700, {0, -10, -10}), 0, false, true};
    EXPECT_EQ(left_of(mix_alone(up, 3)), (std::vector<int32_t>{0, 3, 6}));
    EXPECT_EQ(left_of(mix_alone(down, 3)), (std::vector<int32_t>{0, -3, -6}));
}

TEST(MixVoice, StereoKeepsItsChannelsApart) {
    Audio::Voice voice{make_sample(2, 44100, {100, -200, 300, -400}), 0, false, true};
    // Two sample frames fill two output frames; the third finds the sample at its end, stays
    // silent and switches the voice off.
    EXPECT_EQ(mix_alone(voice, 3), (std::vector<int32_t>{100, -200, 300, -400, 0, 0}));
    EXPECT_FALSE(voice.active);
}

TEST(MixVoice, Mono22050IsHeardAtItsTruePitch) {
    // sox's own band-limited conversion to 44.1 kHz is the reference; linear interpolation of a
    // 441 Hz tone stays within a fraction of a percent of it.
    const std::filesystem::path tone = audio_temp_folder() / "tone22050.wav";
    const std::filesystem::path reference = audio_temp_folder() / "tone44100.wav";
    ASSERT_TRUE(sox("-n -r 22050 -c 1 -b 16 \"" + tone.string() + "\" synth 0.2 sine 441 gain -6"));
    ASSERT_TRUE(sox("\"" + tone.string() + "\" -r 44100 \"" + reference.string() + "\""));
    std::optional<Audio::Sample> sample = Audio::read_wave_file(tone);
    const std::vector<int16_t> expected = sox_values(reference);
    ASSERT_TRUE(sample);
    // 0.2 seconds at 44.1 kHz are 8820 frames, one reference value for each frame mixed below.
    ASSERT_EQ(expected.size(), 8820u);
    Audio::Voice voice{std::make_shared<const Audio::Sample>(std::move(*sample)), 0, false, true};
    const std::vector<int32_t> out = left_of(mix_alone(voice, 8820));
    int crossings = 0;
    int32_t largest_error = 0;
    // The first 100 and last 120 frames are left out, because a band-limited filter there reaches
    // past the ends of the tone.
    for (size_t k = 100; k < 8700; ++k) {
        largest_error = std::max(largest_error, std::abs(out[k] - expected[k]));
        // Zero counts as positive, so a wave passing through an exact zero is still counted once.
        crossings += (out[k - 1] < 0) != (out[k] < 0);
    }
    // At -6 dB the tone peaks near 16400, so 120 is about 0.7 percent of it.
    EXPECT_LE(largest_error, 120);
    // 441 Hz over 8600 frames at 44.1 kHz: 86 periods, two sign changes each.
    EXPECT_NEAR(crossings, 172, 1);
}

struct EndCase {
    const char* name;
    bool loop;
    std::vector<int32_t> left;
    bool active_after;
    // The position is stored as the last step left it; wrapping waits until the next frame is
    // read.
    double position_after;
};

class SampleEnd : public testing::TestWithParam<EndCase> {};

// A 100-frame sample at 22050 Hz from frame 99: the half-way frame looks towards frame 0 when
// looping and holds frame 99 when not.
TEST_P(SampleEnd, LoopingWrapsAndOnceHoldsTheLastValue) {
    const EndCase& c = GetParam();
    std::vector<int16_t> values;
    for (int i = 0; i < 100; ++i) values.push_back(int16_t(100 * i + 100));
    Audio::Voice voice{make_sample(1, 22050, values), 99, c.loop, true};
    EXPECT_EQ(left_of(mix_alone(voice, 5)), c.left);
    EXPECT_EQ(voice.active, c.active_after);
    EXPECT_EQ(voice.position, c.position_after);
}

// Frame i holds 100 * i + 100. Looping reads positions 99, 99.5, 0, 0.5 and 1: 10000, then (10000
// + 100) / 2 = 5050, then 100, 150 and 200, leaving 1.5. Played once, 99.5 repeats 10000 and
// position 100 ends the voice.
INSTANTIATE_TEST_SUITE_P(Audio, SampleEnd, testing::Values(
    EndCase{"looping", true, {10000, 5050, 100, 150, 200}, true, 1.5},
    EndCase{"once", false, {10000, 10000, 0, 0, 0}, false, 100}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(MixVoice, LoopShorterThanOneStepStaysInsideTheSample) {
    // Two frames at five times the output rate: every output frame skips more than the whole sample.
    Audio::Voice voice{make_sample(1, 220500, {1000, 3000}), 0, true, true};
    // The step is 5 frames in a sample of 2. Position 5 has to lose the length twice to become 1,
    // which gives 3000; the next step makes 6, which wraps to 0. The last step again leaves 6, not
    // yet wrapped.
    EXPECT_EQ(left_of(mix_alone(voice, 4)), (std::vector<int32_t>{1000, 3000, 1000, 3000}));
    EXPECT_TRUE(voice.active);
    EXPECT_EQ(voice.position, 6.0);
}

TEST(MixVoice, SampleWithoutAWholeFrameEndsAtOnce) {
    // One value of a stereo pair: values, but no frame.
    for (bool loop : {false, true}) {
        // Looping must not keep this voice alive: with a length of zero frames there is no place
        // to wrap to.
        Audio::Voice voice{make_sample(2, 44100, {1234}), 0, loop, true};
        EXPECT_EQ(mix_alone(voice, 4), std::vector<int32_t>(8, 0));
        EXPECT_FALSE(voice.active);
    }
}

TEST(MixVoice, InactiveOrEmptyVoicesAddNothing) {
    // Starting from 5 instead of 0 shows overwriting as well as adding.
    std::vector<int32_t> buffer(8, 5);
    Audio::Voice paused{make_sample(1, 44100, {100, 100, 100, 100}), 0, false, false};
    Audio::Voice idle;
    // Active but without a sample, so the missing sample alone has to keep it silent.
    idle.active = true;
    Audio::mix_voice(paused, buffer.data(), 4);
    Audio::mix_voice(idle, buffer.data(), 4);
    Audio::Voice playing{make_sample(1, 44100, {100, 100}), 0, false, true};
    // A request for zero frames must leave the position where it is.
    Audio::mix_voice(playing, buffer.data(), 0);
    EXPECT_EQ(buffer, std::vector<int32_t>(8, 5));
    EXPECT_EQ(paused.position, 0);
    EXPECT_EQ(playing.position, 0);
}

TEST(Mix, TwoFullScaleVoicesInPhaseSaturate) {
    Audio audio;
    const std::vector<int16_t> values = {32767, -32768, 20000, -20000, 16384, 1};
    audio.load_sound(7, write_temp("full_scale.wav", wave_file(1, 44100, values)));
    audio.play_sound(0x0007);
    // The filler 99 shows that mix replaces the caller's buffer, unlike mix_voice, which adds to
    // it.
    std::vector<int16_t> out(12, 99);
    audio.mix(out.data(), 6);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, 32767, -32768, -32768, 20000, 20000, -20000, -20000, 16384, 16384, 1, 1}));

    audio.play_sound(0x0007);
    // Slot 7 on voice 5, started together with voice 0 so that equal values meet. 2 * 16384 =
    // 32768 is just one too many and becomes 32767, while 2 * -32768 becomes -32768 instead of
    // wrapping round to 0.
    audio.play_sound(0x0507);
    audio.mix(out.data(), 6);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, 32767, -32768, -32768, 32767, 32767, -32768, -32768, 32767, 32767, 2, 2}));
}

TEST(Mix, MusicAndVoicesAddUpAndSilenceFollowsTheirEnd) {
    Audio audio;
    audio.load_sound(0, write_temp("voice_a.wav", wave_file(2, 44100, {10, 20, 30, 40})));
    audio.play_sound(0x0300);
    ASSERT_TRUE(audio.start_music(make_sample(1, 44100, {-5, -5, -5}), false));
    std::vector<int16_t> out(10, 99);
    audio.mix(out.data(), 5);
    // The sample has two stereo frames and the music three mono ones: 10 - 5 = 5 and 20 - 5 = 15,
    // then 25 and 35, then the music alone on both sides, then silence.
    EXPECT_EQ(out, (std::vector<int16_t>{5, 15, 25, 35, -5, -5, 0, 0, 0, 0}));
    EXPECT_FALSE(audio.music.active);
    EXPECT_FALSE(audio.voices[3].active);
    // A larger request grows the buffer; the next smaller one reuses it.
    std::vector<int16_t> big(4096, 99);
    audio.mix(big.data(), 2048);
    EXPECT_EQ(big, std::vector<int16_t>(4096, 0));
    EXPECT_EQ(audio.mix_buffer.size(), 4096u);
}

}  // namespace

namespace {

// The mixing rule frame by frame, in its plainest form.
std::vector<int32_t> reference_mix(const Audio::Sample& sample, bool loop, int frames) {
    const size_t n = sample.frames();
    const double step = sample.rate / 44100.0;
    // The right value's distance from the left one within a frame; 0 for mono, so both sides read
    // the same value.
    const size_t right = sample.channels == 2 ? 1 : 0;
    std::vector<int32_t> out(size_t(frames) * 2, 0);
    double position = 0;
    for (int k = 0; k < frames; ++k) {
        // The wrap comes before the read, and subtracting the length keeps the fraction of the
        // position. One subtraction is enough here, as the largest step, 96000 / 44100, is far
        // below the 301 frames of the samples used.
        if (position >= double(n)) {
            if (!loop) break;
            position -= double(n);
        }
        const size_t i = size_t(position);
        const double f = position - double(i);
        // The last frame blends towards frame 0 when looping; otherwise it blends with itself and
        // holds its value.
        const size_t next = i + 1 < n ? i + 1 : (loop ? 0 : i);
        for (size_t c = 0; c < 2; ++c) {
            const int32_t a = sample.samples[i * size_t(sample.channels) + c * right];
            const int32_t b = sample.samples[next * size_t(sample.channels) + c * right];
            out[2 * size_t(k) + c] = int32_t(a + (b - a) * f);
        }
        // The position grows by repeated addition, so its rounding belongs to the result, which is
        // compared exactly.
        position += step;
    }
    return out;
}

struct RuleCase {
    int channels;
    int rate;
    bool loop;
};

class MixRule : public testing::TestWithParam<RuleCase> {};

// Every rate, layout and ending, mixed in buffers of uneven sizes, gives the rule's values exactly.
TEST_P(MixRule, EveryFrameFollowsTheRule) {
    const RuleCase& c = GetParam();
    std::vector<int16_t> values;
    uint32_t noise = 12345;
    // Unsigned overflow wraps by definition, so the fixed seed gives the same noise on every run.
    // There are 301 frames in either layout.
    for (int i = 0; i < 301 * c.channels; ++i) {
        noise = noise * 1664525u + 1013904223u;
        values.push_back(int16_t(noise >> 16));
    }
    Audio::Voice voice{make_sample(c.channels, c.rate, values), 0, c.loop, true};
    // Long enough for every case to reach the sample's end: even at 8000 Hz, 2000 output frames
    // cover about 363 sample frames. That is why only looping voices are still active afterwards.
    const int total = 2000;
    const std::vector<int32_t> expected = reference_mix(*voice.sample, c.loop, total);
    std::vector<int32_t> mixed(size_t(total) * 2, 0);
    // The sizes run 1, 4, 13, 40, 121, 364, 59 and so on; the added 1 keeps them above zero, so
    // the loop always advances. Any position lost between two calls would show as a difference at
    // the seam.
    for (int done = 0, size = 1; done < total; done += size, size = size * 3 % 517 + 1) {
        size = std::min(size, total - done);
        Audio::mix_voice(voice, mixed.data() + 2 * done, size);
    }
    EXPECT_EQ(mixed, expected);
    EXPECT_EQ(voice.active, c.loop);
}

INSTANTIATE_TEST_SUITE_P(Audio, MixRule, testing::Values(
    RuleCase{1, 8000, false}, RuleCase{1, 8000, true}, RuleCase{2, 8000, true},
    RuleCase{1, 11025, true}, RuleCase{2, 11025, false},
    RuleCase{1, 22050, false}, RuleCase{2, 22050, true},
    RuleCase{1, 32000, true}, RuleCase{2, 32000, false},
    RuleCase{1, 44100, true}, RuleCase{2, 44100, true}, RuleCase{2, 44100, false},
    RuleCase{1, 48000, false}, RuleCase{2, 48000, true},
    RuleCase{1, 96000, true}, RuleCase{2, 96000, false}),
    [](const testing::TestParamInfo<RuleCase>& info) {
        // The test framework needs a distinct name for each case; channels, rate and ending
        // together give one, such as 1ch_8000_loop.
        return std::to_string(info.param.channels) + "ch_" + std::to_string(info.param.rate) + (info.param.loop ? "_loop" : "_once");
    });

}  // namespace
