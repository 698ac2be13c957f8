// Frames of a whole play, staged through the C ABI with the synthetic library and drawn by the
// engine's renderer into a real GL context; and the frame tool's PNG, read back by ImageMagick.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "include/kav.h"
#include "tests/support/run_command.h"
#include "tools/frame-tool/headless_gl.h"
#include "tools/frame-tool/staged_play.h"
#include "tools/frame-tool/synthetic_library.h"

namespace {

using kav::test::run_command;

using Rgba = std::array<int, 4>;
constexpr Rgba kBlack = {0, 0, 0, 255};

// The synthetic arrow sheets' colours, by sheet 1-6, before the per-frame shading.
constexpr std::array<std::array<int, 3>, 6> kSheetColor = {
    {{230, 60, 60}, {60, 120, 240}, {240, 200, 40}, {200, 200, 200}, {60, 220, 120}, {220, 80, 220}}};

// The inner colour of `sheet` at `frame`, as the synthetic library shades it.
Rgba arrow_colour(int sheet, int frame) {
    const float f = 0.6f + 0.05f * static_cast<float>(frame);
    Rgba c{0, 0, 0, 255};
    for (int i = 0; i < 3; ++i) c[i] = static_cast<int>(static_cast<float>(kSheetColor[sheet - 1][i]) * f);
    return c;
}

bool close_to(const Rgba& a, const Rgba& b) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > 2) return false;
    }
    return true;
}

bool is_arrow_interior(const Rgba& pixel) {
    for (int sheet = 1; sheet <= 6; ++sheet) {
        for (int frame = 0; frame < 9; ++frame) {
            if (close_to(pixel, arrow_colour(sheet, frame))) return true;
        }
    }
    return false;
}

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Rgba at(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

class PlayFrames : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        gl_ = new kav::tools::HeadlessGl();
        opened_ = gl_->open();
    }
    static void TearDownTestSuite() {
        delete gl_;
        gl_ = nullptr;
    }

    // A context that cannot open fails every test here: the suite never skips silently.
    void SetUp() override {
        ASSERT_TRUE(opened_) << "no OpenGL context: " << gl_->error;
        kav::create_engine();
        ASSERT_EQ(kav_engine_start(), 1);
    }

    // A two-player play of the synthetic chart, drawn at `ms`.
    Frame play_until(double ms, int width, int height, bool wide = false) {
        EXPECT_TRUE(gl_->target(width, height)) << gl_->error;
        kav_set_wide(wide ? 1 : 0);
        kav::tools::PlaySetup setup;
        setup.chart = kav::tools::synthetic_chart(40);
        setup.song_bga = kav::tools::synthetic_song_bga();
        EXPECT_TRUE(kav::tools::begin_play(setup)) << kav_missing();
        kav::tools::PlayClock().run_until(ms, width, height);
        return {width, height, gl_->read_pixels(width, height)};
    }

    static kav::tools::HeadlessGl* gl_;
    static inline bool opened_ = false;
};

kav::tools::HeadlessGl* PlayFrames::gl_ = nullptr;

// Game space to drawable pixels for a 1280x720 drawable.
struct Mapping {
    float scale_x, left;
    int x(float game_x) const { return static_cast<int>(left + game_x * scale_x); }
    static int y(float game_y) { return static_cast<int>(game_y * 1.5f); }
};

TEST_F(PlayFrames, ReceptorsOfBothPlayersSitInTheLetterboxedView) {
    const struct {
        const char* name;
        bool wide;
        Mapping map;
    } cases[] = {{"4:3", false, {1.5f, 160}}, {"16:9", true, {2.0f, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame frame = play_until(100, 1280, 720, c.wide);
        EXPECT_EQ(kav_missing(), std::string());
        if (!c.wide) {
            for (int y = 0; y < 720; y += 7) {
                EXPECT_EQ(frame.at(80, y), kBlack) << y;
                EXPECT_EQ(frame.at(1200, y), kBlack) << y;
            }
        }
        // The up-left receptor (sheet "arrow02", frame 2, or 3 in the beat flash) of each
        // player, unturned at (column, 32); its arrow head is solid at (20, 20) in the tile.
        for (float column : {80.0f, 400.0f}) {
            const Rgba pixel = frame.at(c.map.x(column + 20), Mapping::y(32 + 20));
            EXPECT_TRUE(close_to(pixel, arrow_colour(2, 2)) || close_to(pixel, arrow_colour(2, 3)))
                << "column " << column << ": " << pixel[0] << ", " << pixel[1] << ", " << pixel[2];
        }
    }
}

TEST_F(PlayFrames, AnArrowScrollsTowardsItsReceptor) {
    // Row 28 (player 1, down-left) is due at 2.835 s; one second earlier it is ten rows, 150
    // pixels, below its place at y 35. Turned a quarter, its head's (20, 20) lands at (20, 49).
    const Frame frame = play_until(1835, 1280, 720);
    const Mapping map{1.5f, 160};
    const Rgba arrow = frame.at(map.x(32 + 20), Mapping::y(185 + 49));
    EXPECT_TRUE(is_arrow_interior(arrow)) << arrow[0] << ", " << arrow[1] << ", " << arrow[2];
    // Below it the lane is clear: the next down-left arrow is still off screen.
    const Rgba below = frame.at(map.x(32 + 20), Mapping::y(300));
    EXPECT_FALSE(is_arrow_interior(below)) << below[0] << ", " << below[1] << ", " << below[2];
}

TEST(FrameTool, WritesThePlayAsAPng) {
    const std::string png = std::string(KAV_BINARY_DIR) + "/frame_tool_test.png";
    std::remove(png.c_str());
    const std::string tool = std::string(KAV_BINARY_DIR) + "/frame-tool";
    ASSERT_EQ(std::system(("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + tool +
                           " --time 100 --size 800x800 --out " + png + " 2>&1").c_str()),
              0);
    EXPECT_EQ(run_command("/usr/bin/identify -format '%w %h' " + png), "800 800");
    // 800x800 shows the game at 800x600 from y 100: the top bar is black, the receptors are not.
    const std::string probe = "/usr/bin/convert " + png + " -format '%[pixel:p{400,50}] %[pixel:p{125,165}]' info:";
    const std::string pixels = run_command(probe);
    EXPECT_EQ(pixels.substr(0, pixels.find(' ')), "srgba(0,0,0,1)") << pixels;
    EXPECT_NE(pixels.substr(pixels.find(' ') + 1), "srgba(0,0,0,1)") << pixels;
}

TEST(FrameTool, WritesOneFilePerMomentAsThePlayRunsOn) {
    const std::string dir = std::string(KAV_BINARY_DIR);
    const std::string early = dir + "/frame_tool_moment-100.png", late = dir + "/frame_tool_moment-1835.png";
    std::remove(early.c_str());
    std::remove(late.c_str());
    ASSERT_EQ(std::system(("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + dir + "/frame-tool --time 100,1835" +
                           " --size 320x240 --out " + dir + "/frame_tool_moment-%d.png 2>&1").c_str()),
              0);
    EXPECT_EQ(run_command("/usr/bin/identify -format '%w %h' " + early), "320 240");
    EXPECT_EQ(run_command("/usr/bin/identify -format '%w %h' " + late), "320 240");
    // The arrows have moved: the two frames differ in many pixels.
    const std::string differing = run_command("/usr/bin/compare -metric AE " + early + " " + late + " null: 2>&1");
    EXPECT_GT(std::atof(differing.c_str()), 100) << differing;
}

TEST(FrameTool, RefusesBadArguments) {
    const std::string tool = std::string(KAV_BINARY_DIR) + "/frame-tool";
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--size 0x10 --out /dev/null", "frame-tool: bad size: 0x10\n"},
        {"--time 10", "frame-tool: no --out file given\n"},
        {"--chart /nonexistent --out /dev/null", "frame-tool: cannot read: /nonexistent\n"},
        {"--time 500,100 --out /dev/null/%d", "frame-tool: bad times: 500,100\n"},
        {"--time 100,500 --out /dev/null", "frame-tool: several moments need \"%d\" in the --out name\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The tool's own refusal, not a shell that could not find or start it.
        const int status = std::system((tool + " " + c.arguments + " > refusal.txt 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(run_command("cat refusal.txt"), c.message);
    }
}

}  // namespace
