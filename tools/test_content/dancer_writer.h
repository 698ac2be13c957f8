// The dancer's file formats for test discs: the model (.3dm), links (.con), camera keys (.cam),
// motions (.mcf) and skeletons (.ski), written from plain descriptions. The bytes the game does not
// read (header tails, paddings, record heads, name fields after their end) carry noise.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kav::test_content {

struct ModelFace {
    std::array<uint32_t, 3> vertices;  // corner by corner
    std::array<uint32_t, 3> uvs;
};

struct ModelPart {
    std::string name;  // up to 64 bytes
    std::vector<std::pair<uint32_t, uint32_t>> groups;  // first face, face count
};

struct ModelSpec {
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<float, 2>> uvs;
    std::vector<ModelFace> faces;
    std::vector<ModelPart> parts;
    uint32_t skipped_small = 0;  // records of the two blocks the game skips: 12 bytes each,
    uint32_t skipped_large = 0;  // and 40 bytes each
};

std::vector<uint8_t> make_3dm(const ModelSpec& model);

// Byte offsets inside a .3dm file, for tests that damage one.
constexpr size_t kModelHeaderSize = 60;
inline size_t model_faces_offset(const ModelSpec& m) {
    return kModelHeaderSize + 12 * (m.vertices.size() + m.uvs.size() + m.skipped_small) + 40 * m.skipped_large;
}

struct LinkSpec {
    std::vector<uint32_t> members;
    std::array<float, 16> matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // row by row
    std::array<float, 3> pivot{};
};

// Every given link record, then the shared list (the game reads exactly twenty records).
std::vector<uint8_t> make_con(const std::vector<LinkSpec>& links, const std::vector<uint32_t>& shared);

// Eye x, y, z and target x, y, z per key; the key count is written as 16 bits.
std::vector<uint8_t> make_cam(const std::vector<std::array<float, 6>>& keys);

struct BoneSpec {
    std::string name;    // up to 32 bytes
    std::string parent;  // the parent bone's name; a root names none, or itself
    std::array<float, 6> rest{};  // x, y, z relative to the parent, rotations about x, y, z (degrees)
};

struct MotionSpec {
    std::vector<BoneSpec> bones;
    // File frames at 60 a second, each dx, dy, dz, drx, dry, drz per bone.
    std::vector<std::vector<std::array<float, 6>>> frames;
};

std::vector<uint8_t> make_mcf(const MotionSpec& motion);

// The bones' rest values as a skeleton file.
std::vector<uint8_t> make_ski(const std::vector<std::array<float, 6>>& rest);

}  // namespace kav::test_content
