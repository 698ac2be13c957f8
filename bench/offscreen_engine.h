// A fresh engine whose renderer draws into an offscreen GL context (Mesa, no display), for the
// benchmarks that measure the renderer too.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/engine.h"
#include "tools/frame-tool/headless_gl.h"

// The engine, with `gl` current and drawing into a width x height framebuffer; null, with the
// benchmark marked skipped, when there is no context or the renderer does not start.
inline kav::Engine* start_offscreen_engine(benchmark::State& state, kav::tools::HeadlessGl& gl, int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!gl.open() || !gl.target(width, height)) {
        state.SkipWithError("no GL context");
        return nullptr;
    }
    kav::Engine& engine = kav::create_engine();
    if (!engine.renderer.init()) {
        state.SkipWithError("renderer did not start");
        return nullptr;
    }
    return &engine;
}
