// The system's monotonic clock (CLOCK_MONOTONIC): the clock of the kernel's input event times, of
// the X server's key stamps, and of the timing lines the game prints for the tests and benches.
#pragma once

#include <time.h>

#include <cstdint>

namespace kav::desktop {

inline int64_t monotonic_now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

inline double monotonic_now_ms() { return static_cast<double>(monotonic_now_ns()) / 1e6; }

}  // namespace kav::desktop
