/*
 * Drives the key binding screen with clicks and key names, as a player would. A click selects the
 * action under it, the next key press binds, is refused as a conflict, or is ignored, and the
 * result field tells whether editing goes on, was saved or was cancelled. Selection and conflict
 * hold action numbers, with -1 for none. A table of points fixes the borders of the clickable
 * targets, and the last test covers the blinking.
 */
#include "screens/key_map_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kav::KeyMap;
using kav::KeyMapScreen;

const kav::Texture kAtlas = {3, 1024, 273};

KeyMapScreen fresh() { return KeyMapScreen(KeyMap{}, false, kAtlas); }

TEST(KeyMapScreen, StartsEditingWithNothingSelected) {
    const KeyMapScreen screen = fresh();
    EXPECT_EQ(screen.map, KeyMap{});
    EXPECT_EQ(screen.selected, -1);
    EXPECT_EQ(screen.conflict, -1);
    EXPECT_EQ(screen.result, KeyMapScreen::kEditing);
}

TEST(KeyMapScreen, AFreeKeyBindsTheSelectedAction) {
    KeyMapScreen screen = fresh();
    screen.press_key("KeyP");  // nothing selected: ignored
    EXPECT_EQ(screen.map, KeyMap{});
    screen.click(470, 200);    // player 2's center panel, action 7
    ASSERT_EQ(screen.selected, 7);
    screen.press_key("KeyP");
    EXPECT_EQ(screen.map.keys[7], "KeyP");
    EXPECT_EQ(screen.selected, -1);
    EXPECT_EQ(screen.conflict, -1);
}

// Pressing the key that the action already has counts as a successful choice, not as a conflict
// with itself, so the selection ends.
TEST(KeyMapScreen, TheActionsOwnKeyKeepsItsBinding) {
    KeyMapScreen screen = fresh();
    screen.click(200, 340);  // Coin 2
    ASSERT_EQ(screen.selected, 11);
    screen.press_key("Digit6");
    EXPECT_EQ(screen.map, KeyMap{});
    EXPECT_EQ(screen.selected, -1);
}

TEST(KeyMapScreen, AKeyOfAnotherActionIsRefusedAndNamed) {
    KeyMapScreen screen = fresh();
    screen.click(104, 134);  // player 1's up-left panel
    ASSERT_EQ(screen.selected, 1);
    screen.press_key("KeyZ");  // player 1's down-left
    EXPECT_EQ(screen.map, KeyMap{});
    // The conflict holds the number of the action that owns the key. The selection stays, so
    // another key can be tried at once.
    EXPECT_EQ(screen.conflict, 0);
    EXPECT_EQ(screen.selected, 1);
    screen.click(5, 5);  // anywhere: the conflict and the selection go
    EXPECT_EQ(screen.conflict, -1);
    EXPECT_EQ(screen.selected, -1);
}

TEST(KeyMapScreen, KeysWithoutALabelAreIgnored) {
    KeyMapScreen screen = fresh();
    screen.click(170, 200);
    // Key names are matched exactly, so lower-case keyz is unknown too. An unknown key leaves the
    // selection in place for the next press.
    for (const char* key : {"MetaLeft", "F13", "", "keyz"}) screen.press_key(key);
    EXPECT_EQ(screen.map, KeyMap{});
    EXPECT_EQ(screen.selected, 2);
}

TEST(KeyMapScreen, EscapeClearsTheSelectionThenCancels) {
    KeyMapScreen screen = fresh();
    screen.click(170, 200);
    screen.press_key("KeyZ");
    ASSERT_EQ(screen.conflict, 0);
    // The first Escape only drops the selection and its conflict; it takes a second one, with
    // nothing selected, to leave the screen.
    screen.press_key("Escape");
    EXPECT_EQ(screen.selected, -1);
    EXPECT_EQ(screen.conflict, -1);
    EXPECT_EQ(screen.result, KeyMapScreen::kEditing);
    screen.press_key("Escape");
    EXPECT_EQ(screen.result, KeyMapScreen::kCancelled);
}

TEST(KeyMapScreen, ResetRestoresTheDefaultsWithoutSavingAndSaveSaves) {
    KeyMap changed = KeyMap{};
    changed.keys[0] = "ArrowLeft";
    KeyMapScreen screen(changed, true, kAtlas);
    // Reset changes only the map being edited and leaves the screen open, so Save is still needed
    // to finish.
    screen.click(100, 430);  // Reset
    EXPECT_EQ(screen.map, KeyMap{});
    EXPECT_EQ(screen.result, KeyMapScreen::kEditing);
    screen.click(300, 430);  // the cancel hint does nothing
    EXPECT_EQ(screen.result, KeyMapScreen::kEditing);
    screen.click(607.9f, 447.9f);  // Save
    EXPECT_EQ(screen.result, KeyMapScreen::kSaved);
}

struct TargetCase {
    float x, y;
    int action;  // selected after the click, -1 for none
};

class Targets : public testing::TestWithParam<TargetCase> {};

// Left and top edges belong to a target, right and bottom edges do not.
TEST_P(Targets, AClickSelectsTheActionUnderIt) {
    KeyMapScreen screen = fresh();
    // Starts with another action selected, so an expected -1 shows that a click on empty space
    // clears the selection instead of just leaving it.
    screen.selected = 4;
    screen.click(GetParam().x, GetParam().y);
    EXPECT_EQ(screen.selected, GetParam().action) << GetParam().x << "," << GetParam().y;
}

// Action 0 spans 75 up to 133 across and 237 up to 295 down, each 58 wide, so 132.9 hits and 133
// misses. The point 433, 163 is the corner just outside action 6, at 375 + 58 and 105 + 58.
INSTANTIATE_TEST_SUITE_P(KeyMapScreen, Targets, testing::Values(
    TargetCase{75, 237, 0}, TargetCase{74.9f, 237, -1}, TargetCase{132.9f, 294.9f, 0}, TargetCase{133, 294, -1},
    TargetCase{75, 105, 1}, TargetCase{141, 171, 2}, TargetCase{207, 105, 3}, TargetCase{264.9f, 295, -1},
    TargetCase{207, 237, 4}, TargetCase{375, 237, 5}, TargetCase{433, 163, -1}, TargetCase{375, 105, 6},
    TargetCase{441, 171, 7}, TargetCase{507, 105, 8}, TargetCase{564, 294, 9}, TargetCase{32, 334, 10},
    TargetCase{136, 334, -1}, TargetCase{150, 383.9f, 11}, TargetCase{268, 334, 12}, TargetCase{489, 350, 13},
    TargetCase{607, 384, -1}, TargetCase{607, 383, 14}, TargetCase{320, 240, -1}));

// The selected target's halo shows while (blink / 15) is even.
TEST(KeyMapScreen, DrawingCountsFramesForTheBlinking) {
    KeyMapScreen screen = fresh();
    kav::DrawList list;
    screen.draw(list);
    const size_t idle = list.vertices.size();
    EXPECT_GT(idle, 0u);
    // The counter advances with each draw, even while nothing is selected.
    EXPECT_EQ(screen.blink, 1);

    screen.click(170, 200);
    screen.blink = 0;  // blink / 15 even: the halo shows
    // Drawing adds to the list, so it is cleared first; otherwise the vertex counts could not be
    // compared.
    list.clear();
    screen.draw(list);
    const size_t with_halo = list.vertices.size();
    // 15 / 15 is 1, the first odd phase, so the same screen draws fewer vertices without the halo.
    screen.blink = 15;  // odd: it does not
    list.clear();
    screen.draw(list);
    EXPECT_LT(list.vertices.size(), with_halo);
    EXPECT_EQ(screen.blink, 16);
}

}  // namespace
