// The JSON reader on any text.
#include "documents/json.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kav::Json::parse(kav::fuzz::as_text(data, size));
    return 0;
}
