#include "desktop/key_stamps.h"

#include <SDL2/SDL_syswm.h>
#include <SDL2/SDL_timer.h>

#include "desktop/monotonic_clock.h"

namespace kav::desktop {

bool KeyStamps::filter(SDL_Event& event, uint32_t monotonic_ms, uint32_t ticks) {
    if (event.type == SDL_SYSWMEVENT) {
        pending_.reset();
        const SDL_SysWMmsg* message = event.syswm.msg;
        if (message && message->subsystem == SDL_SYSWM_X11) {
            const XEvent& x = message->msg.x11.event;
            if (x.type == KeyPress || x.type == KeyRelease) {
                const uint32_t age = monotonic_ms - static_cast<uint32_t>(x.xkey.time);  // modulo 2^32
                if (age <= kTrustedAgeMs && ticks - age != 0) pending_ = ticks - age;
            }
        }
        return false;
    }
    // Only the window system's events touch the pending stamp: SDL queues others (audio devices)
    // from other threads, and every key event comes right after the window system's event it
    // answers, which replaced the stamp.
    if (pending_ && (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)) {
        event.key.timestamp = *pending_;
        pending_.reset();
    }
    return true;
}

void KeyStamps::install() {
    static KeyStamps stamps;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_SetEventFilter(
        [](void* self, SDL_Event* event) {
            return static_cast<KeyStamps*>(self)->filter(*event, static_cast<uint32_t>(monotonic_now_ns() / 1'000'000), SDL_GetTicks()) ? 1 : 0;
        },
        &stamps);
}

}  // namespace kav::desktop
