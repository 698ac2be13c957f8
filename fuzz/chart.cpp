// Chart documents: a chart that reads back has every row within the row limit and its cue table
// no larger than the rows need.
#include "documents/chart.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<kav::Chart> chart = kav::parse_chart(kav::fuzz::as_text(data, size));
    if (!chart) return 0;
    for (const kav::ChartRow& row : chart->rows) kav::fuzz::require(row.row < kav::kChartRowLimit);
    kav::fuzz::require(chart->cues.size() <= size_t(kav::kChartRowLimit));
    return 0;
}
