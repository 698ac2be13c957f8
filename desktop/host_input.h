// The game window's input: SDL's key, dance pad, focus and quit events become the engine's panel
// presses, coins and operator buttons through the key map and the pad map, or requests to the
// host loop. It remembers the lanes held down, so that a window losing its focus or a pad pulled
// out never leaves a panel pressed in the engine.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_scancode.h>

#include <set>
#include <string>
#include <vector>

#include "desktop/event_arrival.h"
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

class HostInput {
public:
    // `pad_debounce_ms`: settings' padDebounceMs.
    explicit HostInput(KeyMap keys = {}, PadMap pad_map = {}, double pad_debounce_ms = 0)
        : keys_(std::move(keys)), pad_map_(std::move(pad_map)), pads_(pad_debounce_ms) {}

    // Handles one event at host time `now_ms`. Panel events reach kav_input stamped with their
    // arrival (a key's arrival_ms, a pad edge's time); releases on a lost focus or a pad pulled
    // out are stamped `now_ms`. `selection_ready`: the selection's documents are loaded, so a
    // credit can start.
    InputRequest handle(const SDL_Event& event, FlowPhase phase, bool selection_ready, double now_ms);
    // Acts on the pads' debounced edges whose time has ended by `now_ms`; call every loop turn.
    InputRequest handle_due(FlowPhase phase, bool selection_ready, double now_ms);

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
    InputRequest act_on(const std::vector<PadEdge>& edges, FlowPhase phase, bool selection_ready);

    KeyMap keys_;
    PadMap pad_map_;
    Pads pads_;
    std::set<int> held_;  // lanes 0..9 whose keys or pad panels are down
};

}  // namespace kav::desktop
