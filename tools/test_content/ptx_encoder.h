// Turns an RGB or RGBA picture into a PTX stream: forward DCT, quantisation with the standard
// tables scaled by the quality, standard Huffman coding, each plane starting on a byte.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/image.h"

namespace kav::test_content {

// A PTX stream taken apart: the 16-byte header and the coded bytes of each plane
// (Y, Cb, Cr and, for RGBA, alpha). Concatenated they are the PTX file.
struct PtxStream {
    std::array<uint8_t, 16> header{};
    std::vector<std::vector<uint8_t>> planes;

    std::vector<uint8_t> bytes() const;
};

// The 16-byte PTX header. format 129 = RGB, 130 = RGBA.
std::array<uint8_t, 16> ptx_header(int blocks_wide, int blocks_high, int format, int quality,
                                   int version = 256);

// The quantizer step of each coefficient (natural order) that the decoder applies at this
// quality: about the standard table times 100 / quality, exactly what its integer multipliers
// give. [0] luminance, [1] chrominance.
std::array<std::array<double, 64>, 2> ptx_quant_steps(int quality);

// Width and height must be multiples of 8 (at most 65535 blocks each), channels 3 or 4,
// quality above 0; otherwise the stream has no planes.
PtxStream encode_ptx_stream(const kav::Image& picture, int quality = 100);

// The complete PTX file, or an empty vector for a picture encode_ptx_stream refuses.
std::vector<uint8_t> encode_ptx(const kav::Image& picture, int quality = 100);

}  // namespace kav::test_content
