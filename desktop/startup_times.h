// How long each stage of the game's start took, for bench/host/startup_bench.sh. When the
// environment variable SOLVANE_STARTUP_TIMES is set, the first frame's swap prints one line on
// standard error:
//   start-up: video 31 ms, window and context 330 ms, ..., first frame 85 ms; shown 590 ms after launch;
//   processor time 410 ms
// The variable's value, when it is a number, is the launch time in nanoseconds of the system's
// real-time clock (`date +%s%N`), which gives the "shown" figure; otherwise it is left out. The
// processor time is that of all the process's threads from its launch to the first frame.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kav::desktop {

class StartupTimes {
public:
    // Reads the variable; the first stage starts now.
    StartupTimes();
    // The stage named `stage` ended now; the next one starts.
    void mark(const char* stage);
    // The first frame was shown: marks "first frame" and prints the line, once.
    void first_frame_shown();

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_ = false;
    bool printed_ = false;
    std::optional<long long> launch_ns_;  // real-time clock at launch
    Clock::time_point stage_start_;
    std::string line_;
};

}  // namespace kav::desktop
