/*
 * Turns an event's 32-bit tick stamp into host milliseconds by taking its age off the current
 * time.
 */
#include "desktop/event_arrival.h"

#include <algorithm>
#include <cstdint>

namespace kav::desktop {

double arrival_ms(const SDL_Event& event, double now_ms) {
    constexpr Uint32 kStaleMs = 1000;
    const Uint32 stamp = event.common.timestamp;
    const uint64_t now_tick = static_cast<uint64_t>(std::max(now_ms, 0.0));
    const Uint32 age = static_cast<Uint32>(now_tick) - stamp;  // modulo 2^32, as SDL's ticks wrap
    // A stamp ahead of now wraps to a huge age and fails here.
    if (stamp == 0 || age > kStaleMs || age > now_tick) return now_ms;
    return std::min(now_ms, static_cast<double>(now_tick - age) + 0.5);
}

}  // namespace kav::desktop
