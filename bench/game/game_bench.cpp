// A whole three-minute two-player song of game logic: steps, frame updates and random presses.
// Reports the CPU time per song and the heap allocations made while the song plays.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "bench/counting_new.h"
#include "tests/support/play_harness.h"

namespace {

using namespace kav::test;

// 150 bpm, 4 rows a beat: a row every 24 steps; arrows on every other row for three minutes.
std::string three_minute_chart() {
    static const char* kPads[6] = {"10000", "01000", "00100", "00010", "00001", "10001"};
    std::vector<StepRow> steps;
    for (int row = 8; row < 1800; row += 2) steps.push_back({row, kPads[row % 6], kPads[(row / 2) % 6]});
    return chart_document(150, 4, 0, steps);
}

void BM_WholeSong(benchmark::State& state) {
    const std::string document = three_minute_chart();
    const int64_t song_steps = 43200 + 2400;
    int64_t allocations_in_play = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kav::GameOptions options;
        options.modifiers = {0, 3};
        options.stage = 1;
        kav::Game game = make_game(document, options);
        std::mt19937 random(7);
        // Warm the queues up to their steady size before counting.
        for (int i = 0; i < 64; ++i) game.queue_input({0, i % 10, true});
        game.step();
        state.ResumeTiming();

        const int64_t before = heap_allocations.load();
        for (int64_t s = 1; s < song_steps; ++s) {
            // About three panel changes a row per player, at random moments.
            if (random() % 4 == 0) game.queue_input({game.tick, static_cast<int>(random() % 10), (random() & 1) != 0});
            game.step();
            while (game.sounds.next()) {
            }
        }
        allocations_in_play += heap_allocations.load() - before;
        benchmark::DoNotOptimize(game.players[0].score);
    }
    state.counters["steps_per_song"] = static_cast<double>(song_steps);
    state.counters["allocations_per_song"] =
        benchmark::Counter(static_cast<double>(allocations_in_play) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WholeSong)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
