// The dancer drawn by the engine's renderer into a real GL context: the synthetic figure of a
// staged dancer song stands out from the clear colour where its camera puts it, the depth test
// and face culling hide what lies behind, and the frame tool's pictures of two moments differ
// where the figure moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "include/kav.h"
#include "tests/support/run_command.h"
#include "tools/frame-tool/headless_gl.h"
#include "tools/frame-tool/staged_play.h"
#include "tools/frame-tool/synthetic_library.h"
#include "tools/test_content/dancer_figure.h"

namespace {

using kav::test::run_command;

using Rgba = std::array<int, 4>;

bool near_colour(const uint8_t* pixel, const kav::test_content::Rgba& colour, int tolerance = 12) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(int(pixel[i]) - int(colour[static_cast<size_t>(i)])) > tolerance) return false;
    }
    return true;
}

bool black(const uint8_t* pixel) { return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0; }

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

class DancerFrames : public testing::Test {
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
    // A context that cannot open fails every test here.
    void SetUp() override {
        ASSERT_TRUE(opened_) << "no OpenGL context: " << gl_->error;
        ASSERT_TRUE(gl_->target(kWidth, kHeight)) << gl_->error;
        ASSERT_EQ(kav_engine_start(), 1);
    }

    // Where the figure's triangles of this frame land on the drawable, by the frame's camera.
    static Box figure_box() {
        const kav::DrawList& list = kav::engine->draw_list;
        std::vector<uint32_t> figure_textures;
        for (const kav::Dancer::Part& part : kav::engine->dancer->parts) figure_textures.push_back(part.texture);
        Box box;
        for (const kav::MeshBatch& batch : list.mesh_batches) {
            if (std::find(figure_textures.begin(), figure_textures.end(), batch.texture) == figure_textures.end()) continue;
            for (int64_t i = batch.first; i < batch.first + batch.count; ++i) {
                const kav::MeshVertex& v = list.mesh_vertices[static_cast<size_t>(i)];
                float clip[4] = {};
                const float p[4] = {v.x, v.y, v.z, 1};
                for (int row = 0; row < 4; ++row) {
                    for (int k = 0; k < 4; ++k) clip[row] += list.mesh_matrix[k * 4 + row] * p[k];
                }
                const int x = static_cast<int>((clip[0] / clip[3] + 1) / 2 * kWidth);
                const int y = static_cast<int>((1 - clip[1] / clip[3]) / 2 * kHeight);
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
            }
        }
        return box;
    }

    static constexpr int kWidth = 640, kHeight = 480;
    static kav::tools::HeadlessGl* gl_;
    static bool opened_;
};

kav::tools::HeadlessGl* DancerFrames::gl_ = nullptr;
bool DancerFrames::opened_ = false;

TEST_F(DancerFrames, TheFigureStandsOutFromTheClearColourWhereItsCameraPutsIt) {
    ASSERT_TRUE(kav::tools::load_synthetic_dancer());
    kav::tools::PlaySetup setup;
    setup.chart = kav::tools::synthetic_chart(40);
    setup.song_bga = kav::tools::synthetic_song_bga();
    setup.dancer = true;
    ASSERT_TRUE(kav::tools::begin_play(setup)) << kav_missing();
    kav::tools::PlayClock().run_until(500, kWidth, kHeight);
    const std::vector<uint8_t> pixels = gl_->read_pixels(kWidth, kHeight);
    const Box box = figure_box();
    ASSERT_GT(box.right - box.left, 40);
    ASSERT_GT(box.bottom - box.top, 200);  // standing, most of the picture's height

    int shirt_inside = 0, shirt_outside = 0, trousers_inside = 0, black_outside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
            const bool inside = box.contains(x, y);
            const bool shirt = near_colour(p, kav::test_content::kShirtColour);
            shirt_inside += inside && shirt;
            shirt_outside += !inside && shirt;
            trousers_inside += inside && near_colour(p, kav::test_content::kTrouserColour);
            outside += !inside;
            black_outside += !inside && black(p);
        }
    }
    EXPECT_GT(shirt_inside, 2000);
    EXPECT_GT(trousers_inside, 1500);
    EXPECT_LT(shirt_outside, 20);
    EXPECT_GT(black_outside, outside / 10);  // the clear colour around it
}

// One colour as a 1 x 1 texture, registered under `key`; its GL name.
uint32_t colour_texture(const char* key, uint8_t r, uint8_t g, uint8_t b) {
    kav_begin_texture(key, 1, 1);
    const uint8_t pixel[4] = {r, g, b, 255};
    kav::tools::upload_rgba(1, 1, pixel);
    return kav::engine->assets.texture("", key)->id;
}

// A square of half size `h` at depth z, facing +z (the camera) or wound the other way.
void add_square(kav::Dancer& dancer, float h, float z, bool facing, uint32_t texture) {
    const auto first = static_cast<uint32_t>(dancer.vertices.size());
    const float y = -kav::Dancer::kStageLift;  // the stage lifts every model by this
    for (const auto& [x, dy] : std::array<std::array<float, 2>, 4>{{{-h, -h}, {h, -h}, {h, h}, {-h, h}}}) {
        dancer.vertices.push_back({x, y + dy, z});
    }
    dancer.posed = dancer.vertices;
    std::array<uint32_t, 6> a = {first, first + 1, first + 2, 0, 1, 2}, b = {first, first + 2, first + 3, 0, 2, 3};
    if (!facing) {
        std::swap(a[1], a[2]);
        std::swap(b[1], b[2]);
    }
    dancer.parts.push_back({"square", texture, {a, b}});
}

TEST_F(DancerFrames, NearFacesHideFarOnesAndBackFacesAreNotDrawn) {
    kav::Dancer dancer;
    dancer.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    dancer.camera_keys = {{0, kav::Dancer::kStageLift, 10, 0, kav::Dancer::kStageLift, 0}};  // from +z at the origin
    add_square(dancer, 1, 2, true, colour_texture("near", 255, 0, 0));
    add_square(dancer, 3, -2, true, colour_texture("far", 0, 255, 0));      // drawn after the near one
    add_square(dancer, 0.5f, 5, false, colour_texture("behind", 0, 0, 255));  // nearest, but turned away
    kav::DrawList& list = kav::engine->draw_list;
    list.clear();
    dancer.draw(list, kav::DancerLights{});
    kav::engine->renderer.render(list, kWidth, kHeight);
    const std::vector<uint8_t> pixels = gl_->read_pixels(kWidth, kHeight);
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    // The near square reaches 0.47 of the half height from the middle, the far one 0.93.
    EXPECT_EQ(at(320, 240), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(320, 240 - 80), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(320, 240 - 170), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(320, 5), (Rgba{0, 0, 0, 255}));
}

// The share of a picture's pixels (in a region) that have the shirt's colour, by ImageMagick.
double shirt_share(const std::string& png, const std::string& crop = "") {
    const auto& c = kav::test_content::kShirtColour;
    const std::string colour = "rgb(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")";
    const std::string region = crop.empty() ? "" : " -crop " + crop + " +repage";
    return std::atof(run_command("/usr/bin/convert " + png + region + " -alpha off -fuzz 4% -fill white -opaque '" + colour +
                         "' -fill black +opaque white -format '%[fx:mean]' info:")
                         .c_str());
}

TEST(DancerFrameTool, TwoMomentsOfADancerSongDifferWhereTheFigureMoved) {
    const std::string dir = KAV_BINARY_DIR;
    const std::string early = dir + "/dancer_moment-500.png", late = dir + "/dancer_moment-1200.png";
    std::remove(early.c_str());
    std::remove(late.c_str());
    ASSERT_EQ(std::system(("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + dir + "/frame-tool --dancer --time 500,1200" +
                           " --size 640x480 --out " + dir + "/dancer_moment-%d.png 2>&1").c_str()),
              0);
    EXPECT_GT(shirt_share(early), 0.01);
    EXPECT_GT(shirt_share(late), 0.01);
    // The middle strip between the two players' arrows shows the figure alone.
    const std::string strip = "60x380+290+100";
    const std::string changed = run_command("/usr/bin/compare -metric AE " + early + "[" + strip + "] " + late + "[" + strip + "] null: 2>&1");
    EXPECT_GT(std::atof(changed.c_str()), 500) << changed;
}

}  // namespace
