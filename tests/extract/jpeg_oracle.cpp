/*
 * Builds JPEG files around the already entropy-coded planes of a PTX stream and decodes them with
 * libjpeg, giving expected pixels that don't depend on the PTX decoder. wrap writes the segments
 * in file order, with tables ahead of the scans that use them, and copies the coded data without
 * re-encoding it. decode_jpeg turns libjpeg's errors into an empty result, and
 * decode_ptx_with_libjpeg joins the colour and alpha pictures.
 */
#include "jpeg_oracle.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "tools/test_content/jpeg_standard_tables.h"

namespace kav::test {

using kav::test_content::PtxStream;

namespace {

// JPEG stores 16-bit numbers high byte first, unlike the block counts in the PTX header.
void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// One value above 255 switches the whole table to 16-bit entries, flagged in the high nibble of
// the id byte. The segment length counts its own two bytes: 67 for a narrow table, 131 for a wide
// one.
void put_dqt(std::vector<uint8_t>& out, int id, const std::array<int, 64>& quant) {
    bool wide = false;
    for (int q : quant) wide |= q > 255;
    out.insert(out.end(), {0xFF, 0xDB});
    put16(out, 2 + 1 + 64 * (wide ? 2 : 1));
    out.push_back(uint8_t((wide ? 0x10 : 0) | id));
    for (int k = 0; k < 64; ++k) {
        // The table arrives in natural order, but the segment lists it in zigzag order.
        int q = quant[kav::test_content::zigzag_order()[k]];
        if (wide) put16(out, q);
        else out.push_back(uint8_t(q));
    }
}

void put_dht(std::vector<uint8_t>& out, int table_class, int id,
             const kav::test_content::HuffmanSpec& spec) {
    out.insert(out.end(), {0xFF, 0xC4});
    // Two length bytes, the class and id byte, 16 counts (one per code length) and the symbols: 12
    // symbols give 31.
    put16(out, 2 + 1 + 16 + int(spec.symbols.size()));
    out.push_back(uint8_t(table_class << 4 | id));
    out.insert(out.end(), spec.counts.begin(), spec.counts.end());
    out.insert(out.end(), spec.symbols.begin(), spec.symbols.end());
}

void put_scan(std::vector<uint8_t>& out, int component_id, int table_set,
              const std::vector<uint8_t>& data) {
    out.insert(out.end(), {0xFF, 0xDA});
    put16(out, 8);
    out.push_back(1);
    out.push_back(uint8_t(component_id));
    out.push_back(uint8_t(table_set << 4 | table_set));
    // A baseline scan covers coefficients 0 to 63 with no successive approximation.
    out.insert(out.end(), {0, 63, 0});
    for (uint8_t byte : data) {
        out.push_back(byte);
        // A decoder would take a bare 0xFF in coded data for the start of a marker, so a zero byte
        // follows it.
        if (byte == 0xFF) out.push_back(0x00);
    }
}

// One JPEG holding the given planes, component i using table set sets[i].
std::vector<uint8_t> wrap(const PtxStream& stream, const JpegWrapOptions& options,
                          const std::vector<int>& plane_indices, const std::vector<int>& sets) {
    // Bytes 6 to 9 hold the width and height in 8x8 blocks, low byte first. The frame header below
    // wants pixels, with the height ahead of the width.
    int blocks_wide = stream.header[6] | stream.header[7] << 8;
    int blocks_high = stream.header[8] | stream.header[9] << 8;
    std::vector<uint8_t> out = {0xFF, 0xD8};
    put_dqt(out, 0, options.quant[0]);
    if (plane_indices.size() > 1) put_dqt(out, 1, options.quant[1]);
    out.insert(out.end(), {0xFF, 0xC0});
    put16(out, 8 + 3 * int(plane_indices.size()));
    out.push_back(8);
    put16(out, blocks_high * 8);
    put16(out, blocks_wide * 8);
    out.push_back(uint8_t(plane_indices.size()));
    // Without a JFIF or Adobe marker, libjpeg recognises YCbCr by the component ids 1, 2 and 3.
    // 0x11 means no subsampling, so each plane has the full block count.
    for (size_t i = 0; i < plane_indices.size(); ++i)
        out.insert(out.end(), {uint8_t(i + 1), 0x11, uint8_t(sets[i])});
    if (options.write_huffman_tables) {
        int table_sets = plane_indices.size() > 1 ? 2 : 1;
        for (int set = 0; set < table_sets; ++set) {
            put_dht(out, 0, set, kav::test_content::standard_dc_tables()[set]);
            put_dht(out, 1, set, kav::test_content::standard_ac_tables()[set]);
        }
    }
    for (size_t i = 0; i < plane_indices.size(); ++i)
        put_scan(out, int(i + 1), sets[i], stream.planes[plane_indices[i]]);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

struct ErrorManager {
    // Has to stay the first member: on_error casts libjpeg's pointer to it back to the whole
    // struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so this jumps back into decode_jpeg.
void on_error(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
void on_message(j_common_ptr) {}

// The SIMD switch is read once per process, at libjpeg's first use.
const bool kSimdOff = setenv("JSIMD_FORCENONE", "1", 1) == 0;

}  // namespace

// A table value of 16 at quality 75 gives 21.33 and is stored as 21. Results are not clamped: 99
// at quality 25 gives 396, which makes put_dqt write a wide table. The quality must be above zero.
std::array<std::array<int, 64>, 2> jpeg_quant_for_quality(int quality) {
    std::array<std::array<int, 64>, 2> quant{};
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < 64; ++i)
            quant[set][i] = int(kav::test_content::standard_quant_tables()[set][i] * 100.0 / quality + 0.5);
    return quant;
}

std::vector<uint8_t> wrap_colour_planes(const PtxStream& stream, const JpegWrapOptions& options) {
    return wrap(stream, options, {0, 1, 2}, {0, 1, 1});
}

std::vector<uint8_t> wrap_alpha_plane(const PtxStream& stream, const JpegWrapOptions& options) {
    return wrap(stream, options, {3}, {0});
}

std::optional<JpegDecoded> decode_jpeg(const std::vector<uint8_t>& jpeg) {
    if (!kSimdOff) return std::nullopt;
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.base);
    // These overrides must follow jpeg_std_error, which fills in every handler. Warnings are still
    // counted while their text is dropped.
    errors.base.error_exit = on_error;
    errors.base.output_message = on_message;
    JpegDecoded result;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return std::nullopt;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header sets default decoding parameters, so these choices come after it, and
    // before jpeg_start_decompress, which acts on them.
    cinfo.dct_method = JDCT_IFAST;
    cinfo.out_color_space = cinfo.num_components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);
    result.image.width = int(cinfo.output_width);
    result.image.height = int(cinfo.output_height);
    result.image.channels = cinfo.output_components;
    result.image.pixels.resize(size_t(cinfo.output_width) * cinfo.output_height * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = result.image.pixels.data() +
                       size_t(cinfo.output_scanline) * cinfo.output_width * cinfo.output_components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    result.warnings = errors.base.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    return result;
}

std::optional<kav::Image> decode_ptx_with_libjpeg(const PtxStream& stream,
                                                           const JpegWrapOptions& options) {
    std::optional<JpegDecoded> colour = decode_jpeg(wrap_colour_planes(stream, options));
    // libjpeg carries on after damaged data with made-up pixels and only a warning, so a warning
    // counts as failure here.
    if (!colour || colour->warnings != 0) return std::nullopt;
    if (stream.planes.size() == 3) return colour->image;
    std::optional<JpegDecoded> alpha = decode_jpeg(wrap_alpha_plane(stream, options));
    if (!alpha || alpha->warnings != 0) return std::nullopt;
    kav::Image rgba = colour->image;
    rgba.channels = 4;
    rgba.pixels.clear();
    // Both pictures take their size from the same header, so grey sample i belongs to the colour
    // triple at i * 3.
    for (size_t i = 0; i < alpha->image.pixels.size(); ++i) {
        const uint8_t* p = colour->image.pixels.data() + i * 3;
        rgba.pixels.insert(rgba.pixels.end(), {p[0], p[1], p[2], alpha->image.pixels[i]});
    }
    return rgba;
}

}  // namespace kav::test
