// The sound table with its ROM: the input's first part is the table (kav.bin), the rest the ROM
// (see kav::fuzz::split). Each sound decoded is one complete WAVE file.
#include "desktop/audio.h"
#include "extract/sound_rom.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kav::fuzz::TwoParts parts = kav::fuzz::split(data, size);
    const std::vector<std::vector<uint8_t>> sounds = kav::extract::decode_sounds(parts.first, parts.second);
    for (const std::vector<uint8_t>& sound : sounds) {
        kav::fuzz::require(kav::desktop::Audio::read_wave_data(sound).has_value());
    }
    return 0;
}
