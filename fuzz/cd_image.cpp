// The CD image reader over a byte source, through libchdr's callbacks: the image is opened and
// used as the extraction uses it: its folders (to a bounded depth, since a damaged folder may
// name itself as a child), the first files of each, every audio track and a few sectors.
#include <memory>
#include <string>
#include <vector>

#include "documents/wave_header.h"
#include "extract/cd_image.h"
#include "extract/memory_source.h"
#include "fuzz/fuzz_target.h"

namespace {

using namespace kav::extract;

void use_folder(CdImage& image, const std::string& folder, int depth) {
    if (depth > 4) return;
    int files = 0;
    for (const IsoEntry& entry : image.list(folder)) {
        const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
        if (entry.directory) {
            use_folder(image, path, depth + 1);
        } else if (files++ < 3) {
            const auto bytes = image.read_file(path);
            if (bytes) kav::fuzz::require(bytes->size() == entry.length);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CdImage image;
    std::string error;
    if (!image.open(std::make_unique<MemorySource>(std::vector<uint8_t>(data, data + size)), error)) return 0;
    use_folder(image, "", 0);
    for (const CdTrack& track : image.tracks()) {
        const auto wav = image.read_audio_wav(track);
        if (wav) kav::fuzz::require(wav->size() == kav::kWaveHeaderBytes + size_t(track.frame_count) * 2352);
    }
    uint8_t sector[2048];
    for (uint32_t s : {0u, 16u, 17u, 0xFFFFFFFFu}) image.read_sector(s, sector);
    return 0;
}
