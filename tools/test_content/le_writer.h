// Little-endian appends for the disc format writers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kav::test_content {

inline void put_le16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void put_le32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

inline void put_le_float(std::vector<uint8_t>& out, float value) {
    put_le32(out, std::bit_cast<uint32_t>(value));
}

// Bytes a format's reader skips carry this noise rather than zeros, so that a reader that strays
// into them reads counts and coordinates far from any the files hold (0x5A5A5A5A is about 1.5e9 as
// a count and 1.5e16 as a float).
constexpr uint8_t kUnreadByte = 0x5A;

inline void put_unread(std::vector<uint8_t>& out, size_t count) { out.insert(out.end(), count, kUnreadByte); }

// Appends text cut or padded with zero bytes to exactly `size` bytes.
inline void put_padded(std::vector<uint8_t>& out, std::string_view text, size_t size) {
    for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

}  // namespace kav::test_content
