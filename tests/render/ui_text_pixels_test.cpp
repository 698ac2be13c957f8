// Words drawn from the UI atlas through Mesa, written as PNG and measured by ImageMagick.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/run_command.h"
#include "engine/engine.h"
#include "extract/png.h"
#include "include/kav.h"
#include "render/ui_widgets.h"
#include "tools/frame-tool/headless_gl.h"

namespace {

namespace fs = std::filesystem;
using namespace kav::ui;
using kav::test::run_command;

struct Ink {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
};

// Where a text's glyph rectangles lie, from the glyph records alone.
Ink ink_of(const Font& font, float x, float y, float size, const std::string& text) {
    Ink ink;
    const float t = size / static_cast<float>(font.nominal_size);
    const float baseline = y + 0.364f * size;
    float pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
        uint16_t code = static_cast<uint8_t>(text[i]);
        if ((code & 0xe0) == 0xc0 && i + 1 < text.size()) code = static_cast<uint16_t>((code & 0x1f) << 6 | (text[++i] & 0x3f));
        for (const Glyph& g : font.glyphs) {
            if (g.code != code) continue;
            if (g.width > 0) {
                ink.left = std::min(ink.left, pen + g.x_offset * t);
                ink.right = std::max(ink.right, pen + (g.x_offset + g.width) * t);
                ink.top = std::min(ink.top, baseline + g.y_offset * t);
                ink.bottom = std::max(ink.bottom, baseline + (g.y_offset + g.height) * t);
            }
            pen += static_cast<float>(g.advance) / 256.0f * t;
        }
    }
    return ink;
}

class UiTextPixels : public testing::Test {
protected:
    // The context and the engine are made once; a context that cannot open fails every test here.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        gl_ = new kav::tools::HeadlessGl();
        ready_ = gl_->open() && gl_->target(640, 480);
        if (!ready_) return;
        kav::create_engine();  // a fresh engine, whose atlas is made in this context
        ready_ = kav_engine_start() == 1;
        kav_keymap_open("", 0);  // builds the atlas texture
        kav_keymap_close();
    }
    void SetUp() override { ASSERT_TRUE(ready_) << "no OpenGL context or engine: " << gl_->error; }
    static void TearDownTestSuite() {
        delete gl_;
        gl_ = nullptr;
    }

    // Renders the list at 640 x 480 and keeps it as a PNG under build/screenshots/<test>/.
    static fs::path render_png(const kav::DrawList& list, const std::string& name) {
        kav::engine->renderer.render(list, 640, 480);
        std::vector<uint8_t> rgba = gl_->read_pixels(640, 480);
        const fs::path folder = fs::path(KAV_BINARY_DIR) / "screenshots" /
                                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder);
        const fs::path file = folder / (name + ".png");
        const std::vector<uint8_t> png = kav::extract::encode_png(640, 480, 4, rgba);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        return file;
    }

    static kav::tools::HeadlessGl* gl_;
    static bool ready_;
};

kav::tools::HeadlessGl* UiTextPixels::gl_ = nullptr;
bool UiTextPixels::ready_ = false;

TEST_F(UiTextPixels, TheAtlasIsATextureOfItsOwnSize) {
    EXPECT_GT(kav::engine->ui_atlas.id, 0u);
    EXPECT_EQ(kav::engine->ui_atlas.width, 1024);
    EXPECT_EQ(kav::engine->ui_atlas.height, 273);
}

struct WordCase {
    const char* name;
    const char* word;
    float size;
    bool display;
};

class Words : public UiTextPixels, public testing::WithParamInterface<WordCase> {};

// The inked box ImageMagick finds matches the glyph records, in the text's colour.
TEST_P(Words, LandWhereTheirGlyphsSay) {
    const WordCase c = GetParam();
    ASSERT_EQ(text_width(c.word, c.size).nominal_size, c.display ? 64 : 28);
    kav::DrawList list;
    const float x = 40, y = 240;
    text(list, kav::engine->ui_atlas, x, y, c.size, c.word, kYellow);
    const fs::path png = render_png(list, c.name);

    int w = 0, h = 0, left = 0, top = 0;
    const std::string box = run_command("/usr/bin/convert '" + png.string() + "' -alpha off -fuzz 2% -format '%@' info:");
    ASSERT_EQ(std::sscanf(box.c_str(), "%dx%d+%d+%d", &w, &h, &left, &top), 4) << box;
    const Ink ink = ink_of(c.display ? kDisplay : kBody, x, y, c.size, c.word);
    EXPECT_NEAR(left, ink.left, 2);
    EXPECT_NEAR(top, ink.top, 2);
    EXPECT_NEAR(left + w, ink.right, 2);
    EXPECT_NEAR(top + h, ink.bottom, 2);

    // The strokes' full colour is the text colour (1, 0.812, 0.2).
    const std::string peak = run_command("/usr/bin/convert '" + png.string() +
                                 "' -alpha off -format '%[fx:round(maxima.r*255)] %[fx:round(maxima.g*255)] "
                                 "%[fx:round(maxima.b*255)]' info:");
    EXPECT_EQ(peak, "255 207 51");
    // Text, not a block: well under half of the inked box is lit.
    const std::string lit = run_command("/usr/bin/convert '" + png.string() + "' -alpha off -crop " + box +
                                " +repage -colorspace gray -threshold 50% -format '%[fx:mean]' info:");
    const double share = std::stod(lit);
    EXPECT_GT(share, 0.1);
    EXPECT_LT(share, 0.6);
}

INSTANTIATE_TEST_SUITE_P(UiTextPixels, Words, testing::Values(
    WordCase{"title", "Calibrate audio", 22, true}, WordCase{"body", "Player 1", 22, false}, WordCase{"body-small", "Esc: cancel", 13, false},
    WordCase{"display", "+35 ms", 44, true}, WordCase{"spanish", "Gu\xc3\xad" "ate por el o\xc3\xad" "do", 22, false}));

}  // namespace
