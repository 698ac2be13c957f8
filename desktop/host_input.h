// The game window's input: SDL's key, focus and quit events become the engine's panel presses,
// coins and operator buttons through the key map, or requests to the host loop. It remembers the
// lanes held down, so that a window losing its focus never leaves a panel pressed in the engine.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_scancode.h>

#include <set>
#include <string>

#include "screens/key_map.h"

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

class HostInput {
public:
    explicit HostInput(KeyMap keys = {}) : keys_(std::move(keys)) {}

    // Handles one event. Panel events reach kav_input stamped with `input_ms`, the host time of
    // the loop turn they arrived in; releases on a lost focus are stamped `now_ms`.
    // `selection_ready`: the selection's documents are loaded, so a credit can start.
    InputRequest handle(const SDL_Event& event, FlowPhase phase, bool selection_ready, double input_ms,
                        double now_ms);

    // Releases every held lane in the engine.
    void release_held(double now_ms);
    // Forgets the held lanes without telling the engine (its play is over).
    void forget_held() { held_.clear(); }
    const std::set<int>& held() const { return held_; }

private:
    KeyMap keys_;
    std::set<int> held_;  // lanes 0..9 whose keys are down
};

}  // namespace kav::desktop
