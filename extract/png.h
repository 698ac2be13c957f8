// The library's PNG files: stored (uncompressed) deflate blocks, no row filters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/image.h"

namespace kav::extract {

inline constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Writes a complete PNG file. channels is 3 (RGB) or 4 (RGBA); pixels holds
// width * height * channels bytes.
std::vector<uint8_t> encode_png(int width, int height, int channels,
                                const std::vector<uint8_t>& pixels);

// Reads a PNG of the simple form encode_png writes: 8-bit RGB or RGBA, stored deflate
// blocks, no row filters. Any other file, even a valid PNG, gives nothing.
std::optional<Image> decode_stored_png(const uint8_t* bytes, size_t length);

// Continues the PNG standard's CRC-32 over data; start with crc = 0.
uint32_t crc_update(uint32_t crc, const uint8_t* data, size_t length);

// Appends a big-endian 32-bit value.
void put_be32(std::vector<uint8_t>& out, uint32_t value);

// Appends a complete chunk: length, type, data and the CRC of type and data.
void put_chunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data);

}  // namespace kav::extract
