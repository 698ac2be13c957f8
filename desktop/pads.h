// Dance pads and other joysticks, as SDL's joystick events report them: each pad gets a number in
// the order the pads arrived (the lowest number free, so a pad plugged in again takes its old
// number back), and its buttons, hats and axes become pad inputs named as screens/pad_map.h says,
// each pressed and released. Two identical pads are told apart by SDL's instance ids.
// Runs on the thread that polls SDL's events; needs SDL's joystick subsystem started.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_joystick.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kav::desktop {

struct PadEdge {
    std::string input;  // "P1 B3"
    bool down = false;
};

class Pads {
public:
    // How far an axis must leave its centre to count as pressed, and come back to be released,
    // out of 32767.
    static constexpr int kAxisPress = 16384;
    static constexpr int kAxisRelease = 8192;

    // The joysticks stay open until SDL_Quit closes them.
    Pads() = default;
    Pads(const Pads&) = delete;
    Pads& operator=(const Pads&) = delete;
    Pads(Pads&&) = default;
    Pads& operator=(Pads&&) = default;

    // Opens the joysticks that are already plugged in (their arrival events may have been sent
    // before the window's loop started).
    void open_present();
    // The presses and releases an event makes: a pad's controls, or the release of every input
    // a removed pad held down. Opens pads on their arrival events.
    std::vector<PadEdge> handle(const SDL_Event& event);

    // Numbers of the pads open now.
    std::vector<int> numbers() const;

private:
    struct Pad {
        SDL_Joystick* joystick = nullptr;
        int number = 0;
        size_t hat_count = 0;
        std::vector<int> axes;      // each axis: -1, 0 or +1 as last pressed
        std::set<std::string> held;
    };

    void open(int device_index);
    std::vector<PadEdge> close(SDL_JoystickID id);
    int free_number() const;
    static void edge(Pad& pad, const std::string& input, bool down, std::vector<PadEdge>& out);

    std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace kav::desktop
