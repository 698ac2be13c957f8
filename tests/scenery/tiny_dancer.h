// The smallest dancer files that load: one textured square moved by one bone, twenty links, one
// camera key, and a one-bone clip under every name the clip sets play. Tests change one piece
// and build the files again.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scenery/dancer.h"
#include "tools/test_content/dancer_writer.h"

namespace kav::test {

inline std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct TinyDancer {
    test_content::ModelSpec model;
    std::vector<test_content::LinkSpec> links;
    std::vector<uint32_t> shared;
    std::vector<std::array<float, 6>> camera = {{0, 0, -10, 0, 0, 0}};
    std::string materials;
    test_content::MotionSpec motion;  // every clip's motion unless `clips` has its own
    std::map<std::string, test_content::MotionSpec> clips;
    std::map<std::string, std::vector<uint8_t>> extra;  // further files, or replacements, by name

    TinyDancer() {
        model.vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        model.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        model.faces = {{{0, 1, 2}, {0, 1, 2}}, {{0, 2, 3}, {0, 2, 3}}};
        model.parts = {{"BODY", {{0, 2}}}};
        links.resize(Dancer::kLinkCount);
        links[0].members = {0, 1, 2, 3};
        motion.bones = {{"root", "", {0, 0, 0, 0, 0, 0}}};
        motion.frames.assign(2, {{0, 0, 0, 0, 0, 0}});
    }

    DancerFiles files() const {
        DancerFiles files;
        files.model = as_text(test_content::make_3dm(model));
        files.links = as_text(test_content::make_con(links, shared));
        files.camera = as_text(test_content::make_cam(camera));
        files.materials = materials;
        for (const auto& set : Dancer::kSets) {
            for (const char* name : set) {
                const auto own = clips.find(name);
                files.others[std::string(name) + ".mcf"] = as_text(test_content::make_mcf(own != clips.end() ? own->second : motion));
            }
        }
        for (const auto& [name, bytes] : extra) files.others[name] = as_text(bytes);
        return files;
    }
};

}  // namespace kav::test
