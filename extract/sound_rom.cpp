/*
 * Turns the sound table and the ROM into WAVE files in two passes over the records: the first
 * checks every address range and adds up the spans, the second decodes. Signal and step carry from
 * nibble to nibble within one sound and start afresh for the next, while clipped samples are
 * counted across all sounds, so too many of them reject the whole result.
 */
#include "extract/sound_rom.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "documents/byte_order.h"
#include "documents/wave_header.h"

namespace kav::extract {

namespace {

// Indexed by the whole nibble: bit 3 is the sign and the low three bits m give the magnitude 2m +
// 1, in eighths of the step.
constexpr std::array<int32_t, 16> kDelta = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
constexpr std::array<int32_t, 8> kStepScale = {230, 230, 230, 230, 307, 409, 512, 614};
constexpr int32_t kMinStep = 127;
constexpr int32_t kMaxStep = 24576;
constexpr int64_t kStepOverflow = 0x600000;  // a scaled step this large becomes kMaxStep

// A 24-bit address stored one byte every four, high byte first.
uint32_t address_at(const uint8_t* record, size_t first) {
    return uint32_t(record[first]) << 16 | uint32_t(record[first + 4]) << 8 | record[first + 8];
}

}  // namespace

int16_t decode_adpcm_nibble(AdpcmState& state, uint8_t nibble, bool& clipped) {
    const int32_t next = state.signal + state.step * kDelta[nibble & 15] / 8;
    clipped = next < INT16_MIN || next > INT16_MAX;
    state.signal = std::clamp(next, int32_t{INT16_MIN}, int32_t{INT16_MAX});
    const int64_t scaled = int64_t{state.step} * kStepScale[nibble & 7];
    // The scale counts in 1/256, so kStepOverflow is kMaxStep * 256. From step 127, nibble 7 gives
    // 127 * 614 >> 8 = 304, while nibble 0 gives 114, raised to 127.
    state.step = scaled >= kStepOverflow ? kMaxStep : std::max(static_cast<int32_t>(scaled >> 8), kMinStep);
    return static_cast<int16_t>(state.signal);
}

uint32_t sound_sample_rate(uint8_t pitch) { return 44100u * (pitch + 1u) / 256u; }

std::vector<std::vector<uint8_t>> decode_sounds(std::span<const uint8_t> table, std::span<const uint8_t> rom) {
    if (table.empty() || table.size() % kSoundRecordBytes != 0 || table.size() / kSoundRecordBytes > kMaxSounds) return {};
    // Every span is checked before anything is decoded.
    uint64_t span = 0;
    for (size_t at = 0; at < table.size(); at += kSoundRecordBytes) {
        const uint32_t start = address_at(table.data() + at, 4), end = address_at(table.data() + at, 7);
        if (end < start || end >= rom.size()) return {};
        span += uint64_t{end} - start + 1;
    }
    // Each ROM byte becomes four WAVE bytes, so this bounds the output's memory before any is
    // allocated.
    if (span > kMaxSoundSpanPerRomByte * std::min<uint64_t>(rom.size(), kSoundAddressSpace)) return {};
    std::vector<std::vector<uint8_t>> sounds;
    sounds.reserve(table.size() / kSoundRecordBytes);
    uint64_t total = 0, clipped_total = 0;
    for (size_t at = 0; at < table.size(); at += kSoundRecordBytes) {
        const uint8_t* record = table.data() + at;
        const uint32_t start = address_at(record, 4), end = address_at(record, 7);
        const size_t samples = (size_t{end} - start + 1) * 2;
        std::vector<uint8_t> wav(kWaveHeaderBytes + samples * 2);
        put_wave_header(wav.data(), 1, sound_sample_rate(record[0]), static_cast<uint32_t>(samples * 2));
        AdpcmState state;
        for (size_t j = 0; j < samples; ++j) {
            const uint8_t byte = rom[start + j / 2];
            bool clipped = false;
            const int16_t sample = decode_adpcm_nibble(state, j % 2 == 0 ? byte >> 4 : byte & 15, clipped);
            clipped_total += clipped ? 1 : 0;
            write_le16(wav.data() + kWaveHeaderBytes + 2 * j, static_cast<uint16_t>(sample));
        }
        total += samples;
        sounds.push_back(std::move(wav));
    }
    // Whole-number division: below 100 samples the allowance is 0, so a single clipped one rejects
    // everything.
    if (clipped_total > total / 4 / 25) return {};
    return sounds;
}

}  // namespace kav::extract
