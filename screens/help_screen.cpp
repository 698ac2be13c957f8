/*
 * Plays the help animation until its time is up or a player who is in presses the center panel,
 * then fades it out and ends in kFinished. step runs a frame on every fourth call, and presses are
 * collected between frames.
 */
#include "screens/help_screen.h"

#include <algorithm>

namespace kav {

namespace {
constexpr int32_t kShowFrames = 1319;
constexpr int32_t kHudFromTick = 11;
constexpr float kFadePerFrame = 0.02f;
}  // namespace

HelpScreen::HelpScreen(std::shared_ptr<const Bga> help, const Assets& assets, CoinBox& coin_box, int32_t players_in)
    : box(&coin_box), help_bga(std::move(help)), players(players_in) {
    help_player = BgaPlayer(*help_bga, assets, missing);
    hud = CreditHud(assets);
}

void HelpScreen::step() {
    const bool run = steps % 4 == 0;
    ++steps;
    if (run) frame();
}

void HelpScreen::press_center(int player) {
    if (player == 0 || player == 1) pressed[static_cast<size_t>(player)] = true;
}

void HelpScreen::frame() {
    const int32_t t = tick++;
    ++frames;
    if (state == kShowing) {
        if (t >= kShowFrames) {
            state = kFading;
        } else if ((pressed[0] && is_in(0)) || (pressed[1] && is_in(1))) {
            state = kFading;
            sounds.push(8, 1);
        }
    }
    // Cleared on every frame, so a press by a player who is not in, or one during the fade, has no
    // later effect.
    pressed = {false, false};
    // Not an else: the frame that ends the showing already takes the first of about 50 fade steps.
    if (state == kFading) {
        brightness -= kFadePerFrame;
        if (brightness <= 0) state = kFinished;
    }
}

void HelpScreen::draw(DrawList& list) const {
    help_player.draw(list, static_cast<float>(tick), std::max(brightness, 0.0f));
    if (tick >= kHudFromTick) hud.draw(list, *box, CreditHud::kHelp, is_in(0), is_in(1), false, frames, 0);
}

}  // namespace kav
