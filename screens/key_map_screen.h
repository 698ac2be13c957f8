// The key map screen: the user binds the fifteen cabinet actions to keyboard keys and dance pad
// inputs by clicking a control and pressing a key or stepping on a pad, in English or Spanish. It is drawn from the UI atlas, not from the
// game disc's pictures, and has no step: it changes only on keys and clicks.
#pragma once

#include <cstdint>
#include <string_view>

#include "include/kav.h"
#include "render/draw_list.h"
#include "render/ui_widgets.h"
#include "screens/key_map.h"
#include "screens/pad_map.h"

namespace kav {

class KeyMapScreen {
public:
    enum Result : int32_t { kEditing = KAV_SCREEN_RUNNING, kSaved = KAV_SCREEN_SAVED, kCancelled = KAV_SCREEN_CANCELLED };

    static constexpr ui::Box kResetBox = {32, 412, 150, 36};
    static constexpr ui::Box kSaveBox = {458, 412, 150, 36};
    static constexpr ui::Box kHintBox = {182, 412, 276, 36};

    KeyMapScreen(const KeyMap& map, bool spanish, Texture atlas);

    // A key code name from the host; "Escape" clears the selection or cancels.
    void press_key(std::string_view code);
    // A pad input's name from the host ("P1 B3").
    void press_pad(std::string_view input);
    // A mouse click in game coordinates.
    void click(float x, float y);
    // Draws the screen; each call counts one frame of the selection's blinking.
    void draw(DrawList& list);

    // The box of an action's control: a pad panel (the lanes) or a button (coins and operator).
    static ui::Box target(int action);

    KeyMap map;
    PadMap pads;            // the default pad map until the host gives the stored one
    bool spanish = false;
    Texture atlas;
    int32_t selected = -1;  // action waiting for a key, -1 for none
    int32_t conflict = -1;  // action that already has the last key or pad input pressed, -1 for none
    int32_t result = kEditing;
    int32_t blink = 0;      // frames drawn
};

}  // namespace kav
