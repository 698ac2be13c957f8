// The synthetic flight: a five-second camera path low over a chequered ground, under a cloudy
// sky, through a row of gates, one gate of its own colour per model. Its raw files are in the
// disc's formats (models as .3dm, the path as .cam, a material list), ready for the scene
// conversion; everything is our own procedural content.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/image.h"
#include "tools/test_content/pictures.h"

namespace kav::test_content {

struct FlightScene {
    std::vector<std::vector<uint8_t>> models;  // FLIGHT01.3DM ... in order
    std::vector<uint8_t> camera;               // FLIGHT.CAM, in units of 1 / kFlightScale
    std::string materials;                     // FLIGHT.MTL
    // Texture key -> picture: the ground, the sky and the gates' colours.
    std::map<std::string, kav::Image> textures;
};

constexpr int kFlightModels = 8;
constexpr int kFlightCameraFrames = 150;  // five seconds at 30 camera frames a second
constexpr float kFlightScale = 0.25f;     // the camera file's units per scene unit, inverted
constexpr float kFlightModelLength = 5;   // each model is a stretch of the path this long

// The same scene on every call.
FlightScene flight_scene();

// The colour of model k's gate.
Rgba flight_gate_colour(int model);

}  // namespace kav::test_content
