// Visual calibration: the click track of the audio calibration sounds while a box flashes on each
// beat, drawn the visual offset ahead as the play field is, and the user moves the flash with keys,
// pad panels or buttons until he sees it as he hears the click. Like the audio calibration it is
// drawn from the UI atlas and never stepped; the engine hands each frame the track's position.
#pragma once

#include <cstdint>
#include <string_view>

#include "include/kav.h"
#include "render/draw_list.h"
#include "render/ui_widgets.h"

namespace kav {

class VisualCalibrationScreen {
public:
    enum Result : int32_t { kRunning = KAV_SCREEN_RUNNING, kAccepted = KAV_SCREEN_SAVED, kCancelled = KAV_SCREEN_CANCELLED };
    static constexpr int32_t kStepMs = 5;      // Left and Right, the side panels, the buttons
    static constexpr int32_t kFineStepMs = 1;  // Up and Down
    static constexpr double kFlashMs = 100;    // how long the box stays lit after each beat

    static constexpr ui::Box kResetArea = {32, 412, 150, 36};
    static constexpr ui::Box kMinusArea = {245, 412, 70, 36};
    static constexpr ui::Box kPlusArea = {325, 412, 70, 36};
    static constexpr ui::Box kSaveArea = {458, 412, 150, 36};
    static constexpr ui::Box kFlashBox = {250, 150, 140, 140};

    VisualCalibrationScreen(int32_t current_offset_ms, bool spanish, Texture atlas);

    // A key by its key code name: ArrowLeft and ArrowRight lower and raise the offset by kStepMs,
    // ArrowDown and ArrowUp by kFineStepMs, Enter saves, Escape cancels.
    void press_key(std::string_view code);
    // A pad panel (0..4): the left ones lower the offset, the right ones raise it, the center saves.
    void press_panel(int panel);
    // A left click in game coordinates.
    void click(float x, float y);
    // The whole screen, with the flash as it stands at `position_ms` of the click track on the
    // play's clock (negative: no output plays the track; the box stays dark and the status line
    // says so).
    void draw(DrawList& list, double position_ms) const;
    // Whether the box is lit at `position_ms`.
    bool lit(double position_ms) const;

    // Moves the offset by `ms`, within the visual offset's range. A larger offset lights the box
    // earlier: it is drawn as if the track were further along.
    void change(int32_t ms);

    int32_t offset_ms = 0;        // the offset being tried, handed back when saved
    int32_t saved_offset_ms = 0;  // the one stored when the screen opened
    bool spanish = false;
    Texture atlas;
    int32_t result = kRunning;
};

}  // namespace kav
