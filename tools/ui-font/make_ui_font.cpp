// make-ui-font: rasterises the UI atlas's two fonts and writes their tables as C++ source.
//
//   make-ui-font [--body FONT] [--display FONT] -o render/ui_font_tables.cpp
//
// The body font (109 glyphs: printable ASCII and the Spanish letters) is drawn at 28 pixels into
// atlas rows 0-94, the display font (31 glyphs for numbers and "ms") at 64 pixels into rows
// 98-207. Glyphs are packed in code order onto shelves at a fixed pitch, 2 pixels apart; a few
// glyphs keep fixed places (kPinned), and the tool says on standard error when the font does not
// let one keep its place. Coverage is quantised to 16 alpha levels and written as the run-length stream the
// engine decodes (render/ui_atlas.h). The defaults are Debian's DejaVu Sans and DejaVu Sans Bold
// (fonts-dejavu-core). The same fonts always give the same file.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "render/ui_atlas.h"

namespace {

using kav::ui::kAtlasWidth;

constexpr const char* kDefaultBody = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDefaultDisplay = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kBodySize = 28;
constexpr int kDisplaySize = 64;
constexpr int kGap = 2;  // pixels between glyphs and between shelves, and the left margin
constexpr int kLevels = 15;
// Three body shelves in rows 0-94, two display shelves in rows 98-207.
constexpr int kBodyPitch = 31;
constexpr int kDisplayPitch = 55;

struct Pin {
    bool display;
    uint16_t code;
    int x, y;
};
// Places the atlas keeps for these glyphs whatever font fills it.
constexpr Pin kPinned[] = {
    {false, ' ', 2, 2}, {false, 'A', 635, 2}, {false, 'm', 521, 33}, {true, '0', 131, 98}, {true, 'M', 615, 98},
};

std::vector<uint16_t> body_codes() {
    std::vector<uint16_t> codes;
    for (uint16_t c = 0x20; c <= 0x7e; ++c) codes.push_back(c);
    for (uint16_t c : {0xc1, 0xc9, 0xcd, 0xd3, 0xda, 0xd1, 0xe1, 0xe9, 0xed, 0xf3, 0xfa, 0xf1, 0xbf, 0xa1}) codes.push_back(c);
    return codes;
}

std::vector<uint16_t> display_codes() {
    std::vector<uint16_t> codes;
    for (char c : std::string(" +-/0123456789CMabcdeilmnoprstu")) codes.push_back(static_cast<uint16_t>(c));
    return codes;
}

struct Rendered {
    kav::ui::Glyph record{};
    std::vector<uint8_t> coverage;  // width x height, 0..255
};

struct Atlas {
    std::vector<uint8_t> levels = std::vector<uint8_t>(static_cast<size_t>(kAtlasWidth) * (kav::ui::kDisplayBottom + 1));
    bool ok = true;
};

std::optional<std::vector<Rendered>> render_font(FT_Library library, const char* path, int size,
                                                 const std::vector<uint16_t>& codes) {
    FT_Face face;
    if (FT_New_Face(library, path, 0, &face) != 0) {
        std::fprintf(stderr, "make-ui-font: cannot open %s\n", path);
        return std::nullopt;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    std::vector<Rendered> glyphs;
    for (uint16_t code : codes) {
        if (FT_Get_Char_Index(face, code) == 0 || FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
            std::fprintf(stderr, "make-ui-font: %s has no glyph for U+%04X\n", path, code);
            FT_Done_Face(face);
            return std::nullopt;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Rendered g;
        g.record.code = code;
        g.record.width = static_cast<int16_t>(bitmap.width);
        g.record.height = static_cast<int16_t>(bitmap.rows);
        g.record.x_offset = static_cast<int16_t>(slot->bitmap_left);
        g.record.y_offset = static_cast<int16_t>(-slot->bitmap_top);
        g.record.advance = static_cast<int32_t>(slot->advance.x * 4);  // 26.6 fixed point to 1/256
        if (bitmap.width == 0 || bitmap.rows == 0) g.record.width = g.record.height = 0;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            g.coverage.insert(g.coverage.end(), line, line + bitmap.width);
        }
        glyphs.push_back(std::move(g));
    }
    FT_Done_Face(face);
    return glyphs;
}

const Pin* pin_of(bool display, uint16_t code) {
    for (const Pin& pin : kPinned) {
        if (pin.display == display && pin.code == code) return &pin;
    }
    return nullptr;
}

// Shelf packing in code order: shelves `pitch` rows apart from `first_shelf` on, none reaching
// below `bottom`. A pinned glyph jumps ahead to its place when that lies ahead of the packer.
void pack(std::vector<Rendered>& glyphs, bool display, int first_shelf, int pitch, int bottom, Atlas& atlas) {
    int x = kGap, shelf = first_shelf;
    for (Rendered& g : glyphs) {
        const int w = g.record.width, h = g.record.height;
        if (const Pin* pin = pin_of(display, g.record.code)) {
            const bool on_a_shelf = (pin->y - first_shelf) % pitch == 0;
            if (on_a_shelf && (pin->y > shelf || (pin->y == shelf && pin->x >= x)) && pin->x + w <= kAtlasWidth - kGap) {
                shelf = pin->y;
                x = pin->x;
            } else {
                std::fprintf(stderr, "make-ui-font: '%c' cannot keep its place (%d, %d)\n", g.record.code, pin->x, pin->y);
            }
        }
        if (x + w > kAtlasWidth - kGap) {
            shelf += pitch;
            x = kGap;
        }
        g.record.atlas_x = static_cast<uint16_t>(x);
        g.record.atlas_y = static_cast<uint16_t>(shelf);
        if (w == 0 || h == 0) continue;
        if (h > pitch - kGap || shelf + h - 1 > bottom) {
            std::fprintf(stderr, "make-ui-font: glyph U+%04X does not fit on its shelf\n", g.record.code);
            atlas.ok = false;
            return;
        }
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
                const int coverage = g.coverage[static_cast<size_t>(row * w + column)];
                atlas.levels[static_cast<size_t>((shelf + row) * kAtlasWidth + x + column)] =
                    static_cast<uint8_t>((coverage * kLevels + 127) / 255);
            }
        }
        x += w + kGap;
    }
}

// Runs of up to 16 pixels of one level, up to the last glyph pixel.
std::vector<uint8_t> runs_of(const std::vector<uint8_t>& levels) {
    size_t end = levels.size();
    while (end > 0 && levels[end - 1] == 0) --end;
    std::vector<uint8_t> runs;
    for (size_t i = 0; i < end;) {
        size_t n = 1;
        while (n < 16 && i + n < end && levels[i + n] == levels[i]) ++n;
        runs.push_back(static_cast<uint8_t>(((n - 1) << 4) | levels[i]));
        i += n;
    }
    return runs;
}

std::string code_comment(uint16_t code) {
    if (code == '\\') return "backslash";
    if (code < 0x80) return std::string("'") + static_cast<char>(code) + "'";
    char text[3] = {static_cast<char>(0xc0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3f)), 0};
    return std::string("'") + text + "'";
}

void write_table(std::ostringstream& out, const char* name, const std::vector<Rendered>& glyphs) {
    out << "constexpr Glyph " << name << "Table[] = {\n";
    for (const Rendered& g : glyphs) {
        const kav::ui::Glyph& r = g.record;
        out << "    {" << r.code << ", " << r.atlas_x << ", " << r.atlas_y << ", " << r.width << ", " << r.height << ", "
            << r.x_offset << ", " << r.y_offset << ", " << r.advance << "},  // " << code_comment(r.code) << "\n";
    }
    out << "};\n\n";
}

std::string source(const std::vector<Rendered>& body, const std::vector<Rendered>& display,
                   const std::vector<uint8_t>& runs, const char* body_path, const char* display_path) {
    auto file_name = [](const char* path) {
        const char* slash = std::strrchr(path, '/');
        return std::string(slash ? slash + 1 : path);
    };
    std::ostringstream out;
    out << "// Generated by tools/ui-font/make-ui-font from " << file_name(body_path) << " (body, " << kBodySize
        << " px) and " << file_name(display_path) << " (display, " << kDisplaySize
        << " px). Do not edit; run the tool again.\n"
        << "// Glyph records: code, atlas x, atlas y, width, height, x offset, y offset, advance (1/256 px).\n"
        << "#include \"render/ui_atlas.h\"\n\nnamespace kav::ui {\nnamespace {\n\n";
    write_table(out, "kBody", body);
    write_table(out, "kDisplay", display);
    out << "constexpr uint8_t kRuns[" << runs.size() << "] = {";
    for (size_t i = 0; i < runs.size(); ++i) {
        out << (i % 24 == 0 ? "\n    " : " ") << static_cast<int>(runs[i]) << ",";
    }
    out << "\n};\n\n}  // namespace\n\n"
        << "const std::span<const Glyph> kUiBodyGlyphs = kBodyTable;\n"
        << "const std::span<const Glyph> kUiDisplayGlyphs = kDisplayTable;\n"
        << "const std::span<const uint8_t> kUiFontRuns = kRuns;\n"
        << "const Font kBody = {kBodyTable, " << kBodySize << "};\n"
        << "const Font kDisplay = {kDisplayTable, " << kDisplaySize << "};\n\n"
        << "}  // namespace kav::ui\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    const char* body_path = kDefaultBody;
    const char* display_path = kDefaultDisplay;
    const char* out_path = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--body") == 0) body_path = argv[i + 1];
        else if (std::strcmp(argv[i], "--display") == 0) display_path = argv[i + 1];
        else if (std::strcmp(argv[i], "-o") == 0) out_path = argv[i + 1];
    }
    if (!out_path) {
        std::fprintf(stderr, "usage: make-ui-font [--body FONT] [--display FONT] -o OUT.cpp\n");
        return 2;
    }
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) return 1;
    std::optional<std::vector<Rendered>> body = render_font(library, body_path, kBodySize, body_codes());
    std::optional<std::vector<Rendered>> display = render_font(library, display_path, kDisplaySize, display_codes());
    FT_Done_FreeType(library);
    if (!body || !display) return 1;

    Atlas atlas;
    pack(*body, false, kav::ui::kBodyTop + kGap, kBodyPitch, kav::ui::kBodyBottom, atlas);
    pack(*display, true, kav::ui::kDisplayTop, kDisplayPitch, kav::ui::kDisplayBottom, atlas);
    if (!atlas.ok) return 1;
    std::ofstream(out_path, std::ios::binary) << source(*body, *display, runs_of(atlas.levels), body_path, display_path);
    return 0;
}
