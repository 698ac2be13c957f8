/*
 * Looks up the environment once per object, so later frames test only the stored flag.
 */
#include "desktop/music_clock_log.h"

#include <cstdio>
#include <cstdlib>

namespace kav::desktop {

// Presence alone counts: a value of 0 also enables the log.
MusicClockLog::MusicClockLog() : enabled_(std::getenv("SOLVANE_MUSIC_CLOCK") != nullptr) {}

void MusicClockLog::frame(double monotonic_ms, double music_ms, double engine_ms) const {
    // Only engine_ms is tested, so a music_ms of -1 still prints.
    if (!enabled_ || engine_ms < 0) return;
    std::fprintf(stderr, "music-clock %.3f %.3f %.3f\n", monotonic_ms, music_ms, engine_ms);
}

}  // namespace kav::desktop
