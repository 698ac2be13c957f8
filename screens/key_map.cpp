/*
 * Translates between the three names of a cabinet action: its number, its on-screen text and the
 * key bound to it. The number is the shared index, so the name tables, the default keys and the
 * comma-separated text form must all keep the same order. key_label also decides which keys may be
 * bound: parse refuses any field that has no label. serialize writes what parse reads back.
 */
#include "screens/key_map.h"

#include <algorithm>

namespace kav {

const std::array<const char*, 5> kPanelEn = {"Down-left", "Up-left", "Center", "Up-right", "Down-right"};
const std::array<const char*, 5> kPanelEs = {"Abajo izq.", "Arriba izq.", "Centro", "Arriba der.", "Abajo der."};
const std::array<const char*, 5> kOtherEn = {"Coin 1", "Coin 2", "Test", "Service", "Clear"};
const std::array<const char*, 5> kOtherEs = {"Moneda 1", "Moneda 2", "Test", "Servicio", "Clear"};

namespace {

// One key per action, in action order: five panels for each player, two coins, then Test, Service
// and Clear.
constexpr std::array<const char*, kActionCount> kDefaultKeys = {
    "KeyZ", "KeyQ", "KeyS", "KeyE", "KeyC", "KeyM", "KeyU", "KeyK", "KeyO", "Period",
    "Digit5", "Digit6", "F2", "F3", "F4"};

struct Label {
    std::string_view name;
    std::string_view label;
};

// Keys whose label can't be worked out from the code name. Adding an entry makes that key
// bindable; "Escape" has none, so parse refuses it.
constexpr Label kLabels[] = {
    {"Minus", "-"},          {"Equal", "="},           {"BracketLeft", "["},      {"BracketRight", "]"},
    {"Backslash", "\\"},     {"Semicolon", ";"},       {"Quote", "'"},            {"Backquote", "`"},
    {"Comma", ","},          {"Period", "."},          {"Slash", "/"},            {"Space", "SPACE"},
    {"Enter", "ENTER"},      {"Tab", "TAB"},           {"Backspace", "BKSP"},     {"ShiftLeft", "LSHFT"},
    {"ShiftRight", "RSHFT"}, {"ControlLeft", "LCTRL"}, {"ControlRight", "RCTRL"}, {"AltLeft", "LALT"},
    {"AltRight", "RALT"},    {"CapsLock", "CAPS"},     {"ArrowUp", "UP"},         {"ArrowDown", "DOWN"},
    {"ArrowLeft", "LEFT"},   {"ArrowRight", "RIGHT"},  {"Insert", "INS"},         {"Delete", "DEL"},
    {"Home", "HOME"},        {"End", "END"},           {"PageUp", "PGUP"},        {"PageDown", "PGDN"},
    {"NumpadEnter", "N-ENT"}, {"NumpadAdd", "N+"},     {"NumpadSubtract", "N-"},  {"NumpadMultiply", "N*"},
    {"NumpadDivide", "N/"},  {"NumpadDecimal", "N."},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_function_key(std::string_view code) {
    // The size test keeps the reads of code[0] and code[1] in bounds, and the '0' test refuses
    // "F0" and "F05".
    if (code.size() < 2 || code.size() > 3 || code[0] != 'F' || code[1] == '0') return false;
    int n = 0;
    for (char c : code.substr(1)) {
        if (!is_digit(c)) return false;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 12;
}

}  // namespace

// Action 7 gives '1' + 7 / 5 = '2' and panel 7 % 5 = 2, so "P2 Center", or "J2 Centro" in Spanish.
// Any language but "es" reads as English, and an action out of range gives an empty string.
std::string action_name(int action, std::string_view language) {
    const bool es = language == "es";
    if (action < 0 || action >= kActionCount) return {};
    if (action < 10) {
        std::string prefix = es ? "J" : "P";
        prefix += static_cast<char>('1' + action / 5);
        prefix += ' ';
        return prefix + (es ? kPanelEs : kPanelEn)[static_cast<size_t>(action % 5)];
    }
    return (es ? kOtherEs : kOtherEn)[static_cast<size_t>(action - 10)];
}

// Letters, digits, numpad digits and function keys are matched by pattern first; the table is
// searched for the rest.
std::string key_label(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') return std::string(1, code[3]);
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && is_digit(code[5])) return std::string(1, code[5]);
    if (code.size() == 7 && code.substr(0, 6) == "Numpad" && is_digit(code[6])) return std::string("N") + code[6];
    if (is_function_key(code)) return std::string(code);
    for (const Label& entry : kLabels) {
        if (entry.name == code) return std::string(entry.label);
    }
    return {};
}

KeyMap::KeyMap() {
    std::copy(kDefaultKeys.begin(), kDefaultKeys.end(), keys.begin());
}

std::optional<KeyMap> KeyMap::parse(std::string_view text) {
    KeyMap map;
    size_t position = 0;
    for (int action = 0; action < kActionCount; ++action) {
        const size_t comma = text.find(',', position);
        const bool last = action == kActionCount - 1;
        // A comma must follow every field except the last, so both too few and too many fields are
        // refused.
        if (last != (comma == std::string_view::npos)) return std::nullopt;
        const std::string_view field = text.substr(position, last ? std::string_view::npos : comma - position);
        if (key_label(field).empty()) return std::nullopt;
        // Only the fields already read are compared. The later ones still hold defaults, and
        // testing those would refuse a text that merely swaps two default keys.
        for (int seen = 0; seen < action; ++seen) {
            if (map.keys[static_cast<size_t>(seen)] == field) return std::nullopt;
        }
        map.keys[static_cast<size_t>(action)] = std::string(field);
        // After the last field comma is npos and this wraps to 0, which does no harm because the
        // loop ends.
        position = comma + 1;
    }
    return map;
}

std::string KeyMap::serialize() const {
    std::string out;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i) out += ',';
        out += keys[i];
    }
    return out;
}

int KeyMap::action_for(std::string_view code) const {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == code) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace kav
