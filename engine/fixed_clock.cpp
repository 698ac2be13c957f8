/*
 * Turns host time into whole steps and steers the clock by moving its origin; an earlier origin
 * makes more steps due.
 */
#include "engine/fixed_clock.h"

#include <algorithm>
#include <cmath>

namespace kav {

namespace {
int64_t steps_due(const FixedClock& clock, double now_ms) {
    return static_cast<int64_t>(std::floor((now_ms - clock.origin_ms) * kStepsPerSecond / 1000.0)) - clock.steps;
}
}  // namespace

int64_t FixedClock::advance(double now_ms, int64_t max_steps) {
    int64_t due = steps_due(*this, now_ms);
    if (due > max_steps) {
        // With 300 steps due and a limit of 60, the origin moves 1000 ms later, which leaves about
        // 60 due.
        origin_ms += static_cast<double>(due - max_steps) * 1000.0 / kStepsPerSecond;
        due = steps_due(*this, now_ms);
    }
    // A correction can move the origin later and make due negative; the clock then waits.
    int64_t n = std::max<int64_t>(due, 0);
    steps += n;
    alpha = std::clamp((now_ms - origin_ms) * kStepsPerSecond / 1000.0 - static_cast<double>(steps), 0.0, 1.0);
    return n;
}

void correct_drift(FixedClock& clock, double drift_ms) {
    clock.origin_ms -= std::fabs(drift_ms) > 120.0 ? drift_ms : drift_ms * 0.05;
}

}  // namespace kav
