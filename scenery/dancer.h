// The 3D dancer: a skinned figure loaded from the library's dancer files, which performs three
// motion clips per song on a lit stage while a camera follows prepared paths around it.
//
// Life cycle: the host hands the raw files over once (DancerFiles), `load` builds the dancer,
// `request_assets` asks for its textures; each dancer song `resolve`s them and calls
// `begin_song`; the play field calls `frame` at 60 Hz and `draw` once per rendered frame;
// `power_on` is the machine reset. Main thread only. The dancer keeps pointers into its own
// clips, so it moves but is never copied.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/assets.h"
#include "render/draw_list.h"
#include "scenery/dancer_lights.h"

namespace kav {

// The dancer's files as the host sends them, whole; the first four may be empty.
struct DancerFiles {
    std::string model;      // rage.3dm
    std::string links;      // rage.con
    std::string camera;     // nonstop.cam
    std::string materials;  // kav.mtl
    std::map<std::string, std::string> others;  // motion (.mcf) and skeleton (.ski) files by name

    // The slot a file's name picks (compared exactly), any other name in `others`, where an
    // unknown name gets an empty entry.
    std::string& slot(std::string_view name);
    // Keeps a file in its slot; a later file of the same name replaces the earlier one.
    void store(std::string_view name, std::string bytes);
};

struct Dancer {
    using Vec3 = std::array<float, 3>;
    using Matrix4 = std::array<float, 16>;  // column-major, column vectors

    struct Part {
        std::string texture_name;  // texture key, from the material file or the part's own name
        uint32_t texture = 0;      // GL name; 0 until resolved, or when the texture is missing
        std::vector<std::array<uint32_t, 6>> faces;  // vertex index x3, then uv index x3, by corner
    };

    // Moves the vertices it lists with one bone of the playing clip: link k follows bone k.
    struct Link {
        std::vector<uint32_t> members;  // vertex indices
        std::array<float, 16> matrix{}; // row by row; only the upper-left 3x3 is used
        Vec3 pivot{};
    };

    struct Bone {
        Vec3 rest{};           // position relative to the parent
        Vec3 rest_rotation{};  // degrees about x, y, z
        int32_t parent = -1;   // index into the clip's bones, -1 for a root
    };

    struct Clip {
        std::vector<std::string> bone_names;
        std::vector<Bone> bones;
        int32_t frame_count = 0;
        // frame_count x bones records of dx, dy, dz, drx, dry, drz (degrees), frame-major.
        std::vector<std::array<float, 6>> frames;
    };

    static constexpr int kLinkCount = 20;
    static constexpr int kMaxBones = 20;
    static constexpr int kSetCount = 7;
    static constexpr int kPlanCount = 30;
    // Models stand on the stage with their origin this high above the floor.
    static constexpr float kStageLift = 8.5f;

    // The clip sets: the three clips (motion file stems) a song's set plays in turn.
    static constexpr std::array<std::array<const char*, 3>, kSetCount> kSets = {{
        {"b17", "b11", "b21"},
        {"b17", "b06", "b07"},
        {"b18", "b19", "b20"},
        {"b16", "b14", "b15"},
        {"b22", "b25", "b31"},
        {"b17", "b21", "b25"},
        {"b22", "b23", "b33"},
    }};

    // The loaded content.
    std::vector<Vec3> vertices;                  // base positions
    std::vector<std::array<float, 2>> uvs;
    std::vector<Part> parts;
    std::vector<Link> links;                     // exactly kLinkCount
    std::vector<uint32_t> shared;                // joint vertices moved by two links: averaged
    std::vector<std::array<float, 6>> camera_keys;  // eye x, y, z, target x, y, z
    std::map<std::string, Clip> clips;           // by clip name ("b17")

    // Run-time state.
    uint32_t spot_texture = 0;   // GL names of "nonspot" and "nonlight", 0 when missing
    uint32_t light_texture = 0;
    int32_t set = 0;             // clip set of the current song, 0..6
    std::array<const Clip*, 3> set_clips{};  // the set's clips; null where one is missing
    int32_t clip = 0;            // which of the set's three clips plays, 0..2
    int32_t tick = 0;            // dancer frames since the clip started
    int32_t clip_frame = 0;      // tick / 2: the clip frame shown
    int32_t plan = 0;            // current camera path, 0..29
    int32_t camera_key = 0;      // index into camera_keys of the camera shown
    float spin = 0;              // turn of the floor spotlight, degrees
    uint32_t seed = 0;           // state of the random camera choices
    std::vector<Vec3> posed;     // posed vertex positions, rewritten every frame

    Dancer() = default;
    Dancer(Dancer&&) = default;
    Dancer& operator=(Dancer&&) = default;
    Dancer(const Dancer&) = delete;
    Dancer& operator=(const Dancer&) = delete;

    // Builds the dancer from its files: the model, materials, links, camera keys and every clip
    // the clip sets name, each with its skeleton file when there is one. Any size or index that
    // does not fit refuses the whole load. The result starts clip set 0.
    static std::optional<Dancer> load(const DancerFiles& files);

    // The clip set of a song: the fourth character of its chart name, "1" to "7", minus one;
    // 0 for any other name.
    static int set_for_chart(std::string_view chart_name);
    // Starts set `set` (clamped to 0..6) at its first clip. The clip's tick, the camera and the
    // spotlight carry on from the previous song.
    void begin_song(int set);
    // The machine's power-on state: first clip, tick 0, first camera path and key, spot unturned.
    void power_on();
    // The next of the dancer's pseudo-random numbers, 0..32767.
    int random();
    // Cuts to a random camera path.
    void cut_camera();
    // Frames of set clip k (clamped to 0..2), 0 when it is missing.
    int clip_frames(int k) const;
    const Clip* current_clip() const;

    // One dancer frame (60 Hz): camera cuts, the clip's tick, the pose, the camera key, the spot.
    void frame();
    // Poses the bones at `clip_frame` and moves every linked vertex into `posed`.
    void pose_and_bend();

    // Asks for every part's texture and the two light textures, without a scope.
    void request_assets(Assets& assets) const;
    // Looks the textures up; missing ones become 0 and are not drawn.
    void resolve(const Assets& assets);
    // The camera, the posed figure and the stage lights into the list's mesh pass. Nothing when
    // there are no camera keys.
    void draw(DrawList& list, const DancerLights& lights) const;

private:
    const Matrix4& bone_world(const Clip& clip, int32_t frame, int32_t bone, int depth);

    // Scratch of pose_and_bend, kept between frames so that a steady frame allocates nothing.
    std::array<Matrix4, kMaxBones> world_{};
    uint32_t world_done_ = 0;  // bit per bone: its world matrix is computed this frame
    std::vector<Vec3> accumulated_;
};

}  // namespace kav
