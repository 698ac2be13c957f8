// The calls through which a host runs a play of the staged chart.
#include <cmath>

#include "engine/engine.h"
#include "include/kav.h"

namespace kav {

namespace {

std::string join(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// Null without a running game or for a player other than 0 and 1; the getters below turn that into
// 0.
const Game::Player* player_of(int player) {
    if (!engine || !engine->game || player < 0 || player > 1) return nullptr;
    return &engine->game->players[static_cast<size_t>(player)];
}

// Packs a call into one int for the host: the masked sound index in the low bits, the voice
// shifted above it and the loop flag. The mask keeps a large index out of the voice bits.
int pack(const SoundCall& call) {
    return (call.sound & KAV_SOUND_INDEX_MASK) | call.voice << KAV_SOUND_VOICE_SHIFT | (call.loop ? KAV_SOUND_LOOP : 0);
}

}  // namespace
}  // namespace kav

using kav::engine;

extern "C" {

// Builds the game from the staged chart and song and starts the clock. Returns 0 without an engine
// or when the new game is not ready; in the second case an earlier game and its clock stay as they
// were, but the chart is gone and must be staged again before another try.
int kav_begin(int modifiers1, int modifiers2, int judge_level, int double_play, int stage, int song_level,
              int use_3d, int seed, double now_ms, double music_ms, int demo, int solo_right) {
    if (!engine) return 0;
    kav::Engine& e = *engine;
    // A 3D song shows the dancer when there is one, else the flight when one is loaded.
    const bool dancer_ready = use_3d && e.dancer;
    if (dancer_ready) {
        e.dancer->resolve(e.assets);
        e.dancer->begin_song(e.dancer_set);
    }
    // The flight needs the dancer to be absent altogether.
    kav::Scene* flight = use_3d && !e.dancer && e.scene ? &*e.scene : nullptr;
    if (flight) kav::resolve_scene(*flight, e.assets);
    kav::GameOptions options;
    options.modifiers = {modifiers1, modifiers2};
    options.seed = seed;
    options.judge_level = judge_level;
    options.stage = stage;
    options.song_level = song_level;
    options.double_play = double_play != 0;
    options.scene = flight;
    options.scene_frame = &e.scene_frame;
    options.dancer = e.dancer ? &*e.dancer : nullptr;
    options.dancer_ready = dancer_ready;
    options.difficulty = e.settings.difficulty;
    options.stage_break = e.settings.stage_break;
    options.coins = &e.coins;
    // The closure owns its CreditHud but only points at the engine's coins, so coins inserted
    // during play show up in the credits.
    options.draw_credits = [hud = kav::CreditHud(e.assets), coins = &e.coins](kav::DrawList& list, bool demo_play,
                                                                               bool player1_in, bool player2_in,
                                                                               bool double_play_on, int frame) {
        hud.draw(list, *coins, demo_play ? kav::CreditHud::kDemo : kav::CreditHud::kPlay, player1_in, player2_in,
                 double_play_on, frame, 0);
    };
    options.demo = demo != 0;
    options.solo_right = solo_right != 0;
    options.stage_count = e.settings.stage_count;
    options.battle_stage_count = e.settings.battle_stage_count;
    options.reserved_mode = 0;
    options.combo_bonus = true;
    options.life_blink = e.life_blink;
    options.battle = &e.battle_record;
    options.visual_offset_ms = e.visual_offset_ms;

    // The staged chart is consumed whatever the outcome.
    kav::Chart chart = e.staged_chart ? std::move(*e.staged_chart) : kav::Chart{};
    // Moving from an optional leaves it engaged, so it is emptied here; from now on
    // kav_chart_track returns 0.
    e.staged_chart.reset();
    kav::Game game(std::move(chart), e.staged_song ? *e.staged_song : kav::Bga{}, e.staged_view, e.assets, options);
    // Stored before the ready test, so that after a 0 the host can ask kav_missing for the names.
    e.missing = kav::join(game.missing);
    if (!game.ready()) return 0;
    e.game.emplace(std::move(game));
    // The clock starts where the music position, less the audio offset, would have been zero. With
    // now_ms 10000, music_ms -2000 and an offset of 50 that is 10000 - (-2050) = 12050, a little
    // over two seconds ahead.
    e.clock.restart(now_ms - (music_ms - e.audio_offset_ms));
    return 1;
}

// The pointer leads into the engine's own string, so the host must copy the text before the next
// kav_begin replaces it.
const char* kav_missing(void) { return engine ? engine->missing.c_str() : ""; }

// Drops the game and the screens around it; the session, settings and coins stay.
void kav_stop(void) {
    if (!engine) return;
    engine->game.reset();
    engine->results.reset();
    engine->service.reset();
    engine->attract.reset();
    engine->select.reset();
    engine->help.reset();
}

// Lanes run through both players' pads in one numbering, so the remainder gives the panel and the
// threshold gives the player. One press may reach several screens, because each open one is
// offered it in turn.
void kav_input(int lane, int pressed, double now_ms) {
    if (!engine) return;
    kav::Engine& e = *engine;
    const bool center = lane % KAV_PANELS_PER_PAD == KAV_PANEL_CENTER;
    const int player = lane >= KAV_ACTION_PLAYER2_FIRST ? 1 : 0;
    if (center && pressed && e.results) e.results->press_center(player);
    // The attract loop stays alive behind a demo game, the selection and the help, so it takes the
    // center panel only when none of them is open.
    if (center && pressed && e.attract && !e.game && !e.select && !e.help) e.attract->press_center(player);
    if (center && pressed && e.help) e.help->press_center(player);
    if (e.select) {
        if (pressed) e.select->press(lane);
        else e.select->release(lane);
    }
    if (e.service) e.service->set_panel(lane, pressed != 0);
    if (e.visual_calibration && pressed) e.visual_calibration->press_panel(lane % KAV_PANELS_PER_PAD);
    // The game object outlives its play and stays behind the results, so steps are queued only
    // while neither results nor selection is open.
    if (e.game && !e.results && !e.select) {
        // floor is needed for presses before the clock's origin: half a step early gives step -1,
        // where the cast alone would give 0.
        const auto step = static_cast<int64_t>(std::floor((now_ms - e.clock.origin_ms) * kav::kStepsPerSecond / 1000.0));
        e.game->queue_input({step, lane, pressed != 0});
    }
}

// Hands out one packed sound a call, or -1 once every queue is empty, so the host calls it until
// then. The engine's own queue goes first, and a later screen's sounds wait until the earlier
// queues are drained.
int kav_next_sound(void) {
    if (!engine) return -1;
    kav::Engine& e = *engine;
    if (auto call = e.sounds.next()) return kav::pack(*call);
    if (e.attract) {
        if (auto call = e.attract->sounds.next()) return kav::pack(*call);
    }
    if (e.select) {
        if (auto call = e.select->sounds.next()) return kav::pack(*call);
    }
    if (e.help) {
        if (auto call = e.help->sounds.next()) return kav::pack(*call);
    }
    if (e.game) {
        if (auto call = e.game->sounds.next()) return kav::pack(*call);
    }
    if (e.results) {
        if (auto call = e.results->sounds.next()) return kav::pack(*call);
    }
    if (e.service) {
        if (auto call = e.service->sounds.next()) return kav::pack(*call);
    }
    return -1;
}

int kav_take_audio_stop(void) { return engine && engine->game && engine->game->take_audio_stop() ? 1 : 0; }

int kav_finished(void) { return engine && engine->game && engine->game->finished() ? 1 : 0; }

double kav_play_clock_ms(double now_ms) { return engine && engine->game ? now_ms - engine->clock.origin_ms : -1; }

// Ends a play: gathers both players' counts, then decides whether the credit goes on. Returns 1
// when a results screen was opened. It returns 0 without a game, or with game_over set when nobody
// cleared the stage; the clock and the battle totals are then untouched.
int kav_show_results(double now_ms) {
    if (!engine || !engine->game) return 0;
    kav::Engine& e = *engine;
    const kav::Game& game = *e.game;
    int32_t codes[2] = {0, 0};
    bool someone_cleared = false;
    for (int p = 0; p < 2; ++p) {
        kav::ResultPlayer& r = e.result_players[static_cast<size_t>(p)];
        // Cleared first, so that a side that did not play shows nothing from an earlier stage.
        r = kav::ResultPlayer{};
        if (!game.active(p)) continue;
        const kav::Game::Player& player = game.players[static_cast<size_t>(p)];
        r = {true, player.perfects, player.greats, player.goods, player.bads, player.misses, player.max_combo,
             player.score, game.grade(p)};
        codes[p] = kav::letter_code(r.grade);
        someone_cleared = someone_cleared || player.state == kav::kCleared;
    }
    if (!someone_cleared) {
        e.game_over = true;
        return 0;
    }
    if (game.battle()) {
        kav::BattleRecord& record = e.battle_record;
        for (int p = 0; p < 2; ++p) {
            kav::ResultPlayer& r = e.result_players[static_cast<size_t>(p)];
            // Six running totals a player in one flat array: player 0 has 0 to 5, player 1 has 6
            // to 11.
            int32_t* totals = &record.totals[static_cast<size_t>(p * 6)];
            totals[0] += r.perfect;
            totals[1] += r.great;
            totals[2] += r.good;
            totals[3] += r.bad;
            totals[4] += r.miss;
            totals[5] += r.max_combo;
            record.point_totals[static_cast<size_t>(p)] += record.points[static_cast<size_t>(p)];
            // In battle the screen shows the sums so far instead of this stage's counts: 120
            // perfects and then 95 show as 215. The score likewise becomes the sum of battle
            // points.
            r.perfect = totals[0];
            r.great = totals[1];
            r.good = totals[2];
            r.bad = totals[3];
            r.miss = totals[4];
            r.max_combo = totals[5];
            r.score = record.point_totals[static_cast<size_t>(p)];
        }
    }
    kav::SelectSession& session = e.session;
    // When both sides played, the second player's grade is the one kept.
    session.last_grade = game.active(1) ? codes[1] : codes[0];
    // One bit a side: 1 for the first player, 2 for the second, 3 for both.
    const int32_t played = (game.active(0) ? 1 : 0) | (game.active(1) ? 2 : 0);
    const bool ends = kav::credit_ends(e.settings.game_mode, e.settings.stage_count, session, codes, played,
                                       e.settings.battle_stage_count);
    // Must follow credit_ends, which is given the session with the bonus flag still as it was.
    if (ends) session.bonus = false;
    e.game_over = ends;
    const auto& [p1, p2] = e.result_players;
    // A battle goes on until its last stage whatever credit_ends said. With battle_stage_count 2,
    // stage 1 takes this branch and stage 2 the other.
    if (game.battle() && session.stage < e.settings.battle_stage_count) {
        e.game_over = false;
        e.results.emplace(p1, p2, e.assets, kav::ResultsOptions{.ends_credit = false, .battle = true, .skip = true});
    } else {
        e.results.emplace(p1, p2, e.assets, kav::ResultsOptions{.ends_credit = ends, .battle = game.battle()});
    }
    e.clock.restart(now_ms);
    return 1;
}

int kav_results_finished(void) {
    return engine && engine->results && engine->results->state == kav::ResultsScreen::kFinished ? 1 : 0;
}

int kav_chart_margin(const char* chart_file_name) { return kav::chart_margin(chart_file_name ? chart_file_name : ""); }

// The track of a chart that is staged but not yet begun, so the host must ask before kav_begin.
int kav_chart_track(void) { return engine && engine->staged_chart ? engine->staged_chart->cd_track : 0; }

int kav_uses_player(int player) {
    return engine && engine->game && player >= 0 && player <= 1 && engine->game->active(player) ? 1 : 0;
}

int kav_points(int player) {
    const kav::Game::Player* p = kav::player_of(player);
    return p ? p->score : 0;
}

int kav_combo(int player) {
    const kav::Game::Player* p = kav::player_of(player);
    return p ? p->combo : 0;
}

int kav_max_combo(int player) {
    const kav::Game::Player* p = kav::player_of(player);
    return p ? p->max_combo : 0;
}

int kav_tally(int player, int kind) {
    const kav::Game::Player* p = kav::player_of(player);
    if (!p) return 0;
    switch (kind) {
        case KAV_TALLY_PERFECT: return p->perfects;
        case KAV_TALLY_GREAT: return p->greats;
        case KAV_TALLY_GOOD: return p->goods;
        case KAV_TALLY_BAD: return p->bads;
        case KAV_TALLY_MISS: return p->misses;
        default: return 0;
    }
}

int kav_last_judgment(int player) {
    const kav::Game::Player* p = kav::player_of(player);
    return p ? p->last_judgment : 0;
}

// The grade is computed by the game and is no field of the player, hence the separate checks.
int kav_grade(int player) {
    if (!engine || !engine->game || player < 0 || player > 1) return 0;
    return engine->game->grade(player);
}

}
