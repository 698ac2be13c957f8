/*
 * Measures the stretches between successive marks and prints them as one line at the first frame.
 * Stages use the steady clock, which no clock adjustment moves, while the time since launch needs
 * the system clock, the one the variable's value is read from. Without the variable, both marking
 * methods return at once.
 */
#include "desktop/startup_times.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace kav::desktop {

StartupTimes::StartupTimes() : stage_start_(Clock::now()) {
    const char* value = std::getenv("SOLVANE_STARTUP_TIMES");
    enabled_ = value != nullptr;
    if (!enabled_) return;
    char* end = nullptr;
    const long long launch = std::strtoll(value, &end, 10);
    // The whole value must be a positive number: "12x" stops at the x, so the stages are printed
    // without the launch figure.
    if (end != value && *end == '\0' && launch > 0) launch_ns_ = launch;
}

void StartupTimes::mark(const char* stage) {
    if (!enabled_ || printed_) return;
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - stage_start_).count();
    char part[96];
    std::snprintf(part, sizeof part, "%s%s %.0f ms", line_.empty() ? "" : ", ", stage, ms);
    line_ += part;
    stage_start_ = now;
}

void StartupTimes::first_frame_shown() {
    if (!enabled_ || printed_) return;
    mark("first frame");
    // Set after the mark, which would otherwise return without adding the last stage.
    printed_ = true;
    std::string shown;
    if (launch_ns_) {
        const long long now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::system_clock::now().time_since_epoch()).count();
        char part[64];
        std::snprintf(part, sizeof part, "; shown %.0f ms after launch", static_cast<double>(now_ns - *launch_ns_) / 1e6);
        shown = part;
    }
    // The processor time of all the process's threads since its launch: on a shared machine it
    // varies less with the load than the times on the clock.
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        // Seconds times 1e3 plus microseconds over 1e3: 1 s and 250000 us give 1250 ms.
        const double cpu_ms = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
        char part[64];
        std::snprintf(part, sizeof part, "; processor time %.0f ms", cpu_ms);
        shown += part;
    }
    std::fprintf(stderr, "start-up: %s%s\n", line_.c_str(), shown.c_str());
}

}  // namespace kav::desktop
