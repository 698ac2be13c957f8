/*
 * Starts SDL, opens the window and decides what paces its frames. A refresh rate near a multiple
 * of 60 Hz lets vertical sync pace them; otherwise kav_frame_due decides. swap times each frame
 * and can withdraw that choice while running, and resume_pacing restores it. start_video has to
 * succeed before create_window, and the drawing methods need the window and context that
 * create_window makes.
 */
#include "desktop/game_window.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "desktop/host_clock.h"
#include "desktop/key_stamps.h"
#include "desktop/window_request.h"
#include "include/kav.h"

namespace kav::desktop {
namespace {

constexpr const char* kWindowTitle = "Solvane: 2nd Reimplementation";
constexpr double kRaiseForMs = 2000;
constexpr double kRaiseEveryMs = 150;
constexpr double kFastSwapMs = 2.0;

}  // namespace

bool is_window_system(std::string_view driver) { return driver != "offscreen" && driver != "dummy"; }

// Accepts rates within 1 Hz of a multiple of 60 and shows each frame for that many refreshes. 59
// rounds to 60 and gives {1, true}; 120 gives {2, true}; 144 rounds to 120, misses by 24 and gives
// {1, false}. An unknown rate, passed as 0, also ends in {1, false}.
SwapChoice choose_swap_interval(int r) {
    const int nearest = (r + 30) / 60 * 60;
    if (r >= 30 && nearest > 0 && r - nearest <= 1 && nearest - r <= 1) return {(r + 30) / 60, true};
    return {1, false};
}

// One frame of 2 ms or more clears the count, so only an unbroken run counts: nine fast frames
// still return true, the tenth returns false.
bool SwapWatch::still_pacing(double frame_ms) {
    if (frame_ms >= kFastSwapMs) {
        fast_swaps = 0;
        return true;
    }
    return ++fast_swaps < 10;
}

bool seen_again(const SDL_WindowEvent& event) {
    const Uint8 what = event.event;
    return what == SDL_WINDOWEVENT_SHOWN || what == SDL_WINDOWEVENT_RESTORED || what == SDL_WINDOWEVENT_FOCUS_GAINED;
}

bool GameWindow::start_video() {
    // atoi turns text that is not a number into 0, which means no delay; 5000 is clamped to 1000.
    if (const char* slow = std::getenv("SOLVANE_SLOW_FRAMES")) slow_frame_ms_ = static_cast<Uint32>(std::clamp(std::atoi(slow), 0, 1000));
    SDL_SetMainReady();
    SDL_SetHint("SDL_WINDOWS_DPI_SCALING", "1");
    SDL_SetHint("SDL_HINT_FORCE_RAISEWINDOW", "1");
    // Dance pads keep playing while another window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Audio starts on its own (AudioOutput): the game runs without it.
    if (SDL_Init(kWindowSubsystems) != 0) {
        std::fprintf(stderr, "SDL could not start: %s\n", SDL_GetError());
        return false;
    }
    // When no window system answers, SDL falls back on a driver that draws where nobody sees, and
    // the game would run unseen. Such a driver runs only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    // Only the variable's presence is tested, so naming any driver in SDL_VIDEODRIVER skips this
    // check.
    if (!std::getenv("SDL_VIDEODRIVER") && driver && !is_window_system(driver)) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "SDL could not start: no display to show the game on (DISPLAY is %s%s%s).\n",
                     display ? "\"" : "", display ? display : "not set", display ? "\"" : "");
        SDL_Quit();
        return false;
    }
    KeyStamps::install();
    start_host_clock();
    return true;
}

double GameWindow::now() const { return host_now_ms(); }

bool GameWindow::create_window(int width, int height, bool fullscreen) {
    request_gl_context(true);
    const Uint32 flags = window_flags(fullscreen);
    window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    // The second attempt changes only the context request; size, position and flags stay the same.
    if (!window_) {
        request_gl_context(false);
        window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    }
    if (!window_) return false;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return false;
    SDL_DisplayMode mode;
    const bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    const SwapChoice choice = choose_swap_interval(known ? mode.refresh_rate : 0);
    const bool accepted = SDL_GL_SetSwapInterval(choice.interval) == 0;
    // All three must hold: a known refresh rate, an interval the driver accepted and a rate that
    // fits. vsync_capable_ keeps this answer for resume_pacing, while vsync_pacing_ may drop to
    // false later.
    vsync_capable_ = vsync_pacing_ = known && accepted && choice.vsync_pacing;
    if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
    raise_deadline_ = now() + kRaiseForMs;
    // Rows of uploaded pixels are read as tightly packed. GL's default of 4 would expect padding
    // after rows whose byte length is not a multiple of 4. The call needs the context made above.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return true;
}

void GameWindow::raise_while_starting(double now_ms) {
    if (now_ms >= raise_deadline_ || now_ms < next_raise_) return;
    // The wait restarts even when the window already has the focus, so the flags are looked at no
    // more than once per interval.
    next_raise_ = now_ms + kRaiseEveryMs;
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS)) SDL_RaiseWindow(window_);
}

bool GameWindow::frame_due(double now_ms) {
    // While vertical sync paces, the engine's clock is not asked at all, since the wait happens
    // inside the swap.
    if (vsync_pacing_ || kav_frame_due(now_ms)) return true;
    SDL_Delay(1);
    return false;
}

void GameWindow::drawable_size(int& width, int& height) const {
    width = height = 1;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    if (width < 1) width = 1;
    if (height < 1) height = 1;
}

void GameWindow::swap(double frame_start_ms) {
    if (slow_frame_ms_) SDL_Delay(slow_frame_ms_);
    // Events that arrived while the frame was drawn are queued, and so stamped, before the swap
    // waits for the display.
    SDL_PumpEvents();
    SDL_GL_SwapWindow(window_);
    const double frame_ms = now() - frame_start_ms;
    // Once pacing is withdrawn, the other branch sleeps after fast frames to keep the loop from
    // spinning.
    if (vsync_pacing_) vsync_pacing_ = swaps_.still_pacing(frame_ms);
    else if (frame_ms < kFastSwapMs) SDL_Delay(1);
}

void GameWindow::resume_pacing() {
    vsync_pacing_ = vsync_capable_;
    // Without this reset the count would still stand at ten, and a single fast frame would
    // withdraw the pacing again.
    swaps_.fast_swaps = 0;
}

void GameWindow::report_fatal(const std::string& message) const {
    std::fprintf(stderr, "%s %s\n", message.c_str(), SDL_GetError());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Solvane 2nd", message.c_str(), window_);
}

}  // namespace kav::desktop
