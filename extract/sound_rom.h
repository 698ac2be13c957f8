// The machine's sound effects: 4-bit ADPCM samples in the sound ROM (as the YMZ280B sound chip
// plays them), located by the sound table the disc carries as kav.bin.
//
// The table is a run of 16-byte records, one per sound in sound-number order: byte 0 the pitch
// number P, bytes 4, 8, 12 the start address and bytes 7, 11, 15 the inclusive end address, each
// high byte first. Addresses are byte offsets into the ROM; each byte holds two samples, the high
// nibble first. A sound plays at floor(44100 x (P + 1) / 256) samples a second.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kav::extract {

constexpr size_t kSoundRecordBytes = 16;
// The machine's sound bank holds this many sounds; a longer table is not its table.
constexpr size_t kMaxSounds = 256;
// The sounds together span at most this many times the ROM's bytes (the chip addresses 16 MB of
// it): a sound may be played from the same samples at another pitch, but a table whose sounds
// cover the ROM over and over again is not this machine's either.
constexpr uint64_t kMaxSoundSpanPerRomByte = 4;
constexpr uint64_t kSoundAddressSpace = uint64_t{1} << 24;

// The decoder's state; every sound starts from the initial one.
struct AdpcmState {
    int32_t signal = 0;
    int32_t step = 127;
};

// Decodes one nibble (0..15): the next sample, clamped into 16 bits; `clipped` tells whether it
// had to be.
int16_t decode_adpcm_nibble(AdpcmState& state, uint8_t nibble, bool& clipped);

// The sample rate of pitch number 0..255.
uint32_t sound_sample_rate(uint8_t pitch);

// One mono 16-bit WAVE file per record of the table, in table order. Empty when the two do not
// belong together: a table that is empty, not whole records or longer than kMaxSounds, an
// address out of order or past the ROM, sounds that together span more than
// kMaxSoundSpanPerRomByte times the ROM, or more than about 1 % of all samples clipped (a ROM of
// another machine decodes to noise that clips).
std::vector<std::vector<uint8_t>> decode_sounds(std::span<const uint8_t> table, std::span<const uint8_t> rom);

}  // namespace kav::extract
