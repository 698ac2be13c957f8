// One player's numbers of a finished play, as the results screen shows them.
#pragma once

#include <cstdint>

namespace kav {

struct ResultPlayer {
    bool played = false;
    int32_t perfect = 0, great = 0, good = 0, bad = 0, miss = 0;
    int32_t max_combo = 0;
    int32_t score = 0;
    char grade = 'F';  // "S", "A", "B", "C", "D", or another letter for F
};

}  // namespace kav
