// The calls that start and query the screens around a play: attract loop, credits, help.
#include <string_view>

#include "engine/engine.h"
#include "gameplay/play_field.h"
#include "include/kav.h"

namespace {

// A null pointer or a length of zero or less gives an empty view; a negative length would
// otherwise turn into a huge size. The view borrows the host's bytes, so it must not outlive the
// call.
std::string_view text_of(const char* bytes, int length) {
    return bytes && length > 0 ? std::string_view(bytes, static_cast<size_t>(length)) : std::string_view();
}

// Null when the text does not parse. The result is shared, so a screen can hold its document even
// after the engine takes a newer one.
std::shared_ptr<const kav::Bga> parse_shared(const char* bytes, int length) {
    std::optional<kav::Bga> bga = kav::parse_bga(text_of(bytes, length));
    return bga ? std::make_shared<const kav::Bga>(std::move(*bga)) : nullptr;
}

// The screens' events reach the host as their numbers plus one, so that 0 means none.
using Attract = kav::AttractLoop;
// The build stops if either side's numbering changes alone.
static_assert(Attract::kIntroMusic + 1 == KAV_ATTRACT_INTRO_MUSIC && Attract::kIntroOver + 1 == KAV_ATTRACT_STOP_MUSIC &&
              Attract::kStartDemo + 1 == KAV_ATTRACT_START_DEMO &&
              Attract::kPlayersStarted + 1 == KAV_ATTRACT_PLAYERS_STARTED);
using Select = kav::SelectScreen;
static_assert(Select::kModeMusic + 1 == KAV_SELECT_MODE_MUSIC && Select::kPreview + 1 == KAV_SELECT_PREVIEW &&
              Select::kStopMusic + 1 == KAV_SELECT_STOP_MUSIC && Select::kRequestTitle + 1 == KAV_SELECT_TITLE &&
              Select::kStartPlay + 1 == KAV_SELECT_START_PLAY);

}  // namespace

using kav::engine;

extern "C" {

// Both documents must parse before either is stored, so a failed call leaves the earlier pair in
// use. Call it before kav_attract_begin, which needs both; the assets are only requested here.
int kav_attract_prepare(const char* logo, int logo_length, const char* start, int start_length) {
    if (!engine) return 0;
    kav::Engine& e = *engine;
    std::shared_ptr<const kav::Bga> logo_bga = parse_shared(logo, logo_length);
    std::shared_ptr<const kav::Bga> start_bga = parse_shared(start, start_length);
    if (!logo_bga || !start_bga) return 0;
    e.attract_logo = std::move(logo_bga);
    e.attract_start = std::move(start_bga);
    kav::AttractLoop::request_assets(*e.attract_logo, *e.attract_start, e.assets);
    return 1;
}

// Starts a fresh loop in place of any running one. Without prepared documents it only drops the
// game and results, and the clock keeps running.
void kav_attract_begin(double now_ms) {
    if (!engine) return;
    kav::Engine& e = *engine;
    e.game.reset();
    e.results.reset();
    if (!e.attract_logo || !e.attract_start) return;
    e.attract.emplace(e.attract_logo, e.attract_start, e.assets, e.coins, e.settings);
    e.clock.restart(now_ms);
}

// Takes the pending event, so each is reported once; 0 means none.
int kav_attract_event(void) {
    if (!engine || !engine->attract) return 0;
    std::optional<int32_t> event = engine->attract->take_event();
    return event ? *event + 1 : 0;
}

int kav_attract_demo_index(void) { return engine && engine->attract ? engine->attract->demo_index : 0; }

int kav_attract_players(void) { return engine && engine->attract ? engine->attract->players_started() : 0; }

// Ends the demo's game but keeps the attract loop, which is told to carry on with the clock
// restarted.
void kav_attract_demo_done(double now_ms) {
    if (!engine) return;
    kav::Engine& e = *engine;
    e.game.reset();
    if (e.attract) e.attract->demo_finished();
    e.clock.restart(now_ms);
}

// Parses the stage configuration and four backgrounds for the selection and help screens. Nothing
// is stored unless all five are valid, so a 0 leaves the earlier set whole.
int kav_flow_prepare(const char* stage_cfg, int stage_cfg_length, const char* mode_screen, int mode_screen_length,
                     const char* mode_variant, int mode_variant_length, const char* song_screen, int song_screen_length,
                     const char* help, int help_length) {
    if (!engine) return 0;
    kav::Engine& e = *engine;
    std::optional<kav::StageConfig> config = kav::parse_stage_cfg(text_of(stage_cfg, stage_cfg_length));
    // The order is fixed: kav_select_begin reads slots 0 to 2 and kav_help_begin reads slot 3.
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

// Replaces the whole session, so the stage number, mode and modifiers of the last credit are gone.
void kav_flow_new_credit(int players) {
    if (engine) engine->session = kav::SelectSession::new_credit(players);
}

int kav_flow_stage(void) { return engine ? engine->session.stage : 0; }

int kav_flow_game_over(void) { return engine && engine->game_over ? 1 : 0; }

// Closes the screens of a credit and resumes the attract loop if one was begun; it does not create
// one.
void kav_flow_to_attract(double now_ms) {
    if (!engine) return;
    kav::Engine& e = *engine;
    e.game.reset();
    e.results.reset();
    e.select.reset();
    e.help.reset();
    if (e.attract) e.attract->demo_finished();
    e.clock.restart(now_ms);
}

void kav_help_begin(double now_ms) {
    if (!engine) return;
    kav::Engine& e = *engine;
    e.game.reset();
    e.results.reset();
    // Without the selection documents there is no help background; the help then never starts.
    if (e.select_backgrounds[3]) e.help.emplace(e.select_backgrounds[3], e.assets, e.coins, e.session.players);
    e.clock.restart(now_ms);
}

int kav_help_finished(void) { return engine && engine->help && engine->help->state == kav::HelpScreen::kFinished ? 1 : 0; }

// Opens the selection for the next stage. Each call raises the stage number, even when the
// documents are missing and no screen opens, so call it once a stage.
void kav_select_begin(double now_ms) {
    if (!engine) return;
    kav::Engine& e = *engine;
    e.game.reset();
    e.results.reset();
    e.help.reset();
    e.session.stage += 1;
    const auto& bg = e.select_backgrounds;
    if (e.stage_config && bg[0] && bg[1] && bg[2]) {
        // The configuration, coins, session and clear counts are passed as pointers into the
        // engine, so they must stay in place while the screen is open.
        e.select.emplace(kav::SelectScreen::Setup{.config = &*e.stage_config,
                                                  .sel1 = bg[0],
                                                  .sel2 = bg[1],
                                                  .cdsel = bg[2],
                                                  .coins = &e.coins,
                                                  .session = &e.session,
                                                  .event_mode = e.settings.game_mode == KAV_GAME_MODE_EVENT,
                                                  .stage_count = e.settings.stage_count,
                                                  .clear_counts = &e.settings.clear_counts,
                                                  .unlock_all = e.unlock_all,
                                                  .verada = e.verada},
                         e.assets);
    }
    e.clock.restart(now_ms);
}

int kav_select_event(void) {
    if (!engine || !engine->select) return 0;
    std::optional<int32_t> event = engine->select->take_event();
    return event ? *event + 1 : 0;
}

// The track being previewed, while kav_select_cd gives the chosen one.
int kav_select_track(void) { return engine && engine->select ? engine->select->preview_track : 0; }

// First half of the title exchange: after KAV_SELECT_TITLE the host calls this, loads the
// requested textures, then calls kav_select_title_ready to hand them to the screen.
void kav_select_request_title(void) {
    if (!engine || !engine->select) return;
    for (const std::string& name : engine->select->title_textures()) engine->assets.request_texture("title", name);
}

void kav_select_title_ready(void) {
    if (engine && engine->select) engine->select->title_ready(engine->assets);
}

// Gives the chart name for 0 and the song's music name for any other number, or an empty text
// without a selection. Both share one buffer in the engine, so copy the first answer before asking
// for the second.
const char* kav_select_text(int which) {
    if (!engine) return "";
    kav::Engine& e = *engine;
    e.select_text.clear();
    if (e.select) e.select_text = which == 0 ? e.select->chart_name() : e.select->song_track().music;
    return e.select_text.c_str();
}

// This and kav_select_level read the screen itself, so they must be asked before kav_select_end;
// afterwards they return 0.
int kav_select_cd(void) { return engine && engine->select ? engine->select->chosen_track() : 0; }

int kav_select_level(void) { return engine && engine->select ? engine->select->chosen_level() : 0; }

// From here the mode, players, flag and modifiers come from the session, so they can still be read
// once the selection has closed.
int kav_select_mode(void) { return engine ? engine->session.mode : 0; }

int kav_select_players(void) { return engine ? engine->session.players : 0; }

int kav_select_flag(void) { return engine ? kav::mode_flag(engine->session) : 0; }

int kav_select_play_players(void) { return engine ? kav::play_players(engine->session) : 0; }

int kav_select_word(int player) {
    if (!engine || (player != 0 && player != 1)) return 0;
    return engine->session.modifiers[static_cast<size_t>(player)];
}

int kav_select_cd_offset(void) { return engine && engine->stage_config ? engine->stage_config->offsets[0] : 0; }

// Closes only the screen; the session keeps its state for the play that follows.
void kav_select_end(void) {
    if (engine) engine->select.reset();
}

}
