// The hunk map reader of compressed CHD images. The input is a map as it stands in a file (its
// 16-byte header, then its bit stream) after two bytes that give the number of hunks it maps
// (little-endian, 1 to 4096).
#include "extract/chd_map.h"
#include "extract/memory_source.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kav::extract;
    if (size < 2) return 0;
    const uint32_t hunks = 1 + (uint32_t(data[0]) | uint32_t(data[1]) << 8) % 4096;
    MemorySource source(std::vector<uint8_t>(data, data + size));
    const std::optional<std::vector<ChdHunk>> map = read_chd_map(source, {2, hunks, 19584, 2448});
    if (!map) return 0;
    kav::fuzz::require(map->size() == hunks);
    for (const ChdHunk& hunk : *map) kav::fuzz::require(hunk.length < (1u << 24) && hunk.offset < (uint64_t{1} << 48));
    kav::fuzz::require(chd_map_check(*map) == (uint16_t(data[2 + 10]) << 8 | data[2 + 11]));
    return 0;
}
