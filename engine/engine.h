// The engine object: the game's whole state behind the C ABI.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <optional>

#include "base/coin_box.h"
#include "base/sound_call.h"
#include "documents/bga.h"
#include "documents/chart.h"
#include "documents/stage_config.h"
#include "engine/fixed_clock.h"
#include "gameplay/battle.h"
#include "gameplay/game.h"
#include "render/assets.h"
#include "render/draw_list.h"
#include "render/gl_renderer.h"
#include "scenery/dancer.h"
#include "scenery/scene.h"
#include "screens/attract_loop.h"
#include "screens/calibration.h"
#include "screens/visual_calibration.h"
#include "screens/help_screen.h"
#include "screens/key_map_screen.h"
#include "screens/machine_settings.h"
#include "screens/result_player.h"
#include "screens/results_screen.h"
#include "screens/select_screen.h"
#include "screens/select_session.h"
#include "screens/service_menu.h"

namespace kav {

struct Engine {
    FixedClock clock;
    double next_frame_ms = 0;

    // The desktop edition's own screens: the key map and the audio and visual calibrations, drawn
    // from the UI atlas, which is built on the first opening of any of them and kept for the run.
    // The two calibrations share the click track and its clock.
    std::optional<KeyMapScreen> key_map_screen;
    std::optional<CalibrationScreen> calibration;
    std::optional<VisualCalibrationScreen> visual_calibration;
    std::vector<uint8_t> calibration_track;  // the click track's WAVE file while calibrating
    Texture ui_atlas;
    std::string keymap_result_text;          // keeps the text kav_keymap_result returned alive
    std::string padmap_result_text;          // the same for kav_keymap_pad_result

    FixedClock calibration_clock;
    bool calibration_synced = false;
    int32_t audio_offset_ms = 0;
    int32_t visual_offset_ms = 0;  // KAV_VISUAL_OFFSET_MIN..KAV_VISUAL_OFFSET_MAX
    bool unlock_all = false;
    bool verada = false;
    int32_t scene_frame = 0;
    int32_t life_blink[2] = {0, 0};

    BattleRecord battle_record;
    GlRenderer renderer;
    DrawList draw_list;
    Assets assets;
    std::string last_request;  // keeps the text kav_next_asset returned alive

    DancerFiles dancer_files;     // as the host sends them, until the dancer is built
    std::optional<Dancer> dancer;  // loaded once per run
    int32_t dancer_set = 0;       // clip set the next dancer song plays
    std::optional<Scene> scene;   // the flight, loaded once per run; never moves once drawn

    // What kav_prepare staged for the next play.
    std::optional<Chart> staged_chart;
    std::optional<Bga> staged_song;
    Bga staged_view;

    // The attract loop's two animations, the stage configuration and the selection backgrounds.
    std::shared_ptr<const Bga> attract_logo;
    std::shared_ptr<const Bga> attract_start;
    std::optional<StageConfig> stage_config;
    std::array<std::shared_ptr<const Bga>, 4> select_backgrounds;  // mode, mode variant, song, help
    SelectSession session;
    std::optional<AttractLoop> attract;
    std::optional<HelpScreen> help;
    std::optional<SelectScreen> select;
    std::string select_text;  // keeps the text kav_select_text returned alive
    std::optional<ResultsScreen> results;

    CoinBox coins;
    std::string coin_text;    // keeps the text kav_coin_text returned alive
    std::string keymap_text;  // keeps the text kav_keymap_normalize returned alive
    std::optional<Game> game;
    std::array<ResultPlayer, 2> result_players{};
    MachineSettings settings;
    std::optional<ServiceMenu> service;
    bool game_over = true;
    SoundQueue sounds;       // the engine's own requests (coin sounds)
    std::string missing;     // names of the assets the last play lacked, joined by ", "
};

// The one engine of the process; null until started.
extern Engine* engine;

// Runs the key map or calibration screen for this frame when one is open; false when neither is.
bool run_desktop_screen(Engine& e, double now_ms, double music_ms);

// Creates the engine and publishes it, without touching the graphics library. Unlike
// kav_engine_start, a second call replaces the first engine: it is the tests' way to a fresh one.
Engine& create_engine();

constexpr double kFramePeriodMs = 1000.0 / 60.0;
constexpr int64_t kCatchUpSteps = 60;       // 250 ms: a stalled process never runs a long burst
constexpr int64_t kMusicSteps = 864000;     // one hour: the music position paces the play
constexpr double kSnapDriftMs = 120.0;

}  // namespace kav
