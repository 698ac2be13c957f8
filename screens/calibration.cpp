/*
 * Finds out how late a user taps on a steady beat. make_click_track builds the sound;
 * CalibrationScreen::tap folds each tap's position in the music into one beat and, at the
 * twentieth, passes all but the warm-up taps to measure_taps. From then on taps are ignored until
 * click handles Repeat, which starts the collection again. Save or the reset button puts the
 * outcome in offset_ms and sets result, where the owner of the screen finds it; draw only reads
 * this state.
 */
#include "screens/calibration.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "documents/byte_order.h"
#include "documents/wave_header.h"

namespace kav {
namespace {

constexpr uint32_t kRate = 44100;
constexpr int kBeats = 40;
// Has to agree with kBeatMs at kRate (0.6 s x 44100 = 26460): taps are folded by kBeatMs, so a
// mismatch would make the measured offset drift from beat to beat.
constexpr int kBeatSamples = 26460;   // 600 ms
// Must not exceed kBeatSamples, or the click of the last beat would be written past the end of the
// track.
constexpr int kClickSamples = 3969;   // 90 ms
constexpr double kClickHz = 1500;
// The click has faded to e^-5, under 1 % of its level, when it is cut off at 90 ms, so the cut
// makes no audible step.
constexpr double kClickDecayS = 0.018;
constexpr double kClickLevel = 0.7 * 32767;

constexpr size_t kTrimmed = 2;        // residuals dropped at each end before averaging
constexpr int32_t kEarliestMs = -150;
constexpr int32_t kLatestMs = 400;
constexpr double kSteadyDeviationMs = 35;

using ui::Box;

// The two tables below fill these fields by position. All are plain strings, so a swapped or
// forgotten entry still compiles; change the struct and both tables together.
struct Texts {
    const char* title;
    const char* listen;
    const char* ears;
    const char* get_rhythm;
    const char* use_it;
    const char* uneven;
    const char* try_again;
    const char* saved_now;
    const char* cancel;
    const char* reset;
    const char* repeat;
    const char* save;
    const char* no_sound;
};
constexpr Texts kEnglish = {"Calibrate audio", "Listen to the beat and press any key on each one",
                            "Use your ears, not your eyes", "Get the rhythm", "Press Save to use it",
                            "Taps too uneven", "Press Repeat and try again", "Saved now: ", "Esc: cancel",
                            "Set to 0", "Repeat", "Save", "No sound: no audio output"};
constexpr Texts kSpanish = {"Calibrar audio", "Escucha el beat y presiona una tecla en cada uno",
                            "Guíate por el oído, no por la vista", "Agarra el ritmo", "Presiona Guardar para usarlo",
                            "Muy irregular", "Presiona Repetir e intenta otra vez", "Guardado: ", "Esc: cancelar",
                            "Poner en 0", "Repetir", "Guardar", "Sin sonido: no hay salida de audio"};

constexpr Color kMeasuredColor = {0.529f, 0.808f, 0.922f, 1};

}  // namespace

std::vector<uint8_t> make_click_track() {
    constexpr uint32_t kSamples = static_cast<uint32_t>(kBeats) * kBeatSamples;
    // The zero fill is the silence between the clicks; only the first 3969 of each beat's 26460
    // samples are written below.
    std::vector<uint8_t> wave(kWaveHeaderBytes + kSamples * 2, 0);
    put_wave_header(wave.data(), 1, kRate, kSamples * 2);
    std::vector<int16_t> click(kClickSamples);
    for (int n = 0; n < kClickSamples; ++n) {
        const double t = n / static_cast<double>(kRate);
        click[static_cast<size_t>(n)] = static_cast<int16_t>(
            std::sin(2 * std::numbers::pi * kClickHz * t) * std::exp(-t / kClickDecayS) * kClickLevel);
    }
    for (int beat = 0; beat < kBeats; ++beat) {
        uint8_t* at = wave.data() + kWaveHeaderBytes + static_cast<size_t>(beat) * kBeatSamples * 2;
        for (int16_t sample : click) {
            write_le16(at, static_cast<uint16_t>(sample));
            at += 2;
        }
    }
    return wave;
}

// Positions wrap at the beat, so a plain average fails: 590 and 10 lie 20 ms apart around 0, yet
// average 300. Each tap is therefore treated as an angle, and the residuals are taken the short
// way round from the mean angle. Outliers pull that angle, which the mean of the trimmed residuals
// corrects. For taps 590, 0, 10, 20 and 30 the phase is 10, the residuals are -20 to 20, only 0 is
// kept, and the result is 10 ms, steady.
TapMeasure measure_taps(const std::vector<double>& taps) {
    // Guarantees at least one residual after trimming, so the divisions and the unsigned
    // subtraction below hold.
    if (taps.size() < 2 * kTrimmed + 1) return {0, false};
    const double turn = 2 * std::numbers::pi / kBeatMs;
    double sines = 0, cosines = 0;
    for (double t : taps) {
        sines += std::sin(turn * t);
        cosines += std::cos(turn * t);
    }
    const double phase = std::atan2(sines, cosines) / turn;  // (-300, 300]
    std::vector<double> residuals;
    for (double t : taps) residuals.push_back(std::remainder(t - phase, kBeatMs));
    std::sort(residuals.begin(), residuals.end());
    const auto kept = std::span(residuals).subspan(kTrimmed, residuals.size() - 2 * kTrimmed);
    double sum = 0;
    for (double r : kept) sum += r;
    const double mean = sum / static_cast<double>(kept.size());
    double squares = 0;
    for (double r : kept) squares += (r - mean) * (r - mean);
    // Spread of the kept residuals only, so up to two stray taps at either end do not by
    // themselves make a series unsteady.
    const double deviation = std::sqrt(squares / static_cast<double>(kept.size()));
    if (!std::isfinite(phase + mean)) return {0, false};
    const auto offset = static_cast<int32_t>(std::lround(phase + mean));
    return {std::max(std::min(offset, kLatestMs), kEarliestMs), deviation <= kSteadyDeviationMs};
}

const char* no_sound_text(bool spanish) { return (spanish ? kSpanish : kEnglish).no_sound; }

std::string signed_ms(int32_t value) { return (value > 0 ? "+" : "") + std::to_string(value) + " ms"; }

CalibrationScreen::CalibrationScreen(int32_t current_offset_ms, bool spanish, Texture atlas)
    : offset_ms(current_offset_ms), spanish(spanish), atlas(atlas) {}

void CalibrationScreen::tap(double position_ms) {
    // NaN would pass the comparison with 0, hence the separate finite test; a negative position
    // would stay negative through fmod and leave the 0 to 600 range.
    if (!sound || !std::isfinite(position_ms) || position_ms < 0 || measured) return;
    taps.push_back(std::fmod(position_ms, kBeatMs));
    if (taps.size() < kTapCount) return;
    const TapMeasure m = measure_taps(std::vector<double>(taps.begin() + kWarmUpTaps, taps.end()));
    measured_offset_ms = m.offset_ms;
    steady = m.steady;
    measured = true;
}

// Reset works at any moment, even before the first tap. Repeat leaves steady at its old value, so
// Save must test measured as well.
void CalibrationScreen::click(float x, float y) {
    if (kResetArea.contains(x, y)) {
        offset_ms = 0;
        result = kAccepted;
    } else if (measured && kRepeatArea.contains(x, y)) {
        taps.clear();
        measured = false;
    } else if (measured && steady && kSaveArea.contains(x, y)) {
        offset_ms = measured_offset_ms;
        result = kAccepted;
    }
}

void CalibrationScreen::draw(DrawList& list) const {
    const Texts& t = spanish ? kSpanish : kEnglish;
    ui::fill(list, atlas, ui::kScreen, ui::kBackground);
    ui::text(list, atlas, 32, 36, 22, t.title, ui::kLight);
    if (!sound) ui::text_right(list, atlas, 608, 37, 13, no_sound_text(spanish), ui::kWarning);
    ui::fill(list, atlas, {32, 60, 576, 1}, ui::kBorder);
    ui::text_centered(list, atlas, {0, 84, 640, 18}, 15, t.listen, ui::kLight);
    ui::text_centered(list, atlas, {0, 110, 640, 16}, 13, t.ears, ui::kMuted);

    for (size_t i = 0; i < kTapCount; ++i) {
        // Twenty marks of 20 pixels at a pitch of 27 span 533, which leaves 53.5 on each side of
        // the 640.
        const Box mark = {53.5f + 27.0f * static_cast<float>(i), 150, 20, 20};
        if (taps.size() > i) ui::rounded(list, atlas, mark, 3, i < kWarmUpTaps ? ui::kMuted : ui::kBlue);
        else ui::panel(list, atlas, mark, 3, ui::kPanelFill, ui::kBorder);
    }

    ui::panel(list, atlas, {120, 194, 400, 124}, 6, ui::kPanelFill, ui::kBorder);
    const Box result_box = {0, 194, 640, 124};
    if (!measured && taps.size() < kWarmUpTaps) {
        ui::text_centered(list, atlas, result_box, 18, t.get_rhythm, ui::kLight);
    } else if (!measured) {
        // The branch before has taken every count below four, so the unsigned subtraction cannot
        // wrap. The text runs from "0 / 16" to "15 / 16"; the last tap switches to the result.
        const std::string progress = std::to_string(taps.size() - kWarmUpTaps) + " / " +
                                     std::to_string(kTapCount - kWarmUpTaps);
        ui::text_centered(list, atlas, result_box, 40, progress, ui::kLight);
    } else if (steady) {
        ui::text_centered(list, atlas, {0, 210, 640, 60}, 44, signed_ms(measured_offset_ms), kMeasuredColor);
        ui::text_centered(list, atlas, {0, 280, 640, 18}, 13, t.use_it, ui::kMuted);
    } else {
        ui::text_centered(list, atlas, {0, 226, 640, 28}, 18, t.uneven, ui::kWarning);
        ui::text_centered(list, atlas, {0, 264, 640, 18}, 13, t.try_again, ui::kMuted);
    }

    ui::text_centered(list, atlas, {0, 336, 640, 18}, 13, t.saved_now + signed_ms(offset_ms), ui::kMuted);
    ui::text_centered(list, atlas, {0, 362, 640, 18}, 13, t.cancel, ui::kMuted);
    ui::button(list, atlas, kResetArea, t.reset, false, true);
    // Repeat and Save use the same conditions here as in click; keep the two in step.
    if (measured) ui::button(list, atlas, kRepeatArea, t.repeat, false, true);
    ui::button(list, atlas, kSaveArea, t.save, true, measured && steady);
}

}  // namespace kav
