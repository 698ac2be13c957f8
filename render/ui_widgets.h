// Drawing routines of the desktop edition's own screens: rectangles, rounded rectangles, panels,
// shapes, text and buttons, all from the UI atlas (render/ui_atlas.h) in the 640x480 game space.
// They keep no state; every quad uses the identity matrix and no rotation unless stated. An atlas
// texture without a size (no graphics context) draws nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "render/draw_list.h"
#include "render/ui_atlas.h"

namespace kav::ui {

struct Box {
    float x, y, w, h;  // left, top, width, height in game pixels

    Box inset(float by) const { return {x + by, y + by, w - 2 * by, h - 2 * by}; }
    // Left and top edges belong to the box, right and bottom edges do not.
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

inline constexpr Box kScreen = {0, 0, 640, 480};  // the whole game space

enum class Shape : int32_t { kArrow = 0, kRing = 1 };

// The screens' palette.
inline constexpr Color kYellow = {1.0f, 0.812f, 0.2f, 1.0f};
inline constexpr Color kRed = {0.898f, 0.282f, 0.302f, 1.0f};
inline constexpr Color kBlue = {0.286f, 0.706f, 1.0f, 1.0f};
inline constexpr Color kBackground = {0.09f, 0.082f, 0.157f, 1.0f};
inline constexpr Color kPanelFill = {0.133f, 0.122f, 0.227f, 1.0f};
inline constexpr Color kBorder = {0.208f, 0.184f, 0.349f, 1.0f};
inline constexpr Color kLight = {0.925f, 0.914f, 0.969f, 1.0f};
inline constexpr Color kMuted = {0.655f, 0.631f, 0.769f, 1.0f};
inline constexpr Color kWarning = {1.0f, 0.541f, 0.361f, 1.0f};
inline constexpr Color kDark = {0.031f, 0.071f, 0.11f, 1.0f};

// A solid rectangle.
void fill(DrawList& list, const Texture& atlas, Box box, Color color);
// A rectangle with quarter-disc corners of min(radius, w / 2, h / 2) pixels.
void rounded(DrawList& list, const Texture& atlas, Box box, float radius, Color color);
// A filled rounded rectangle with a 1-pixel border.
void panel(DrawList& list, const Texture& atlas, Box box, float radius, Color fill_color, Color border);
// The arrow (pointing to the top-left corner) or the ring over the box, turned by `rotation`
// quarter turns counter-clockwise.
void shape(DrawList& list, const Texture& atlas, Shape which, Box box, Color color, int32_t rotation);

struct TextWidth {
    float width;           // game pixels
    int32_t nominal_size;  // of the font the text is drawn in
};
// Texts below size 20 use the body font; from 20 on the display font when it has every
// character, else the body font. Two-byte UTF-8 sequences are decoded; characters without a
// glyph are skipped without advancing.
TextWidth text_width(std::string_view text, float size);
// Text whose pen starts at x, vertically centred on y.
void text(DrawList& list, const Texture& atlas, float x, float y, float size, std::string_view text, Color color);
void text_centered(DrawList& list, const Texture& atlas, Box box, float size, std::string_view text, Color color);
// Text ending at x.
void text_right(DrawList& list, const Texture& atlas, float x, float y, float size, std::string_view text, Color color);
// A button with its label centred at size 14; a primary button is blue.
void button(DrawList& list, const Texture& atlas, Box box, std::string_view label, bool primary, bool enabled);

}  // namespace kav::ui
