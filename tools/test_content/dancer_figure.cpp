#include "tools/test_content/dancer_figure.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace kav::test_content {

using kav::Image;

namespace {

using Vec3 = std::array<float, 3>;

constexpr float kPi = std::numbers::pi_v<float>;

// Bones, in clip order; link k moves the vertices of bone k's boxes.
enum Bone {
    kHips, kChest, kHead, kLeftUpperArm, kLeftForearm, kRightUpperArm, kRightForearm, kLeftThigh, kLeftShin,
    kRightThigh, kRightShin, kLeftHand, kRightHand, kLeftFoot, kRightFoot, kBoneCount
};

struct BonePlace {
    const char* name;
    int parent;  // -1: a root, which names itself as its parent
    Vec3 joint;  // where it turns, in model space (y up, the floor at y = -8.5, facing -z)
};

constexpr BonePlace kBones[kBoneCount] = {
    {"hips", -1, {0, -3.6f, 0}},
    {"chest", kHips, {0, -3.0f, 0}},
    {"head", kChest, {0, 0.5f, 0}},
    {"l_upper_arm", kChest, {1.6f, 0.2f, 0}},
    {"l_forearm", kLeftUpperArm, {1.6f, -2.1f, 0}},
    {"r_upper_arm", kChest, {-1.6f, 0.2f, 0}},
    {"r_forearm", kRightUpperArm, {-1.6f, -2.1f, 0}},
    {"l_thigh", kHips, {0.6f, -3.9f, 0}},
    {"l_shin", kLeftThigh, {0.6f, -6.2f, 0}},
    {"r_thigh", kHips, {-0.6f, -3.9f, 0}},
    {"r_shin", kRightThigh, {-0.6f, -6.2f, 0}},
    {"l_hand", kLeftForearm, {1.6f, -4.0f, 0}},
    {"r_hand", kRightForearm, {-1.6f, -4.0f, 0}},
    {"l_foot", kLeftShin, {0.6f, -8.0f, 0}},
    {"r_foot", kRightShin, {-0.6f, -8.0f, 0}},
};

// The figure is laid out full size below and shrunk about the floor, so that the camera paths
// keep all of it in view.
constexpr float kFloor = -8.5f;
constexpr float kScale = 0.75f;

Vec3 shrunk(const Vec3& v) { return {v[0] * kScale, kFloor + (v[1] - kFloor) * kScale, v[2] * kScale}; }

Vec3 joint_of(int bone) { return shrunk(kBones[bone].joint); }

// Parts of the model, each with its texture's regions.
enum Part { kSkin, kShirt, kTrousers, kPartCount };
constexpr const char* kPartNames[kPartCount] = {"SKIN", "SHIRT", "Pants"};

struct UvRect {
    float u0, v0, u1, v1;
};

// Regions of a 128 x 128 texture, a texel inside their edges.
constexpr UvRect kLeftHalf = {0.01f, 0.01f, 0.49f, 0.99f};
constexpr UvRect kRightTop = {0.51f, 0.01f, 0.99f, 0.49f};
constexpr UvRect kRightBottom = {0.51f, 0.51f, 0.99f, 0.99f};

struct Skin {
    Part part;
    UvRect front, other, caps;
};

constexpr Skin kFace = {kSkin, kLeftHalf, kRightTop, kRightTop};        // the face, hair around
constexpr Skin kBareSkin = {kSkin, kRightBottom, kRightBottom, kRightBottom};
constexpr Skin kShirtFront = {kShirt, kLeftHalf, kRightBottom, kRightBottom};
constexpr Skin kSleeve = {kShirt, kRightBottom, kRightBottom, kRightBottom};
constexpr Skin kTrouserTop = {kTrousers, kLeftHalf, kRightTop, kRightTop};
constexpr Skin kTrouserLeg = {kTrousers, kRightTop, kRightTop, kRightTop};
constexpr Skin kShoe = {kTrousers, kRightBottom, kRightBottom, kRightBottom};

class FigureBuilder {
public:
    // Four vertices around a centre at one height: (-x, -z), (+x, -z), (+x, +z), (-x, +z).
    uint32_t ring(Vec3 centre, float half_x, float half_z) {
        const auto first = static_cast<uint32_t>(model_.vertices.size());
        constexpr std::array<std::array<float, 2>, 4> kCorners = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
        for (const auto& [sx, sz] : kCorners) model_.vertices.push_back(shrunk({centre[0] + sx * half_x, centre[1], centre[2] + sz * half_z}));
        return first;
    }

    // A box between two rings, every face wound counter-clockwise as seen from outside.
    void box(Bone bone, uint32_t bottom, uint32_t top, const Skin& skin) {
        std::vector<ModelFace>& faces = faces_[skin.part];
        const uint32_t first_face = static_cast<uint32_t>(faces.size());
        Vec3 centre{};
        for (uint32_t ring_first : {bottom, top}) {
            for (uint32_t i = 0; i < 4; ++i) {
                for (int a = 0; a < 3; ++a) centre[a] += model_.vertices[ring_first + i][a] / 8.0f;
                members_[bone].insert(ring_first + i);
            }
        }
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t next = (i + 1) % 4;
            quad(faces, centre, {bottom + i, bottom + next, top + next, top + i}, i == 0 ? skin.front : skin.other, true);
        }
        quad(faces, centre, {bottom, bottom + 1, bottom + 2, bottom + 3}, skin.caps, false);
        quad(faces, centre, {top, top + 1, top + 2, top + 3}, skin.caps, false);
        groups_[skin.part].push_back({first_face, static_cast<uint32_t>(faces.size()) - first_face});
    }

    void finish(DancerFigure& figure) {
        std::vector<LinkSpec> links(20);
        std::map<uint32_t, int> linked;
        for (int bone = 0; bone < kBoneCount; ++bone) {
            links[static_cast<size_t>(bone)].members.assign(members_[bone].begin(), members_[bone].end());
            links[static_cast<size_t>(bone)].pivot = joint_of(bone);
            for (uint32_t m : members_[bone]) ++linked[m];
        }
        std::vector<uint32_t> shared;
        for (const auto& [vertex, count] : linked) {
            if (count > 1) shared.push_back(vertex);
        }
        for (int part = 0; part < kPartCount; ++part) {
            ModelPart out{kPartNames[part], {}};
            const auto offset = static_cast<uint32_t>(model_.faces.size());
            for (const auto& [first, count] : groups_[part]) out.groups.push_back({offset + first, count});
            model_.faces.insert(model_.faces.end(), faces_[part].begin(), faces_[part].end());
            model_.parts.push_back(out);
        }
        model_.skipped_small = 3;
        model_.skipped_large = 2;
        figure.files["rage.3dm"] = make_3dm(model_);
        figure.files["rage.con"] = make_con(links, shared);
    }

private:
    void quad(std::vector<ModelFace>& faces, const Vec3& centre, std::array<uint32_t, 4> corners, const UvRect& r,
              bool side) {
        std::array<std::array<float, 2>, 4> uv = side ? std::array<std::array<float, 2>, 4>{{{r.u0, r.v1}, {r.u1, r.v1}, {r.u1, r.v0}, {r.u0, r.v0}}}
                                                      : std::array<std::array<float, 2>, 4>{{{r.u0, r.v0}, {r.u1, r.v0}, {r.u1, r.v1}, {r.u0, r.v1}}};
        const auto& p = model_.vertices;
        Vec3 e1{}, e2{}, middle{};
        for (int a = 0; a < 3; ++a) {
            e1[a] = p[corners[1]][a] - p[corners[0]][a];
            e2[a] = p[corners[2]][a] - p[corners[0]][a];
            for (uint32_t c : corners) middle[a] += p[c][a] / 4.0f;
        }
        const Vec3 normal = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        float facing = 0;
        for (int a = 0; a < 3; ++a) facing += normal[a] * (middle[a] - centre[a]);
        if (facing < 0) {
            std::swap(corners[1], corners[3]);
            std::swap(uv[1], uv[3]);
        }
        const auto first_uv = static_cast<uint32_t>(model_.uvs.size());
        model_.uvs.insert(model_.uvs.end(), uv.begin(), uv.end());
        faces.push_back({{corners[0], corners[1], corners[2]}, {first_uv, first_uv + 1, first_uv + 2}});
        faces.push_back({{corners[0], corners[2], corners[3]}, {first_uv, first_uv + 2, first_uv + 3}});
    }

    ModelSpec model_;
    std::vector<ModelFace> faces_[kPartCount];
    std::vector<std::pair<uint32_t, uint32_t>> groups_[kPartCount];
    std::set<uint32_t> members_[kBoneCount];
};

Vec3 at(Bone bone, float dy = 0, float dz = 0) {
    const Vec3& j = kBones[bone].joint;
    return {j[0], j[1] + dy, j[2] + dz};
}

// An arm or a leg: three boxes down from the upper joint, the middle and lower joints' rings
// shared by the boxes above and below them.
struct Limb {
    std::array<Bone, 3> bones;  // upper, middle, end
    float rise;                 // the top ring's height above the upper joint
    std::array<float, 3> half;  // half widths of the top ring and the two joint rings
    float end_dy, end_dz;       // the end ring's place from the lower joint (forward is -z)
    std::array<float, 2> end_half;
    std::array<Skin, 3> skins;
};

constexpr Limb kLimbs[4] = {
    {{kLeftUpperArm, kLeftForearm, kLeftHand}, 0.2f, {0.34f, 0.28f, 0.24f}, -0.8f, 0, {0.22f, 0.3f}, {kSleeve, kBareSkin, kBareSkin}},
    {{kRightUpperArm, kRightForearm, kRightHand}, 0.2f, {0.34f, 0.28f, 0.24f}, -0.8f, 0, {0.22f, 0.3f}, {kSleeve, kBareSkin, kBareSkin}},
    {{kLeftThigh, kLeftShin, kLeftFoot}, 0.3f, {0.46f, 0.38f, 0.32f}, -0.5f, -0.35f, {0.38f, 0.75f}, {kTrouserLeg, kTrouserLeg, kShoe}},
    {{kRightThigh, kRightShin, kRightFoot}, 0.3f, {0.46f, 0.38f, 0.32f}, -0.5f, -0.35f, {0.38f, 0.75f}, {kTrouserLeg, kTrouserLeg, kShoe}},
};

void build_body(DancerFigure& figure) {
    FigureBuilder b;
    const uint32_t waist = b.ring(at(kChest), 1.1f, 0.6f);
    b.box(kHips, b.ring(at(kHips, -0.7f), 1.1f, 0.6f), waist, kTrouserTop);
    b.box(kChest, waist, b.ring(at(kHead, -0.1f), 1.3f, 0.65f), kShirtFront);
    b.box(kHead, b.ring(at(kHead, 0.05f), 0.6f, 0.6f), b.ring(at(kHead, 1.7f), 0.65f, 0.65f), kFace);
    for (const Limb& limb : kLimbs) {
        const auto& [upper, middle, lower] = limb.bones;
        const uint32_t middle_ring = b.ring(at(middle), limb.half[1], limb.half[1]);
        const uint32_t lower_ring = b.ring(at(lower), limb.half[2], limb.half[2]);
        b.box(upper, b.ring(at(upper, limb.rise), limb.half[0], limb.half[0]), middle_ring, limb.skins[0]);
        b.box(middle, middle_ring, lower_ring, limb.skins[1]);
        b.box(lower, lower_ring, b.ring(at(lower, limb.end_dy, limb.end_dz), limb.end_half[0], limb.end_half[1]), limb.skins[2]);
    }
    b.finish(figure);
}

// The bones' rest values: each joint relative to its parent's, unturned. The motions were made
// for the figure at full size; each clip's skeleton file fits them to the shrunk figure, so that
// at rest every bone stands at its link's pivot.
enum class Fit { kFullSize, kShrunk };

std::vector<std::array<float, 6>> rest_values(Fit fit) {
    const auto joint_at = [fit](int bone) { return fit == Fit::kShrunk ? joint_of(bone) : kBones[bone].joint; };
    std::vector<std::array<float, 6>> rest;
    for (int bone = 0; bone < kBoneCount; ++bone) {
        const Vec3 joint = joint_at(bone);
        const Vec3 parent = kBones[bone].parent >= 0 ? joint_at(kBones[bone].parent) : Vec3{};
        rest.push_back({joint[0] - parent[0], joint[1] - parent[1], joint[2] - parent[2], 0, 0, 0});
    }
    return rest;
}

// A dance of clip number `c`: on each beat the body dips, the arms wave, punch or swing and the
// legs step in place or to the side, while the body sways or turns.
MotionSpec dance(int c, int file_frames) {
    MotionSpec motion;
    const std::vector<std::array<float, 6>> rest = rest_values(Fit::kFullSize);
    for (int bone = 0; bone < kBoneCount; ++bone) {
        const BonePlace& place = kBones[bone];
        motion.bones.push_back({place.name, place.parent >= 0 ? kBones[place.parent].name : place.name,
                                rest[static_cast<size_t>(bone)]});
    }
    const float beat = static_cast<float>(24 + 4 * (c % 4));  // file frames a beat
    const int arms = c % 3, legs = c / 3 % 2;
    const bool full_turn = c % 5 == 0;
    const float sway = 20.0f + 5.0f * static_cast<float>(c % 4);
    for (int t = 0; t < file_frames; ++t) {
        std::vector<std::array<float, 6>> frame(kBoneCount, std::array<float, 6>{});
        const float ph = 2 * kPi * static_cast<float>(t) / beat;
        const float s = std::sin(ph), half = std::sin(ph / 2), other = std::sin(ph + kPi);
        const float turn = full_turn ? 360.0f * static_cast<float>(t) / static_cast<float>(file_frames) : sway * std::sin(ph / 4);
        frame[kHips] = {legs == 1 ? 1.2f * half : 0.0f, -0.25f * std::fabs(s), 0, 0, turn, 0};
        frame[kChest] = {0, 0, 0, 6 * s, 0, 10 * half};
        frame[kHead] = {0, 0, 0, 10 * std::sin(ph + 1), 20 * half, 0};
        switch (arms) {
        case 0:  // waving high
            frame[kLeftUpperArm][5] = 100 + 40 * s;
            frame[kLeftForearm][5] = 30 * s;
            frame[kRightUpperArm][5] = -(100 + 40 * other);
            frame[kRightForearm][5] = -30 * other;
            break;
        case 1:  // punching forward in turn
            frame[kLeftUpperArm][3] = 80 * std::max(0.0f, s);
            frame[kRightUpperArm][3] = 80 * std::max(0.0f, other);
            frame[kLeftUpperArm][5] = 15;
            frame[kRightUpperArm][5] = -15;
            break;
        default:  // swinging
            frame[kLeftUpperArm][3] = 45 * s;
            frame[kRightUpperArm][3] = -45 * s;
            frame[kLeftForearm][3] = 25 + 20 * s;
            frame[kRightForearm][3] = 25 - 20 * s;
            frame[kLeftUpperArm][5] = 10;
            frame[kRightUpperArm][5] = -10;
            break;
        }
        const float lift[2] = {std::max(0.0f, s), std::max(0.0f, other)};
        const Bone thighs[2] = {kLeftThigh, kRightThigh}, shins[2] = {kLeftShin, kRightShin}, feet[2] = {kLeftFoot, kRightFoot};
        for (int side = 0; side < 2; ++side) {
            auto& thigh = frame[thighs[side]];
            auto& shin = frame[shins[side]];
            if (legs == 0) {
                thigh[3] = 35 * lift[side];
                shin[3] = -60 * lift[side];
            } else {
                thigh[3] = 12 * std::fabs(s);
                shin[3] = -25 * std::fabs(s);
                thigh[5] = (side == 0 ? 12 : -12) * std::max(0.0f, side == 0 ? half : -half);
            }
            frame[feet[side]][3] = -(thigh[3] + shin[3]);
        }
        motion.frames.push_back(std::move(frame));
    }
    return motion;
}

// Thirty camera paths, each from its first key to the next path's: an orbit around the figure at
// its own distance, height and speed. Heights are stored as the files keep them: down from the
// stage's 8.5. Short paths have 8 keys each.
std::vector<std::array<float, 6>> camera_paths(bool short_paths) {
    constexpr int kStarts[31] = {0,    301,  601,  901,  1201, 1501, 1801, 2101, 2401, 2701, 3001,
                                 3301, 3601, 3901, 4201, 4501, 5001, 5301, 5601, 5901, 6201, 6501,
                                 6801, 7101, 7401, 8001, 8301, 8601, 8901, 9201, 9501};
    std::vector<std::array<float, 6>> keys;
    for (int path = 0; path < 30; ++path) {
        const float radius = 20.0f + static_cast<float>(path * 7 % 5);
        const float height = path == 0 ? 4.5f : 1.0f + static_cast<float>(path * 5 % 11);
        const float target = 3.6f + 0.5f * static_cast<float>(path % 3);
        const float start = static_cast<float>(path * 47 % 360) * kPi / 180;
        const float speed = (path % 2 ? -1.0f : 1.0f) * (0.1f + 0.05f * static_cast<float>(path % 5)) * kPi / 180;
        const int keys_in_path = short_paths ? 8 : kStarts[path + 1] - kStarts[path];
        for (int k = kStarts[path]; k < kStarts[path] + keys_in_path; ++k) {
            const float angle = start + speed * static_cast<float>(k - kStarts[path]);
            keys.push_back({radius * std::sin(angle), 8.5f - height, -radius * std::cos(angle), 0, 8.5f - target, 0});
        }
    }
    return keys;
}

Image texture(Rgba base) { return blank_picture(128, 128, 3, base); }

void draw_disc(Image& picture, int cx, int cy, int radius, Rgba colour) {
    for (int y = cy - radius; y <= cy + radius; ++y) {
        for (int x = cx - radius; x <= cx + radius; ++x) {
            const float d = std::hypot(static_cast<float>(x - cx), static_cast<float>(y - cy)) / static_cast<float>(radius);
            if (d > 1 || x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
            uint8_t* p = &picture.pixels[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) *
                                         static_cast<size_t>(picture.channels)];
            for (int i = 0; i < 3; ++i) p[i] = colour[static_cast<size_t>(i)];
            if (picture.channels == 4) p[3] = static_cast<uint8_t>(static_cast<float>(colour[3]) * (1 - d * d));
        }
    }
}

// A sheet of four light pictures, one a quarter: glowing discs on a clear ground. The ground keeps
// the disc's colour, so that the disc's edge stays bright through the disc's lossy compression.
Image light_sheet(const std::array<Rgba, 4>& quarters) {
    Image sheet = blank_picture(128, 128, 4, {0, 0, 0, 0});
    for (int q = 0; q < 4; ++q) {
        const Rgba& colour = quarters[static_cast<size_t>(q)];
        fill_rect(sheet, q % 2 * 64, q / 2 * 64, 64, 64, {colour[0], colour[1], colour[2], 0});
        draw_disc(sheet, 32 + q % 2 * 64, 32 + q / 2 * 64, 30, colour);
    }
    return sheet;
}

void paint(DancerFigure& figure) {
    constexpr Rgba kSkinTone = {250, 196, 150, 255}, kHair = {70, 40, 20, 255};
    Image skin = texture(kSkinTone);
    fill_rect(skin, 0, 0, 64, 30, kHair);
    fill_rect(skin, 64, 0, 64, 64, kHair);
    fill_rect(skin, 12, 50, 12, 12, {30, 30, 60, 255});  // eyes
    fill_rect(skin, 40, 50, 12, 12, {30, 30, 60, 255});
    fill_rect(skin, 20, 88, 24, 8, {200, 40, 50, 255});  // mouth
    figure.textures["skin01"] = skin;

    Image shirt = texture(kShirtColour);
    fill_rect(shirt, 0, 40, 64, 14, {255, 255, 255, 255});
    fill_rect(shirt, 24, 70, 16, 16, {255, 230, 60, 255});
    figure.textures["shirt01"] = shirt;

    Image trousers = texture(kTrouserColour);
    fill_rect(trousers, 0, 0, 64, 10, {30, 30, 30, 255});
    fill_rect(trousers, 64, 64, 64, 64, {210, 30, 40, 255});  // shoes
    figure.textures["pants"] = trousers;

    figure.textures["nonlight"] = light_sheet({{{80, 240, 255, 255}, {255, 80, 230, 255}, {255, 240, 80, 255}, {90, 255, 110, 255}}});
    figure.textures["nonspot"] = light_sheet({{{255, 255, 255, 220}, {255, 120, 170, 220}, {255, 250, 210, 160}, {90, 130, 255, 220}}});
}

}  // namespace

const std::vector<std::string>& dancer_clip_names() {
    static const std::vector<std::string> names = {"b06", "b07", "b11", "b14", "b15", "b16", "b17", "b18",
                                                   "b19", "b20", "b21", "b22", "b23", "b25", "b31", "b33"};
    return names;
}

DancerFigure dancer_figure(FigureSize size) {
    const bool small = size == FigureSize::kSmall;
    DancerFigure figure;
    build_body(figure);
    figure.files["nonstop.cam"] = make_cam(camera_paths(small));
    const std::vector<std::array<float, 6>> fitted = rest_values(Fit::kShrunk);
    const std::vector<std::string>& clips = dancer_clip_names();
    for (size_t c = 0; c < clips.size(); ++c) {
        // Five to seven seconds of dancing; some clips have one file frame more than they keep.
        const int file_frames = small ? 16 : 300 + 20 * static_cast<int>(c % 6) + static_cast<int>(c % 2);
        figure.files[clips[c] + ".mcf"] = make_mcf(dance(static_cast<int>(c), file_frames));
        figure.files[clips[c] + ".ski"] = make_ski(fitted);
    }
    // The first line is a title; a later line for a material already named does not count.
    figure.materials = "synthetic dancer materials\nSkin01.tga SKIN\nShirt01.TGA  shirt\nPants02.tga skin\n";
    paint(figure);
    return figure;
}

}  // namespace kav::test_content
