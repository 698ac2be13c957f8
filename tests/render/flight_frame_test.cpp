// A play flying through the synthetic flight in the frame tool: the flight's raw files are
// converted into a scene document, the tool flies a play through it, and ImageMagick reads its
// pictures back: sky above, ground below, and two moments that differ as the camera moves on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "extract/scene_convert.h"
#include "tests/support/run_command.h"
#include "tools/test_content/flight_scene.h"

namespace {

using kav::test::run_command;

struct Picture {
    int width = 0;
    int height = 0;
    std::string rgb;  // rows top to bottom

    const uint8_t* at(int x, int y) const {
        return reinterpret_cast<const uint8_t*>(rgb.data()) + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    }
};

Picture read_png(const std::string& path, int width, int height) {
    return {width, height, run_command("/usr/bin/convert " + path + " -depth 8 rgb:-")};
}

// The share of pixels of the rectangle whose colour passes the test.
template <typename Test>
double share(const Picture& picture, int x0, int y0, int x1, int y1, Test test) {
    int hits = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) hits += test(picture.at(x, y));
    }
    return static_cast<double>(hits) / ((x1 - x0) * (y1 - y0));
}

// The sky and the ground keep their hues through the fog, which only darkens them.
bool sky_blue(const uint8_t* p) { return p[2] > 30 && p[2] > p[0] + 20 && p[2] > p[1]; }
bool ground_green(const uint8_t* p) { return p[1] > 30 && p[1] > p[0] + 15 && p[1] > p[2] + 15; }

std::string write_scene_document(const std::string& path) {
    kav::test_content::FlightScene flight = kav::test_content::flight_scene();
    const std::string document =
        kav::extract::scene_to_json({flight.models, flight.camera, flight.materials, kav::test_content::kFlightScale});
    std::ofstream(path, std::ios::binary) << document;
    return document;
}

// Green over red of a colour: the fog and the shading scale a colour, they keep this ratio.
double green_over_red(const uint8_t* p) { return static_cast<double>(p[1]) / std::max<int>(p[0], 1); }

TEST(FlightFrameTool, APlayFliesThroughAConvertedSceneAndTheCameraMovesOn) {
    const std::string dir = KAV_BINARY_DIR;
    const std::string scene = dir + "/flight_scene.json";
    ASSERT_FALSE(write_scene_document(scene).empty());
    // Half-way between gates: 0.85 s after the start the camera nears model 1's gate, 0.85 s
    // later model 2's.
    const std::string early = dir + "/flight_moment-850.png", late = dir + "/flight_moment-1700.png";
    std::remove(early.c_str());
    std::remove(late.c_str());
    ASSERT_EQ(std::system(("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + dir + "/frame-tool --scene " + scene +
                           " --time 850,1700 --size 640x480 --out " + dir + "/flight_moment-%d.png 2>&1").c_str()),
              0);
    int model = 1;
    for (const std::string& png : {early, late}) {
        SCOPED_TRACE(png);
        const Picture picture = read_png(png, 640, 480);
        ASSERT_EQ(picture.rgb.size(), 640u * 480 * 3);
        // Between the two players' arrows the flight shows alone: the sky overhead and the
        // ground under the camera.
        EXPECT_GT(share(picture, 295, 0, 350, 40, sky_blue), 0.8);
        EXPECT_GT(share(picture, 295, 330, 350, 415, ground_green), 0.9);
        EXPECT_LT(share(picture, 295, 0, 350, 40, ground_green), 0.05);
        EXPECT_LT(share(picture, 295, 330, 350, 415, sky_blue), 0.05);
        // At the left edge stands a pillar of the gate the camera is about to pass.
        const kav::test_content::Rgba gate = kav::test_content::flight_gate_colour(model++);
        const double want = static_cast<double>(gate[1]) / gate[0];
        for (int y : {150, 200}) EXPECT_NEAR(green_over_red(picture.at(12, y)), want, 0.08) << "row " << y;
    }
    const std::string strip = "55x480+295+0";
    const std::string changed = run_command("/usr/bin/compare -metric AE " + early + "[" + strip + "] " + late + "[" + strip + "] null: 2>&1");
    EXPECT_GT(std::atof(changed.c_str()), 1000) << changed;
}

TEST(FlightFrameTool, RefusesADocumentThatIsNoScene) {
    const std::string dir = KAV_BINARY_DIR;
    const std::string scene = dir + "/no_scene.json";
    std::ofstream(scene) << R"({"models":[],"materials":{},"camera":[[0,0,0,0,1,0]]})";
    const int status = std::system(("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + dir + "/frame-tool --scene " + scene + " --out /dev/null > refusal_scene.txt 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(run_command("cat refusal_scene.txt"), "frame-tool: the scene document was refused\n");
}

}  // namespace
