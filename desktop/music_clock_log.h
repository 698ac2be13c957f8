// The calibration's click track against its clocks, for bench/host/click_latency_bench.py. When
// the environment variable SOLVANE_MUSIC_CLOCK is set, every frame of the calibration screen with
// the track playing prints one line on standard error: a moment on the system's monotonic clock
// (CLOCK_MONOTONIC), the track's position the mixer reported at that moment (the music position
// the engine is handed), and the position the engine's clock, on which taps are measured, gave
// that moment after the frame; all in milliseconds:
//   music-clock 81234567.125 4810.250 4808.731
#pragma once

namespace kav::desktop {

class MusicClockLog {
public:
    // Reads the variable.
    MusicClockLog();
    bool enabled() const { return enabled_; }
    static double monotonic_ms();
    // Prints the line when enabled and both positions are known (not negative).
    void frame(double monotonic_ms, double music_ms, double engine_ms) const;

private:
    bool enabled_ = false;
};

}  // namespace kav::desktop
