// The music clock during a play: every frame, the engine's song position (its clock) against
// the music position the mixer reports, as the game host passes it. Runs a real audio device
// (set SDL_AUDIODRIVER=dummy or disk without sound hardware) and the engine without a window.
//
//   bench_music_clock [seconds]
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "desktop/audio.h"
#include "engine/engine.h"
#include "include/kav.h"
#include "tests/support/play_harness.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_TIMER) != 0) return 1;
    kav::desktop::Audio audio;
    if (!audio.open()) {
        std::fprintf(stderr, "no audio device: %s\n", SDL_GetError());
        return 1;
    }
    // Music: a sample of silence long enough for the run.
    auto music = std::make_shared<kav::desktop::Audio::Sample>();
    music->channels = 2;
    music->rate = 44100;
    music->samples.assign(static_cast<size_t>((seconds + 2) * 44100 * 2), 0);
    kav::create_engine();
    kav::test::stage(kav::test::chart_document(150, 4, 0, kav::test::simple_rows(400)));
    audio.start_music(music, false);
    const double start = kav::desktop::Audio::now_ms();
    if (!kav_begin(0, 1, 0, 0, 1, 0, 0, 1, start, std::max(audio.music_ms(), 0.0), 0, 0)) return 1;

    std::vector<double> errors;
    double first_now = 0, first_music = -1, last_now = 0, last_music = 0;
    for (double now = start; now - start < seconds * 1000.0; now = kav::desktop::Audio::now_ms()) {
        if (!kav_frame_due(now)) {
            SDL_Delay(1);
            continue;
        }
        const double music_ms = audio.music_ms();
        kav_frame(640, 480, now, music_ms);
        // The engine's idea of the music position this frame.
        const double engine_ms = now - kav::engine->clock.origin_ms;
        if (now - start > 1000.0 && music_ms >= 0) {
            errors.push_back(engine_ms - music_ms);
            if (first_music < 0) first_now = now, first_music = music_ms;
            last_now = now, last_music = music_ms;
        }
    }
    audio.close();
    SDL_Quit();
    if (errors.empty()) return 1;
    std::vector<double> sorted = errors;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double e : errors) sum += std::fabs(e);
    std::printf("frames %zu  mean |error| %.3f ms  min %.3f ms  median %.3f ms  max %.3f ms  p99 |error| %.3f ms\n",
                errors.size(), sum / static_cast<double>(errors.size()), sorted.front(), sorted[sorted.size() / 2],
                sorted.back(),
                std::max(std::fabs(sorted[sorted.size() / 100]), std::fabs(sorted[sorted.size() * 99 / 100])));
    // A device whose clock runs fast or slow against the host's shows as a steady lag or lead.
    std::printf("music advanced %.4f ms per host ms\n", (last_music - first_music) / (last_now - first_now));
    return 0;
}
