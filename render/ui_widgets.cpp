/*
 * Turns rectangles, rounded boxes, shapes and text into textured quads of the draw list, all cut
 * from one atlas. The drawing routines end in quad, which drops boxes without area, so callers may
 * pass on sizes that come out zero or negative. Text is walked once to choose or measure a font
 * and again to place glyphs. Measuring and drawing share the decoder, the font choice and the
 * glyph lookup, which keeps centred and right-aligned text in line with what is drawn.
 */
#include "render/ui_widgets.h"

#include <algorithm>

namespace kav::ui {
namespace {

constexpr float kDisplayFromSize = 20;     // smaller texts always use the body font
constexpr float kBaselineShare = 0.364f;   // baseline below the text's centre, in text sizes
constexpr float kButtonTextSize = 14;
constexpr float kButtonRadius = 3;

// The atlas's sources: the inside of the filled square, and the filled disc's quarters.
constexpr Box kSolid = {kSquareColumn + 8, kShapeTop + 8, 8, 8};
constexpr float kHalfDisc = kShapeCell / 2.0f;

const Glyph* find_glyph(const Font& font, uint16_t code) {
    for (const Glyph& g : font.glyphs) {
        if (g.code == code) return &g;
    }
    return nullptr;
}

// Calls `each` with every character code of the text: a two-byte UTF-8 sequence is one code,
// every other byte a code of its own.
template <typename Each>
void for_each_code(std::string_view text, Each each) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if ((byte & 0xe0) == 0xc0 && i + 1 < text.size()) {
            const auto next = static_cast<uint8_t>(text[++i]);
            // Joins the low five bits of the lead byte to the low six of the next: for c3 a9, 195
            // * 64 % 2048 = 192 and 169 % 64 = 41, giving 233. A lead byte that ends the text has
            // no partner and goes out alone below.
            each(static_cast<uint16_t>(((byte * 64) % 2048) | (next % 64)));
        } else {
            each(byte);
        }
    }
}

// One character missing from the display font moves the whole text to the body font, so a string
// never mixes fonts. An empty text of size 20 or more gets the display font, as nothing is
// missing.
const Font& font_for(std::string_view text, float size) {
    if (size < kDisplayFromSize) return kBody;
    bool all = true;
    for_each_code(text, [&](uint16_t code) { all = all && find_glyph(kDisplay, code) != nullptr; });
    return all ? kDisplay : kBody;
}

// The width in pixels at the font's nominal size; callers scale it. Advances are stored in 256ths
// of a pixel, so 2560 adds 10.
float advance_sum(const Font& font, std::string_view text) {
    float sum = 0;
    for_each_code(text, [&](uint16_t code) {
        if (const Glyph* g = find_glyph(font, code)) sum += static_cast<float>(g->advance) / 256.0f;
    });
    return sum;
}

void quad(DrawList& list, const Texture& atlas, Box box, Box source, Color color, int32_t rotation = 0) {
    if (box.w <= 0 || box.h <= 0 || atlas.width <= 0 || atlas.height <= 0) return;
    emit_quad(list, atlas, box.x, box.y, box.w, box.h, source.x, source.y, source.x + source.w, source.y + source.h,
              kIdentity, color, rotation);
}

}  // namespace

void fill(DrawList& list, const Texture& atlas, Box box, Color color) { quad(list, atlas, box, kSolid, color); }

void rounded(DrawList& list, const Texture& atlas, Box box, float radius, Color color) {
    // At most half of either side, so opposite corners cannot overlap, and at least 0 for a box
    // inset past its middle. A 10x4 box with radius 3 gets r = 2: the top and bottom strips are
    // 6x2 and the middle one, 0 high, is dropped by quad.
    const float r = std::max(std::min(box.h / 2, std::min(box.w / 2, radius)), 0.0f);
    const float left = kDiscColumn, top = kShapeTop, h = kHalfDisc;
    // The four corners and three strips meet without overlapping, so a translucent colour is
    // blended only once at any point.
    quad(list, atlas, {box.x, box.y, r, r}, {left, top, h, h}, color);
    quad(list, atlas, {box.x + box.w - r, box.y, r, r}, {left + h, top, h, h}, color);
    quad(list, atlas, {box.x, box.y + box.h - r, r, r}, {left, top + h, h, h}, color);
    quad(list, atlas, {box.x + box.w - r, box.y + box.h - r, r, r}, {left + h, top + h, h, h}, color);
    quad(list, atlas, {box.x + r, box.y, box.w - 2 * r, r}, kSolid, color);
    quad(list, atlas, {box.x + r, box.y + box.h - r, box.w - 2 * r, r}, kSolid, color);
    quad(list, atlas, {box.x, box.y + r, box.w, box.h - 2 * r}, kSolid, color);
}

void panel(DrawList& list, const Texture& atlas, Box box, float radius, Color fill_color, Color border) {
    // The border is a full shape beneath the fill, not an outline, so it shows through a
    // translucent fill. Taking 1 off the radius as well keeps both corner arcs around the same
    // centre.
    rounded(list, atlas, box, radius, border);
    rounded(list, atlas, box.inset(1), std::max(radius - 1, 0.0f), fill_color);
}

void shape(DrawList& list, const Texture& atlas, Shape which, Box box, Color color, int32_t rotation) {
    const float column = which == Shape::kRing ? kRingColumn : kArrowColumn;
    quad(list, atlas, box, {column, kShapeTop, kShapeCell, kShapeCell}, color, rotation);
}

TextWidth text_width(std::string_view text, float size) {
    const Font& font = font_for(text, size);
    return {advance_sum(font, text) * size / static_cast<float>(font.nominal_size), font.nominal_size};
}

void text(DrawList& list, const Texture& atlas, float x, float y, float size, std::string_view text, Color color) {
    const Font& font = font_for(text, size);
    if (text.empty() || font.glyphs.empty()) return;
    const float t = size / static_cast<float>(font.nominal_size);
    // At size 20 the baseline lies 7.28 pixels below y.
    const float baseline = y + kBaselineShare * size;
    float pen = x;
    for_each_code(text, [&](uint16_t code) {
        const Glyph* g = find_glyph(font, code);
        if (!g) return;
        // A glyph without a picture, such as a space may be, draws nothing but still moves the
        // pen.
        if (g->width > 0 && g->height > 0) {
            quad(list, atlas, {pen + g->x_offset * t, baseline + g->y_offset * t, g->width * t, g->height * t},
                 {static_cast<float>(g->atlas_x), static_cast<float>(g->atlas_y), static_cast<float>(g->width),
                  static_cast<float>(g->height)},
                 color);
        }
        pen += static_cast<float>(g->advance) / 256.0f * t;
    });
}

void text_centered(DrawList& list, const Texture& atlas, Box box, float size, std::string_view text, Color color) {
    // The ui:: prefix is needed because the parameter named text hides the function.
    ui::text(list, atlas, box.x + (box.w - text_width(text, size).width) / 2, box.y + box.h / 2, size, text, color);
}

void text_right(DrawList& list, const Texture& atlas, float x, float y, float size, std::string_view text, Color color) {
    ui::text(list, atlas, x - text_width(text, size).width, y, size, text, color);
}

void button(DrawList& list, const Texture& atlas, Box box, std::string_view label, bool primary, bool enabled) {
    Color label_color = kLight;
    if (primary && enabled) {
        rounded(list, atlas, box, kButtonRadius, kBlue);
        label_color = kDark;
    } else {
        // A disabled primary button lands here too and looks the same as any other disabled one.
        rounded(list, atlas, box, kButtonRadius, kBorder);
        rounded(list, atlas, box.inset(1), kButtonRadius - 1, enabled ? kPanelFill : kBackground);
        if (!enabled) label_color = kBorder;
    }
    // Measures with the body font directly, which matches what ui::text picks only while
    // kButtonTextSize stays below kDisplayFromSize.
    const float width = advance_sum(kBody, label) * kButtonTextSize / static_cast<float>(kBody.nominal_size);
    ui::text(list, atlas, box.x + (box.w - width) / 2, box.y + box.h / 2, kButtonTextSize, label, label_color);
}

}  // namespace kav::ui
