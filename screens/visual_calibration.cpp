/*
 * Lets the user shift a flash in milliseconds until it meets a click, and leaves the outcome in
 * result and offset_ms. Keys, panels and clicks all work on that one offset, and their steps go
 * through change, which holds it in range. The playing position arrives with each draw, and lit
 * combines it with the offset to decide whether the box is bright. Once result is no longer
 * kRunning, further input is ignored and the offset stays as it was.
 */
#include "screens/visual_calibration.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "screens/calibration.h"

namespace kav {
namespace {

using ui::Box;

// The two tables below are filled by position, so both must list their strings in this order.
// saved_now ends in a space because the number is appended to it.
struct Texts {
    const char* title;
    const char* watch;
    const char* keys;
    const char* saved_now;
    const char* cancel;
    const char* reset;
    const char* save;
};
constexpr Texts kEnglish = {"Calibrate display", "Watch the box and listen to the click",
                            "Left / Right or the side panels move the flash until flash and click come together",
                            "Saved now: ", "Enter or center panel: save    Esc: cancel", "Set to 0", "Save"};
constexpr Texts kSpanish = {"Calibrar pantalla", "Mira el cuadro y escucha el clic",
                            "Izquierda / Derecha o los paneles laterales mueven el destello hasta que coincidan",
                            "Guardado: ", "Enter o panel central: guardar    Esc: cancelar", "Poner en 0", "Guardar"};

constexpr Color kOffsetColor = {0.529f, 0.808f, 0.922f, 1};

}  // namespace

// The working offset is clamped at once, but saved_offset_ms keeps the value as given, so the
// screen reports what was really passed in.
VisualCalibrationScreen::VisualCalibrationScreen(int32_t current_offset_ms, bool spanish, Texture atlas)
    : offset_ms(std::clamp<int32_t>(current_offset_ms, KAV_VISUAL_OFFSET_MIN, KAV_VISUAL_OFFSET_MAX)),
      saved_offset_ms(current_offset_ms), spanish(spanish), atlas(atlas) {}

// Clamps after adding, so a step that would pass a limit lands on the limit and is not refused.
void VisualCalibrationScreen::change(int32_t ms) {
    if (result != kRunning) return;
    offset_ms = std::clamp<int32_t>(offset_ms + ms, KAV_VISUAL_OFFSET_MIN, KAV_VISUAL_OFFSET_MAX);
}

void VisualCalibrationScreen::press_key(std::string_view code) {
    if (result != kRunning) return;
    if (code == "ArrowLeft") change(-kStepMs);
    else if (code == "ArrowRight") change(kStepMs);
    else if (code == "ArrowDown") change(-kFineStepMs);
    else if (code == "ArrowUp") change(kFineStepMs);
    else if (code == "Enter" || code == "NumpadEnter") result = kAccepted;
    else if (code == "Escape") result = kCancelled;
}

// Both panels of a side do the same, and they move by kStepMs only; kFineStepMs is reached through
// the Up and Down keys.
void VisualCalibrationScreen::press_panel(int panel) {
    if (result != kRunning) return;
    switch (panel) {
        case KAV_PANEL_DOWN_LEFT:
        case KAV_PANEL_UP_LEFT: change(-kStepMs); break;
        case KAV_PANEL_UP_RIGHT:
        case KAV_PANEL_DOWN_RIGHT: change(kStepMs); break;
        case KAV_PANEL_CENTER: result = kAccepted; break;
        default: break;
    }
}

// The first area that contains the point wins. No area cancels: kCancelled is set only by the
// Escape key.
void VisualCalibrationScreen::click(float x, float y) {
    if (result != kRunning) return;
    if (kResetArea.contains(x, y)) offset_ms = 0;
    else if (kMinusArea.contains(x, y)) change(-kStepMs);
    else if (kPlusArea.contains(x, y)) change(kStepMs);
    else if (kSaveArea.contains(x, y)) result = kAccepted;
}

bool VisualCalibrationScreen::lit(double position_ms) const {
    // A negative position counts as no sound: the box stays dark, and draw shows a warning for it.
    if (!std::isfinite(position_ms) || position_ms < 0) return false;
    // A positive offset makes the flash earlier: with 30 it starts 30 ms before the beat. fmod
    // keeps the sign of its first argument, so the added beat is needed for negative offsets: at
    // position 0 with -50 the plain sum gives -50, which would pass as lit.
    const double within_beat = std::fmod(position_ms + offset_ms + kBeatMs, kBeatMs);
    return within_beat < kFlashMs;
}

void VisualCalibrationScreen::draw(DrawList& list, double position_ms) const {
    const Texts& t = spanish ? kSpanish : kEnglish;
    ui::fill(list, atlas, ui::kScreen, ui::kBackground);
    ui::text(list, atlas, 32, 36, 22, t.title, ui::kLight);
    if (position_ms < 0) ui::text_right(list, atlas, 608, 37, 13, no_sound_text(spanish), ui::kWarning);
    ui::fill(list, atlas, {32, 60, 576, 1}, ui::kBorder);
    ui::text_centered(list, atlas, {0, 84, 640, 18}, 15, t.watch, ui::kLight);
    ui::text_centered(list, atlas, {0, 110, 640, 16}, 13, t.keys, ui::kMuted);
    if (lit(position_ms)) ui::rounded(list, atlas, kFlashBox, 10, ui::kYellow);
    else ui::panel(list, atlas, kFlashBox, 10, ui::kPanelFill, ui::kBorder);
    ui::text_centered(list, atlas, {0, 300, 640, 50}, 40, signed_ms(offset_ms), kOffsetColor);
    ui::text_centered(list, atlas, {0, 358, 640, 18}, 13, t.saved_now + signed_ms(saved_offset_ms), ui::kMuted);
    ui::text_centered(list, atlas, {0, 380, 640, 18}, 13, t.cancel, ui::kMuted);
    ui::button(list, atlas, kResetArea, t.reset, false, true);
    // The last argument turns false at the limit, where a further step would change nothing.
    ui::button(list, atlas, kMinusArea, "-" + std::to_string(kStepMs) + " ms", false, offset_ms > KAV_VISUAL_OFFSET_MIN);
    ui::button(list, atlas, kPlusArea, "+" + std::to_string(kStepMs) + " ms", false, offset_ms < KAV_VISUAL_OFFSET_MAX);
    ui::button(list, atlas, kSaveArea, t.save, true, true);
}

}  // namespace kav
