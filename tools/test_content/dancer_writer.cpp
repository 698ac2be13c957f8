/*
 * Serialises plain descriptions of models, links, camera keys, motions and skeletons into byte
 * vectors. Each maker appends its fields strictly in file order to a fresh vector, so a record's
 * position follows from the sizes written before it. Small helpers handle name fields and bone
 * records, the latter shared by motions and skeletons. The makers check nothing: indices and
 * counts go out as given.
 */
#include "tools/test_content/dancer_writer.h"

#include "tools/test_content/le_writer.h"

namespace kav::test_content {
namespace {

void put_floats(std::vector<uint8_t>& out, const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) put_le_float(out, values[i]);
}

// A name field of `size` bytes: the text, a zero byte that ends it, and noise after that.
void put_name(std::vector<uint8_t>& out, std::string_view text, size_t size) {
    // A text that fills the field leaves no room for the zero byte; without this branch the noise
    // length below would wrap around. A 4-letter name in 32 bytes takes 5 bytes, then 27 of noise.
    if (text.size() >= size) {
        put_padded(out, text, size);
        return;
    }
    put_padded(out, text, text.size() + 1);
    put_unread(out, size - text.size() - 1);
}

// 36 unread bytes, the six rest values, 4 unread bytes.
void put_bone_record(std::vector<uint8_t>& out, const std::array<float, 6>& rest) {
    put_unread(out, 36);
    put_floats(out, rest.data(), rest.size());
    put_unread(out, 4);
}

}  // namespace

std::vector<uint8_t> make_3dm(const ModelSpec& m) {
    std::vector<uint8_t> out;
    for (size_t count : {m.vertices.size(), m.uvs.size(), size_t{m.skipped_small}, size_t{m.skipped_large},
                         m.faces.size(), m.parts.size()}) {
        put_le32(out, static_cast<uint32_t>(count));
    }
    // Six counts take 24 bytes, so 36 of noise complete the 60 that model_faces_offset relies on.
    put_unread(out, kModelHeaderSize - out.size());
    for (const auto& v : m.vertices) put_floats(out, v.data(), 3);
    for (const auto& uv : m.uvs) {
        put_floats(out, uv.data(), 2);
        // Pads each pair to 12 bytes, the same stride as a vertex.
        put_unread(out, 4);
    }
    put_unread(out, 12 * size_t{m.skipped_small} + 40 * size_t{m.skipped_large});
    for (const ModelFace& face : m.faces) {
        for (uint32_t v : face.vertices) put_le32(out, v);
        for (uint32_t uv : face.uvs) put_le32(out, uv);
        put_unread(out, 12);
    }
    for (const ModelPart& part : m.parts) {
        put_le32(out, static_cast<uint32_t>(part.groups.size()));
        put_unread(out, 20);
        put_name(out, part.name, 64);
        for (const auto& [first, count] : part.groups) {
            put_unread(out, 64);
            put_le32(out, first);
            put_le32(out, count);
        }
    }
    return out;
}

std::vector<uint8_t> make_con(const std::vector<LinkSpec>& links, const std::vector<uint32_t>& shared) {
    std::vector<uint8_t> out;
    for (const LinkSpec& link : links) {
        // Records vary in length with their members: two members give 4 + 8 + 76 + 64 + 12 = 164
        // bytes. No record count is written.
        put_le32(out, static_cast<uint32_t>(link.members.size()));
        for (uint32_t m : link.members) put_le32(out, m);
        put_unread(out, 76);
        put_floats(out, link.matrix.data(), link.matrix.size());
        put_floats(out, link.pivot.data(), link.pivot.size());
    }
    put_le32(out, static_cast<uint32_t>(shared.size()));
    for (uint32_t s : shared) put_le32(out, s);
    return out;
}

std::vector<uint8_t> make_cam(const std::vector<std::array<float, 6>>& keys) {
    std::vector<uint8_t> out;
    // The count field holds at most 65535, so longer paths don't fit.
    put_le16(out, static_cast<uint32_t>(keys.size()));
    for (const auto& key : keys) put_floats(out, key.data(), key.size());
    return out;
}

std::vector<uint8_t> make_mcf(const MotionSpec& motion) {
    std::vector<uint8_t> out;
    const auto bones = static_cast<uint32_t>(motion.bones.size());
    put_le32(out, bones);
    put_le32(out, static_cast<uint32_t>(motion.frames.size()));
    put_le32(out, bones);
    for (const BoneSpec& bone : motion.bones) put_name(out, bone.name, 32);
    for (const BoneSpec& bone : motion.bones) put_name(out, bone.parent, 32);
    for (const BoneSpec& bone : motion.bones) put_bone_record(out, bone.rest);
    for (const auto& frame : motion.frames) {
        for (size_t j = 0; j < motion.bones.size(); ++j) {
            // Bones missing from a short frame get zeros and surplus entries are dropped, which
            // keeps every frame at 24 bytes per bone.
            const std::array<float, 6> values = j < frame.size() ? frame[j] : std::array<float, 6>{};
            put_floats(out, values.data(), values.size());
        }
    }
    return out;
}

std::vector<uint8_t> make_ski(const std::vector<std::array<float, 6>>& rest) {
    std::vector<uint8_t> out;
    // No count is stored; at 64 bytes a record, fifteen bones make 960 bytes.
    for (const auto& bone : rest) put_bone_record(out, bone);
    return out;
}

}  // namespace kav::test_content
