// The engine never reads files: the host stages documents and answers asset requests.
#include <ctime>
#include <string_view>

#include "engine/engine.h"
#include "gameplay/play_field.h"
#include "include/kav.h"

namespace {

// The length is tested before the cast, since a negative int would turn into a huge size_t.
std::string_view text_of(const char* bytes, int length) {
    return bytes && length > 0 ? std::string_view(bytes, static_cast<size_t>(length)) : std::string_view();
}

}  // namespace

using kav::engine;

extern "C" {

int kav_prepare(const char* chart, int chart_length, const char* song_bga, int song_bga_length, const char* view_bga,
                int view_bga_length) {
    if (!engine) return 0;
    kav::Engine& e = *engine;
    // The current play ends here even if the new documents then fail to parse, and the earlier
    // staged chart and song are overwritten as well.
    e.game.reset();
    e.staged_chart = kav::parse_chart(text_of(chart, chart_length));
    e.staged_song = kav::parse_bga(text_of(song_bga, song_bga_length));
    // Chart and song animation are both required, and no asset is requested without them. The view
    // animation is optional: one that does not parse becomes an empty Bga.
    if (!e.staged_chart || !e.staged_song) return 0;
    e.staged_view = kav::parse_bga(text_of(view_bga, view_bga_length)).value_or(kav::Bga{});
    kav::request_song_assets(*e.staged_song, e.assets);
    kav::request_song_assets(e.staged_view, e.assets);
    return 1;
}

const char* kav_next_asset(void) {
    if (!engine) return nullptr;
    std::optional<std::string> request = engine->assets.next_request();
    if (!request) return nullptr;
    // The engine holds the string because the host receives a bare pointer; the next request that
    // is handed out replaces the text.
    engine->last_request = std::move(*request);
    return engine->last_request.c_str();
}

void kav_begin_texture(const char* key, int width, int height) {
    if (!engine) return;
    // Only the texture's id and size are recorded under the key here; the pixels are not part of
    // this call.
    const uint32_t id = engine->renderer.begin_texture();
    engine->assets.set_texture(key ? key : "", kav::Texture{id, width, height});
}

void kav_provide_sprite(const char* key, const char* bytes, int length) {
    if (!engine) return;
    engine->assets.set_sprite(key ? key : "", text_of(bytes, length));
}

void kav_missing_texture(const char* key) {
    if (engine) engine->assets.mark_texture_missing(key ? key : "");
}

void kav_missing_sprite(const char* key) {
    if (engine) engine->assets.mark_sprite_missing(key ? key : "");
}

void kav_dancer_file(const char* name, const char* bytes, int length) {
    if (!engine) return;
    engine->dancer_files.store(name ? name : "", std::string(text_of(bytes, length)));
}

int kav_dancer_load(void) {
    if (!engine) return 0;
    kav::Engine& e = *engine;
    // A loaded dancer is kept, so a repeated call succeeds without looking at any files sent
    // since.
    if (e.dancer) return 1;
    e.dancer = kav::Dancer::load(e.dancer_files);
    // The files are dropped whether or not the load worked, so after a failure the host has to
    // send them again before another try.
    e.dancer_files = {};
    if (!e.dancer) return 0;
    e.dancer->seed = static_cast<uint32_t>(std::time(nullptr));
    e.dancer->request_assets(e.assets);
    return 1;
}

void kav_dancer_song(const char* chart_name) {
    if (engine) engine->dancer_set = kav::Dancer::set_for_chart(chart_name ? chart_name : "");
}

int kav_load_flight(const char* scene, int length) {
    if (!engine) return 0;
    kav::Engine& e = *engine;
    if (e.scene) return 1;
    // A scene that fails to parse leaves the slot empty, so a later call can try again with other
    // text.
    e.scene = kav::parse_scene(text_of(scene, length));
    if (!e.scene) return 0;
    kav::request_scene_assets(*e.scene, e.assets);
    return 1;
}

}
