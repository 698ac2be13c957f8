/*
 * Reads a chart document into timed arrow rows and a table of cues, and looks up a chart's
 * judgment margin by file name. The header fields are settled first, each fallback before the
 * value that depends on it. Then one pass over the steps fills both lists: arrows go in as they
 * come, cues go in at their row number. A step out of range drops the whole chart, while a field
 * of the wrong type counts as absent.
 */
#include "documents/chart.h"

#include "documents/ascii.h"
#include "documents/json.h"

namespace kav {
namespace {

// Chart file names of the disc with their judgment margins (0, 1 or 2). The names come from
// the disc's own file list; none are known to us yet, so every chart plays at margin 0.
constexpr std::span<const ChartMarginEntry> kChartMargins{};

const Json* member(const Json& object, std::string_view key, Json::Kind kind) {
    const Json* value = object.find(key);
    return value && value->kind == kind ? value : nullptr;
}

double number_or(const Json& object, std::string_view key, double fallback) {
    const Json* value = member(object, key, Json::kNumber);
    return value ? value->number : fallback;
}

int32_t integer_or(const Json& object, std::string_view key, int32_t fallback) {
    const Json* value = member(object, key, Json::kNumber);
    return value ? to_int32(value->number) : fallback;
}

// Character i of the string sets bit i, so "10010" gives bits 0 and 3, the value 9. Characters
// after the fifth are ignored.
uint16_t pad_bits(const Json& step, std::string_view key) {
    const Json* pad = member(step, key, Json::kString);
    if (!pad) return 0;
    uint16_t bits = 0;
    for (size_t i = 0; i < pad->text.size() && i < 5; ++i) {
        if (pad->text[i] == '1') bits |= 1u << i;
    }
    return bits;
}

// Only the first and third characters count: "101" gives both cues, "010" none.
uint8_t cue_bits(std::string_view extra) {
    uint8_t bits = 0;
    if (extra.size() > 0 && extra[0] == '1') bits |= kCueCameraCut;
    if (extra.size() > 2 && extra[2] == '1') bits |= kCueLightBurst;
    return bits;
}

// Only `name` is lowered, so a table entry with a capital letter would never match.
bool equal_lowered(std::string_view name, std::string_view table_name) {
    if (name.size() != table_name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (lower_ascii(name[i]) != table_name[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<Chart> parse_chart(std::string_view text) {
    std::optional<Json> doc = Json::parse(text);
    if (!doc) return std::nullopt;
    const Json* steps = member(*doc, "steps", Json::kArray);
    const Json* row_seconds = member(*doc, "row_seconds", Json::kNumber);
    // Written as !(x > 0) so that a NaN would fail too. The tempo below divides by this value.
    if (!steps || !row_seconds || !(row_seconds->number > 0)) return std::nullopt;

    Chart chart;
    if (const Json* source = member(*doc, "source", Json::kString)) chart.source = source->text;
    chart.row_seconds = row_seconds->number;
    chart.first_row_time_s = number_or(*doc, "first_row_time_s", 0);
    chart.rows_per_beat = integer_or(*doc, "rows_per_beat", 2);
    // Must come before the tempo, which divides by it as well.
    if (chart.rows_per_beat <= 0) chart.rows_per_beat = 2;
    double bpm = number_or(*doc, "bpm", 0);
    // A missing or non-positive tempo follows from the grid: rows of 0.25 s at 2 per beat give 60
    // / 0.5 = 120.
    if (!(bpm > 0)) bpm = 60.0 / (chart.row_seconds * chart.rows_per_beat);
    chart.bpm = static_cast<float>(bpm);
    chart.cd_track = integer_or(*doc, "cd_track", 0);
    chart.strt = integer_or(*doc, "strt", 0);

    for (const Json& step : steps->items) {
        ChartRow row;
        row.row = integer_or(step, "row", 0);
        // Keeps the cue table below from growing past kChartRowLimit entries. Huge row numbers
        // were already held at INT32_MAX, so they fail here too.
        if (row.row >= kChartRowLimit) return std::nullopt;
        row.time_s = number_or(step, "time_s", 0);
        row.left = pad_bits(step, "pad_left");
        row.right = pad_bits(step, "pad_right");
        // A step without arrows is not stored, but its cues are still read below.
        if (row.left || row.right) chart.rows.push_back(row);

        const Json* extra = member(step, "extra", Json::kString);
        // A negative row cannot index the cue table.
        if (!extra || row.row < 0) continue;
        if (uint8_t bits = cue_bits(extra->text)) {
            // The table grows only as far as the last row with a cue, so it can be shorter than
            // the chart and readers must check its size. A cue at row 5 in an empty table makes
            // six entries, the first five 0.
            if (chart.cues.size() < static_cast<size_t>(row.row) + 1) chart.cues.resize(row.row + 1, 0);
            chart.cues[row.row] = bits;
        }
    }
    return chart;
}

int chart_margin(std::string_view file_name) { return chart_margin(file_name, kChartMargins); }

// The first matching entry wins.
int chart_margin(std::string_view file_name, std::span<const ChartMarginEntry> table) {
    for (const ChartMarginEntry& entry : table) {
        if (equal_lowered(file_name, entry.name)) return entry.margin;
    }
    return 0;
}

}  // namespace kav
