/*
 * Checks how parse_chart turns a JSON step document into rows of lane bits, a cue table indexed by
 * row and the chart's timing values, and how chart_margin looks up a name. No chart comes back
 * when row_seconds is not a positive number, when steps is not an array or when a row lies past
 * 2047; many other odd members fall back to a default. A row without arrows is left out of the
 * rows but can still set a cue, so the two results are checked apart.
 */
#include "documents/chart.h"

#include <gtest/gtest.h>

#include <string>

using kav::Chart;
using kav::parse_chart;

namespace {

// Both arguments are pasted in as raw JSON, so a case can also pass malformed members. The comma
// is added only after a head that is not empty, since a leading one would spoil the document.
std::string doc(const std::string& head, const std::string& steps) {
    return "{" + head + (head.empty() ? "" : ",") + "\"steps\":[" + steps + "]}";
}

TEST(Chart, ReadsEveryMemberOfAWellFormedDocument) {
    std::string text = R"({"source":"a.stf","bpm":150,"rows_per_beat":4,"cd_track":7,"strt":12,
        "first_row_time_s":0.155,"row_seconds":0.1,"steps":[
        {"row":3,"time_s":0.455,"pad_left":"10001","pad_right":"00100","extra":"000"},
        {"row":5,"time_s":0.655,"pad_left":"00000","pad_right":"01000"}]})";
    auto chart = parse_chart(text);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->source, "a.stf");
    EXPECT_FLOAT_EQ(chart->bpm, 150.0f);
    EXPECT_EQ(chart->rows_per_beat, 4);
    EXPECT_EQ(chart->cd_track, 7);
    EXPECT_EQ(chart->strt, 12);
    EXPECT_DOUBLE_EQ(chart->first_row_time_s, 0.155);
    EXPECT_DOUBLE_EQ(chart->row_seconds, 0.1);
    ASSERT_EQ(chart->rows.size(), 2u);
    EXPECT_EQ(chart->rows[0].row, 3);
    EXPECT_DOUBLE_EQ(chart->rows[0].time_s, 0.455);
    EXPECT_EQ(chart->rows[0].left, 0b10001);
    EXPECT_EQ(chart->rows[0].right, 0b00100);
    EXPECT_EQ(chart->rows[1].left, 0);
    // The first character of a pad text is bit 0, so the binary literal is the text's mirror
    // image: "01000" has its one at index 1 and gives 0b00010.
    EXPECT_EQ(chart->rows[1].right, 0b00010);
    // "000" and a missing extra set no cue, and without a cue the table is not grown at all.
    EXPECT_TRUE(chart->cues.empty());
}

// The name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores.
struct Invalid {
    const char* name;
    std::string text;
};

class ChartInvalid : public testing::TestWithParam<Invalid> {};

TEST_P(ChartInvalid, YieldsNoChart) { EXPECT_FALSE(parse_chart(GetParam().text)) << GetParam().text; }

// row_seconds has no default, and a number written as text is refused too. The row limit holds for
// steps with arrows and for steps that carry only cues; one step beyond it refuses the whole
// chart.
INSTANTIATE_TEST_SUITE_P(Documents, ChartInvalid, testing::Values(
    Invalid{"RowSecondsZero", doc("\"row_seconds\":0", "")},
    Invalid{"RowSecondsNegative", doc("\"row_seconds\":-0.1", "")},
    Invalid{"RowSecondsMissing", doc("\"bpm\":120", "")},
    Invalid{"RowSecondsString", doc("\"row_seconds\":\"0.1\"", "")},
    Invalid{"StepsObject", R"({"row_seconds":0.1,"steps":{}})"},
    Invalid{"StepsMissing", R"({"row_seconds":0.1})"},
    Invalid{"NotJson", "{\"row_seconds\":0.1,\"steps\":[}"},
    Invalid{"NotAnObject", "[1,2]"},
    // The disc's charts have 2048 rows: a later step would only ask for tables of any size.
    Invalid{"StepPastTheLastRow", doc("\"row_seconds\":0.1", "{\"row\":2048,\"pad_left\":\"10000\"}")},
    Invalid{"CuePastTheLastRow", doc("\"row_seconds\":0.1", "{\"row\":4096,\"pad_left\":\"00000\",\"extra\":\"100\"}")},
    Invalid{"RowOfTheLargestNumber", doc("\"row_seconds\":0.1", "{\"row\":2147483647,\"extra\":\"101\"}")}),
    [](const testing::TestParamInfo<Invalid>& info) { return std::string(info.param.name); });

TEST(Chart, TheLastRowOfTheDiscsChartsIsRead) {
    auto chart = parse_chart(doc("\"row_seconds\":0.1", "{\"row\":2047,\"pad_left\":\"10000\",\"extra\":\"100\"}"));
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->rows.size(), 1u);
    EXPECT_EQ(chart->rows[0].row, 2047);
    // The table is indexed by row, so a cue on row 2047 needs 2048 entries.
    EXPECT_EQ(chart->cues.size(), 2048u);
}

TEST(Chart, EmptyStepsGiveAChartWithNoRows) {
    auto chart = parse_chart(doc("\"row_seconds\":0.1", ""));
    ASSERT_TRUE(chart);
    EXPECT_TRUE(chart->rows.empty());
    EXPECT_EQ(chart->rows_per_beat, 2);
    EXPECT_EQ(chart->cd_track, 0);
    // Computed as 60 / (row_seconds * rows_per_beat), here 60 / (0.1 * 2) = 300.
    EXPECT_FLOAT_EQ(chart->bpm, 300.0f);
}

// A bpm of zero counts as missing: 60 / (0.125 * 4) = 120.
TEST(Chart, MissingBpmIsComputedFromTheGrid) {
    auto chart = parse_chart(doc("\"bpm\":0,\"row_seconds\":0.125,\"rows_per_beat\":4", ""));
    ASSERT_TRUE(chart);
    EXPECT_FLOAT_EQ(chart->bpm, 120.0f);
}

// The replacement happens before the bpm is computed: 60 / (0.25 * 2) = 120, where -3 would have
// given a negative tempo.
TEST(Chart, NonPositiveRowsPerBeatReadsAsTwo) {
    auto chart = parse_chart(doc("\"row_seconds\":0.25,\"rows_per_beat\":-3", ""));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->rows_per_beat, 2);
    EXPECT_FLOAT_EQ(chart->bpm, 120.0f);
}

struct PadCase {
    const char* pad;
    uint16_t bits;
};

class ChartPads : public testing::TestWithParam<PadCase> {};

TEST_P(ChartPads, EachOneSetsItsLane) {
    auto chart = parse_chart(doc("\"row_seconds\":0.1", std::string("{\"row\":1,\"pad_left\":\"") +
                                                              GetParam().pad + "\",\"pad_right\":\"" + GetParam().pad + "\"}"));
    ASSERT_TRUE(chart);
    // With no arrow on either pad the row is not stored, so there is no first row to compare.
    if (GetParam().bits == 0) {
        EXPECT_TRUE(chart->rows.empty());
        return;
    }
    ASSERT_EQ(chart->rows.size(), 1u);
    EXPECT_EQ(chart->rows[0].left, GetParam().bits);
    EXPECT_EQ(chart->rows[0].right, GetParam().bits);
}

// Only the character '1' sets a lane; '2' and '3' are passed over. A short text leaves the
// remaining lanes clear, and a sixth character is ignored.
INSTANTIATE_TEST_SUITE_P(Documents, ChartPads, testing::Values(
    PadCase{"10001", 0b10001}, PadCase{"1", 0b00001}, PadCase{"111111", 0b11111},
    PadCase{"02301", 0b10000}, PadCase{"00000", 0}, PadCase{"", 0}));

// The number 10001 is not read as a pad text. The row survives because its right pad still has an
// arrow.
TEST(Chart, PadThatIsNotATextGivesNoBits) {
    auto chart = parse_chart(doc("\"row_seconds\":0.1", R"({"row":1,"pad_left":10001,"pad_right":"01000"})"));
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->rows.size(), 1u);
    EXPECT_EQ(chart->rows[0].left, 0);
    EXPECT_EQ(chart->rows[0].right, 0b00010);
}

TEST(Chart, CuesStandOnTheirRows) {
    auto chart = parse_chart(doc("\"row_seconds\":0.1",
        R"({"row":2,"pad_left":"00000","pad_right":"00000","extra":"100"},
           {"row":4,"pad_left":"00000","pad_right":"00000","extra":"001"},
           {"row":6,"pad_left":"00000","pad_right":"00000","extra":"010"},
           {"row":4,"pad_left":"00000","pad_right":"00000","extra":"101"},
           {"row":9,"extra":7})"));
    ASSERT_TRUE(chart);
    EXPECT_TRUE(chart->rows.empty());
    // The table ends at the last row with a cue, row 4, hence five entries. Row 6 sets only the
    // middle character, which gives no cue, and row 9 has an extra that is not a text, so neither
    // lengthens it.
    ASSERT_EQ(chart->cues.size(), 5u);
    EXPECT_EQ(chart->cues[2], kav::kCueCameraCut);
    EXPECT_EQ(chart->cues[4], kav::kCueCameraCut | kav::kCueLightBurst);
    EXPECT_EQ(chart->cues[0] | chart->cues[1] | chart->cues[3], 0);
}

// A negative row cannot index the cue table, so its cues are dropped while its arrows stay.
TEST(Chart, NegativeRowKeepsItsArrowsButNotItsCues) {
    auto chart = parse_chart(doc("\"row_seconds\":0.1", R"({"row":-1,"pad_left":"00100","extra":"101"})"));
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->rows.size(), 1u);
    EXPECT_EQ(chart->rows[0].row, -1);
    EXPECT_TRUE(chart->cues.empty());
}

// Rows are not sorted, so row 9 stays ahead of row 2 and callers cannot count on rising order.
// Truncation goes towards zero: -2.7 becomes -2, not -3.
TEST(Chart, RowsKeepDocumentOrderAndTruncateNumbers) {
    auto chart = parse_chart(doc("\"row_seconds\":0.1,\"cd_track\":3.9,\"strt\":-2.7",
        R"({"row":9.8,"pad_left":"1"},{"row":2,"pad_left":"1"})"));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->cd_track, 3);
    EXPECT_EQ(chart->strt, -2);
    ASSERT_EQ(chart->rows.size(), 2u);
    EXPECT_EQ(chart->rows[0].row, 9);
    EXPECT_EQ(chart->rows[1].row, 2);
}

TEST(ChartMargin, NamesOutsideTheTableHaveMarginZero) {
    EXPECT_EQ(kav::chart_margin("nosuchchart.stf"), 0);
    EXPECT_EQ(kav::chart_margin(""), 0);
    EXPECT_EQ(kav::chart_margin("NOSUCHCHART.STF"), 0);
}

// "hard.stf" stands in the table twice and the first entry wins, giving 2. The whole name must
// match: a missing extension or a trailing space yields the margin zero.
TEST(ChartMargin, LooksUpNamesWithoutAsciiCase) {
    const kav::ChartMarginEntry table[] = {{"easy.stf", 0}, {"hard.stf", 2}, {"mid.stf", 1}, {"hard.stf", 1}};
    EXPECT_EQ(kav::chart_margin("hard.stf", table), 2);
    EXPECT_EQ(kav::chart_margin("HARD.STF", table), 2);
    EXPECT_EQ(kav::chart_margin("Mid.Stf", table), 1);
    EXPECT_EQ(kav::chart_margin("mid", table), 0);
    EXPECT_EQ(kav::chart_margin("mid.stf ", table), 0);
}

// Converting a double beyond the int32_t range is undefined in C++, so the value has to be held at
// the limits first.
TEST(Chart, HugeNumbersSaturateInsteadOfOverflowing) {
    auto chart = parse_chart(doc("\"row_seconds\":0.1,\"cd_track\":1e300,\"strt\":-1e300", ""));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->cd_track, INT32_MAX);
    EXPECT_EQ(chart->strt, INT32_MIN);
}

}  // namespace
