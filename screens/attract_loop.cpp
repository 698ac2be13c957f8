/*
 * Runs the idle cabinet as a state machine: logo, intro, title, demo and back to the logo, with
 * money cutting straight to the title and a paid press leaving it for kStarted. step works on
 * every fourth call and hands that frame to the current state's function; press_center only marks
 * a press, which the next title frame uses up. Requests to the host wait in events until
 * take_event fetches them. In kDemo and kStarted only the frame counter advances, until the host
 * calls demo_finished.
 */
#include "screens/attract_loop.h"

#include <algorithm>

#include "gameplay/play_field.h"

namespace kav {

namespace {
constexpr int kIntroPictures = 304;
constexpr Color kWhite{1, 1, 1, 1};
}  // namespace

void AttractLoop::request_assets(const Bga& logo, const Bga& title, Assets& assets) {
    request_song_assets(logo, assets);
    request_song_assets(title, assets);
    for (const char* name : {kIntroSheet, "white", "hfont1"}) assets.request_texture("", name);
}

// Both documents are dereferenced here, so neither may be null. Textures are looked up this once;
// a missing sheet or "white" stays zero-sized, which draw tests for.
AttractLoop::AttractLoop(std::shared_ptr<const Bga> logo_document, std::shared_ptr<const Bga> title_document,
                         const Assets& assets, CoinBox& coin_box, const MachineSettings& settings)
    : box(&coin_box),
      attract_sound(settings.demo_sound != 0),
      logo_bga(std::move(logo_document)),
      title_bga(std::move(title_document)) {
    logo = BgaPlayer(*logo_bga, assets, missing);
    title = BgaPlayer(*title_bga, assets, missing);
    hud = CreditHud(assets);
    if (const Texture* t = assets.texture("", kIntroSheet)) intro_sheet = *t;
    if (const Texture* t = assets.texture("", "white")) white = *t;
    if (const Texture* t = assets.texture("", "hfont1")) font = *t;
}

void AttractLoop::step() {
    const bool frame = steps % 4 == 0;
    ++steps;
    if (!frame) return;
    ++frames;
    switch (state) {
        case kLogo: logo_frame(); break;
        case kIntro: intro_frame(); break;
        case kTitle: title_frame(); break;
        default: break;
    }
}

void AttractLoop::press_center(int player) {
    if (state == kTitle && (player == 0 || player == 1)) pressed[static_cast<size_t>(player)] = true;
}

std::optional<int32_t> AttractLoop::take_event() {
    if (events.empty()) return std::nullopt;
    const int32_t event = events.front();
    events.erase(events.begin());
    return event;
}

void AttractLoop::demo_finished() {
    state = kLogo;
    count = 0;
    logo_brightness = 1;
}

// The fade starts at count 364 and reaches black after about 50 frames; the screen then stays
// black until count 424. The return after the change of state matters: falling through with money
// would call enter_title twice and flip title_variant back.
void AttractLoop::logo_frame() {
    const int32_t c = count++;
    if (c >= 364) {
        logo_brightness = std::max(logo_brightness - 0.02f, 0.0f);
        if (c + 1 > 424) {
            has_money() ? enter_title() : enter_intro();
            return;
        }
    }
    if (has_money()) enter_title();
}

void AttractLoop::enter_intro() {
    state = kIntro;
    intro_picture = 0;
    count = 0;
    if (attract_sound) events.push_back(kIntroMusic);
}

// Each picture stays for two frames, so all 304 take 608. Money ends the intro early, and
// kIntroOver is queued either way to match kIntroMusic.
void AttractLoop::intro_frame() {
    bool over = has_money();
    if (!over && count++ >= 1) {
        count = 0;
        over = intro_picture++ >= kIntroPictures - 1;
    }
    if (!over) return;
    if (attract_sound) events.push_back(kIntroOver);
    enter_title();
}

// Two stretches of the title animation take turns: base 960 on the first visit, 0 on the next.
// Ticks run from base + 112 to base + 837 and wrap, so the first visit loops over 1072 to 1797.
void AttractLoop::enter_title() {
    state = kTitle;
    title_base = title_variant ? 0 : 960;
    title_variant = !title_variant;
    title_tick = title_base + 112;
    title_brightness = title_brightness_shown = 1;
    fading = money_seen = false;
    pressed = {false, false};
    started = {false, false};
    start_countdown = 120;
}

void AttractLoop::title_frame() {
    bool idle = false;
    if (has_money()) money_seen = true;
    // Once money has been seen on this visit the title no longer counts as idle, even after the
    // coins are spent.
    if (!box->free_play() && box->coin_count == 0 && !money_seen) {
        if (title_tick - title_base >= 600) fading = true;
        idle = true;
    }
    if (!idle) {
        if (!short_of_credit()) {
            for (size_t p = 0; p < 2; ++p) {
                if (!pressed[p] || started[p]) continue;
                // Tested again for each player because the first may have spent the last credit: 5
                // coins at 5 a credit start one player, and the other's press is dropped.
                if (short_of_credit()) break;
                if (!box->event_mode) box->coin_count -= box->coins_per_credit;
                started[p] = true;
                pressed[p] = false;
                sounds.push(8, 1);
            }
        }
        const int in = (started[0] ? 1 : 0) + (started[1] ? 1 : 0);
        bool go = in == 2;
        if (in == 1) {
            const size_t first = started[0] ? 0 : 1;
            if (short_of_credit()) start_countdown = 0;
            else start_countdown -= 1;
            // The press that started this player was cleared above, so this is a later one, which
            // ends the 120-frame wait for a partner.
            if (pressed[first]) {
                start_countdown = 0;
                sounds.push(8, 1);
            }
            go = start_countdown < 1;
        }
        if (go) {
            events.push_back(kPlayersStarted);
            state = kStarted;
            return;
        }
    }
    pressed = {false, false};
    if (++title_tick - title_base >= 838) title_tick = title_base + 112;
    if (fading) {
        // Copied before the step down, so draw never gets the negative value that ends the fade.
        title_brightness_shown = title_brightness;
        title_brightness -= 0.04f;
        if (title_brightness < 0) {
            demo_index = next_demo;
            next_demo = (next_demo + 1) % 10;
            events.push_back(kStartDemo);
            state = kDemo;
        }
    }
}

void AttractLoop::draw(DrawList& list) const {
    switch (state) {
        case kLogo:
            logo.draw(list, static_cast<float>(count), logo_brightness);
            break;
        case kIntro: {
            if (intro_sheet.width > 0 && intro_sheet.height > 0) {
                // The sheet holds 16 pictures of 160 x 120 to a row: picture 303 is in column 15,
                // row 18, at (2400, 2160).
                const int p = std::min(intro_picture, kIntroPictures - 1);
                const float left = static_cast<float>(160 * (p % 16)), top = static_cast<float>(120 * (p / 16));
                emit_quad(list, intro_sheet, 0, 0, 640, 480, left, top, left + 160, top + 120, kIdentity, kWhite, 0);
            }
            if (white.width > 0 && white.height > 0) {
                // Scan lines: thin opaque black lines over the picture.
                const Color black{0, 0, 0, 1};
                for (int y = 1; y < 480; y += 2) emit_solid(list, white, 0, static_cast<float>(y), 640, 1, black);
                for (int x = 3; x < 640; x += 4) emit_solid(list, white, static_cast<float>(x), 0, 1, 480, black);
            }
            break;
        }
        case kTitle:
            title.draw(list, static_cast<float>(title_tick), title_brightness_shown);
            hud.draw(list, *box, CreditHud::kAttract, started[0], started[1], false, frames, 0);
            hud.draw_text(list, -1, 471, "Feb 28 2000", kWhite, 1);
            break;
        default:
            break;
    }
}

}  // namespace kav
