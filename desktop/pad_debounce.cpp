#include "desktop/pad_debounce.h"

namespace kav::desktop {

void PadDebounce::settle(const std::string& name, Input& input, double now_ms, double window_ms, std::vector<PadEdge>& out) {
    if (input.latest == input.counted || input.window_end_ms > now_ms) return;
    out.push_back({name, input.latest, input.window_end_ms});
    input.counted = input.latest;
    input.window_end_ms += window_ms;
}

void PadDebounce::edge(const std::string& name, bool down, double at_ms, std::vector<PadEdge>& out) {
    Input& input = inputs_[name];
    settle(name, input, at_ms, window_ms_, out);
    input.latest = down;
    if (at_ms < input.window_end_ms || down == input.counted) return;
    out.push_back({name, down, at_ms});
    input.counted = down;
    input.window_end_ms = at_ms + window_ms_;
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
