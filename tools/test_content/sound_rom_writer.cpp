/*
 * Encodes samples as 4-bit ADPCM by running the decoder on each candidate nibble and keeping the
 * closest result, so the encoder's state follows the decoder's. make_sound_rom appends the encoded
 * sounds to one ROM and adds a table record with pitch and addresses for each, in the same order.
 * synthetic_effects makes faded sine tones in the form it takes.
 */
#include "tools/test_content/sound_rom_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "extract/sound_rom.h"
#include "tools/test_content/le_writer.h"

namespace kav::test_content {

namespace {

// The nibble whose decoding lands nearest `target`; `state` advances by it.
uint8_t best_nibble(kav::extract::AdpcmState& state, int32_t target) {
    uint8_t best = 0;
    int64_t best_error = INT64_MAX;
    kav::extract::AdpcmState best_state;
    for (uint8_t n = 0; n < 16; ++n) {
        // Every candidate starts from the same state; only the winner's is kept after the loop.
        kav::extract::AdpcmState trial = state;
        bool clipped = false;
        const int16_t value = kav::extract::decode_adpcm_nibble(trial, n, clipped);
        // The penalty of 1048576 exceeds the largest distance between two 16-bit values, 65535, so
        // a clipping nibble wins only when all of them clip.
        const int64_t error = std::llabs(int64_t{value} - target) + (clipped ? 1 << 20 : 0);
        if (error < best_error) {
            best_error = error;
            best = n;
            best_state = trial;
        }
    }
    state = best_state;
    return best;
}

// Writes 24 bits, high byte first, four bytes apart. Two addresses can so interleave in one
// record: from 4 the bytes land at 4, 8 and 12, from 7 at 7, 11 and 15.
void put_address(uint8_t* record, size_t first, uint32_t address) {
    record[first] = uint8_t(address >> 16);
    record[first + 4] = uint8_t(address >> 8);
    record[first + 8] = uint8_t(address);
}

}  // namespace

std::vector<uint8_t> encode_adpcm(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes((samples.size() + 1) / 2);
    kav::extract::AdpcmState state;
    for (size_t j = 0; j < bytes.size() * 2; ++j) {
        const int32_t target = j < samples.size() ? samples[j] : samples.empty() ? 0 : samples.back();
        const uint8_t nibble = best_nibble(state, target);
        // Merging with |= relies on the bytes starting as zero.
        bytes[j / 2] |= j % 2 == 0 ? uint8_t(nibble << 4) : nibble;
    }
    return bytes;
}

SoundRom make_sound_rom(const std::vector<RomSound>& sounds) {
    SoundRom out;
    for (const RomSound& sound : sounds) {
        const std::vector<uint8_t> bytes = encode_adpcm(sound.samples);
        const uint32_t start = static_cast<uint32_t>(out.rom.size());
        out.rom.insert(out.rom.end(), bytes.begin(), bytes.end());
        uint8_t record[kav::extract::kSoundRecordBytes];  // the bytes between the fields are not read
        std::fill(std::begin(record), std::end(record), kUnreadByte);
        record[0] = sound.pitch;
        put_address(record, 4, start);
        // The address of the sound's last byte, not one past it: 100 bytes from 0 end at 99.
        put_address(record, 7, static_cast<uint32_t>(out.rom.size() - 1));
        out.table.insert(out.table.end(), record, record + sizeof record);
    }
    return out;
}

double effect_tone_hz(int sound) { return 400.0 + 50.0 * sound; }

std::vector<RomSound> synthetic_effects() {
    std::vector<RomSound> effects;
    for (int n = 0; n < kSyntheticEffects; ++n) {
        RomSound sound;
        sound.pitch = n % 2 == 0 ? 127 : 255;
        const double rate = kav::extract::sound_sample_rate(sound.pitch);
        const int count = static_cast<int>(rate / 5);
        for (int i = 0; i < count; ++i) {
            // Rises over the first 200 samples and falls over the last 200; at i = 50 the factor
            // is 0.25.
            const double fade = std::min({1.0, i / 200.0, (count - i) / 200.0});  // no clicks at the ends
            sound.samples.push_back(static_cast<int16_t>(12000 * fade * std::sin(2 * M_PI * effect_tone_hz(n) * i / rate)));
        }
        effects.push_back(std::move(sound));
    }
    return effects;
}

}  // namespace kav::test_content
