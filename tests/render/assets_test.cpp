/*
 * Checks the exchange in which callers ask for textures and sprites by scope and name, and a host
 * supplies them by key. A first request leaves an empty entry in a map and queues a "tex:" or
 * "spr:" key, which next_request() hands out in order. The host answers under the same key without
 * that prefix, either with content or by marking it missing, and lookups return null until there
 * is something usable. Supplying a sprite can queue more textures, so a host has to keep asking
 * until the queue is empty.
 */
#include "render/assets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using kav::Assets;
using kav::Texture;

namespace {

// Taking requests removes them, so a second drain shows only what was queued since the first.
std::vector<std::string> drain(Assets& assets) {
    std::vector<std::string> requests;
    while (std::optional<std::string> request = assets.next_request()) requests.push_back(*request);
    return requests;
}

using Requests = std::vector<std::string>;

TEST(Assets, QueuesEachTextureAndSpriteOnce) {
    Assets assets;
    assets.request_texture("Intro", "DEC2.PTX");
    assets.request_sprite("", "GameScr.spr");
    assets.request_texture(" intro ", "data/dec2.tga");  // same scoped key: intro/dec2
    assets.request_sprite("", "gamescr");
    assets.request_texture("", "gamescr");  // textures and sprites are separate maps
    EXPECT_EQ(drain(assets), (Requests{"tex:intro/dec2", "spr:gamescr", "tex:gamescr"}));
    EXPECT_FALSE(assets.next_request());

    // Pending entries are zero and read as absent.
    ASSERT_EQ(assets.textures.count("intro/dec2"), 1u);
    EXPECT_EQ(assets.textures.at("intro/dec2").id, 0u);
    EXPECT_EQ(assets.texture("intro", "dec2"), nullptr);
    ASSERT_EQ(assets.sprites.count("gamescr"), 1u);
    EXPECT_FALSE(assets.sprites.at("gamescr"));
    EXPECT_EQ(assets.sprite("", "gamescr"), nullptr);
}

TEST(Assets, AMissingAssetIsNeverRequestedAgain) {
    Assets assets;
    assets.request_texture("", "logo.tga");
    assets.request_sprite("", "logo.spr");
    EXPECT_EQ(drain(assets), (Requests{"tex:logo", "spr:logo"}));
    // The key here has no "tex:" prefix; only the queued request carries the kind.
    assets.mark_texture_missing("logo");
    assets.mark_sprite_missing("logo");
    // Another spelling reaches the same key, and its entry, though empty, is enough to stop a
    // second request.
    assets.request_texture("", "LOGO");
    assets.request_sprite("", "LOGO");
    EXPECT_TRUE(drain(assets).empty());
    EXPECT_EQ(assets.texture("", "logo"), nullptr);
    EXPECT_EQ(assets.sprite("", "logo"), nullptr);
}

TEST(Assets, AProvidedTextureIsFoundUnderAnySpellingOfItsName) {
    Assets assets;
    assets.request_texture("Title", "Logo.PTX");
    assets.set_texture("title/logo", {5, 256, 128});
    const Texture* texture = assets.texture("TITLE ", "folder\\LOGO.tga");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->id, 5u);
    EXPECT_EQ(texture->width, 256);
    EXPECT_EQ(texture->height, 128);
    EXPECT_EQ(assets.texture("", "logo"), nullptr);  // another scope

    // An upload under the same key replaces the entry; nothing is requested for it.
    assets.set_texture("title/logo", {6, 64, 64});
    EXPECT_EQ(assets.texture("title", "logo")->id, 6u);
    assets.request_texture("title", "logo");
    // This single request is the one from the first call, which was never drained: set_texture()
    // leaves the queue alone, and the repeated request adds nothing.
    EXPECT_EQ(drain(assets), (Requests{"tex:title/logo"}));
}

// A texture as the host might supply it, and whether a lookup should then return it.
struct SizeCase {
    Texture texture;
    bool usable;
};

TEST(Assets, OnlyTexturesWithAPositiveSizeAreUsable) {
    // Width and height must both be above zero, while the id plays no part: id 0 at 4x4 is found,
    // id 3 at 0x16 is not.
    const SizeCase cases[] = {
        {{3, 0, 16}, false}, {{3, 16, 0}, false}, {{3, -1, 16}, false},
        {{0, 0, 0}, false},  {{3, 1, 1}, true},   {{0, 4, 4}, true},
    };
    for (const SizeCase& c : cases) {
        Assets assets;
        assets.set_texture("t", c.texture);
        EXPECT_EQ(assets.texture("", "t") != nullptr, c.usable)
            << c.texture.id << " " << c.texture.width << "x" << c.texture.height;
    }
    Assets assets;
    assets.set_texture("t", {3, 8, 8});
    assets.mark_texture_missing("t");
    EXPECT_EQ(assets.texture("", "t"), nullptr);
    // The entry stays in the map, zeroed, so the name still counts as requested.
    EXPECT_EQ(assets.textures.at("t").id, 0u);
}

struct SpriteScopeCase {
    const char* key;
    Requests requests;
};

TEST(Assets, ASpriteRequestsItsTexturesInTheScopeOfItsKey) {
    // Three quads but two textures: "A.PTX" and "a.tga" both reduce to the key "a", so the sprite
    // queues it once.
    const char* file = "T A.PTX 0 0 8 8 0 0 8 8\nT b.ptx 8 0 8 8 0 0 8 8\nT a.tga 0 8 8 8 0 0 8 8\n";
    // The scope is what precedes the first slash, so "a/b/c" asks for "a/a" and not "a/b/a". An
    // empty scope adds no slash, as "/lead" shows.
    const SpriteScopeCase cases[] = {
        {"intro/logo", {"tex:intro/a", "tex:intro/b"}},
        {"gamescr", {"tex:a", "tex:b"}},
        {"a/b/c", {"tex:a/a", "tex:a/b"}},
        {"/lead", {"tex:a", "tex:b"}},
    };
    for (const SpriteScopeCase& c : cases) {
        SCOPED_TRACE(c.key);
        Assets assets;
        assets.set_sprite(c.key, file);
        EXPECT_EQ(drain(assets), c.requests);
        ASSERT_EQ(assets.sprites.count(c.key), 1u);
        ASSERT_TRUE(assets.sprites.at(c.key));
        EXPECT_EQ(assets.sprites.at(c.key)->quads.size(), 3u);
    }
}

TEST(Assets, TheHostsAnswersInterleaveWithFurtherRequests) {
    Assets assets;
    assets.request_sprite("Md_Sel1", "PANEL.SPR");
    assets.request_texture("md_sel1", "back.ptx");
    assets.request_texture("md_sel1", "a.ptx");

    // Takes just the sprite's request, leaving the two textures waiting when the answer arrives.
    std::optional<std::string> first = assets.next_request();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "spr:md_sel1/panel");
    // The sprite names a texture already requested and a new one: only the new one is queued,
    // behind the requests that were already waiting.
    assets.set_sprite("md_sel1/panel", "TYPE ANI\nT a.ptx 0 0 1 1 0 0 1 1\nT c.ptx 0 0 1 1 0 0 1 1\n");
    EXPECT_EQ(drain(assets), (Requests{"tex:md_sel1/back", "tex:md_sel1/a", "tex:md_sel1/c"}));

    const kav::Sprite* sprite = assets.sprite("MD_SEL1", "panel.spr");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->kind, kav::kSpriteAnimation);
    EXPECT_EQ(sprite->quads.size(), 2u);

    // A later answer under the same key replaces the sprite; marking it missing empties it.
    assets.set_sprite("md_sel1/panel", "");
    // Empty text still gives a sprite, one without quads, unlike a missing sprite, which reads as
    // null.
    ASSERT_NE(assets.sprite("md_sel1", "panel"), nullptr);
    EXPECT_TRUE(assets.sprite("md_sel1", "panel")->quads.empty());
    assets.mark_sprite_missing("md_sel1/panel");
    EXPECT_EQ(assets.sprite("md_sel1", "panel"), nullptr);
    EXPECT_TRUE(drain(assets).empty());
}

}  // namespace
