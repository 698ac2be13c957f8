// The example tables of baseline JPEG (ITU-T T.81 Annex K), kept apart from the extractor's own
// copy so that the writers and the independent checks do not share its mistakes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kav::test_content {

struct HuffmanSpec {
    std::array<uint8_t, 16> counts;  // codes of length 1..16
    std::vector<uint8_t> symbols;    // in code order
};

// Natural (row-major) order; [0] luminance, [1] chrominance.
const std::array<std::array<int, 64>, 2>& standard_quant_tables();
// [0] luminance, [1] chrominance.
const std::array<HuffmanSpec, 2>& standard_dc_tables();
const std::array<HuffmanSpec, 2>& standard_ac_tables();
// The code of a symbol as '0' and '1' characters; empty when the table has no such symbol.
std::string huffman_code_bits(const HuffmanSpec& spec, uint8_t symbol);

// Zig-zag scan: coded position -> natural position.
const std::array<int, 64>& zigzag_order();

}  // namespace kav::test_content
