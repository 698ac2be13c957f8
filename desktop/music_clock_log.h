// The music against the engine's clocks, for bench/host/click_latency_bench.py and the window
// tests that step on a play. When the environment variable SOLVANE_MUSIC_CLOCK is set, every
// frame of the calibration screen with the track playing, and every frame of a play, prints one
// line on standard error: a moment on the system's monotonic clock (CLOCK_MONOTONIC), the music's
// position the mixer reported at that moment (the position the engine is handed; -1 for a play
// without music), and the position the engine's clock, on which taps and steps are measured, gave
// that moment after the frame; all in milliseconds:
//   music-clock 81234567.125 4810.250 4808.731
#pragma once

namespace kav::desktop {

class MusicClockLog {
public:
    // Reads the variable.
    MusicClockLog();
    bool enabled() const { return enabled_; }
    // Prints the line when enabled and the engine's clock runs (not negative).
    void frame(double monotonic_ms, double music_ms, double engine_ms) const;

private:
    bool enabled_ = false;
};

}  // namespace kav::desktop
