// The animation that explains how to play, shown at the start of a credit when the operator
// has switched the help on. It ends after a fixed time or at a center press of a player who is
// in, then fades to black.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/coin_box.h"
#include "base/sound_call.h"
#include "documents/bga.h"
#include "render/assets.h"
#include "render/draw_list.h"
#include "scenery/bga_player.h"
#include "screens/credit_hud.h"

namespace kav {

class HelpScreen {
public:
    enum State { kShowing = 0, kFading = 1, kFinished = 2 };

    // `players`: bit 0 player 1, bit 1 player 2.
    HelpScreen(std::shared_ptr<const Bga> help, const Assets& assets, CoinBox& box, int32_t players);

    void step();
    void press_center(int player);
    void draw(DrawList& list) const;

    SoundQueue sounds;
    CoinBox* box;  // the engine's; only read for the credit display
    std::vector<std::string> missing;
    std::shared_ptr<const Bga> help_bga;  // kept alive for the player, which borrows its keys
    BgaPlayer help_player;
    CreditHud hud;
    int32_t players = 0;
    int64_t steps = 0;
    int32_t tick = 0;
    int32_t frames = 0;
    int32_t state = kShowing;
    float brightness = 1;
    std::array<bool, 2> pressed{false, false};

private:
    void frame();
    bool is_in(size_t player) const { return (players >> player & 1) != 0; }
};

}  // namespace kav
