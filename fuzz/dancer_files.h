// The plumbing of the dancer's targets: the synthetic figure's files with one of them replaced by
// the fuzzer's bytes, loaded, and when they load, danced one frame into a song of every clip set and drawn.
#pragma once

#include <string>
#include <utility>

#include "render/draw_list.h"
#include "scenery/dancer.h"
#include "scenery/dancer_lights.h"
#include "tools/test_content/dancer_figure.h"

namespace kav::fuzz {

// The small synthetic figure's files, kept for the whole run; each input swaps one of them in and
// out, so that no execution copies the figure. Every input loads every clip and the camera file, and
// reading the full figure's took most of each execution.
inline DancerFiles& figure_files() {
    static DancerFiles files = [] {
        const test_content::DancerFigure figure = test_content::dancer_figure(test_content::FigureSize::kSmall);
        DancerFiles out;
        for (const auto& [name, bytes] : figure.files) out.store(name, std::string(bytes.begin(), bytes.end()));
        out.store("kav.mtl", figure.materials);
        return out;
    }();
    return files;
}

// Loads the figure with the named file replaced; a dancer that loads dances a frame in each set.
inline void load_and_dance(std::string_view name, std::string_view bytes) {
    DancerFiles& files = figure_files();
    std::string& slot = files.slot(name);
    std::string original = std::exchange(slot, std::string(bytes));
    std::optional<Dancer> dancer = Dancer::load(files);
    slot = std::move(original);
    if (!dancer) return;
    DancerLights lights;
    DrawList list;
    for (int set = 0; set < Dancer::kSetCount; ++set) {
        dancer->begin_song(set);
        dancer->frame();
        list.clear();
        dancer->draw(list, lights);
    }
}

}  // namespace kav::fuzz
