#include "extract/ptx.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "documents/byte_order.h"
#include "extract/ptx_tables.h"

// The vector helpers below are internal and always inlined, so the ABI for passing 32-byte
// vectors without AVX, which compilers warn of, never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

// On x86-64 the hot loops also get a version built for AVX2, which the loader picks on processors
// that have it; baseline x86-64 lacks the 32-bit vector multiply the colour conversion needs.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KAV_WITH_AVX2_VERSION __attribute__((target_clones("avx2", "default")))
#else
#define KAV_WITH_AVX2_VERSION
#endif

namespace kav::extract {

namespace {

// A Huffman lookup table indexed by the next 16 bits of the stream:
// (code length << 8) | symbol, or 0 where no code begins.
using HuffmanLookup = std::array<uint16_t, 65536>;

// The entries of codes of up to 8 bits, indexed by the next 8 bits; 0 for longer codes.
// Most symbols are found here, in a table that stays in the cache.
using ShortCodeLookup = std::array<uint16_t, 256>;

struct Tables {
    std::array<HuffmanLookup, 2> dc;  // [0] luminance, [1] chrominance
    std::array<HuffmanLookup, 2> ac;
    std::array<ShortCodeLookup, 2> dc_short;
    std::array<ShortCodeLookup, 2> ac_short;
    // Low 10 bits of an IDCT output, read as a signed value, clamped to a sample.
    std::array<uint8_t, 1024> range_limit;
};

void fill_lookup(HuffmanLookup& lookup, const std::array<uint8_t, 16>& counts,
                 const uint8_t* symbols) {
    lookup.fill(0);
    uint32_t code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < counts[length - 1]; ++i) {
            uint32_t first = code << (16 - length);
            uint32_t count = 1u << (16 - length);
            uint16_t entry = uint16_t(length << 8 | symbols[k++]);
            std::fill_n(lookup.begin() + first, count, entry);
            ++code;
        }
        code <<= 1;
    }
}

void fill_short_lookup(ShortCodeLookup& short_lookup, const HuffmanLookup& lookup) {
    for (int i = 0; i < 256; ++i) {
        uint16_t entry = lookup[i << 8];
        short_lookup[i] = entry != 0 && (entry >> 8) <= 8 ? entry : 0;
    }
}

std::unique_ptr<const Tables> build_tables() {
    auto t = std::make_unique<Tables>();
    constexpr uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int set = 0; set < 2; ++set) {
        fill_lookup(t->dc[set], kDcCounts[set], kDcSymbols);
        fill_lookup(t->ac[set], kAcCounts[set], kAcSymbols[set].data());
        fill_short_lookup(t->dc_short[set], t->dc[set]);
        fill_short_lookup(t->ac_short[set], t->ac[set]);
    }
    for (int i = 0; i < 1024; ++i) {
        int v = i < 512 ? i : i - 1024;
        t->range_limit[i] = uint8_t(std::clamp(v, -128, 127) + 128);
    }
    return t;
}

const Tables& tables() {
    static const std::unique_ptr<const Tables> instance = build_tables();
    return *instance;
}

// Extends `size` raw bits to a signed value: a leading 0 bit means a negative number.
inline int32_t extend(uint32_t bits, int size) {
    if (size == 0) return 0;
    return bits < (1u << (size - 1)) ? int32_t(bits) - (1 << size) + 1 : int32_t(bits);
}

// Most significant bit first over a buffer that holds enough zero bytes after the data for
// any block that starts inside the data.
struct BitReader {
    const uint8_t* data;
    size_t bit = 0;

    // Decodes one symbol and its `size` extra bits; false for a pattern that begins no code.
    // The symbol's size is its low nibble (AC) or the whole symbol (DC).
    bool decode(const ShortCodeLookup& short_lookup, const HuffmanLookup& lookup, bool is_dc,
                int& symbol, int32_t& value) {
        uint64_t window = read_be64(data + (bit >> 3)) << (bit & 7);
        uint16_t entry = short_lookup[window >> 56];
        if (entry == 0) entry = lookup[window >> 48];
        if (entry == 0) return false;
        int length = entry >> 8;
        symbol = entry & 0xff;
        int size = is_dc ? symbol : symbol & 15;
        uint32_t bits = size ? uint32_t((window << length) >> (64 - size)) : 0;
        value = extend(bits, size);
        bit += size_t(length + size);
        return true;
    }
};

using u32 = uint32_t;

// The IDCT works on eight columns (then eight rows) at once: a vector holds one row of a block.
// Its 32-bit arithmetic wraps as two's complement, so sums and products are unsigned. Its helpers
// are always inlined, so that each version of the block decoding gets them built for its own
// instruction set.
using V8 = uint32_t __attribute__((vector_size(32)));
using V8Signed = int32_t __attribute__((vector_size(32)));
using V8Bytes = uint8_t __attribute__((vector_size(8)));

[[gnu::always_inline]] inline V8 splat(int32_t v) {
    const uint32_t u = uint32_t(v);
    return V8{u, u, u, u, u, u, u, u};
}
[[gnu::always_inline]] inline V8 mul8(const V8& a, int32_t constant) { return V8(V8Signed(a * splat(constant)) >> 8); }

constexpr int32_t kFix1_082 = 277;
constexpr int32_t kFix1_414 = 362;
constexpr int32_t kFix1_847 = 473;
constexpr int32_t kFixMinus2_613 = -669;

// One pass of the AAN fast integer IDCT with 8 fractional bits, over eight lanes.
[[gnu::always_inline]] inline void idct_pass(const V8 (&in)[8], V8 (&out)[8]) {
    V8 tmp10 = in[0] + in[4];
    V8 tmp11 = in[0] - in[4];
    V8 tmp13 = in[2] + in[6];
    V8 tmp12 = mul8(in[2] - in[6], kFix1_414) - tmp13;
    const V8 tmp0 = tmp10 + tmp13;
    const V8 tmp3 = tmp10 - tmp13;
    const V8 tmp1 = tmp11 + tmp12;
    const V8 tmp2 = tmp11 - tmp12;

    const V8 z13 = in[5] + in[3];
    const V8 z10 = in[5] - in[3];
    const V8 z11 = in[1] + in[7];
    const V8 z12 = in[1] - in[7];
    const V8 tmp7 = z11 + z13;
    tmp11 = mul8(z11 - z13, kFix1_414);
    const V8 z5 = mul8(z10 + z12, kFix1_847);
    tmp10 = mul8(z12, kFix1_082) - z5;
    tmp12 = mul8(z10, kFixMinus2_613) + z5;
    const V8 tmp6 = tmp12 - tmp7;
    const V8 tmp5 = tmp11 - tmp6;
    const V8 tmp4 = tmp10 + tmp5;

    out[0] = tmp0 + tmp7;
    out[7] = tmp0 - tmp7;
    out[1] = tmp1 + tmp6;
    out[6] = tmp1 - tmp6;
    out[2] = tmp2 + tmp5;
    out[5] = tmp2 - tmp5;
    out[4] = tmp3 + tmp4;
    out[3] = tmp3 - tmp4;
}

// Rows become columns.
[[gnu::always_inline]] inline void transpose(V8 (&m)[8]) {
    V8 t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = __builtin_shufflevector(m[i], m[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = __builtin_shufflevector(m[i], m[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (int i = 0; i < 4; ++i) {
        m[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        m[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// A row pass's output shifted right by 5, as a sample: its low 10 bits read as a signed value,
// clamped to -128..127, plus 128.
[[gnu::always_inline]] inline V8Bytes samples_of(const V8& v) {
    V8Signed s = V8Signed(v << 17) >> 22;
    const V8Signed low = V8Signed(splat(-128)), high = V8Signed(splat(127));
    const V8Signed below = s < low, above = s > high;
    s = (s & ~below) | (low & below);
    s = (s & ~above) | (high & above);
    // Each lane now holds 0..255: its low byte (little-endian) is the sample.
    using Bytes32 = uint8_t __attribute__((vector_size(32)));
    const Bytes32 bytes = Bytes32(s + 128);
    return __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12, 16, 20, 24, 28);
}

// The AAN fast integer IDCT: dequantize, columns, then rows, into 8 x 8 samples.
[[gnu::always_inline]] inline void inverse_dct(const int32_t* coefficients, const int32_t* multipliers, uint8_t* out, size_t stride) {
    V8 rows[8], passed[8];
    for (int r = 0; r < 8; ++r) {
        V8 c, m;
        std::memcpy(&c, coefficients + r * 8, sizeof c);
        std::memcpy(&m, multipliers + r * 8, sizeof m);
        rows[r] = c * m;
    }
    idct_pass(rows, passed);
    transpose(passed);
    idct_pass(passed, rows);
    transpose(rows);
    for (int r = 0; r < 8; ++r) {
        const V8Bytes row = samples_of(rows[r]);
        std::memcpy(out + r * stride, &row, 8);
    }
}

// Decodes one plane of blocks_wide x blocks_high blocks into samples. False on damaged data.
KAV_WITH_AVX2_VERSION bool decode_plane(BitReader& reader, size_t length, int set, const int32_t* multipliers,
                  int blocks_wide, int blocks_high, uint8_t* samples) {
    const Tables& t = tables();
    const HuffmanLookup& dc_lookup = t.dc[set];
    const HuffmanLookup& ac_lookup = t.ac[set];
    const ShortCodeLookup& dc_short = t.dc_short[set];
    const ShortCodeLookup& ac_short = t.ac_short[set];
    const size_t stride = size_t(blocks_wide) * 8;
    u32 dc = 0;
    // The block stays zero between blocks: only the positions a block stored are cleared.
    alignas(32) int32_t block[64] = {};
    uint8_t stored[64];
    for (int by = 0; by < blocks_high; ++by) {
        for (int bx = 0; bx < blocks_wide; ++bx) {
            int symbol;
            int32_t value;
            if (!reader.decode(dc_short, dc_lookup, true, symbol, value)) return false;
            dc += u32(value);
            block[0] = int32_t(dc);
            int stored_count = 0;
            bool has_ac = false;
            for (int k = 1; k < 64;) {
                if (!reader.decode(ac_short, ac_lookup, false, symbol, value)) return false;
                if (symbol == 0) break;
                k += symbol >> 4;
                if (k > 63) return false;
                const uint8_t position = kZigzag[k];
                block[position] = value;
                stored[stored_count++] = position;
                has_ac |= value != 0;
                ++k;
            }
            if ((reader.bit + 7) / 8 > length) return false;
            uint8_t* out = samples + size_t(by) * 8 * stride + size_t(bx) * 8;
            if (has_ac) {
                inverse_dct(block, multipliers, out, stride);
            } else {
                uint8_t v = t.range_limit[((u32(block[0]) * u32(multipliers[0])) >> 5) & 1023];
                for (int r = 0; r < 8; ++r) std::memset(out + r * stride, v, 8);
            }
            for (int i = 0; i < stored_count; ++i) block[stored[i]] = 0;
        }
    }
    reader.bit = (reader.bit + 7) & ~size_t(7);
    return true;
}

// YCbCr to RGB in the JFIF integer arithmetic (16 fractional bits, rounded); alpha, when present,
// is copied. Written without tables so that the compiler can convert many pixels at once.
template <int kChannels>
[[gnu::always_inline]] inline void convert_colours(const uint8_t* y_plane, const uint8_t* cb_plane, const uint8_t* cr_plane,
                     const uint8_t* alpha_plane, size_t count, uint8_t* out) {
    auto clamp = [](int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (size_t i = 0; i < count; ++i) {
        const int32_t y = y_plane[i];
        const int32_t cb = int32_t(cb_plane[i]) - 128;
        const int32_t cr = int32_t(cr_plane[i]) - 128;
        out[i * kChannels + 0] = clamp(y + ((91881 * cr + 32768) >> 16));
        out[i * kChannels + 1] = clamp(y + ((-22554 * cb - 46802 * cr + 32768) >> 16));
        out[i * kChannels + 2] = clamp(y + ((116130 * cb + 32768) >> 16));
        if constexpr (kChannels == 4) out[i * kChannels + 3] = alpha_plane[i];
    }
}

KAV_WITH_AVX2_VERSION void convert_rgb(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t count, uint8_t* out) {
    convert_colours<3>(y, cb, cr, nullptr, count, out);
}

KAV_WITH_AVX2_VERSION void convert_rgba(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* alpha,
                                        size_t count, uint8_t* out) {
    convert_colours<4>(y, cb, cr, alpha, count, out);
}

}  // namespace

std::optional<Image> decode_ptx(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length < kPtxHeaderSize) return std::nullopt;
    if (std::memcmp(bytes, "PTX\0", 4) != 0) return std::nullopt;
    uint16_t version = read_le16(bytes + 4);
    int blocks_wide = read_le16(bytes + 6);
    int blocks_high = read_le16(bytes + 8);
    uint16_t format = read_le16(bytes + 10);
    uint16_t quality = read_le16(bytes + 12);
    if (version != kPtxVersion || blocks_wide == 0 || blocks_high == 0 || quality == 0)
        return std::nullopt;
    if (format != kPtxFormatRgb && format != kPtxFormatRgba) return std::nullopt;
    const int planes = format == kPtxFormatRgba ? 4 : 3;

    // Every coded block takes at least 4 bits, so data too short for all blocks can never
    // decode; refusing it here keeps a damaged header from asking for a huge picture.
    const uint64_t blocks = uint64_t(blocks_wide) * uint64_t(blocks_high);
    if (blocks * planes * 4 > uint64_t(length - kPtxHeaderSize) * 8) return std::nullopt;

    int32_t multipliers[2][64];
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < 64; ++i)
            multipliers[set][i] =
                int32_t((int64_t(kAan[i]) * kQuant[set][i] * 100 / quality + 2048) >> 12);

    std::vector<uint8_t> stream(length + 512, 0);
    std::memcpy(stream.data(), bytes, length);
    BitReader reader{stream.data(), kPtxHeaderSize * 8};

    const size_t width = size_t(blocks_wide) * 8;
    const size_t height = size_t(blocks_high) * 8;
    const size_t plane_size = width * height;
    // Every sample is written by its block before it is read, so the planes start uninitialised.
    std::unique_ptr<uint8_t[]> samples(new uint8_t[plane_size * planes]);
    for (int plane = 0; plane < planes; ++plane) {
        int set = plane == 1 || plane == 2 ? 1 : 0;
        if (!decode_plane(reader, length, set, multipliers[set], blocks_wide, blocks_high,
                          samples.get() + plane * plane_size))
            return std::nullopt;
    }

    Image image;
    image.width = int(width);
    image.height = int(height);
    image.channels = planes;
    image.pixels.resize(plane_size * planes);
    const uint8_t* y_plane = samples.get();
    const uint8_t* cb_plane = y_plane + plane_size;
    const uint8_t* cr_plane = cb_plane + plane_size;
    if (planes == 4)
        convert_rgba(y_plane, cb_plane, cr_plane, cr_plane + plane_size, plane_size, image.pixels.data());
    else
        convert_rgb(y_plane, cb_plane, cr_plane, plane_size, image.pixels.data());
    return image;
}

}  // namespace kav::extract
