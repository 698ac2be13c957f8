// make-game-disc: builds a complete synthetic game disc for Solvane 2nd's tests and benchmarks.
//
//   make-game-disc -o OUT.chd [--songs N] [--seconds S] [--steps-per-beat 1|2] [--tree DIR]
//                  [--sound-rom ROM] [--music] [--duplicates]
//
// Every file the extraction reads is written in the disc's own formats by our test content
// writers: the stage configuration, KAV.DAT with the play field's pictures (arrows, digits,
// font, HUD sheet), the HUD sprite file, a RES archive with a background animation for every
// screen and song, title pictures, the 304-frame intro, step charts that step in time with
// their songs, the dancer's figure with its motions and textures, the flight's models, camera
// path, material list and textures, the sound table and the audio tracks; with --sound-rom, the
// machine's sound ROM that goes with the table is written too; with --music, the audio tracks
// sound like music rather than tones, and compress as badly. The pictures are drawn
// procedurally, each screen's with a large label of what it is, so that a screenshot says which
// screen it shows. Song t uses CD track t + kSongTrackOffset (the stage configuration's preview
// offset); the short tracks before them are the attract, mode and help music. With --duplicates
// the disc also repeats names within its archives, as a disc may: KAV.DAT holds two entries named
// dup.ptx, and the archive DUP.RES two named pic.ptx, two named mark.spr and two animations
// (one.bga, two.bga, which both become the library's bga/dup.json); each name's first entry is
// the larger one, a 1024 x 1024 picture where it is a picture, so it takes the longer to convert.
// The game never asks for these. The same arguments always give the same image.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "documents/ascii.h"
#include "tools/test_content/bga_writer.h"
#include "tools/test_content/block_font.h"
#include "tools/test_content/dancer_figure.h"
#include "tools/test_content/flight_scene.h"
#include "tools/test_content/intro_writer.h"
#include "tools/test_content/pictures.h"
#include "tools/test_content/ptx_encoder.h"
#include "tools/test_content/res_writer.h"
#include "tools/test_content/sound_rom_writer.h"
#include "tools/test_content/stf_writer.h"

namespace {

constexpr int kSongTrackOffset = 5;

namespace fs = std::filesystem;
using namespace kav::test_content;
using kav::Image;

constexpr int kQuality = 90;

void write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void write_text(const fs::path& path, const std::string& text) { write(path, std::vector<uint8_t>(text.begin(), text.end())); }

std::vector<uint8_t> ptx(const Image& picture) { return encode_ptx(picture, kQuality); }

// An arrow sheet: nine 69 x 69 frames at a pitch of 70, three a row, each an arrow of its colour
// growing a little from frame to frame.
Image arrow_sheet(Rgba colour) {
    Image sheet = blank_picture(216, 216, 4, {0, 0, 0, 0});
    for (int f = 0; f < 9; ++f) {
        const int x = f % 3 * 70, y = f / 3 * 70;
        fill_rect(sheet, x + 4, y + 4, 61, 61, {colour[0], colour[1], colour[2], 60});
        draw_arrow(sheet, x + 34, y + 34, 40 + f * 2, 1, colour);
        draw_number(sheet, f, x + 4, y + 4, 2, {255, 255, 255, 255});
    }
    return sheet;
}

// Digit cells: `columns` a row, each cell_w x cell_h with its digit drawn large.
Image digit_sheet(int width, int height, int columns, int cell_w, int cell_h, Rgba colour) {
    Image sheet = blank_picture(width, height, 4, {0, 0, 0, 0});
    for (int d = 0; d < 10; ++d) {
        const int x = d % columns * cell_w, y = d / columns * cell_h;
        draw_number(sheet, d, x + cell_w / 4, y + cell_h / 6, cell_h / 7, colour);
    }
    return sheet;
}

// The credit line's digits sit at character code + 16 in 16 x 32 cells, sixteen a row.
Image credit_digit_sheet() {
    Image sheet = blank_picture(256, 128, 4, {0, 0, 0, 0});
    // The score digits: 32 x 39 cells, eight a row.
    for (int d = 0; d < 10; ++d) draw_number(sheet, d, d % 8 * 32 + 6, d / 8 * 39 + 6, 5, {255, 240, 120, 255});
    for (int c = '0'; c <= '9'; ++c) {
        const int n = c + 16;
        fill_rect(sheet, 16 * (n % 16), 32 * (n / 16), 15, 31, {0, 0, 0, 0});
        draw_number(sheet, c - '0', 16 * (n % 16) + 2, 32 * (n / 16) + 4, 4, {255, 255, 255, 255});
    }
    return sheet;
}

// A font sheet of 32 x 16 cells of 8 x 16 pixels: every printable character its glyph of our
// block font, stretched to twice its height, so the service menu and the credit line read as text.
Image font_sheet() {
    Image sheet = blank_picture(256, 256, 4, {0, 0, 0, 0});
    for (int c = 33; c < 128; ++c) {
        const int x = c % 32 * 8, y = c / 32 * 16;
        draw_glyph(sheet, static_cast<char>(c), x + 1, y + 1, 1, 2, {255, 255, 255, 255});
        // The small font: the sheet's last four rows of 8-pixel cells.
        draw_glyph(sheet, static_cast<char>(c), x + 1, (28 + c / 32) * 8, 1, 1, {255, 255, 255, 255});
    }
    return sheet;
}

// Where the HUD quads stand on screen: the ones the play field, the credit display and the
// results draw; every other quad of the 115 gets a cell of its own off to the side.
struct HudQuad {
    int x, y, w, h;
};

// The results screen draws this quad first; it shows the label "RESULTS" from this part of the
// sheet, below the numbered cells.
constexpr int kResultsLabelQuad = 107;
constexpr HudQuad kResultsLabelSource{0, 480, 160, 32};

std::vector<HudQuad> hud_layout() {
    std::vector<HudQuad> quads(115, HudQuad{600, 0, 32, 16});
    auto set = [&](int i, int x, int y, int w, int h) { quads[static_cast<size_t>(i)] = {x, y, w, h}; };
    set(14, 240, 200, 96, 32);  // demo label
    set(15, 336, 200, 64, 32);
    for (int i = 17; i <= 22; ++i) set(i, 256, 440, 128, 32);  // stage labels
    set(24, 300, 440, 40, 16);  // event mark
    set(25, 400, 380, 96, 24);
    set(26, 144, 380, 96, 24);
    set(27, 400, 300, 96, 24);
    set(28, 144, 300, 96, 24);
    set(29, 0, 0, 8, 24);
    set(30, 0, 0, 8, 24);
    set(31, 0, 0, 8, 24);
    set(32, 0, 0, 80, 24);
    set(33, 240, 340, 160, 24);
    for (int i = 34; i <= 36; ++i) set(i, i == 35 ? 400 : 80, 260, 128, 32);  // combo labels
    for (int i = 37; i <= 51; ++i) set(i, i >= 47 ? 64 : i >= 42 ? 384 : 224, 200, 192, 48);  // judgments
    set(52, 420, 412, 200, 56);  // score frames
    set(53, 12, 412, 200, 56);
    for (int i = 54; i <= 64; ++i) set(i, 0, 0, 32, 32);  // modifier icons
    for (int i = 65; i <= 70; ++i) set(i, 140 + (i - 65) * 60, 8, 60, 24);  // battle frame
    set(71, 352, 100, 256, 16);  // life fills
    set(72, 32, 100, 256, 16);
    set(73, 352, 96, 256, 24);   // life frames
    set(74, 32, 96, 256, 24);
    for (int i = 80; i <= 92; ++i) set(i, i >= 87 ? 480 : 80, 380, 64, 64);  // grades
    for (int i = 96; i <= 102; ++i) set(i, 260, 97 + (102 - i) * 48, 120, 32);  // result rows
    set(kResultsLabelQuad, 200, 20, 240, 40);
    return quads;
}

// The HUD sheet: one 64 x 32 cell per quad, eight cells a row, each with its number; below them
// the results screen's label, which the first quad of its backdrop shows.
Image hud_sheet() {
    Image sheet = blank_picture(512, 512, 4, {0, 0, 0, 0});
    for (int i = 0; i < 115; ++i) {
        const int x = i % 8 * 64, y = i / 8 * 32;
        const uint8_t r = static_cast<uint8_t>(80 + i * 37 % 170), g = static_cast<uint8_t>(80 + i * 59 % 170);
        fill_rect(sheet, x + 1, y + 1, 62, 30, {r, g, 200, 220});
        draw_number(sheet, i, x + 6, y + 6, 3, {255, 255, 255, 255});
    }
    const HudQuad& label = kResultsLabelSource;
    draw_label(sheet, "RESULTS", label.x + label.w / 2, label.y + label.h / 2, label.w, 3);
    return sheet;
}

std::string hud_sprite() {
    std::string text = "// the play field's pictures\n";
    const std::vector<HudQuad> layout = hud_layout();
    char line[160];
    for (int i = 0; i < 115; ++i) {
        const HudQuad& q = layout[static_cast<size_t>(i)];
        const HudQuad source = i == kResultsLabelQuad ? kResultsLabelSource : HudQuad{i % 8 * 64, i / 8 * 32, 64, 32};
        std::snprintf(line, sizeof line, "T hud.ptx %d %d %d %d %d %d %d %d\n", q.x, q.y, q.w, q.h, source.x,
                      source.y, source.x + source.w, source.y + source.h);
        text += line;
    }
    return text;
}

// A screen's animation: a full-screen picture labelled with what it is and a marker sprite crossing
// it from the bottom left to the top right, over `ticks`.
std::vector<uint8_t> screen_archive(const std::string& name, const std::string& label, int seed, int ticks) {
    BgaSpec bga;
    BgaLayerSpec background{"back.ptx", {}};
    background.keys.push_back({0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1});
    background.keys.push_back({static_cast<uint16_t>(ticks), 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1});
    BgaLayerSpec marker{"mark.spr", {}};
    marker.keys.push_back({0, 1, 40, 360, 32, 32, 1, 0, 1, 1, 1, 1});
    marker.keys.push_back({static_cast<uint16_t>(ticks), 1, 560, 40, 32, 32, 2, 360, 1, 1, 1, 0.5f});
    bga.layers = {background, marker};
    Image back = test_picture(640, 480, 3, seed);
    // Top left, clear of the marker's diagonal path, so that the label stays still under it.
    draw_label(back, label, 200, 70, 360, 10);
    Image mark = blank_picture(64, 64, 4, {0, 0, 0, 0});
    draw_arrow(mark, 32, 32, 56, seed % 4, {255, 200, 40, 255});
    const std::string sprite = "TYPE 0\nT mark.ptx 0 0 64 64 0 0 64 64\n";
    return make_res({{name + ".bga", make_bga(bga)},
                     {"back.ptx", ptx(back)},
                     {"mark.ptx", ptx(mark)},
                     {"mark.spr", std::vector<uint8_t>(sprite.begin(), sprite.end())}});
}

// Song t's title picture, a labelled 640 x 480 picture cut into the five parts that tile the
// screen: four quarters of 256 x 256 (top) and 256 x 224 (bottom), and a fifth part holding the
// right-hand strip's top half in its left 128 columns and its bottom half in its right ones.
std::vector<Image> song_title_parts(int t) {
    Image whole = test_picture(640, 480, 3, 40 + t * 5);
    draw_label(whole, "SONG " + std::to_string(t) + " TITLE", 320, 240, 600, 10);
    auto cut = [&whole](Image& part, int left, int top, int width, int height, int to_x) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* from = whole.pixels.data() + (static_cast<size_t>(top + y) * whole.width + left) * 3;
            std::copy(from, from + width * 3, part.pixels.data() + (static_cast<size_t>(y) * part.width + to_x) * 3);
        }
    };
    std::vector<Image> parts;
    const int quarters[4][4] = {{0, 0, 256, 256}, {256, 0, 256, 256}, {0, 256, 256, 224}, {256, 256, 256, 224}};
    for (const auto& q : quarters) {
        parts.push_back(blank_picture(q[2], q[3], 3, {0, 0, 0, 255}));
        cut(parts.back(), q[0], q[1], q[2], q[3], 0);
    }
    parts.push_back(blank_picture(256, 256, 3, {0, 0, 0, 255}));
    cut(parts.back(), 512, 0, 128, 256, 0);
    cut(parts.back(), 512, 256, 128, 224, 128);
    return parts;
}

// A chart that steps on every beat for `seconds`, cycling the panels, and with `steps_per_beat` 2
// between the beats too. The single player's chart (_1) uses the left pad only; the two players'
// chart (_2) both pads, with a jump (two panels) every fourth beat and a step between every second
// pair of beats at least.
std::vector<uint8_t> chart(int song, int seconds, int steps_per_beat, bool hard) {
    StfChart stf;
    stf.bpm = static_cast<float>(120 + 10 * song);
    stf.rows_per_beat = 4;
    stf.cd_track = static_cast<uint32_t>(song + kSongTrackOffset);
    stf.strt = 100;
    static const char* kPads[5] = {"10000", "01000", "00100", "00010", "00001"};
    const int beats = std::min(seconds * static_cast<int>(stf.bpm) / 60 - 4, 2000 / 4);
    for (int beat = 2; beat < beats; ++beat) {
        std::string left = kPads[beat % 5], right = hard ? kPads[(beat + 2) % 5] : "00000";
        if (hard && beat % 4 == 0) left[static_cast<size_t>((beat + 1) % 5)] = '1';
        stf.rows[beat * 4] = left + right + (beat % 16 == 0 ? "100" : "000");
        if (steps_per_beat == 2 || (hard && beat % 2 == 0)) stf.rows[beat * 4 + 2] = std::string(kPads[(beat + 3) % 5]) + "00000000";
    }
    return make_stf(stf);
}

// The archive of --duplicates: every library path it gives, it gives twice.
std::vector<uint8_t> duplicates_archive() {
    auto animation = [](int ticks) {
        BgaSpec bga;
        BgaLayerSpec layer{"pic.ptx", {}};
        layer.keys.push_back({0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1});
        layer.keys.push_back({static_cast<uint16_t>(ticks), 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1});
        bga.layers = {layer};
        return make_bga(bga);
    };
    const std::string first_sprite = "TYPE 0\nT pic.ptx 0 0 1024 1024 0 0 1024 1024\n";
    const std::string last_sprite = "TYPE 0\nT pic.ptx 0 0 32 32 0 0 32 32\n";
    return make_res({{"one.bga", animation(1200)},
                     {"pic.ptx", ptx(test_picture(1024, 1024, 3, 90))},
                     {"mark.spr", std::vector<uint8_t>(first_sprite.begin(), first_sprite.end())},
                     {"two.bga", animation(60)},
                     {"pic.ptx", ptx(test_picture(32, 32, 3, 91))},
                     {"mark.spr", std::vector<uint8_t>(last_sprite.begin(), last_sprite.end())}});
}

struct Options {
    std::string output;
    std::string tree;
    std::string sound_rom;
    int songs = 3;
    int seconds = 40;
    int steps_per_beat = 1;  // 2: a step between the beats too, as many steps in half the time
    bool music = false;  // music-like audio tracks, which compress like recorded music, for benchmarks
    bool duplicates = false;  // names that repeat within archives
};

void write_tree(const fs::path& root, const Options& o) {
    const fs::path kav = root / "KAV", datas = kav / "DATAS";
    std::string cfg = "// synthetic stage configuration\nOFFSET 0 " + std::to_string(kSongTrackOffset) + " 8 8\n";
    for (int t = 1; t <= o.songs; ++t) {
        cfg += "TRACK " + std::to_string(t) + " song" + std::to_string(t) + " title" + std::to_string(t) + "\n";
    }
    for (const char* mode : {"NORMAL", "HARD", "NONSTOP", "DOUBLE", "BATTLE"}) {
        cfg += std::string("MODE_NAME ") + mode + "\n";
        for (int stage = 0; stage < 5; ++stage) {
            cfg += "SONG_NUM\n";
            for (int t = 1; t <= o.songs; ++t) {
                cfg += "SONG " + std::to_string(1 + (t + stage) % 8) + " " + std::to_string(t) + " song" + std::to_string(t) + "\n";
            }
        }
    }
    write_text(kav / "STAGE.CFG", cfg);

    // The sound table; its ROM is written beside the disc on request.
    write(kav / "KAV.BIN", make_sound_rom(synthetic_effects()).table);
    const DancerFigure dancer = dancer_figure();
    write_text(datas / "KAV.MTL", dancer.materials);
    write_text(datas / "GAMESCR.SPR", hud_sprite());

    const Rgba sheets[6] = {{230, 60, 60, 255}, {170, 170, 190, 255}, {240, 220, 40, 255},
                            {255, 255, 255, 255}, {120, 240, 255, 255}, {250, 250, 120, 255}};
    std::vector<ResFile> dat;
    for (int i = 0; i < 6; ++i) dat.push_back({"arrow0" + std::to_string(i + 1) + ".ptx", ptx(arrow_sheet(sheets[i]))});
    dat.push_back({"dec2.ptx", ptx(credit_digit_sheet())});
    dat.push_back({"dec4.ptx", ptx(digit_sheet(256, 192, 4, 64, 64, {255, 160, 40, 255}))});
    dat.push_back({"hfont1.ptx", ptx(font_sheet())});
    dat.push_back({"level.ptx", ptx(digit_sheet(256, 64, 8, 32, 32, {120, 255, 120, 255}))});
    dat.push_back({"hud.ptx", ptx(hud_sheet())});
    for (const auto& [name, picture] : dancer.textures) dat.push_back({name + ".ptx", ptx(picture)});
    const FlightScene flight = flight_scene();
    for (const auto& [name, picture] : flight.textures) dat.push_back({name + ".ptx", ptx(picture)});
    if (o.duplicates) {
        dat.push_back({"dup.ptx", ptx(test_picture(1024, 1024, 3, 92))});
        dat.push_back({"dup.ptx", ptx(test_picture(32, 32, 3, 93))});
    }
    write(datas / "KAV.DAT", make_res(dat));

    struct Screen {
        const char* name;
        const char* label;
        int ticks;
    };
    const Screen screens[] = {{"vertanix", "LOGO", 430},           {"start", "TITLE", 1900},
                              {"md_sel1", "MODE SELECT", 1200},    {"md_sel2e", "MODE SELECT EN", 1200},
                              {"md_sel2k", "MODE SELECT KR", 1200}, {"md_sel2c", "MODE SELECT CN", 1200},
                              {"cdsel", "SONG SELECT", 1200},      {"help", "HELP", 3000},
                              {"gameview", "GAME VIEW", 1200}};
    int seed = 1;
    for (const Screen& s : screens) write(datas / "RES" / (std::string(s.name) + ".RES"), screen_archive(s.name, s.label, seed++, s.ticks));
    for (int t = 1; t <= o.songs; ++t) {
        const std::string name = "song" + std::to_string(t);
        write(datas / "RES" / (name + ".RES"), screen_archive(name, "SONG " + std::to_string(t), 20 + t, 60 * o.seconds));
        const std::vector<Image> parts = song_title_parts(t);
        for (size_t part = 0; part < parts.size(); ++part) {
            write(datas / "TITLE" / ("TITLE" + std::to_string(t) + "_" + std::to_string(part + 1) + ".PTX"), ptx(parts[part]));
        }
        write(datas / "STEP" / (name + "_1.STF"), chart(t, o.seconds, o.steps_per_beat, false));
        write(datas / "STEP" / (name + "_2.STF"), chart(t, o.seconds, o.steps_per_beat, true));
    }
    if (o.duplicates) write(datas / "RES" / "DUP.RES", duplicates_archive());
    write(kav / "INTRO.ANI", make_intro_ani(numbered_intro_frames(kQuality)));

    // The model and camera file sit in MODEL, the links and the motions in MOTION.
    for (const auto& [name, bytes] : dancer.files) {
        const char* folder = name == "rage.3dm" || name == "nonstop.cam" ? "MODEL" : "MOTION";
        write(datas / folder / kav::upper_ascii(name), bytes);
    }
    // The flight's raw files sit beside them; the extraction leaves them alone.
    for (size_t k = 0; k < flight.models.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "FLIGHT%02zu.3DM", k + 1);
        write(datas / "MODEL" / name, flight.models[k]);
    }
    write(datas / "MODEL" / "FLIGHT.CAM", flight.camera);
    write_text(datas / "MODEL" / "FLIGHT.MTL", flight.materials);
}

}  // namespace

constexpr const char* kUsage =
    "usage: make-game-disc -o OUT.chd [--songs 1..40] [--seconds 5..200] [--steps-per-beat 1|2] [--tree DIR]\n"
    "                      [--sound-rom ROM] [--music] [--duplicates]\n";

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if ((a == "-o" || a == "--output") && more) o.output = argv[++i];
        else if (a == "--songs" && more) o.songs = std::atoi(argv[++i]);
        else if (a == "--seconds" && more) o.seconds = std::atoi(argv[++i]);
        else if (a == "--steps-per-beat" && more) o.steps_per_beat = std::atoi(argv[++i]);
        else if (a == "--tree" && more) o.tree = argv[++i];
        else if (a == "--sound-rom" && more) o.sound_rom = argv[++i];
        else if (a == "--music") o.music = true;
        else if (a == "--duplicates") o.duplicates = true;
        else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (o.output.empty() || o.songs < 1 || o.songs > 40 || o.seconds < 5 || o.seconds > 200 ||
        o.steps_per_beat < 1 || o.steps_per_beat > 2) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    if (!o.sound_rom.empty()) {
        const std::vector<uint8_t> rom = make_sound_rom(synthetic_effects()).rom;
        std::ofstream out(o.sound_rom, std::ios::binary);
        out.write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        if (!out) return 1;
    }
    fs::path tree = o.tree;
    char pattern[] = "/tmp/solvane-game-XXXXXX";
    if (tree.empty()) {
        const char* made = mkdtemp(pattern);
        if (!made) return 1;
        tree = made;
    }
    write_tree(tree, o);

    // The tracks before the songs' are short; every song's track lasts its chart plus a few seconds.
    std::string command = std::string("python3 '") + KAV_SOURCE_DIR + "/tools/make-test-disc' -o '" + o.output +
                          "' --iso-level 2 --data '" + tree.string() + "'" + (o.music ? " --music" : "");
    for (int track = 2; track <= o.songs + kSongTrackOffset; ++track) {
        const int seconds = track <= kSongTrackOffset ? 8 : o.seconds + 4;
        command += " --audio " + std::to_string(seconds * 75);
    }
    const int status = std::system(command.c_str());
    if (o.tree.empty()) fs::remove_all(tree);
    return status == 0 ? 0 : 1;
}
