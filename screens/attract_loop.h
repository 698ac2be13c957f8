// What the cabinet shows while nobody plays: the maker's logo, the intro, the title and demo
// plays, until players pay and press their center panels.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/coin_box.h"
#include "base/sound_call.h"
#include "documents/bga.h"
#include "render/assets.h"
#include "render/draw_list.h"
#include "scenery/bga_player.h"
#include "screens/credit_hud.h"
#include "screens/machine_settings.h"

namespace kav {

class AttractLoop {
public:
    enum State { kLogo = 0, kIntro = 1, kTitle = 2, kDemo = 3, kStarted = 4 };
    // Events for the host.
    enum Event { kIntroMusic = 0, kIntroOver = 1, kStartDemo = 2, kPlayersStarted = 3 };

    // The intro sheet's texture key. The loop draws it only after the logo's 424 frames, so its
    // pixels need not be there for the first frames, only its size.
    static constexpr const char* kIntroSheet = "intro";

    // Requests what the loop looks up when it is built: the song assets of both backgrounds, the
    // intro sheet, "white" and the font.
    static void request_assets(const Bga& logo, const Bga& title, Assets& assets);

    AttractLoop(std::shared_ptr<const Bga> logo, std::shared_ptr<const Bga> title, const Assets& assets, CoinBox& box,
                const MachineSettings& settings);

    void step();
    void press_center(int player);
    std::optional<int32_t> take_event();
    void demo_finished();
    void draw(DrawList& list) const;
    int32_t players_started() const { return (started[0] ? 1 : 0) | (started[1] ? 2 : 0); }

    SoundQueue sounds;
    CoinBox* box;  // the engine's; starting players spends from it
    bool attract_sound;
    std::vector<std::string> missing;
    std::shared_ptr<const Bga> logo_bga;   // kept alive for the players, which borrow their keys
    std::shared_ptr<const Bga> title_bga;
    BgaPlayer logo;
    BgaPlayer title;
    CreditHud hud;
    Texture intro_sheet{};
    Texture white{};
    Texture font{};
    int32_t state = kLogo;
    std::vector<int32_t> events;
    int64_t steps = 0;
    int32_t count = 0;
    int32_t frames = 0;
    float logo_brightness = 1;
    int32_t intro_picture = 0;
    int32_t title_tick = 0;
    bool title_variant = false;
    int32_t title_base = 0;
    float title_brightness = 1;
    float title_brightness_shown = 1;
    bool fading = false;
    bool money_seen = false;
    std::array<bool, 2> pressed{false, false};
    std::array<bool, 2> started{false, false};
    int32_t start_countdown = 0;
    int32_t demo_index = 0;
    int32_t next_demo = 0;

private:
    void logo_frame();
    void intro_frame();
    void title_frame();
    void enter_intro();
    void enter_title();
    bool has_money() const { return box->free_play() || box->coin_count > 0; }
    bool short_of_credit() const { return !box->free_play() && box->coin_count < box->coins_per_credit; }
};

}  // namespace kav
