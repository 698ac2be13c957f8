// The software mixer: one music stream and 16 sound-effect voices mixed into 44.1 kHz stereo
// 16-bit output through SDL's audio device, and the music clock the engine follows.
//
// Threads: SDL's audio thread runs fill/mix/mix_voice; the main thread calls everything else.
// The voices, the music voice and the two clock fields are shared under the device lock; `sounds`
// belongs to the main thread alone. A voice is replaced by swapping its shared pointer inside the
// lock and letting the old reference go after unlocking, so the audio thread never waits on a free.
//
// The music clock follows the device while one plays the music. Without an output no music plays
// (the clock reads -1): the host runs the play on its own clock. A music whose device went away
// keeps its place on the host clock instead, continuous with the device's last position; when an
// output opens again, its first callback takes the music over at the place the host clock reached
// (a late buffer of the lost device, mixed with no output open, leaves it held).
#pragma once

#include <SDL2/SDL_audio.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kav::desktop {

class Audio {
public:
    static constexpr int kOutputRate = 44100;
    static constexpr int kBufferFrames = 512;
    static constexpr int kVoiceCount = 16;
    // How far the music clock may run ahead of the last mixed position: 1024 frames.
    static constexpr double kMaxClockLeadMs = 1024 * 1000.0 / kOutputRate;

    // Uncompressed 16-bit PCM; immutable once loaded and shared by the sound table and the voices.
    struct Sample {
        std::vector<int16_t> samples;  // interleaved when stereo
        int32_t channels = 0;          // 1 or 2
        int32_t rate = 0;              // Hz, > 0

        size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    };

    struct Voice {
        std::shared_ptr<const Sample> sample;  // empty: idle
        double position = 0;                   // in frames of the sample, fractional
        bool loop = false;
        bool active = false;
    };

    // A music that lost its output: it stood at `position_ms` at host time `since_ms` and moves on
    // with the host clock until an output takes it over.
    struct HeldMusic {
        bool holding = false;
        double position_ms = 0;
        double since_ms = 0;
    };

    // Shared with the audio thread: read or write these from the main thread only under the lock.
    SDL_AudioDeviceID device = 0;
    HeldMusic held;
    std::array<Voice, kVoiceCount> voices;
    Voice music;
    // Main thread only.
    std::vector<std::shared_ptr<const Sample>> sounds;
    // Audio thread only.
    std::vector<int32_t> mix_buffer;
    double music_clock_ms = 0;    // music position at the start of the last mixed buffer
    double callback_time_ms = 0;  // performance-counter time of the last mix

    Audio() = default;
    ~Audio() { close(); }
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens and starts the default output device; SDL's audio subsystem must be initialised.
    // Effects asked for while there was no output are dropped, never heard late, and so is a music
    // started without one; a held music goes on from where the host clock has taken it.
    bool open();
    void close();
    // The device went away: the music holds its place on the host clock, the effects are dropped
    // and the device is closed.
    void lose_output();
    bool has_output() const { return device != 0; }

    void load_sound(int slot, const std::filesystem::path& path);
    // bits 0-7 sound slot (255 silences the voice), bits 8-15 voice, bit 16 loop.
    void play_sound(int command);
    void stop_sounds();

    bool play_music(const std::filesystem::path& path, bool loop);
    bool play_music_data(std::span<const uint8_t> bytes, bool loop);
    bool start_music(std::shared_ptr<const Sample> sample, bool loop);
    // Silences the music but keeps its sample and position; there is no resume.
    void pause_music();
    void stop_music();
    // The music position in milliseconds, or -1 when no music is active or no output plays it.
    double music_ms() const;

    static void fill(void* user_data, Uint8* stream, int length);
    void mix(int16_t* output, int frames);
    // Adds the voice's next `frames` stereo frames to `buffer` and advances it.
    static void mix_voice(Voice& voice, int32_t* buffer, int frames);

    // Both readers accept RIFF/WAVE with a 16-bit mono or stereo "fmt " chunk and a "data" chunk
    // in either order.
    static std::optional<Sample> read_wave_file(const std::filesystem::path& path);
    static std::optional<Sample> read_wave_data(std::span<const uint8_t> bytes);

    static double now_ms();

private:
    // The held music's position at host time `now`; -1 once a music played once has passed its end.
    double held_position_ms(double now) const;
};

}  // namespace kav::desktop
