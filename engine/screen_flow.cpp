// The calls that start and query the screens around a play: attract loop, credits, help.
#include <string_view>

#include "engine/engine.h"
#include "engine/kav.h"
#include "gameplay/play_field.h"

namespace {

std::string_view text_of(const char* bytes, int length) {
    return bytes && length > 0 ? std::string_view(bytes, static_cast<size_t>(length)) : std::string_view();
}

std::shared_ptr<const kav::Bga> parse_shared(const char* bytes, int length) {
    std::optional<kav::Bga> bga = kav::parse_bga(text_of(bytes, length));
    return bga ? std::make_shared<const kav::Bga>(std::move(*bga)) : nullptr;
}

}  // namespace

using kav::engine;

extern "C" {

int kav_attract_prepare(const char* logo, int logo_length, const char* start, int start_length) {
    kav::Engine& e = *engine;
    std::shared_ptr<const kav::Bga> logo_bga = parse_shared(logo, logo_length);
    std::shared_ptr<const kav::Bga> start_bga = parse_shared(start, start_length);
    if (!logo_bga || !start_bga) return 0;
    e.attract_logo = std::move(logo_bga);
    e.attract_start = std::move(start_bga);
    kav::request_song_assets(*e.attract_logo, e.assets);
    kav::request_song_assets(*e.attract_start, e.assets);
    for (const char* name : {"intro", "white", "hfont1"}) e.assets.request_texture("", name);
    return 1;
}

void kav_attract_begin(double now_ms) {
    kav::Engine& e = *engine;
    e.game.reset();
    e.results.reset();
    if (!e.attract_logo || !e.attract_start) return;
    e.attract.emplace(e.attract_logo, e.attract_start, e.assets, e.coins, e.settings);
    e.clock.restart(now_ms);
}

int kav_attract_event(void) {
    if (!engine->attract) return 0;
    std::optional<int32_t> event = engine->attract->take_event();
    return event ? *event + 1 : 0;
}

int kav_attract_demo_index(void) { return engine->attract ? engine->attract->demo_index : 0; }

int kav_attract_players(void) { return engine->attract ? engine->attract->players_started() : 0; }

void kav_attract_demo_done(double now_ms) {
    kav::Engine& e = *engine;
    e.game.reset();
    if (e.attract) e.attract->demo_finished();
    e.clock.restart(now_ms);
}

int kav_flow_prepare(const char* stage_cfg, int stage_cfg_length, const char* mode_screen, int mode_screen_length,
                     const char* mode_variant, int mode_variant_length, const char* song_screen, int song_screen_length,
                     const char* help, int help_length) {
    kav::Engine& e = *engine;
    std::optional<kav::StageConfig> config = kav::parse_stage_cfg(text_of(stage_cfg, stage_cfg_length));
    std::array<std::shared_ptr<const kav::Bga>, 4> backgrounds = {
        parse_shared(mode_screen, mode_screen_length), parse_shared(mode_variant, mode_variant_length),
        parse_shared(song_screen, song_screen_length), parse_shared(help, help_length)};
    if (!config) return 0;
    for (const auto& bga : backgrounds) {
        if (!bga) return 0;
    }
    e.stage_config = std::move(config);
    e.select_backgrounds = std::move(backgrounds);
    for (const auto& bga : e.select_backgrounds) kav::request_song_assets(*bga, e.assets);
    return 1;
}

void kav_flow_new_credit(int players) { engine->session = kav::SelectSession::new_credit(players); }

int kav_flow_stage(void) { return engine->session.stage; }

int kav_flow_game_over(void) { return engine->game_over ? 1 : 0; }

void kav_flow_to_attract(double now_ms) {
    kav::Engine& e = *engine;
    e.game.reset();
    e.results.reset();
    e.help.reset();
    // The select slot is emptied here as well once the select screen exists.
    if (e.attract) e.attract->demo_finished();
    e.clock.restart(now_ms);
}

void kav_help_begin(double now_ms) {
    kav::Engine& e = *engine;
    e.game.reset();
    e.results.reset();
    // Without the selection documents there is no help background; the help then never starts.
    if (e.select_backgrounds[3]) e.help.emplace(e.select_backgrounds[3], e.assets, e.coins, e.session.players);
    e.clock.restart(now_ms);
}

int kav_help_finished(void) { return engine->help && engine->help->state == kav::HelpScreen::kFinished ? 1 : 0; }

}
