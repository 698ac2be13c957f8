/*
 * Table test of the rule that decides whether a credit is over after a stage. Each row sets up a
 * fresh session, passes it to credit_ends with the grades, and checks both the answer and the
 * session's bonus flag, which the call can change.
 */
#include <gtest/gtest.h>

#include "screens/select_session.h"

namespace {

// One row of the table. Grade 6 is a failure and grade 1 earns the bonus; played is a bit mask, 1
// for player 1, 2 for player 2 and 3 for both.
struct EndCase {
    const char* name;
    int32_t game_mode;
    int32_t mode;
    int32_t stage;
    int32_t grades[2];
    int32_t played;
    bool bonus_before;
    bool ends;
    bool bonus_after;
};

class CreditEnds : public testing::TestWithParam<EndCase> {};

TEST_P(CreditEnds, FollowsTheModeStageAndGrades) {
    const EndCase& c = GetParam();
    kav::SelectSession session = kav::SelectSession::new_credit(c.played);
    session.mode = c.mode;
    session.stage = c.stage;
    session.bonus = c.bonus_before;
    // The 4 is the last normal stage and the 2 the battle stage count, so battle rows end at stage
    // 2.
    EXPECT_EQ(kav::credit_ends(c.game_mode, 4, session, c.grades, c.played, 2), c.ends);
    EXPECT_EQ(session.bonus, c.bonus_after);
}

// The name function turns each row's name into part of the test name, so names must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(Rules, CreditEnds, testing::Values(
    EndCase{"EventModeAlwaysEnds", 1, 0, 1, {1, 0}, 1, false, true, false},
    EndCase{"NormalGoesOn", 0, 0, 2, {2, 0}, 1, false, false, false},
    EndCase{"NormalEndsOnTheLastStage", 0, 0, 4, {1, 0}, 1, false, true, false},
    EndCase{"NormalSingleFailureEnds", 0, 0, 1, {6, 0}, 1, false, true, false},
    EndCase{"NormalOneOfTwoFailedGoesOn", 0, 1, 1, {6, 3}, 3, false, false, false},
    EndCase{"NormalBothFailedEnds", 0, 1, 1, {6, 6}, 3, false, true, false},
    EndCase{"NormalPlayerTwoAloneFailed", 0, 0, 2, {0, 6}, 2, false, true, false},
    EndCase{"BattleEndsAtTheBattleStageCount", 0, 4, 2, {1, 1}, 3, false, true, false},
    EndCase{"BattleGoesOnBeforeIt", 0, 4, 1, {6, 6}, 3, false, false, false},
    EndCase{"ModeThreeEndsOnStageTwo", 0, 3, 2, {1, 0}, 1, false, true, false},
    EndCase{"ModeFiveGoesOnOnStageOne", 0, 5, 1, {6, 0}, 1, false, false, false},
    EndCase{"ModeTwoSOnStageThreeEarnsTheBonus", 0, 2, 3, {1, 0}, 1, false, false, true},
    EndCase{"ModeTwoStageThreeWithoutSEnds", 0, 2, 3, {2, 0}, 1, false, true, false},
    EndCase{"ModeTwoStageFourWithBonusEnds", 0, 2, 4, {2, 0}, 1, true, true, true},
    EndCase{"ModeTwoStageFourWithoutBonusGoesOn", 0, 2, 4, {2, 0}, 1, false, false, false},
    EndCase{"ModeTwoFailureEnds", 0, 2, 1, {6, 0}, 1, false, true, false},
    EndCase{"ModeTwoSByAPlayerWhoDidNotPlayCountsNothing", 0, 2, 3, {2, 1}, 1, false, true, false}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
