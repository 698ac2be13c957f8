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

// The grade letter as a number: "S" 1, "A" 2, "B" 3, "C" 4, "D" 5, any other letter 6.
inline int letter_code(int character) {
    switch (character) {
        case 'S': return 1;
        case 'A': return 2;
        case 'B': return 3;
        case 'C': return 4;
        case 'D': return 5;
        default: return 6;
    }
}

}  // namespace kav
