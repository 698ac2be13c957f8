// The flight scene through the C ABI: loading a document, its textures, a 3D song that flies
// through it, and the dancer's precedence.
#include <gtest/gtest.h>

#include "../support/play_harness.h"
#include "../support/stage_dancer.h"

namespace {

using namespace kav::test;

// One triangle with two camera frames of six numbers each. The part names its material "Rock"
// while the table's key is "rock", so its texture is found only if the lookup ignores case.
constexpr const char* kScene =
    R"({"models":[{"positions":[0,5,0, 1,5,0, 0,5,1],"uvs":[0,0, 1,0, 0,1],)"
    R"("parts":[{"material":"Rock","faces":[[0,1,2,0,1,2]]},{"material":"sky","faces":[]}]}],)"
    R"("materials":{"rock":"rock_texture","sky":"sky_texture"},"camera":[[0,0,0,0,1,0],[0,1,0,0,2,0]]})";

int load(const std::string& text) { return kav_load_flight(text.data(), static_cast<int>(text.size())); }

// Each test starts from a new global engine, so a scene or dancer left by one test can't reach the
// next.
class FlightExchange : public testing::Test {
protected:
    void SetUp() override { kav::create_engine(); }

    // Stages a chart and begins it with or without use_3d.
    static int begin(int use_3d) {
        // EXPECT is needed here because ASSERT can't be used in a function that returns a value.
        // Staging every time matters too: a begin uses up the prepared chart.
        EXPECT_TRUE(stage(chart_document(150, 4, 0, simple_rows(40))));
        return kav_begin(0, 1, 0, 0, 1, 3, use_3d, 42, 0.0, 0.0, 0, 0);
    }
};

TEST_F(FlightExchange, ARefusedDocumentKeepsNothingAndMayBeFollowedByAGoodOne) {
    // Refused are empty text, an unclosed object, a camera frame without numbers, and the scene
    // cut after 40 characters, inside its positions.
    for (const std::string& bad : std::vector<std::string>{"", "{", R"({"models":[],"materials":{},"camera":[[]]})", std::string(kScene, 40)}) {
        EXPECT_EQ(load(bad), 0) << bad;
        EXPECT_FALSE(kav::engine->scene);
        EXPECT_TRUE(take_requests().empty());
    }
    EXPECT_EQ(kav_load_flight(nullptr, 0), 0);
    EXPECT_EQ(load(kScene), 1);
    ASSERT_TRUE(kav::engine->scene);
    EXPECT_EQ(take_requests(), (std::vector<std::string>{"tex:rock_texture", "tex:sky_texture"}));
}

TEST_F(FlightExchange, ALoadedSceneStaysWhateverComesLater) {
    ASSERT_EQ(load(kScene), 1);
    const kav::Scene* first = &*kav::engine->scene;
    // The answer is 1 even for unreadable text, because a scene is already there; on an empty
    // engine such text gives 0.
    EXPECT_EQ(load("not a scene"), 1);
    EXPECT_EQ(&*kav::engine->scene, first);
    EXPECT_EQ(kav::engine->scene->camera.size(), 2u);
}

TEST_F(FlightExchange, AThreeDSongFliesThroughTheSceneWithItsTexturesResolved) {
    ASSERT_EQ(load(kScene), 1);
    take_requests();
    // Both textures are settled before the play begins: one gets id 9, the other is reported
    // missing and ends as 0 in its part.
    kav::engine->assets.set_texture("rock_texture", kav::Texture{9, 64, 64});
    kav_missing_texture("sky_texture");
    ASSERT_EQ(begin(1), 1);
    ASSERT_TRUE(kav::engine->game);
    EXPECT_EQ(kav::engine->game->options.scene, &*kav::engine->scene);
    const std::vector<kav::ScenePart>& parts = kav::engine->scene->models[0].parts;
    EXPECT_EQ(parts[0].texture, 9u);
    EXPECT_EQ(parts[1].texture, 0u);

    // The engine's counter moves with the song's frames, two counts a camera frame, and starts
    // over after the last of the two; the draw list shows the flight.
    std::vector<int32_t> counts = {kav::engine->scene_frame};
    for (int i = 1; i <= 30; ++i) {
        run_frames(i * 1000.0 / 60, i * 1000.0 / 60);
        // Only changes are recorded, so frames that leave the counter alone don't repeat a value.
        if (kav::engine->scene_frame != counts.back()) counts.push_back(kav::engine->scene_frame);
    }
    // Stops the test here if there are too few counts, since begin() + 12 below would run past the
    // end.
    ASSERT_GE(counts.size(), 12u);
    // Two camera frames of two counts each reach 4 before the counter returns to 0.
    EXPECT_EQ(std::vector<int32_t>(counts.begin(), counts.begin() + 12), (std::vector<int32_t>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(kav::engine->draw_list.scene, &*kav::engine->scene);
}

TEST_F(FlightExchange, WithoutUse3dOrWithADancerThereIsNoFlight) {
    ASSERT_EQ(load(kScene), 1);
    take_requests();
    ASSERT_EQ(begin(0), 1);
    EXPECT_EQ(kav::engine->game->options.scene, nullptr);

    // The scene is still loaded and use_3d is now 1, so only the dancer can be what keeps the
    // flight out.
    kav::engine->dancer.emplace(stage_dancer(100));
    ASSERT_EQ(begin(1), 1);
    EXPECT_EQ(kav::engine->game->options.scene, nullptr);
    EXPECT_TRUE(kav::engine->game->options.dancer_ready);
}

}  // namespace
