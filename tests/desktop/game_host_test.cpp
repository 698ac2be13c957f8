/*
 * Checks the desktop host's small decisions without opening a window: what a scancode is called,
 * how a chart's path becomes its base name, how many refreshes a swap waits for, when pacing by
 * vsync is given up, and which songs the demo plays. Inputs are literals and the tests share no
 * state, so they can run in any order. Key names and swap intervals are value tables run through
 * parameterized tests; the other tests call the functions directly, and the key count also goes
 * through the screens' key map.
 */
#include "desktop/game_host.h"
#include "desktop/game_window.h"
#include "desktop/host_input.h"

#include <gtest/gtest.h>

#include "screens/key_map.h"

namespace {

using kav::desktop::base_name;
using kav::desktop::choose_swap_interval;
using kav::desktop::key_code;

struct CodeCase {
    int scancode;
    const char* name;
};

class KeyCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(KeyCodes, NameTheKey) { EXPECT_EQ(key_code(static_cast<SDL_Scancode>(GetParam().scancode)), GetParam().name); }

// Digits and numpad digits run 1 to 9 and then 0 in SDL's numbering, so 30 is Digit1 but 39 is
// Digit0, and 89 is Numpad1 but 98 is Numpad0. An empty name marks a key the host leaves unnamed,
// such as 41, Escape.
INSTANTIATE_TEST_SUITE_P(Host, KeyCodes, testing::Values(
    CodeCase{4, "KeyA"}, CodeCase{29, "KeyZ"}, CodeCase{30, "Digit1"}, CodeCase{38, "Digit9"}, CodeCase{39, "Digit0"},
    CodeCase{40, "Enter"}, CodeCase{41, ""}, CodeCase{44, "Space"}, CodeCase{49, "Backslash"}, CodeCase{50, ""},
    CodeCase{53, "Backquote"}, CodeCase{55, "Period"}, CodeCase{57, "CapsLock"}, CodeCase{58, "F1"},
    CodeCase{69, "F12"}, CodeCase{70, ""}, CodeCase{79, "ArrowRight"}, CodeCase{82, "ArrowUp"},
    CodeCase{88, "NumpadEnter"}, CodeCase{89, "Numpad1"}, CodeCase{97, "Numpad9"}, CodeCase{98, "Numpad0"},
    CodeCase{99, "NumpadDecimal"}, CodeCase{224, "ControlLeft"}, CodeCase{227, ""}, CodeCase{230, "AltRight"}));

// Ties two tables together: a key that `key_code` names but `key_label` doesn't know would fail
// here.
TEST(Host, EveryNamedKeyCanBeBound) {
    int named = 0;
    for (int s = 0; s < 512; ++s) {
        const std::string name = key_code(static_cast<SDL_Scancode>(s));
        if (name.empty()) continue;
        ++named;
        EXPECT_FALSE(kav::key_label(name).empty()) << name;
    }
    // Unnamed scancodes are skipped above, so a name lost from the table would go unnoticed
    // without this total.
    EXPECT_EQ(named, 26 + 10 + 4 + 5 + 7 + 12 + 6 + 4 + 5 + 10 + 1 + 6);
}

TEST(Host, BaseNameKeepsTheLowerCasedFileNameWithoutItsEnding) {
    // Blanks and the tab around the path go as well as the folders.
    EXPECT_EQ(base_name("  Data/Songs/Coldrun_1.STF \t"), "coldrun_1");
    // Backslashes separate folders too, and only the last ending is cut: A.B.stf keeps its inner
    // dot.
    EXPECT_EQ(base_name("c:\\disc\\A.B.stf"), "a.b");
    EXPECT_EQ(base_name("plain"), "plain");
    EXPECT_EQ(base_name(""), "");
}

struct SwapCase {
    int refresh;
    int interval;
    bool vsync;
};

class SwapIntervals : public testing::TestWithParam<SwapCase> {};

TEST_P(SwapIntervals, FollowTheRefreshRate) {
    const auto choice = choose_swap_interval(GetParam().refresh);
    EXPECT_EQ(choice.interval, GetParam().interval);
    EXPECT_EQ(choice.vsync_pacing, GetParam().vsync);
}

// Vsync paces when the refresh rate is within one of a multiple of 60, and the interval is that
// multiple: 119 and 120 give 2, 240 gives 4. Others, such as 58, 75, 144 or an unreported 0, fall
// back to interval 1 without vsync pacing.
INSTANTIATE_TEST_SUITE_P(Host, SwapIntervals, testing::Values(
    SwapCase{60, 1, true}, SwapCase{59, 1, true}, SwapCase{61, 1, true}, SwapCase{120, 2, true},
    SwapCase{119, 2, true}, SwapCase{144, 1, false}, SwapCase{75, 1, false}, SwapCase{240, 4, true},
    SwapCase{0, 1, false}, SwapCase{29, 1, false}, SwapCase{58, 1, false}));

TEST(Host, TenFastSwapsInARowEndVsyncPacing) {
    kav::desktop::SwapWatch watch;
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(watch.still_pacing(0.5));
    EXPECT_TRUE(watch.still_pacing(16.0));  // a slow swap starts the count again
    // Had the slow swap not cleared the count, the first of these would be the tenth fast one and
    // return false.
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(watch.still_pacing(1.9));
    EXPECT_FALSE(watch.still_pacing(1.0));
}

TEST(Host, DemoTablesComeFromTheStageConfiguration) {
    auto config = kav::parse_stage_cfg(
        "OFFSET 0 7 20 24\nTRACK 1 song_a title_a\nTRACK 2 song_b title_b\nTRACK 4 song_d title_d\n"
        "MODE_NAME M\nSONG_NUM\nSONG 1 1 alpha\nSONG 2 2 beta_x.stf beta_y.stf\nSONG 3 1 alpha2\n"
        "SONG_NUM\nSONG 4 4 delta\n");
    // The configuration is dereferenced next, so a failed parse has to stop the test here.
    ASSERT_TRUE(config);
    auto tables = kav::desktop::derive_demo_tables(*config);
    ASSERT_EQ(tables.song_tracks.size(), 3u);
    EXPECT_EQ(tables.song_tracks[2].background, "song_d");
    EXPECT_EQ(tables.song_tracks[2].song, 4);
    ASSERT_EQ(tables.demo_songs.size(), 10u);
    EXPECT_EQ(tables.demo_songs[0].chart, "alpha_1");
    // Of song 2's two charts the first is taken, without its ending; a lone name such as alpha
    // gets _1 instead.
    EXPECT_EQ(tables.demo_songs[1].chart, "beta_x");
    EXPECT_EQ(tables.demo_songs[2].chart, "delta_1");
    // Song 3 has no TRACK line and is passed over, so the third slot goes to song 4.
    EXPECT_EQ(tables.demo_songs[2].song, 4);
    EXPECT_EQ(tables.demo_songs[3].chart, "alpha_1");  // fewer songs than slots: they repeat
    // Three songs fill ten slots in turn: 9 mod 3 is 0, the first song again.
    EXPECT_EQ(tables.demo_songs[9].song, 1);
    EXPECT_EQ(tables.music_offset, 7);  // the preview offset: a demo plays the music the select screen previews
}

}  // namespace
