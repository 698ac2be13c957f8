// The plumbing every fuzz target shares. A target is one file that defines
// LLVMFuzzerTestOneInput: libFuzzer calls it with mutated bytes (scripts/fuzz), and the replay
// program calls it with each file of the target's corpus (a ctest of the normal build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kav::fuzz {

inline std::string_view as_text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline std::span<const uint8_t> as_bytes(const uint8_t* data, size_t size) { return {data, size}; }

// Two inputs in one: the first 4 bytes (little-endian) give the length of the first part, the
// rest after it is the second part. Inputs too short for the length give an empty first part.
struct TwoParts {
    std::span<const uint8_t> first;
    std::span<const uint8_t> second;
};

inline TwoParts split(const uint8_t* data, size_t size) {
    if (size < 4) return {{}, {data, size}};
    const size_t first = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
    const size_t length = first < size - 4 ? first : size - 4;
    return {{data + 4, length}, {data + 4 + length, size - 4 - length}};
}

// Stops the run when a property the code promises does not hold, so libFuzzer keeps the input.
inline void require(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace kav::fuzz
