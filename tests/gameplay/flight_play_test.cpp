// A play with a flight scene: its frames move the flight's counter, a failure freezes it, and
// the flight takes the background animation's place unless a dancer dances.
#include <gtest/gtest.h>

#include "../support/play_harness.h"
#include "gameplay/game.h"
#include "scenery/scene.h"

namespace {

using kav::Game;
using kav::GameOptions;
using kav::Scene;
using namespace kav::test;

// A scene of 20 models and `frames` camera frames flying along y.
Scene flight(size_t frames) {
    Scene scene;
    scene.models.resize(20);
    for (size_t i = 0; i < frames; ++i) scene.camera.push_back({0, static_cast<float>(i), 1, 0, static_cast<float>(i) + 4, 1});
    return scene;
}

Game flight_play(const Scene& scene, int32_t* counter) {
    GameOptions options;
    options.scene = &scene;
    options.scene_frame = counter;
    return make_game(chart_document(150, 4, 0, simple_rows(40)), options);
}

TEST(FlightPlay, EachFrameOfThePlayMovesTheCounterOnAndItStartsOverAfterThePath) {
    const Scene scene = flight(100);
    int32_t counter = 0;
    Game game = flight_play(scene, &counter);
    run_steps(game, 240);  // a second: 60 frames
    EXPECT_EQ(counter, 60);
    counter = 199;
    run_steps(game, 8);
    EXPECT_EQ(counter, 0);  // 199, 200, then back to the start
    // Without the engine's counter the game keeps one of its own.
    Game own = flight_play(scene, nullptr);
    run_steps(own, 240);
    EXPECT_EQ(own.scene_frame(), 60);
}

TEST(FlightPlay, AFrozenPlayFieldHoldsTheFlight) {
    const Scene scene = flight(100);
    int32_t counter = 30;
    Game game = flight_play(scene, &counter);
    game.frozen = true;
    run_steps(game, 240);
    EXPECT_EQ(counter, 30);
}

TEST(FlightPlay, TheFlightTakesTheBackgroundsPlaceWithItsCameraAndModels) {
    const Scene scene = flight(1000);
    int32_t counter = 801;  // camera frame 400: models 13, 14 and 15
    Game game = flight_play(scene, &counter);
    kav::DrawList list;
    game.draw(list, 0);
    EXPECT_EQ(list.scene, &scene);
    EXPECT_EQ(list.scene_model, 13);
    const std::array<float, 16> camera = kav::scene_matrix(scene.camera[400]);
    EXPECT_TRUE(std::equal(camera.begin(), camera.end(), list.scene_matrix));

    // Without a flight the draw list carries no scene.
    Game plain = make_game(chart_document(150, 4, 0, simple_rows(40)));
    kav::DrawList plain_list;
    plain.draw(plain_list, 0);
    EXPECT_EQ(plain_list.scene, nullptr);
}

}  // namespace
