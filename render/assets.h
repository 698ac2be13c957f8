// The asset registry: every texture and sprite file the engine ever asked the host for, and
// the queue of requests the host still has to answer. Each asset is requested at most once per
// run; a missing one stays recorded as missing.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "render/draw_list.h"
#include "render/sprite.h"

namespace kav {

struct Assets {
    std::deque<std::string> requests;  // oldest first: "tex:" or "spr:" and a scoped key
    std::map<std::string, Texture, std::less<>> textures;  // all zero: pending or missing
    std::map<std::string, std::optional<Sprite>, std::less<>> sprites;  // empty: pending or missing

    // Queue "tex:"/"spr:" + scoped_key(scope, name) unless the key is already known.
    void request_texture(std::string_view scope, std::string_view name);
    void request_sprite(std::string_view scope, std::string_view name);

    // The oldest request, removed from the queue; nothing when none waits.
    std::optional<std::string> next_request();

    // Answers, under keys that are already scoped. They replace any earlier entry.
    void set_texture(std::string_view key, Texture texture);
    void mark_texture_missing(std::string_view key);
    // Parses the sprite file and requests its textures in the scope before the key's first "/".
    void set_sprite(std::string_view key, std::string_view text);
    void mark_sprite_missing(std::string_view key);

    // Null unless the asset is present and usable (a texture needs a positive size).
    const Texture* texture(std::string_view scope, std::string_view name) const;
    const Sprite* sprite(std::string_view scope, std::string_view name) const;
};

}  // namespace kav
