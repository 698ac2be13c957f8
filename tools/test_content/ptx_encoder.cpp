/*
 * Codes a picture plane by plane in the manner of baseline JPEG. encode_ptx_stream checks the
 * picture, builds the header, converts the pixels to planes and hands each plane to encode_plane
 * with the steps from ptx_quant_steps. There each 8x8 block is transformed, quantised and Huffman
 * coded. A plane has its own bit writer and DC prediction, so nothing carries over from one plane
 * to the next. PtxStream::bytes joins header and planes into the file.
 */
#include "tools/test_content/ptx_encoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/test_content/bit_writer.h"
#include "tools/test_content/jpeg_standard_tables.h"

namespace kav::test_content {

namespace {

struct HuffmanCode {
    uint16_t code = 0;
    // Stays 0 for a symbol the table has no code for.
    int length = 0;
};

// Assigns canonical codes, indexed by symbol: codes of one length count upwards, and the next
// length goes on from the shifted counter. Counts of 0, 2 and 1 for lengths 1 to 3 give 00, 01 and
// 100.
std::array<HuffmanCode, 256> code_table(const HuffmanSpec& spec) {
    std::array<HuffmanCode, 256> table{};
    uint16_t code = 0;
    size_t k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < spec.counts[length - 1]; ++i) table[spec.symbols[k++]] = {code++, length};
        code = uint16_t(code << 1);
    }
    return table;
}

// The number of bits in the magnitude: 0 gives 0, 1 gives 1, and both 5 and -5 give 3.
int category(int value) {
    int magnitude = std::abs(value);
    int size = 0;
    while (magnitude) {
        ++size;
        magnitude >>= 1;
    }
    return size;
}

// The extra bits of a value: its low `size` bits, or for a negative value those of value - 1.
uint32_t value_bits(int value, int size) {
    // In size 3, 5 becomes 101 and -5 becomes the low bits of -6, 010; the leading 0 marks a
    // negative value. Size 0 makes the mask 0.
    return uint32_t(value < 0 ? value - 1 : value) & ((1u << size) - 1);
}

// The decoder's IDCT drops its fraction bits without rounding, half a sample step low on
// average; coding samples half a step high centres them again.
constexpr double kIdctBias = 0.5;

// Forward DCT of one 8x8 block of level-shifted samples, JPEG normalisation.
std::array<double, 64> forward_dct(const std::array<double, 64>& block) {
    // Computed once, on the first call, and indexed by sample position times 8 plus frequency.
    static const std::array<double, 64> cosines = [] {
        std::array<double, 64> c{};
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u) c[x * 8 + u] = std::cos((2 * x + 1) * u * std::numbers::pi / 16);
        return c;
    }();
    // The transform is separable: rows first, then columns of the row results. The factors make a
    // flat block of value c come out as a DC of 8c with all other coefficients zero, up to
    // floating-point error.
    std::array<double, 64> rows{}, out{};
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int x = 0; x < 8; ++x) sum += block[y * 8 + x] * cosines[x * 8 + u];
            rows[y * 8 + u] = sum * (u == 0 ? std::numbers::sqrt2 / 4 : 0.5);
        }
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            double sum = 0;
            for (int y = 0; y < 8; ++y) sum += rows[y * 8 + u] * cosines[y * 8 + v];
            out[v * 8 + u] = sum * (v == 0 ? std::numbers::sqrt2 / 4 : 0.5);
        }
    return out;
}

std::vector<uint8_t> encode_plane(const std::vector<double>& samples, int width, int height,
                                  int set, const std::array<double, 64>& steps) {
    const auto dc_codes = code_table(standard_dc_tables()[set]);
    const auto ac_codes = code_table(standard_ac_tables()[set]);
    const auto& zigzag = zigzag_order();
    BitWriter writer;
    int previous_dc = 0;
    // Counts whole blocks only; encode_ptx_stream has already refused sizes that are not multiples
    // of 8.
    for (int by = 0; by < height / 8; ++by) {
        for (int bx = 0; bx < width / 8; ++bx) {
            std::array<double, 64> block{};
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    block[y * 8 + x] = samples[size_t(by * 8 + y) * width + bx * 8 + x] - 128.0 + kIdctBias;
            std::array<double, 64> dct = forward_dct(block);
            std::array<int, 64> q{};
            // At most 1023 keeps every AC value within size 10 and every DC difference within 11.
            for (int i = 0; i < 64; ++i)
                q[i] = std::clamp(int(std::lround(dct[i] / steps[i])), -1023, 1023);
            // DC is sent as the change from the previous block of this plane, starting from 0: DCs
            // of 50 and 47 are sent as 50 and -3.
            int diff = q[0] - previous_dc;
            previous_dc = q[0];
            int size = category(diff);
            writer.put(dc_codes[size].code, dc_codes[size].length);
            writer.put(value_bits(diff, size), size);
            int run = 0;
            for (int k = 1; k < 64; ++k) {
                int value = q[zigzag[k]];
                if (value == 0) {
                    ++run;
                    continue;
                }
                // The symbol has four bits for the run, so 0xF0 stands for 16 zeros: a run of 20
                // becomes one 0xF0 and a run of 4. This happens only once a nonzero value follows,
                // so trailing zeros cost no 0xF0.
                while (run > 15) {
                    writer.put(ac_codes[0xF0].code, ac_codes[0xF0].length);
                    run -= 16;
                }
                int ac_size = category(value);
                // Run in the high four bits, size in the low four: four zeros before -5 give 0x43.
                int symbol = run << 4 | ac_size;
                writer.put(ac_codes[symbol].code, ac_codes[symbol].length);
                writer.put(value_bits(value, ac_size), ac_size);
                run = 0;
            }
            // End of block replaces the trailing zeros. When coefficient 63 is nonzero the run is
            // 0 and no end code is written, as all 64 positions are already filled.
            if (run > 0) writer.put(ac_codes[0x00].code, ac_codes[0x00].length);
        }
    }
    return writer.finish();
}

}  // namespace

std::vector<uint8_t> PtxStream::bytes() const {
    std::vector<uint8_t> out(header.begin(), header.end());
    for (const auto& plane : planes) out.insert(out.end(), plane.begin(), plane.end());
    return out;
}

std::array<uint8_t, 16> ptx_header(int blocks_wide, int blocks_high, int format, int quality,
                                   int version) {
    // Bytes 14 and 15 are left zero; the fields below are little-endian.
    std::array<uint8_t, 16> h{'P', 'T', 'X', 0};
    auto put16 = [&](int offset, int value) {
        h[offset] = uint8_t(value);
        h[offset + 1] = uint8_t(value >> 8);
    };
    put16(4, version);
    put16(6, blocks_wide);
    put16(8, blocks_high);
    put16(10, format);
    put16(12, quality);
    return h;
}

std::array<std::array<double, 64>, 2> ptx_quant_steps(int quality) {
    // The decoder folds each step and the IDCT's scale factor into one integer multiplier
    // (2.14 fixed point scale, 12 bits dropped with rounding); the step it really applies is
    // that multiplier undone, which drifts from the nominal step at high qualities.
    std::array<std::array<double, 64>, 2> steps{};
    for (int set = 0; set < 2; ++set)
        for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v) {
                auto s = [](int k) { return k == 0 ? 1.0 : std::numbers::sqrt2 * std::cos(k * std::numbers::pi / 16); };
                const int64_t aan = std::lround(16384 * s(u) * s(v));
                const int i = u * 8 + v;
                // For a table step of 16 at u = v = 0 and quality 1000, the multiplier is (26214 +
                // 2048) >> 12 = 6, which undone is a step of 1.5 where the nominal one is 1.6.
                const int64_t multiplier = (aan * standard_quant_tables()[set][i] * 100 / quality + 2048) >> 12;
                // A multiplier of 0 wipes out the coefficient whatever is coded; the infinite step
                // quantises it to 0 and avoids a division by zero.
                steps[set][i] = multiplier > 0 ? double(multiplier) * 4096.0 / double(aan) : HUGE_VAL;
            }
    return steps;
}

PtxStream encode_ptx_stream(const kav::Image& picture, int quality) {
    PtxStream stream;
    const int w = picture.width, h = picture.height, channels = picture.channels;
    if (w <= 0 || h <= 0 || w % 8 || h % 8 || w / 8 > 65535 || h / 8 > 65535) return stream;
    if ((channels != 3 && channels != 4) || quality <= 0 || quality > 65535) return stream;
    // Keeps the pixel reads below within the buffer.
    if (picture.pixels.size() != size_t(w) * h * channels) return stream;
    stream.header = ptx_header(w / 8, h / 8, channels == 4 ? 130 : 129, quality);

    const size_t count = size_t(w) * h;
    std::vector<std::vector<double>> planes(channels, std::vector<double>(count));
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = picture.pixels.data() + i * channels;
        double r = p[0], g = p[1], b = p[2];
        // The luminance weights sum to 1 and those of each chrominance plane to 0, so a grey pixel
        // keeps its value in Y and gives 128 in both others. Values stay unrounded until
        // quantisation.
        planes[0][i] = 0.299 * r + 0.587 * g + 0.114 * b;
        planes[1][i] = -0.168736 * r - 0.331264 * g + 0.5 * b + 128.0;
        planes[2][i] = 0.5 * r - 0.418688 * g - 0.081312 * b + 128.0;
        if (channels == 4) planes[3][i] = p[3];
    }
    const auto steps = ptx_quant_steps(quality);
    for (int plane = 0; plane < channels; ++plane) {
        // Alpha, plane 3, shares the luminance tables with Y.
        int set = plane == 1 || plane == 2 ? 1 : 0;
        stream.planes.push_back(encode_plane(planes[plane], w, h, set, steps[set]));
    }
    return stream;
}

std::vector<uint8_t> encode_ptx(const kav::Image& picture, int quality) {
    PtxStream stream = encode_ptx_stream(picture, quality);
    // Without this test a refused picture would yield 16 zero bytes, the untouched header.
    if (stream.planes.empty()) return {};
    return stream.bytes();
}

}  // namespace kav::test_content
