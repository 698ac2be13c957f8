// Keeps the mixer on an output device for as long as the game runs: starts SDL's audio on its
// own (the game runs without it), opens the default output, lets the music hold its place when
// the device goes away, and opens an output again when one comes (at once when SDL announces a
// device; after a loss, or while SDL's audio could not start, also at most once a second). Says
// on standard error, once, that there is no output and why, and when an output went away and came
// back.
#pragma once

#include <SDL2/SDL_events.h>

#include "desktop/audio.h"

namespace kav::desktop {

class AudioOutput {
public:
    static constexpr double kRetryEveryMs = 1000;

    explicit AudioOutput(Audio& audio) : audio_(audio) {}
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Starts SDL's audio subsystem and opens the default output; false when there is none.
    bool start();
    // Audio device events: the loss of ours, or a new output while none is open. True when the
    // event was one of SDL's audio device events.
    bool handle(const SDL_Event& event);
    // Called every loop turn: after an output went away, or while SDL's audio has not started,
    // tries to open one at most once a second.
    void keep_trying();

private:
    // Starts the subsystem when it is not running yet, then opens the default output.
    bool try_open();
    void opened_again();

    Audio& audio_;
    double next_try_ms_ = 0;
    bool told_no_output_ = false;
    bool lost_ = false;  // an output was open and went away
};

}  // namespace kav::desktop
