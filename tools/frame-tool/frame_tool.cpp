// frame-tool: renders one frame of a play through the engine's OpenGL renderer without a
// display and writes it as a PNG.
//
//   frame-tool [--time MS] [--size WxH] [--wide] [--double] [--stage N]
//              [--modifiers1 N] [--modifiers2 N] [--chart FILE] [--bga FILE] [--view FILE] --out FILE
//
// Without --chart and --bga it plays a synthetic two-player chart over a synthetic background;
// every picture comes from the synthetic library.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "engine/kav.h"
#include "extract/png.h"
#include "tools/frame-tool/headless_gl.h"
#include "tools/frame-tool/staged_play.h"
#include "tools/frame-tool/synthetic_library.h"

namespace {

std::optional<std::string> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int fail(const char* message, const std::string& detail = {}) {
    std::fprintf(stderr, "frame-tool: %s%s%s\n", message, detail.empty() ? "" : ": ", detail.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    double time_ms = 0;
    int width = 1280, height = 720;
    bool wide = false;
    const char* out = nullptr;
    kav::tools::PlaySetup setup;
    setup.chart = kav::tools::synthetic_chart(64);
    setup.song_bga = kav::tools::synthetic_song_bga();

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto file = [&](std::string& into) {
            std::optional<std::string> text = value ? read_file(value) : std::nullopt;
            if (text) into = std::move(*text);
            ++i;
            return text.has_value();
        };
        if (arg == "--wide") wide = true;
        else if (arg == "--double") setup.double_play = true;
        else if (!value) return fail("missing value after", arg);
        else if (arg == "--time") time_ms = std::atof(value), ++i;
        else if (arg == "--size") {
            if (std::sscanf(value, "%dx%d", &width, &height) != 2 || width < 1 || height < 1) return fail("bad size", value);
            ++i;
        } else if (arg == "--stage") setup.stage = std::atoi(value), ++i;
        else if (arg == "--modifiers1") setup.modifiers1 = static_cast<int>(std::strtol(value, nullptr, 0)), ++i;
        else if (arg == "--modifiers2") setup.modifiers2 = static_cast<int>(std::strtol(value, nullptr, 0)), ++i;
        else if (arg == "--out") out = value, ++i;
        else if (arg == "--chart") { if (!file(setup.chart)) return fail("cannot read", value); }
        else if (arg == "--bga") { if (!file(setup.song_bga)) return fail("cannot read", value); }
        else if (arg == "--view") { if (!file(setup.view_bga)) return fail("cannot read", value); }
        else return fail("unknown argument", arg);
    }
    if (!out) return fail("no --out file given");

    kav::tools::HeadlessGl gl;
    if (!gl.open()) return fail("no OpenGL context", gl.error);
    if (!gl.target(width, height)) return fail("no framebuffer", gl.error);
    if (!kav_engine_start()) return fail("the engine did not start");
    kav_set_wide(wide ? 1 : 0);
    if (!kav::tools::begin_play(setup)) {
        return fail("the play did not start", kav_missing());
    }
    if (kav_missing()[0]) std::fprintf(stderr, "frame-tool: missing assets: %s\n", kav_missing());
    kav::tools::run_play_until(time_ms, width, height);

    const std::vector<uint8_t> png = kav::extract::encode_png(width, height, 4, gl.read_pixels(width, height));
    std::FILE* file = std::fopen(out, "wb");
    if (!file) return fail("cannot write", out);
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (std::fclose(file) != 0 || !written) return fail("cannot write", out);
    return 0;
}
