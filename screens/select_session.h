// The record of one credit that outlives its screens.
#pragma once

#include <array>
#include <cstdint>

namespace kav {

struct SelectSession {
    int32_t players = 0;     // bit 0 player 1 is in, bit 1 player 2
    int32_t stage = 0;       // 1-based stage of the credit, raised as each selection begins
    int32_t mode = 0;        // 0..7
    int32_t prev_slot = 9;   // slot chosen at the previous stage; 9 at a new credit
    int32_t last_grade = 0;  // 1 "S" .. 6 "F"; 0 none
    bool bonus = false;
    int32_t group = 0;       // catalogue group of the last song chosen by browsing
    std::array<int32_t, 2> modifiers{0, 0};

    // A new credit of the given players.
    static SelectSession new_credit(int32_t players) {
        SelectSession session;
        session.players = players;
        return session;
    }
};

// Whether the credit ends after this stage. grades are the players' grade numbers (1 "S" .. 6 "F"),
// played a bit set of the players who played. An "S" on stage 3 of mode 2 earns the bonus.
bool credit_ends(int32_t game_mode, int32_t stage_count, SelectSession& session, const int32_t grades[2], int32_t played,
                 int32_t battle_stage_count);

// The game flags a play of the session's mode runs with. In the event mode (7) they follow the
// catalogue group of the chosen song.
int32_t mode_flag(const SelectSession& session);

// The players of the play: bit 0 player 1, bit 1 player 2. A double song of the event mode is
// danced by player 1 alone.
int32_t play_players(const SelectSession& session);

}  // namespace kav
