/*
 * Pins down the text form of a key map: fifteen key codes joined by commas, where a code's
 * position is its action number. The tests check the default map, the label each code gets, texts
 * that must be refused whole, and a valid text that must come back unchanged. Parsing and the
 * exported normaliser are checked side by side, since a text that fails to parse must normalise to
 * the default.
 */
#include "screens/key_map.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "include/kav.h"

namespace {

using kav::KeyMap;

// Position decides the action: KeyZ is 0, Period is 9 and F4 is 14. Rejected texts are also
// compared with this string, so changed default bindings must be entered here too.
const std::string kDefaultText = "KeyZ,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4";

TEST(KeyMap, TheDefaultMapAndItsText) {
    KeyMap map;
    EXPECT_EQ(map.serialize(), kDefaultText);
    EXPECT_EQ(map.action_for("Period"), 9);
    EXPECT_EQ(map.action_for("KeyA"), -1);
    EXPECT_EQ(map.action_for("F4"), 14);
}

struct LabelCase {
    const char* code;
    const char* label;
};

class KeyLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(KeyLabels, FollowTheRules) { EXPECT_EQ(kav::key_label(GetParam().code), GetParam().label) << GetParam().code; }

// An empty label means the code has none. Matching is exact in case and length, so Keyq and KeyQQ
// fail, and function keys run from F1 to F12 without a leading zero.
INSTANTIATE_TEST_SUITE_P(Keys, KeyLabels, testing::Values(
    LabelCase{"KeyQ", "Q"}, LabelCase{"Keyq", ""}, LabelCase{"keyz", ""}, LabelCase{"KeyQQ", ""},
    LabelCase{"Digit7", "7"}, LabelCase{"DigitX", ""}, LabelCase{"Numpad0", "N0"}, LabelCase{"Numpad10", ""},
    LabelCase{"F1", "F1"}, LabelCase{"F12", "F12"}, LabelCase{"F13", ""}, LabelCase{"F01", ""}, LabelCase{"F0", ""},
    LabelCase{"F", ""}, LabelCase{"NumpadEnter", "N-ENT"}, LabelCase{"Backquote", "`"}, LabelCase{"Backslash", "\\"},
    LabelCase{"Escape", ""}, LabelCase{"MetaLeft", ""}, LabelCase{" KeyZ", ""}, LabelCase{"", ""},
    LabelCase{"NumpadDecimal", "N."}, LabelCase{"PageDown", "PGDN"}));

class RejectedMaps : public testing::TestWithParam<std::string> {};

TEST_P(RejectedMaps, ParseToNothingAndNormaliseToTheDefault) {
    EXPECT_FALSE(KeyMap::parse(GetParam())) << GetParam();
    kav::create_engine();
    EXPECT_EQ(kav_keymap_normalize(GetParam().c_str()), kDefaultText);
}

// One bad entry costs the whole map. The cases include fourteen and sixteen entries, a trailing
// comma that opens an empty sixteenth, a key bound twice, and codes that have no label.
INSTANTIATE_TEST_SUITE_P(Keys, RejectedMaps, testing::Values(
    "", "KeyZ,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3",
    "KeyZ,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4,F5",
    "KeyZ,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4,",
    "KeyZ,,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4",
    "KeyZ,KeyZ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4",
    "keyz,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4",
    " KeyZ,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4",
    "Escape,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4",
    "KeyZ,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F13",
    "KeyZ,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F01",
    "MetaLeft,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4"));

TEST(KeyMap, AValidMapSurvivesNormalisingUnchanged) {
    // None of these keys is in the default map, so a silent fall back to the default would show up
    // as a different text.
    const std::string text =
        "Numpad0,NumpadEnter,Backquote,Backslash,Quote,ArrowUp,ArrowDown,ArrowLeft,ArrowRight,Space,F1,F12,Digit0,"
        "KeyA,Semicolon";
    std::optional<KeyMap> map = KeyMap::parse(text);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->serialize(), text);
    EXPECT_EQ(map->action_for("Backquote"), 2);
    kav::create_engine();
    EXPECT_EQ(kav_keymap_normalize(text.c_str()), text);
}

TEST(KeyMap, ActionNamesInBothLanguages) {
    EXPECT_EQ(kav::action_name(0, "en"), "P1 Down-left");
    EXPECT_EQ(kav::action_name(7, "en"), "P2 Center");
    EXPECT_EQ(kav::action_name(9, "es"), "J2 Abajo der.");
    EXPECT_EQ(kav::action_name(10, "es"), "Moneda 1");
    EXPECT_EQ(kav::action_name(13, "es"), "Servicio");
    EXPECT_EQ(kav::action_name(14, "en"), "Clear");
}

}  // namespace
