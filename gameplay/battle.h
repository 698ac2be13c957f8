// Battle: two players play the same steps; a shared bar shows who is ahead across the stages.
#pragma once

#include <array>
#include <cstdint>

namespace kav {

struct BattleRecord {
    std::array<int32_t, 2> points{50, 50};       // this stage's battle points
    std::array<int32_t, 2> point_totals{0, 0};   // points of the credit's finished stages
    int32_t bar = 500;                           // 300..700, drifts toward player 2's share
    // Per player: perfects, greats, goods, bads, misses, summed maximum combos.
    std::array<int32_t, 12> totals{};

    // Every stage starts from 50 points each; the first stage of a credit starts afresh.
    void prepare_stage(int32_t stage);
    // One frame: the bar moves one unit toward player 2's share of the points.
    void move_bar();
};

// Battle points a judgment earns, with the bonus for a running combo.
int32_t battle_points(int32_t judgment, int32_t combo_after);

}  // namespace kav
