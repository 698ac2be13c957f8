/*
 * Writes a chart as a 280-byte header and 2048 rows of 14 bytes, filling in the rows the chart
 * leaves out.
 */
#include "tools/test_content/stf_writer.h"

#include "tools/test_content/le_writer.h"

namespace kav::test_content {

std::vector<uint8_t> make_stf(const StfChart& chart) {
    std::vector<uint8_t> out;
    out.reserve(28952);
    put_padded(out, chart.title, 256);
    put_le_float(out, chart.bpm);
    put_le32(out, 0);
    put_le32(out, chart.rows_per_beat);
    put_le32(out, 0);
    put_le32(out, chart.cd_track);
    put_le32(out, chart.strt);
    for (int row = 0; row < 2048; ++row) {
        auto found = chart.rows.find(row);
        std::string cells = found == chart.rows.end() ? std::string() : found->second;
        // Cuts longer texts too; "1" becomes a 1 and twelve '0' characters, and the zero byte
        // below completes the 14.
        cells.resize(13, '0');
        put_padded(out, cells, 13);
        out.push_back(0);
    }
    return out;
}

}  // namespace kav::test_content
