/*
 * Keeps a map of textures, a map of parsed sprites and a queue of load requests. A request stores
 * a placeholder and queues a prefixed key; the answer later overwrites the placeholder under the
 * bare key. Storing a sprite can queue texture requests, so an emptied queue may fill again.
 */
#include "render/assets.h"

#include <utility>

#include "documents/asset_keys.h"

namespace kav {

void Assets::request_texture(std::string_view scope, std::string_view name) {
    std::string key = scoped_key(scope, name);
    if (textures.find(key) != textures.end()) return;
    // Must come before the emplace, which moves key away.
    requests.push_back("tex:" + key);
    textures.emplace(std::move(key), Texture{});
}

void Assets::request_sprite(std::string_view scope, std::string_view name) {
    std::string key = scoped_key(scope, name);
    if (sprites.find(key) != sprites.end()) return;
    requests.push_back("spr:" + key);
    sprites.emplace(std::move(key), std::nullopt);
}

std::optional<std::string> Assets::next_request() {
    if (requests.empty()) return std::nullopt;
    std::string request = std::move(requests.front());
    requests.pop_front();
    return request;
}

void Assets::set_texture(std::string_view key, Texture texture) {
    textures.insert_or_assign(std::string(key), texture);
}

void Assets::mark_texture_missing(std::string_view key) { set_texture(key, Texture{}); }

void Assets::set_sprite(std::string_view key, std::string_view text) {
    Sprite parsed = parse_sprite(text);
    std::string_view scope = key.substr(0, key.find('/'));
    // Without a slash, find returns npos and substr yields the whole key, so equal sizes mean no
    // scope: "a/b" gives "a", while "b" gives an empty scope.
    if (scope.size() == key.size()) scope = {};
    for (const SpriteQuad& quad : parsed.quads) request_texture(scope, quad.name);
    sprites.insert_or_assign(std::string(key), std::move(parsed));
}

void Assets::mark_sprite_missing(std::string_view key) {
    sprites.insert_or_assign(std::string(key), std::nullopt);
}

const Texture* Assets::texture(std::string_view scope, std::string_view name) const {
    auto found = textures.find(scoped_key(scope, name));
    if (found == textures.end()) return nullptr;
    const Texture& texture = found->second;
    return texture.width > 0 && texture.height > 0 ? &texture : nullptr;
}

const Sprite* Assets::sprite(std::string_view scope, std::string_view name) const {
    auto found = sprites.find(scoped_key(scope, name));
    if (found == sprites.end() || !found->second) return nullptr;
    // Points into the map: adding other keys leaves it valid, but a new answer for this key
    // replaces or destroys the sprite behind it.
    return &*found->second;
}

}  // namespace kav
