/*
 * Draws pictures and writes text documents that stand in for a game's library, computing them from
 * fixed tables and formulas so that the same key gives the same result on each run. Requests enter
 * through library_picture and library_sprite, which pick a generator by key; the generators start
 * from a blank picture and paint rectangles into it with fill. The HUD sheet and the HUD sprite
 * file share one grid of cells and have to change together. The chart, background and scene
 * functions build JSON for the caller to hand to the engine.
 */
#include "tools/frame-tool/synthetic_library.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "extract/scene_convert.h"
#include "tools/test_content/dancer_figure.h"
#include "tools/test_content/flight_scene.h"

namespace kav::tools {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Paints the half-open rectangle from (x0, y0) up to but not including (x1, y1). It overwrites
// colour and alpha without blending, so later calls cover earlier ones.
void fill(Picture& picture, int x0, int y0, int x1, int y1, Rgb c, uint8_t a = 255) {
    // Clipping keeps the index below inside the buffer; a rectangle wholly outside ends up with no
    // rows or columns and draws nothing.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, picture.width), y1 = std::min(y1, picture.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = a;
        }
    }
}

Picture blank(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    return picture;
}

Rgb scaled(Rgb c, float f) {
    // The clamp comes before the cast because converting an out-of-range float to uint8_t is
    // undefined. Fractions are cut off: 230 at 0.45 gives 103.
    auto s = [f](uint8_t v) { return static_cast<uint8_t>(std::clamp(static_cast<float>(v) * f, 0.0f, 255.0f)); };
    return {s(c.r), s(c.g), s(c.b)};
}

constexpr Rgb kSheetColor[6] = {{230, 60, 60}, {60, 120, 240}, {240, 200, 40}, {200, 200, 200}, {60, 220, 120}, {220, 80, 220}};

// A filled arrow pointing to the cell's top-left corner: a right triangle and a diagonal shaft.
void draw_arrow(Picture& picture, int left, int top, Rgb color) {
    for (int y = 0; y < 69; ++y) {
        for (int x = 0; x < 69; ++x) {
            // The head is the triangle between x = 6, y = 6 and x + y = 79. The shaft is a band
            // reaching 11 pixels to either side of the diagonal; it starts at x + y = 60, inside
            // the head, so the two join without a gap.
            const bool head = x >= 6 && y >= 6 && x + y < 80;
            const bool shaft = x + y >= 60 && x < 62 && y < 62 && std::abs(x - y) < 12;
            if (!head && !shaft) continue;
            // Pixels near the outline are darkened. At (45, 35) the pixel is in the shaft and 10
            // off the diagonal, so it is edge; (40, 40) lies on the diagonal and keeps the full
            // colour.
            const bool edge = x < 10 || y < 10 || (head && x + y > 74) || (shaft && std::abs(x - y) > 8);
            fill(picture, left + x, top + y, left + x + 1, top + y + 1, edge ? scaled(color, 0.45f) : color);
        }
    }
}

// Indexed by digit; bit s switches on bars[s] in draw_digit, so the order of the bars there has to
// match these bits.
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Bars scale with the cell: at 64x64 they are 8 thick and span x from 10 to 54 and y from 8 to 56,
// with the middle at 32. The digit has to be 0 to 9, as it indexes kSegments unchecked.
void draw_digit(Picture& picture, int left, int top, int width, int height, int digit, Rgb color) {
    const int t = std::max(2, width / 8);
    const int x0 = left + width / 6, x1 = left + width - width / 6;
    const int y0 = top + height / 8, ym = top + height / 2, y1 = top + height - height / 8;
    const struct {
        int ax, ay, bx, by;
    } bars[7] = {
        {x0, y0, x1, y0 + t},          // a: top
        {x1 - t, y0, x1, ym},          // b: upper right
        {x1 - t, ym, x1, y1},          // c: lower right
        {x0, y1 - t, x1, y1},          // d: bottom
        {x0, ym, x0 + t, y1},          // e: lower left
        {x0, y0, x0 + t, ym},          // f: upper left
        {x0, ym - t / 2, x1, ym + t - t / 2},  // g: middle
    };
    for (int s = 0; s < 7; ++s) {
        if (kSegments[digit] & (1 << s)) fill(picture, bars[s].ax, bars[s].ay, bars[s].bx, bars[s].by, color);
    }
}

// Where the play draws each HUD quad, by quad number; unlisted quads sit at the top left.
struct HudPlace {
    // Both ends are included, and every quad in a range gets the same place. The ranges in
    // kHudPlaces don't overlap, so a quad matches at most one entry.
    int first, last;  // quad numbers
    int x, y, w, h;
};
constexpr HudPlace kHudPlaces[] = {
    {14, 14, 224, 208, 96, 32},   {15, 15, 320, 208, 96, 32},   // demo label
    {16, 23, 256, 440, 128, 32},                                 // stage labels
    {34, 34, 256, 330, 128, 32},  {35, 35, 416, 330, 128, 32},  {36, 36, 96, 330, 128, 32},  // combo
    {37, 41, 224, 250, 192, 48},  {42, 46, 384, 250, 192, 48},  {47, 51, 64, 250, 192, 48},  // words
    {52, 52, 424, 412, 200, 48},  {53, 53, 16, 412, 200, 48},   // score frames
    {54, 64, 0, 0, 32, 32},                                      // modifier icons
    {65, 70, 80, 12, 80, 24},                                    // battle bar frame
};

// A texture of the synthetic content (the dancer's, the flight's), made RGBA.
std::optional<Picture> content_picture(const std::map<std::string, Image>& textures, std::string_view key) {
    // The map's default ordering can't look up a string_view, hence the temporary string. An
    // unknown key gives nothing, which lets library_picture go on to its next source.
    const auto found = textures.find(std::string(key));
    if (found == textures.end()) return std::nullopt;
    const Image& image = found->second;
    Picture picture = blank(image.width, image.height);
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    const auto channels = static_cast<size_t>(image.channels);
    for (size_t i = 0; i < pixels; ++i) {
        // Channels the image lacks become 255, so a three-channel picture comes out opaque.
        for (size_t c = 0; c < 4; ++c) picture.rgba[i * 4 + c] = c < channels ? image.pixels[i * channels + c] : 255;
    }
    return picture;
}

}  // namespace

Picture solid_picture(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Picture picture = blank(width, height);
    fill(picture, 0, 0, width, height, {r, g, b}, a);
    return picture;
}

Picture arrow_sheet(int sheet) {
    Picture picture = blank(210, 210);
    const Rgb color = kSheetColor[std::clamp(sheet, 1, 6) - 1];
    for (int frame = 0; frame < 9; ++frame) {
        // Frame 5 goes to column 2, row 1, at (140, 70), with brightness 0.85; the factor runs
        // from 0.6 to 1.0, so it never brightens past the sheet's colour.
        draw_arrow(picture, frame % 3 * 70, frame / 3 * 70, scaled(color, 0.6f + 0.05f * static_cast<float>(frame)));
    }
    return picture;
}

Picture digit_sheet(int cell_width, int cell_height, int per_row) {
    // Rounds up so that the last, partly filled row is kept: 4 per row gives 13 / 4 = 3 rows, 8
    // per row gives 17 / 8 = 2. per_row must be at least 1.
    const int rows = (10 + per_row - 1) / per_row;
    Picture picture = blank(cell_width * per_row, cell_height * rows);
    for (int d = 0; d < 10; ++d) {
        draw_digit(picture, d % per_row * cell_width, d / per_row * cell_height, cell_width, cell_height, d, {255, 240, 120});
    }
    return picture;
}

Picture hud_sheet() {
    Picture picture = blank(512, 512);
    for (int quad = 0; quad < 115; ++quad) {
        // Eight cells fill the 512 pixel width, and the last one, quad 114, starts at (128, 448),
        // so all 115 fit. hud_sprite_file repeats this arithmetic for its texture coordinates.
        const int x = quad % 8 * 64, y = quad / 8 * 32;
        // The product is taken before the remainder, so each channel lies between 80 and 249 and
        // fits a byte. Quad 10 gets 110, 160, 230.
        const Rgb color = {static_cast<uint8_t>(80 + quad * 37 % 170), static_cast<uint8_t>(80 + quad * 59 % 170),
                           static_cast<uint8_t>(80 + quad * 83 % 170)};
        fill(picture, x, y, x + 64, y + 32, scaled(color, 0.5f));
        fill(picture, x + 3, y + 3, x + 61, y + 29, color);
    }
    return picture;
}

// Writes one line per quad: texture name, position and size on screen, then the left, top, right
// and bottom of its cell in the texture. Quad 14 becomes "T hud.tga 224 208 96 32 384 32 448 64".
// No line carries its quad number, so the order of the lines has to stay.
std::string hud_sprite_file() {
    std::string text;
    char line[160];
    for (int quad = 0; quad < 115; ++quad) {
        int x = 0, y = 0, w = 64, h = 32;
        for (const HudPlace& place : kHudPlaces) {
            if (quad >= place.first && quad <= place.last) x = place.x, y = place.y, w = place.w, h = place.h;
        }
        if (quad >= 71 && quad <= 74) {
            // Life bars: 71/73 player 2, 72/74 player 1; fills are the lower half of "hudlife".
            const bool fill_quad = quad <= 72;
            // Odd quads belong to player 2 and start at x 352, even ones at 32. Quad 71 is thus a
            // fill at (352, 14) cut from texture rows 16 to 28, and quad 73 a frame at (352, 10)
            // cut from rows 0 to 16.
            const bool player2 = quad % 2 == 1;
            std::snprintf(line, sizeof line, "T hudlife.tga %d %d %d %d 0 %d 256 %d\n", player2 ? 352 : 32,
                          fill_quad ? 14 : 10, fill_quad ? 254 : 256, fill_quad ? 12 : 20, fill_quad ? 16 : 0,
                          fill_quad ? 28 : 16);
        } else {
            std::snprintf(line, sizeof line, "T hud.tga %d %d %d %d %d %d %d %d\n", x, y, w, h, quad % 8 * 64,
                          quad / 8 * 32, quad % 8 * 64 + 64, quad / 8 * 32 + 32);
        }
        text += line;
    }
    return text;
}

// Tries the fixed names first, then the dancer's textures, then the flight's, and last the plain
// white and the scoped keys. A key that matches nothing and has no slash gives nothing, which
// answer_asset_requests reports as missing.
std::optional<Picture> library_picture(std::string_view key) {
    for (int sheet = 1; sheet <= 6; ++sheet) {
        char name[24];
        std::snprintf(name, sizeof name, "arrow%02d", sheet);
        if (key == name) return arrow_sheet(sheet);
    }
    if (key == "dec4") return digit_sheet(64, 64, 4);
    if (key == "dec2") return digit_sheet(32, 39, 8);
    if (key == "hud") return hud_sheet();
    if (key == "hudlife") {
        Picture picture = blank(256, 32);
        fill(picture, 0, 0, 256, 16, {40, 40, 60});
        fill(picture, 0, 16, 256, 32, {90, 230, 255});
        return picture;
    }
    if (key == "level") return solid_picture(128, 32, 200, 120, 40);
    // Static, so the figure is generated only once, on the first key that gets this far; the
    // flight's textures below wait likewise for a key the dancer doesn't have.
    static const std::map<std::string, Image> dancer = test_content::dancer_figure().textures;
    if (std::optional<Picture> picture = content_picture(dancer, key)) return picture;
    static const std::map<std::string, Image> flight = test_content::flight_scene().textures;
    if (std::optional<Picture> picture = content_picture(flight, key)) return picture;
    if (key == "white") return solid_picture(1, 1, 255, 255, 255);
    if (key.find('/') == std::string_view::npos) return std::nullopt;

    uint32_t hash = 2166136261u;
    // An FNV-1a hash, whose low three bytes become the colour. The cast keeps a negative char from
    // being sign-extended, and the unsigned product wraps by definition.
    for (char c : key) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    const Rgb color = {static_cast<uint8_t>(hash), static_cast<uint8_t>(hash >> 8), static_cast<uint8_t>(hash >> 16)};
    Picture picture = blank(128, 128);
    for (int cell = 0; cell < 64; ++cell) {
        const int x = cell % 8 * 16, y = cell / 8 * 16;
        // Cells whose column and row add up to an odd number get the full colour: cell 1 is
        // bright, while cell 9, at column 1 and row 1, is dark.
        fill(picture, x, y, x + 16, y + 16, (cell % 8 + cell / 8) % 2 ? color : scaled(color, 0.4f));
    }
    return picture;
}

std::optional<std::string> library_sprite(std::string_view key) {
    if (key == "gamescr") return hud_sprite_file();
    return std::nullopt;
}

std::string synthetic_chart(int rows) {
    static const char* kPads[5] = {"10000", "01000", "00100", "00010", "00001"};
    const double bpm = 150, rows_per_beat = 4;
    // 60 / (150 * 4) gives 0.1 s per row. The tempo, rows per beat and first row time are written
    // again as literals in the JSON below, so a change has to be made in both places.
    const double row_seconds = 60.0 / (bpm * rows_per_beat);
    const double first = 0.035;
    std::string out = "{\"source\":\"synth.stf\",\"bpm\":150,\"rows_per_beat\":4,\"cd_track\":1,\"strt\":0,"
                      "\"first_row_time_s\":0.035,\"row_seconds\":" + std::to_string(row_seconds) + ",\"steps\":[";
    char step[192];
    for (int i = 0; i < rows; ++i) {
        // Steps are four rows, one beat, apart: step 0 is row 8 at 0.835 s, step 1 is row 12 at
        // 1.235 s. The right pad runs two panels ahead of the left, wrapping round, so step 3 has
        // "00010" left and "10000" right. With no rows the list stays empty but the JSON is still
        // closed.
        const int row = 8 + i * 4;
        std::snprintf(step, sizeof step, "%s{\"row\":%d,\"time_s\":%.17g,\"pad_left\":\"%s\",\"pad_right\":\"%s\",\"extra\":\"000\"}",
                      i ? "," : "", row, row * row_seconds + first, kPads[i % 5], kPads[(i + 2) % 5]);
        out += step;
    }
    return out + "]}";
}

std::string synthetic_song_bga() {
    // Ten minutes of ticks (1/60 s): the picture grows and turns once a minute about its centre.
    std::string keys;
    char key[256];
    for (int minute = 0; minute <= 10; ++minute) {
        // Minute 1 gives tick 3600, scale 3.5 and rotation 360. Rotation keeps adding up instead
        // of returning to 0, so that each key lies a full turn past the last. The pivot of 64 is
        // the middle of the 128 pixel checkerboard.
        std::snprintf(key, sizeof key,
                      "%s{\"tick\":%d,\"x\":256,\"y\":176,\"pivot_x\":64,\"pivot_y\":64,\"scale\":%s,\"rotation\":%d,"
                      "\"red\":0.8,\"green\":0.8,\"blue\":0.8,\"alpha\":1,\"visible\":1}",
                      minute ? "," : "", minute * 3600, minute % 2 ? "3.5" : "2.5", minute * 360);
        keys += key;
    }
    return "{\"source\":\"synth\",\"strt\":0,\"layers\":[{\"index\":0,\"name\":\"floor.ptx\",\"keys\":[" + keys + "]}]}";
}

std::string synthetic_scene_document() {
    // A local copy, so its parts can be moved into the converter. The textures aren't passed on;
    // library_picture serves them from its own copy of the scene.
    test_content::FlightScene flight = test_content::flight_scene();
    return extract::scene_to_json({std::move(flight.models), std::move(flight.camera), std::move(flight.materials),
                                   test_content::kFlightScale});
}

}  // namespace kav::tools
