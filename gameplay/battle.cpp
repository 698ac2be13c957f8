/*
 * Scores a two-player battle: judgments become points, and a shared bar follows the balance
 * between them.
 */
#include "gameplay/battle.h"

#include <algorithm>

#include "gameplay/game.h"

namespace kav {

void BattleRecord::prepare_stage(int32_t stage) {
    if (stage == 1) *this = BattleRecord{};
    points = {50, 50};
}

void BattleRecord::move_bar() {
    int64_t sum = static_cast<int64_t>(points[0]) + points[1];
    if (sum >= 1) {
        // With 150 points to 50 the target is 1000 - 750 = 250, so the clamp below holds the bar
        // at 300. Without points the bar stays put.
        auto target = static_cast<int32_t>(1000.0 - static_cast<double>(points[0]) / static_cast<double>(sum) * 1000.0);
        if (bar < target) bar += 1;
        else if (bar > target) bar -= 1;
    }
    bar = std::clamp(bar, 300, 700);
}

int32_t battle_points(int32_t judgment, int32_t combo_after) {
    int32_t earned = 0;
    switch (judgment) {
        case kPerfect: earned = 20; break;
        case kGreat: earned = 15; break;
        case kGood: earned = 10; break;
        case kBad: earned = 5; break;
        default: break;
    }
    return earned + (combo_after > 3 ? 10 : 0);
}

}  // namespace kav
