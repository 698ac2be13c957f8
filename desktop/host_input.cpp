/*
 * Translates SDL events into engine input and into requests for the caller. Keys are named by
 * key_code and looked up in the key map, pad edges go through the pad map, and both end in act,
 * which applies the rules of the current phase. Lanes, coins and service buttons go straight to
 * the engine, while quitting, leaving, opening service and pacing changes are returned. held_
 * remembers the lanes that are down so that losing the focus can release them.
 */
#include "desktop/host_input.h"

#include <algorithm>
#include <cstdint>

#include "desktop/game_window.h"
#include "include/kav.h"

namespace kav::desktop {

namespace {

struct NamedKey {
    SDL_Scancode scancode;
    const char* name;
};

// Every named key outside the runs of letters, digits, function keys and numbered keypad keys.
constexpr NamedKey kNamedKeys[] = {
    {SDL_SCANCODE_0, "Digit0"},
    {SDL_SCANCODE_RETURN, "Enter"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_SPACE, "Space"},
    {SDL_SCANCODE_MINUS, "Minus"},
    {SDL_SCANCODE_EQUALS, "Equal"},
    {SDL_SCANCODE_LEFTBRACKET, "BracketLeft"},
    {SDL_SCANCODE_RIGHTBRACKET, "BracketRight"},
    {SDL_SCANCODE_BACKSLASH, "Backslash"},
    {SDL_SCANCODE_SEMICOLON, "Semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "Quote"},
    {SDL_SCANCODE_GRAVE, "Backquote"},
    {SDL_SCANCODE_COMMA, "Comma"},
    {SDL_SCANCODE_PERIOD, "Period"},
    {SDL_SCANCODE_SLASH, "Slash"},
    {SDL_SCANCODE_CAPSLOCK, "CapsLock"},
    {SDL_SCANCODE_INSERT, "Insert"},
    {SDL_SCANCODE_HOME, "Home"},
    {SDL_SCANCODE_PAGEUP, "PageUp"},
    {SDL_SCANCODE_DELETE, "Delete"},
    {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_PAGEDOWN, "PageDown"},
    {SDL_SCANCODE_RIGHT, "ArrowRight"},
    {SDL_SCANCODE_LEFT, "ArrowLeft"},
    {SDL_SCANCODE_DOWN, "ArrowDown"},
    {SDL_SCANCODE_UP, "ArrowUp"},
    {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"},
    {SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply"},
    {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"},
    {SDL_SCANCODE_KP_PLUS, "NumpadAdd"},
    {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
    {SDL_SCANCODE_KP_0, "Numpad0"},
    {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
    {SDL_SCANCODE_LCTRL, "ControlLeft"},
    {SDL_SCANCODE_LSHIFT, "ShiftLeft"},
    {SDL_SCANCODE_LALT, "AltLeft"},
    {SDL_SCANCODE_RCTRL, "ControlRight"},
    {SDL_SCANCODE_RSHIFT, "ShiftRight"},
    {SDL_SCANCODE_RALT, "AltRight"},
};

// The name of the key at `offset` in a run of scancodes that SDL numbers in order.
std::string in_run(const char* prefix, char first, int offset) { return prefix + std::string(1, char(first + offset)); }

// act gets the service button's number by subtracting KAV_ACTION_TEST from the action, which works
// only while both sets of constants run in the same order.
static_assert(KAV_ACTION_SERVICE - KAV_ACTION_TEST == KAV_SERVICE_SERVICE &&
              KAV_ACTION_CLEAR - KAV_ACTION_TEST == KAV_SERVICE_CLEAR && KAV_SERVICE_TEST == 0);

bool is_lane(int action) { return action >= 0 && action < KAV_LANE_COUNT; }

// Lanes are numbered pad after pad, so the remainder is the panel's place within its pad.
bool is_center(int lane) { return lane % KAV_PANELS_PER_PAD == KAV_PANEL_CENTER; }

}  // namespace

// Builds names for runs of consecutive scancodes and searches the table for the rest. SDL places 0
// after 9, on the main row and on the keypad, so both zeros are in the table. A key without a name
// gives an empty string.
std::string key_code(SDL_Scancode s) {
    // An offset of 2 gives 'A' + 2, hence "KeyC".
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return in_run("Key", 'A', s - SDL_SCANCODE_A);
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return in_run("Digit", '1', s - SDL_SCANCODE_1);
    // F10 to F12 need two digits, which in_run's single character cannot hold.
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return "F" + std::to_string(s - SDL_SCANCODE_F1 + 1);
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return in_run("Numpad", '1', s - SDL_SCANCODE_KP_1);
    for (const NamedKey& key : kNamedKeys) {
        if (key.scancode == s) return key.name;
    }
    return {};
}

InputRequest HostInput::handle(const SDL_Event& event, FlowPhase phase, bool selection_ready, double now_ms) {
    switch (event.type) {
        case SDL_QUIT: return InputRequest::kQuit;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_held(now_ms);
            return seen_again(event.window) ? InputRequest::kPacingChanged : InputRequest::kNothing;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat would otherwise count as new presses, and a held coin key would keep
            // inserting coins.
            if (event.key.repeat) return InputRequest::kNothing;
            const bool down = event.type == SDL_KEYDOWN;
            // Escape is handled before the key map is consulted, so a mapping for it has no
            // effect.
            if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
                // True during play as well as in the attract loop; only kStarting and kService
                // make Escape do nothing.
                const bool attract_running = phase != FlowPhase::kStarting && phase != FlowPhase::kService;
                return down && attract_running ? InputRequest::kLeave : InputRequest::kNothing;
            }
            const int action = keys_.action_for(key_code(event.key.keysym.scancode));
            return act(action, down, phase, selection_ready, arrival_ms(event, now_ms));
        }
        default: return act_on(pads_.handle(event, now_ms), phase, selection_ready);
    }
}

// Handles pad edges that come due by time instead of through an event, under the same rules as
// handle.
InputRequest HostInput::handle_due(FlowPhase phase, bool selection_ready, double now_ms) {
    return act_on(pads_.due(now_ms), phase, selection_ready);
}

// Acts on every edge, each with its own time, even after one has produced a request. If several
// do, the last one is returned.
InputRequest HostInput::act_on(const std::vector<PadEdge>& edges, FlowPhase phase, bool selection_ready) {
    InputRequest request = InputRequest::kNothing;
    for (const PadEdge& edge : edges) {
        const InputRequest r = act(pad_map_.action_for(edge.input), edge.down, phase, selection_ready, edge.at_ms);
        if (r != InputRequest::kNothing) request = r;
    }
    return request;
}

InputRequest HostInput::act(int action, bool down, FlowPhase phase, bool selection_ready, double at_ms) {
    // Relies on the service actions having the highest numbers. Outside the service phase only a
    // press of KAV_ACTION_TEST does anything, and not during kStarting; inside it, presses and
    // releases both reach the engine.
    if (action >= KAV_ACTION_TEST) {
        if (phase != FlowPhase::kService) {
            return down && action == KAV_ACTION_TEST && phase != FlowPhase::kStarting ? InputRequest::kOpenService
                                                                                      : InputRequest::kNothing;
        }
        kav_service_button(action - KAV_ACTION_TEST, down ? 1 : 0);
        return InputRequest::kNothing;
    }
    // Coins are taken before the check for kStarting, so they count in that phase too. The release
    // is ignored, giving one coin per press.
    if (action == KAV_ACTION_COIN_1 || action == KAV_ACTION_COIN_2) {
        if (down) kav_coin_insert();
        return InputRequest::kNothing;
    }
    // Also drops inputs that are mapped to no lane, such as a negative action.
    if (!is_lane(action) || phase == FlowPhase::kStarting) return InputRequest::kNothing;
    // Without the selection's documents a credit cannot start, so the attract loop ignores starts.
    if (is_center(action) && phase == FlowPhase::kAttract && !selection_ready) return InputRequest::kNothing;
    // Recorded before the engine is told, so held_ matches the lanes last reported as down.
    if (down) held_.insert(action);
    else held_.erase(action);
    kav_input(action, down ? 1 : 0, at_ms);
    return InputRequest::kNothing;
}

// Sends a release for each held lane, whether a key or a pad pressed it, so that no lane stays
// down if its key-up goes to another window. Clearing the set makes a second call harmless.
void HostInput::release_held(double now_ms) {
    for (int lane : held_) kav_input(lane, 0, now_ms);
    held_.clear();
}

}  // namespace kav::desktop
