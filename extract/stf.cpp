#include "extract/stf.h"

#include <cmath>

#include "documents/byte_order.h"
#include "extract/json_text.h"

namespace kav::extract {

namespace {

constexpr size_t kRowsOffset = 280;
constexpr size_t kRowSize = 14;
// Row 0 sounds this long after the start delay.
constexpr double kFirstRowLatency = 0.035;
// The document writes times with six decimals: a shorter row would read back as 0, which no
// chart document may have.
constexpr double kShortestRowSeconds = 0.000001;

// A step's cells as a JSON string that reads back to the same bytes, whatever they are.
void append_field(std::string& text, std::string_view name, std::string_view value) {
    text += '"';
    text += name;
    text += "\":";
    append_escaped(text, value);
}

}  // namespace

std::string stf_to_json(std::span<const uint8_t> file, std::string_view source) {
    if (file.size() != kStfSize) return {};
    const uint8_t* bytes = file.data();
    float tempo = read_le_float(bytes + 256);
    uint32_t rows_per_beat = read_le32(bytes + 264);
    uint32_t cd_track = read_le32(bytes + 272);
    uint32_t strt = read_le32(bytes + 276);
    // An infinite tempo would give a zero row duration and the non-JSON number "inf".
    if (!(tempo > 0) || std::isinf(tempo) || rows_per_beat == 0) return {};

    double first_row_time = strt / 100.0 + kFirstRowLatency;
    double row_seconds = 60.0 / (double(tempo) * rows_per_beat);
    if (row_seconds < kShortestRowSeconds) return {};

    std::string text;
    text.reserve(64 * 1024);
    text += "{\"source\":";
    append_quoted(text, source);
    text += ",\"bpm\":";
    append_number(text, 4, tempo);
    text += ",\"rows_per_beat\":" + std::to_string(rows_per_beat);
    text += ",\"cd_track\":" + std::to_string(cd_track);
    text += ",\"strt\":" + std::to_string(strt);
    text += ",\"first_row_time_s\":";
    append_number(text, 6, first_row_time);
    text += ",\"row_seconds\":";
    append_number(text, 6, row_seconds);
    text += ",\"steps\":[";
    bool first = true;
    for (int row = 0; row < kStfRows; ++row) {
        const char* cells = reinterpret_cast<const char*>(bytes + kRowsOffset + row * kRowSize);
        if (cells[13] != 0) return {};
        std::string_view characters(cells, 13);
        if (characters.find_first_not_of('0') == std::string_view::npos) continue;
        if (!first) text += ',';
        first = false;
        text += "{\"row\":" + std::to_string(row) + ",\"time_s\":";
        append_number(text, 6, std::fma(double(row), row_seconds, first_row_time));
        text += ',';
        append_field(text, "pad_left", std::string_view(cells, 5));
        text += ',';
        append_field(text, "pad_right", std::string_view(cells + 5, 5));
        text += ',';
        append_field(text, "extra", std::string_view(cells + 10, 3));
        text += '}';
    }
    text += "]}";
    return text;
}

}  // namespace kav::extract
