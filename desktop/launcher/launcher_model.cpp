/*
 * Turns the launcher's state into texts and enabled flags for the window to draw, and the user's
 * actions into edits of one Settings copy. The status is held as a key with an optional argument,
 * not as a finished sentence, so a change of language shows the next time it is read. A job goes
 * from start_job through show_percent to finish_job, and busy_ locks the buttons in between.
 * Changes to the settings end in store_choices, which writes the whole Settings at once.
 */
#include "desktop/launcher/launcher_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "desktop/launcher/launcher_texts.h"
#include "screens/calibration.h"

namespace kav::desktop {

LauncherModel::LauncherModel(Settings settings) : settings_(std::move(settings)) {}

std::string LauncherModel::text(std::string_view key) const { return std::string(launcher_text(settings_.language, key)); }

LauncherControls LauncherModel::controls() const {
    // Launching and adding sounds both need an extracted disc, and a running job disables all six
    // buttons. With a disc extracted, no sounds and no job, the titles are those of "changeChd"
    // and "addSounds" and everything is enabled.
    const bool extracted = library_.extracted, sounds = library_.sounds;
    LauncherControls c;
    c.choose_disc = {text(extracted ? "changeChd" : "chooseChd"), !busy_};
    c.add_sounds = {text(sounds ? "changeSounds" : "addSounds"), !busy_ && extracted};
    c.launch = {text("launch"), !busy_ && extracted};
    c.map_keys = {text("mapControls"), !busy_};
    c.calibrate = {text("calibrateAudio"), !busy_};
    c.calibrate_visual = {text("calibrateVisual"), !busy_};
    c.sound_status = text(sounds ? "soundsReady" : "noSounds");
    c.progress_shown = busy_;
    return c;
}

PopupLook LauncherModel::aspect_popup() const {
    return {{text("aspectOriginal"), text("aspectWide")}, settings_.wide ? 1 : 0};
}

PopupLook LauncherModel::language_popup() const {
    return {{text("languageEnglish"), text("languageSpanish")}, settings_.language == "es" ? 1 : 0};
}

PopupLook LauncherModel::display_popup() const {
    return {{text("displayWindowed"), text("displayFullscreen")}, settings_.fullscreen ? 1 : 0};
}

std::string LauncherModel::opacity_label() const {
    // The number goes into the format before format_text runs: 85 makes "%@: 85%%", which comes
    // out as "3D dancer opacity: 85%" in English.
    return format_text("%@: " + std::to_string(settings_.sceneOpacity) + "%%", text("sceneOpacity"));
}

std::string LauncherModel::offsets_label() const {
    return text("audioOffset") + ": " + signed_ms(settings_.audioOffset) + "    " + text("visualOffset") + ": " +
           signed_ms(settings_.visualOffset);
}

std::string LauncherModel::status_text() const {
    if (!status_key_) return {};
    const std::string format = text(*status_key_);
    return status_argument_ ? format_text(format, *status_argument_) : format;
}

void LauncherModel::set_status(std::optional<std::string> key, std::optional<std::string> argument, bool warn) {
    status_key_ = std::move(key);
    status_argument_ = std::move(argument);
    status_warn_ = warn;
}

void LauncherModel::show_library(const LibraryState& library) {
    library_ = library;
    if (library_.extracted) {
        set_status("ready", library_.source, false);
    } else {
        set_status("noGame", std::nullopt, false);
    }
}

bool LauncherModel::start_job(JobKind kind) {
    if (busy_) return false;
    busy_ = true;
    progress_ = 0;
    set_status(kind == JobKind::kSoundRom ? "readingSounds" : "opening", std::nullopt, false);
    return true;
}

void LauncherModel::show_percent(int percent) {
    progress_ = std::clamp(percent, 0, 100);
    set_status("extracting", std::to_string(percent), false);
}

void LauncherModel::finish_job(const std::string& code, const LibraryState& library) {
    busy_ = false;
    // show_library sets a status of its own, so the error has to be set after it or it would be
    // overwritten. An empty code leaves the "ready" or "noGame" line standing.
    show_library(library);
    if (!code.empty()) set_status(code, std::nullopt, true);
}

int LauncherModel::snap_opacity(double slider_value) {
    // NaN would pass through the clamp unchanged and cannot be rounded to a tick, so a value that
    // is not finite gives the maximum.
    if (!std::isfinite(slider_value)) return kOpacityMax;
    const double clamped = std::clamp(slider_value, 0.0, static_cast<double>(kOpacityMax));
    // 83 / 5 = 16.6 rounds to 17 and gives 85; 82 gives 80. The maximum is itself a multiple of
    // the step, so rounding cannot leave the range.
    return static_cast<int>(std::lround(clamped / kOpacityStep)) * kOpacityStep;
}

int LauncherModel::change_opacity(double slider_value, const LauncherChoices& choices) {
    const int opacity = snap_opacity(slider_value);
    // Moves that stay on the same tick write nothing to disk.
    if (opacity != settings_.sceneOpacity) {
        settings_.sceneOpacity = opacity;
        store_choices(choices);
    }
    return opacity;
}

int LauncherModel::snap_pad_debounce(double field_value) {
    if (!std::isfinite(field_value)) return kPadDebounceDefaultMs;
    const double clamped = std::clamp(field_value, static_cast<double>(kPadDebounceMinMs), static_cast<double>(kPadDebounceMaxMs));
    return static_cast<int>(std::lround(clamped));
}

int LauncherModel::change_pad_debounce(double field_value, const LauncherChoices& choices) {
    const int debounce = snap_pad_debounce(field_value);
    if (debounce != settings_.padDebounceMs) {
        settings_.padDebounceMs = debounce;
        store_choices(choices);
    }
    return debounce;
}

void LauncherModel::change_language(int item, const LauncherChoices& choices) {
    settings_.language = item == 1 ? "es" : "en";
    store_choices(choices);
}

void LauncherModel::store_choices(const LauncherChoices& choices) {
    // A pop-up with no selection reads as -1, which counts here like item 0: original aspect,
    // windowed.
    settings_.wide = choices.aspect == 1;
    settings_.fullscreen = choices.display == 1;
    settings_.unlockAll = choices.unlock_all;
    settings_.verada = choices.verada;
    save_settings(settings_);
}

}  // namespace kav::desktop
