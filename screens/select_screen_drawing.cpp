// How the select screen shows its state: which tick of which of its three animations, or which
// layer group of them, where and how bright.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "gameplay/play_bits.h"
#include "screens/select_screen.h"

namespace kav {

namespace {

// Start ticks in the second animation, indexed by mode: the clip that plays when the mode screen
// is left and, backwards, when the songs appear.
constexpr std::array<int32_t, 5> kModeLeaveClip = {960, 1110, 1260, 1410, 1560};
constexpr std::array<int32_t, 5> kModeOverlayClip = {0, 150, 300, 450, 600};
// Start ticks in the first animation for two players and for one. Entries 2 and 4 of the first
// table agree because both modes sit in the down-left corner.
constexpr std::array<int32_t, 5> kModeClipCouple = {1260, 1440, 1620, 1800, 1620};
constexpr std::array<int32_t, 5> kModeClipSingle = {60, 240, 420, 600, 600};
constexpr std::array<std::array<float, 2>, 4> kModeCornerOffset = {{{0, 0}, {353, 0}, {0, 229}, {353, 229}}};
constexpr std::array<std::array<float, 2>, 4> kSlotPos = {{{143, 142}, {494, 142}, {143, 372}, {494, 372}}};
constexpr int32_t kLevelMarkGroup = 39;
// Degrees to radians as the game computes it, with pi taken as 3.1416.
constexpr double kDegrees = 0.01745333333333334;
constexpr Color kWhite{1, 1, 1, 1};

// Slots run up-left, up-right, down-left, down-right, so the even ones form the left column.
bool left_slot(size_t slot) { return slot == 0 || slot == 2; }

float tick_of(int32_t t) { return static_cast<float>(t); }

}  // namespace

void SelectScreen::draw(DrawList& list) const {
    if (state == kModeScreen) {
        draw_mode_screen(list);
    } else if (state == kSongChoice) {
        // Nothing is drawn in kChosen, the wait between the end of the song choice and the arrival
        // of the title textures.
        draw_song_choice(list);
    } else if (state == kTitleShown || state == kDone) {
        for (const TitlePiece& piece : title_quads) {
            if (piece.texture.width <= 0 || piece.texture.height <= 0) continue;
            emit_quad(list, piece.texture, piece.x, piece.y, piece.width, piece.height, piece.left, piece.top, piece.right,
                      piece.bottom, kIdentity, kWhite, 0);
        }
    }
}

void SelectScreen::draw_mode_screen(DrawList& list) const {
    const int32_t pf = phase_frames;
    if (mode_phase == kModeAppearing) return;
    if (mode_phase == kModeChosen) {
        const int32_t leave = kModeLeaveClip[static_cast<size_t>(std::clamp(cursor, 0, 4))];
        // `phase_frames` rises by 2 a frame here. Up to 59 the leaving clip is held on its first
        // tick under two other clips; from 60 it runs on from that same tick, so there is no jump.
        if (pf > 59) {
            sel2_player.draw(list, tick_of(pf + leave - 60), 1);
        } else {
            sel2_player.draw(list, tick_of(leave), 1);
            sel2_player.draw(list, tick_of(pf + 1860), 1);
            sel1_player.draw(list, tick_of(pf + 840), 1);
        }
        return;
    }
    if (cursor > 4) {
        sel2_player.draw(list, tick_of(750 + pf % 90), 1);
        sel1_player.draw(list, tick_of(both_in() ? 1200 : 0), 1);
        sel2_player.draw(list, tick_of(1680 + anim % 45), 1);
    } else {
        const size_t c = static_cast<size_t>(cursor);
        sel2_player.draw(list, tick_of(kModeOverlayClip[c] + pf % 90), 1);
        sel1_player.draw(list, tick_of((both_in() ? kModeClipCouple : kModeClipSingle)[c] + pf % 120), 1);
        // Mode 4 has no corner of its own and borrows that of mode 2, since down-left picks
        // either.
        const auto& corner = kModeCornerOffset[cursor == 4 ? 2 : c];
        for (int32_t group = 21; group <= 25; ++group) {
            sel1_player.draw_layer(list, group, tick_of(pf % 120 + 60), 1, corner[0], corner[1]);
        }
        sel2_player.draw(list, tick_of(1755 + anim % 35), 1);
    }
    draw_timer(list);
    draw_credits(list, cursor == 2);
    draw_icons(list);
}

void SelectScreen::draw_song_choice(DrawList& list) const {
    const int32_t mode = session->mode;
    // The clip tables have five entries, so modes 5 to 7 are mapped to one of them: 5 looks like
    // 3, while 6 and 7 look like 1.
    const int32_t v = mode == 6 || mode == 7 ? 1 : mode == 5 ? 3 : std::clamp(mode, 0, 4);
    const int32_t d = anim, pf = phase_frames;
    // Half speed, looping over 90 ticks: a counter of 179 gives 89, 180 gives 0 and 200 gives 10.
    const int32_t e = d / 2 - (d / 180) * 90;
    const size_t vi = static_cast<size_t>(v);
    if (music_phase == kBrowsing) {
        draw_catalogue(list, v);
        return;
    }
    if (music_phase == kSongsAppearing) {
        const float f = static_cast<float>(d) / 42.0f;
        // Runs the leaving clip backwards from 85 ticks after its start, one past the last tick
        // the mode screen shows, so the two screens join smoothly.
        sel2_player.draw(list, tick_of(kModeLeaveClip[vi] - 2 * d + 85), f);
        for (size_t k = 0; k < 4; ++k) {
            // The columns come in from both sides and would be at rest at d = 42: 420 - 277 = 143
            // and 914 - 420 = 494. The brightness would reach 1 at the same value.
            const float x = static_cast<float>(left_slot(k) ? 10 * d - 277 : 914 - 10 * d);
            draw_banner(list, k, 0, x, kSlotPos[k][1], f);
        }
        sel2_player.draw(list, tick_of(d + 1930), f);
        return;
    }
    if (music_phase == kSongChosen) {
        const float f = static_cast<float>(30 - pf) / 30.0f;
        sel2_player.draw(list, tick_of(e + kModeOverlayClip[vi]), f);
        // The choice is the slot under the cursor; `chosen_slot` is only set once this phase ends.
        const size_t c = static_cast<size_t>(std::clamp(cursor, 0, 3));
        // Blends the slot's position with the screen's center, 320 by 240, as the phase goes on.
        // For slot 0 at pf = 15, x is (14 * 143 + 320 * 15) / 30, about 226.7.
        const float x = (static_cast<float>(29 - pf) * kSlotPos[c][0] + 320.0f * static_cast<float>(pf)) / 30.0f;
        const float y = (static_cast<float>(29 - pf) * kSlotPos[c][1] + 240.0f * static_cast<float>(pf)) / 30.0f;
        draw_banner(list, c, tick_of(pf + 60), x, y, 1);
        for (size_t k = 0; k < 4; ++k) {
            if (k == c) continue;
            // The other banners move outward by 20 a frame, away from the chosen one, while they
            // fade.
            const float slid = kSlotPos[k][0] + (left_slot(k) ? -20.0f : 20.0f) * static_cast<float>(pf);
            draw_banner(list, k, 0, slid, kSlotPos[k][1], f);
        }
        return;
    }
    sel2_player.draw(list, tick_of(e + kModeOverlayClip[vi]), 1);
    for (size_t k = 0; k < 4; ++k) draw_banner(list, k, 0, kSlotPos[k][0], kSlotPos[k][1], 1);
    if (cursor >= 0 && cursor <= 3) {
        const auto& corner = kModeCornerOffset[static_cast<size_t>(cursor)];
        for (int32_t group = 41; group <= 45; ++group) {
            sel2_player.draw_layer(list, group, tick_of(pf % 120 + 2400), 1, corner[0], corner[1]);
        }
        sel2_player.draw(list, tick_of(2167 + d % 35), 1);
    } else {
        sel2_player.draw(list, tick_of(2100 + d % 45), 1);
    }
    draw_level_marks(list, 4);
    draw_timer(list);
    draw_icons(list);
    draw_credits(list, mode == 2);
}

void SelectScreen::draw_catalogue(DrawList& list, int32_t v) const {
    const int32_t d = anim, pf = phase_frames;
    sel2_player.draw(list, tick_of(d / 2 + kModeOverlayClip[static_cast<size_t>(v)] - (d / 180) * 90), 1);
    // In modes 6 and 7 these are the groups for which chart_name() picks the "_db" chart.
    if (browse_group == 1 || browse_group == 3) hud.sprite_at(list, 59, 303, 180);
    if (cursor == kNothing) {
        if (pf > 29) {
            draw_banner(list, 0, 0, 143, 142, 1);
            draw_banner(list, 1, 0, 494, 142, 1);
            sel2_player.draw(list, 2640, 1);
            draw_level_marks(list, 2);
        } else if (browse_dir == kBack || browse_dir == kForward) {
            const bool back = browse_dir == kBack;
            sel2_player.draw(list, tick_of((back ? 2640 : 2670) + pf), 1);
            // At 23 a frame a page needs 30 frames: 690 - 547 = 143 and 833 - 690 = 143, the
            // resting place of slot 0. These numbers, the limit of 29 above and the settling test
            // in end_song_frame() must change together.
            const float s = static_cast<float>(23 * pf);
            draw_banner(list, 0, 0, back ? s - 547 : 833 - s, 142, 1);
            // Slots 2 and 3 hold the page that browse() moved aside; it leaves from the resting
            // places at the same speed as the new one enters.
            draw_banner(list, 2, 0, back ? 143 + s : 143 - s, 142, 1);
            draw_banner(list, 1, 0, back ? s - 196 : 1184 - s, 142, 1);
            draw_banner(list, 3, 0, back ? 494 + s : 494 - s, 142, 1);
        }
        sel2_player.draw(list, tick_of(2100 + d % 45), 1);
    } else if (cursor == 0 || cursor == 1) {
        draw_banner(list, 0, 0, 143, 142, 1);
        draw_banner(list, 1, 0, 494, 142, 1);
        const auto& corner = kModeCornerOffset[static_cast<size_t>(cursor)];
        for (int32_t group = 41; group <= 45; ++group) {
            sel2_player.draw_layer(list, group, tick_of(pf % 120 + 2400), 1, corner[0], corner[1]);
        }
        sel2_player.draw(list, 2640, 1);
        sel2_player.draw(list, tick_of(2167 + d % 35), 1);
        draw_level_marks(list, 2);
    }
    draw_timer(list);
    draw_icons(list);
    draw_credits(list, false);
}

void SelectScreen::draw_banner(DrawList& list, size_t slot, float tick, float x, float y, float brightness) const {
    // The track number doubles as the layer group of the song's banner; an empty slot draws group
    // 0.
    const int32_t track = slots[slot].valid ? slots[slot].song.track : 0;
    cdsel_player.draw_layer(list, track, tick, brightness, x, y);
}

void SelectScreen::draw_level_marks(DrawList& list, size_t count) const {
    for (size_t k = 0; k < count && k < slots.size(); ++k) {
        const int32_t a = slots[k].valid ? slots[k].song.level : 0;
        // Levels outside 1 to 8 get no marks, and neither does an empty slot.
        if (a < 1 || a > 8) continue;
        for (int32_t j = 0; j < a; ++j) {
            // Spreads the marks 4 degrees apart, evenly about the horizontal: level 3 gives -4, 0
            // and 4 degrees, level 2 gives -2 and 2.
            const double theta = static_cast<double>(2 + 4 * j - 2 * a) * kDegrees;
            const double dx = 120.0 * std::cos(theta);
            // The marks lie on an ellipse of half-axes 120 and 240. Mirroring it for the right
            // column puts them on the side facing the middle of the screen.
            const float x = static_cast<float>(kSlotPos[k][0] + (left_slot(k) ? dx : -dx));
            const float y = static_cast<float>(kSlotPos[k][1] + 240.0 * std::sin(theta));
            cdsel_player.draw_layer(list, kLevelMarkGroup, tick_of(phase_frames % 30), 1, x, y);
        }
    }
}

void SelectScreen::draw_timer(DrawList& list) const {
    for (int quad = 10; quad <= 13; ++quad) hud.sprite(list, quad, 455, 18, kWhite);
    // The remainder keeps the value to two digits, and each digit's value is also its sprite
    // number: 57 draws sprites 5 and 7.
    const int32_t t = seconds % 99;
    hud.sprite(list, std::abs(t / 10), 567, 11, kWhite);
    hud.sprite(list, std::abs(t % 10), 599, 11, kWhite);
}

void SelectScreen::draw_icons(DrawList& list) const {
    struct Icon {
        int32_t bits;
        int quad;
        float y;
    };
    static constexpr Icon kIcons[] = {{kModSpeed, 60, 190},       {kModFade, 61, 225},   {kModHalfTurn, 62, 260},
                                      {kModCopy, 63, 295},        {kModMirror, 57, 330}, {kModRandom, 55, 365},
                                      {kModDoubleTwins, 54, 400}, {kModFirstRowOnly, 56, 435}};
    for (size_t p = 0; p < 2; ++p) {
        const int32_t word = session->modifiers[p];
        for (const Icon& icon : kIcons) {
            // The speed entry tests the whole field, so one icon stands for any speed set. Each
            // modifier has a fixed row, so the icons do not move when others are switched on or
            // off.
            if (word & icon.bits) hud.sprite_at(list, icon.quad, p == 0 ? 8.0f : 597.0f, icon.y);
        }
    }
}

void SelectScreen::draw_credits(DrawList& list, bool screen_flag) const {
    hud.draw(list, *box, CreditHud::kSelect, is_in(0), is_in(1), screen_flag, frames, font_mode());
}

}  // namespace kav
