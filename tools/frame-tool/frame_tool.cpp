// frame-tool: renders frames of a play through the engine's OpenGL renderer without a display
// and writes them as PNG files.
//
//   frame-tool [--time MS[,MS...]] [--size WxH] [--wide] [--double] [--dancer] [--flight]
//              [--scene FILE] [--stage N] [--modifiers1 N] [--modifiers2 N] [--chart FILE]
//              [--bga FILE] [--view FILE] [--visual-offset MS] --out FILE
//
// Without --chart and --bga it plays a synthetic two-player chart over a synthetic background;
// every picture comes from the synthetic library. With --dancer the synthetic dancer dances in
// the background's place; with --scene the play flies through the scene document FILE instead,
// with --flight through the synthetic flight. With several moments (in rising order) the
// play runs on from one to the next, and "%d" in the --out name becomes each moment's
// milliseconds ("frame-%d.png"). --visual-offset draws the play with that visual offset.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "extract/png.h"
#include "include/kav.h"
#include "tools/frame-tool/headless_gl.h"
#include "tools/frame-tool/staged_play.h"
#include "tools/frame-tool/synthetic_library.h"

namespace {

std::optional<std::string> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Milliseconds separated by commas, in rising order.
bool parse_times(const char* text, std::vector<double>& times) {
    while (true) {
        char* end = nullptr;
        const double ms = std::strtod(text, &end);
        if (end == text || (!times.empty() && ms < times.back())) return false;
        times.push_back(ms);
        if (*end == '\0') return true;
        if (*end != ',') return false;
        text = end + 1;
    }
}

int fail(const char* message, const std::string& detail = {}) {
    std::fprintf(stderr, "frame-tool: %s%s%s\n", message, detail.empty() ? "" : ": ", detail.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> times;
    int width = 1280, height = 720;
    bool wide = false;
    int visual_offset_ms = 0;
    const char* out = nullptr;
    kav::tools::PlaySetup setup;
    std::string scene;  // the flight's scene document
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
        else if (arg == "--dancer") setup.dancer = true;
        else if (arg == "--flight") setup.flight = true, scene = kav::tools::synthetic_scene_document();
        else if (!value) return fail("missing value after", arg);
        else if (arg == "--time") {
            if (!parse_times(value, times)) return fail("bad times", value);
            ++i;
        }
        else if (arg == "--size") {
            if (std::sscanf(value, "%dx%d", &width, &height) != 2 || width < 1 || height < 1) return fail("bad size", value);
            ++i;
        } else if (arg == "--stage") setup.stage = std::atoi(value), ++i;
        else if (arg == "--visual-offset") visual_offset_ms = std::atoi(value), ++i;
        else if (arg == "--modifiers1") setup.modifiers1 = static_cast<int>(std::strtol(value, nullptr, 0)), ++i;
        else if (arg == "--modifiers2") setup.modifiers2 = static_cast<int>(std::strtol(value, nullptr, 0)), ++i;
        else if (arg == "--out") out = value, ++i;
        else if (arg == "--chart") { if (!file(setup.chart)) return fail("cannot read", value); }
        else if (arg == "--bga") { if (!file(setup.song_bga)) return fail("cannot read", value); }
        else if (arg == "--view") { if (!file(setup.view_bga)) return fail("cannot read", value); }
        else if (arg == "--scene") {
            if (!file(scene)) return fail("cannot read", value);
            setup.flight = true;
        }
        else return fail("unknown argument", arg);
    }
    if (!out) return fail("no --out file given");
    if (times.empty()) times.push_back(0);
    const std::string pattern = out;
    const size_t slot = pattern.find("%d");
    if (times.size() > 1 && slot == std::string::npos) return fail("several moments need \"%d\" in the --out name");

    kav::tools::HeadlessGl gl;
    if (!gl.open()) return fail("no OpenGL context", gl.error);
    if (!gl.target(width, height)) return fail("no framebuffer", gl.error);
    if (!kav_engine_start()) return fail("the engine did not start");
    kav_set_wide(wide ? 1 : 0);
    kav_set_visual_offset(visual_offset_ms);
    if (setup.dancer && !kav::tools::load_synthetic_dancer()) return fail("the synthetic dancer did not load");
    if (setup.flight && !kav::tools::load_flight(scene)) return fail("the scene document was refused");
    if (!kav::tools::begin_play(setup)) {
        return fail("the play did not start", kav_missing());
    }
    if (kav_missing()[0]) std::fprintf(stderr, "frame-tool: missing assets: %s\n", kav_missing());
    kav::tools::PlayClock clock;
    for (double ms : times) {
        clock.run_until(ms, width, height);
        std::string path = pattern;
        if (slot != std::string::npos) path.replace(slot, 2, std::to_string(static_cast<long long>(ms)));
        const std::vector<uint8_t> png = kav::extract::encode_png(width, height, 4, gl.read_pixels(width, height));
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return fail("cannot write", path);
        const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
        if (std::fclose(file) != 0 || !written) return fail("cannot write", path);
    }
    return 0;
}
