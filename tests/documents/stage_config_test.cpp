/*
 * Checks parse_stage_cfg, which reads a text line by line into offsets, a track table and modes
 * that hold lists of songs. The order of lines matters: MODE_NAME opens a mode, SONG_NUM opens a
 * list in it and SONG adds to that list. A text without a track or a mode, or with a faulty TRACK
 * or SONG line, yields nothing, while a line with an unknown first word is skipped.
 */
#include "documents/stage_config.h"

#include <gtest/gtest.h>

namespace {

using kav::parse_stage_cfg;

TEST(StageConfig, ReadsTracksModesAndSongLists) {
    auto config = parse_stage_cfg(
        "// the game's songs\n"
        "OFFSET 4 5 6 7\n"
        "TRACK 3 vertanix title03   // a comment\n"
        "TRACK 1 coldrun title01\r\n"
        "   \n"
        "MODE_NAME NORMAL\n"
        "SONG_NUM\n"
        "SONG 3 1 coldrun\n"
        "SONG 7 3 a_easy.stf a_hard.stf\n"
        "SONG_NUM\n"
        "SONG 9 3 vertanix\n"
        "BOGUS 1 2 3\n"
        "MODE_NAME\n");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->offsets, (std::array<int32_t, 4>{4, 5, 6, 7}));
    // Tracks are stored at the index they name, not in file order. The highest index is 3, so
    // there are four entries, and 0 and 2 stay empty.
    ASSERT_EQ(config->tracks.size(), 4u);
    EXPECT_EQ(config->tracks[0].music, "");
    EXPECT_EQ(config->tracks[2].title, "");
    EXPECT_EQ(config->tracks[3].music, "vertanix");
    EXPECT_EQ(config->tracks[3].title, "title03");
    EXPECT_EQ(config->tracks[1].title, "title01");
    ASSERT_EQ(config->modes.size(), 2u);
    EXPECT_EQ(config->modes[1].name, "");
    const auto& lists = config->modes[0].lists;
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(lists[0].size(), 2u);
    EXPECT_EQ(lists[0][0].level, 3);
    EXPECT_EQ(lists[0][0].track, 1);
    EXPECT_EQ(lists[0][0].base, "coldrun");
    // A single name is a base from which both chart names are built; two names are taken as the
    // charts themselves and leave base empty.
    EXPECT_EQ(lists[0][0].chart1, "coldrun_1.stf");
    EXPECT_EQ(lists[0][0].chart2, "coldrun_2.stf");
    EXPECT_EQ(lists[0][1].chart1, "a_easy.stf");
    EXPECT_EQ(lists[0][1].chart2, "a_hard.stf");
    EXPECT_EQ(lists[0][1].base, "");
    EXPECT_EQ(lists[1][0].level, 9);
}

TEST(StageConfig, AShortOffsetLineLeavesZeros) {
    auto config = parse_stage_cfg("OFFSET 1 2\nTRACK 0 a b\nMODE_NAME M\n");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->offsets, (std::array<int32_t, 4>{1, 2, 0, 0}));
}

// The index sets the size of the table, so index 999 alone makes 1000 entries and index 1000
// refuses the whole text.
TEST(StageConfig, TrackIndexesStayBelowTheLimit) {
    auto config = parse_stage_cfg("TRACK 999 a b\nMODE_NAME M\n");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->tracks.size(), 1000u);
    EXPECT_EQ(config->tracks[999].music, "a");
    EXPECT_FALSE(parse_stage_cfg("TRACK 1000 a b\nMODE_NAME M\n"));
}

class InvalidStageConfig : public testing::TestWithParam<const char*> {};

TEST_P(InvalidStageConfig, YieldsNothing) { EXPECT_FALSE(parse_stage_cfg(GetParam())) << GetParam(); }

INSTANTIATE_TEST_SUITE_P(Documents, InvalidStageConfig, testing::Values(
    "",
    "MODE_NAME M\nSONG_NUM\n",                                  // no track
    "TRACK 0 a b\n",                                            // no mode
    "TRACK 0 a b\nMODE_NAME M\nSONG 1 0 x\n",                   // song before any list
    "TRACK 0 a b\nSONG_NUM\nMODE_NAME M\n",                     // list before any mode
    "TRACK 0 a\nMODE_NAME M\n",                                 // track without its title
    "TRACK x a b\nMODE_NAME M\n",
    "TRACK -1 a b\nMODE_NAME M\n",
    "TRACK 0 a b\nMODE_NAME M\nSONG_NUM\nSONG 1 x name\n",
    "TRACK 0 a b\nMODE_NAME M\nSONG_NUM\nSONG 1 0\n"));

}  // namespace
