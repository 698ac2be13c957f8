// The operator's service menu of the cabinet: the test pages (inputs, memory, screen, sound) and
// the game and coin options. Only the operator's buttons drive it: Test moves the cursor, Service
// chooses, Clear is only shown. It edits a working copy of the machine settings; "SAVE AND EXIT"
// keeps the edits as the saved copy, which the engine adopts when the operator leaves the menu.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/sound_call.h"
#include "render/assets.h"
#include "render/draw_list.h"
#include "screens/machine_settings.h"

namespace kav {

class ServiceMenu {
public:
    enum Page { kMain = 0, kIoTest = 1, kEepromTest = 2, kScreenTest = 3, kGameOption = 4, kCoinOption = 5, kSoundTest = 6 };
    static constexpr int kPages = 7;
    static constexpr int32_t kLastTrack = 33;
    static constexpr int32_t kLastEffect = 36;

    // Looks up "hfont1" and "white", which request_service_assets asked for.
    ServiceMenu(const MachineSettings& settings, const Assets& assets);

    void press_test();
    void press_service();
    void set_clear(bool down) { clear_held = down; }
    void set_test(bool down) { test_held = down; }
    // Panel 0..9 of either pad, for the input test.
    void set_panel(int panel, bool down);
    // The CD track the host should play now (0: stop the music), once.
    std::optional<int32_t> take_track_request();
    void draw(DrawList& list) const;

    SoundQueue sounds;
    MachineSettings working;     // the values being edited and shown
    MachineSettings saved;       // what the engine adopts when the menu is left
    Texture font{};              // "hfont1"
    Texture white{};             // "white"
    int32_t page = kMain;
    std::array<int32_t, kPages> cursors{};  // the cursor row of each page
    std::array<bool, 10> panels{};          // held panels, for the input test
    bool test_held = false;
    bool clear_held = false;
    bool finished = false;       // "EXIT" was chosen on the main page
    int32_t cd_track = 0;        // sound test: 0 before the first choice, then 1..33
    int32_t effect = 0;          // sound test: 0..36
    int32_t track_request = 0;   // the CD track the host is asked to play; 0 stops the music
    bool track_pending = false;

private:
    void choose_on_main();
    void choose_game_option();
    void choose_coin_option();
    void choose_sound_test();
    void save_and_leave();
    void leave_without_saving();
    void request_track(int32_t track);

    void draw_text(DrawList& list, float x, float y, const char* text, Color color, int align) const;
    void draw_rect(DrawList& list, float x, float y, float w, float h, Color color) const;
    void draw_outline(DrawList& list, float x, float y, float w, float h, Color color) const;
    void draw_main(DrawList& list) const;
    void draw_io_test(DrawList& list) const;
    void draw_eeprom_test(DrawList& list) const;
    void draw_screen_test(DrawList& list) const;
    void draw_game_option(DrawList& list) const;
    void draw_coin_option(DrawList& list) const;
    void draw_sound_test(DrawList& list) const;
    Color row_color(int row) const;
};

}  // namespace kav
