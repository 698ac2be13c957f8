// STF step charts for test discs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kav::test_content {

struct StfChart {
    std::string title = "TEST CHART";  // kept in the 256 leading bytes, which nothing reads
    float bpm = 120.0f;
    uint32_t rows_per_beat = 4;
    uint32_t cd_track = 2;
    uint32_t strt = 0;  // hundredths of a second
    // Row index (0..2047) -> 13 characters: 5 left pad, 5 right pad, 3 extra. Other rows are
    // all '0'. Shorter texts are padded with '0'.
    std::map<int, std::string> rows;
};

// The 28952-byte STF file.
std::vector<uint8_t> make_stf(const StfChart& chart);

// Offset of a row's 14 bytes within the file, for tests that damage a row.
constexpr size_t stf_row_offset(int row) { return 280 + size_t(row) * 14; }

}  // namespace kav::test_content
