// When a key really reached the machine. SDL stamps a key event as the game's loop pumps it, which
// on a busy machine can be a whole frame after the press. An X server stamps every key event with
// its own millisecond clock (the system's monotonic clock) as the key arrives; KeyStamps moves that
// time onto SDL's key event, in SDL's ticks, before the event is queued, so arrival_ms() reads
// when the key came rather than when the loop got to it. Without an X display, or with a display
// whose clock is not this machine's (its stamps more than a second away), SDL's stamp stays.
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>
#include <optional>

namespace kav::desktop {

class KeyStamps {
public:
    // A server stamp further than this from our clock is taken for another machine's clock.
    static constexpr uint32_t kTrustedAgeMs = 1000;

    // Looks at an event about to be queued; false when it must not be queued. The window
    // system's own event that SDL sends before each key event only carries the server's stamp,
    // which goes onto the key event that follows it. SDL calls it on the thread that queues the
    // event; window-system and key events come from the thread that pumps events.
    // `monotonic_ms`: the system's monotonic clock in milliseconds, the X server's clock;
    // `ticks`: SDL_GetTicks() now. Both wrap at 2^32 as X's times do.
    bool filter(SDL_Event& event, uint32_t monotonic_ms, uint32_t ticks);

    // Asks SDL for the window system's events and runs every event through one KeyStamps. Call
    // once, right after SDL_Init: setting the filter drops the events already queued.
    static void install();

private:
    std::optional<uint32_t> pending_;  // the SDL tick at which the next key event reached the server
};

}  // namespace kav::desktop
