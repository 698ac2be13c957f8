// What the launcher window shows and does, apart from any toolkit: the settings being edited, the
// library's state, the extraction job's state and the status line. The window builds its widgets
// from this model, forwards every user action to it and shows the result again; everything here
// runs on the window's main thread.
//
// Order of use: construct with the loaded settings, call show_library with the library's state,
// then forward actions. A job is start_job, any number of show_percent, finish_job.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/files.h"
#include "desktop/library.h"

namespace kav::desktop {

enum class JobKind { kDisc, kSoundRom };

// A button or label as the window shows it: its text and whether it can be used.
struct ControlLook {
    std::string title;
    bool enabled = true;

    bool operator==(const ControlLook&) const = default;
};

struct LauncherControls {
    ControlLook choose_disc;   // choose or change the disc image
    ControlLook add_sounds;    // add or change the sound ROM
    ControlLook launch;        // start the game
    ControlLook map_keys;      // start the key map screen
    ControlLook calibrate;     // start the calibration screen
    ControlLook calibrate_visual;  // start the visual calibration screen
    std::string sound_status;  // whether sound effects are installed
    bool progress_shown = false;
};

// A pop-up menu's item texts and the item to select.
struct PopupLook {
    std::vector<std::string> items;
    int selected = 0;
};

// The settings that storeChoices reads from the controls: the selected items of the aspect and
// display pop-ups (0 or 1) and the two checkboxes. The language, the opacity and the pad debounce
// are saved by their own changes.
struct LauncherChoices {
    int aspect = 0;   // 1: wide
    int display = 0;  // 1: full screen
    bool unlock_all = false;
    bool verada = false;
};

class LauncherModel {
public:
    explicit LauncherModel(Settings settings);

    const Settings& settings() const { return settings_; }
    const LibraryState& library() const { return library_; }
    bool busy() const { return busy_; }
    // The progress bar's value, 0..100.
    int progress() const { return progress_; }

    // The key's text in the settings' language.
    std::string text(std::string_view key) const;

    LauncherControls controls() const;
    PopupLook aspect_popup() const;
    PopupLook language_popup() const;
    PopupLook display_popup() const;
    // "3D dancer opacity: 100%".
    std::string opacity_label() const;
    // The stored offsets side by side: "Audio offset: +20 ms    Visual offset: -15 ms".
    std::string offsets_label() const;

    // The status line: its text in the current language (empty without a key), and whether it is
    // an error, shown in the warning colour.
    std::string status_text() const;
    bool status_warns() const { return status_warn_; }
    void set_status(std::optional<std::string> key, std::optional<std::string> argument, bool warn);

    // The library as read from disk: "Ready: <source>" or "No game loaded yet.".
    void show_library(const LibraryState& library);

    // A job: start_job makes the launcher busy (false, and nothing changes, when it already is);
    // show_percent sets the bar and the "extracting" status; finish_job ends the busy state, shows
    // the library as it now is and, for a non-empty error code, the code's sentence as a warning.
    bool start_job(JobKind kind);
    void show_percent(int percent);
    void finish_job(const std::string& code, const LibraryState& library);

    // The dancer opacity slider runs from 0 to kOpacityMax percent in ticks of kOpacityStep.
    static constexpr int kOpacityStep = 5;
    static constexpr int kOpacityMax = 100;
    // The slider's value rounded to its ticks, multiples of kOpacityStep in 0..kOpacityMax.
    static int snap_opacity(double slider_value);
    // Takes the slider's value (snapped) and saves the settings when it changed it; returns the
    // snapped value.
    int change_opacity(double slider_value, const LauncherChoices& choices);
    // The pad debounce field takes whole milliseconds in kPadDebounceMinMs..kPadDebounceMaxMs.
    static int snap_pad_debounce(double field_value);
    // Takes the field's value (snapped) and saves the settings when it changed it; returns the
    // snapped value.
    int change_pad_debounce(double field_value, const LauncherChoices& choices);
    // Item 1 is Spanish. Saves the settings.
    void change_language(int item, const LauncherChoices& choices);
    // Takes the pop-ups' and checkboxes' choices into the settings and saves them; a failed save
    // is not reported.
    void store_choices(const LauncherChoices& choices);

private:
    Settings settings_;
    LibraryState library_;
    bool busy_ = false;
    int progress_ = 0;
    std::optional<std::string> status_key_;
    std::optional<std::string> status_argument_;
    bool status_warn_ = false;
};

}  // namespace kav::desktop
