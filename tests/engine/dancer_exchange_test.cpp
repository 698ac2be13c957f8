// The dancer through the C ABI: its files, the load, its textures, a dancer song, and the
// machine reset.
#include <gtest/gtest.h>

#include "../support/play_harness.h"
#include "../support/stage_dancer.h"
#include "tools/test_content/dancer_figure.h"

namespace {

using namespace kav::test;

// Sends the synthetic dancer's files the way the host does.
void send_figure(const kav::test_content::DancerFigure& figure) {
    for (const auto& [name, bytes] : figure.files) {
        kav_dancer_file(name.c_str(), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    kav_dancer_file("kav.mtl", figure.materials.data(), static_cast<int>(figure.materials.size()));
}

class DancerExchange : public testing::Test {
protected:
    static void SetUpTestSuite() { figure_ = new kav::test_content::DancerFigure(kav::test_content::dancer_figure()); }
    static void TearDownTestSuite() {
        delete figure_;
        figure_ = nullptr;
    }
    void SetUp() override { kav::create_engine(); }

    // Loads the figure and gives its textures GL names 11 to 15; callers assert it had no fatal
    // failure, so that a test never goes on without its dancer.
    void load() {
        send_figure(*figure_);
        ASSERT_EQ(kav_dancer_load(), 1);
        take_requests();
        uint32_t id = 11;
        for (const char* key : {"skin01", "shirt01", "pants", "nonspot", "nonlight"}) {
            kav::engine->assets.set_texture(key, kav::Texture{id++, 128, 128});
        }
    }

    // Stages a chart with a cue row and begins it.
    int begin(int use_3d) {
        const std::string chart = chart_document(150, 4, 0, {{8, "00100", "00000", "100"}, {40, "00100", "00000"}});
        EXPECT_TRUE(stage(chart));
        return kav_begin(0, 1 | 0x800, 0, 0, 1, 3, use_3d, 42, 0.0, 0.0, 0, 0);
    }

    static kav::test_content::DancerFigure* figure_;
};

kav::test_content::DancerFigure* DancerExchange::figure_ = nullptr;

TEST_F(DancerExchange, TheFiguresFilesBuildTheDancerWhichAsksForItsTextures) {
    send_figure(*figure_);
    EXPECT_EQ(kav_dancer_load(), 1);
    ASSERT_TRUE(kav::engine->dancer);
    EXPECT_EQ(kav::engine->dancer->parts.size(), 3u);
    EXPECT_EQ(take_requests(), (std::vector<std::string>{"tex:skin01", "tex:shirt01", "tex:pants", "tex:nonspot", "tex:nonlight"}));
    // The files are let go once the dancer is built.
    EXPECT_TRUE(kav::engine->dancer_files.model.empty());
    EXPECT_TRUE(kav::engine->dancer_files.others.empty());
}

TEST_F(DancerExchange, ASecondLoadKeepsTheFirstDancer) {
    ASSERT_NO_FATAL_FAILURE(load());
    const kav::Dancer* first = &*kav::engine->dancer;
    kav_dancer_file("rage.3dm", "broken", 6);
    EXPECT_EQ(kav_dancer_load(), 1);
    EXPECT_EQ(&*kav::engine->dancer, first);
    EXPECT_EQ(kav::engine->dancer->parts.size(), 3u);
    EXPECT_EQ(kav::engine->dancer_files.model, "broken");  // kept, never used
    EXPECT_TRUE(take_requests().empty());
}

TEST_F(DancerExchange, AFailedLoadLetsTheFilesGoAndLeavesNoDancer) {
    send_figure(*figure_);
    kav_dancer_file("rage.con", "short", 5);
    EXPECT_EQ(kav_dancer_load(), 0);
    EXPECT_FALSE(kav::engine->dancer);
    EXPECT_TRUE(kav::engine->dancer_files.others.empty());
    EXPECT_TRUE(take_requests().empty());
    // Sent again whole, the files load.
    send_figure(*figure_);
    EXPECT_EQ(kav_dancer_load(), 1);
}

TEST_F(DancerExchange, ADancerSongDancesTheChartsSetInTheBackgroundsPlace) {
    ASSERT_NO_FATAL_FAILURE(load());
    kav_dancer_song("abc3_1");
    ASSERT_EQ(begin(1), 1);
    kav::Dancer& dancer = *kav::engine->dancer;
    EXPECT_EQ(dancer.set, 2);
    EXPECT_EQ(dancer.parts[1].texture, 12u);  // resolved as the play began
    EXPECT_EQ(dancer.light_texture, 15u);
    ASSERT_TRUE(kav::engine->game->options.dancer_ready);
    run_frames(0, 1000);
    EXPECT_GT(dancer.tick, 55);
    EXPECT_FALSE(kav::engine->draw_list.mesh_vertices.empty());
    EXPECT_EQ(kav::engine->draw_list.mesh_batches.front().texture, 11u);
}

TEST_F(DancerExchange, APlayWithoutTheThreeDimensionsLeavesTheDancerStill) {
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_EQ(begin(0), 1);
    ASSERT_EQ(kav::engine->game->options.dancer, &*kav::engine->dancer);
    EXPECT_FALSE(kav::engine->game->options.dancer_ready);
    const uint32_t seed = kav::engine->dancer->seed;
    run_frames(0, 1000);
    EXPECT_EQ(kav::engine->dancer->tick, 0);
    EXPECT_TRUE(kav::engine->draw_list.mesh_vertices.empty());
    EXPECT_NE(kav::engine->dancer->seed, seed);  // the chart's cue row still cut the camera
}

TEST_F(DancerExchange, WithoutADancerA3dSongPlaysOverItsBackground) {
    ASSERT_EQ(begin(1), 1);
    EXPECT_EQ(kav::engine->game->options.dancer, nullptr);
    EXPECT_FALSE(kav::engine->game->options.dancer_ready);
    run_frames(0, 1000);
    EXPECT_TRUE(kav::engine->draw_list.mesh_vertices.empty());
    EXPECT_FALSE(kav::engine->draw_list.vertices.empty());
}

TEST_F(DancerExchange, TheMachineResetReturnsTheDancerToItsPowerOnState) {
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_EQ(begin(1), 1);
    run_frames(0, 2000);
    kav::Dancer& dancer = *kav::engine->dancer;
    ASSERT_GT(dancer.tick, 0);
    ASSERT_NE(dancer.spin, 0.0f);
    kav_coin_reset();
    EXPECT_EQ(place_in_dance(dancer), (std::array<double, 6>{}));
}

TEST_F(DancerExchange, TheResetNeedsNoDancer) {
    kav_coin_reset();
    EXPECT_FALSE(kav::engine->dancer);
}

}  // namespace
