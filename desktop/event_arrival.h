// When an SDL event arrived.
#pragma once

#include <SDL2/SDL_events.h>

namespace kav::desktop {

// When an event arrived, in host milliseconds: SDL stamps each event with its millisecond tick as
// it queues it (a key with the tick at which it reached the X server: KeyStamps), on the clock the
// host time shares, so the stamp stands however late the loop takes the event. The middle of that
// millisecond, never after `now_ms`; `now_ms` for an event without a stamp or with one older than
// a second (not SDL's own).
double arrival_ms(const SDL_Event& event, double now_ms);

}  // namespace kav::desktop
