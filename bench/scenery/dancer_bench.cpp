// The dancer's CPU side of one frame: Dancer::frame (choreography and skinning) and Dancer::draw
// (camera, figure and every stage light flashing) of the synthetic figure; and the same with the
// renderer's mesh pass on Mesa (offscreen, no display). Target: frame + draw under 0.3 ms CPU and
// no heap allocation in a steady frame. Reports both per frame, and the triangles drawn.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/counting_new.h"
#include "bench/offscreen_engine.h"
#include "scenery/dancer.h"
#include "tools/test_content/dancer_figure.h"

namespace {

kav::Dancer synthetic_dancer() {
    const kav::test_content::DancerFigure figure = kav::test_content::dancer_figure();
    kav::DancerFiles files;
    for (const auto& [name, bytes] : figure.files) files.store(name, std::string(bytes.begin(), bytes.end()));
    files.store("kav.mtl", figure.materials);
    std::optional<kav::Dancer> dancer = kav::Dancer::load(files);
    if (!dancer) std::abort();
    for (size_t i = 0; i < dancer->parts.size(); ++i) dancer->parts[i].texture = static_cast<uint32_t>(1 + i);
    dancer->spot_texture = 8;
    dancer->light_texture = 9;
    return std::move(*dancer);
}

// Every group flashing at its peak.
kav::DancerLights all_lights() {
    kav::DancerLights lights;
    for (int k = 0; k < kav::DancerLights::kGroups; ++k) lights.trigger(k);
    return lights;
}

// Runs `frame` (one whole frame into `list`) a few times to warm the list up to its steady size,
// then measures it; reports the heap allocations per measured frame and the mesh drawn.
template <typename Frame>
void measure(benchmark::State& state, const kav::DrawList& list, Frame frame) {
    for (int i = 0; i < 8; ++i) frame();
    int64_t counted = 0, frames = 0;
    for (auto _ : state) {
        const int64_t before = heap_allocations.load();
        frame();
        counted += heap_allocations.load() - before;
        ++frames;
    }
    state.counters["allocations_per_frame"] = double(counted) / double(frames);
    state.counters["triangles"] = double(list.mesh_vertices.size() / 3);
    state.counters["batches"] = double(list.mesh_batches.size());
}

void BM_DancerFrameAndDraw(benchmark::State& state) {
    kav::Dancer dancer = synthetic_dancer();
    const kav::DancerLights lights = all_lights();
    kav::DrawList list;
    measure(state, list, [&] {
        list.clear();
        dancer.frame();
        dancer.draw(list, lights);
    });
}
BENCHMARK(BM_DancerFrameAndDraw)->Unit(benchmark::kMicrosecond);

// CPU time is the calling thread's: the engine and the driver's submission; Mesa rasterises on its
// own threads.
void BM_DancerRendered(benchmark::State& state) {
    kav::tools::HeadlessGl gl;
    kav::Engine* started = start_offscreen_engine(state, gl, 640, 480);
    if (!started) return;
    kav::Engine& engine = *started;
    kav::Dancer dancer = synthetic_dancer();
    const kav::DancerLights lights = all_lights();
    kav::DrawList& list = engine.draw_list;
    measure(state, list, [&] {
        list.clear();
        dancer.frame();
        dancer.draw(list, lights);
        engine.renderer.render(list, 640, 480);
    });
}
BENCHMARK(BM_DancerRendered)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
