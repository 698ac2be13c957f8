#include "desktop/audio.h"

#include <SDL2/SDL_timer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "documents/byte_order.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kav::desktop {

namespace {

struct WaveFormat {
    int32_t channels = 0;
    int32_t rate = 0;
    int32_t bits = 0;

    bool valid() const { return bits == 16 && (channels == 1 || channels == 2) && rate > 0; }
};

constexpr size_t kRiffHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kFormatSize = 16;

bool is_riff_wave(const uint8_t* header) {
    return std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0;
}

WaveFormat parse_format(const uint8_t* body) {
    return {read_le16(body + 2), int32_t(read_le32(body + 4)), read_le16(body + 14)};
}

// Whole little-endian 16-bit values; an odd last byte is dropped.
std::vector<int16_t> parse_values(const uint8_t* body, size_t size) {
    std::vector<int16_t> values(size / 2);
    for (size_t i = 0; i < values.size(); ++i) values[i] = int16_t(read_le16(body + 2 * i));
    return values;
}

// The last valid "fmt " chunk gives the format; the last "data" chunk gives the values.
struct WaveParts {
    std::optional<WaveFormat> format;
    std::vector<int16_t> values;

    void take_format(const uint8_t* body) {
        WaveFormat parsed = parse_format(body);
        if (parsed.valid()) format = parsed;
    }

    std::optional<Audio::Sample> sample() && {
        if (!format || values.empty()) return std::nullopt;
        return Audio::Sample{std::move(values), format->channels, format->rate};
    }
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Holds the device lock for one scope; an Audio without a device has no other thread to exclude.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) {
        if (device_) SDL_LockAudioDevice(device_);
    }
    ~DeviceLock() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

}  // namespace

std::optional<Audio::Sample> Audio::read_wave_file(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::FILE* f = file.get();
    if (std::fseek(f, 0, SEEK_END) != 0) return std::nullopt;
    const long end = std::ftell(f);
    if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) return std::nullopt;

    uint8_t header[kRiffHeaderSize];
    if (std::fread(header, 1, kRiffHeaderSize, f) != kRiffHeaderSize || !is_riff_wave(header)) return std::nullopt;

    WaveParts parts;
    uint8_t chunk[kChunkHeaderSize];
    while (std::fread(chunk, 1, kChunkHeaderSize, f) == kChunkHeaderSize) {
        const uint64_t size = read_le32(chunk + 4);
        const uint64_t padded = size + (size & 1);
        const long here = std::ftell(f);
        if (std::memcmp(chunk, "data", 4) == 0) {
            // Never trust the declared size for the allocation: a cut file holds less.
            const uint64_t available = uint64_t(end - here);
            std::vector<uint8_t> body(size_t(std::min(size, available)));
            const size_t got = std::fread(body.data(), 1, body.size(), f);
            parts.values = parse_values(body.data(), got);
            if (got < size) break;
        } else if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= kFormatSize) {
            uint8_t body[kFormatSize];
            if (std::fread(body, 1, kFormatSize, f) != kFormatSize) break;
            parts.take_format(body);
        }
        if (uint64_t(end - here) < padded) break;
        if (std::fseek(f, here + long(padded), SEEK_SET) != 0) break;
    }
    return std::move(parts).sample();
}

std::optional<Audio::Sample> Audio::read_wave_data(std::span<const uint8_t> bytes) {
    if (bytes.size() < 20 || !is_riff_wave(bytes.data())) return std::nullopt;
    WaveParts parts;
    uint64_t offset = kRiffHeaderSize;
    while (offset + kChunkHeaderSize <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + offset;
        const uint64_t size = read_le32(chunk + 4);
        const uint64_t body_size = std::min<uint64_t>(size, bytes.size() - offset - kChunkHeaderSize);
        const uint8_t* body = chunk + kChunkHeaderSize;
        if (std::memcmp(chunk, "data", 4) == 0) {
            parts.values = parse_values(body, size_t(body_size));
        } else if (std::memcmp(chunk, "fmt ", 4) == 0 && body_size >= kFormatSize) {
            parts.take_format(body);
        }
        offset += kChunkHeaderSize + size + (size & 1);
    }
    return std::move(parts).sample();
}

double Audio::now_ms() {
    return double(SDL_GetPerformanceCounter()) * 1000.0 / double(SDL_GetPerformanceFrequency());
}

bool Audio::open() {
    if (device) return true;
    SDL_AudioSpec desired{};
    desired.freq = kOutputRate;
    desired.format = AUDIO_S16LSB;
    desired.channels = 2;
    desired.samples = kBufferFrames;
    desired.callback = &Audio::fill;
    desired.userdata = this;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, 0);
    if (opened == 0) return false;
    // The device opens paused: no callback runs until it starts, so no lock is needed yet.
    std::array<Voice, kVoiceCount> dropped;
    std::swap(voices, dropped);
    Voice unheard;
    if (!held.holding) std::swap(music, unheard);
    device = opened;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void Audio::close() {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    device = 0;
}

void Audio::lose_output() {
    if (device == 0) return;
    double lost_ms = 0, position_ms = 0;
    {
        DeviceLock hold(device);
        lost_ms = now_ms();
        position_ms = music_clock_ms + std::clamp(lost_ms - callback_time_ms, 0.0, kMaxClockLeadMs);
    }
    // Closed before the music is held: SDL's thread may be waiting for the lock to mix one more
    // buffer for the lost device, and that buffer would take a held music over. Once the device
    // is closed, no thread mixes.
    close();
    if (music.active && music.sample && !held.holding) held = {true, position_ms, lost_ms};
    std::array<Voice, kVoiceCount> dropped;
    std::swap(voices, dropped);
}

void Audio::load_sound(int slot, const std::filesystem::path& path) {
    if (slot < 0) return;
    if (sounds.size() < size_t(slot) + 1) sounds.resize(size_t(slot) + 1);
    std::optional<Sample> sample = read_wave_file(path);
    sounds[size_t(slot)] = sample ? std::make_shared<const Sample>(std::move(*sample)) : nullptr;
}

void Audio::play_sound(int command) {
    const uint32_t bits = uint32_t(command);
    const uint32_t slot = bits & 0xff;
    const uint32_t voice = (bits >> 8) & 0xff;
    const bool loop = (bits >> 16) & 1;
    if (voice >= kVoiceCount) return;
    Voice next;
    if (slot != 255) {
        if (slot >= sounds.size() || !sounds[slot]) return;
        next = {sounds[slot], 0, loop, true};
    }
    {
        DeviceLock hold(device);
        std::swap(voices[voice], next);
    }
    // `next` now holds the replaced voice; its sample may be freed here, outside the lock.
}

void Audio::stop_sounds() {
    // Declared before the lock, so the old voices are destroyed after the unlock.
    std::array<Voice, kVoiceCount> replaced;
    DeviceLock hold(device);
    std::swap(voices, replaced);
}

bool Audio::play_music(const std::filesystem::path& path, bool loop) {
    std::optional<Sample> sample = read_wave_file(path);
    if (!sample) return false;
    return start_music(std::make_shared<const Sample>(std::move(*sample)), loop);
}

bool Audio::play_music_data(std::span<const uint8_t> bytes, bool loop) {
    std::optional<Sample> sample = read_wave_data(bytes);
    if (!sample) return false;
    return start_music(std::make_shared<const Sample>(std::move(*sample)), loop);
}

bool Audio::start_music(std::shared_ptr<const Sample> sample, bool loop) {
    if (!sample) return false;
    Voice next{std::move(sample), 0, loop, true};
    // `next` receives the replaced music and outlives the lock.
    DeviceLock hold(device);
    std::swap(music, next);
    held = {};
    music_clock_ms = 0;
    callback_time_ms = now_ms();
    return true;
}

void Audio::pause_music() {
    DeviceLock hold(device);
    music.active = false;
}

void Audio::stop_music() {
    Voice replaced;
    DeviceLock hold(device);
    std::swap(music, replaced);
    held = {};
}

double Audio::held_position_ms(double now) const {
    const double position = held.position_ms + std::max(now - held.since_ms, 0.0);
    const double length = double(music.sample->frames()) * 1000.0 / music.sample->rate;
    if (position < length) return position;
    return music.loop && length > 0 ? std::fmod(position, length) : -1;
}

double Audio::music_ms() const {
    DeviceLock hold(device);
    if (!music.active || !music.sample) return -1;
    if (held.holding) return held_position_ms(now_ms());
    if (!device) return -1;
    const double since_callback = std::clamp(now_ms() - callback_time_ms, 0.0, kMaxClockLeadMs);
    return music_clock_ms + since_callback;
}

void Audio::fill(void* user_data, Uint8* stream, int length) {
    static_cast<Audio*>(user_data)->mix(reinterpret_cast<int16_t*>(stream), length / 4);
}

namespace {

// Every accumulated value to 16 bits, saturated rather than wrapped.
void write_saturated(const int32_t* values, int16_t* output, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    // The signed pack saturates to -32768..32767 on its own.
    for (; i + 8 <= count; i += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output + i), _mm_packs_epi32(low, high));
    }
#endif
    for (; i < count; ++i) output[i] = int16_t(std::clamp(values[i], -32768, 32767));
}

// One interpolated frame, the value of each channel truncated toward zero, added to `out`.
template <int Channels>
void add_frame(const int16_t* here, const int16_t* there, double f, int32_t* out) {
    constexpr int kRight = Channels == 2 ? 1 : 0;  // a mono sample feeds both sides
    out[0] += int32_t(here[0] + (there[0] - here[0]) * f);
    out[1] += int32_t(here[kRight] + (there[kRight] - here[kRight]) * f);
}

#if defined(__SSE2__)
// Sign-extends the four 16-bit values of the low half to 32 bits.
__m128i widen(__m128i four) { return _mm_srai_epi32(_mm_unpacklo_epi16(four, four), 16); }

__m128d interpolate(__m128d from, __m128d to, __m128d f) { return _mm_add_pd(from, _mm_mul_pd(_mm_sub_pd(to, from), f)); }

// add_frame for two frames at sample frames i0 and i1, each with its next frame inside the sample,
// with their fractions in `f`. Computes the same doubles as add_frame, two at a time.
template <int Channels>
void add_two_frames(const int16_t* s, int32_t i0, int32_t i1, __m128d f, int32_t* out) {
    __m128i values;
    if constexpr (Channels == 2) {
        // Left and right of a frame and of its next one are four neighbouring values.
        const __m128i a = widen(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 2 * i0)));
        const __m128i b = widen(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 2 * i1)));
        const __m128d first = interpolate(_mm_cvtepi32_pd(a), _mm_cvtepi32_pd(_mm_unpackhi_epi64(a, a)), _mm_unpacklo_pd(f, f));
        const __m128d second = interpolate(_mm_cvtepi32_pd(b), _mm_cvtepi32_pd(_mm_unpackhi_epi64(b, b)), _mm_unpackhi_pd(f, f));
        values = _mm_unpacklo_epi64(_mm_cvttpd_epi32(first), _mm_cvttpd_epi32(second));
    } else {
        int32_t pair0, pair1;
        std::memcpy(&pair0, s + i0, sizeof pair0);
        std::memcpy(&pair1, s + i1, sizeof pair1);
        // here0 here1 there0 there1
        const __m128i both = _mm_shuffle_epi32(widen(_mm_unpacklo_epi32(_mm_cvtsi32_si128(pair0), _mm_cvtsi32_si128(pair1))),
                                               _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i pair = _mm_cvttpd_epi32(interpolate(_mm_cvtepi32_pd(both), _mm_cvtepi32_pd(_mm_unpackhi_epi64(both, both)), f));
        values = _mm_unpacklo_epi32(pair, pair);
    }
    const __m128i sum = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out)), values);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), sum);
}
#endif

// The per-frame loop of mix_voice, compiled once per channel layout. Returns false when a sample
// played once has ended.
template <int Channels>
bool mix_frames(const int16_t* s, int64_t n, double step, bool loop, double& voice_position, int32_t* buffer, int frames) {
    const double length = double(n);
    const double last = double(n - 1);
    double position = voice_position;
    int frame = 0;
    while (frame < frames) {
        // Frames that interpolate between two neighbours inside the sample: no end to look after.
#if defined(__SSE2__)
        // Two frames at a time share the conversions of their positions, which must fit 32 bits.
        for (; frame + 2 <= frames && n < INT32_MAX; frame += 2) {
            const double second = position + step;
            if (!(second < last)) break;
            const __m128d positions = _mm_set_pd(second, position);
            const __m128i whole = _mm_cvttpd_epi32(positions);
            const __m128d fractions = _mm_sub_pd(positions, _mm_cvtepi32_pd(whole));
            add_two_frames<Channels>(s, _mm_cvtsi128_si32(whole), _mm_cvtsi128_si32(_mm_srli_si128(whole, 4)), fractions,
                                     buffer + 2 * frame);
            position = second + step;
        }
#endif
        for (; frame < frames && position < last; ++frame) {
            const int64_t i = int64_t(position);
            const double f = position - double(i);
            add_frame<Channels>(s + i * Channels, s + (i + 1) * Channels, f, buffer + 2 * frame);
            position += step;
        }
        if (frame == frames) break;
        if (position >= length) {
            if (!loop) {
                voice_position = position;
                return false;
            }
            position -= length;
            // A sample shorter than one step would otherwise be read past its end.
            if (position >= length) position = std::fmod(position, length);
            continue;
        }
        // Between the last frame and the end: towards frame 0 when looping, else holding.
        const int64_t i = int64_t(position);
        const double f = position - double(i);
        const int16_t* here = s + i * Channels;
        add_frame<Channels>(here, loop ? s : here, f, buffer + 2 * frame);
        position += step;
        ++frame;
    }
    voice_position = position;
    return true;
}

}  // namespace

void Audio::mix(int16_t* output, int frames) {
    const double now = now_ms();
    if (held.holding && device != 0) {
        // The first buffer of a new output: the music goes on where the host clock has taken it.
        if (music.sample) {
            const double position = held_position_ms(now);
            if (position >= 0) music.position = position * music.sample->rate / 1000.0;
            else music.position = double(music.sample->frames());
        }
        held = {};
    }
    if (music.sample) music_clock_ms = music.position * 1000.0 / music.sample->rate;
    callback_time_ms = now;
    if (frames <= 0) return;
    const size_t values = size_t(frames) * 2;
    if (mix_buffer.size() < values) mix_buffer.resize(values);
    std::fill_n(mix_buffer.begin(), values, 0);
    mix_voice(music, mix_buffer.data(), frames);
    for (Voice& voice : voices) mix_voice(voice, mix_buffer.data(), frames);
    write_saturated(mix_buffer.data(), output, values);
}

void Audio::mix_voice(Voice& voice, int32_t* buffer, int frames) {
    if (!voice.active || !voice.sample || frames <= 0) return;
    const Sample& sample = *voice.sample;
    const int64_t n = int64_t(sample.frames());
    // A sample with values but no whole frame (one value of a stereo pair) is over before it starts.
    if (n == 0) {
        voice.active = false;
        return;
    }
    const double step = sample.rate / double(kOutputRate);
    const int16_t* s = sample.samples.data();
    bool playing = false;
    if (sample.channels == 1) playing = mix_frames<1>(s, n, step, voice.loop, voice.position, buffer, frames);
    if (sample.channels == 2) playing = mix_frames<2>(s, n, step, voice.loop, voice.position, buffer, frames);
    if (!playing) voice.active = false;
}

}  // namespace kav::desktop
