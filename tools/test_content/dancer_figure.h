// The synthetic dancer: a small figure, eight stage units tall, of fifteen boxes (head, chest, hips, arms, hands, legs and
// shoes) skinned to fifteen bones, with a clip for every name the clip sets use, a skeleton file
// for each, a camera path file long enough for all thirty camera paths, the material table and
// the textures of the figure and its stage lights. Everything is our own procedural content.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/image.h"
#include "tools/test_content/dancer_writer.h"
#include "tools/test_content/pictures.h"

namespace kav::test_content {

struct DancerFigure {
    // The files by the names the library gives them: "rage.3dm", "rage.con", "nonstop.cam",
    // and "b17.mcf", "b17.ski" ... for every clip.
    std::map<std::string, std::vector<uint8_t>> files;
    std::string materials;  // kav.mtl
    // Texture key -> picture: the figure's "skin01", "shirt01" and "pants", and the lights'
    // "nonspot" and "nonlight".
    std::map<std::string, kav::Image> textures;
};

enum class FigureSize {
    kFull,   // clips of five to seven seconds, camera paths of ten to twenty seconds
    kSmall,  // clips of 16 file frames and camera paths of 8 keys, for callers that load the
             // figure many times (the fuzz targets)
};

// The same figure on every call of a size.
DancerFigure dancer_figure(FigureSize size = FigureSize::kFull);

// The figure's clip names: every clip the seven clip sets play.
const std::vector<std::string>& dancer_clip_names();

// Colours that tell the figure apart on screen: the shirt and the trousers.
constexpr Rgba kShirtColour = {240, 110, 20, 255};
constexpr Rgba kTrouserColour = {50, 70, 190, 255};


}  // namespace kav::test_content
