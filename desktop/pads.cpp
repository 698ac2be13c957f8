/*
 * Turns SDL's joystick events into named presses and releases. Pads are kept in a map by instance
 * id, and handle() finds the pad an event belongs to, works out which of its controls changed and
 * passes each change through edge(). The set of held inputs in each pad is what filters repeats
 * there and what close() releases when the pad goes away.
 */
#include "desktop/pads.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>

#include "screens/pad_map.h"

namespace kav::desktop {
namespace {

struct HatDirection {
    Uint8 bit;
    char letter;
};
constexpr std::array<HatDirection, 4> kHatDirections = {
    {{SDL_HAT_UP, 'U'}, {SDL_HAT_DOWN, 'D'}, {SDL_HAT_LEFT, 'L'}, {SDL_HAT_RIGHT, 'R'}}};

// Counts controls from 1 where SDL counts from 0: pad 1, kind 'B', index 2 gives "P1 B3".
std::string control(int pad, char kind, int index) {
    return "P" + std::to_string(pad) + " " + kind + std::to_string(index + 1);
}

}  // namespace

void Pads::open_present() {
    for (int index = 0; index < SDL_NumJoysticks(); ++index) open(index);
}

// With 1 and 3 taken this gives 2. The search ends because the map holds finitely many pads.
int Pads::free_number() const {
    for (int number = 1;; ++number) {
        bool taken = false;
        for (const auto& [id, pad] : pads_) taken = taken || pad.number == number;
        if (!taken) return number;
    }
}

void Pads::open(int device_index) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    // A pad may be reported twice, by open_present() and by its arrival event; the instance id
    // shows that it is already open.
    if (id < 0 || pads_.count(id)) return;
    SDL_Joystick* joystick = SDL_JoystickOpen(device_index);
    if (!joystick) return;
    // A device without buttons is not a pad (an accelerometer, a wheel's pedals).
    if (SDL_JoystickNumButtons(joystick) <= 0) {
        SDL_JoystickClose(joystick);
        return;
    }
    Pad pad;
    pad.joystick = joystick;
    pad.number = free_number();
    pad.hat_count = static_cast<size_t>(std::max(0, SDL_JoystickNumHats(joystick)));
    pad.axes.assign(static_cast<size_t>(std::max(0, SDL_JoystickNumAxes(joystick))), 0);
    pads_.emplace(id, std::move(pad));
}

std::vector<PadEdge> Pads::close(SDL_JoystickID id) {
    std::vector<PadEdge> released;
    const auto found = pads_.find(id);
    if (found == pads_.end()) return released;
    // The releases are gathered before the pad is erased, so no input stays down for a pad that is
    // gone.
    for (const std::string& input : found->second.held) released.push_back({input, false});
    SDL_JoystickClose(found->second.joystick);
    pads_.erase(found);
    return released;
}

void Pads::edge(Pad& pad, const std::string& input, bool down, std::vector<PadEdge>& out) {
    // insert() reports whether the input was new, and erase() how many it removed, so a press of a
    // held input or a release of a free one makes no edge.
    if (down ? !pad.held.insert(input).second : pad.held.erase(input) == 0) return;
    out.push_back({input, down});
}

std::vector<PadEdge> Pads::handle(const SDL_Event& event) {
    std::vector<PadEdge> out;
    switch (event.type) {
        // For an arrival `which` is a device index, for a removal an instance id.
        case SDL_JOYDEVICEADDED: open(event.jdevice.which); return out;
        case SDL_JOYDEVICEREMOVED: return close(event.jdevice.which);
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: {
            const auto found = pads_.find(event.jbutton.which);
            if (found == pads_.end()) return out;
            Pad& pad = found->second;
            edge(pad, control(pad.number, 'B', event.jbutton.button), event.type == SDL_JOYBUTTONDOWN, out);
            return out;
        }
        case SDL_JOYHATMOTION: {
            const auto found = pads_.find(event.jhat.which);
            if (found == pads_.end() || event.jhat.hat >= found->second.hat_count) return out;
            Pad& pad = found->second;
            const std::string name = control(pad.number, 'H', event.jhat.hat);
            // A hat event carries the whole position, so all four directions are passed on and
            // edge() keeps the changed ones. A diagonal holds two at once.
            for (const HatDirection& direction : kHatDirections) {
                edge(pad, name + direction.letter, (event.jhat.value & direction.bit) != 0, out);
            }
            return out;
        }
        case SDL_JOYAXISMOTION: {
            const auto found = pads_.find(event.jaxis.which);
            if (found == pads_.end() || event.jaxis.axis >= found->second.axes.size()) return out;
            Pad& pad = found->second;
            const int value = event.jaxis.value;
            int& side = pad.axes[event.jaxis.axis];
            // Between the two thresholds the axis keeps its side, so a value trembling near one of
            // them doesn't press repeatedly: 17000 presses '+', 10000 keeps it, 8000 releases it.
            int now = side;
            if (value >= kAxisPress) now = 1;
            else if (value <= -kAxisPress) now = -1;
            else if (value > -kAxisRelease && value < kAxisRelease) now = 0;
            if (now == side) return out;
            const std::string name = control(pad.number, 'A', event.jaxis.axis);
            // A jump from one side to the other in a single event releases the old side before
            // pressing the new one.
            if (side != 0) edge(pad, name + (side > 0 ? '+' : '-'), false, out);
            if (now != 0) edge(pad, name + (now > 0 ? '+' : '-'), true, out);
            side = now;
            return out;
        }
        default: return out;
    }
}

std::vector<int> Pads::numbers() const {
    std::vector<int> out;
    for (const auto& [id, pad] : pads_) out.push_back(pad.number);
    return out;
}

}  // namespace kav::desktop
