// The 240 Hz step clock every screen runs on, and its pull toward the music position.
#pragma once

#include <cstdint>

namespace kav {

constexpr double kStepsPerSecond = 240.0;

struct FixedClock {
    double origin_ms = 0;  // host time of step 0
    int64_t steps = 0;     // steps already run
    double alpha = 0;      // fraction of the next step already elapsed, 0..1

    void restart(double now_ms) {
        origin_ms = now_ms;
        steps = 0;
        alpha = 0;
    }

    // Steps to run now. Time beyond max_steps is dropped, never made up later.
    int64_t advance(double now_ms, int64_t max_steps);
};

// Moves the clock toward the music: snaps when the drift exceeds 120 ms, else pulls 5 %.
void correct_drift(FixedClock& clock, double drift_ms);

}  // namespace kav
