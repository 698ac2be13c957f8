// The engine object: the game's whole state behind the C ABI.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fixed_clock.h"
#include "engine/machine_settings.h"
#include "render/draw_list.h"
#include "render/gl_renderer.h"

namespace kav {

// One sound request of a screen: sound 0..255 of the bank (255 silences the voice), voice 0..15.
struct SoundCall {
    int32_t sound = 0;
    int32_t voice = 0;
    bool loop = false;
};

// A screen's sound requests with the host's read position.
struct SoundQueue {
    std::vector<SoundCall> calls;
    size_t read = 0;
};

struct Engine {
    FixedClock clock;
    double next_frame_ms = 0;

    FixedClock calibration_clock;
    bool calibration_synced = false;
    int32_t audio_offset_ms = 0;
    bool unlock_all = false;
    bool verada = false;
    int32_t scene_frame = 0;
    int32_t life_blink[2] = {0, 0};

    GlRenderer renderer;
    DrawList draw_list;
    MachineSettings settings;
    bool game_over = true;
    SoundQueue sounds;       // the engine's own requests (coin sounds)
    std::string missing;     // names of the assets the last play lacked, joined by ", "
};

// The one engine of the process; null until started.
extern Engine* engine;

// Creates the engine and publishes it, without touching the graphics library. A second call
// replaces the first engine, which gives each test a fresh one.
Engine& create_engine();

constexpr double kFramePeriodMs = 1000.0 / 60.0;
constexpr int64_t kCatchUpSteps = 60;       // 250 ms: a stalled process never runs a long burst
constexpr int64_t kMusicSteps = 864000;     // one hour: the music position paces the play
constexpr double kSnapDriftMs = 120.0;

}  // namespace kav
