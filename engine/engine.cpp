#include "engine/kav.h"

#include <cstdlib>

extern "C" {

void* kav_alloc(int size) { return std::malloc(size > 0 ? static_cast<size_t>(size) : 1); }
void kav_free(void* pointer) { std::free(pointer); }

}
