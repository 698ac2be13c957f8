// Little-endian reads from the disc's byte buffers. The caller checks the bounds.
#pragma once

#include <bit>
#include <cstdint>

namespace kav::extract {

inline uint16_t read_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

inline uint32_t read_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline int32_t read_le32_signed(const uint8_t* p) { return static_cast<int32_t>(read_le32(p)); }

inline float read_le_float(const uint8_t* p) { return std::bit_cast<float>(read_le32(p)); }

}  // namespace kav::extract
