// A player on the left pad who steps every arrow of a chart on time: reads the chart from the
// library, follows the music through the audio tap and sends each step's keys to the game's
// window as its arrow reaches the targets, the way xdotool sends keys, but without a process
// start between the music and the step. follow_chart does the same for other feet (dance pads).
#pragma once

#include <X11/Xlib.h>
#include <X11/keysym.h>


#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio_tap.h"
#include "desktop/monotonic_clock.h"

namespace kav::test {

struct ChartStep {
    double time_ms;
    std::string panels;                 // the left pad's five panels, "1" where an arrow is
    std::string right_panels = "00000";  // the right pad's, in a chart for two pads
};

// The steps of a chart document: each step's "time_s", "pad_left" and "pad_right".
inline std::vector<ChartStep> chart_steps(const std::filesystem::path& document) {
    std::ifstream in(document);
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    std::vector<ChartStep> steps;
    for (size_t at = json.find("\"time_s\":"); at != std::string::npos; at = json.find("\"time_s\":", at + 1)) {
        const size_t pad = json.find("\"pad_left\":\"", at);
        if (pad == std::string::npos) break;
        steps.push_back({std::stod(json.substr(at + 9, 16)) * 1000.0, json.substr(pad + 12, 5)});
        const size_t right = json.find("\"pad_right\":\"", pad);
        if (right != std::string::npos && right < json.find("\"time_s\":", pad)) steps.back().right_panels = json.substr(right + 13, 5);
    }
    return steps;
}

// Follows the music through the tap (or the game's clock through a PlayClock) and calls `feet`
// with each step as its arrow reaches
// the targets (`lag_ms` later for a player who hears the music late), down and 40 ms later up.
// Returns how many steps were made, fewer when the music stopped for good; notes how late each
// step was made after its moment in the music.
template <typename Clock, typename Feet>
int follow_chart(const std::vector<ChartStep>& steps, Clock& tap, int64_t start_frame, double lag_ms,
                 std::vector<double>& lateness_ms, Feet feet) {
    constexpr double kSilentGameMs = 3000;  // a music that stands still that long has ended
    int made = 0;
    double heard = -1, heard_at = AudioTap::now_ms();
    for (const ChartStep& step : steps) {
        while (true) {
            const double music = tap.music_ms(start_frame);
            const double left = step.time_ms + lag_ms - music;
            if (left <= 0) break;
            if (music != heard) {
                heard = music;
                heard_at = AudioTap::now_ms();
            } else if (AudioTap::now_ms() - heard_at > kSilentGameMs) {
                return made;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(std::min(left, 5.0) * 700)));
        }
        feet(step, true);
        lateness_ms.push_back(tap.music_ms(start_frame) - step.time_ms - lag_ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        feet(step, false);
        ++made;
    }
    return made;
}

class PadPlayer {
public:
    PadPlayer(const std::string& display, const std::string& window)
        : display_(XOpenDisplay(display.c_str())), window_(std::stoul(window)) {}
    ~PadPlayer() {
        if (display_) XCloseDisplay(display_);
    }
    PadPlayer(const PadPlayer&) = delete;
    PadPlayer& operator=(const PadPlayer&) = delete;

    bool connected() const { return display_ != nullptr; }

    // Steps each arrow when the music reaches it, or `lag_ms` later, as a player who hears the
    // music late; returns how many steps were made, fewer when the music stopped for good.
    // `tap` is the music heard (an AudioTap) or, without music, the game's own clock (a PlayClock).
    template <typename Clock>
    int play(const std::vector<ChartStep>& steps, Clock& tap, int64_t start_frame, double lag_ms = 0) {
        // The default key map: down-left, up-left, center, up-right and down-right of player 1.
        static const KeySym kPanelKeys[5] = {XK_z, XK_q, XK_s, XK_e, XK_c};
        return follow_chart(steps, tap, start_frame, lag_ms, lateness_ms, [&](const ChartStep& step, bool down) {
            for (int panel = 0; panel < 5; ++panel) {
                if (step.panels[static_cast<size_t>(panel)] == '1') send(kPanelKeys[panel], down);
            }
            XFlush(display_);
        });
    }

    // How late each step was sent after its moment in the music, as the tap reads the music.
    std::vector<double> lateness_ms;

private:
    void send(KeySym key, bool down) {
        XKeyEvent event{};
        event.type = down ? KeyPress : KeyRelease;
        event.display = display_;
        event.window = window_;
        event.root = DefaultRootWindow(display_);
        event.subwindow = None;
        // Stamped as the X server stamps a keyboard's key: its millisecond clock (the system's
        // monotonic one) as the key comes.
        event.time = static_cast<Time>(static_cast<uint32_t>(kav::desktop::monotonic_now_ns() / 1'000'000));
        event.same_screen = True;
        event.keycode = XKeysymToKeycode(display_, key);
        XSendEvent(display_, window_, True, down ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
    }

    Display* display_;
    Window window_;
};

}  // namespace kav::test
