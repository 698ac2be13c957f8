// The fifteen cabinet actions bound to keyboard keys, named by their W3C key code names.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kav {

constexpr int kActionCount = 15;  // panels 0-9, coins 10-11, Test 12, Service 13, Clear 14

extern const std::array<const char*, 5> kPanelEn;
extern const std::array<const char*, 5> kPanelEs;
extern const std::array<const char*, 5> kOtherEn;
extern const std::array<const char*, 5> kOtherEs;

// The text a screen shows for an action, in English ("en") or Spanish ("es").
std::string action_name(int action, std::string_view language);

// The short label of a bindable key; empty for a key that cannot be bound.
std::string key_label(std::string_view code);

struct KeyMap {
    std::array<std::string, kActionCount> keys;

    KeyMap();  // the default bindings

    // A map from its text form, or nothing when the text is not a whole valid map.
    static std::optional<KeyMap> parse(std::string_view text);
    std::string serialize() const;
    // The first action bound to the key, or -1.
    int action_for(std::string_view code) const;

    bool operator==(const KeyMap&) const = default;
};

}  // namespace kav
