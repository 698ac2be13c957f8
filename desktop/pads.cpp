/*
 * Turns SDL joystick events into named presses and releases, each with the time it happened.
 * handle() finds the pad by SDL's instance id, asks when() for the time and sends each switch
 * through edge(), where the debounce and then keep_changes() decide what comes out. due() puts the
 * edges the debounce held back through the same filter, so a pad's held set matches what callers
 * were told. close() relies on that set to release what a removed pad still held.
 */
#include "desktop/pads.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "desktop/event_arrival.h"
#include "desktop/host_clock.h"
#include "desktop/monotonic_clock.h"
#include "screens/pad_map.h"

namespace kav::desktop {
namespace {

struct HatDirection {
    Uint8 bit;
    char letter;
};
constexpr std::array<HatDirection, 4> kHatDirections = {
    {{SDL_HAT_UP, 'U'}, {SDL_HAT_DOWN, 'D'}, {SDL_HAT_LEFT, 'L'}, {SDL_HAT_RIGHT, 'R'}}};

// Indexes count from 0 and names from 1: pad 1, 'B' and index 2 give "P1 B3".
std::string control(int pad, char kind, int index) {
    return "P" + std::to_string(pad) + " " + kind + std::to_string(index + 1);
}

// A kernel time further than this before now is not taken (a stream's times on another clock).
constexpr int64_t kTrustedAgeNs = 1'000'000'000;

std::string default_event_path(SDL_Joystick* joystick) {
    const char* path = SDL_JoystickPath(joystick);
    // SDL gives null for a joystick whose path it does not know, and a std::string must not be
    // built from null.
    return path ? path : "";
}

PadEventPaths& event_paths() {
    static PadEventPaths paths = default_event_path;
    return paths;
}

// Opens the pad's reader and says which timing its steps get.
PadStamps open_stamps(SDL_Joystick* joystick, int number) {
    const char* name = SDL_JoystickName(joystick);
    const std::string path = event_paths()(joystick);
    std::string why = "it has no event device";
    std::unique_ptr<PadEventReader> reader;
    if (!path.empty()) {
        const PadShape shape{SDL_JoystickNumButtons(joystick), SDL_JoystickNumHats(joystick), SDL_JoystickNumAxes(joystick)};
        reader = PadEventReader::open(path, shape, why);
    }
    if (reader) std::fprintf(stderr, "Pad %d (%s): steps timed by the kernel as they arrive (%s).\n", number, name ? name : "", path.c_str());
    else std::fprintf(stderr, "Pad %d (%s): steps timed as the game reads them: %s.\n", number, name ? name : "", why.c_str());
    return PadStamps(std::move(reader));
}

}  // namespace

void set_pad_event_paths(PadEventPaths paths) { event_paths() = paths ? std::move(paths) : default_event_path; }

Pads::Pads(double debounce_ms) : debounce_ms_(debounce_ms), print_edges_(std::getenv("SOLVANE_PAD_TIMES") != nullptr) {}

void Pads::open_present() {
    // A pad opened here may be announced by an event as well; open() knows it by its instance id
    // and ignores the second call.
    for (int index = 0; index < SDL_NumJoysticks(); ++index) open(index);
}

int Pads::free_number() const {
    for (int number = 1;; ++number) {
        bool taken = false;
        for (const auto& [id, pad] : pads_) taken = taken || pad.number == number;
        if (!taken) return number;
    }
}

void Pads::open(int device_index) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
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
    // SDL's counts are negative on failure; cast to size_t unclamped, they would be huge.
    pad.hat_count = static_cast<size_t>(std::max(0, SDL_JoystickNumHats(joystick)));
    pad.axes.assign(static_cast<size_t>(std::max(0, SDL_JoystickNumAxes(joystick))), 0);
    pad.stamps = open_stamps(joystick, pad.number);
    pad.debounce = PadDebounce(debounce_ms_);
    pads_.emplace(id, std::move(pad));
}

std::vector<PadEdge> Pads::close(SDL_JoystickID id, double now_ms) {
    std::vector<PadEdge> released;
    const auto found = pads_.find(id);
    if (found == pads_.end()) return released;
    // These skip the debounce, which is destroyed with the pad and could not give them later.
    for (const std::string& input : found->second.held) released.push_back({input, false, now_ms});
    SDL_JoystickClose(found->second.joystick);
    pads_.erase(found);
    return released;
}

void Pads::keep_changes(Pad& pad, std::vector<PadEdge>& out, size_t from) {
    size_t kept = from;
    for (size_t i = from; i < out.size(); ++i) {
        // Inserting or erasing both tests and records the change: with P1 B1 held, another down is
        // dropped and an up after it is kept.
        const bool changes = out[i].down ? pad.held.insert(out[i].input).second : pad.held.erase(out[i].input) > 0;
        if (!changes) continue;
        if (kept != i) out[kept] = std::move(out[i]);
        ++kept;
    }
    out.resize(kept);
}

void Pads::edge(Pad& pad, const std::string& input, bool down, double at_ms, std::vector<PadEdge>& out) {
    // Edges before this mark are already counted in held; filtering them again would drop them as
    // no change.
    const size_t from = out.size();
    pad.debounce.edge(input, down, at_ms, out);
    keep_changes(pad, out, from);
}

Pads::Clocks Pads::Clocks::now() { return {host_now_ms(), monotonic_now_ns()}; }

double Pads::when(Pad& pad, const SDL_Event& event, PadInputKind kind, int index, int value, double now_ms, bool& kernel) {
    // Read before pairing the change with its record, which may wait for the reader.
    const Clocks clocks = Clocks::now();
    const std::optional<int64_t> time_ns = pad.stamps.kernel_time(kind, index, value, clocks.monotonic_ns);
    // -1 stands for no record, and a time later than the clocks read here comes out negative too;
    // both fall back to SDL's stamp. An age of 2,500,000 ns at host time 1000 ms gives 997.5 ms.
    const int64_t age_ns = time_ns ? clocks.monotonic_ns - *time_ns : -1;
    kernel = age_ns >= 0 && age_ns <= kTrustedAgeNs;
    return kernel ? clocks.host_ms - static_cast<double>(age_ns) / 1e6 : arrival_ms(event, now_ms);
}

std::vector<PadEdge> Pads::handle(const SDL_Event& event, double now_ms) {
    std::vector<PadEdge> out;
    bool kernel = false;
    switch (event.type) {
        // SDL puts a device index in `which` here, but an instance id in the other joystick
        // events, removal included.
        case SDL_JOYDEVICEADDED: open(event.jdevice.which); return out;
        case SDL_JOYDEVICEREMOVED: out = close(event.jdevice.which, now_ms); break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: {
            const auto found = pads_.find(event.jbutton.which);
            if (found == pads_.end()) return out;
            Pad& pad = found->second;
            const bool down = event.type == SDL_JOYBUTTONDOWN;
            const double at = when(pad, event, PadInputKind::kButton, event.jbutton.button, down ? 1 : 0, now_ms, kernel);
            edge(pad, control(pad.number, 'B', event.jbutton.button), down, at, out);
            break;
        }
        case SDL_JOYHATMOTION: {
            const auto found = pads_.find(event.jhat.which);
            if (found == pads_.end() || event.jhat.hat >= found->second.hat_count) return out;
            Pad& pad = found->second;
            const double at = when(pad, event, PadInputKind::kHat, event.jhat.hat, event.jhat.value, now_ms, kernel);
            const std::string name = control(pad.number, 'H', event.jhat.hat);
            // All four directions are sent for each position. Going from up to up-right repeats
            // the press of U, which is not given out again, and adds R.
            for (const HatDirection& direction : kHatDirections) {
                edge(pad, name + direction.letter, (event.jhat.value & direction.bit) != 0, at, out);
            }
            break;
        }
        case SDL_JOYAXISMOTION: {
            const auto found = pads_.find(event.jaxis.which);
            if (found == pads_.end() || event.jaxis.axis >= found->second.axes.size()) return out;
            Pad& pad = found->second;
            const int value = event.jaxis.value;
            int& side = pad.axes[event.jaxis.axis];
            const int sign = (value > 0) - (value < 0);
            // Asked before the thresholds decide, so a motion that makes no edge still uses up its
            // record. Otherwise a push through 2000 and then 20000, both on side +1, would time
            // the press by the first record.
            const double at = when(pad, event, PadInputKind::kAxis, event.jaxis.axis, sign, now_ms, kernel);
            int now = side;
            // Between the two thresholds the axis keeps its state, so jitter there makes no edges:
            // 20000 presses, 10000 stays pressed and 8191 releases.
            if (value >= kAxisPress) now = 1;
            else if (value <= -kAxisPress) now = -1;
            else if (value > -kAxisRelease && value < kAxisRelease) now = 0;
            if (now == side) return out;
            const std::string name = control(pad.number, 'A', event.jaxis.axis);
            // An axis thrown from one end to the other releases the old side before it presses the
            // new one, both at the same time.
            if (side != 0) edge(pad, name + (side > 0 ? '+' : '-'), false, at, out);
            if (now != 0) edge(pad, name + (now > 0 ? '+' : '-'), true, at, out);
            side = now;
            break;
        }
        default: return out;
    }
    print(out, kernel ? "kernel" : "read");
    return out;
}

std::vector<PadEdge> Pads::due(double now_ms) {
    std::vector<PadEdge> out;
    for (auto& [id, pad] : pads_) {
        // The pads share one list, and each may filter only its own edges against its own held
        // set.
        const size_t from = out.size();
        pad.debounce.due(now_ms, out);
        keep_changes(pad, out, from);
    }
    print(out, "debounced");
    return out;
}

void Pads::print(const std::vector<PadEdge>& edges, const char* timing) const {
    if (!print_edges_ || edges.empty()) return;
    const Clocks clocks = Clocks::now();
    const double monotonic_ms = static_cast<double>(clocks.monotonic_ns) / 1e6;
    for (const PadEdge& e : edges) {
        std::fprintf(stderr, "pad-edge %s %s %.3f %s\n", e.input.c_str(), e.down ? "down" : "up", monotonic_ms - (clocks.host_ms - e.at_ms), timing);
    }
}

std::vector<int> Pads::numbers() const {
    std::vector<int> out;
    // Follows the order of instance ids, not of numbers: a pad plugged in again gets a new id, so
    // number 1 may come after 2.
    for (const auto& [id, pad] : pads_) out.push_back(pad.number);
    return out;
}

}  // namespace kav::desktop
