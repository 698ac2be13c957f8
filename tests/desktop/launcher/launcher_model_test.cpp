/*
 * Checks the launcher's model without opening a window: jobs, library states and settings go in,
 * and button titles, enabled states, status lines and saved values come out. A helper builds a
 * model in a given library, job and language state, and tables of cases run through it or through
 * a model made straight from settings. The status and job tests drive one model through start_job,
 * show_percent and finish_job in that order, since a new job is refused until the running one is
 * finished. The settings tests change a choice and then load the settings file again, so they
 * prove what reached the disk as well as what the model holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../temp_data.h"
#include "desktop/files.h"
#include "desktop/launcher/launcher_model.h"
#include "desktop/launcher/launcher_texts.h"

namespace {

using kav::desktop::ControlLook;
using kav::desktop::JobKind;
using kav::desktop::LauncherChoices;
using kav::desktop::LauncherControls;
using kav::desktop::LauncherModel;
using kav::desktop::LibraryState;
using kav::desktop::Settings;

// Several actions save the settings: every test of this program keeps them in a temporary folder.
const std::filesystem::path& kDataHome = kav::test::test_data_home();

// The three states the launcher can be in: no game, a game without sound effects, and a game with
// them. The first flag stands for the game, the second for the sound effects, and the name is the
// one the status shows after "Ready: ".
const LibraryState kNoLibrary{};
const LibraryState kLibrary{true, false, "game.chd"};
const LibraryState kLibraryWithSounds{true, true, "game.chd"};

// Builds the model the way the launcher meets it: settings first, then the library, then the job.
// The language has to be in the settings before construction, as the model gets no other chance to
// learn it here.
LauncherModel model_with(const LibraryState& library, bool busy, const std::string& language = "en") {
    Settings settings;
    settings.language = language;
    LauncherModel model(settings);
    model.show_library(library);
    // The result is not checked, because a model just built has no job that could refuse this one.
    if (busy) model.start_job(JobKind::kDisc);
    return model;
}

// ---- controls ---------------------------------------------------------------------------------

struct ControlsCase {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must be unique within its table.
    const char* name;
    LibraryState library;
    // Serves twice: it starts a job before the controls are read, and it is the expected value of
    // progress_shown.
    bool busy;
    ControlLook choose_disc, add_sounds, launch, map_keys, calibrate, calibrate_visual;
    const char* sound_status;
};

class LauncherControlsFor : public testing::TestWithParam<ControlsCase> {};

// Comparing a whole ControlLook checks title and enabled state together, so a right title on a
// button that should be greyed out still fails.
TEST_P(LauncherControlsFor, TitlesAndEnabledStatesFollowTheLibraryAndTheJob) {
    const ControlsCase& c = GetParam();
    const LauncherControls controls = model_with(c.library, c.busy).controls();
    EXPECT_EQ(controls.choose_disc, c.choose_disc);
    EXPECT_EQ(controls.add_sounds, c.add_sounds);
    EXPECT_EQ(controls.launch, c.launch);
    EXPECT_EQ(controls.map_keys, c.map_keys);
    EXPECT_EQ(controls.calibrate, c.calibrate);
    EXPECT_EQ(controls.calibrate_visual, c.calibrate_visual);
    EXPECT_EQ(controls.sound_status, c.sound_status);
    EXPECT_EQ(controls.progress_shown, c.busy);
}

// Each library state appears idle and busy. A job disables all six buttons but leaves their titles
// and the sound status alone. When idle, adding sounds and launching also need a game, while
// choosing a disc, mapping controls and calibrating do not. Titles go from "Choose" or "Add" to
// "Change" once the matching file is there.
INSTANTIATE_TEST_SUITE_P(Launcher, LauncherControlsFor, testing::Values(
    ControlsCase{"no_library_idle", kNoLibrary, false,
                 {"Choose CHD file", true}, {"Add sound effects (kav10.u9)", false}, {"Launch game", false},
                 {"Map controls", true}, {"Calibrate audio", true}, {"Calibrate display", true}, "No sound effects (optional)."},
    ControlsCase{"no_library_busy", kNoLibrary, true,
                 {"Choose CHD file", false}, {"Add sound effects (kav10.u9)", false}, {"Launch game", false},
                 {"Map controls", false}, {"Calibrate audio", false}, {"Calibrate display", false}, "No sound effects (optional)."},
    ControlsCase{"library_idle", kLibrary, false,
                 {"Change CHD file", true}, {"Add sound effects (kav10.u9)", true}, {"Launch game", true},
                 {"Map controls", true}, {"Calibrate audio", true}, {"Calibrate display", true}, "No sound effects (optional)."},
    ControlsCase{"library_busy", kLibrary, true,
                 {"Change CHD file", false}, {"Add sound effects (kav10.u9)", false}, {"Launch game", false},
                 {"Map controls", false}, {"Calibrate audio", false}, {"Calibrate display", false}, "No sound effects (optional)."},
    ControlsCase{"library_and_sounds_idle", kLibraryWithSounds, false,
                 {"Change CHD file", true}, {"Change kav10.u9 file", true}, {"Launch game", true},
                 {"Map controls", true}, {"Calibrate audio", true}, {"Calibrate display", true}, "Sound effects ready."},
    ControlsCase{"library_and_sounds_busy", kLibraryWithSounds, true,
                 {"Change CHD file", false}, {"Change kav10.u9 file", false}, {"Launch game", false},
                 {"Map controls", false}, {"Calibrate audio", false}, {"Calibrate display", false}, "Sound effects ready."}),
    [](const testing::TestParamInfo<ControlsCase>& info) { return std::string(info.param.name); });

// Uses the library with sounds so that the "Change" variants of both file buttons are looked up in
// Spanish too.
TEST(LauncherControls, SpanishTitlesComeFromTheSpanishTable) {
    const LauncherControls controls = model_with(kLibraryWithSounds, false, "es").controls();
    EXPECT_EQ(controls.choose_disc.title, "Cambiar archivo CHD");
    EXPECT_EQ(controls.add_sounds.title, "Cambiar archivo kav10.u9");
    EXPECT_EQ(controls.launch.title, "Lanzar juego");
    EXPECT_EQ(controls.sound_status, "Efectos de sonido listos.");
    EXPECT_EQ(controls.calibrate.title, "Calibrar audio");
    EXPECT_EQ(controls.calibrate_visual.title, "Calibrar pantalla");
}

struct OffsetsCase {
    const char* name;
    const char* language;
    // Milliseconds, negative or positive; the two are set apart in the settings so that swapping
    // them in the label would show.
    int32_t audio, visual;
    const char* label;
};

class LauncherOffsets : public testing::TestWithParam<OffsetsCase> {};

// The stored visual offset stands beside the audio offset, each signed and in milliseconds.
TEST_P(LauncherOffsets, ShowsTheVisualOffsetBesideTheAudioOffset) {
    Settings settings;
    settings.language = GetParam().language;
    settings.audioOffset = GetParam().audio;
    settings.visualOffset = GetParam().visual;
    EXPECT_EQ(LauncherModel(settings).offsets_label(), GetParam().label);
}

// Zero carries no sign, a positive value gets an explicit plus: 20 and -15 read "+20 ms" and "-15
// ms". Four spaces separate the two parts, and the comparison is exact.
INSTANTIATE_TEST_SUITE_P(Launcher, LauncherOffsets, testing::Values(
    OffsetsCase{"none", "en", 0, 0, "Audio offset: 0 ms    Visual offset: 0 ms"},
    OffsetsCase{"both", "en", 20, -15, "Audio offset: +20 ms    Visual offset: -15 ms"},
    OffsetsCase{"visual_only", "en", 0, 50, "Audio offset: 0 ms    Visual offset: +50 ms"},
    OffsetsCase{"spanish", "es", -8, 200, "Desfase de audio: -8 ms    Desfase visual: +200 ms"}),
    [](const testing::TestParamInfo<OffsetsCase>& info) { return std::string(info.param.name); });

// ---- texts ------------------------------------------------------------------------------------

TEST(LauncherTexts, EveryKeyHasATextInBothLanguages) {
    // A new text needs its key added here as well, or the count below fails. Keep the entries
    // distinct: a repeated key could make up the count while another goes untested.
    const std::vector<std::string> keys = {
        "instructions", "loadOriginals", "chdUse", "romUse", "fileSelection", "extractNote", "legalNote",
        "additionalSettings", "aspectRatio", "aspectOriginal", "aspectWide", "menuLanguage", "languageEnglish",
        "languageSpanish", "displayMode", "displayWindowed", "displayFullscreen", "sceneOpacity", "unlockAll",
        "verada", "chooseChd", "changeChd", "addSounds", "changeSounds", "noSounds", "soundsReady", "mapControls",
        "calibrateAudio", "calibrateVisual", "audioOffset", "visualOffset", "padDebounce", "launch", "noGame", "ready", "opening", "readingSounds", "extracting", "no-space",
        "not-chd", "not-cd", "wrong-disc", "damaged", "read-failed", "wrong-sound-rom", "busy", "no-memory"};
    // Stops the test when the table and this list differ in size, since the loop alone cannot
    // notice a key that the list lacks.
    ASSERT_EQ(static_cast<int>(keys.size()), kav::desktop::launcher_text_count());
    for (const std::string& key : keys) {
        // A failed lookup gives back the key itself, so a text that differs from its key proves
        // that the entry exists in that language.
        EXPECT_NE(kav::desktop::launcher_text("en", key), key) << key;
        EXPECT_NE(kav::desktop::launcher_text("es", key), key) << key;
    }
    EXPECT_EQ(kav::desktop::launcher_text("es", "not-cd"), "Ese CHD no es de un CD.");
    EXPECT_EQ(kav::desktop::launcher_text("en", "wrong-sound-rom"), "That file is not the game's sound ROM (kav10.u9).");
    EXPECT_EQ(kav::desktop::launcher_text("en", "busy"), "Another extraction is running; try again when it has finished.");
    EXPECT_EQ(kav::desktop::launcher_text("es", "busy"), "Hay otra extracción en curso; vuelve a intentarlo cuando termine.");
}

// An unknown language does not fall back to English: "launch" has an English text, yet asking for
// it in "fr" returns "launch".
TEST(LauncherTexts, AnUnknownKeyOrLanguageGivesTheKeyItself) {
    EXPECT_EQ(kav::desktop::launcher_text("en", "bad-sector"), "bad-sector");
    EXPECT_EQ(kav::desktop::launcher_text("fr", "launch"), "launch");
}

// Only the format's own "%%" is halved. The argument goes in untouched, so a file name containing
// "100%%" keeps both signs, and a lone "%" at the end of a format stays as it is.
TEST(LauncherTexts, FormatsPutTheArgumentInAndHalveDoublePercents) {
    EXPECT_EQ(kav::desktop::format_text("Extracting… %@%%", "42"), "Extracting… 42%");
    EXPECT_EQ(kav::desktop::format_text("Ready: %@", "my 100%% disc.chd"), "Ready: my 100%% disc.chd");
    EXPECT_EQ(kav::desktop::format_text("%@ and %", "x"), "x and %");
}

// ---- status -----------------------------------------------------------------------------------

TEST(LauncherStatus, TheLibraryDecidesBetweenReadyAndNoGame) {
    LauncherModel model{Settings{}};
    model.show_library(kNoLibrary);
    EXPECT_EQ(model.status_text(), "No game loaded yet.");
    model.show_library(kLibrary);
    EXPECT_EQ(model.status_text(), "Ready: game.chd");
    EXPECT_FALSE(model.status_warns());
}

// The model has to remember which text it shows and with what argument, not the finished sentence;
// otherwise the 42 could not survive the switch from "Extracting…" to "Extrayendo…".
TEST(LauncherStatus, ALanguageSwitchRelabelsTheStatusKeepingItsKeyAndArgument) {
    LauncherModel model = model_with(kLibrary, false);
    ASSERT_TRUE(model.start_job(JobKind::kDisc));
    model.show_percent(42);
    EXPECT_EQ(model.status_text(), "Extracting… 42%");
    // Index 1 of the language popup is Spanish and index 0 English. The call also saves the
    // settings, which is why these tests need the temporary data folder.
    model.change_language(1, {});
    EXPECT_EQ(model.status_text(), "Extrayendo… 42%");
    EXPECT_EQ(model.controls().map_keys.title, "Mapear controles");
    // An empty code means success: the status then comes from the library handed in, here "Listo:
    // game.chd".
    model.finish_job("", kLibrary);
    EXPECT_EQ(model.status_text(), "Listo: game.chd");
    model.change_language(0, {});
    EXPECT_EQ(model.status_text(), "Ready: game.chd");
}

TEST(LauncherStatus, AnErrorCodeIsShownAsItsSentenceAndAnUnknownOneAsItself) {
    LauncherModel model = model_with(kLibrary, true);
    // A failed job is finished with the library that was there before it, so the launch button
    // comes back along with the warning.
    model.finish_job("not-cd", kLibrary);
    EXPECT_EQ(model.status_text(), "That CHD is not a CD image.");
    EXPECT_TRUE(model.status_warns());
    EXPECT_FALSE(model.busy());
    EXPECT_TRUE(model.controls().launch.enabled) << "the previous library stays usable";

    ASSERT_TRUE(model.start_job(JobKind::kSoundRom));
    // Starting a new job clears the warning left by the previous failure.
    EXPECT_FALSE(model.status_warns());
    // "bad-sector" has no entry in the text table, so the code itself is shown rather than an
    // empty line, and it still counts as a warning.
    model.finish_job("bad-sector", kLibrary);
    EXPECT_EQ(model.status_text(), "bad-sector");
    EXPECT_TRUE(model.status_warns());
}

// ---- the job's states -------------------------------------------------------------------------

TEST(LauncherJob, OneJobAtATimeStartingAtZeroWithItsOwnStatus) {
    LauncherModel model = model_with(kLibrary, false);
    ASSERT_TRUE(model.start_job(JobKind::kSoundRom));
    EXPECT_TRUE(model.busy());
    EXPECT_EQ(model.progress(), 0);
    EXPECT_EQ(model.status_text(), "Reading the sound effects…");
    // A refused start must change nothing: the status goes on naming the sound job, not the disc
    // job that was turned away.
    EXPECT_FALSE(model.start_job(JobKind::kDisc));
    EXPECT_EQ(model.status_text(), "Reading the sound effects…");
    model.show_percent(70);
    EXPECT_EQ(model.progress(), 70);
    model.finish_job("", kLibraryWithSounds);
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.controls().add_sounds.title, "Change kav10.u9 file");

    // Finishing frees the model for another job, and the progress starts again at 0 instead of the
    // 70 the last job reached.
    ASSERT_TRUE(model.start_job(JobKind::kDisc));
    EXPECT_EQ(model.status_text(), "Opening the CHD…");
    EXPECT_EQ(model.progress(), 0);
}

// ---- settings ---------------------------------------------------------------------------------

class LauncherSettings : public testing::Test {
protected:
    // Checks that the settings path lies in the temporary folder before deleting the file there.
    // If it does not, the fatal assertion ends the set-up and the test body is skipped, so a real
    // user's settings are neither removed nor overwritten. Removing a file that does not exist is
    // no error.
    void SetUp() override {
        ASSERT_EQ(kav::desktop::settings_path(), kDataHome / "solvane-2nd" / "settings.json");
        std::filesystem::remove(kav::desktop::settings_path());
    }
};

struct SnapCase {
    const char* name;
    double slider;
    int opacity;
};

class OpacitySlider : public testing::TestWithParam<SnapCase> {};

TEST_P(OpacitySlider, OnlyTakesMultiplesOfFive) {
    EXPECT_EQ(LauncherModel::snap_opacity(GetParam().slider), GetParam().opacity);
}

// Rounds to the nearest step of 5, halves upwards, and clamps to 0..100. So 47 is 9.4 steps and
// becomes 45, 48 is 9.6 steps and becomes 50, and 2.5 is exactly half a step and becomes 5.
INSTANTIATE_TEST_SUITE_P(Launcher, OpacitySlider, testing::Values(
    SnapCase{"zero", 0, 0}, SnapCase{"below_half_a_step", 2.4, 0}, SnapCase{"half_a_step", 2.5, 5},
    SnapCase{"forty_seven", 47, 45}, SnapCase{"forty_eight", 48, 50}, SnapCase{"sixty_five", 65, 65},
    SnapCase{"full", 100, 100}, SnapCase{"past_the_end", 130, 100}, SnapCase{"below_zero", -3, 0}),
    [](const testing::TestParamInfo<SnapCase>& info) { return std::string(info.param.name); });

// The file is read again after each move: 97 is saved as 95, 81.2 as 80 and 33 as 35, the value
// the label shows at the end.
TEST_F(LauncherSettings, EveryMoveOfTheSliderIsSavedAtOnce) {
    LauncherModel model{Settings{}};
    for (const double value : {97.0, 81.2, 33.0}) {
        const int opacity = model.change_opacity(value, {});
        EXPECT_EQ(kav::desktop::load_settings().sceneOpacity, opacity) << value;
        EXPECT_EQ(opacity % 5, 0);
    }
    EXPECT_EQ(model.opacity_label(), "3D dancer opacity: 35%");
}

struct DebounceCase {
    const char* name;
    double field;
    int debounce_ms;
};

class PadDebounceField : public testing::TestWithParam<DebounceCase> {};

TEST_P(PadDebounceField, TakesWholeMillisecondsFromZeroToFifty) {
    EXPECT_EQ(LauncherModel::snap_pad_debounce(GetParam().field), GetParam().debounce_ms);
}

// Rounds to a whole number, halves upwards, and clamps to 0..50. A NaN fails every ordered
// comparison, so clamping alone cannot settle it; it is expected to give 10, the value that fresh
// settings hold, not 0.
INSTANTIATE_TEST_SUITE_P(Launcher, PadDebounceField, testing::Values(
    DebounceCase{"zero", 0, 0}, DebounceCase{"rounded_down", 7.4, 7}, DebounceCase{"rounded_up", 7.5, 8},
    DebounceCase{"most", 50, 50}, DebounceCase{"past_the_most", 80, 50}, DebounceCase{"below_zero", -4, 0},
    DebounceCase{"not_a_number", std::nan(""), 10}),
    [](const testing::TestParamInfo<DebounceCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherSettings, ThePadDebounceIsSavedWithTheOtherChoicesWhenItChanges) {
    Settings start;
    start.sceneOpacity = 40;
    LauncherModel model(start);
    // Fresh settings already hold 10, so this is no change and must not write a file. The check
    // relies on the set-up having deleted any earlier one.
    EXPECT_EQ(model.change_pad_debounce(10, {}), 10);
    EXPECT_FALSE(std::filesystem::exists(kav::desktop::settings_path())) << "an unchanged value was saved";
    // The choices are, in order, the aspect index, the display index, unlock all and verada. They
    // are saved along with the debounce, 24.6 rounded to 25, while the opacity of 40 comes from
    // the settings the model started with.
    EXPECT_EQ(model.change_pad_debounce(24.6, LauncherChoices{1, 0, false, true}), 25);
    Settings saved = kav::desktop::load_settings();
    EXPECT_EQ(saved.padDebounceMs, 25);
    EXPECT_TRUE(saved.wide);
    EXPECT_TRUE(saved.verada);
    EXPECT_EQ(saved.sceneOpacity, 40);
    // Zero is a valid setting, not a missing one, so it has to be written and read back as 0.
    EXPECT_EQ(model.change_pad_debounce(0, LauncherChoices{1, 0, false, true}), 0);
    EXPECT_EQ(kav::desktop::load_settings().padDebounceMs, 0);
    EXPECT_EQ(kav::desktop::launcher_text("en", "padDebounce"), "Dance pad debounce (ms)");
}

// Language, opacity and keys are not part of the choices. They start with values other than the
// defaults so that a save which reset them would be noticed.
TEST_F(LauncherSettings, StoreChoicesTakesThePopupsAndCheckboxesButNotLanguageOrOpacity) {
    Settings start;
    start.language = "es";
    start.sceneOpacity = 40;
    start.keys = "KeyA";
    LauncherModel model(start);
    model.store_choices(LauncherChoices{1, 1, true, true});
    Settings saved = kav::desktop::load_settings();
    EXPECT_TRUE(saved.wide);
    EXPECT_TRUE(saved.fullscreen);
    EXPECT_TRUE(saved.unlockAll);
    EXPECT_TRUE(saved.verada);
    EXPECT_EQ(saved.language, "es");
    EXPECT_EQ(saved.sceneOpacity, 40);
    EXPECT_EQ(saved.keys, "KeyA");

    // A second, different set proves that choices can be switched off again and that the popups
    // follow what was stored.
    model.store_choices(LauncherChoices{0, 1, false, true});
    saved = kav::desktop::load_settings();
    EXPECT_FALSE(saved.wide);
    EXPECT_TRUE(saved.fullscreen);
    EXPECT_FALSE(saved.unlockAll);
    EXPECT_EQ(model.aspect_popup().selected, 0);
    EXPECT_EQ(model.display_popup().selected, 1);
    EXPECT_EQ(model.display_popup().items, (std::vector<std::string>{"Ventana", "Pantalla completa"}));
}

// Changing the language saves the other choices in the same step, here the wide aspect. The
// popup's own items are relabelled too, so English then reads "Inglés".
TEST_F(LauncherSettings, TheLanguagePopupSavesTheLanguageWithTheOtherChoices) {
    LauncherModel model{Settings{}};
    EXPECT_EQ(model.language_popup().selected, 0);
    model.change_language(1, LauncherChoices{1, 0, false, false});
    const Settings saved = kav::desktop::load_settings();
    EXPECT_EQ(saved.language, "es");
    EXPECT_TRUE(saved.wide);
    EXPECT_EQ(model.language_popup().items, (std::vector<std::string>{"Inglés", "Español"}));
    EXPECT_EQ(model.language_popup().selected, 1);
}

}  // namespace
