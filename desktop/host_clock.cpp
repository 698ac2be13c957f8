/*
 * Turns SDL's performance counter into milliseconds by subtracting one shared atomic origin.
 */
#include "desktop/host_clock.h"

#include <SDL2/SDL_timer.h>

#include <atomic>
#include <cstdint>

namespace kav::desktop {

namespace {

std::atomic<uint64_t> origin{0};

}  // namespace

void start_host_clock() {
    // With ticks at 5000 and a 10 MHz counter, the origin lies 50,000,000 counts back, so the
    // clock reads 5000.
    origin.store(SDL_GetPerformanceCounter() - SDL_GetTicks64() * SDL_GetPerformanceFrequency() / 1000, std::memory_order_relaxed);
}

double host_now_ms() {
    const uint64_t ticks = SDL_GetPerformanceCounter() - origin.load(std::memory_order_relaxed);
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace kav::desktop
