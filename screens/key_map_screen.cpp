/*
 * Edits a working copy of the key and pad maps and draws it. A click selects an action; the next
 * usable key or pad input is bound to it and ends the selection, or, if another action holds that
 * input, sets conflict and leaves the selection waiting. The result changes only on Save or on
 * Escape with nothing selected, and the edited maps stay in the public members. Hit testing and
 * drawing both take their boxes from target, so what is seen is what can be clicked.
 */
#include "screens/key_map_screen.h"

#include <array>
#include <string>

namespace kav {
namespace {

using ui::Box;

constexpr std::array<float, 2> kPadX = {170, 470};  // centre of each player's pad
constexpr float kPadY = 200;
// Pitch less size leaves a gap of 8 between the center panel and its neighbours, enough for a halo
// of 3 around each.
constexpr float kPanelPitch = 66;
constexpr float kPanelSize = 58;
struct Place {
    int dx, dy;
};
// Down-left, up-left, center, up-right, down-right.
constexpr std::array<Place, 5> kPanelPlace = {{{-1, 1}, {-1, -1}, {0, 0}, {1, -1}, {1, 1}}};
// Indexed by panel. The unturned arrow serves up-left, and each further turn moves to the next
// corner: down-left, down-right, up-right. The center draws a ring instead.
constexpr std::array<int32_t, 5> kPanelTurn = {1, 0, 0, 3, 2};  // quarter turns of the arrow
// Five buttons fill the row: the last starts at 32 + 4 * 118 = 504 and ends at 608, level with the
// right edge of the player areas.
constexpr float kButtonLeft = 32, kButtonTop = 334, kButtonPitch = 118, kButtonWidth = 104, kButtonHeight = 50;
constexpr std::array<Box, 2> kPlayerAreas = {{{32, 74, 276, 244}, {332, 74, 276, 244}}};
constexpr float kHalo = 3;
constexpr int kBlinkFrames = 15;
constexpr float kShapeShade = 0.72f;

struct Texts {
    const char* title;
    const char* conflict;
    const char* waiting;
    const char* idle;
    std::array<const char*, 2> players;
    const char* reset;
    const char* save;
    const char* cancel;
};
constexpr Texts kEnglish = {"Map controls", "That key is used by: ", "Press a key for: ",
                            "Click a control, then press a key", {"Player 1", "Player 2"},
                            "Reset", "Save", "Esc: cancel"};
constexpr Texts kSpanish = {"Mapear controles", "Esa tecla ya la usa: ", "Presiona una tecla para: ",
                            "Haz clic en un control y presiona una tecla", {"Jugador 1", "Jugador 2"},
                            "Restablecer", "Guardar", "Esc: cancelar"};

bool red(int panel) { return panel == KAV_PANEL_UP_LEFT || panel == KAV_PANEL_UP_RIGHT; }

Color panel_color(int panel) {
    if (panel == KAV_PANEL_CENTER) return ui::kYellow;
    return red(panel) ? ui::kRed : ui::kBlue;
}

Color shaded(Color c) { return {c.r * kShapeShade, c.g * kShapeShade, c.b * kShapeShade, 1}; }

// A negative inset moves every edge outwards.
Box grown(Box box, float by) { return box.inset(-by); }

}  // namespace

// The key map is copied, so edits don't reach the caller's own map. The pad map starts from its
// default bindings.
KeyMapScreen::KeyMapScreen(const KeyMap& map, bool spanish, Texture atlas) : map(map), spanish(spanish), atlas(atlas) {}

// Action 8 is player 2's up-right panel: its centre is 470 + 66 = 536 across and 200 - 66 = 134
// down, so the box starts at (507, 105). Actions after the lanes take button slots from left to
// right.
Box KeyMapScreen::target(int action) {
    if (action < KAV_LANE_COUNT) {
        const Place place = kPanelPlace[static_cast<size_t>(action % KAV_PANELS_PER_PAD)];
        const float cx = kPadX[static_cast<size_t>(action / KAV_PANELS_PER_PAD)] + kPanelPitch * static_cast<float>(place.dx);
        const float cy = kPadY + kPanelPitch * static_cast<float>(place.dy);
        return {cx - kPanelSize / 2, cy - kPanelSize / 2, kPanelSize, kPanelSize};
    }
    return {kButtonLeft + kButtonPitch * static_cast<float>(action - KAV_LANE_COUNT), kButtonTop, kButtonWidth,
            kButtonHeight};
}

void KeyMapScreen::press_key(std::string_view code) {
    // Handled before any binding, so Escape can't be assigned. The first press drops a selection
    // along with its conflict; a press with nothing selected cancels the screen.
    if (code == "Escape") {
        if (selected >= 0) selected = conflict = -1;
        else result = kCancelled;
        return;
    }
    // A key without a label is ignored and the selection goes on waiting. Binding it would give a
    // map that KeyMap::parse refuses.
    if (selected < 0 || key_label(code).empty()) return;
    const int holder = map.action_for(code);
    // Pressing the key the action already has counts as a choice and closes the selection.
    if (holder == -1 || holder == selected) {
        map.keys[static_cast<size_t>(selected)] = std::string(code);
        selected = conflict = -1;
    } else {
        conflict = holder;  // a key is never taken from another action
    }
}

// Works as press_key does, but against the pad map, so a key and a pad input can both serve one
// action.
void KeyMapScreen::press_pad(std::string_view input) {
    if (selected < 0 || !is_pad_input(input)) return;
    const int holder = pads.action_for(input);
    if (holder == -1 || holder == selected) {
        pads.inputs[static_cast<size_t>(selected)] = std::string(input);
        selected = conflict = -1;
    } else {
        conflict = holder;  // an input is never taken from another action
    }
}

void KeyMapScreen::click(float x, float y) {
    // Any click clears the old warning, even one that lands on no control.
    conflict = -1;
    for (int action = 0; action < kActionCount; ++action) {
        if (target(action).contains(x, y)) {
            selected = action;
            return;
        }
    }
    // Reached only when no control was hit. A click on empty space, Reset or Save therefore also
    // ends the selection.
    selected = -1;
    // Reset puts back both default maps but leaves result alone, so the user can still save or
    // cancel.
    if (kResetBox.contains(x, y)) {
        map = KeyMap{};
        pads = PadMap{};
    }
    else if (kSaveBox.contains(x, y)) result = kSaved;
}

void KeyMapScreen::draw(DrawList& list) {
    const Texts& t = spanish ? kSpanish : kEnglish;
    const char* language = spanish ? "es" : "en";
    ui::fill(list, atlas, ui::kScreen, ui::kBackground);
    ui::text(list, atlas, 32, 36, 22, t.title, ui::kLight);
    // The conflict is tested first because the selection is still set while a conflict shows; the
    // other order would hide the warning.
    if (conflict >= 0) ui::text_right(list, atlas, 608, 37, 13, t.conflict + action_name(conflict, language), ui::kWarning);
    else if (selected >= 0) ui::text_right(list, atlas, 608, 37, 13, t.waiting + action_name(selected, language), ui::kLight);
    else ui::text_right(list, atlas, 608, 37, 13, t.idle, ui::kMuted);
    ui::fill(list, atlas, {32, 60, 576, 1}, ui::kBorder);

    for (size_t player = 0; player < kPlayerAreas.size(); ++player) {
        const Box area = kPlayerAreas[player];
        ui::panel(list, atlas, area, 6, ui::kPanelFill, ui::kBorder);
        ui::text_centered(list, atlas, {area.x, 84, 276, 16}, 13, t.players[player], ui::kMuted);
    }

    // Frames 0-14 are lit, 15-29 dark, and so on. The count isn't restarted by a selection, so a
    // blink may begin partway through.
    const bool blink_on = (blink / kBlinkFrames) % 2 == 0;
    // Must be drawn before its control, which then covers all but the outer rim. A conflict's halo
    // is steady and only the selection's blinks. Each radius passed in is the control's own corner
    // radius plus the halo's 3.
    auto halo = [&](int action, float radius) {
        const Box around = grown(target(action), kHalo);
        if (action == conflict) ui::rounded(list, atlas, around, radius, ui::kWarning);
        else if (action == selected && blink_on) ui::rounded(list, atlas, around, radius, ui::kLight);
    };

    for (int action = 0; action < KAV_LANE_COUNT; ++action) {
        const int panel = action % KAV_PANELS_PER_PAD;
        const Box box = target(action);
        const Color color = panel_color(panel);
        halo(action, 11);
        ui::rounded(list, atlas, box, 8, color);
        ui::shape(list, atlas, panel == KAV_PANEL_CENTER ? ui::Shape::kRing : ui::Shape::kArrow, box.inset(5), shaded(color),
                  kPanelTurn[static_cast<size_t>(panel)]);
        const std::string label = key_label(map.keys[static_cast<size_t>(action)]);
        const std::string& pad = pads.inputs[static_cast<size_t>(action)];
        const Color ink = red(panel) ? ui::kLight : ui::kDark;
        if (pad.empty()) {
            // Labels of up to three characters get the large size; longer ones such as "SPACE" are
            // shrunk to fit the panel.
            ui::text_centered(list, atlas, box, label.size() < 4 ? 22 : 14, label, ink);
        } else {
            // The key above, the pad input below.
            ui::text_centered(list, atlas, {box.x, box.y + 6, box.w, 26}, label.size() < 4 ? 20 : 13, label, ink);
            ui::text_centered(list, atlas, {box.x, box.y + 34, box.w, 16}, 11, pad, ink);
        }
    }

    for (int action = KAV_LANE_COUNT; action < kActionCount; ++action) {
        const Box box = target(action);
        halo(action, 6);
        ui::panel(list, atlas, box, 3, ui::kPanelFill, ui::kBorder);
        ui::text_centered(list, atlas, {box.x, box.y + 6, box.w, 14}, 12, action_name(action, language), ui::kMuted);
        const std::string& pad = pads.inputs[static_cast<size_t>(action)];
        const std::string key = key_label(map.keys[static_cast<size_t>(action)]);
        // A button has one line for both bindings, so the text gets smaller when a pad input
        // follows the key.
        ui::text_centered(list, atlas, {box.x, box.y + 22, box.w, 22}, pad.empty() ? 17 : 13,
                          pad.empty() ? key : key + "  " + pad, ui::kLight);
    }

    ui::button(list, atlas, kResetBox, t.reset, false, true);
    ui::button(list, atlas, kSaveBox, t.save, true, true);
    ui::text_centered(list, atlas, kHintBox, 13, t.cancel, ui::kMuted);
    // Advancing the blink is why draw isn't const; drawing twice per frame would double the blink
    // speed.
    ++blink;
}

}  // namespace kav
