/*
 * Turns the coin balance into display text: 7 coins at 5 a credit read "1(2/5)", 10 read "2".
 */
#include "screens/coin_box.h"

namespace kav {

std::string CoinBox::text() const {
    if (free_play()) return "FREE PLAY";
    std::string out = std::to_string(credits());
    if (coin_fraction() != 0 && coins_per_credit > 1) {
        out += "(" + std::to_string(coin_fraction()) + "/" + std::to_string(coins_per_credit) + ")";
    }
    return out;
}

}  // namespace kav
