// Reading the dancer's files: the model (rage.3dm), the material names (kav.mtl), the links
// (rage.con), the camera keys (nonstop.cam), and the motion (.mcf) and skeleton (.ski) files of
// the clips. All numbers are little-endian; every count is checked against the file's length
// before anything is read.
#include <map>
#include <string>

#include "documents/ascii.h"
#include "documents/byte_order.h"
#include "documents/model_file.h"
#include "scenery/dancer.h"

namespace kav {
namespace {

// A file's bytes. Values beyond the end read as 0; callers check sizes first wherever a value
// beyond the end would refuse the file.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}

    uint64_t size() const { return data_.size(); }
    std::span<const uint8_t> span() const { return {at(0), data_.size()}; }
    // The offset is tested first, so the subtraction cannot wrap, whereas adding offset and length
    // could. With 10 bytes, offset 8 and length 4 the test is 4 <= 2, and the read is refused.
    bool fits(uint64_t offset, uint64_t length) const { return offset <= size() && length <= size() - offset; }
    uint32_t u32(uint64_t offset) const { return fits(offset, 4) ? read_le32(at(offset)) : 0; }
    uint16_t u16(uint64_t offset) const { return fits(offset, 2) ? read_le16(at(offset)) : 0; }
    float f32(uint64_t offset) const { return fits(offset, 4) ? read_le_float(at(offset)) : 0.0f; }
    // Text up to the first zero byte, at most `length` bytes.
    std::string text(uint64_t offset, uint64_t length) const {
        // A field that runs past the end gives an empty string, not the part of it that is there.
        if (!fits(offset, length)) return {};
        std::string_view field = data_.substr(offset, length);
        // With no zero byte in the field, find returns npos and substr keeps the whole field, so a
        // name that fills its field needs no terminator.
        return std::string(field.substr(0, field.find('\0')));
    }

private:
    const uint8_t* at(uint64_t offset) const { return reinterpret_cast<const uint8_t*>(data_.data()) + offset; }
    std::string_view data_;
};

using namespace model_file;
// Each face listed at most this many times on average across a part's groups.
constexpr uint64_t kMaxFaceUses = 16;

// Link file.
constexpr uint32_t kMaxLinkVertices = 200;
// 76 ignored bytes + 64 of matrix + 12 of pivot = 152; the two offsets below must move with this
// layout.
constexpr uint64_t kLinkTail = 152;   // 76 ignored bytes, a 4x4 matrix, the pivot
constexpr uint64_t kLinkMatrixOffset = 76;
constexpr uint64_t kLinkPivotOffset = 140;

// Motion and skeleton files.
constexpr uint64_t kMotionHeader = 12;
constexpr uint64_t kBoneName = 32;
constexpr uint64_t kBoneRecord = 64;
// Six floats from byte 36 end at byte 60, so the last 4 bytes of a 64-byte record are not read.
constexpr uint64_t kBoneRestOffset = 36;   // x, y, z, rx, ry, rz follow the ignored bytes
constexpr uint64_t kBoneRestEnd = 60;
constexpr uint64_t kFrameRecord = 24;

// Fills the vertices, uvs and parts by walking the sections that model_layout locates. A false
// return can leave the dancer half filled; load then drops it whole.
bool read_model(const Bytes& file, const std::map<std::string, std::string>& materials, Dancer& dancer) {
    const std::optional<ModelLayout> layout = model_layout(file.span());
    if (!layout) return false;
    const uint64_t v = layout->vertices, t = layout->uvs, f = layout->faces, p = layout->parts;
    const uint64_t vertices_at = kHeader, uvs_at = layout->uvs_at, faces_at = layout->faces_at, parts_at = layout->parts_at;

    dancer.vertices.resize(v);
    for (uint64_t i = 0; i < v; ++i) {
        const uint64_t at = vertices_at + kVertexRecord * i;
        dancer.vertices[i] = {file.f32(at), file.f32(at + 4), file.f32(at + 8)};
    }
    dancer.uvs.resize(t);
    for (uint64_t i = 0; i < t; ++i) {
        const uint64_t at = uvs_at + kUvRecord * i;
        dancer.uvs[i] = {file.f32(at), file.f32(at + 4)};
    }
    // Six indices a face: three into the vertices, then three into the uvs. They are all checked
    // here, before any part copies a face, so the copies need no check of their own.
    std::vector<std::array<uint32_t, 6>> faces(f);
    for (uint64_t i = 0; i < f; ++i) {
        for (uint64_t corner = 0; corner < 6; ++corner) faces[i][corner] = file.u32(faces_at + kFaceRecord * i + 4 * corner);
        for (int corner = 0; corner < 3; ++corner) {
            if (faces[i][corner] >= v || faces[i][3 + corner] >= t) return false;
        }
    }

    // A face may serve several groups and parts, but groups naming the same faces over and over
    // would multiply the model: together they may list each face kMaxFaceUses times on average.
    const uint64_t listable = kMaxFaceUses * f;
    uint64_t listed = 0;
    // Parts vary in length with their group count, so their position is carried along instead of
    // computed from the part number.
    uint64_t at = parts_at;
    for (uint64_t part = 0; part < p; ++part) {
        if (!file.fits(at, kPartHeader)) return false;
        const uint64_t groups = file.u32(at);
        const std::string name = lower_ascii(file.text(at + kPartNameOffset, kPartName));
        at += kPartHeader;
        if (!file.fits(at, kFaceGroup * groups)) return false;
        Dancer::Part& out = dancer.parts.emplace_back();
        const auto material = materials.find(name);
        // A part whose name is not in the material list uses its own lower-cased name as the
        // texture name.
        out.texture_name = material != materials.end() ? material->second : name;
        for (uint64_t g = 0; g < groups; ++g, at += kFaceGroup) {
            const uint64_t first = file.u32(at + kFaceGroupFirst), count = file.u32(at + kFaceGroupFirst + 4);
            // Both values are 32-bit numbers held in 64 bits, so the sum cannot wrap, and listed
            // never passes listable, so the difference cannot either. With 100 faces listable is
            // 1600; once 1550 are listed, a group of 60 is refused because only 50 remain.
            if (first + count > f || count > listable - listed) return false;
            listed += count;
            out.faces.insert(out.faces.end(), faces.begin() + static_cast<std::ptrdiff_t>(first),
                             faces.begin() + static_cast<std::ptrdiff_t>(first + count));
        }
    }
    return true;
}

// Material name -> texture name, from every line after the first that has two words.
std::map<std::string, std::string> read_materials(std::string_view text) {
    std::map<std::string, std::string> materials;
    // emplace leaves an existing key alone, so the first entry for a material wins over later ones
    // of the same name.
    for (auto& [material, texture] : material_list(text)) materials.emplace(std::move(material), std::move(texture));
    return materials;
}

// Reads `count` vertex indices at `at`, each below `limit`.
bool read_indices(const Bytes& file, uint64_t at, uint64_t count, uint64_t limit, std::vector<uint32_t>& out) {
    // The length is checked before the resize, so a count larger than the file allocates nothing.
    if (!file.fits(at, 4 * count)) return false;
    out.resize(count);
    for (uint64_t i = 0; i < count; ++i) {
        out[i] = file.u32(at + 4 * i);
        // pose_and_bend indexes the vertices with these values unchecked and relies on this
        // refusal.
        if (out[i] >= limit) return false;
    }
    return true;
}

// Must run after read_model, since the vertex count is the limit for every index. Each link takes
// 4 + 4n + 152 bytes, so one with 10 members is 196 bytes long; after the last link comes the
// counted list of shared vertices, which may be empty.
bool read_links(const Bytes& file, Dancer& dancer) {
    const uint64_t vertex_count = dancer.vertices.size();
    uint64_t at = 0;
    dancer.links.resize(Dancer::kLinkCount);
    for (Dancer::Link& link : dancer.links) {
        if (!file.fits(at, 4)) return false;
        const uint32_t n = file.u32(at);
        if (n > kMaxLinkVertices || !read_indices(file, at + 4, n, vertex_count, link.members)) return false;
        at += 4 + 4 * uint64_t{n};
        if (!file.fits(at, kLinkTail)) return false;
        for (uint64_t i = 0; i < 16; ++i) link.matrix[i] = file.f32(at + kLinkMatrixOffset + 4 * i);
        for (uint64_t i = 0; i < 3; ++i) link.pivot[i] = file.f32(at + kLinkPivotOffset + 4 * i);
        at += kLinkTail;
    }
    if (!file.fits(at, 4)) return false;
    const uint32_t m = file.u32(at);
    return m <= kMaxLinkVertices && read_indices(file, at + 4, m, vertex_count, dancer.shared);
}

bool read_camera(const Bytes& file, Dancer& dancer) {
    if (file.size() < kCameraCount) return false;
    const uint64_t k = file.u16(0);
    // At least one key is required. Bytes after the last key are tolerated, as only a file that is
    // too short is refused.
    if (k == 0 || file.size() < kCameraCount + kCameraKey * k) return false;
    dancer.camera_keys.resize(k);
    for (uint64_t i = 0; i < k; ++i) {
        for (uint64_t value = 0; value < 6; ++value) dancer.camera_keys[i][value] = file.f32(kCameraCount + kCameraKey * i + 4 * value);
    }
    return true;
}

void read_rest(const Bytes& file, uint64_t record_at, Dancer::Bone& bone) {
    const uint64_t at = record_at + kBoneRestOffset;
    bone.rest = {file.f32(at), file.f32(at + 4), file.f32(at + 8)};
    bone.rest_rotation = {file.f32(at + 12), file.f32(at + 16), file.f32(at + 20)};
}

// The sections follow one another: header, bone names, parent names, bone records, frames. For 2
// bones the parent names start at 12 + 64 = 76, the records at 140 and the frames at 268.
std::optional<Dancer::Clip> read_motion(const Bytes& file) {
    const uint64_t b = file.u32(0), n = file.u32(4);
    // The bone count is stored at bytes 0 and 8 and both must agree. An empty file reads as 0
    // bones and is refused here too.
    if (b < 1 || b > Dancer::kMaxBones || file.u32(8) != b) return std::nullopt;
    const uint64_t parents_at = kMotionHeader + kBoneName * b;
    const uint64_t records_at = parents_at + kBoneName * b;
    const uint64_t frames_at = records_at + kBoneRecord * b;
    if (file.size() < frames_at + kFrameRecord * n * b) return std::nullopt;

    Dancer::Clip clip;
    clip.bones.resize(b);
    std::vector<std::string> parent_names(b);
    for (uint64_t j = 0; j < b; ++j) {
        clip.bone_names.push_back(file.text(kMotionHeader + kBoneName * j, kBoneName));
        parent_names[j] = file.text(parents_at + kBoneName * j, kBoneName);
        read_rest(file, records_at + kBoneRecord * j, clip.bones[j]);
    }
    // Parents are stored by name, so this pass has to wait until all bone names are read. A bone
    // never becomes its own parent; if several others carry the name, the last one wins, and with
    // no match the parent keeps its default.
    for (uint64_t j = 0; j < b; ++j) {
        for (uint64_t other = 0; other < b; ++other) {
            if (other != j && clip.bone_names[other] == parent_names[j]) clip.bones[j].parent = static_cast<int32_t>(other);
        }
    }
    // Only every second frame of the file is kept, and an odd last one is dropped: 601 frames give
    // 300.
    clip.frame_count = static_cast<int32_t>(n / 2);
    clip.frames.resize(static_cast<uint64_t>(clip.frame_count) * b);
    for (uint64_t i = 0; i < static_cast<uint64_t>(clip.frame_count); ++i) {
        for (uint64_t j = 0; j < b; ++j) {
            // With 20 bones, kept frame 3 is file frame 6, so bone 5 is read from record 2 * 3 *
            // 20 + 5 = 125 and stored at 65.
            const uint64_t at = frames_at + kFrameRecord * (2 * i * b + j);
            for (uint64_t value = 0; value < 6; ++value) clip.frames[i * b + j][value] = file.f32(at + 4 * value);
        }
    }
    return clip;
}

// Replaces the rest values of the bones whose records the skeleton file holds in full.
void apply_skeleton(const Bytes& file, Dancer::Clip& clip) {
    for (uint64_t j = 0; j < clip.bones.size(); ++j) {
        // Stops at the first incomplete record; the bones from there on keep the motion file's
        // rest values. Byte 60 is enough, so 188 bytes serve three bones.
        if (file.size() < kBoneRecord * j + kBoneRestEnd) return;
        read_rest(file, kBoneRecord * j, clip.bones[j]);
    }
}

// Every clip named in kSets needs its .mcf file, while a missing .ski file just leaves the rest
// pose of the motion file.
bool read_clips(const std::map<std::string, std::string>& others, Dancer& dancer) {
    for (const auto& set : Dancer::kSets) {
        for (const char* name : set) {
            // Sets share clips, so one that is already loaded is not parsed again.
            if (dancer.clips.count(name)) continue;
            const auto motion = others.find(std::string(name) + ".mcf");
            if (motion == others.end()) return false;
            std::optional<Dancer::Clip> clip = read_motion(Bytes(motion->second));
            if (!clip) return false;
            const auto skeleton = others.find(std::string(name) + ".ski");
            if (skeleton != others.end()) apply_skeleton(Bytes(skeleton->second), *clip);
            dancer.clips.emplace(name, std::move(*clip));
        }
    }
    return true;
}

}  // namespace

// The four fixed names match exactly, case included. Any other name gets an entry in others,
// created empty on first use, which is where read_clips looks for the clip files.
std::string& DancerFiles::slot(std::string_view name) {
    if (name == "rage.3dm") return model;
    if (name == "rage.con") return links;
    if (name == "nonstop.cam") return camera;
    if (name == "kav.mtl") return materials;
    return others[std::string(name)];
}

void DancerFiles::store(std::string_view name, std::string bytes) { slot(name) = std::move(bytes); }

std::optional<Dancer> Dancer::load(const DancerFiles& files) {
    Dancer dancer;
    if (!read_model(Bytes(files.model), read_materials(files.materials), dancer)) return std::nullopt;
    if (!read_links(Bytes(files.links), dancer)) return std::nullopt;
    if (!read_camera(Bytes(files.camera), dancer)) return std::nullopt;
    if (!read_clips(files.others, dancer)) return std::nullopt;
    // begin_song keeps pointers into clips, so it has to come after read_clips has filled them.
    dancer.begin_song(0);
    // Until the first frame is posed, the dancer shows the model's own vertex positions.
    dancer.posed = dancer.vertices;
    dancer.accumulated_.resize(dancer.vertices.size());
    return dancer;
}

}  // namespace kav
