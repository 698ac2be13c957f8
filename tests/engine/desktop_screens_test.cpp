// The key map and calibration screens through the C ABI, without a graphics context.
#include <gtest/gtest.h>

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

}  // namespace
