/*
 * Draws the credit line and the blinking prompts over a screen. The constructor looks up the
 * sprites and both fonts once, and drawing changes nothing in the object, so the blinking depends
 * purely on the frame number the caller passes. draw picks the event mark, the credit text or
 * "FREE PLAY", then adds the prompts that fit the screen and the players who are in.
 * draw_font_text stands outside the class for callers with a font texture of their own.
 */
#include "screens/credit_hud.h"

#include <algorithm>

namespace kav {

namespace {
constexpr Color kWhite{1, 1, 1, 1};
}

CreditHud::CreditHud(const Assets& assets) : quads(resolve_quads(assets, "gamescr.spr", kHudQuadLimit)) {
    if (const Texture* t = assets.texture("", "dec2")) digits = *t;
    if (const Texture* t = assets.texture("", "hfont1")) font = *t;
}

void CreditHud::sprite(DrawList& list, int index, float dx, float dy, Color color) const {
    draw_quad(list, quads, index, dx, dy, color);
}

void CreditHud::sprite_at(DrawList& list, int index, float x, float y) const {
    draw_quad_at(list, quads, index, x, y, kWhite);
}

void CreditHud::credit_text(DrawList& list, const CoinBox& box) const {
    const std::string text = box.text();
    // Half the width of the whole line, a 90-pixel label plus 12 per character, to center it on x
    // = 320. For "1(1/3)" h is 81: the label starts at 239, the text at 329, and the line ends at
    // 401.
    const int h = (12 * static_cast<int>(text.size()) + 90) / 2;
    sprite_at(list, 32, static_cast<float>(320 - h), 428);
    float x = static_cast<float>(410 - h);
    for (char c : text) {
        if (c == '(') {
            sprite_at(list, 31, x, 423);
        } else if (c == ')') {
            sprite_at(list, 29, x, 423);
        } else if (c == '/') {
            sprite_at(list, 30, x, 424);
        } else if (digits.width > 0 && digits.height > 0) {
            // Cells are 16 x 32, sixteen to a row: '7' (55) gives 71, column 7 of row 4, at (112,
            // 128).
            const int n = static_cast<unsigned char>(c) + 16;
            const float left = static_cast<float>(16 * (n % 16)), top = static_cast<float>(32 * (n / 16));
            emit_quad(list, digits, x, 430, 15, 31, left, top, left + 15, top + 31, kIdentity, kWhite, 0);
        }
        x += 12;
    }
}

void CreditHud::draw_text(DrawList& list, float x, float y, std::string_view text, Color color, int mode) const {
    draw_font_text(list, font, x, y, text, color, mode);
}

void draw_font_text(DrawList& list, const Texture& font, float x, float y, std::string_view text, Color color,
                    int mode) {
    if (font.width <= 0 || font.height <= 0 || text.empty()) return;
    const bool small = mode == kSmallFont;
    const float cell_w = static_cast<float>(font.width) / 32.0f;
    // The small font's rows are half as high and ASCII fills the last four of 32: 'A' (65) is
    // column 1 of row 2 in the large font and of row 30 in the small one.
    const float cell_h = static_cast<float>(font.height) / (small ? 32.0f : 16.0f);
    for (char ch : text) {
        // A signed char above 127 would give a negative column.
        const auto c = static_cast<unsigned char>(ch);
        const int column = c % 32;
        const int row = small ? 28 + c / 32 : c / 32;
        const float drop = small && c >= 'a' && c <= 'z' ? 1.0f : 0.0f;
        const float left = column * cell_w, top = row * cell_h;
        emit_quad(list, font, x, y + drop, 8, small ? 8.0f : 16.0f, left, top, left + cell_w, top + cell_h, kIdentity,
                  color, 0);
        x += small ? 7 : 8;
    }
}

void CreditHud::draw(DrawList& list, const CoinBox& box, int screen, bool player1_in, bool player2_in, bool screen_flag,
                     int frame, int font_mode) const {
    const int mode = font_mode != 0 ? font_mode : (screen == kPlay || screen == kDemo ? 2 : 1);
    if (box.event_mode) {
        if (screen != kPlay) sprite(list, 24, 0, 0, kWhite);
    } else if (!box.free_play()) {
        credit_text(list, box);
    } else {
        // The black copy, one pixel right and down, must come first to lie under the white text as
        // its shadow.
        draw_text(list, 321, 428, "FREE PLAY", Color{0, 0, 0, 1}, mode);
        draw_text(list, 320, 427, "FREE PLAY", kWhite, mode);
    }

    // A 60-frame cycle, kept positive for negative frames too. Alpha falls from 0.67 at p = 0 to
    // 0.17 at 15, climbs from 0.2 at 16 to 1 at 40, and stays there.
    const int p = ((frame % 60) + 60) % 60;
    const float alpha = p <= 15 ? 1.0f - static_cast<float>(p + 10) / 30.0f
                                : std::min(static_cast<float>(p - 10) / 30.0f, 1.0f);
    const Color prompt{1, 1, 1, alpha};
    const bool can_start = box.free_play() || box.credits() >= 1 || box.event_mode;
    const bool one_side = player1_in != player2_in;
    if (can_start) {
        if (screen == kAttract || (screen == kSelect && !screen_flag)) {
            if (!player1_in) sprite(list, 28, -40, 90, prompt);
            if (!player2_in) sprite(list, 27, 40, 90, prompt);
        } else if (screen == kSelect && screen_flag && one_side) {
            if (player1_in) sprite(list, 25, 40, 90, prompt);
            else sprite(list, 26, -40, 90, prompt);
        } else if (screen == kPlay && !screen_flag && one_side) {
            sprite(list, player1_in ? 25 : 26, 0, 0, prompt);
        }
    }
    if (box.coin_count == 0 && p >= 16 && !(player1_in && player2_in)) {
        // Moves the sprite to the side of the player who is not in; with nobody in, it keeps its
        // own place.
        const float dx = player1_in ? 180.0f : player2_in ? -180.0f : 0.0f;
        sprite(list, 33, dx, 0, kWhite);
    }
}

}  // namespace kav
