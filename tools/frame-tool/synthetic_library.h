// A synthetic library for looking at plays without the game's content: every picture a play
// asks for, drawn procedurally (arrow sheets, the HUD sprite sheet and its sprite file, digit
// sheets, flat pictures for background animations, the dancer's and the flight's textures),
// plus a chart, background documents and a flight scene document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kav::tools {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom
};

Picture solid_picture(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

// Sheet 1 to 6 ("arrow01" ...): three 69x69 cells per row at a pitch of 70, each an arrow
// pointing up-left in the sheet's colour, lighter with the frame number.
Picture arrow_sheet(int sheet);
// Digits 0-9 as seven-segment figures, `per_row` cells of the given size per row.
Picture digit_sheet(int cell_width, int cell_height, int per_row);
// The texture the HUD sprite file cuts its 115 quads from: a 64x32 cell per quad.
Picture hud_sheet();
// The HUD sprite file ("gamescr.spr"), 115 quads, most from "hud.tga", the life bars from
// "hudlife.tga".
std::string hud_sprite_file();

// The picture the synthetic library holds under a texture key, or nothing. Keys with a scope
// (a background animation's pictures) get a checkerboard coloured by the key.
std::optional<Picture> library_picture(std::string_view key);
// The sprite file under a key: only "gamescr".
std::optional<std::string> library_sprite(std::string_view key);

// A chart of `rows` steps at 150 bpm for both pads, one every beat from row 8 on.
std::string synthetic_chart(int rows);
// A background animation in the scope "synth": a slowly turning checkerboard behind the field.
std::string synthetic_song_bga();
// The synthetic flight (tools/test_content/flight_scene.h) converted from its raw files into a
// scene document; the library holds its textures.
std::string synthetic_scene_document();

}  // namespace kav::tools
