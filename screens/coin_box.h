// The engine's one account of coins and credits.
#pragma once

#include <cstdint>
#include <string>

namespace kav {

struct CoinBox {
    int32_t coin_count = 0;        // coins inserted and not yet spent
    int32_t coins_per_credit = 5;  // 0 means free play
    bool event_mode = false;       // starting or joining spends nothing

    bool free_play() const { return coins_per_credit == 0; }
    int32_t credits() const { return free_play() ? 0 : coin_count / coins_per_credit; }
    int32_t coin_fraction() const { return free_play() ? 0 : coin_count % coins_per_credit; }

    // "FREE PLAY", or the credits with the coin fraction: "1(1/3)".
    std::string text() const;
};

}  // namespace kav
