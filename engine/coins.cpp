// Coins counted into credits: the host inserts, the screens spend.
#include <algorithm>
#include <cstdint>

#include "engine/engine.h"
#include "include/kav.h"

using kav::engine;

extern "C" {

void kav_coin_configure(int coins_per_credit, int event_mode) {
    if (!engine) return;
    engine->coins.coins_per_credit = std::clamp(coins_per_credit, 0, 10);
    engine->coins.event_mode = event_mode != 0;
}

void kav_coin_add(int credits) {
    if (!engine) return;
    kav::CoinBox& box = engine->coins;
    // In free play the count stays as it is. Otherwise credits are turned into coins: 2 credits at
    // 3 coins each add 6.
    if (box.free_play()) return;
    // Held within the counter's range, whatever the host asks for.
    const int64_t count = int64_t{box.coin_count} + int64_t{credits} * box.coins_per_credit;
    box.coin_count = static_cast<int32_t>(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX));
}

void kav_coin_insert(void) {
    if (!engine) return;
    kav::CoinBox& box = engine->coins;
    if (box.free_play()) return;
    // True for the coin that fills a credit. At 3 coins a credit, a count of 2 gives 2 % 3 == 2
    // and queues sound 21; counts 0 and 1 queue sound 0. The test has to run before the count goes
    // up.
    const bool completes_credit = box.coin_count % box.coins_per_credit == box.coins_per_credit - 1;
    engine->sounds.push(completes_credit ? 21 : 0, 0);
    if (box.coin_count < INT32_MAX) box.coin_count += 1;
}

int kav_coin_can_start(int players) {
    if (!engine) return 0;
    const kav::CoinBox& box = engine->coins;
    if (box.free_play()) return 1;
    // The product is taken in 64 bits so that a large player count cannot overflow. Two players at
    // 3 coins need 6, and a player count below 1 is treated as one.
    return box.coin_count >= int64_t{box.coins_per_credit} * std::max(players, 1) ? 1 : 0;
}

int kav_coin_consume(void) {
    if (!engine) return 0;
    kav::CoinBox& box = engine->coins;
    if (box.free_play() || box.event_mode) return 1;
    if (box.coin_count < box.coins_per_credit) return 0;
    // One call takes the coins of a single credit, and coins beyond it stay for the next.
    box.coin_count -= box.coins_per_credit;
    return 1;
}

void kav_coin_reset(void) {
    if (!engine) return;
    engine->coins.coin_count = 0;
    engine->scene_frame = 0;
    if (engine->dancer) engine->dancer->power_on();
}

const char* kav_coin_text(void) {
    if (!engine) return "";
    engine->coin_text = engine->coins.text();
    return engine->coin_text.c_str();
}

}
