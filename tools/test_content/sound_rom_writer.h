// The synthetic machine's sound ROM: short tones encoded with the sound chip's 4-bit ADPCM, and
// the sound table (the disc's kav.bin) that locates them.
#pragma once

#include <cstdint>
#include <vector>

namespace kav::test_content {

struct RomSound {
    std::vector<int16_t> samples;
    uint8_t pitch = 255;  // plays at floor(44100 x (pitch + 1) / 256) samples a second
};

struct SoundRom {
    std::vector<uint8_t> table;  // 16 bytes a sound
    std::vector<uint8_t> rom;
};

// ADPCM nibbles, two a byte (high first), chosen one by one to follow the samples as closely as the
// decoder allows; an odd count is padded with a nibble that keeps the last value near.
std::vector<uint8_t> encode_adpcm(const std::vector<int16_t>& samples);

// The sounds one after another in a ROM, each located by its table record.
SoundRom make_sound_rom(const std::vector<RomSound>& sounds);

// The synthetic machine's effects: sound n is a fifth of a second of a sine at effect_tone_hz(n),
// so that each can be told apart in a recording; even sounds play at 22050 Hz, odd ones at 44100.
constexpr int kSyntheticEffects = 32;
double effect_tone_hz(int sound);
std::vector<RomSound> synthetic_effects();

}  // namespace kav::test_content
