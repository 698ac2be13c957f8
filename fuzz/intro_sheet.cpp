// INTRO.ANI: the sheet of its frames.
#include "extract/intro_sheet.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kav::extract::intro_sheet(kav::fuzz::as_bytes(data, size));
    return 0;
}
