// The key map and calibration screens through the C ABI, without a graphics context.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/engine.h"
#include "include/kav.h"

namespace {

const std::string kDefaultText = "KeyZ,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4";
const std::string kArrowsText = "ArrowLeft,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4";

class DesktopScreens : public testing::Test {
protected:
    void SetUp() override { kav::create_engine(); }
};

TEST_F(DesktopScreens, TheKeyMapScreenOpensOnTheStoredMapOrTheDefault) {
    EXPECT_EQ(kav_keymap_finished(), 0);
    EXPECT_STREQ(kav_keymap_result(), "");
    kav_keymap_open(kArrowsText.c_str(), 0);
    EXPECT_EQ(kav_keymap_result(), kArrowsText);
    kav_keymap_open("KeyZ,KeyZ", 1);
    EXPECT_EQ(kav_keymap_result(), kDefaultText);
    EXPECT_TRUE(kav::engine->key_map_screen->spanish);
    kav_keymap_open(nullptr, 0);
    EXPECT_EQ(kav_keymap_result(), kDefaultText);
}

TEST_F(DesktopScreens, ClicksAreMappedThroughTheLetterbox) {
    kav_keymap_open("", 0);
    // A 1280 x 720 drawable shows the game 960 x 720 from x 160: game (170, 200), player 1's
    // center panel, is drawable (415, 300).
    kav_keymap_click(1280, 720, 415, 300);
    EXPECT_EQ(kav::engine->key_map_screen->selected, 2);
    kav_keymap_key("KeyP");
    kav_keymap_key(nullptr);
    EXPECT_EQ(std::string(kav_keymap_result()), "KeyZ,KeyQ,KeyP,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4");
    kav_keymap_click(1280, 720, 100, 300);  // the left bar: outside the game, clears the selection
    EXPECT_EQ(kav::engine->key_map_screen->selected, -1);
    kav_keymap_click(640, 480, 500, 430);   // Save
    EXPECT_EQ(kav_keymap_finished(), 1);
    kav_keymap_close();
    EXPECT_EQ(kav_keymap_finished(), 0);
}

TEST_F(DesktopScreens, ASteppedPadInputBindsTheSelectedActionUnlessAnotherHasIt) {
    const std::string kDefaultPads = "P1 B1,P1 B2,P1 B3,P1 B4,P1 B5,P2 B1,P2 B2,P2 B3,P2 B4,P2 B5,P1 B9,P2 B9,,,";
    EXPECT_STREQ(kav_keymap_pad_result(), "");
    kav_keymap_open("", 0);
    EXPECT_EQ(kav_keymap_pad_result(), kDefaultPads);  // before the stored map arrives
    kav_keymap_pads("P1 B1,P1 B2,P1 B3,P1 B4,P1 B5,,,,,,,,P1 B12,,");
    kav_keymap_click(640, 480, 170, 200);  // player 1's center panel
    kav_keymap_pad("P1 B1");               // player 1's down-left has it: refused and named
    EXPECT_EQ(kav::engine->key_map_screen->conflict, 0);
    kav_keymap_pad("P1 Q1");               // not a pad input
    kav_keymap_pad(nullptr);
    kav_keymap_pad("P2 H1U");
    EXPECT_EQ(kav::engine->key_map_screen->selected, -1);
    kav_keymap_key("KeyP");                // nothing selected any more: the keys are as they were
    const std::string keys = kav_keymap_result();
    EXPECT_EQ(std::string(kav_keymap_pad_result()), "P1 B1,P1 B2,P2 H1U,P1 B4,P1 B5,,,,,,,,P1 B12,,");
    EXPECT_EQ(keys, kDefaultText);  // the two results are kept apart
    kav_keymap_click(640, 480, 100, 430);  // Reset: both maps
    EXPECT_EQ(kav_keymap_pad_result(), kDefaultPads);
    kav_keymap_pads("\"\"");
    EXPECT_EQ(kav_keymap_pad_result(), kDefaultPads);
}

TEST_F(DesktopScreens, EscapeCancelsTheKeyMapScreen) {
    kav_keymap_open("", 0);
    kav_keymap_key("Escape");
    EXPECT_EQ(kav_keymap_finished(), 2);
}

TEST_F(DesktopScreens, TheClickTrackIsBuiltOnceAndReleasedOnClosing) {
    kav_calibration_open(0, 0);
    const uint8_t* track = kav_calibration_track();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(kav_calibration_track_size(), 2116844);
    EXPECT_EQ(kav_calibration_track(), track);
    EXPECT_EQ(std::string(track, track + 4), "RIFF");
    kav_calibration_close();
    EXPECT_TRUE(kav::engine->calibration_track.empty());
    EXPECT_EQ(kav_calibration_finished(), 0);
    EXPECT_EQ(kav_calibration_result(), 0);
    EXPECT_EQ(kav_calibration_wants_audio(), 0);
}

TEST_F(DesktopScreens, TapsCountOnlyOnceAFrameHasSeenTheMusic) {
    kav_calibration_open(25, 0);
    EXPECT_EQ(kav_calibration_wants_audio(), 1);
    kav_calibration_tap(500);
    kav_frame(640, 480, 1000, -1);  // no music yet
    kav_calibration_tap(1100);
    EXPECT_TRUE(kav::engine->calibration->taps.empty());

    kav_frame(640, 480, 1000, 100);  // the music is at 100 ms: the clock started at 900
    EXPECT_DOUBLE_EQ(kav::engine->calibration_clock.origin_ms, 900);
    kav_calibration_tap(1170);
    ASSERT_EQ(kav::engine->calibration->taps.size(), 1u);
    EXPECT_DOUBLE_EQ(kav::engine->calibration->taps[0], 270);

    // The music runs 50 ms ahead of the clock: pulled 5 %, without the audio offset.
    kav_set_audio_offset(300);
    kav_frame(640, 480, 2000, 1150);
    EXPECT_DOUBLE_EQ(kav::engine->calibration_clock.origin_ms, 897.5);
    // A jump of more than 120 ms snaps.
    kav_frame(640, 480, 3000, 2500);
    EXPECT_DOUBLE_EQ(kav::engine->calibration_clock.origin_ms, 500);
    // Music stopped: taps wait for the next alignment.
    kav_frame(640, 480, 3100, -1);
    kav_calibration_tap(3150);
    EXPECT_EQ(kav::engine->calibration->taps.size(), 1u);
}

TEST_F(DesktopScreens, TheCalibrationClockReadsTheTrackWhileAlignedToIt) {
    kav_calibration_open(0, 0);
    EXPECT_EQ(kav_calibration_clock_ms(1000), -1);
    kav_frame(640, 480, 1000, 100);
    EXPECT_DOUBLE_EQ(kav_calibration_clock_ms(1250), 350);
    kav_frame(640, 480, 2000, 1150);  // pulled 5 % towards the music
    EXPECT_DOUBLE_EQ(kav_calibration_clock_ms(2000), 1102.5);
    kav_frame(640, 480, 2016, -1);
    EXPECT_EQ(kav_calibration_clock_ms(2016), -1);
}

TEST_F(DesktopScreens, WithoutSoundTapsAreNotTakenEvenOnAMusicClock) {
    kav_calibration_open(0, 0);
    ASSERT_TRUE(kav::engine->calibration->sound);
    kav_calibration_sound(0);
    EXPECT_FALSE(kav::engine->calibration->sound);
    kav_frame(640, 480, 1000, 100);
    kav_calibration_tap(1170);
    EXPECT_TRUE(kav::engine->calibration->taps.empty());
    kav_calibration_sound(1);
    kav_calibration_tap(1170);
    EXPECT_EQ(kav::engine->calibration->taps.size(), 1u);
    // A screen opened again has its sound until told otherwise.
    kav_calibration_sound(0);
    kav_calibration_close();
    kav_calibration_open(0, 0);
    EXPECT_TRUE(kav::engine->calibration->sound);
}

TEST_F(DesktopScreens, ACancelledCalibrationKeepsTheStoredOffset) {
    kav_calibration_open(-40, 1);
    kav_calibration_cancel();
    EXPECT_EQ(kav_calibration_finished(), 2);
    EXPECT_EQ(kav_calibration_result(), -40);
    EXPECT_EQ(kav_calibration_wants_audio(), 0);
}

TEST_F(DesktopScreens, SetToZeroIsAClickAway) {
    kav_calibration_open(-40, 0);
    kav_calibration_click(960, 720, 100, 640);  // game (66.7, 426.7): "Set to 0"
    EXPECT_EQ(kav_calibration_finished(), 1);
    EXPECT_EQ(kav_calibration_result(), 0);
}

TEST_F(DesktopScreens, TwentyTapsOnTheMusicMeasureTheirLag) {
    kav_calibration_open(0, 0);
    kav_frame(640, 480, 10000, 0);
    for (int beat = 0; beat < 20; ++beat) kav_calibration_tap(10000 + beat * 600.0 + 45);
    EXPECT_EQ(kav_calibration_wants_audio(), 0);
    kav_calibration_click(640, 480, 500, 430);  // Save
    EXPECT_EQ(kav_calibration_finished(), 1);
    EXPECT_EQ(kav_calibration_result(), 45);
}

TEST_F(DesktopScreens, TheCalibrationScreenGoesBeforeTheKeyMapScreen) {
    kav_keymap_open("", 0);
    kav_calibration_open(0, 0);
    kav_frame(640, 480, 1000, 100);
    EXPECT_TRUE(kav::engine->calibration_synced);
    const int32_t blink = kav::engine->key_map_screen->blink;
    kav_calibration_close();
    kav_frame(640, 480, 1016, -1);
    EXPECT_EQ(kav::engine->key_map_screen->blink, blink + 1);
}

// Whether the last frame drew anything in the colour.
bool drawn_in(kav::Color color) {
    for (const kav::Vertex& v : kav::engine->draw_list.vertices) {
        if (v.r == color.r && v.g == color.g && v.b == color.b) return true;
    }
    return false;
}

// Whether the visual calibration's box was drawn lit (in the atlas' yellow) in the last frame.
bool flash_drawn() { return drawn_in(kav::ui::kYellow); }

// The box lights for 100 ms from each beat of the click track as a play would draw it: on the
// music less the audio offset, plus the visual offset.
TEST_F(DesktopScreens, TheVisualCalibrationFlashesOnTheBeatAsAPlayDrawsIt) {
    const struct {
        const char* name;
        int audio_ms, visual_ms;
        double lit_from_ms;  // within the beat of the music position
    } cases[] = {
        {"no offsets", 0, 0, 0},
        {"a visual offset lights it sooner", 0, 50, 550},
        {"a negative one later", 0, -30, 30},
        {"an audio offset delays it", 40, 0, 40},
        {"both", 40, 50, 590},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kav::create_engine();
        kav::engine->ui_atlas = kav::Texture{9, 1024, 1024};  // stands for the atlas a context would hold
        kav_set_audio_offset(c.audio_ms);
        kav_visual_calibration_open(c.visual_ms, 0);
        kav_frame(640, 480, 10000, 6000);  // aligns the clock: the music at 6000 ms, beat 10
        for (double within : {0.0, 20.0, 60.0, 95.0, 110.0, 300.0, 520.0, 580.0}) {
            const double since = std::fmod(within - c.lit_from_ms + 600, 600);
            kav_frame(640, 480, 10000 + within, 6000 + within);
            EXPECT_EQ(flash_drawn(), since < 100) << within << " ms into the beat";
        }
    }
}

// Without a click track playing (no audio output) the box stays dark and the status line says so
// in the warning colour, until the track plays again.
TEST_F(DesktopScreens, TheVisualCalibrationSaysWhenNoClickTrackPlays) {
    kav::engine->ui_atlas = kav::Texture{9, 1024, 1024};
    kav_visual_calibration_open(0, 1);
    for (double now = 1000; now < 1600; now += 100) {
        kav_frame(640, 480, now, -1);
        EXPECT_TRUE(drawn_in(kav::ui::kWarning)) << now;
        EXPECT_FALSE(flash_drawn()) << now;
    }
    kav_frame(640, 480, 2000, 0);
    EXPECT_FALSE(drawn_in(kav::ui::kWarning));
    EXPECT_TRUE(flash_drawn());
}

TEST_F(DesktopScreens, TheVisualCalibrationMovesItsOffsetByKeysPanelsAndButtons) {
    const struct {
        const char* name;
        int start_ms;
        std::function<void()> act;
        int offset_ms;
        int finished;
    } cases[] = {
        {"Right: +5", 0, [] { kav_visual_calibration_key("ArrowRight"); }, 5, KAV_SCREEN_RUNNING},
        {"Left: -5", 0, [] { kav_visual_calibration_key("ArrowLeft"); }, -5, KAV_SCREEN_RUNNING},
        {"Up: +1", 10, [] { kav_visual_calibration_key("ArrowUp"); }, 11, KAV_SCREEN_RUNNING},
        {"Down: -1", 10, [] { kav_visual_calibration_key("ArrowDown"); }, 9, KAV_SCREEN_RUNNING},
        {"a key of no use", 10, [] { kav_visual_calibration_key("KeyZ"); }, 10, KAV_SCREEN_RUNNING},
        {"never past 200", 198, [] { kav_visual_calibration_key("ArrowRight"); }, 200, KAV_SCREEN_RUNNING},
        {"never below -200", -199, [] { kav_visual_calibration_key("ArrowLeft"); }, -200, KAV_SCREEN_RUNNING},
        {"a stored offset out of range opens clamped", 900, [] {}, 200, KAV_SCREEN_RUNNING},
        {"player 1's down-left panel: -5", 0, [] { kav_input(0, 1, 0); }, -5, KAV_SCREEN_RUNNING},
        {"player 2's down-right panel: +5", 0, [] { kav_input(9, 1, 0); }, 5, KAV_SCREEN_RUNNING},
        {"a release does nothing", 0, [] { kav_input(9, 0, 0); }, 0, KAV_SCREEN_RUNNING},
        {"the center panel saves", 35, [] { kav_input(2, 1, 0); }, 35, KAV_SCREEN_SAVED},
        {"Enter saves", 35, [] { kav_visual_calibration_key("Enter"); }, 35, KAV_SCREEN_SAVED},
        {"Escape cancels", 35, [] { kav_visual_calibration_key("Escape"); }, 35, KAV_SCREEN_CANCELLED},
        {"the -5 ms button", 0, [] { kav_visual_calibration_click(640, 480, 280, 430); }, -5, KAV_SCREEN_RUNNING},
        {"the +5 ms button", 0, [] { kav_visual_calibration_click(640, 480, 360, 430); }, 5, KAV_SCREEN_RUNNING},
        {"Set to 0", 35, [] { kav_visual_calibration_click(640, 480, 100, 430); }, 0, KAV_SCREEN_RUNNING},
        {"Save", 35, [] { kav_visual_calibration_click(640, 480, 530, 430); }, 35, KAV_SCREEN_SAVED},
        {"no key after saving", 35, [] { kav_visual_calibration_key("Enter"); kav_visual_calibration_key("ArrowRight"); },
         35, KAV_SCREEN_SAVED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kav::create_engine();
        kav_visual_calibration_open(c.start_ms, 0);
        c.act();
        EXPECT_EQ(kav_visual_calibration_result(), c.offset_ms);
        EXPECT_EQ(kav_visual_calibration_finished(), c.finished);
    }
    kav_visual_calibration_close();
    EXPECT_EQ(kav_visual_calibration_finished(), KAV_SCREEN_RUNNING);
    EXPECT_EQ(kav_visual_calibration_result(), 0);
}

}  // namespace
