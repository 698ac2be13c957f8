// Builds chart documents and runs plays for the tests, through the Game itself or the C ABI.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "documents/chart.h"
#include "engine/engine.h"
#include "gameplay/game.h"
#include "include/kav.h"
#include "render/assets.h"

namespace kav::test {

struct StepRow {
    int row;
    const char* left;   // five characters, "1" = arrow
    const char* right;
    const char* extra = "000";
};

// A chart document as the extractor writes it.
inline std::string chart_document(double bpm, int rows_per_beat, int strt, const std::vector<StepRow>& steps,
                                  int cd_track = 1) {
    const double row_seconds = 60.0 / (bpm * rows_per_beat);
    const double first = strt / 100.0 + 0.035;
    std::string out = "{\"source\":\"test.stf\",\"bpm\":" + std::to_string(bpm) +
                      ",\"rows_per_beat\":" + std::to_string(rows_per_beat) + ",\"cd_track\":" + std::to_string(cd_track) +
                      ",\"strt\":" + std::to_string(strt) + ",\"first_row_time_s\":" + std::to_string(first) +
                      ",\"row_seconds\":" + std::to_string(row_seconds) + ",\"steps\":[";
    char buffer[256];
    for (size_t i = 0; i < steps.size(); ++i) {
        const StepRow& s = steps[i];
        std::snprintf(buffer, sizeof buffer,
                      "%s{\"row\":%d,\"time_s\":%.17g,\"pad_left\":\"%s\",\"pad_right\":\"%s\",\"extra\":\"%s\"}",
                      i ? "," : "", s.row, s.row * row_seconds + first, s.left, s.right, s.extra);
        out += buffer;
    }
    return out + "]}";
}

// `count` rows, one every `every` grid rows from `first`, cycling through the five panels of
// both pads.
inline std::vector<StepRow> simple_rows(int count, int first = 8, int every = 4) {
    static const char* kPads[5] = {"10000", "01000", "00100", "00010", "00001"};
    std::vector<StepRow> rows;
    for (int i = 0; i < count; ++i) rows.push_back({first + i * every, kPads[i % 5], kPads[(i + 2) % 5]});
    return rows;
}

inline Assets arrow_assets() {
    Assets assets;
    for (const char* name : {"arrow01", "arrow02", "arrow03", "arrow04", "arrow05", "arrow06"}) {
        assets.set_texture(name, Texture{1, 208, 208});
    }
    return assets;
}

inline Game make_game(const std::string& document, GameOptions options = {}) {
    std::optional<Chart> chart = parse_chart(document);
    return Game(chart ? std::move(*chart) : Chart{}, Bga{}, Bga{}, arrow_assets(), options);
}

// Steps until the next step would put `grid_row` under judgment at `phase`.
inline bool step_until_phase(Game& game, int64_t grid_row, int32_t phase, int64_t limit = 100000) {
    for (int64_t i = 0; i < limit; ++i) {
        Game probe = game;
        probe.step();
        if (probe.judged_row == grid_row && probe.window_open && probe.phase == phase) return true;
        game.step();
    }
    return false;
}

// Presses the lanes so that they are taken on the next step.
inline void press(Game& game, std::initializer_list<int> lanes) {
    for (int lane : lanes) game.queue_input({game.tick, lane, true});
}

inline void run_steps(Game& game, int64_t steps) {
    for (int64_t i = 0; i < steps; ++i) game.step();
}

inline void run_until_finished(Game& game, int64_t limit = 240 * 60 * 10) {
    for (int64_t i = 0; i < limit && !game.finished(); ++i) game.step();
}

// Every request the engine queued, taken without answering it.
inline std::vector<std::string> take_requests() {
    std::vector<std::string> requests;
    while (const char* request = kav_next_asset()) requests.push_back(request);
    return requests;
}

// Answers every request the engine queued: textures exist at 64 x 64, sprite files are missing.
inline void answer_requests() {
    while (const char* request = kav_next_asset()) {
        std::string key(request);
        if (key.rfind("tex:", 0) == 0) kav_begin_texture(key.c_str() + 4, 64, 64);
        else kav_missing_sprite(key.c_str() + 4);
    }
}

constexpr const char* kEmptyBga = "{\"layers\":[]}";

// Stages a chart through the C ABI and answers its requests.
inline bool stage(const std::string& chart) {
    int ok = kav_prepare(chart.data(), static_cast<int>(chart.size()), kEmptyBga, 13, kEmptyBga, 13);
    answer_requests();
    return ok == 1;
}

// Runs frames at 60 Hz with the music at the host time until `end_ms`.
inline void run_frames(double from_ms, double end_ms) {
    for (double t = from_ms; t <= end_ms; t += 1000.0 / 60.0) kav_frame(640, 480, t, t);
}

}  // namespace kav::test
