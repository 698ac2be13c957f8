// One audio callback's worth of mixing: 512 frames of stereo music at 44.1 kHz plus all 16 voices
// playing, at the rates the game's effects and tracks come in.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "desktop/audio.h"

namespace {

using kav::desktop::Audio;

std::shared_ptr<const Audio::Sample> tone(int channels, int rate, double seconds, double hz) {
    Audio::Sample sample{{}, channels, rate};
    const int frames = int(seconds * rate);
    for (int i = 0; i < frames; ++i) {
        const auto value = int16_t(12000 * std::sin(6.283185307179586 * hz * i / rate));
        for (int c = 0; c < channels; ++c) sample.samples.push_back(value);
    }
    return std::make_shared<const Audio::Sample>(std::move(sample));
}

void BM_MixMusicAndSixteenVoices(benchmark::State& state) {
    Audio audio;  // no device: the mixing alone
    audio.start_music(tone(2, 44100, 10, 440), true);
    const int rates[] = {22050, 44100, 11025, 32000};
    for (int slot = 0; slot < Audio::kVoiceCount; ++slot) {
        audio.sounds.push_back(tone(1 + slot % 2, rates[slot % 4], 0.5, 200 + 50 * slot));
        audio.play_sound(slot | slot << 8 | 1 << 16);  // looping, so every voice stays busy
    }
    std::vector<int16_t> out(Audio::kBufferFrames * 2);
    for (auto _ : state) {
        audio.mix(out.data(), Audio::kBufferFrames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Audio::kBufferFrames);
}
BENCHMARK(BM_MixMusicAndSixteenVoices);

}  // namespace

BENCHMARK_MAIN();
