// The converters' documents read back by the engine's own readers: the JSON parser, and the
// chart and BGA readers that a play uses.
#include <gtest/gtest.h>

#include "documents/bga.h"
#include "documents/chart.h"
#include "documents/json.h"
#include "extract/bga_convert.h"
#include "extract/stf.h"
#include "tools/test_content/bga_writer.h"
#include "tools/test_content/stf_writer.h"

namespace {

using namespace kav::test_content;

// The values pass through a binary file and a JSON text before they are compared. Json::parse runs
// first, so malformed JSON fails there and not in the chart reader.
TEST(DocumentReadback, ChartReadsBackIntoTheSameChart) {
    StfChart stf;
    stf.bpm = 150.5f;
    stf.rows_per_beat = 4;
    stf.cd_track = 9;
    stf.strt = 120;
    // Characters 0 to 4 are the left side, 5 to 9 the right side and 10 to 12 the extras. The
    // first character of a side becomes bit 0, so "01100" reads back as 0b00110 and "00001" as
    // 0b10000.
    stf.rows = {{0, "1000100000000"}, {3, "0000000001100"}, {7, "0000000000001"}, {2047, "0110001000000"}};
    std::string json = kav::extract::stf_to_json(make_stf(stf), "CHART_A.STF");
    ASSERT_TRUE(kav::Json::parse(json));
    std::optional<kav::Chart> chart = kav::parse_chart(json);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->source, "CHART_A.STF");
    EXPECT_EQ(chart->bpm, 150.5f);
    EXPECT_EQ(chart->rows_per_beat, 4);
    EXPECT_EQ(chart->cd_track, 9);
    EXPECT_EQ(chart->strt, 120);
    EXPECT_DOUBLE_EQ(chart->first_row_time_s, 1.235);
    // Six decimals of 60 / (150.5 x 4).
    EXPECT_DOUBLE_EQ(chart->row_seconds, 0.099668);
    // Four rows go in and three come back: row 7 has only an extra, so it appears in cues, which
    // is indexed by row number, and not in rows.
    ASSERT_EQ(chart->rows.size(), 3u);
    EXPECT_EQ(chart->rows[0].row, 0);
    EXPECT_EQ(chart->rows[0].left, 0b10001);
    EXPECT_EQ(chart->rows[0].right, 0);
    EXPECT_EQ(chart->rows[1].row, 3);
    EXPECT_EQ(chart->rows[1].left, 0);
    EXPECT_EQ(chart->rows[1].right, 0b10000);
    EXPECT_EQ(chart->rows[2].row, 2047);
    EXPECT_EQ(chart->rows[2].left, 0b00110);
    EXPECT_EQ(chart->rows[2].right, 0b00010);
    // Row 3's extra "100" and row 7's "001".
    ASSERT_GE(chart->cues.size(), 8u);
    EXPECT_EQ(chart->cues[3], kav::kCueCameraCut);
    EXPECT_EQ(chart->cues[7], kav::kCueLightBurst);
    const double row_seconds = 60.0 / (double(150.5f) * 4);
    // The row's time must come from the exact row length, not from the rounded row_seconds:
    // 0.099668 is about 2.3e-7 too long, which over 2047 rows adds up to about 0.00046 s. The
    // tolerance is half a unit of the sixth decimal.
    EXPECT_NEAR(chart->rows[2].time_s, 2047 * row_seconds + 1.235, 5e-7);
}

TEST(DocumentReadback, BgaReadsBackIntoTheSameBga) {
    BgaSpec spec;
    spec.strt = 250;
    BgaKeySpec a;
    a.tick = 12;
    a.visible = 1;
    a.x = 320.5f;
    a.y = -4;
    a.pivot_x = 16;
    a.pivot_y = 8.25f;
    a.scale = 2;
    a.rotation = 90;
    a.red = 0.5f;
    a.green = 0.25f;
    a.blue = 0.125f;
    a.alpha = 1;
    BgaKeySpec b = a;
    b.tick = 72;
    b.visible = 0;
    b.rotation = 180;
    // Layers 0 and 2 have neither a name nor keys. They are left out of the document, but the
    // others keep their original positions, so the two that remain report index 1 and 3.
    spec.layers = {{"", {}}, {"BACK.PNG", {a, b}}, {"", {}}, {"STAR.SPR", {b}}};
    std::string json = kav::extract::bga_to_json(make_bga(spec), "STAGE1.BGA");
    ASSERT_TRUE(kav::Json::parse(json));
    std::optional<kav::Bga> bga = kav::parse_bga(json);
    ASSERT_TRUE(bga);
    EXPECT_EQ(bga->strt, 250);
    // Unlike the chart's source, this one comes back in lower case and without its extension.
    EXPECT_EQ(bga->source, "stage1");
    ASSERT_EQ(bga->layers.size(), 2u);
    EXPECT_EQ(bga->layers[0].index, 1);
    EXPECT_EQ(bga->layers[0].name, "BACK.PNG");
    EXPECT_EQ(bga->layers[1].index, 3);
    EXPECT_EQ(bga->layers[1].name, "STAR.SPR");
    ASSERT_EQ(bga->layers[0].keys.size(), 2u);
    const kav::BgaKey& key = bga->layers[0].keys[0];
    EXPECT_EQ(key.tick, 12);
    EXPECT_TRUE(key.visible);
    // The fractions used here are exact in binary, so plain equality holds after the trip through
    // decimal text.
    EXPECT_EQ(key.x, 320.5f);
    EXPECT_EQ(key.y, -4);
    EXPECT_EQ(key.pivot_x, 16);
    EXPECT_EQ(key.pivot_y, 8.25f);
    EXPECT_EQ(key.scale, 2);
    EXPECT_EQ(key.rotation, 90);
    EXPECT_EQ(key.red, 0.5f);
    EXPECT_EQ(key.green, 0.25f);
    EXPECT_EQ(key.blue, 0.125f);
    EXPECT_EQ(key.alpha, 1);
    EXPECT_EQ(bga->layers[0].keys[1].tick, 72);
    EXPECT_FALSE(bga->layers[0].keys[1].visible);
    EXPECT_EQ(bga->layers[0].keys[1].rotation, 180);
    ASSERT_EQ(bga->layers[1].keys.size(), 1u);
}

}  // namespace
