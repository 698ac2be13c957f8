// The sound ROM's ADPCM decoding and the sound table's rules (this file runs in the sanitized
// suite too).
#include "extract/sound_rom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "documents/byte_order.h"
#include "tools/test_content/sound_rom_writer.h"

namespace kav::extract {
namespace {

using Bytes = std::vector<uint8_t>;

// A table record: pitch, start and end address.
Bytes record(uint8_t pitch, uint32_t start, uint32_t end) {
    Bytes r(16, 0xEE);  // the bytes that are not read carry noise
    r[0] = pitch;
    for (int i = 0; i < 3; ++i) {
        r[4 + 4 * i] = uint8_t(start >> (16 - 8 * i));
        r[7 + 4 * i] = uint8_t(end >> (16 - 8 * i));
    }
    return r;
}

Bytes join(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<int16_t> samples_of(const Bytes& wav) {
    std::vector<int16_t> out;
    for (size_t i = 44; i + 1 < wav.size(); i += 2) out.push_back(static_cast<int16_t>(read_le16(wav.data() + i)));
    return out;
}

TEST(SoundRom, APitchNumberGivesItsSampleRate) {
    const struct {
        uint8_t pitch;
        uint32_t rate;
    } cases[] = {{0, 172}, {127, 22050}, {255, 44100}, {63, 11025}};
    for (const auto& c : cases) {
        const std::vector<Bytes> sounds = decode_sounds(record(c.pitch, 0, 0), Bytes{0x08});
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(read_le32(sounds[0].data() + 24), c.rate) << int(c.pitch);
        EXPECT_EQ(read_le32(sounds[0].data() + 28), 2 * c.rate) << int(c.pitch);
    }
}

// Worked out by hand from the rule, from signal 0 and step 127:
//   0x0: 0 + 127 * 1 / 8 = 15, step 127 * 230 >> 8 = 114, raised to 127
//   0x8: 15 + 127 * -1 / 8 = 15 - 15 = 0 (the division truncates), step 127
//   0x7: 0 + 127 * 15 / 8 = 238, step 127 * 614 >> 8 = 304
//   0x7: 238 + 304 * 15 / 8 = 808, step 729
TEST(SoundRom, ASoundDecodesToTheBytesTheRuleGives) {
    const std::vector<Bytes> sounds = decode_sounds(record(255, 1, 2), Bytes{0xFF, 0x08, 0x77});
    ASSERT_EQ(sounds.size(), 1u);
    const Bytes expected_header = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                   16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0,
                                   2, 0, 16, 0, 'd', 'a', 't', 'a', 8, 0, 0, 0};
    EXPECT_EQ(Bytes(sounds[0].begin(), sounds[0].begin() + 44), expected_header);
    EXPECT_EQ(Bytes(sounds[0].begin() + 44, sounds[0].end()), (Bytes{15, 0, 0, 0, 238, 0, 0x28, 0x03}));
}

// Nibble sequences decoded by hand with the chip's rule from signal 0 and step 127; each step of
// the working reads: nibble n: change = step x D[n] / 8 truncated toward zero -> signal, then the
// next step = step x M[n mod 8] >> 8 (at least 127; 24576 once step x M reaches 0x600000).
struct HandDecoded {
    const char* name;
    Bytes rom;  // two nibbles a byte, the high one first
    std::vector<int16_t> samples;
};

const HandDecoded kHandDecoded[] = {
    // 1: 127 x 3 / 8 = 47.6 -> 47, step 127 x 230 >> 8 = 114 -> 127;  2: 127 x 5 / 8 = 79.4 -> 79,
    // 126;  3: 127 x 7 / 8 = 111.1 -> 111, 237;  8: 127 x -1 / 8 = -15.9 -> -15, 222.
    {"small steps keep the least step", {0x12, 0x38}, {47, 126, 237, 222}},
    // Every other nibble once. 4: 127 x 9 / 8 = 142.9 -> 142, step 127 x 307 >> 8 = 152;
    // 5: 152 x 11 / 8 = 209 -> 351, step 152 x 409 >> 8 = 242;  6: 242 x 13 / 8 = 393.25 -> 744,
    // step 484;  C: 484 x -9 / 8 = -544.5 -> -544 -> 200, step 484 x 307 >> 8 = 580;
    // D: 580 x -11 / 8 = -797.5 -> -797 -> -597, step 580 x 409 >> 8 = 926;
    // E: 926 x -13 / 8 = -1504.75 -> -1504 -> -2101, step 1852;
    // F: 1852 x -15 / 8 = -3472.5 -> -3472 -> -5573, step 1852 x 614 >> 8 = 4441;
    // 9: 4441 x -3 / 8 = -1665.4 -> -1665 -> -7238, step 4441 x 230 >> 8 = 3989;
    // A: 3989 x -5 / 8 = -2493.1 -> -2493 -> -9731, step 3583;  B: 3583 x -7 / 8 = -3135.1 ->
    // -3135 -> -12866, step 3219;  8: 3219 / -8 = -402.4 -> -402 -> -13268, step 2892;
    // 0: 2892 / 8 = 361.5 -> 361 -> -12907.
    {"every nibble, the negative changes truncated toward zero",
     {0x45, 0x6C, 0xDE, 0xF9, 0xAB, 0x80},
     {142, 351, 744, 200, -597, -2101, -5573, -7238, -9731, -12866, -13268, -12907}},
    // 7 over and over: steps 127, 304, 729, 1748, 4192, 10054, 24113; changes 238, 570, 1366,
    // 3277, 7860, 18851 -> 32162, then 24113 x 15 / 8 = 45211 clips at 32767 and 24113 x 614 is past
    // 0x600000: step 24576;  7: 46080 more, still 32767;  F: 32767 - 46080 = -13313, step 24576;
    // 0: 24576 / 8 = 3072 -> -10241.
    {"rising to the top and the greatest step",
     {0x77, 0x77, 0x77, 0x77, 0xF0},
     {238, 808, 2174, 5451, 13311, 32162, 32767, 32767, -13313, -10241}},
    // F over and over, the mirror of the above down to -32768;  7: -32768 + 46080 = 13312.
    {"falling to the bottom", {0xFF, 0xFF, 0xFF, 0xF7}, {-238, -808, -2174, -5451, -13311, -32162, -32768, 13312}},
};

TEST(SoundRom, NibbleSequencesDecodeToTheSamplesWorkedOutByHand) {
    for (const HandDecoded& c : kHandDecoded) {
        SCOPED_TRACE(c.name);
        // Quiet bytes after the sequence (nibbles 0 and 8) keep its clipped samples under 1 %.
        Bytes rom = c.rom;
        rom.resize(400, 0x08);
        const std::vector<Bytes> sounds = decode_sounds(record(255, 0, 399), rom);
        ASSERT_EQ(sounds.size(), 1u);
        const std::vector<int16_t> decoded = samples_of(sounds[0]);
        ASSERT_EQ(decoded.size(), 800u);
        const auto end = decoded.begin() + static_cast<std::ptrdiff_t>(c.samples.size());
        EXPECT_EQ(std::vector<int16_t>(decoded.begin(), end), c.samples);
    }
}

TEST(SoundRom, EverySoundStartsFromTheInitialState) {
    const Bytes rom = {0x77, 0x77};
    const std::vector<Bytes> sounds = decode_sounds(join({record(255, 0, 0), record(255, 1, 1)}), rom);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0], sounds[1]);
    EXPECT_EQ(sounds[0].size(), 48u);  // a one-byte sound: two samples
}

TEST(SoundRom, TheStepIsClampedAtBothEnds) {
    AdpcmState state{0, 24000};
    bool clipped = false;
    decode_adpcm_nibble(state, 7, clipped);  // 24000 * 614 is past 0x600000
    EXPECT_EQ(state.step, 24576);
    AdpcmState low{0, 127};
    decode_adpcm_nibble(low, 0, clipped);
    EXPECT_EQ(low.step, 127);
    AdpcmState high{32760, 24576};
    EXPECT_EQ(decode_adpcm_nibble(high, 7, clipped), 32767);
    EXPECT_TRUE(clipped);
    EXPECT_EQ(decode_adpcm_nibble(high, 15, clipped), -13313);  // 32767 - 46080, within range
    EXPECT_FALSE(clipped);
}

TEST(SoundRom, TablesThatDoNotFitTheRomGiveNothing) {
    const Bytes rom(64, 0x08);
    const struct {
        const char* name;
        Bytes table;
    } cases[] = {
        {"empty table", {}},
        {"part of a record", Bytes(15, 0)},
        {"a record and a part", join({record(255, 0, 3), Bytes(1, 0)})},
        {"end before start", record(255, 5, 4)},
        {"end past the ROM", record(255, 0, 64)},
        {"a later record past the ROM", join({record(255, 0, 3), record(255, 60, 0xFFFFFF)})},
    };
    for (const auto& c : cases) EXPECT_TRUE(decode_sounds(c.table, rom).empty()) << c.name;
    EXPECT_EQ(decode_sounds(record(255, 0, 63), rom).size(), 1u);
}

// A table longer than the sound bank, or one whose sounds cover the ROM more than four times
// over, is refused before anything is decoded; up to the limits it decodes.
TEST(SoundRom, TablesBeyondTheBanksSizeOrSpanningTheRomOverAndOverGiveNothing) {
    const Bytes rom(64, 0x08);
    const auto repeated = [](const Bytes& one, size_t times) {
        return join(std::vector<Bytes>(times, one));
    };
    const struct {
        const char* name;
        Bytes table;
        size_t sounds;
    } cases[] = {
        {"256 sounds", repeated(record(255, 0, 0), 256), 256},
        {"257 sounds", repeated(record(255, 0, 0), 257), 0},
        {"the whole ROM four times", repeated(record(255, 0, 63), 4), 4},
        {"the whole ROM four times and a byte", join({repeated(record(255, 0, 63), 4), record(255, 0, 0)}), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_sounds(c.table, rom).size(), c.sounds) << c.name;
}

// A ROM of another machine decodes to noise that clips: more than 1 % of the samples clipped
// (total / 4 / 25) rejects it. Nibble 7 over and over clips on every sample from the seventh on:
// it adds a growing step that soon reaches the maximum; a nibble 0 first delays that by one.
TEST(SoundRom, MoreThanOnePercentClippedSamplesRejectTheRom) {
    auto clipped_in = [](const Bytes& bytes) {
        AdpcmState state;
        int count = 0;
        for (uint8_t byte : bytes) {
            for (uint8_t nibble : {uint8_t(byte >> 4), uint8_t(byte & 15)}) {
                bool clipped = false;
                decode_adpcm_nibble(state, nibble, clipped);
                count += clipped ? 1 : 0;
            }
        }
        return count;
    };
    Bytes hundred(53, 0x77), hundred_and_one = {0x07};
    hundred_and_one.insert(hundred_and_one.end(), 53, 0x77);
    ASSERT_EQ(clipped_in(hundred), 100);
    ASSERT_EQ(clipped_in(hundred_and_one), 101);
    for (const auto& [loud, accepted] : {std::pair{hundred, true}, std::pair{hundred_and_one, false}}) {
        // The loud sound, then a quiet one (nibbles 0 and 8 alternating) to 10000 samples in all.
        Bytes rom = loud;
        rom.resize(5000, 0x08);
        const uint32_t quiet = uint32_t(loud.size());
        const Bytes table = join({record(255, 0, quiet - 1), record(255, quiet, 4999)});
        EXPECT_EQ(decode_sounds(table, rom).size(), accepted ? 2u : 0u) << loud.size();
    }
}

TEST(SoundRom, TheTestEncodersSoundsDecodeCloseToWhatTheyWereMadeFrom) {
    const std::vector<test_content::RomSound> effects = test_content::synthetic_effects();
    const test_content::SoundRom made = test_content::make_sound_rom(effects);
    const std::vector<Bytes> sounds = decode_sounds(made.table, made.rom);
    ASSERT_EQ(sounds.size(), effects.size());
    for (size_t n = 0; n < effects.size(); ++n) {
        const std::vector<int16_t> decoded = samples_of(sounds[n]);
        const std::vector<int16_t>& original = effects[n].samples;
        ASSERT_GE(decoded.size(), original.size());
        double error = 0, power = 0;
        for (size_t i = 0; i < original.size(); ++i) {
            error += std::pow(decoded[i] - original[i], 2);
            power += std::pow(original[i], 2);
        }
        // The 4-bit coding follows a tone of this loudness within a few percent of its power.
        EXPECT_LT(error / power, 0.01) << n;
        EXPECT_EQ(read_le32(sounds[n].data() + 24), sound_sample_rate(effects[n].pitch)) << n;
    }
}

}  // namespace
}  // namespace kav::extract
