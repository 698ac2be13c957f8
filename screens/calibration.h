// Audio calibration: a click track of a steady beat, the user's taps on it, and the offset in
// milliseconds by which the user hears the music late (or early), which the play then makes up.
// The screen collects twenty taps (four to warm up, sixteen measured), shows the offset or says
// that the taps were too uneven, and answers its buttons. It is drawn from the UI atlas and is
// never stepped: the engine converts key moments into positions in the music before they come here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/kav.h"
#include "render/draw_list.h"
#include "render/ui_widgets.h"

namespace kav {

constexpr double kBeatMs = 600;  // 100 beats a minute

// The click track: a complete mono 16-bit 44.1 kHz WAVE file of 40 beats (24 s) that loops
// seamlessly, each beat starting with a 90 ms click of 1500 Hz.
std::vector<uint8_t> make_click_track();

struct TapMeasure {
    int32_t offset_ms;  // how late the taps come after the beats; -150..400
    bool steady;        // the taps were regular enough to be used
};
// The offset of a series of tap positions within the beat (0 <= t < 600 ms): the circular mean
// of their phase, refined by the mean of the residuals without the two smallest and two largest.
// Fewer than 5 taps measure (0, not steady).
TapMeasure measure_taps(const std::vector<double>& taps);

// "+35 ms", "0 ms", "-12 ms".
std::string signed_ms(int32_t value);

// The status line of a calibration screen whose click track no output plays.
const char* no_sound_text(bool spanish);

class CalibrationScreen {
public:
    enum Result : int32_t { kRunning = KAV_SCREEN_RUNNING, kAccepted = KAV_SCREEN_SAVED, kCancelled = KAV_SCREEN_CANCELLED };
    static constexpr size_t kTapCount = 20;
    static constexpr size_t kWarmUpTaps = 4;

    static constexpr ui::Box kResetArea = {32, 412, 150, 36};
    static constexpr ui::Box kRepeatArea = {245, 412, 150, 36};
    static constexpr ui::Box kSaveArea = {458, 412, 150, 36};

    CalibrationScreen(int32_t current_offset_ms, bool spanish, Texture atlas);

    // A key press at `position_ms` in the music; ignored when negative, once measured, or while
    // there is no sound to tap to.
    void tap(double position_ms);
    // A left click in game coordinates.
    void click(float x, float y);
    void draw(DrawList& list) const;

    // The click track should sound: still collecting taps and not finished.
    bool wants_audio() const { return !measured && result == kRunning; }

    int32_t offset_ms = 0;  // handed back: the stored offset, 0 after "Set to 0", the measured one after "Save"
    bool spanish = false;
    Texture atlas;
    std::vector<double> taps;  // positions within the beat, 0 <= t < 600, in tapping order
    bool measured = false;     // twenty taps taken and measured
    int32_t measured_offset_ms = 0;
    bool steady = false;       // the last measurement can be used
    int32_t result = kRunning;
    bool sound = true;  // an audio output plays the click track; without one the status line says so
};

}  // namespace kav
