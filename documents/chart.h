// Chart documents: the step pattern of one song at one difficulty.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

struct ChartRow {
    int32_t row = 0;
    double time_s = 0;
    uint16_t left = 0;   // bits 0-4: the left pad's lanes
    uint16_t right = 0;  // bits 0-4: the right pad's lanes
};

// Cue bits of a row.
constexpr uint8_t kCueCameraCut = 1;    // cut the dancer's camera, fire light effect 2
constexpr uint8_t kCueLightBurst = 2;   // fire light effects 0 and 1

struct Chart {
    std::string source;
    double first_row_time_s = 0;
    double row_seconds = 0;
    float bpm = 0;
    int32_t rows_per_beat = 2;
    int32_t strt = 0;
    int32_t cd_track = 0;
    std::vector<ChartRow> rows;   // steps with at least one arrow, in document order
    std::vector<uint8_t> cues;    // cue bits indexed by row
};

// The disc's step charts have this many grid rows; a document with a step beyond them is not a
// chart of the game (and would ask for row tables of any size).
constexpr int32_t kChartRowLimit = 2048;

// Empty when the text is not JSON, has no "steps" array, no positive "row_seconds", or a step
// at row kChartRowLimit or later.
std::optional<Chart> parse_chart(std::string_view text);

struct ChartMarginEntry {
    std::string_view name;  // lower case, ending in ".stf"
    int margin;             // 0, 1 or 2
};

// The judgment margin of a chart file ("name.stf"), compared without ASCII case; 0 when unknown.
int chart_margin(std::string_view file_name);
int chart_margin(std::string_view file_name, std::span<const ChartMarginEntry> table);

}  // namespace kav
