#include "desktop/audio_output.h"

#include <SDL2/SDL.h>

#include <cstdio>

namespace kav::desktop {

bool AudioOutput::start() {
    if (try_open()) return true;
    std::fprintf(stderr, "No audio output: %s. Playing without sound.\n", SDL_GetError());
    told_no_output_ = true;
    next_try_ms_ = Audio::now_ms() + kRetryEveryMs;
    return false;
}

bool AudioOutput::try_open() {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    return audio_.open();
}

void AudioOutput::opened_again() {
    if (lost_ || told_no_output_) std::fprintf(stderr, "Audio output open again: the sound is back.\n");
    lost_ = told_no_output_ = false;
}

bool AudioOutput::handle(const SDL_Event& event) {
    if (event.type != SDL_AUDIODEVICEREMOVED && event.type != SDL_AUDIODEVICEADDED) return false;
    if (event.adevice.iscapture) return true;
    if (event.type == SDL_AUDIODEVICEREMOVED) {
        if (audio_.has_output() && event.adevice.which == audio_.device) {
            audio_.lose_output();
            lost_ = true;
            std::fprintf(stderr, "The audio output went away: playing without sound until one opens again.\n");
            next_try_ms_ = Audio::now_ms() + kRetryEveryMs;
        }
    } else if (!audio_.has_output()) {
        // SDL also announces every device present when its audio starts; only a missing output matters.
        if (try_open()) opened_again();
        next_try_ms_ = Audio::now_ms() + kRetryEveryMs;
    }
    return true;
}

void AudioOutput::keep_trying() {
    if (audio_.has_output()) return;
    // With SDL's audio running and no output ever open, SDL announces a device that comes; asking
    // every second would only repeat the driver's complaints (ALSA prints several lines each time).
    if (!lost_ && SDL_WasInit(SDL_INIT_AUDIO)) return;
    const double now = Audio::now_ms();
    if (now < next_try_ms_) return;
    next_try_ms_ = now + kRetryEveryMs;
    if (try_open()) opened_again();
}

}  // namespace kav::desktop
