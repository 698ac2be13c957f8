// The game window's input: SDL's key, dance pad, focus and quit events become the engine's panel
// presses, coins and operator buttons through the key map and the pad map, or requests to the
// host loop. It remembers the lanes held down, so that a window losing its focus or a pad pulled
// out never leaves a panel pressed in the engine.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_scancode.h>

#include <set>
#include <string>

#include "desktop/pads.h"
#include "screens/key_map.h"
#include "screens/pad_map.h"

namespace kav::desktop {

// Where the machine's cycle stands, as the host runs it.
enum class FlowPhase {
    kStarting,  // before the attract loop first starts
    kAttract,   // the attract loop: logo, intro, title
    kDemo,      // a demo play inside the attract loop
    kHelp,      // a credit's help screen
    kSelect,    // mode and song selection
    kPlay,      // a player's play
    kResults,   // the results of a cleared stage
    kService,   // the operator's service menu
};

// What the host must do after an event; the engine calls themselves are made here.
enum class InputRequest {
    kNothing,
    kQuit,           // the window was closed
    kLeave,          // Escape: back to the launcher
    kOpenService,    // Test was pressed outside the service menu
    kPacingChanged,  // the window was shown, restored or focused: trust the display's pacing again
};

// The W3C key code name of a key; empty for keys the game does not name.
std::string key_code(SDL_Scancode scancode);

// When an event arrived, in host milliseconds: SDL stamps each event with its millisecond tick as
// it queues it (a key with the tick at which it reached the X server: KeyStamps), on the clock the
// host time shares, so the stamp stands however late the loop takes the event. The middle of that
// millisecond, never after `now_ms`; `now_ms` for an event without a stamp or with one older than
// a second (not SDL's own).
double arrival_ms(const SDL_Event& event, double now_ms);

class HostInput {
public:
    explicit HostInput(KeyMap keys = {}, PadMap pad_map = {}) : keys_(std::move(keys)), pad_map_(std::move(pad_map)) {}

    // Handles one event at host time `now_ms`. Panel events reach kav_input stamped with their
    // arrival (arrival_ms); releases on a lost focus or a pad pulled out are stamped `now_ms`.
    // `selection_ready`: the selection's documents are loaded, so a credit can start.
    InputRequest handle(const SDL_Event& event, FlowPhase phase, bool selection_ready, double now_ms);

    // Releases every held lane in the engine.
    void release_held(double now_ms);
    // Forgets the held lanes without telling the engine (its play is over).
    void forget_held() { held_.clear(); }
    const std::set<int>& held() const { return held_; }

    // The pads plugged in; SDL's joystick subsystem must run to open them.
    Pads& pads() { return pads_; }

private:
    // An action's press or release, from a key or a pad.
    InputRequest act(int action, bool down, FlowPhase phase, bool selection_ready, double at_ms);

    KeyMap keys_;
    PadMap pad_map_;
    Pads pads_;
    std::set<int> held_;  // lanes 0..9 whose keys or pad panels are down
};

}  // namespace kav::desktop
