// WAVE files read from disk (the sound bank), through a temporary file.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "desktop/audio.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kav-fuzz-wave-" + std::to_string(getpid()) + ".wav");
    // An input that cannot be written tests nothing: that stops the run.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    kav::fuzz::require(file != nullptr);
    const bool written = std::fwrite(data, 1, size, file) == size;
    kav::fuzz::require(std::fclose(file) == 0 && written);
    const auto sample = kav::desktop::Audio::read_wave_file(path);
    if (sample) kav::fuzz::require((sample->channels == 1 || sample->channels == 2) && sample->rate > 0);
    std::filesystem::remove(path);
    return 0;
}
