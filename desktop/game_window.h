// The window every windowed mode runs in (the game, the key map screen, the calibration screen):
// SDL's start, the host clock, an OpenGL 2.1 window and the pacing of its frames.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kav::desktop {

// The swap interval for a display's refresh rate, and whether its vertical sync paces frames.
struct SwapChoice {
    int interval = 1;
    bool vsync_pacing = false;
};
SwapChoice choose_swap_interval(int refresh_hz);

// Whether SDL's video driver of that name shows its windows to someone: not "offscreen" or "dummy".
bool is_window_system(std::string_view driver);

// Watches swap times: ten swaps in a row that return in under 2 ms mean the display is not
// pacing the frames after all.
struct SwapWatch {
    int fast_swaps = 0;
    // Returns false once the display has shown that it does not pace.
    bool still_pacing(double frame_ms);
};

// A window event after which the display's pacing is trusted again: shown, restored, focused.
bool seen_again(const SDL_WindowEvent& event);

class GameWindow {
public:
    GameWindow() = default;
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Starts SDL's timer, video and joysticks and the host clock. False, after saying why on
    // standard error, when SDL does not start.
    bool start_video();
    // Opens the window centred with its GL context current; full screen on the desktop's
    // resolution or resizable. False when the window or its context cannot be made.
    bool create_window(int width, int height, bool fullscreen);

    // Host time in milliseconds (desktop/host_clock.h): the clock of SDL's millisecond ticks.
    double now() const;
    // During the first two seconds, brings a window that lacks the input focus to the front,
    // at most every 150 ms.
    void raise_while_starting(double now_ms);
    // Whether a frame is to be drawn now: the display's vertical sync paces it, or the engine's
    // frame clock; when no frame is due the call sleeps a millisecond.
    bool frame_due(double now_ms);
    // The drawable size in pixels, at least 1 x 1.
    void drawable_size(int& width, int& height) const;
    // Shows the frame begun at `frame_start_ms` and watches whether the display paces the swaps.
    // With the environment variable SOLVANE_SLOW_FRAMES set to a number of milliseconds (up to
    // 1000), each frame takes that much longer before it is shown, as on a slow machine: for the
    // tests and the bench of input timing.
    void swap(double frame_start_ms);
    // The window was shown, restored or focused again: trust the display's pacing again.
    void resume_pacing();
    // Prints "message SDL-error" on standard error and shows the message in an error box.
    void report_fatal(const std::string& message) const;

    SDL_Window* window() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    double raise_deadline_ = 0, next_raise_ = 0;
    bool vsync_capable_ = false, vsync_pacing_ = false;
    SwapWatch swaps_;
    Uint32 slow_frame_ms_ = 0;  // SOLVANE_SLOW_FRAMES
};

}  // namespace kav::desktop
