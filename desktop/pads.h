// Dance pads and other joysticks, as SDL's joystick events report them: each pad gets a number in
// the order the pads arrived (the lowest number free, so a pad plugged in again takes its old
// number back), and its buttons, hats and axes become pad inputs named as screens/pad_map.h says,
// each pressed and released. Two identical pads are told apart by SDL's instance ids.
//
// Each edge carries when it happened, on the host's clock (desktop/host_clock.h): the kernel's time
// of the change where the pad's event device (or a stream standing in for it) can be read beside
// SDL (desktop/pad_stamps.h), moved onto the host's clock through both clocks read together as the
// event is handled, else SDL's stamp (arrival_ms). When a pad opens, standard error says once
// which of the two its steps get and why:
//   Pad 1 (Dance Pad): steps timed by the kernel as they arrive (/dev/input/event5).
//   Pad 2 (Virtual Joystick): steps timed as the game reads them: it has no event device.
// Edges then pass a debounce per input (desktop/pad_debounce.h), whose held-back edges due()
// gives once their time has ended.
// With the environment variable SOLVANE_PAD_TIMES set, every edge given is printed on standard
// error with its time moved back onto the system's monotonic clock (CLOCK_MONOTONIC) through the
// clocks read again as it prints, in milliseconds, and whose time that is (the kernel's, SDL's as
// the loop read it, or a debounce time's end):
//   pad-edge P1 B3 down 81234567.125 kernel
// Runs on the thread that polls SDL's events; needs SDL's joystick subsystem and the host's clock
// started.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_joystick.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desktop/pad_debounce.h"
#include "desktop/pad_stamps.h"

namespace kav::desktop {

// The path of a pad's kernel events: SDL_JoystickPath by default; empty for none.
using PadEventPaths = std::function<std::string(SDL_Joystick*)>;
// Replaces the default for the pads opened from now on (the virtual pads tool names streams of
// its own); an empty function brings the default back. Call on the thread that runs the Pads.
void set_pad_event_paths(PadEventPaths paths);

class Pads {
public:
    // How far an axis must leave its centre to count as pressed, and come back to be released,
    // out of 32767.
    static constexpr int kAxisPress = 16384;
    static constexpr int kAxisRelease = 8192;

    // The joysticks stay open until SDL_Quit closes them. `debounce_ms`: settings' padDebounceMs.
    explicit Pads(double debounce_ms = 0);
    Pads(const Pads&) = delete;
    Pads& operator=(const Pads&) = delete;
    Pads(Pads&&) = default;
    Pads& operator=(Pads&&) = default;

    // Opens the joysticks that are already plugged in (their arrival events may have been sent
    // before the window's loop started).
    void open_present();
    // The presses and releases an event at host time `now_ms` makes: a pad's controls, or the
    // release of every input a removed pad held down, at `now_ms`. Opens pads on their arrival
    // events.
    std::vector<PadEdge> handle(const SDL_Event& event, double now_ms);
    // The debounced edges whose time ended by `now_ms`; call every loop turn.
    std::vector<PadEdge> due(double now_ms);

    // Numbers of the pads open now.
    std::vector<int> numbers() const;

private:
    struct Pad {
        SDL_Joystick* joystick = nullptr;
        int number = 0;
        size_t hat_count = 0;
        std::vector<int> axes;      // each axis: -1, 0 or +1 as last pressed
        std::set<std::string> held;
        PadStamps stamps;
        PadDebounce debounce;
    };

    void open(int device_index);
    std::vector<PadEdge> close(SDL_JoystickID id, double now_ms);
    int free_number() const;
    // The host's clock and the monotonic clock read together.
    struct Clocks {
        double host_ms = 0;
        int64_t monotonic_ns = 0;

        static Clocks now();
    };
    // When a change SDL reports at host time `now_ms` happened, in host milliseconds: a kernel
    // time is moved onto the host's clock through both clocks read as the change is handled.
    double when(Pad& pad, const SDL_Event& event, PadInputKind kind, int index, int value, double now_ms, bool& kernel);
    // Passes a switch's edge through the pad's debounce and its held inputs.
    static void edge(Pad& pad, const std::string& input, bool down, double at_ms, std::vector<PadEdge>& out);
    // Drops the edges of out[from..] that do not change what the pad holds, and takes the rest.
    static void keep_changes(Pad& pad, std::vector<PadEdge>& out, size_t from);
    // Prints the edges when SOLVANE_PAD_TIMES is set, moved back onto the monotonic clock through
    // the clocks read as it prints, apart from those that timed them; `timing`: "kernel", "read"
    // or "debounced".
    void print(const std::vector<PadEdge>& edges, const char* timing) const;

    double debounce_ms_ = 0;
    bool print_edges_ = false;
    std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace kav::desktop
