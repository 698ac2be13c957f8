// The independent check of PTX decoding: a PTX stream's planes wrapped as baseline JPEG files
// and decoded by libjpeg-turbo with its fast integer IDCT and no SIMD.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/image.h"
#include "tools/test_content/ptx_encoder.h"

namespace kav::test {

struct JpegWrapOptions {
    // Quantizer values in natural order, [0] luminance, [1] chrominance.
    std::array<std::array<int, 64>, 2> quant;
    // Without DHT segments libjpeg falls back on its own copy of the standard tables.
    bool write_huffman_tables = true;
};

// Quantizer values for a quality: the standard tables times 100 / quality, rounded.
std::array<std::array<int, 64>, 2> jpeg_quant_for_quality(int quality);

// Y, Cb and Cr planes as a three-component baseline JPEG, one scan per component, 0xFF stuffed.
std::vector<uint8_t> wrap_colour_planes(const kav::test_content::PtxStream& stream,
                                        const JpegWrapOptions& options);
// The alpha plane as a one-component JPEG with the luminance tables.
std::vector<uint8_t> wrap_alpha_plane(const kav::test_content::PtxStream& stream,
                                      const JpegWrapOptions& options);

struct JpegDecoded {
    kav::Image image;  // RGB for three components, grey for one
    long warnings = 0;
};

// Decodes with libjpeg-turbo (JDCT_IFAST, SIMD off); empty when libjpeg reports an error.
std::optional<JpegDecoded> decode_jpeg(const std::vector<uint8_t>& jpeg);

// decode_ptx's expected result: the colour JPEG's RGB plus, for RGBA, the alpha JPEG's grey.
std::optional<kav::Image> decode_ptx_with_libjpeg(const kav::test_content::PtxStream& stream,
                                                           const JpegWrapOptions& options);

}  // namespace kav::test
