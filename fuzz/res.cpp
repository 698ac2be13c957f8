// RES archives: every listed entry lies inside the archive.
#include "extract/res.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto entries = kav::extract::parse_res(kav::fuzz::as_bytes(data, size));
    if (!entries) return 0;
    for (const kav::extract::ResEntry& entry : *entries) {
        kav::fuzz::require(entry.offset <= size && entry.size <= size - entry.offset);
    }
    return 0;
}
