// The fifteen cabinet actions bound to the inputs of dance pads and other joysticks, beside the
// key map. A pad input is named by the pad's number (the order in which the pads arrived, from 1)
// and the pad's own control:
//   "P1 B3"  pad 1, button 3 (buttons count from 1)
//   "P2 H1U" pad 2, hat 1 pushed up (U, D, L or R)
//   "P1 A2+" pad 1, axis 2 pushed past half way to its positive (+) or negative (-) end
// The name is also the label the key map screen shows.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "screens/key_map.h"

namespace kav {

constexpr int kMaxPads = 8;            // pads numbered beyond this are not bound
constexpr int kMaxPadControls = 99;    // buttons, hats or axes numbered beyond this are not bound
constexpr size_t kMaxPadMapText = 1024;

// Whether a text names a pad input as above.
bool is_pad_input(std::string_view name);
// The name of pad `pad`'s button `button`, both counted from 1.
std::string pad_button(int pad, int button);

struct PadMap {
    // The input bound to each action; empty when none is. An entry this build does not know (a
    // newer build's kind of input) is kept as it is and never matches.
    std::array<std::string, kActionCount> inputs;

    // The common layout of a dance pad's buttons: buttons 1 to 5 of each pad are its player's
    // down-left, up-left, center, up-right and down-right panels, and button 9 (Select on most
    // pads) is that player's coin. The operator buttons have no default.
    PadMap();

    // A map from its text form: the fifteen entries separated by commas. Fewer entries leave the
    // last actions unbound, more (from a newer build) are dropped, and an input bound twice keeps
    // its first action only. Nothing when the text is empty (no map stored), too long, or holds a
    // control byte, a quote or a backslash.
    static std::optional<PadMap> parse(std::string_view text);
    std::string serialize() const;
    // The first action bound to the input, or -1.
    int action_for(std::string_view input) const;

    bool operator==(const PadMap&) const = default;
};

}  // namespace kav
