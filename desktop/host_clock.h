// The host's clock: every `now_ms` and event time of the desktop host is a reading of it, in
// milliseconds. It is SDL's performance counter from an origin that makes it read as SDL's ticks
// (SDL_GetTicks64) with their fraction, so that it compares with the stamps of SDL's events.
//
// SDL starts its ticks anew with SDL_Init: call start_host_clock() once SDL has started, before
// the clock is read (GameWindow::start_video does). Any thread may read it.
#pragma once

namespace kav::desktop {

void start_host_clock();
double host_now_ms();

}  // namespace kav::desktop
