// A play with the dancer: the stage cues flash its lights and cut its camera, the play's frames
// move it, and it takes the background animation's place.
#include <gtest/gtest.h>

#include "../support/play_harness.h"
#include "../support/stage_dancer.h"
#include "gameplay/game.h"

namespace {

using kav::Dancer;
using kav::Game;
using kav::GameOptions;
using namespace kav::test;

// The groups a step flashed: the lights are cleared before it and no dancer frame ticks them.
std::vector<int> flashed(const Game& game) {
    std::vector<int> groups;
    for (int k = 0; k < kav::DancerLights::kGroups; ++k) {
        if (game.lights.groups[static_cast<size_t>(k)].active) groups.push_back(k);
    }
    return groups;
}

// The same without the ceiling rows, which flash on every second row.
std::vector<int> flashed_but_rows(const Game& game) {
    std::vector<int> groups = flashed(game);
    std::erase(groups, 4);
    return groups;
}

// Steps until the grid row changes, the lights cleared first.
void step_to_next_row(Game& game) {
    game.lights = {};
    do game.step();
    while (!game.row_changed);
}

TEST(DancerCues, EveryRowFlashesTheCeilingAndTheFloorAndEverySecondRowTheRows) {
    Dancer dancer = stage_dancer(100);
    GameOptions options;
    options.dancer = &dancer;
    Game game = make_game(chart_document(150, 4, 0, simple_rows(8)), options);
    step_to_next_row(game);
    const bool toggled = game.cue_toggle;
    std::vector<std::vector<int>> seen;
    for (int i = 0; i < 4; ++i) {
        step_to_next_row(game);
        seen.push_back(flashed(game));
    }
    const std::vector<int> every = {3, 5, 6}, second = {3, 4, 5, 6};
    if (toggled) EXPECT_EQ(seen, (std::vector<std::vector<int>>{second, every, second, every}));
    else EXPECT_EQ(seen, (std::vector<std::vector<int>>{every, second, every, second}));
}

TEST(DancerCues, CueBitsCutTheCameraAndFlashTheWalls) {
    Dancer dancer = stage_dancer(100);
    dancer.seed = 1;
    GameOptions options;
    options.dancer = &dancer;  // not ready: the camera still cuts on the cue rows
    Game game = make_game(chart_document(150, 4, 0, {{8, "00100", "00000", "100"}, {12, "00100", "00000", "001"}}), options);
    while (game.grid_row < 7) game.step();
    EXPECT_EQ(dancer.seed, 1u);
    step_to_next_row(game);
    ASSERT_EQ(game.grid_row, 8);
    EXPECT_EQ(flashed_but_rows(game), (std::vector<int>{2, 3, 5, 6}));
    EXPECT_EQ(dancer.plan, 8);  // the first cut of seed 1
    EXPECT_EQ(dancer.camera_key, 2401);
    while (game.grid_row < 11) game.step();
    const uint32_t seed = dancer.seed;
    step_to_next_row(game);
    ASSERT_EQ(game.grid_row, 12);
    EXPECT_EQ(flashed_but_rows(game), (std::vector<int>{0, 1, 3, 5, 6}));
    EXPECT_EQ(dancer.seed, seed);  // bit 1 lights the walls without a cut
}

// A play of forty rows with `dancer` in it, ready to dance or not, run for a second.
Game play_a_second(Dancer& dancer, bool ready, bool frozen = false) {
    GameOptions options;
    options.dancer = &dancer;
    options.dancer_ready = ready;
    Game game = make_game(chart_document(150, 4, 0, simple_rows(40)), options);
    game.frozen = frozen;
    for (int i = 0; i < 240; ++i) game.step();
    return game;
}

TEST(DancerPlay, AReadyDancerDancesOneFrameEveryFourSteps) {
    Dancer dancer = stage_dancer(1000);
    Game game = play_a_second(dancer, true);
    EXPECT_EQ(dancer.tick, 60);
    EXPECT_EQ(dancer.camera_key, 60);
    // The lights tick with it: eight steps after a row's flash, two or three frames have dimmed it.
    step_to_next_row(game);
    for (int i = 0; i < 8; ++i) game.step();
    EXPECT_LT(game.lights.size(3), 2.5f);
    EXPECT_GT(game.lights.size(3), 2.0f);
}

TEST(DancerPlay, ADancerThatIsNotReadyStandsStill) {
    Dancer dancer = stage_dancer(1000);
    play_a_second(dancer, false);
    EXPECT_EQ(dancer.tick, 0);
    EXPECT_EQ(dancer.camera_key, 0);
}

TEST(DancerPlay, AFailedPlayFreezesTheDancer) {
    Dancer dancer = stage_dancer(1000);
    play_a_second(dancer, true, true);
    EXPECT_EQ(dancer.tick, 0);
}

// A song animation of one full-screen picture "song/back" (GL name 20).
kav::Bga song_background() {
    kav::Bga bga;
    bga.source = "song";
    kav::BgaLayer layer;
    layer.name = "back.tga";
    layer.keys = {{0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, true}, {6000, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, true}};
    bga.layers.push_back(layer);
    return bga;
}

bool draws_texture(const kav::DrawList& list, uint32_t texture) {
    for (const kav::Batch& batch : list.batches) {
        if (batch.texture == texture) return true;
    }
    return false;
}

TEST(DancerPlay, TheDancerTakesTheBackgroundsPlace) {
    kav::Assets assets = arrow_assets();
    assets.set_texture("song/back", kav::Texture{20, 640, 480});
    std::optional<kav::Chart> chart = kav::parse_chart(chart_document(150, 4, 0, simple_rows(40)));
    ASSERT_TRUE(chart);
    const kav::Bga song = song_background();
    Dancer dancer = stage_dancer(1000);
    dancer.spot_texture = 70;
    for (bool ready : {false, true}) {
        SCOPED_TRACE(ready);
        GameOptions options;
        options.dancer = &dancer;
        options.dancer_ready = ready;
        Game game(*chart, song, kav::Bga{}, assets, options);
        for (int i = 0; i < 240; ++i) game.step();
        kav::DrawList list;
        game.draw(list, 0);
        EXPECT_EQ(draws_texture(list, 20), !ready);
        EXPECT_EQ(list.mesh_vertices.empty(), !ready);
        EXPECT_TRUE(draws_texture(list, 1));  // the arrows stay in front either way
    }
}

}  // namespace
