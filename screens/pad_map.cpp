/*
 * Checks and builds pad input names, and keeps which action each is bound to. Parsing is lenient
 * about single entries: a name that isn't recognised is stored as it stands so that serialize can
 * write it back, while action_for answers only for names that is_pad_input accepts.
 */
#include "screens/pad_map.h"

#include "include/kav.h"

namespace kav {
namespace {

constexpr int kDefaultCoinButton = 9;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number from 1 to `limit` without leading zeros, taking the digits at the front of `text`.
std::optional<int> take_number(std::string_view& text, int limit) {
    // At most three digits are read, which keeps value small and is still enough to exceed either
    // limit. On failure the text is left untouched.
    size_t digits = 0;
    int value = 0;
    while (digits < text.size() && is_digit(text[digits]) && digits < 3) value = value * 10 + (text[digits++] - '0');
    if (digits == 0 || text[0] == '0' || value > limit) return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

}  // namespace

// Eats the name from the front. "P2 H1U" loses 'P', then 2, then " H", then 1, and the "U" left
// over is checked by kind.
bool is_pad_input(std::string_view name) {
    if (name.size() < 4 || name[0] != 'P') return false;
    name.remove_prefix(1);
    // The size is tested again after the number is taken, because name[0] and name[1] are read
    // next.
    if (!take_number(name, kMaxPads) || name.size() < 2 || name[0] != ' ') return false;
    const char kind = name[1];
    name.remove_prefix(2);
    if (!take_number(name, kMaxPadControls)) return false;
    switch (kind) {
        case 'B': return name.empty();
        case 'H': return name.size() == 1 && std::string_view("UDLR").find(name[0]) != std::string_view::npos;
        case 'A': return name == "+" || name == "-";
        default: return false;
    }
}

std::string pad_button(int pad, int button) { return "P" + std::to_string(pad) + " B" + std::to_string(button); }

PadMap::PadMap() {
    for (int player = 0; player < 2; ++player) {
        // Panel 2 of the second player lands at index 1 * 5 + 2 = 7 and gets "P2 B3".
        for (int panel = 0; panel < KAV_PANELS_PER_PAD; ++panel) {
            inputs[static_cast<size_t>(player * KAV_PANELS_PER_PAD + panel)] = pad_button(player + 1, panel + 1);
        }
        inputs[static_cast<size_t>(KAV_ACTION_COIN_1 + player)] = pad_button(player + 1, kDefaultCoinButton);
    }
}

std::optional<PadMap> PadMap::parse(std::string_view text) {
    if (text.empty() || text.size() > kMaxPadMapText) return std::nullopt;
    for (const char c : text) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed, which
        // would make them look like control bytes.
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\' || c == 0x7f) return std::nullopt;
    }
    PadMap map;
    // Drops the constructor's defaults, so that actions the text leaves out end up unbound.
    map.inputs = {};
    size_t position = 0;
    for (int action = 0; action < kActionCount && position <= text.size(); ++action) {
        const size_t comma = text.find(',', position);
        const std::string_view entry = text.substr(position, comma == std::string_view::npos ? text.npos : comma - position);
        // Without a further comma the position goes past the end and stops the loop. A comma at
        // the very end leaves it equal to the size, which reads one more empty entry.
        position = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
        if (!entry.empty() && map.action_for(entry) < 0) map.inputs[static_cast<size_t>(action)] = std::string(entry);
    }
    return map;
}

std::string PadMap::serialize() const {
    std::string out;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (i) out += ',';
        out += inputs[i];
    }
    return out;
}

int PadMap::action_for(std::string_view input) const {
    // Also turns away an empty input, which would otherwise match the first unbound action.
    if (!is_pad_input(input)) return -1;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i] == input) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace kav
