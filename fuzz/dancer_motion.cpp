// A motion of the dancer (b17.mcf, a clip of the first set) in the synthetic figure's place.
#include "fuzz/dancer_files.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kav::fuzz::load_and_dance("b17.mcf", kav::fuzz::as_text(data, size));
    return 0;
}
