// WAVE files in memory (the music the host reads whole).
#include "desktop/audio.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto sample = kav::desktop::Audio::read_wave_data(kav::fuzz::as_bytes(data, size));
    if (sample) kav::fuzz::require((sample->channels == 1 || sample->channels == 2) && sample->rate > 0);
    return 0;
}
