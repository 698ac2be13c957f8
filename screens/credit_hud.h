// The credit display at the bottom of every screen: credits and coins, "FREE PLAY", the event
// mark and the blinking prompts.
#pragma once

#include <string_view>
#include <vector>

#include "base/coin_box.h"
#include "render/assets.h"
#include "render/draw_list.h"
#include "render/resolved_quad.h"

namespace kav {

class CreditHud {
public:
    enum Screen { kAttract = 0, kSelect = 1, kHelp = 2, kPlay = 3, kDemo = 4 };

    std::vector<ResolvedQuad> quads;  // the first 115 quads of "gamescr.spr"
    Texture digits{};                 // "dec2"
    Texture font{};                   // "hfont1"

    CreditHud() = default;
    explicit CreditHud(const Assets& assets);

    void sprite(DrawList& list, int index, float dx, float dy, Color color) const;
    void sprite_at(DrawList& list, int index, float x, float y) const;
    void credit_text(DrawList& list, const CoinBox& box) const;
    // mode 1: the small font (7 pixels a character), mode 2: the large one (8 pixels).
    void draw_text(DrawList& list, float x, float y, std::string_view text, Color color, int mode) const;
    void draw(DrawList& list, const CoinBox& box, int screen, bool player1_in, bool player2_in, bool screen_flag,
              int frame, int font_mode) const;
};

// Text in the machine's font sheet ("hfont1"), the pen starting at (x, y). Mode 1: the small font,
// 8 x 8 glyphs 7 pixels apart; mode 2: the large one, 8 x 16 glyphs 8 pixels apart. Nothing is
// drawn without a font texture.
constexpr int kSmallFont = 1, kLargeFont = 2;
void draw_font_text(DrawList& list, const Texture& font, float x, float y, std::string_view text, Color color,
                    int mode);

}  // namespace kav
