#include "tools/test_content/flight_scene.h"

#include <cmath>
#include <numbers>

#include "tools/test_content/dancer_writer.h"

namespace kav::test_content {

using kav::Image;

namespace {

using Vec3 = std::array<float, 3>;
using Uv = std::array<float, 2>;

constexpr float kPi = std::numbers::pi_v<float>;

// The scene's axes: x across the path, y along it, z up; the ground at z = 0.
constexpr float kGroundHalfWidth = 16;
constexpr float kSkyHeight = 6;
constexpr float kGroundTile = 2;  // texture repeats, in scene units
constexpr float kSkyTile = 8;

// A gate: two pillars either side of the path and a lintel across, halfway along its model.
constexpr float kGateHalfSpan = 2.5f;
constexpr float kGateThickness = 0.6f;
constexpr float kGateHeight = 3.6f;

// The camera flies at a steady speed that keeps it inside model k while the engine draws models
// k, k + 1 and k + 2 ahead of it (about 25 camera frames per model).
constexpr float kCameraFramesPerModel = 25.4f;
constexpr float kEyeHeight = 1.5f;
constexpr float kLookAhead = 6;

constexpr std::array<Rgba, kFlightModels> kGateColours = {{
    {230, 50, 50, 255}, {240, 150, 30, 255}, {230, 220, 40, 255}, {60, 200, 80, 255},
    {40, 200, 220, 255}, {60, 90, 240, 255}, {170, 70, 230, 255}, {240, 90, 180, 255},
}};

// The gates' texture: a column per model, its upper half the gate's colour, the lower half a
// shade darker for the sides.
constexpr int kGateColumn = 8;

// Collects one model's triangles and parts.
class ModelBuilder {
public:
    void quad(const std::array<Vec3, 4>& corners, const std::array<Uv, 4>& uvs) {
        const auto v = static_cast<uint32_t>(spec_.vertices.size()), t = static_cast<uint32_t>(spec_.uvs.size());
        spec_.vertices.insert(spec_.vertices.end(), corners.begin(), corners.end());
        spec_.uvs.insert(spec_.uvs.end(), uvs.begin(), uvs.end());
        spec_.faces.push_back({{v, v + 1, v + 2}, {t, t + 1, t + 2}});
        spec_.faces.push_back({{v, v + 2, v + 3}, {t, t + 2, t + 3}});
    }

    // A box between two corners, its top lit and its sides in shade.
    void box(const Vec3& low, const Vec3& high, const Uv& top, const Uv& side) {
        const float x0 = low[0], y0 = low[1], z0 = low[2], x1 = high[0], y1 = high[1], z1 = high[2];
        const std::array<Uv, 4> lit = {top, top, top, top}, shaded = {side, side, side, side};
        quad({{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}, lit);
        quad({{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}, shaded);
        quad({{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}}, shaded);
        quad({{{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}}, shaded);
        quad({{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}}, shaded);
        quad({{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}}, shaded);
    }

    // Starts a face group; the faces added until the next group or part belong to it.
    void group() {
        close_group();
        spec_.parts.back().groups.push_back({faces(), 0});
    }
    void part(const std::string& material) {
        close_group();
        spec_.parts.push_back({material, {}});
        group();
    }

    ModelSpec finish() {
        close_group();
        return spec_;
    }
    ModelSpec& spec() { return spec_; }

private:
    uint32_t faces() const { return static_cast<uint32_t>(spec_.faces.size()); }
    void close_group() {
        if (spec_.parts.empty() || spec_.parts.back().groups.empty()) return;
        auto& [first, count] = spec_.parts.back().groups.back();
        count = faces() - first;
    }

    ModelSpec spec_;
};

// A flat quad at height z over x0..x1, y0..y1, its texture repeating every `tile` units.
void plane(ModelBuilder& model, float z, float x0, float x1, float y0, float y1, float tile) {
    model.quad({{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}},
               {{{x0 / tile, y0 / tile}, {x1 / tile, y0 / tile}, {x1 / tile, y1 / tile}, {x0 / tile, y1 / tile}}});
}

std::vector<uint8_t> flight_model(int k) {
    ModelBuilder model;
    const float y0 = static_cast<float>(k) * kFlightModelLength, y1 = y0 + kFlightModelLength;
    // Part materials are spelt in other letter cases than the material list's.
    model.part("Ground");
    plane(model, 0, -kGroundHalfWidth, kGroundHalfWidth, y0, y1, kGroundTile);
    model.part("SKY");
    plane(model, kSkyHeight, -kGroundHalfWidth, kGroundHalfWidth, y0, y1, kSkyTile);
    // The gate in two groups: the pillars, then the lintel.
    model.part("GATES");
    const float u = (static_cast<float>(k) + 0.5f) / kFlightModels;
    const Uv top = {u, 0.25f}, side = {u, 0.75f};
    const float g0 = (y0 + y1 - kGateThickness) / 2, g1 = g0 + kGateThickness;
    for (float x : {-kGateHalfSpan, kGateHalfSpan}) {
        model.box({x - kGateThickness / 2, g0, 0}, {x + kGateThickness / 2, g1, kGateHeight}, top, side);
    }
    model.group();
    const float reach = kGateHalfSpan + kGateThickness / 2;
    model.box({-reach, g0, kGateHeight}, {reach, g1, kGateHeight + kGateThickness}, top, side);
    // Some models carry the records the conversion skips, to move the faces and parts along.
    model.spec().skipped_small = static_cast<uint32_t>(k % 2);
    model.spec().skipped_large = static_cast<uint32_t>(k % 3 == 0);
    return make_3dm(model.finish());
}

std::vector<uint8_t> flight_camera() {
    std::vector<std::array<float, 6>> keys;
    for (int i = 0; i < kFlightCameraFrames; ++i) {
        const float along = static_cast<float>(i) * kFlightModelLength / kCameraFramesPerModel;
        const float turn = 2 * kPi * static_cast<float>(i) / kFlightCameraFrames;
        const std::array<float, 6> key = {0.8f * std::sin(turn), along, kEyeHeight + 0.3f * std::sin(2 * turn),
                                          0.4f * std::sin(turn + 0.5f), along + kLookAhead, 1.0f};
        std::array<float, 6> stored{};
        for (size_t v = 0; v < key.size(); ++v) stored[v] = key[v] / kFlightScale;
        keys.push_back(stored);
    }
    return make_cam(keys);
}

Image ground_texture() {
    Image ground = blank_picture(64, 64, 3, {70, 140, 60, 255});
    fill_rect(ground, 0, 0, 32, 32, {50, 110, 45, 255});
    fill_rect(ground, 32, 32, 32, 32, {50, 110, 45, 255});
    fill_rect(ground, 0, 0, 64, 2, {150, 200, 120, 255});
    fill_rect(ground, 0, 0, 2, 64, {150, 200, 120, 255});
    return ground;
}

Image sky_texture() {
    Image sky = blank_picture(64, 64, 3, {80, 130, 210, 255});
    constexpr std::array<std::array<int, 4>, 4> kClouds = {
        {{4, 6, 22, 8}, {10, 2, 10, 16}, {38, 36, 20, 7}, {42, 31, 9, 16}}};
    for (const auto& [x, y, w, h] : kClouds) fill_rect(sky, x, y, w, h, {235, 240, 250, 255});
    return sky;
}

Image gate_texture() {
    Image gates = blank_picture(kGateColumn * kFlightModels, 16, 3, {0, 0, 0, 255});
    for (int k = 0; k < kFlightModels; ++k) {
        const Rgba lit = kGateColours[static_cast<size_t>(k)];
        const Rgba shade = {uint8_t(lit[0] * 7 / 10), uint8_t(lit[1] * 7 / 10), uint8_t(lit[2] * 7 / 10), 255};
        fill_rect(gates, k * kGateColumn, 0, kGateColumn, 8, lit);
        fill_rect(gates, k * kGateColumn, 8, kGateColumn, 8, shade);
    }
    return gates;
}

}  // namespace

Rgba flight_gate_colour(int model) { return kGateColours[static_cast<size_t>(model % kFlightModels)]; }

FlightScene flight_scene() {
    FlightScene scene;
    for (int k = 0; k < kFlightModels; ++k) scene.models.push_back(flight_model(k));
    scene.camera = flight_camera();
    // The heading, then texture file and material; the last line names "sky" again and is ignored.
    scene.materials = "TEXTURE MATERIAL\nFGROUND.PTX ground\nFSKY.PTX Sky\nFGATES.PTX gates  flat\nFSTARS.PTX SKY\n";
    scene.textures["fground"] = ground_texture();
    scene.textures["fsky"] = sky_texture();
    scene.textures["fgates"] = gate_texture();
    return scene;
}

}  // namespace kav::test_content
