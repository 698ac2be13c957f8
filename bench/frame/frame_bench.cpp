// The engine's CPU side of one play frame: Game::draw of a two-player play over two 40-layer
// background animations, and GlRenderer::render of the list on Mesa (offscreen, no display).
// Reports the time per frame, heap allocations per steady frame and draw calls per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/counting_new.h"
#include "bench/offscreen_engine.h"
#include "engine/engine.h"
#include "tests/support/play_harness.h"
#include "tools/frame-tool/headless_gl.h"

namespace {

using namespace kav::test;

// Forty layers of full-screen and small pictures, keyed over a hundred seconds.
kav::Bga forty_layers(const char* source) {
    kav::Bga bga;
    bga.source = source;
    for (int i = 0; i < 40; ++i) {
        kav::BgaLayer layer;
        layer.index = i;
        layer.name = i % 2 ? "small.tga" : "back.tga";
        kav::BgaKey a{0, float(i * 7 % 640), float(i * 11 % 480), 8, 8, 1, 0, 1, 1, 1, 1, true};
        kav::BgaKey b{6000, float(i * 13 % 640), float(i * 5 % 480), 8, 8, 1.5f, 90, 1, 1, 1, 0.5f, true};
        layer.keys = {a, b};
        bga.layers.push_back(layer);
    }
    return bga;
}

kav::Game make_play(kav::Assets& assets) {
    for (const char* scope : {"song", "view"}) {
        assets.set_texture(std::string(scope) + "/back", kav::Texture{20, 640, 480});
        assets.set_texture(std::string(scope) + "/small", kav::Texture{21, 64, 64});
    }
    std::optional<kav::Chart> chart = kav::parse_chart(chart_document(150, 4, 0, simple_rows(400, 8, 2)));
    kav::GameOptions options;
    options.modifiers = {0x100, 3};
    return kav::Game(std::move(*chart), forty_layers("song"), forty_layers("view"), assets, options);
}

void BM_PlayFrame(benchmark::State& state) {
    kav::tools::HeadlessGl gl;
    const int width = int(state.range(0)), height = int(state.range(1));
    kav::Engine* started = start_offscreen_engine(state, gl, width, height);
    if (!started) return;
    kav::Engine& engine = *started;
    kav::Assets assets = arrow_assets();
    kav::Game game = make_play(assets);
    for (int i = 0; i < 240 * 20; ++i) game.step();  // into the song, arrows on screen
    kav::DrawList& list = engine.draw_list;
    for (int i = 0; i < 8; ++i) {  // warm the list's arrays up to their steady size
        list.clear();
        game.draw(list, 0.5);
        engine.renderer.render(list, width, height);
    }
    int64_t counted = 0, frames = 0;
    size_t batches = 0;
    for (auto _ : state) {
        const int64_t before = heap_allocations.load();
        list.clear();
        game.draw(list, 0.5);
        engine.renderer.render(list, width, height);
        counted += heap_allocations.load() - before;
        batches = list.batches.size();
        ++frames;
    }
    state.counters["allocations_per_frame"] = double(counted) / double(frames);
    state.counters["batches"] = double(batches);
}
// CPU time is the calling thread's: the engine and the driver's submission; Mesa rasterises on its own threads.
// A tiny drawable leaves little rasterising, which shows the engine and the submission alone.
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMicrosecond)->Args({64, 48})->Args({1280, 720});

void BM_PlayDrawOnly(benchmark::State& state) {
    kav::create_engine();
    kav::Assets assets = arrow_assets();
    kav::Game game = make_play(assets);
    for (int i = 0; i < 240 * 20; ++i) game.step();
    kav::DrawList list;
    for (int i = 0; i < 8; ++i) {
        list.clear();
        game.draw(list, 0.5);
    }
    int64_t counted = 0, frames = 0;
    for (auto _ : state) {
        const int64_t before = heap_allocations.load();
        list.clear();
        game.draw(list, 0.5);
        counted += heap_allocations.load() - before;
        ++frames;
    }
    state.counters["allocations_per_frame"] = double(counted) / double(frames);
    state.counters["vertices"] = double(list.vertices.size());
}
BENCHMARK(BM_PlayDrawOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
