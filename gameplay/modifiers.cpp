// Modifier words rearrange a chart's arrows once, when the play is built.
#include <random>

#include "gameplay/game.h"

namespace kav {
namespace {

// Rewrites each row's arrows in place according to both players' modifier words. A row is packed
// into one ten-bit set of lanes, changed, and split back into the two pads; the helpers work on
// such sets and keep no state. The steps run in a fixed order, pair, random, half turn, twins,
// each on the result of the one before. One generator seeded from the options serves the whole
// chart, so the same rows, words and seed give the same arrows.
bool half_turn(int32_t word) { return (word & kModTurnField) == kModHalfTurn; }
bool is_double_word(int32_t word) { return (word & kFlagPlayStyle) == kFlagDouble; }

uint16_t swap_bits(uint16_t c, int a, int b) {
    const uint16_t bit_a = (c >> a) & 1u, bit_b = (c >> b) & 1u;
    if (bit_a == bit_b) return c;
    // When the two bits differ, flipping both is the swap: 00001 with a = 0 and b = 3 becomes
    // 01000.
    return static_cast<uint16_t>(c ^ (1u << a | 1u << b));
}

uint16_t mirror_pad(uint16_t five) {
    uint16_t out = 0;
    for (int i = 0; i < 5; ++i) {
        if (five & (1u << i)) out |= static_cast<uint16_t>(1u << (4 - i));
    }
    return out;
}

uint16_t reverse_ten(uint16_t c) {
    uint16_t out = 0;
    for (int i = 0; i < 10; ++i) {
        if (c & (1u << i)) out |= static_cast<uint16_t>(1u << (9 - i));
    }
    return out;
}

// The lane of the other pad that mirrors each lane in double play.
constexpr int kTwin[10] = {8, 9, 7, 5, 6, 3, 4, 2, 0, 1};

int popcount5(uint16_t c) {
    int n = 0;
    for (int i = 0; i < 5; ++i) n += (c >> i) & 1;
    return n;
}

}  // namespace

// The first arrow goes to lanes 0-2 on an odd r1 and the later ones on an even r1, otherwise to
// lanes 3-4. Two arrows can land on the same lane, so the result may hold fewer than count.
uint16_t random_lanes(int count, std::mt19937& random) {
    uint16_t out = 0;
    for (int k = 0; k < count; ++k) {
        const uint32_t r1 = random();
        const uint32_t r2 = random();
        const bool odd = (r1 & 1u) != 0;
        const bool left_group = k == 0 ? odd : !odd;
        out |= static_cast<uint16_t>(1u << (left_group ? r2 % 3 : 3 + r2 % 2));
    }
    return out;
}

void apply_modifiers(Game& game) {
    std::mt19937 random(static_cast<uint32_t>(game.options.seed));
    const int32_t w1 = game.options.modifiers[0], w2 = game.options.modifiers[1];
    const bool dbl = game.options.double_play;
    const bool both_active = game.active(0) && game.active(1);
    const bool either_double = is_double_word(w1) || is_double_word(w2);
    const bool twins = ((w1 | w2) & kModDoubleTwins) != 0;

    for (Game::Row& row : game.rows) {
        // Double play keeps all ten lanes in lanes[0]; otherwise the second pad's lane 0 becomes
        // bit 5.
        uint16_t c = dbl ? row.lanes[0] : static_cast<uint16_t>(row.lanes[0] | row.lanes[1] << 5);
        if (both_active && !dbl) {
            const uint16_t p1 = c & 0x1F;
            if ((w1 | w2) & kModMirror) c = static_cast<uint16_t>(p1 | mirror_pad(p1) << 5);
            else if ((w1 | w2) & kModCopy) c = static_cast<uint16_t>(p1 | p1 << 5);
        }
        if ((w1 & kModRandom) && (c & 0x1F)) {
            c = static_cast<uint16_t>((c & ~0x1Fu) | random_lanes(popcount5(c & 0x1F), random));
        }
        if ((w2 & kModRandom) && (c & 0x3E0)) {
            c = static_cast<uint16_t>((c & 0x1Fu) | random_lanes(popcount5(c >> 5), random) << 5);
        }
        // half_turn wants nothing else in the turn field, so a word that also has kModRandom is
        // not turned.
        if (half_turn(w1) && !is_double_word(w1)) c = swap_bits(swap_bits(c, 0, 3), 1, 4);
        if (half_turn(w2)) c = either_double ? reverse_ten(c) : swap_bits(swap_bits(c, 5, 8), 6, 9);
        if (dbl && twins) {
            uint16_t with_twins = c;
            for (int lane = 0; lane < 10; ++lane) {
                if (c & (1u << lane)) with_twins |= static_cast<uint16_t>(1u << kTwin[lane]);
            }
            c = with_twins;
        }
        if (dbl) row.lanes = {c, 0};
        else row.lanes = {static_cast<uint16_t>(c & 0x1F), static_cast<uint16_t>(c >> 5)};
    }
}

}  // namespace kav
