/*
 * Builds small background animations in memory and checks what they request, what they report as
 * missing and which quads they draw. A Bga names its layers and their keys, an Assets registry
 * holds the answered textures and sprites, and a BgaPlayer is made from both and then draws into a
 * DrawList for a given tick. The registry has to be filled before the player is made, because the
 * player looks up its textures while it is built. Texture names are plain numbers, so a drawn quad
 * can be traced to its piece without a graphics context.
 */
#include "scenery/bga_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kav::Assets;
using kav::Bga;
using kav::BgaKey;
using kav::BgaLayer;
using kav::BgaPlayer;
using kav::DrawList;
using kav::Texture;

// A visible, white, opaque key at scale 1. Position, pivot and rotation keep their defaults, and
// the corner checks below count on those being zero.
BgaKey key(float tick, bool visible = true) {
    BgaKey k;
    k.tick = tick;
    k.scale = 1;
    k.red = k.green = k.blue = k.alpha = 1;
    k.visible = visible;
    return k;
}

// The index is the group number that draw_layer() selects by, and several layers may share it.
BgaLayer layer(const char* name, std::vector<BgaKey> keys, int index = 0) { return {index, name, std::move(keys)}; }

// Four 16x16 textures "bg/p0" ... "bg/p3" with GL names 10 ... 13, so a batch's texture tells
// which piece was drawn.
Assets piece_textures() {
    Assets assets;
    for (int i = 0; i < 4; ++i) assets.set_texture("bg/p" + std::to_string(i), Texture{uint32_t(10 + i), 16, 16});
    return assets;
}

// Gives one entry per quad rather than per batch, so the result does not depend on how
// neighbouring quads are merged: a batch of 12 vertices on texture 10 yields 10 twice.
std::vector<uint32_t> drawn_textures(const DrawList& list) {
    std::vector<uint32_t> ids;
    for (const kav::Batch& batch : list.batches) {
        for (int64_t i = 0; i < batch.count; i += 6) ids.push_back(batch.texture);
    }
    return ids;
}

// Top-left corner of every quad drawn, in drawing order.
std::vector<std::pair<float, float>> quad_corners(const DrawList& list) {
    std::vector<std::pair<float, float>> corners;
    for (size_t i = 0; i < list.vertices.size(); i += 6) corners.emplace_back(list.vertices[i].x, list.vertices[i].y);
    return corners;
}

// The request is built from the lower-cased source and name, and the extension picks the kind:
// "Back.PTX" in "Song01" becomes "tex:song01/back". A layer whose name is empty or starts with a
// blank, or which has no keys, asks for nothing.
TEST(BgaAssets, RequestsWhatTheLayersName) {
    Bga bga;
    bga.source = "Song01";
    bga.layers = {
        layer("Back.PTX", {key(0)}),
        layer("walk.spr", {key(0)}),
        layer(" blank.ptx", {key(0)}),
        layer("nokeys.ptx", {}),
        layer("", {key(0)}),
        layer("back.ptx", {key(5)}),  // same key as the first: asked once
    };
    Assets assets;
    kav::request_bga_assets(bga, assets);
    std::vector<std::string> requests(assets.requests.begin(), assets.requests.end());
    // The entries stand in the order they were first asked for; sorted, "spr:" would come before
    // "tex:".
    EXPECT_EQ(requests, (std::vector<std::string>{"tex:song01/back", "spr:song01/walk"}));

    // A second animation of the same source shares the registry's entries.
    kav::request_bga_assets(bga, assets);
    EXPECT_EQ(assets.requests.size(), 2u);
}

TEST(BgaPlayerBuild, ReportsMissingAssetsSortedAndOnce) {
    Bga bga;
    bga.source = "bg";
    bga.layers = {
        layer("zeta.ptx", {key(0), key(60)}),  // texture never answered
        layer("anim.spr", {key(0), key(60)}),  // present, one quad's texture missing
        layer("gone.spr", {key(0), key(60)}),  // sprite missing
        layer("zeta.ptx", {key(0), key(60)}),  // the same missing texture again
        layer("p0.ptx", {key(0), key(60)}),    // present
    };
    Assets assets = piece_textures();
    // A piece line gives a texture, a place and size on screen, and a rectangle in the texture.
    // The texture name loses its extension and gains the source, so "lost.tga" is looked up as
    // "bg/lost".
    assets.set_sprite("bg/anim", "T p1.tga 0 0 16 16 0 0 16 16\nT lost.tga 0 0 16 16 0 0 16 16\n");
    assets.mark_texture_missing("bg/lost");
    assets.mark_sprite_missing("bg/gone");

    std::vector<std::string> missing = {"earlier"};
    BgaPlayer player(bga, assets, missing);
    // New names are sorted among themselves and put after what the caller already had: "earlier"
    // stays in front although it sorts after "bg/zeta". A texture that was never answered counts
    // as missing, like one marked so.
    EXPECT_EQ(missing, (std::vector<std::string>{"earlier", "bg/gone", "bg/lost", "bg/zeta"}));

    // Layers without their texture or sprite are dropped, which leaves "anim.spr" and "p0.ptx". A
    // missing quad inside a sprite only gets texture 0, so the pieces after it would keep their
    // numbers.
    ASSERT_EQ(player.layers.size(), 2u);
    ASSERT_EQ(player.layers[0].pieces.size(), 2u);  // the missing quad keeps its place
    EXPECT_EQ(player.layers[0].pieces[1].texture.id, 0u);
    EXPECT_EQ(player.layers[1].pieces[0].texture.id, 10u);

    DrawList list;
    player.draw(list, 10, 1);
    EXPECT_EQ(drawn_textures(list), (std::vector<uint32_t>{11, 10}));  // the missing piece is skipped
}

TEST(BgaPlayerBuild, PlainTextureIsOnePieceCoveringIt) {
    Bga bga;
    bga.source = "bg";
    bga.layers = {layer("wide.ptx", {key(0), key(10)}, 7)};
    Assets assets;
    assets.set_texture("bg/wide", Texture{5, 64, 32});
    std::vector<std::string> missing;
    BgaPlayer player(bga, assets, missing);
    ASSERT_EQ(player.layers.size(), 1u);
    const BgaPlayer::Layer& l = player.layers[0];
    // The layer's own index is kept, not its place in the list, so that draw_layer() can still
    // find it.
    EXPECT_EQ(l.index, 7);
    EXPECT_EQ(l.kind, 0);
    ASSERT_EQ(l.pieces.size(), 1u);
    const BgaPlayer::Piece& p = l.pieces[0];
    EXPECT_EQ((std::vector<float>{p.x, p.y, p.width, p.height, p.left, p.top, p.right, p.bottom}),
              (std::vector<float>{0, 0, 64, 32, 0, 0, 64, 32}));
    EXPECT_TRUE(missing.empty());
}

struct VisibilityCase {
    const char* name;
    std::vector<BgaKey> keys;
    float t;
    bool drawn;
};

// A layer shows from its first key up to, but not including, its last. The key that starts a
// segment decides for the whole segment: at tick 29 the invisible key 0 still rules, and at 30 the
// next one takes over.
TEST(BgaPlayerDraw, DrawsOnlyInsideVisibleSegments) {
    const VisibilityCase cases[] = {
        {"before the first key", {key(0), key(60)}, -0.5f, false},
        {"on the first key", {key(0), key(60)}, 0, true},
        {"just before the last key", {key(0), key(60)}, 59.9f, true},
        {"on the last key", {key(0), key(60)}, 60, false},
        {"first key invisible", {key(0, false), key(30), key(60)}, 29, false},
        {"from the second key on", {key(0, false), key(30), key(60)}, 30, true},
    };
    for (const VisibilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bga bga;
        bga.source = "bg";
        bga.layers = {layer("p0.ptx", c.keys)};
        std::vector<std::string> missing;
        // The registry is a temporary that is gone before draw() runs, so the player must hold its
        // own copies of the textures it found.
        BgaPlayer player(bga, piece_textures(), missing);
        DrawList list;
        player.draw(list, c.t, 1);
        EXPECT_EQ(list.vertices.size(), c.drawn ? 6u : 0u);
    }
}

// A sprite layer of `pieces` quads of 10x10 cut from p0..p3, keyed 0 -> 100.
struct SpriteLayer {
    Bga bga;
    Assets assets = piece_textures();
    BgaPlayer player;

    SpriteLayer(const std::string& type_line, int pieces) {
        bga.source = "bg";
        bga.layers = {layer("sheet.spr", {key(0), key(100)})};
        std::string text = type_line + "\n";
        for (int i = 0; i < pieces; ++i) text += "T p" + std::to_string(i % 4) + ".tga 5 7 10 10 0 0 16 16\n";
        assets.set_sprite("bg/sheet", text);
        std::vector<std::string> missing;
        player = BgaPlayer(bga, assets, missing);
    }

    DrawList draw(float t) const {
        DrawList list;
        player.draw(list, t, 1);
        return list;
    }
};

// The piece is 4 * t / 100 rounded to the nearest number and held at the last one. Tick 12.4 gives
// 0.496 and piece 0, 12.6 gives 0.504 and piece 1, and 99 gives 3.96, which would round to 4 but
// stays at piece 3.
TEST(BgaPlayerDraw, AnimationShowsOnePiecePerShareOfTheSegment) {
    const SpriteLayer sprite("TYPE ANI", 4);
    const struct {
        float t;
        uint32_t piece;
    } cases[] = {{0, 10}, {25, 11}, {50, 12}, {75, 13}, {99, 13}, {12.4f, 10}, {12.6f, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t);
        EXPECT_EQ(drawn_textures(sprite.draw(c.t)), std::vector<uint32_t>{c.piece});
    }
}

// Pieces go into the list from last to first, since later quads cover earlier ones.
TEST(BgaPlayerDraw, StillDrawsEveryPieceFirstOnTop) {
    const SpriteLayer sprite("", 3);
    EXPECT_EQ(drawn_textures(sprite.draw(40)), (std::vector<uint32_t>{12, 11, 10}));
}

struct PatternCase {
    const char* name;
    std::string type_line;
    int pieces;
    float t;
    std::vector<uint32_t> textures;
    std::vector<std::pair<float, float>> corners;
};

// The numbers after PATTERN are shift, columns and rows. With shift 0 the grid is filled row by
// row and the piece follows the column; otherwise it is filled column by column, and the piece is
// the row plus column times shift. Both wrap at the piece count. The start moves back with time:
// at tick 20 of 100, five pieces have moved by one, so the grid starts at 5 - 1 = 4. Cells lie one
// piece size apart, from the piece's own place (5, 7).
TEST(BgaPlayerDraw, PatternTilesAScrollingGrid) {
    const PatternCase cases[] = {
        {"rows first, start wraps to piece 0", "TYPE PATTERN 0 3 2", 5, 0,
         // five pieces cycle over four textures: piece 4 would be p0 again
         {10, 11, 12, 10, 11, 12},
         {{5, 7}, {15, 7}, {25, 7}, {5, 17}, {15, 17}, {25, 17}}},
        {"one fifth later the grid starts a piece earlier", "TYPE PATTERN 0 3 2", 5, 20,
         {10, 10, 11, 10, 10, 11},  // pieces 4, 0, 1 in each row
         {{5, 7}, {15, 7}, {25, 7}, {5, 17}, {15, 17}, {25, 17}}},
        {"shifted columns run ahead", "TYPE PATTERN 1 2 3", 4, 0,
         // column 0: pieces 0, 1, 2; column 1: pieces 1, 2, 3
         {10, 11, 12, 11, 12, 13},
         {{5, 7}, {5, 17}, {5, 27}, {15, 7}, {15, 17}, {15, 27}}},
        {"no rows draws nothing", "TYPE PATTERN 0 3 0", 4, 0, {}, {}},
        {"no columns with a shift draws nothing", "TYPE PATTERN 2 0 3", 4, 0, {}, {}},
        {"a pattern without pieces draws nothing", "TYPE PATTERN 1 2 3", 0, 0, {}, {}},
        // 2147483647 = 3 (mod 4): each column runs three pieces ahead, and no sum overflows
        {"the largest shift wraps like its remainder", "TYPE PATTERN 2147483647 2 2", 4, 0,
         {10, 11, 13, 10},  // column 0: pieces 0, 1; column 1: pieces 3, 0
         {{5, 7}, {5, 17}, {15, 7}, {15, 17}}},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SpriteLayer sprite(c.type_line, c.pieces);
        const DrawList list = sprite.draw(c.t);
        EXPECT_EQ(drawn_textures(list), c.textures);
        EXPECT_EQ(quad_corners(list), c.corners);
    }
}

// One 20x20 texture layer with a key pair; returns the quad's four corners TL, TR, BR, BL.
struct Posed {
    std::vector<std::pair<float, float>> corners;
    kav::Vertex first;
};

// Draws through draw_layer(), so the index 3 must match the layer's. The corners stay empty unless
// exactly one quad was drawn, which makes expect_corners() fail on its size check.
Posed pose(const BgaKey& from, const BgaKey& to, float t, float brightness = 1, float dx = 0, float dy = 0) {
    Bga bga;
    bga.source = "bg";
    bga.layers = {layer("square.ptx", {from, to}, 3)};
    Assets assets;
    assets.set_texture("bg/square", Texture{9, 20, 20});
    std::vector<std::string> missing;
    BgaPlayer player(bga, assets, missing);
    DrawList list;
    player.draw_layer(list, 3, t, brightness, dx, dy);
    Posed posed;
    if (list.vertices.size() != 6) return posed;
    // Vertices 3 and 4 only repeat corners that the quad's two triangles share.
    for (int i : {0, 1, 2, 5}) posed.corners.emplace_back(list.vertices[i].x, list.vertices[i].y);
    posed.first = list.vertices[0];
    return posed;
}

void expect_corners(const Posed& posed, const std::vector<std::pair<float, float>>& expected) {
    ASSERT_EQ(posed.corners.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(posed.corners[i].first, expected[i].first, 1e-4) << "corner " << i;
        EXPECT_NEAR(posed.corners[i].second, expected[i].second, 1e-4) << "corner " << i;
    }
}

// A corner lands at position + pivot + scale * (corner - pivot). For the left edge that is 153 +
// 10 + 2 * (0 - 10) = 143, and for the right edge 153 + 10 + 2 * (20 - 10) = 183.
TEST(BgaPlayerDraw, InterpolatesPositionScaleAndColour) {
    BgaKey a = key(0), b = key(10);
    a.x = 100, b.x = 200;
    a.y = 50, b.y = 70;
    a.scale = 1, b.scale = 3;  // 2 at the middle, about the pivot
    a.pivot_x = 10, a.pivot_y = 10;
    b.pivot_x = 1000, b.pivot_y = 1000;  // the second key's pivot is never used
    a.red = 0, b.red = 1;
    a.alpha = 1, b.alpha = 0;
    const Posed posed = pose(a, b, 5, 0.5f, 3, -4);
    // Middle: position (150, 60) plus the shift (3, -4); the 20x20 square doubled about (10, 10).
    expect_corners(posed, {{143, 46}, {183, 46}, {183, 86}, {143, 86}});
    EXPECT_FLOAT_EQ(posed.first.r, 0.25f);  // lerp 0.5, times brightness 0.5
    EXPECT_FLOAT_EQ(posed.first.g, 0.5f);
    EXPECT_FLOAT_EQ(posed.first.a, 0.5f);   // brightness leaves alpha alone
}

// Screen y grows downwards, so a quarter turn takes an offset (x, y) from the pivot to (y, -x):
// the bottom right corner, at offset (10, 20), goes to (20, -10) and lands on (30, -10).
TEST(BgaPlayerDraw, PositiveRotationTurnsCounterClockwiseAboutThePivot) {
    BgaKey a = key(0), b = key(10);
    a.rotation = b.rotation = 90;
    a.pivot_x = 10, a.pivot_y = 0;
    a.x = b.x = 0;
    // The top-right corner (20, 0) lies 10 pixels right of the pivot (10, 0): it goes 10 above.
    const Posed posed = pose(a, b, 0);
    expect_corners(posed, {{10, 10}, {10, -10}, {30, -10}, {30, 10}});
}

TEST(BgaPlayerDraw, BrightnessZeroDrawsBlackWithTheKeysAlpha) {
    BgaKey a = key(0), b = key(10);
    a.alpha = b.alpha = 0.75f;
    const Posed posed = pose(a, b, 2, 0);
    // Stops here when nothing was drawn, since the colours below would then come from a vertex
    // that was never filled.
    ASSERT_EQ(posed.corners.size(), 4u);
    EXPECT_EQ(posed.first.r, 0.0f);
    EXPECT_EQ(posed.first.g, 0.0f);
    EXPECT_EQ(posed.first.b, 0.0f);
    EXPECT_FLOAT_EQ(posed.first.a, 0.75f);
}

// Layers 0 and 2 share group 1 with another group between them. They keep their list order when
// drawn alone, and draw() takes every group in that same order.
TEST(BgaPlayerDraw, DrawLayerDrawsOnlyItsGroup) {
    Bga bga;
    bga.source = "bg";
    bga.layers = {layer("p0.ptx", {key(0), key(10)}, 1), layer("p1.ptx", {key(0), key(10)}, 2),
                  layer("p2.ptx", {key(0), key(10)}, 1)};
    std::vector<std::string> missing;
    BgaPlayer player(bga, piece_textures(), missing);
    DrawList group;
    player.draw_layer(group, 1, 5, 1, 0, 0);
    EXPECT_EQ(drawn_textures(group), (std::vector<uint32_t>{10, 12}));
    DrawList all;
    player.draw(all, 5, 1);
    EXPECT_EQ(drawn_textures(all), (std::vector<uint32_t>{10, 11, 12}));
}

}  // namespace
