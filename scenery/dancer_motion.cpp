// The dancer's choreography: which clip plays, when the camera cuts to another path, and the
// skinning that turns a clip frame into vertex positions.
#include <algorithm>
#include <cmath>

#include "scenery/dancer.h"
#include "scenery/matrix4.h"

namespace kav {
namespace {

// Ticks of a clip at which the camera cuts; the same clip has the same list in every set.
struct CutList {
    // Entries of ticks past count are zero, so a loop that ignored count would also cut at tick 0.
    int count;
    std::array<int32_t, 4> ticks;
};

constexpr std::array<std::array<CutList, 3>, Dancer::kSetCount> kCutTicks = {{
    {{{1, {1123}}, {4, {314, 646, 1015, 1381}}, {1, {2076}}}},
    {{{1, {1123}}, {1, {952}}, {4, {254, 520, 773, 1044}}}},
    {{{1, {2499}}, {1, {2118}}, {1, {1285}}}},
    {{{1, {1639}}, {1, {817}}, {1, {1200}}}},
    {{{1, {1474}}, {1, {947}}, {1, {1047}}}},
    {{{1, {1123}}, {1, {2076}}, {1, {947}}}},
    {{{1, {1474}}, {1, {672}}, {1, {946}}}},
}};

// The first camera key of each camera path.
constexpr std::array<int32_t, Dancer::kPlanCount> kPlanStart = {
    0,    301,  601,  901,  1201, 1501, 1801, 2101, 2401, 2701, 3001, 3301, 3601, 3901, 4201,
    4501, 5001, 5301, 5601, 5901, 6201, 6501, 6801, 7101, 7401, 8001, 8301, 8601, 8901, 9201};

// The camera's random choices: a linear congruential generator, 15 bits from the middle of its state.
constexpr uint32_t kRandomMultiplier = 1103515245u;
constexpr uint32_t kRandomIncrement = 12345u;
constexpr int kRandomShift = 16;
constexpr uint32_t kRandomMask = 0x7fff;

// Also ends the recursion when parent names form a loop.
constexpr int kMaxChainDepth = 32;  // a bone further from its root than this poses as nothing
constexpr float kSpinStep = 0.5f;   // degrees a frame
constexpr float kFullTurn = 360.0f;
// The clip offsets its bones unevenly: x at half, y in full, z at a fifth.
constexpr float kOffsetX = 0.5f, kOffsetY = 1.0f, kOffsetZ = 0.2f;

// bone_world returns a reference, so the zero matrix has to outlive the call.
constexpr Matrix4 kZero{};

Matrix4 translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

Matrix4 rotation_x(float degrees) {
    const float c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

Matrix4 rotation_y(float degrees) {
    const float c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

Matrix4 rotation_z(float degrees) {
    const float c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

}  // namespace

int Dancer::set_for_chart(std::string_view chart_name) {
    // Only the fourth character counts: '1' to '7' give sets 0 to 6, and a shorter name or any
    // other character gives set 0.
    if (chart_name.size() < 4 || chart_name[3] < '1' || chart_name[3] > '7') return 0;
    return chart_name[3] - '1';
}

// Looks up the set's clips and starts with its first. A clip that is not loaded becomes null,
// which clip_frames, frame and pose_and_bend each handle. The tick, spin and camera key are left
// as they are; power_on resets those.
void Dancer::begin_song(int song_set) {
    set = std::clamp(song_set, 0, kSetCount - 1);
    for (size_t k = 0; k < set_clips.size(); ++k) {
        const auto found = clips.find(kSets[static_cast<size_t>(set)][k]);
        set_clips[k] = found != clips.end() ? &found->second : nullptr;
    }
    clip = 0;
}

void Dancer::power_on() {
    clip = tick = clip_frame = plan = camera_key = 0;
    spin = 0.0f;
}

int Dancer::random() {
    seed = seed * kRandomMultiplier + kRandomIncrement;
    return static_cast<int>((seed >> kRandomShift) & kRandomMask);
}

void Dancer::cut_camera() {
    plan = random() % kPlanCount;
    // Each path starts at its own key: plan 5 jumps to key 1501, and frame then steps on from
    // there.
    camera_key = kPlanStart[static_cast<size_t>(plan)];
}

int Dancer::clip_frames(int k) const {
    const Clip* c = set_clips[static_cast<size_t>(std::clamp(k, 0, 2))];
    return c ? c->frame_count : 0;
}

const Dancer::Clip* Dancer::current_clip() const { return set_clips[static_cast<size_t>(std::clamp(clip, 0, 2))]; }

// Advances the dance by one tick: camera cuts for the current tick first, then the clip position,
// the pose, the camera key and the spin. The cut test must precede the increment, as the lists
// hold the tick before it.
void Dancer::frame() {
    const CutList& cuts = kCutTicks[static_cast<size_t>(std::clamp(set, 0, kSetCount - 1))][static_cast<size_t>(std::clamp(clip, 0, 2))];
    for (int i = 0; i < cuts.count; ++i) {
        if (cuts.ticks[static_cast<size_t>(i)] == tick) cut_camera();
    }
    ++tick;
    // Each clip frame lasts two ticks: ticks 6 and 7 both show frame 3.
    clip_frame = tick / 2;
    const Clip* playing = current_clip();
    // A missing clip counts as one frame long, so the dance moves on to the next clip instead of
    // stalling.
    const int32_t frames = playing ? playing->frame_count : 1;
    // A clip of 300 frames ends at tick 600, where 600 / 2 = 300 exceeds 299. The three clips of a
    // set then follow in a circle, with a camera cut at each change.
    if (clip_frame > frames - 1) {
        tick = 1;
        clip_frame = 1;
        clip = clip >= 2 ? 0 : clip + 1;
        cut_camera();
    }
    pose_and_bend();
    camera_key = camera_key >= static_cast<int32_t>(camera_keys.size()) ? 0 : camera_key + 1;
    spin += kSpinStep;
    if (spin > kFullTurn) spin = 0.0f;
}

// Computes a bone's world matrix as its parent's times its own, recursing up to the root. Results
// are cached in world_ with one bit per bone in world_done_, so a parent shared by many bones is
// computed once a frame. The bone index must stay below 32 for the shift.
const Dancer::Matrix4& Dancer::bone_world(const Clip& playing, int32_t frame_index, int32_t bone, int depth) {
    if (depth > kMaxChainDepth) return kZero;
    const uint32_t bit = 1u << bone;
    if (world_done_ & bit) return world_[static_cast<size_t>(bone)];
    const size_t bones = playing.bones.size();
    const Bone& b = playing.bones[static_cast<size_t>(bone)];
    const std::array<float, 6>& d = playing.frames[static_cast<size_t>(frame_index) * bones + static_cast<size_t>(bone)];
    // Read from right to left: rotation about x, then y, then z, then the move. The clip's values
    // are added to the rest pose, so rest x 10 with clip x 4 gives 10 + 0.5 * 4 = 12.
    const Matrix4 local =
        multiply(translation(b.rest[0] + kOffsetX * d[0], b.rest[1] + kOffsetY * d[1], b.rest[2] + kOffsetZ * d[2]),
                 multiply(rotation_z(b.rest_rotation[2] + d[5]),
                          multiply(rotation_y(b.rest_rotation[1] + d[4]), rotation_x(b.rest_rotation[0] + d[3]))));
    const Matrix4 world = b.parent >= 0 ? multiply(bone_world(playing, frame_index, b.parent, depth + 1), local) : local;
    world_[static_cast<size_t>(bone)] = world;
    world_done_ |= bit;
    return world_[static_cast<size_t>(bone)];
}

void Dancer::pose_and_bend() {
    const Clip* playing = current_clip();
    // With nothing to pose, posed keeps the positions it had.
    if (!playing || playing->frame_count <= 0 || links.empty()) return;
    const int32_t frame_index = std::clamp(clip_frame, 0, playing->frame_count - 1);
    // Without this reset bone_world would return matrices cached for an earlier frame.
    world_done_ = 0;
    // Vertices that belong to no link stay where the model has them.
    posed.assign(vertices.begin(), vertices.end());
    accumulated_.assign(vertices.size(), Vec3{});

    const size_t count = std::min(links.size(), playing->bones.size());
    for (size_t k = 0; k < count; ++k) {
        const Link& link = links[k];
        const std::array<float, 16>& m = link.matrix;
        const Matrix4& w = bone_world(*playing, frame_index, static_cast<int32_t>(k), 0);
        for (uint32_t member : link.members) {
            const Vec3& v = vertices[member];
            const float dx = v[0] - link.pivot[0], dy = v[1] - link.pivot[1], dz = v[2] - link.pivot[2];
            // The link matrix is applied by rows and without its fourth column, unlike the
            // column-major world matrix used below.
            const float qx = m[0] * dx + m[1] * dy + m[2] * dz;
            const float qy = m[4] * dx + m[5] * dy + m[6] * dz;
            const float qz = m[8] * dx + m[9] * dy + m[10] * dz;
            Vec3& out = posed[member];
            for (int axis = 0; axis < 3; ++axis) out[axis] = w[axis] * qx + w[4 + axis] * qy + w[8 + axis] * qz + w[12 + axis];
            // A vertex in several links is overwritten in posed by each of them, so the sum is
            // kept separately for the shared pass.
            Vec3& sum = accumulated_[member];
            for (int axis = 0; axis < 3; ++axis) sum[axis] += out[axis];
        }
    }
    // Runs after all links have added their share. Half the sum is the average for a vertex in two
    // links: x of 2 and 4 gives 6 * 0.5 = 3.
    for (uint32_t s : shared) {
        for (int axis = 0; axis < 3; ++axis) posed[s][axis] = accumulated_[s][axis] * 0.5f;
    }
}

}  // namespace kav
