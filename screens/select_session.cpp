/*
 * Turns a credit's mode, group, stage and grades into the flags and players of a play, and decides
 * whether the credit is over. All state lives in the SelectSession passed in, and credit_ends is
 * the one function that writes to it. play_players relies on mode_flag, so a change to the group
 * table reaches both.
 */
#include "screens/select_session.h"

#include "gameplay/play_bits.h"

namespace kav {

namespace {
constexpr int32_t kGradeS = KAV_GRADE_S;
constexpr int32_t kGradeF = KAV_GRADE_OTHER;
// The catalogue's groups are the modes' song lists: normal, double, marathon, marathon double.
constexpr int32_t kGroupFlags[4] = {0, kFlagDouble, kFlagMarathon, kFlagMarathon | kFlagDouble};
}  // namespace

int32_t mode_flag(const SelectSession& session) {
    switch (session.mode) {
        case 2: return kFlagDouble;
        case 3: return kFlagMarathon;
        case 4: return kFlagBattle;
        case 5: return kFlagMarathon | kFlagDouble;
        // The range test guards the table of four; group -1 or 4 gives no flags.
        case 7: return session.group >= 0 && session.group < 4 ? kGroupFlags[session.group] : 0;
        default: return 0;
    }
}

int32_t play_players(const SelectSession& session) {
    if (session.mode == 7 && mode_flag(session) == kFlagDouble) return 1;
    return session.players & kFlagPlayerBits;
}

bool credit_ends(int32_t game_mode, int32_t stage_count, SelectSession& session, const int32_t grades[2], int32_t played,
                 int32_t battle_stage_count) {
    if (game_mode == KAV_GAME_MODE_EVENT) return true;
    const bool in[2] = {(played & 1) != 0, (played & 2) != 0};
    const bool failed[2] = {in[0] && grades[0] == kGradeF, in[1] && grades[1] == kGradeF};
    switch (session.mode) {
        case 4:
            return session.stage >= battle_stage_count;
        case 3:
        case 5:
            return session.stage == 2;
        case 2:
            // The bonus is set before the failure test, so an S beside a failing partner sets it
            // and still ends the credit.
            if (session.stage == 3 && ((in[0] && grades[0] == kGradeS) || (in[1] && grades[1] == kGradeS))) {
                session.bonus = true;
            }
            if (failed[0] || failed[1]) return true;
            if (session.stage == 3) return !session.bonus;
            if (session.stage == 4) return session.bonus;
            return false;
        default:
            // A lone player ends the credit by failing, but of two both must fail: played 3 with
            // grades {6, 1} goes on until the last stage.
            return (failed[0] && !in[1]) || (failed[1] && !in[0]) || (failed[0] && failed[1]) ||
                   session.stage == stage_count;
    }
}

}  // namespace kav
