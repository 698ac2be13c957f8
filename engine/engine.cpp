/*
 * Owns the process's one engine and drives its frames. The host asks kav_frame_due whether it is
 * time, then calls kav_frame, which clears the draw list, lets the active screen step and draw
 * into it, and renders the list. The game and the stepped screens take their number of steps from
 * one shared clock, so their speed does not depend on the frame rate. Calls that need the engine
 * do nothing, or return 0 or an empty text, until it has been created.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cstdlib>

#include "include/kav.h"

namespace kav {

Engine* engine = nullptr;

Engine& create_engine() {
    // Deleting null does nothing, so the first call needs no special case. On later calls,
    // pointers and references into the old engine become invalid.
    delete engine;
    engine = new Engine();
    return *engine;
}

namespace {

void run_game(Engine& e, double now_ms, double music_ms) {
    int64_t cap = kCatchUpSteps;
    if (music_ms >= 0) {
        // The clock is corrected before advance so that this frame's steps already use the new
        // origin. With the music at 2000, an offset of 40 and the clock at 1950, the drift is 10
        // ms.
        correct_drift(e.clock, (music_ms - e.audio_offset_ms) - (now_ms - e.clock.origin_ms));
        cap = kMusicSteps;
    }
    const int64_t n = e.clock.advance(now_ms, cap);
    for (int64_t i = 0; i < n; ++i) e.game->step();
    // Alpha tells the drawing how far time has moved into the next step, which smooths motion
    // between two steps.
    e.game->draw(e.draw_list, e.clock.alpha);
}

template <typename Screen>
void run_screen(Engine& e, Screen& screen, double now_ms) {
    const int64_t n = e.clock.advance(now_ms, kCatchUpSteps);
    for (int64_t i = 0; i < n; ++i) screen.step();
    screen.draw(e.draw_list);
}

// Runs the one active screen for this frame and lets it draw.
void run_active_screen(Engine& e, double now_ms, double music_ms) {
    // One screen runs per frame, and the order of the tests decides which. Results come before the
    // game because the game can still exist behind them, and its overlay is drawn on top during
    // the game-over fade.
    if (run_desktop_screen(e, now_ms, music_ms)) return;
    if (e.service) {
        e.service->draw(e.draw_list);  // it changes only on the operator's buttons
    } else if (e.results) {
        run_screen(e, *e.results, now_ms);
        if (e.results->state == ResultsScreen::kGameOverFade && e.game) {
            e.game->draw_overlay(e.draw_list, static_cast<float>(e.results->overlay_tick), e.results->overlay_shown);
        }
    } else if (e.game) run_game(e, now_ms, music_ms);
    else if (e.select) run_screen(e, *e.select, now_ms);
    else if (e.help) run_screen(e, *e.help, now_ms);
    else if (e.attract) run_screen(e, *e.attract, now_ms);
}

}  // namespace
}  // namespace kav

using kav::engine;

extern "C" {

int kav_engine_start(void) {
    // One engine a process: a second call keeps it, with everything a host still holds from it.
    kav::Engine& e = engine ? *engine : kav::create_engine();
    // A failed start leaves the engine in place, and calling again retries the renderer.
    if (!e.renderer.ready()) e.renderer.init();
    return e.renderer.ready() ? 1 : 0;
}

const char* kav_renderer_log(void) { return engine ? engine->renderer.log().c_str() : ""; }

// A size of zero or less still asks for one byte, so null means that memory ran out. The host
// releases the block with kav_free.
void* kav_alloc(int size) { return std::malloc(size > 0 ? static_cast<size_t>(size) : 1); }
void kav_free(void* pointer) { std::free(pointer); }

int kav_frame_due(double now_ms) {
    if (!engine) return 0;
    // A frame may come up to 2 ms early, so a display tick just ahead of the schedule is not lost.
    // With the next frame at 100, a call at 98.5 is due and moves the schedule to about 116.7;
    // adding the period to the schedule instead of to now keeps small delays from piling up.
    if (now_ms < engine->next_frame_ms - 2.0) return 0;
    if (engine->next_frame_ms + 2.0 * kav::kFramePeriodMs < now_ms) {
        engine->next_frame_ms = now_ms + kav::kFramePeriodMs;  // late: drop frames, never burst
    } else {
        engine->next_frame_ms += kav::kFramePeriodMs;
    }
    return 1;
}

void kav_frame(int width, int height, double now_ms, double music_ms) {
    if (!engine) return;
    engine->draw_list.clear();
    kav::run_active_screen(*engine, now_ms, music_ms);
    engine->renderer.render(engine->draw_list, width, height);
}

void kav_set_wide(int wide) {
    if (engine) engine->renderer.wide = wide != 0;
}

void kav_set_scene_opacity(int percent) {
    if (engine) engine->renderer.set_scene_opacity(static_cast<float>(percent) / 100.0f);
}

void kav_set_unlock_all(int unlock_all) {
    if (engine) engine->unlock_all = unlock_all != 0;
}

void kav_set_verada(int verada) {
    if (engine) engine->verada = verada != 0;
}

void kav_set_audio_offset(int ms) {
    // A running play meets the new value as drift on its next frame with music: a small change is
    // eased in, one that pushes the drift past 120 ms is taken at once.
    if (engine) engine->audio_offset_ms = ms;
}

void kav_set_visual_offset(int ms) {
    if (!engine) return;
    engine->visual_offset_ms = std::clamp(ms, static_cast<int>(KAV_VISUAL_OFFSET_MIN), static_cast<int>(KAV_VISUAL_OFFSET_MAX));
    // The running game reads the offset from its own options, so it has to be updated there as
    // well.
    if (engine->game) engine->game->options.visual_offset_ms = engine->visual_offset_ms;
}

void kav_settings_load_values(const int32_t* values, int count) {
    if (engine) engine->settings = kav::MachineSettings::load(values, count);
}

void kav_settings_load(int game_mode, int difficulty, int stage_break, int show_help, int demo_sound,
                       int coin_setting) {
    if (!engine) return;
    auto u = [](int v) { return static_cast<unsigned>(v); };
    kav::MachineSettings s;  // defaults, with stage counts 4 and 2 and zeroed counters
    // As unsigned, a negative value becomes huge and fails the upper bound, so one comparison
    // checks both ends. A single bad value, such as a stage_break of -1, leaves all six at their
    // defaults.
    if (u(stage_break) <= 4 && u(show_help) <= 1 && u(difficulty) <= 2 && u(coin_setting) <= 10) {
        s.game_mode = game_mode;
        s.difficulty = difficulty;
        s.stage_break = stage_break;
        s.show_help = show_help;
        s.demo_sound = demo_sound;
        s.coin_setting = coin_setting;
    }
    engine->settings = s;
}

int kav_settings_get(int index) {
    if (!engine || index < 0 || index >= kav::MachineSettings::kCount) return 0;
    return engine->settings.values()[static_cast<size_t>(index)];
}

int kav_settings_count(void) { return kav::MachineSettings::kCount; }

}
