// The bits of the players' modifier words and of the game flags a mode adds to the second word,
// under the C++ names the engine uses; their values are the C ABI's (include/kav.h).
#pragma once

#include <cstdint>

#include "include/kav.h"

namespace kav {

constexpr int32_t kFlagPlayerBits = KAV_FLAG_PLAYERS;
constexpr int32_t kFlagDouble = KAV_FLAG_DOUBLE;
constexpr int32_t kFlagPlayStyle = KAV_FLAG_PLAY_STYLE;
constexpr int32_t kFlagBattle = KAV_FLAG_BATTLE;
constexpr int32_t kFlagMarathon = KAV_FLAG_MARATHON;
constexpr int32_t kModSpeed = KAV_MOD_SPEED;
constexpr int32_t kModSpeedX2 = KAV_MOD_SPEED_X2;
constexpr int32_t kModSpeedX4 = KAV_MOD_SPEED_X4;
constexpr int32_t kModSpeedX8 = KAV_MOD_SPEED_X8;
constexpr int32_t kModDoubleTwins = KAV_MOD_DOUBLE_TWINS;
constexpr int32_t kModFade = KAV_MOD_FADE;
constexpr int32_t kModHalfTurn = KAV_MOD_HALF_TURN;
constexpr int32_t kModTurnField = 0x7F00;  // every modifier that rearranges the lanes
constexpr int32_t kModCopy = KAV_MOD_COPY;
constexpr int32_t kModMirror = KAV_MOD_MIRROR;
constexpr int32_t kModPair = KAV_MOD_PAIR;
constexpr int32_t kModRandom = KAV_MOD_RANDOM;
constexpr int32_t kModFirstRowOnly = KAV_MOD_FIRST_ROW_ONLY;

}  // namespace kav
