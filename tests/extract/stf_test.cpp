// Chart conversion: validation, timing, number formatting, and the document read back by
// python's json module.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "documents/chart.h"
#include "external_tools.h"
#include "extract/json_text.h"
#include "extract/stf.h"
#include "tools/test_content/stf_writer.h"

namespace {

using kav::extract::append_number;
using kav::extract::stf_to_json;
using kav::test::python_json;
using kav::test_content::make_stf;
using kav::test_content::StfChart;

std::string convert(const std::vector<uint8_t>& file, std::string_view source = "A.STF") {
    return stf_to_json(file, source);
}

// The text starts with one character so that append_number has to work on a string that already
// holds something; substr(1) takes it off again. If the call replaced the string instead of adding
// to it, a digit would go missing here.
std::string formatted(int precision, double value) {
    std::string text = "x";
    append_number(text, precision, value);
    return text.substr(1);
}

TEST(NumberFormat, TrimsZerosAndNegativeZero) {
    struct Case {
        int precision;
        double value;
        const char* expected;
    };
    // Zeros are trimmed only behind the point: 120 keeps its last digit and 1e20 all twenty of its
    // zeros. The sign goes when rounding leaves nothing, so -0.000001 at five decimals is 0 and
    // not -0. Widening 0.1f gives about 0.1000000015, whose noise lies below the fifth decimal.
    const Case cases[] = {
        {6, 0.035, "0.035"},     {4, 120.0, "120"},        {6, -0.0, "0"},
        {6, -0.0000001, "0"},    {5, -0.000001, "0"},      {5, 0.1, "0.1"},
        {5, double(0.1f), "0.1"}, {6, 1.035, "1.035"},     {6, 0.125, "0.125"},
        {4, 150.5, "150.5"},     {6, -2.5, "-2.5"},        {6, 1e20, "100000000000000000000"},
        {0, 7.6, "8"},           {6, 0.0000004, "0"},      {6, 0.0000006, "0.000001"},
        {5, 12345.678901, "12345.6789"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatted(c.precision, c.value), c.expected) << c.value;
    std::string appended = "[1,";
    append_number(appended, 6, 2.5);
    EXPECT_EQ(appended, "[1,2.5");
}

TEST(NumberFormat, QuotedTextEscapesQuoteAndBackslashAndDropsControlBytes) {
    std::string text;
    // The newline and the byte 1 vanish, but the two UTF-8 bytes of the accented letter must pass.
    // Where char is signed they are negative, so a plain "less than 0x20" test would drop them
    // too.
    kav::extract::append_quoted(text, std::string("a\"b\\c\nd\x01\xC3\xA9", 10));
    EXPECT_EQ(text, "\"a\\\"b\\\\cd\xC3\xA9\"");
}

TEST(StfConvert, WritesHeaderAndTiming) {
    StfChart chart;
    chart.bpm = 120;
    chart.rows_per_beat = 4;
    chart.cd_track = 7;
    chart.strt = 0;
    // Thirteen characters make a row: five for the left pad, five for the right, three extra. Rows
    // not listed stay all zero and give no step, so 2048 rows come out as three steps.
    chart.rows = {{0, "1000000001000"}, {8, "0010000000101"}, {2047, "0000000000001"}};
    std::string json = convert(make_stf(chart), "DATAS/STEP/SONG_B.STF");
    ASSERT_FALSE(json.empty());
    EXPECT_TRUE(json.starts_with(
              "{\"source\":\"DATAS/STEP/SONG_B.STF\",\"bpm\":120,\"rows_per_beat\":4,\"cd_track\":7,"
              "\"strt\":0,\"first_row_time_s\":0.035,\"row_seconds\":0.125,\"steps\":["))
        << json.substr(0, 140);
    EXPECT_NE(json.find("{\"row\":8,\"time_s\":1.035,\"pad_left\":\"00100\",\"pad_right\":\"00000\","
                        "\"extra\":\"101\"}"),
              std::string::npos);
    EXPECT_EQ(json.back(), '}');
    EXPECT_EQ(json.find(' '), std::string::npos);

    // At 120 bpm and 4 rows a beat a row lasts 60 / 480 = 0.125 s, so row 8 stands at 8 x 0.125 +
    // 0.035 = 1.035 and row 2047 at 255.875 + 0.035 = 255.91. Python keeps keys in document order,
    // which lets the key list check the order as well.
    EXPECT_EQ(python_json(json, "[list(d.keys()), d['source'], d['bpm'], d['rows_per_beat'], "
                                "d['cd_track'], d['strt'], d['first_row_time_s'], d['row_seconds'], "
                                "[[s['row'], s['time_s'], s['pad_left'], s['pad_right'], s['extra']] "
                                "for s in d['steps']]]"),
              "[[\"source\", \"bpm\", \"rows_per_beat\", \"cd_track\", \"strt\", \"first_row_time_s\", "
              "\"row_seconds\", \"steps\"], \"DATAS/STEP/SONG_B.STF\", 120, 4, 7, 0, 0.035, 0.125, "
              "[[0, 0.035, \"10000\", \"00001\", \"000\"], [8, 1.035, \"00100\", \"00000\", \"101\"], "
              "[2047, 255.91, \"00000\", \"00000\", \"001\"]]]");
}

TEST(StfConvert, RowTimesUseOneFusedMultiplyAdd) {
    StfChart chart;
    chart.bpm = 137.3f;
    chart.rows_per_beat = 6;
    chart.strt = 231;
    for (int row = 0; row < 2048; row += 97) chart.rows[row] = "0100000000000";
    std::string json = convert(make_stf(chart));
    ASSERT_FALSE(json.empty());
    const double first = 231 / 100.0 + 0.035;
    // The tempo is a float in the chart, so the expected value widens the same float; the double
    // 137.3 would be a slightly different number.
    const double seconds = 60.0 / (double(137.3f) * 6);
    std::string expected = "[";
    for (int row = 0; row < 2048; row += 97) {
        if (row) expected += ", ";
        std::string number;
        // The expected text goes through append_number too, so this test pins the arithmetic of
        // the row times and leaves the formatting to the NumberFormat tests.
        append_number(number, 6, std::fma(double(row), seconds, first));
        // python prints 2.345 for 2.345 and 3.0 for 3: the same value either way.
        expected += number.find('.') == std::string::npos ? number + ".0" : number;
    }
    expected += "]";
    EXPECT_EQ(python_json(json, "[[d['bpm'], d['first_row_time_s'], d['row_seconds']], "
                                "[s['time_s'] for s in d['steps']]]"),
              "[[137.3, 2.345, 0.072833], " + expected + "]");
}

TEST(StfConvert, RowTimeIsRoundedOnceNotAfterTheMultiply) {
    // 21 x 60 / (224 x 16) + 0.035 lies so close to a rounding boundary that a separately
    // rounded product would print 0.386563.
    StfChart chart;
    chart.bpm = 224;
    chart.rows_per_beat = 16;
    chart.rows[21] = "0000100000000";
    std::string json = convert(make_stf(chart));
    // The product is 0.3515625, and with 0.035 added the sum is 0.3865625, halfway between the two
    // six-decimal values. The last bit of the arithmetic decides which one is printed.
    EXPECT_NE(json.find("{\"row\":21,\"time_s\":0.386562,"), std::string::npos) << json;
}

TEST(StfConvert, AllZeroRowsGiveNoSteps) {
    std::string json = convert(make_stf(StfChart{}));
    ASSERT_FALSE(json.empty());
    EXPECT_TRUE(json.ends_with(",\"steps\":[]}"));
    EXPECT_EQ(python_json(json, "[d['steps'], d['bpm'], d['row_seconds']]"), "[[], 120, 0.125]");
}

TEST(StfConvert, CopiesOtherCharactersAndEscapesTheSource) {
    StfChart chart;
    // Any character other than '0' makes the row a step, and the character itself is kept, not
    // turned into a '1'.
    chart.rows[3] = "2000000000300";
    std::string json = convert(make_stf(chart), "QUOTE\"D.STF");
    ASSERT_FALSE(json.empty());
    EXPECT_TRUE(json.starts_with("{\"source\":\"QUOTE\\\"D.STF\","));
    EXPECT_EQ(python_json(json, "[d['source'], d['steps'][0]['pad_left'], d['steps'][0]['extra']]"),
              "[\"QUOTE\\\"D.STF\", \"20000\", \"300\"]");
}

TEST(StfConvert, RefusesInvalidFiles) {
    // The unchanged file must convert first, otherwise the refusals below could have some other
    // cause than the one change each makes.
    const std::vector<uint8_t> good = make_stf(StfChart{});
    ASSERT_FALSE(convert(good).empty());

    std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_EQ(convert(shorter), "");
    EXPECT_EQ(convert(longer), "");
    EXPECT_EQ(convert({}), "");

    // NaN is false in every ordered comparison, so a check that only refuses bpm <= 0 would let it
    // through. Infinity passes such a check as well and would give rows of no length.
    for (float bpm : {0.0f, -0.0f, -120.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        StfChart chart;
        chart.bpm = bpm;
        EXPECT_EQ(convert(make_stf(chart)), "") << bpm;
    }
    // Rows per beat is a factor of the divisor in 60 / (bpm x rows per beat), so zero would make
    // the row length infinite.
    StfChart no_rows_per_beat;
    no_rows_per_beat.rows_per_beat = 0;
    EXPECT_EQ(convert(make_stf(no_rows_per_beat)), "");
}

// The document's six decimals would write a row shorter than a microsecond as 0, and no chart
// reads with that: such a file is refused, and the shortest row that reads is kept.
TEST(StfConvert, RefusesRowsTooShortToWrite) {
    // The last two cases stand on either side of the limit: 60 / (60 x 1000000) is exactly one
    // microsecond and is kept, one more row a beat falls just below it and is refused.
    const struct {
        float bpm;
        uint32_t rows_per_beat;
        bool converted;
    } cases[] = {{130, 4294967044u, false}, {3e38f, 1, false}, {60, 1000000, true}, {60, 1000001, false}};
    for (const auto& c : cases) {
        StfChart chart;
        chart.bpm = c.bpm;
        chart.rows_per_beat = c.rows_per_beat;
        const std::string document = convert(make_stf(chart));
        EXPECT_EQ(!document.empty(), c.converted) << c.bpm << " bpm, " << c.rows_per_beat << " rows a beat";
        if (!document.empty()) {
            EXPECT_TRUE(kav::parse_chart(document)) << document.substr(0, 200);
        }
    }
}

TEST(StfConvert, RefusesARowWithoutItsTerminator) {
    StfChart chart;
    chart.rows[5] = "1000000000000";
    // Rows 0 and 2047 are all zero and row 5 holds a step, so the terminator is required of rows
    // that give no step too. The file is built anew each time, which leaves one broken row per
    // pass.
    for (int row : {0, 5, 2047}) {
        std::vector<uint8_t> file = make_stf(chart);
        // The thirteen cells take offsets 0 to 12 of a row, so its terminator is at 13.
        file[kav::test_content::stf_row_offset(row) + 13] = '0';
        EXPECT_EQ(convert(file), "") << row;
    }
}

TEST(StfConvert, RowCharactersThatWouldBreakTheDocumentAreEscapedAndReadBack) {
    // The literals are split because an escape would swallow the zeros after it. The explicit
    // length keeps the NUL from ending the string early. The odd characters stand at cells 4, 5, 8
    // and 10, so both pads and the extra field are covered.
    for (const std::string& cells : std::vector<std::string>{"1000\"00000000", "10000\\0000000", std::string("10000000\x01" "0000", 13),
                              std::string("1000000000\0" "00", 13)}) {
        StfChart chart;
        chart.rows[9] = cells;
        const std::string json = convert(make_stf(chart));
        ASSERT_FALSE(json.empty()) << cells;
        // python reads the same thirteen characters back, byte for byte.
        std::string codes = "[";
        // The cast keeps a byte above 127 from turning negative where char is signed; python's ord
        // never is.
        for (char c : cells) codes += (codes.size() > 1 ? ", " : "") + std::to_string(static_cast<unsigned char>(c));
        // Unlike the source text, which loses its control bytes, a row must keep all its cells:
        // dropping one would shift the panels after it.
        EXPECT_EQ(python_json(json, "[ord(c) for s in d['steps'] for c in s['pad_left'] + s['pad_right'] + s['extra']]"),
                  codes + "]");
    }
}

}  // namespace
