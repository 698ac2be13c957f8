// The mixer through a real SDL audio device: SDL's disk driver writes what a listener would hear.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "audio_wave_files.h"
#include "desktop/audio.h"

namespace {

using kav::desktop::Audio;
using namespace kav::test;

// SDL's audio subsystem on the disk driver for one test; the driver's variables are removed
// afterwards so no other test inherits them.
class DiskAudio : public testing::Test {
protected:
    void SetUp() override {
        output = audio_temp_folder() / "device_output.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    }

    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    std::vector<int16_t> written() const {
        const Bytes bytes = read_all(output);
        std::vector<int16_t> values(bytes.size() / 2);
        for (size_t i = 0; i < values.size(); ++i) values[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        return values;
    }

    uintmax_t bytes_written() const { return std::filesystem::exists(output) ? std::filesystem::file_size(output) : 0; }

    // Waits until `buffers` more mixing buffers reached the file, however busy the machine is.
    bool wait_for_buffers(int buffers) const {
        const uintmax_t wanted = bytes_written() + uintmax_t(buffers) * Audio::kBufferFrames * 4;
        const Uint64 deadline = SDL_GetTicks64() + 5000;
        while (bytes_written() < wanted && SDL_GetTicks64() < deadline) SDL_Delay(5);
        return bytes_written() >= wanted;
    }

    std::filesystem::path output;
};

bool wait_for_end_of_music(const Audio& audio, Uint32 timeout_ms) {
    const Uint64 deadline = SDL_GetTicks64() + timeout_ms;
    while (SDL_GetTicks64() < deadline) {
        if (audio.music_ms() < 0) return true;
        SDL_Delay(5);
    }
    return false;
}

// Where `part` starts inside `whole`, in stereo frames, searching frame by frame.
std::optional<size_t> find_frames(const std::vector<int16_t>& whole, const std::vector<int16_t>& part) {
    for (size_t start = 0; start + part.size() <= whole.size(); start += 2) {
        if (std::equal(part.begin(), part.end(), whole.begin() + std::ptrdiff_t(start))) return start / 2;
    }
    return std::nullopt;
}

TEST_F(DiskAudio, MusicIsWrittenToTheDeviceSampleForSample) {
    const std::filesystem::path music = audio_temp_folder() / "device_music.wav";
    ASSERT_TRUE(sox("-n -r 44100 -c 2 -b 16 \"" + music.string() + "\" synth 0.3 sine 440 sine 661 gain -3"));
    const std::vector<int16_t> heard_by_sox = sox_values(music);
    ASSERT_EQ(heard_by_sox.size(), size_t(13230 * 2));

    {
        Audio audio;
        ASSERT_TRUE(audio.open()) << SDL_GetError();
        ASSERT_TRUE(wait_for_buffers(1));  // silence before the music
        ASSERT_TRUE(audio.play_music(music, false));
        EXPECT_GE(audio.music_ms(), 0);
        ASSERT_TRUE(wait_for_end_of_music(audio, 5000));
        ASSERT_TRUE(wait_for_buffers(2));  // the music's last buffer, then silence
        audio.close();
        EXPECT_EQ(audio.device, 0u);
    }

    const std::vector<int16_t> out = written();
    const std::optional<size_t> start = find_frames(out, heard_by_sox);
    ASSERT_TRUE(start) << out.size() / 2 << " frames written";
    // The music starts at a buffer boundary, the device was silent before it and is silent after.
    EXPECT_EQ(*start % Audio::kBufferFrames, 0u);
    const size_t end = *start * 2 + heard_by_sox.size();
    EXPECT_EQ(std::count(out.begin(), out.begin() + std::ptrdiff_t(*start * 2), 0), std::ptrdiff_t(*start * 2));
    ASSERT_GT(out.size(), end);
    EXPECT_EQ(std::count(out.begin() + std::ptrdiff_t(end), out.end(), 0), std::ptrdiff_t(out.size() - end));
}

TEST_F(DiskAudio, SoundsMixOverLoopingMusicUntilStopped) {
    Audio audio;
    audio.load_sound(12, write_temp("device_click.wav", wave_file(1, 44100, std::vector<int16_t>(441, 1000))));
    ASSERT_TRUE(audio.open()) << SDL_GetError();
    ASSERT_TRUE(audio.play_music_data(wave_file(1, 11025, {-300, -300}), true));
    audio.play_sound(0x0a0c);  // slot 12 on voice 10, once
    // Eight buffers reach the file: the click and music after it.
    ASSERT_TRUE(wait_for_buffers(8));
    audio.stop_music();
    ASSERT_TRUE(wait_for_buffers(2));  // one may have been mixed before the stop; the next is silent
    audio.close();

    const std::vector<int16_t> out = written();
    const std::vector<int16_t> click(441 * 2, 700);
    const std::optional<size_t> start = find_frames(out, click);
    ASSERT_TRUE(start);
    // Before and after the click only the looping music, then silence once it is stopped.
    const auto music_or_silence = [](int16_t v) { return v == -300 || v == 0; };
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + std::ptrdiff_t(*start * 2), music_or_silence));
    const auto after = out.begin() + std::ptrdiff_t(*start * 2 + click.size());
    EXPECT_TRUE(std::all_of(after, out.end(), music_or_silence));
    EXPECT_GT(std::count(after, out.end(), -300), 2 * Audio::kBufferFrames);
    EXPECT_EQ(out.back(), 0);
}

}  // namespace
