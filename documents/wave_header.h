// The 44-byte header of a 16-bit PCM RIFF/WAVE file: every WAVE file the program makes starts so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "documents/byte_order.h"

namespace kav {

constexpr size_t kWaveHeaderBytes = 44;

// Writes the header for `data_bytes` bytes of 16-bit samples that follow it.
inline void put_wave_header(uint8_t* h, uint16_t channels, uint32_t rate, uint32_t data_bytes) {
    constexpr uint16_t kBytesPerSample = 2;
    std::memcpy(h + 0, "RIFF", 4);
    write_le32(h + 4, data_bytes + static_cast<uint32_t>(kWaveHeaderBytes) - 8);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    write_le32(h + 16, 16);
    write_le16(h + 20, 1);  // integer PCM
    write_le16(h + 22, channels);
    write_le32(h + 24, rate);
    write_le32(h + 28, rate * channels * kBytesPerSample);
    write_le16(h + 32, static_cast<uint16_t>(channels * kBytesPerSample));
    write_le16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    write_le32(h + 40, data_bytes);
}

}  // namespace kav
