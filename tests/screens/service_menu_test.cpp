/*
 * Drives the operator's service menu through its buttons and checks the page reached, the
 * settings, the sound requests and the drawing. Most tests build a menu directly: presses change
 * the working copy, a page's save row copies it to the saved one, and EXIT on the main page marks
 * the menu finished. The drawing tests read quads back from a draw list and tell them apart by
 * texture. The last two go through the C calls on one global engine, in the order request, take
 * the queued assets, open, press.
 */
#include "screens/service_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "include/kav.h"

namespace {

using kav::MachineSettings;
using kav::ServiceMenu;

// The two ids must differ, because the drawing tests tell text from filled shapes by the texture
// of a batch.
constexpr uint32_t kFont = 9, kWhite = 10;

kav::Assets menu_assets() {
    kav::Assets assets;
    assets.set_texture("hfont1", kav::Texture{kFont, 256, 256});
    assets.set_texture("white", kav::Texture{kWhite, 1, 1});
    return assets;
}

// Presses the operator's buttons: "T" Test, "S" Service, a number repeats the next one: "3TS"
// moves the cursor three rows and chooses.
void operate(ServiceMenu& menu, const std::string& presses) {
    int repeat = 0;
    for (char c : presses) {
        if (c >= '0' && c <= '9') {
            // Digits build up a decimal count, so "10T" goes from 1 to 10 before the T is pressed.
            repeat = repeat * 10 + (c - '0');
            continue;
        }
        // A count of 0 means that no number was given, and the button is then pressed once.
        for (int i = 0; i < std::max(repeat, 1); ++i) {
            if (c == 'T') menu.press_test();
            if (c == 'S') menu.press_service();
        }
        // A count lasts for one character only: in "3TS" the S is pressed once. A space uses it up
        // too, so a number must stand directly before its button.
        repeat = 0;
    }
}

MachineSettings settings_of(std::array<int32_t, 12> values) { return MachineSettings::from_values(values); }

// As the cases below show, the positions include 0 game mode, 1 difficulty, 2 stage break, 5
// coins, 6 stage number, 7 battle stages and 8 language, with the play counters in the last two.
// The defaults read 0, 1, 1, 1, 0, 5, 4, 2 and then zeros.
const std::array<int32_t, 12> kDefaults = MachineSettings{}.values();

TEST(ServiceMenu, ButtonSequencesEditTheWorkingCopyAndSaveOnlyWhenAsked) {
    const struct {
        const char* name;
        std::array<int32_t, 12> start;
        // Each page opens with its cursor on row 0, while the main page keeps its own row. In "3TS
        // S 10TS 3TS" the game options open from row 3, S switches the game mode, ten steps reach
        // the save row, and back on the main page three more steps go from row 3 to EXIT on row 6.
        const char* presses;
        int32_t page;
        std::array<int32_t, 12> working;
        // Differs from the working values while a page holds unsaved edits, which is how a case
        // shows that an edit alone does not save.
        std::array<int32_t, 12> saved;
        bool finished;
    } cases[] = {
        {"event mode saved, then the menu left", kDefaults, "3TS S 10TS 3TS", ServiceMenu::kMain,
         {1, 1, 1, 1, 0, 5, 4, 2, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 5, 4, 2, 0, 0, 0, 0}, true},
        {"the page's EXIT puts the saved values back", kDefaults, "3TS S 11TS", ServiceMenu::kMain, kDefaults,
         kDefaults, false},
        {"leaving the menu without saving keeps the machine as it was", kDefaults, "3TS S 11TS 3TS",
         ServiceMenu::kMain, kDefaults, kDefaults, true},
        {"STAGE NUMBER from 5 goes to 3 and pulls the stage break down", {0, 1, 4, 1, 0, 5, 5, 2, 0, 0, 0, 0},
         "3TS TS", ServiceMenu::kGameOption, {0, 1, 2, 1, 0, 5, 3, 2, 0, 0, 0, 0}, {0, 1, 4, 1, 0, 5, 5, 2, 0, 0, 0, 0},
         false},
        {"STAGE BREAK goes up below the stage count, then back to 0", kDefaults, "3TS 5TS S S", ServiceMenu::kGameOption,
         {0, 1, 0, 1, 0, 5, 4, 2, 0, 0, 0, 0}, kDefaults, false},
        {"battle stages, language, difficulty, stage break, help and demo sound step on", kDefaults, "3TS 2TS S S TS S TS TS TS TS",
         ServiceMenu::kGameOption, {0, 2, 2, 0, 1, 5, 4, 2, 2, 0, 0, 0}, kDefaults, false},
        {"DEFAULT SETTING keeps the coins and the play counters", {1, 2, 3, 0, 1, 7, 5, 3, 2, 9, 40, 50},
         "3TS 8TS", ServiceMenu::kGameOption, {0, 1, 1, 1, 0, 7, 4, 2, 0, 0, 40, 50},
         {1, 2, 3, 0, 1, 7, 5, 3, 2, 9, 40, 50}, false},
        {"CLEAR CONDITION clears the counters", {0, 1, 1, 1, 0, 5, 4, 2, 0, 0, 40, 50}, "3TS 9TS",
         ServiceMenu::kGameOption, kDefaults, {0, 1, 1, 1, 0, 5, 4, 2, 0, 0, 40, 50}, false},
        {"the coin setting wraps after 10 and is saved", {0, 1, 1, 1, 0, 10, 4, 2, 0, 0, 0, 0}, "4TS S S 2TS",
         ServiceMenu::kMain, {0, 1, 1, 1, 0, 1, 4, 2, 0, 0, 0, 0}, {0, 1, 1, 1, 0, 1, 4, 2, 0, 0, 0, 0}, false},
        {"the coins' DEFAULT SETTING is five coins", {0, 1, 1, 1, 0, 2, 4, 2, 0, 0, 0, 0}, "4TS TS",
         ServiceMenu::kCoinOption, kDefaults, {0, 1, 1, 1, 0, 2, 4, 2, 0, 0, 0, 0}, false},
        {"EXIT with stored values out of range resets every value", {1, 2, 3, 1, 1, 12, 5, 3, 2, 9, 40, 50},
         "4TS 3TS", ServiceMenu::kMain, kDefaults, kDefaults, false},
        {"a language out of range becomes KOREA on opening the game options", {0, 1, 1, 1, 0, 5, 4, 2, 7, 0, 0, 0},
         "3TS", ServiceMenu::kGameOption, kDefaults, {0, 1, 1, 1, 0, 5, 4, 2, 7, 0, 0, 0}, false},
        {"the test pages go back to the main page", kDefaults, "S S TS S TS S", ServiceMenu::kMain, kDefaults,
         kDefaults, false},
        {"Test wraps the main page's cursor after EXIT", kDefaults, "7TS", ServiceMenu::kIoTest, kDefaults, kDefaults,
         false},
    };
    const kav::Assets assets = menu_assets();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new menu for each case, so no cursor, page or edit carries over to the next.
        ServiceMenu menu(settings_of(c.start), assets);
        operate(menu, c.presses);
        EXPECT_EQ(menu.page, c.page);
        EXPECT_EQ(menu.working.values(), c.working);
        EXPECT_EQ(menu.saved.values(), c.saved);
        EXPECT_EQ(menu.finished, c.finished);
    }
}

TEST(ServiceMenu, TheSoundTestAsksForTracksAndPlaysEffects) {
    ServiceMenu menu(MachineSettings{}, menu_assets());
    operate(menu, "5TS");
    EXPECT_EQ(menu.take_track_request(), 0);  // every Test press stops the CD music
    // Taking a request clears it. The five Test presses left one request, not five, since a newer
    // one replaces the one waiting.
    EXPECT_EQ(menu.take_track_request(), std::nullopt);
    operate(menu, "S");
    EXPECT_EQ(menu.take_track_request(), 1);  // the first press plays track 1
    // The press above chose track 1, so 32 more reach track 33, the last before the wrap.
    for (int i = 0; i < 32; ++i) menu.press_service();
    EXPECT_EQ(menu.cd_track, 33);
    menu.press_service();
    EXPECT_EQ(menu.take_track_request(), 1);  // after 33 comes 1 again
    // Drops the sounds queued by the earlier Test presses, so that the list below starts with the
    // next one.
    menu.sounds = {};
    operate(menu, "TS S");
    EXPECT_EQ(menu.effect, 2);
    std::vector<std::tuple<int, int, bool>> calls;
    while (auto call = menu.sounds.next()) calls.emplace_back(call->sound, call->voice, call->loop);
    // Test silences the effect voice; each press plays the next effect, looped.
    EXPECT_EQ(calls, (std::vector<std::tuple<int, int, bool>>{{255, 0, false}, {1, 0, true}, {2, 0, true}}));
    operate(menu, "TS");
    EXPECT_EQ(menu.page, ServiceMenu::kMain);
    EXPECT_EQ(menu.take_track_request(), 0);
}

// The glyph quads the menu drew, as their top-left corners, by texture.
std::vector<std::pair<float, float>> corners_of(const kav::DrawList& list, uint32_t texture) {
    std::vector<std::pair<float, float>> out;
    for (const kav::Batch& b : list.batches) {
        if (b.texture != texture) continue;
        // A quad takes six vertices, two triangles, and the first of them is its top-left corner.
        for (int64_t i = b.first; i < b.first + b.count; i += 6) {
            out.emplace_back(list.vertices[size_t(i)].x, list.vertices[size_t(i)].y);
        }
    }
    return out;
}

int glyphs_in_row(const kav::DrawList& list, float x0, float y) {
    int count = 0;
    // Comparing floats exactly works here because the text stands on whole pixels. The limit x0
    // leaves out the row's label, which stands further left.
    for (const auto& [x, top] : corners_of(list, kFont)) count += top == y && x >= x0 ? 1 : 0;
    return count;
}

TEST(ServiceMenu, ValuesOutOfRangeShowAsEmptyTexts) {
    ServiceMenu menu(settings_of({0, 1, 1, 1, 0, 5, 4, 2, 0, 0, 3, 17}), menu_assets());
    operate(menu, "3TS");
    // The bad values are written after the page is open, because opening it already corrects some
    // of them, as the language case above shows.
    menu.working.game_mode = 5;
    menu.working.difficulty = -1;
    menu.working.show_help = 2;
    menu.working.demo_sound = 9;
    kav::DrawList list;
    menu.draw(list);
    // Rows stand 20 pixels apart from y 110, so row 4 is at 190 and row 9, with the counters, at
    // 290. Spaces draw quads too, which is why whole string lengths are compared below.
    EXPECT_EQ(glyphs_in_row(list, 320, 110), 0);                    // game mode
    EXPECT_EQ(glyphs_in_row(list, 320, 190), 0);                    // difficulty
    EXPECT_EQ(glyphs_in_row(list, 320, 230), 0);                    // help
    EXPECT_EQ(glyphs_in_row(list, 320, 250), 2);                    // "On" for any demo sound but 0
    EXPECT_EQ(glyphs_in_row(list, 320, 130), int(std::string("4 STAGE").size()));
    EXPECT_EQ(glyphs_in_row(list, 480, 290), int(std::string("  3  17").size()));
}

TEST(ServiceMenu, TheMainPageCentresItsRowsAndMarksTheCursorInRed) {
    ServiceMenu menu(MachineSettings{}, menu_assets());
    operate(menu, "6T");  // on "EXIT"
    kav::DrawList list;
    menu.draw(list);
    const auto glyphs = corners_of(list, kFont);
    // "EXIT" centred at (320, 270): four glyphs from x 304; "GAME SETTING" centred at (320, 10).
    int exit_glyphs = 0;
    // Walks the batches again because corners_of keeps only positions, and the colours are needed
    // here.
    for (const kav::Batch& b : list.batches) {
        for (int64_t i = b.first; i < b.first + b.count; i += 6) {
            const kav::Vertex& v = list.vertices[size_t(i)];
            if (b.texture == kFont && v.y == 270) {
                EXPECT_EQ(v.x, 304.0f + 8.0f * float(exit_glyphs++));
                EXPECT_EQ(v.g, 0.0f);  // red
            }
            if (b.texture == kFont && v.y == 150) {
                EXPECT_EQ(v.g, 1.0f);  // white
            }
        }
    }
    // Also proves that the checks inside the loop ran, since with no glyph at y 270 they would all
    // be passed over.
    EXPECT_EQ(exit_glyphs, 4);
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), std::make_pair(320.0f - 48.0f, 10.0f)), 1);
    // "Build : Feb 28 2000 " ends at the right edge.
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), std::make_pair(640.0f - 8.0f * 20.0f, 460.0f)), 1);
}

TEST(ServiceMenu, TheInputTestFillsTheHeldPanelsInYellow) {
    ServiceMenu menu(MachineSettings{}, menu_assets());
    // A new menu has its cursor on row 0, so one Service press opens this page without any Test
    // press.
    menu.press_service();  // the I/O test
    // Each player has five panels, so 7 is 5 + 2, the third panel of the second player.
    menu.set_panel(7, true);  // player 2's center: the third box, 320 pixels right
    kav::DrawList list;
    menu.draw(list);
    int yellow = 0;
    for (const kav::Batch& b : list.batches) {
        if (b.texture != kWhite) continue;
        for (int64_t i = b.first; i < b.first + b.count; i += 6) {
            const kav::Vertex& v = list.vertices[size_t(i)];
            // The page draws other shapes with the white texture as well, so the colour picks out
            // the mark. A yellow quad at any other panel's box would fail the bounds below.
            if (v.r == 1 && v.g == 1 && v.b == 0) {
                ++yellow;
                EXPECT_GE(v.x, 440.0f);
                EXPECT_LE(v.x, 520.0f);
                EXPECT_GE(v.y, 240.0f);
            }
        }
    }
    EXPECT_EQ(yellow, 4);  // the four bars of the mark
}

class ServiceCalls : public testing::Test {
protected:
    // Each test starts with a new engine, so settings and an open menu do not pass from one test
    // to the next.
    void SetUp() override { kav::create_engine(); }
    static void button(int which) {
        kav_service_button(which, 1);
        kav_service_button(which, 0);
    }
};

TEST_F(ServiceCalls, TheMachineAdoptsOnlyWhatTheMenuSavedWhenItIsLeft) {
    EXPECT_EQ(kav_service_finished(), 0);
    kav_service_request();
    std::vector<std::string> requests;
    while (const char* r = kav_next_asset()) requests.push_back(r);
    EXPECT_EQ(requests, (std::vector<std::string>{"tex:hfont1", "tex:white"}));
    kav_service_open();
    for (int i = 0; i < 4; ++i) button(KAV_SERVICE_TEST);  // "COIN OPTION"
    button(KAV_SERVICE_SERVICE);
    button(KAV_SERVICE_SERVICE);  // 6 coins a credit
    EXPECT_EQ(kav_service_finished(), 0);
    // The menu already works with 6, but the machine keeps its 5 until the menu is left.
    EXPECT_EQ(kav_settings_get(KAV_SETTING_COIN_SETTING), 5);
    button(KAV_SERVICE_TEST);
    button(KAV_SERVICE_TEST);
    button(KAV_SERVICE_SERVICE);  // "SAVE AND EXIT"
    // Clear stays held for the rest of the test, and the Test and Service presses after it must
    // still work.
    kav_service_button(KAV_SERVICE_CLEAR, 1);
    EXPECT_TRUE(kav::engine->service->clear_held);
    for (int i = 0; i < 2; ++i) button(KAV_SERVICE_TEST);  // from "COIN OPTION" to "EXIT"
    button(KAV_SERVICE_SERVICE);
    // The finish is reported once, and the saved coins are read after it. A second call finds no
    // menu and answers 0.
    EXPECT_EQ(kav_service_finished(), 1);
    EXPECT_EQ(kav_settings_get(KAV_SETTING_COIN_SETTING), 6);
    EXPECT_EQ(kav_service_finished(), 0);  // the menu is gone
    EXPECT_EQ(kav_service_track(), -1);
}

TEST_F(ServiceCalls, PanelsAndSoundsReachTheMenuAndStopClosesIt) {
    kav_service_request();
    // Empties the request queue without answering it, as the menu can be opened here without its
    // textures.
    while (kav_next_asset()) {
    }
    kav_service_open();
    kav_input(3, 1, 0.0);
    EXPECT_TRUE(kav::engine->service->panels[3]);
    button(KAV_SERVICE_TEST);
    EXPECT_EQ(kav_next_sound(), KAV_SOUND_SILENCE);  // voice 0
    EXPECT_EQ(kav_service_track(), 0);
    // -1 means that no request is waiting, while 0 above is a real request to stop the music.
    EXPECT_EQ(kav_service_track(), -1);
    kav_stop();
    EXPECT_FALSE(kav::engine->service);
}

}  // namespace
