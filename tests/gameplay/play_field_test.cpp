/*
 * Checks what the play field puts on screen by reading the geometry that drawing produces. A
 * typical test builds a game on a small chart, steps its clock to a chosen tick, draws into a
 * DrawList and turns the triangles back into boxes. Boxes are told apart by texture id, and HUD
 * quads also by a y position or width that encodes their number. Drawing has state of its own:
 * blinking parts change from one draw to the next without a step in between. At 150 bpm a row
 * takes 24 steps and row 0 falls on tick 8.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "../support/play_harness.h"
#include "gameplay/play_field.h"

namespace {

using kav::DrawList;
using kav::Game;
using kav::GameOptions;
using kav::Vertex;
using namespace kav::test;

constexpr uint32_t kHud = 50;
// The ids must run consecutively, because arrows_at_column takes the first three as one range.
constexpr uint32_t kArrowId[6] = {101, 102, 103, 104, 105, 106};  // arrow01..arrow06 = sheets 2..7
constexpr uint32_t kDec2 = 60, kDec4 = 61;

// Quad i of the HUD sheet sits at (i, 1000 + i), 10 + i wide and 20 high.
std::string hud_sprite_text() {
    std::string text;
    char line[128];
    for (int i = 0; i < 115; ++i) {
        // Position and width derive from i, so a drawn box names its quad: by y if it keeps its
        // sheet height, by width if it is moved. Quad 64 is at y 1064 and 74 wide.
        std::snprintf(line, sizeof line, "T hud.ptx %d %d %d 20 0 0 %d 20\n", i, 1000 + i, 10 + i, 10 + i);
        text += line;
    }
    return text;
}

kav::Assets play_assets() {
    kav::Assets assets;
    const char* arrows[6] = {"arrow01", "arrow02", "arrow03", "arrow04", "arrow05", "arrow06"};
    for (int i = 0; i < 6; ++i) assets.set_texture(arrows[i], kav::Texture{kArrowId[i], 208, 208});
    assets.set_texture("hud", kav::Texture{kHud, 256, 256});
    assets.set_texture("dec2", kav::Texture{kDec2, 256, 128});
    assets.set_texture("dec4", kav::Texture{kDec4, 256, 192});
    assets.set_texture("white", kav::Texture{70, 1, 1});
    assets.set_sprite("gamescr", hud_sprite_text());
    return assets;
}

Game play_game(const std::string& document, GameOptions options = {}) {
    std::optional<kav::Chart> chart = kav::parse_chart(document);
    return Game(std::move(*chart), kav::Bga{}, kav::Bga{}, play_assets(), options);
}

struct Quad {
    uint32_t texture;
    float x0, y0, x1, y1;
    float alpha;
};

// The quads of a draw list, each as its bounding box.
std::vector<Quad> quads_of(const DrawList& list) {
    std::vector<Quad> out;
    for (const kav::Batch& batch : list.batches) {
        // Six vertices make one quad. Taking the minimum and maximum over all six gives the same
        // box whichever corner comes first, even for a mirrored picture; alpha is read from the
        // first vertex alone.
        for (int64_t i = batch.first; i < batch.first + batch.count; i += 6) {
            const Vertex* v = &list.vertices[static_cast<size_t>(i)];
            Quad q{batch.texture, v[0].x, v[0].y, v[0].x, v[0].y, v[0].a};
            for (int k = 1; k < 6; ++k) {
                q.x0 = std::min(q.x0, v[k].x), q.x1 = std::max(q.x1, v[k].x);
                q.y0 = std::min(q.y0, v[k].y), q.y1 = std::max(q.y1, v[k].y);
            }
            out.push_back(q);
        }
    }
    return out;
}

std::vector<Quad> with_texture(const std::vector<Quad>& quads, uint32_t texture) {
    std::vector<Quad> out;
    std::copy_if(quads.begin(), quads.end(), std::back_inserter(out), [&](const Quad& q) { return q.texture == texture; });
    return out;
}

// Exact float comparison works because the heights are small whole numbers. Quads moved away from
// their sheet height are not found this way.
std::optional<Quad> hud_quad(const std::vector<Quad>& quads, int index) {
    for (const Quad& q : quads) {
        if (q.texture == kHud && q.y0 == 1000.0f + index) return q;
    }
    return std::nullopt;
}

// Does nothing if the game already stands at or past the tick, so a test must visit its ticks in
// rising order.
void step_to(Game& game, int64_t tick) {
    while (game.tick < tick) game.step();
}

TEST(PlayField, ReceptorsRestAtTheirColumnsAtY32) {
    // Arrows on both sides make both players active, and row 60 is far enough away that no arrow
    // is on screen to be mistaken for a receptor.
    Game game = play_game(chart_document(150, 4, 0, {{60, "11111", "11111"}}));
    DrawList list;
    game.draw(list, 0.0);
    std::vector<Quad> quads = quads_of(list);
    std::vector<float> xs;
    for (uint32_t id : {kArrowId[1], kArrowId[5]}) {  // sheet 3 (corners) and sheet 7 (center)
        for (const Quad& q : with_texture(quads, id)) {
            EXPECT_EQ(q.y0, 32.0f);
            EXPECT_EQ(q.x1 - q.x0, 69.0f);
            xs.push_back(q.x0);
        }
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{32, 80, 128, 176, 224, 352, 400, 448, 496, 544}));
}

TEST(PlayField, APressedReceptorShrinksAndAHitOneGrows) {
    const struct {
        const char* name;
        bool on_time;
        int state;
        std::array<float, 3> scales;  // by the flash's timer
    } cases[] = {
        {"a press with no arrow due shrinks", false, 1, {0.935714f, 0.785714f, 0.721429f}},
        {"a hit grows", true, 2, {1.06429f, 1.21429f, 1.27857f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = play_game(chart_document(150, 4, 0, {{8, "10000", "00000"}}));
        if (c.on_time) ASSERT_TRUE(step_until_phase(game, 8, 12));
        else step_to(game, 40);  // long before row 8 comes under judgment
        press(game, {0});
        game.step();
        // Goes to the second multiple of 4 ahead: tick 41 becomes (10 + 2) x 4 = 48, passing 44
        // and 48. Stopping sooner could leave the flash out of previous_flashes, the copy that is
        // drawn.
        step_to(game, (game.tick / 4 + 2) * 4);  // two frame updates: the flash is in the copy
        DrawList list;
        game.draw(list, 0.0);
        const Game::LaneFlash& flash = game.previous_flashes[0][0];
        ASSERT_EQ(flash.state, c.state);
        const float s = c.scales[static_cast<size_t>(std::min(flash.timer, 2))];
        bool found = false;
        for (const Quad& q : with_texture(quads_of(list), kArrowId[1])) {
            if (q.x1 - q.x0 == std::round(69 * s)) {
                found = true;
                // Scaling keeps the center at (66, 66). At 1.21429 the width is round(83.79) = 84,
                // and the left and top edges are both round(66 - 41.29) = 25.
                EXPECT_EQ(q.x0, std::round(32 + 34 - 34 * s));
                EXPECT_EQ(q.y0, std::round(66 - 34 * s));
            }
        }
        EXPECT_TRUE(found);
    }
}

std::vector<Quad> arrows_at_column(const DrawList& list, float x) {
    std::vector<Quad> out;
    for (const Quad& q : quads_of(list)) {
        // Corner receptors use a sheet in this range, so boxes at y 32 are left out. An arrow
        // passing exactly that height is left out too; one on time stands at 35.
        if (q.texture >= kArrowId[0] && q.texture <= kArrowId[2] && q.x0 == x && q.y0 != 32.0f) out.push_back(q);
    }
    return out;
}

TEST(PlayField, AnArrowOnTimeIsDrawnAtY35) {
    Game game = play_game(chart_document(150, 4, 0, {{8, "00100", "00000"}}));
    step_to(game, 200);  // row 8 at 150 bpm: 8 + 24 x 8 steps
    DrawList list;
    game.draw(list, 0.0);
    std::vector<Quad> arrows = arrows_at_column(list, 128);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_FLOAT_EQ(arrows[0].y0, 35.0f);
    EXPECT_EQ(arrows[0].texture, kArrowId[2]);  // the center lane's sheet 4
}

// Whether the center receptor shows its beat flash frame (sheet 7, frame 7 instead of 6).
bool center_receptor_lit(const DrawList& list) {
    for (const kav::Batch& batch : list.batches) {
        if (batch.texture != kArrowId[5]) continue;
        for (int64_t i = batch.first; i < batch.first + batch.count; i += 6) {
            float u = 1;
            // The smallest u is the quad's left edge whichever way it is drawn; times the sheet's
            // width of 208 it becomes a pixel column, and the flash frame lies in column 70.
            for (int k = 0; k < 6; ++k) u = std::min(u, list.vertices[static_cast<size_t>(i + k)].u);
            if (list.vertices[static_cast<size_t>(i)].y == 32.0f) return std::floor(u * 208) == 70;
        }
    }
    // Returning false alone would let the unlit expectation pass on an empty field, so a missing
    // receptor is recorded as a failure.
    ADD_FAILURE() << "no center receptor drawn";
    return false;
}

// The visual offset draws the field as it will stand that much later (or stood earlier): the
// arrow reaches y 35 and the receptors flash 12 steps (50 ms) sooner or later, while the step
// clock and the row's judgment time stay where they were.
TEST(PlayField, TheVisualOffsetShiftsArrowsAndTheBeatFlash) {
    const struct {
        const char* name;
        int32_t offset_ms;
        int64_t arrow_tick;  // the row 8 arrow stands at y 35 (200 without an offset)
        int64_t lit_tick;    // the flash of beat 1 shows with the offset and not without it
    } cases[] = {
        {"+50 ms: 12 steps sooner", 50, 188, 95},
        {"-50 ms: 12 steps later", -50, 212, 135},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameOptions options;
        options.visual_offset_ms = c.offset_ms;
        const std::string chart = chart_document(150, 4, 0, {{8, "00100", "00000"}});
        Game shifted = play_game(chart, options);
        Game plain = play_game(chart);
        // Beat 1 is row 4, at tick 8 + 4 x 24 = 104. With +50 ms, tick 95 is drawn as 107, just
        // past the beat, while the plain field is still before it. With -50 ms, tick 135 is drawn
        // as 123, still within the flash, which the plain field has already left.
        step_to(shifted, c.lit_tick);
        step_to(plain, c.lit_tick);
        DrawList lit, unlit;
        shifted.draw(lit, 0.0);
        plain.draw(unlit, 0.0);
        EXPECT_TRUE(center_receptor_lit(lit));
        EXPECT_FALSE(center_receptor_lit(unlit));

        step_to(shifted, c.arrow_tick);
        step_to(plain, c.arrow_tick);
        DrawList shifted_list, plain_list;
        shifted.draw(shifted_list, 0.0);
        plain.draw(plain_list, 0.0);
        std::vector<Quad> arrows = arrows_at_column(shifted_list, 128);
        ASSERT_EQ(arrows.size(), 1u);
        EXPECT_FLOAT_EQ(arrows[0].y0, 35.0f);
        // At tick 188 the plain arrow is half a row short of its time, at 35 + 7.5 = 42.5; at tick
        // 212 it is half a row past, at 27.5.
        ASSERT_EQ(arrows_at_column(plain_list, 128).size(), 1u);
        // 100 ms a row, 15 pixels a row.
        EXPECT_FLOAT_EQ(arrows_at_column(plain_list, 128)[0].y0, 35.0f + c.offset_ms / 100.0f * 15.0f);
        // The clock and the judgment's timing are the game's own.
        EXPECT_EQ(shifted.song_step, plain.song_step);
        EXPECT_EQ(shifted.judged_row, plain.judged_row);
        EXPECT_EQ(shifted.phase, plain.phase);
    }
}

TEST(PlayField, ArrowsAppearAboutThirtyRowsEarlyAtTheSlowestSpacing) {
    Game game = play_game(chart_document(150, 4, 0, {{60, "10000", "00000"}}));
    // Row 60 is due at tick 8 + 60 x 24 = 1448. At tick 735 that is 713 / 24 = 29.71 rows away, so
    // y = 35 + 29.71 x 15 = 480.6 and nothing is drawn yet.
    step_to(game, 735);  // 30.29 rows before the row: y = 480.6
    DrawList before;
    game.draw(before, 0.0);
    EXPECT_TRUE(arrows_at_column(before, 32).empty());
    step_to(game, 737);  // 30.38 rows: y = 479.3
    DrawList after;
    // The 0.1 counts as a tenth of a step: 35 + (1448 - 737.1) / 24 x 15 = 479.31. Tick 737 alone
    // would give 479.375, outside the 0.05 tolerance.
    game.draw(after, 0.1);
    ASSERT_EQ(arrows_at_column(after, 32).size(), 1u);
    EXPECT_NEAR(arrows_at_column(after, 32)[0].y0, 479.3f, 0.05f);
}

TEST(PlayField, TheFadeModifierHidesArrowsNearTheReceptors) {
    GameOptions options;
    options.modifiers = {0x100, 1};
    Game game = play_game(chart_document(150, 4, 0, {{8, "00100", "00000"}, {24, "00100", "00000"}}), options);
    step_to(game, 200);
    DrawList list;
    game.draw(list, 0.0);
    std::vector<Quad> arrows = arrows_at_column(list, 128);
    ASSERT_EQ(arrows.size(), 2u);
    // By the formula an arrow is opaque from y 228 on and invisible at 128, with 0.5 at 178. At y
    // 35 it would give -0.93, so that arrow is compared with 0 in a branch of its own.
    for (const Quad& q : arrows) {
        if (q.y0 == 35.0f) EXPECT_EQ(q.alpha, 0.0f);             // y 35: fully faded
        else EXPECT_FLOAT_EQ(q.alpha, std::min(1.0f - (228.0f - q.y0) * 0.01f, 1.0f));
    }
}

TEST(PlayField, PerfectAndGreatHitsDisappearAtOnceAGoodOneScrollsOn) {
    Game game = play_game(chart_document(100, 4, 0, {{8, "00100", "00000"}, {12, "00100", "00000"}}));
    ASSERT_TRUE(step_until_phase(game, 8, 18));  // perfect at 100 bpm
    press(game, {2});
    game.step();
    // Phase 33 is 15 steps later than the perfect hit's 18. That grades the press as good, and the
    // arrow has already passed y 35 when it is drawn.
    ASSERT_TRUE(step_until_phase(game, 12, 33));  // good
    press(game, {2});
    game.step();
    ASSERT_EQ(game.rows[0].judged[0], kav::kPerfect);
    ASSERT_EQ(game.rows[1].judged[0], kav::kGood);
    DrawList list;
    game.draw(list, 0.0);
    std::vector<Quad> arrows = arrows_at_column(list, 128);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_LT(arrows[0].y0, 35.0f);
}

struct LifeCase {
    float life;
    float length;
};

class PlayFieldLife : public testing::TestWithParam<LifeCase> {};

TEST_P(PlayFieldLife, TheFillGrowsSixPixelsAPoint) {
    Game game = play_game(chart_document(150, 4, 0, {{8, "00100", "00000"}}));
    game.players[0].life = GetParam().life;
    DrawList list;
    game.draw(list, 0.0);  // the first frame shows the fill; the next one hides it
    std::optional<Quad> fill = hud_quad(quads_of(list), 72);
    ASSERT_TRUE(fill);
    EXPECT_FLOAT_EQ(fill->x1 - fill->x0, GetParam().length);
    // The fill's quad starts at x 72 in the sheet, so its fixed right edge is 328, and the left
    // edge moves as life changes.
    EXPECT_FLOAT_EQ(fill->x1, 72.0f + 256.0f);  // player 1's fill is anchored on the right
    DrawList next;
    game.draw(next, 0.0);
    EXPECT_FALSE(hud_quad(quads_of(next), 72));
    EXPECT_TRUE(hud_quad(quads_of(next), 74));
}

// The length is 6 x life + 2, with life held to at least 1: 15 gives 92, 42 gives 254, and 0, -5
// and 0.9 give 8 like 1 itself.
INSTANTIATE_TEST_SUITE_P(Drawing, PlayFieldLife, testing::Values(
    LifeCase{0, 8}, LifeCase{-5, 8}, LifeCase{0.9f, 8}, LifeCase{1, 8}, LifeCase{2, 14}, LifeCase{15, 92},
    LifeCase{42, 254}));

struct StageCase {
    int stage;
    int stage_count;
    // The one quad of 17 to 22 that must show. With -1 none of them matches, so no stage label may
    // appear.
    int quad;
    bool flight = false;  // a flight makes the second stage the last
};

class PlayFieldStage : public testing::TestWithParam<StageCase> {};

TEST_P(PlayFieldStage, ShowsTheStageOrTheFinalStage) {
    kav::Scene flight;
    // The options keep the scene's address, so the scene has to live as long as the game.
    flight.models.resize(1);
    flight.camera.resize(1);
    GameOptions options;
    options.stage = GetParam().stage;
    options.stage_count = GetParam().stage_count;
    if (GetParam().flight) options.scene = &flight;
    Game game = play_game(chart_document(150, 4, 0, {{8, "00100", "00000"}}), options);
    DrawList list;
    game.draw(list, 0.0);
    std::vector<Quad> quads = quads_of(list);
    for (int q = 17; q <= 22; ++q) EXPECT_EQ(hud_quad(quads, q).has_value(), q == GetParam().quad) << q;
}

INSTANTIATE_TEST_SUITE_P(Drawing, PlayFieldStage, testing::Values(
    StageCase{1, 4, 22}, StageCase{2, 4, 21}, StageCase{3, 4, 20}, StageCase{4, 4, 17}, StageCase{5, 4, -1},
    StageCase{3, 3, 17}, StageCase{1, 4, 22, true}, StageCase{2, 4, 17, true}, StageCase{3, 4, -1, true}),
    [](const testing::TestParamInfo<StageCase>& info) {
        // Test names must be unique within the suite, and stages 1 to 3 of 4 occur both with and
        // without a flight, hence the suffix.
        return "Stage" + std::to_string(info.param.stage) + "Of" + std::to_string(info.param.stage_count) +
               (info.param.flight ? "InAFlight" : "");
    });

TEST(PlayField, ScoreDigitsAreZeroPaddedToSeven) {
    Game game = play_game(chart_document(150, 4, 0, {{8, "00100", "00000"}}));
    game.players[0].score = 1234;
    DrawList list;
    game.draw(list, 0.0);
    std::vector<Quad> digits = with_texture(quads_of(list), kDec2);
    std::vector<Quad> score;
    std::copy_if(digits.begin(), digits.end(), std::back_inserter(score), [](const Quad& q) { return q.y0 == 420; });
    ASSERT_EQ(score.size(), 7u);
    // 1234 has four digits, so seven boxes mean three zeros in front. They run from x 24 to 24 + 6
    // x 25 = 174.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(score[i].x0, 24.0f + 25.0f * static_cast<float>(i));
}

TEST(PlayField, IconsStackDownTheirColumnAndTheMarathonFlagTakesAPlaceInBoth) {
    GameOptions options;
    options.modifiers = {0x800 | 0x200, 0x800 | 0x200 | 3};
    Game game = play_game(chart_document(150, 4, 0, {{8, "00100", "00100"}}), options);
    DrawList list;
    game.draw(list, 0.0);
    // Quad i of the sheet is 10 + i wide: each icon as (quad, y) in the player's column.
    auto column = [&](float x) {
        std::vector<std::pair<int, float>> icons;
        for (const Quad& q : with_texture(quads_of(list), kHud)) {
            // Icons are drawn away from their sheet position, so the width names them: 74 - 10 =
            // 64. The y limit drops a quad drawn where the sheet puts it, such as quad 4 at (4,
            // 1004), which would otherwise match column 4.
            if (q.x0 == x && q.y0 < 1000) icons.emplace_back(static_cast<int>(q.x1 - q.x0) - 10, q.y0);
        }
        return icons;
    };
    EXPECT_EQ(column(4), (std::vector<std::pair<int, float>>{{64, 150}, {62, 190}}));
    // Places are 40 pixels apart. Player 2's icon stands at 190 although nothing is drawn at 150,
    // since the place above it stays taken.
    EXPECT_EQ(column(600), (std::vector<std::pair<int, float>>{{62, 190}}));
}

TEST(PlayField, TheDangerAnimationShowsWhileNoActivePlayerIsOutOfDanger) {
    // The game view's danger animation: one picture shown from tick 840 on.
    kav::Bga view;
    view.source = "gameview";
    view.layers.push_back({0, "danger.tga", {{840, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, true}, {2000, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, true}}});
    kav::Assets assets = play_assets();
    // The texture's name has to be the view's source, a slash and the layer's picture without its
    // extension, so that the layer finds it.
    assets.set_texture("gameview/danger", kav::Texture{80, 16, 16});
    const struct {
        const char* name;
        bool solo_right;
        bool shown;
    } cases[] = {
        {"a player out of danger", false, false},
        // Player 2 alone plays the left pad's steps, and this chart has none.
        {"nobody active, so nobody out of danger", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameOptions options;
        options.solo_right = c.solo_right;
        Game game(*kav::parse_chart(chart_document(150, 4, 0, {{8, "00000", "00100"}})), kav::Bga{}, view, assets, options);
        step_to(game, 240);
        EXPECT_EQ(game.danger_timer > 0, c.shown);  // the timer runs on the same condition
        DrawList list;
        game.draw(list, 0.0);
        EXPECT_EQ(with_texture(quads_of(list), 80).size(), c.shown ? 1u : 0u);
    }
}

TEST(PlayField, ADemoShowsTheBlinkingLabelAndNoScore) {
    GameOptions options;
    options.demo = true;
    Game game = play_game(chart_document(150, 4, 0, {{8, "00100", "00000"}}), options);
    DrawList first, second;
    game.draw(first, 0.0);
    // No step lies between the two draws, so the second draw by itself dims the label to 0.3.
    game.draw(second, 0.0);
    std::optional<Quad> a = hud_quad(quads_of(first), 14);
    std::optional<Quad> b = hud_quad(quads_of(second), 14);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->alpha, 1.0f);
    EXPECT_FLOAT_EQ(b->alpha, 0.3f);
    EXPECT_FALSE(hud_quad(quads_of(first), 53));
}

TEST(PlayField, SongAssetsAreRequestedOnceEach) {
    kav::Assets assets;
    kav::Bga bga;
    kav::request_song_assets(bga, assets);
    // The second call must add nothing to the queue. The Bga is empty and names no pictures of its
    // own, so the shared sheets alone are expected, in the order they were requested.
    kav::request_song_assets(bga, assets);
    std::vector<std::string> requests;
    while (auto r = assets.next_request()) requests.push_back(*r);
    EXPECT_EQ(requests, (std::vector<std::string>{"tex:arrow01", "tex:arrow02", "tex:arrow03", "tex:arrow04",
                                                  "tex:arrow05", "tex:arrow06", "spr:gamescr", "tex:level",
                                                  "tex:dec2", "tex:dec4", "tex:white"}));
}

}  // namespace
