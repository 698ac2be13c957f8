#include "desktop/pad_debounce.h"

#include <algorithm>

namespace kav::desktop {

void PadDebounce::settle(const std::string& name, Input& input, double now_ms, double window_ms, std::vector<PadEdge>& out) {
    const double window_end_ms = input.counted_ms + window_ms;
    if (input.latest == input.counted || window_end_ms > now_ms) return;
    out.push_back({name, input.latest, window_end_ms});
    input.counted = input.latest;
    input.counted_ms = window_end_ms;
}

void PadDebounce::edge(const std::string& name, bool down, double at_ms, std::vector<PadEdge>& out) {
    Input& input = inputs_[name];
    settle(name, input, at_ms, window_ms_, out);
    input.latest = down;
    // An edge timed before the one counted last (a press that kept the loop's time, whose release
    // got the kernel's) follows it at once: the input's state must still reach the game.
    at_ms = std::max(at_ms, input.counted_ms);
    if (down == input.counted || at_ms < input.counted_ms + window_ms_) return;
    out.push_back({name, down, at_ms});
    input.counted = down;
    input.counted_ms = at_ms;
}

void PadDebounce::due(double now_ms, std::vector<PadEdge>& out) {
    for (auto& [name, input] : inputs_) settle(name, input, now_ms, window_ms_, out);
}

bool PadDebounce::holding() const {
    for (const auto& [name, input] : inputs_) {
        if (input.latest != input.counted) return true;
    }
    return false;
}

}  // namespace kav::desktop
