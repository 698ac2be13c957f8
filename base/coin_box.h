// The engine's one account of coins and credits, which the screens and the play read.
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
    std::string text() const {
        if (free_play()) return "FREE PLAY";
        std::string out = std::to_string(credits());
        if (coin_fraction() != 0 && coins_per_credit > 1) {
            out += "(" + std::to_string(coin_fraction()) + "/" + std::to_string(coins_per_credit) + ")";
        }
        return out;
    }
};

}  // namespace kav
