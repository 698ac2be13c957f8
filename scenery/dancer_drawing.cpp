// Drawing the dancer: the camera from the camera keys, the posed figure, and the stage's light
// billboards, all as textured triangles of the draw list's mesh pass.
#include <algorithm>
#include <cmath>
#include <span>

#include "scenery/dancer.h"
#include "scenery/matrix4.h"

namespace kav {
namespace {

using Vec3 = Dancer::Vec3;

// A point on one of the stage's planes, by the two coordinates that vary on it.
struct Spot {
    float a, b;
};

enum class Plane { kCeiling, kFloor, kRightWall, kLeftWall, kBackWall, kFrontWall };

// The stage is a room with its floor at y = 0, reaching 25 units from the middle to either side in
// x and z.
constexpr float kCeilingY = 25.0f;
constexpr float kWallDistance = 25.0f;

// The first coordinate is x, except on the side walls, where it is the height y. The second is z,
// except on the back and front walls, where it is y. On the right wall (12.838, 10.672) becomes
// (25, 12.838, 10.672).
Vec3 place_on(Plane plane, Spot spot) {
    switch (plane) {
    case Plane::kCeiling: return {spot.a, kCeilingY, spot.b};
    case Plane::kFloor: return {spot.a, 0.0f, spot.b};
    case Plane::kRightWall: return {kWallDistance, spot.a, spot.b};
    case Plane::kLeftWall: return {-kWallDistance, spot.a, spot.b};
    case Plane::kBackWall: return {spot.a, spot.b, kWallDistance};
    case Plane::kFrontWall: return {spot.a, spot.b, -kWallDistance};
    }
    return {};
}

// Every `outer` value paired with every `inner` one, outer first; `swap` pairs them (inner, outer).
template <size_t A, size_t B>
constexpr std::array<Spot, A * B> grid(const std::array<float, A>& outer, const std::array<float, B>& inner, bool swap) {
    std::array<Spot, A * B> spots{};
    for (size_t i = 0; i < A; ++i) {
        for (size_t j = 0; j < B; ++j) spots[i * B + j] = swap ? Spot{inner[j], outer[i]} : Spot{outer[i], inner[j]};
    }
    return spots;
}

using Square = std::array<Vec3, 4>;

// Turns a right-wall square into one for the left wall, which is seen from the opposite side and
// so needs the opposite winding. Texture coordinates go by corner number, so the picture is
// flipped along z at the same time.
constexpr Square reversed(const Square& square) { return {square[3], square[2], square[1], square[0]}; }

// Every square is wound counter-clockwise as seen from the middle of the stage.
constexpr Square kSpotSquare = {{{-8, 0, -8}, {8, 0, -8}, {8, 0, 8}, {-8, 0, 8}}};
constexpr Square kCeilingSquare3 = {{{-1.5f, 0, -1.5f}, {1.5f, 0, -1.5f}, {1.5f, 0, 1.5f}, {-1.5f, 0, 1.5f}}};
constexpr Square kCeilingSquare4 = {{{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}}};
constexpr Square kFloorTile = {{{-3, 0, 3}, {3, 0, 3}, {3, 0, -3}, {-3, 0, -3}}};
constexpr Square kRightSquare3 = {{{0, -1.5f, 1.5f}, {0, 1.5f, 1.5f}, {0, 1.5f, -1.5f}, {0, -1.5f, -1.5f}}};
constexpr Square kRightSquare11 = {{{0, -5.5f, 5.5f}, {0, 5.5f, 5.5f}, {0, 5.5f, -5.5f}, {0, -5.5f, -5.5f}}};
constexpr Square kBackSquare3 = {{{-1.5f, 1.5f, 0}, {1.5f, 1.5f, 0}, {1.5f, -1.5f, 0}, {-1.5f, -1.5f, 0}}};
constexpr Square kBackSquare11 = {{{-5.5f, 5.5f, 0}, {5.5f, 5.5f, 0}, {5.5f, -5.5f, 0}, {-5.5f, -5.5f, 0}}};
constexpr Square kFrontSquare3 = {{{-1.5f, -1.5f, 0}, {1.5f, -1.5f, 0}, {1.5f, 1.5f, 0}, {-1.5f, 1.5f, 0}}};
constexpr Square kFrontSquare11 = {{{-5.5f, -5.5f, 0}, {5.5f, -5.5f, 0}, {5.5f, 5.5f, 0}, {-5.5f, 5.5f, 0}}};

// One square in the middle of its plane; the table below stands it on the ceiling, at (0, 25, 0).
constexpr std::array<Spot, 1> kSpotPlace = {{{0, 0}}};
constexpr std::array<Spot, 12> kRing = {{{-1.946f, 8.665f}, {2.51f, 8.71f}, {6.348f, 5.694f}, {8.699f, 1.981f},
                                         {7.709f, -2.599f}, {5.357f, -6.989f}, {1.768f, -8.665f}, {-2.812f, -7.922f},
                                         {-6.402f, -5.57f}, {-8.878f, -1.981f}, {-8.011f, 2.971f}, {5.659f, 6.684f}}};
// Four rows of five along the ceiling's sides. The places in a row are 3.218 apart and the squares
// 3 wide, so at scale 1 they nearly touch.
constexpr std::array<Spot, 20> kCeilingRows = {{
    {-5.535f, 13.987f}, {-2.317f, 13.987f}, {0.901f, 13.987f}, {4.119f, 13.987f}, {7.337f, 13.987f},
    {14.022f, -6.437f}, {14.022f, -3.219f}, {14.022f, -0.001f}, {14.022f, 3.217f}, {14.022f, 6.435f},
    {-14.324f, -6.437f}, {-14.324f, -3.219f}, {-14.324f, -0.001f}, {-14.324f, 3.217f}, {-14.324f, 6.435f},
    {-5.535f, -13.987f}, {-2.317f, -13.987f}, {0.901f, -13.987f}, {4.119f, -13.987f}, {7.337f, -13.987f},
}};
constexpr std::array<Spot, 4> kCornerSpots = {{{-12.096f, 12.007f}, {11.794f, 12.007f}, {11.794f, -11.883f}, {-12.096f, -11.883f}}};
constexpr std::array<Spot, 4> kCornerLights = {{{-14.2f, 14.359f}, {14.27f, 14.359f}, {14.393f, -14.482f}, {-14.448f, -14.235f}}};
// Swapped, so the first list gives z and the second x: the tiles start at (-15, 15), then (-9,
// 15). They stand 6 apart and are 6 wide, but the table's factor of 0.6 leaves them 3.6 wide at
// light size 1.
constexpr auto kFloorTiles = grid<5, 5>({15, 9, 3, -3, -9}, {-15, -9, -3, 3, 9}, true);
// The side tables serve both side walls; only the sign of x differs between the two.
constexpr std::array<Spot, 10> kSideLightsA = {{{12.838f, 10.672f}, {10.042f, 7.441f}, {15.634f, 7.441f}, {6.624f, 4.335f},
                                                {12.216f, 4.335f}, {17.808f, 4.335f}, {3.393f, 1.104f}, {8.985f, 1.104f},
                                                {14.577f, 1.104f}, {20.169f, 1.104f}}};
constexpr std::array<Spot, 6> kSideLightsB = {{{12.838f, 7.441f}, {15.012f, 4.335f}, {9.42f, 4.335f},
                                               {6.189f, 1.104f}, {11.781f, 1.104f}, {17.373f, 1.104f}}};
constexpr std::array<Spot, 3> kSideSpots = {{{12.526f, -9.143f}, {19.84f, -12.068f}, {21.668f, 12.434f}}};
// Not swapped: eight columns along x, each with four lights from the top down.
constexpr auto kBackLights = grid<8, 4>({-18.108f, -14.103f, -8.062f, -4.057f, 1.984f, 5.786f, 11.963f, 15.837f},
                                        {12.945f, 10.637f, 8.329f, 6.021f}, false);
constexpr std::array<Spot, 2> kBackSpots = {{{0.968f, 8.737f}, {17.529f, 12.877f}}};
constexpr auto kFrontLightsA = grid<4, 4>({-18.044f, -14.06f, 1.955f, 5.93f}, {12.904f, 10.595f, 8.286f, 5.977f}, false);
constexpr auto kFrontLightsB = grid<4, 4>({-8.067f, -4.049f, 11.978f, 15.953f}, {22.875f, 20.566f, 18.257f, 15.948f}, false);
constexpr std::array<Spot, 2> kFrontSpots = {{{-8.533f, 22.494f}, {16.626f, 16.725f}}};

enum class Sheet { kSpot, kLight };  // "nonspot" or "nonlight"

// Negative, so it cannot match a light group's number; it has to be tested before the number is
// used to ask for a light's size.
constexpr int kSpinning = -1;  // the floor spotlight: scale 1, turned by `spin`, always lit

// One group of billboards: which light group's flash scales it, from which quarter of which
// sheet (u0, v0 its top-left texture coordinate), the square and where the squares stand.
struct Billboards {
    int light;
    // Multiplied with the light's current size, so squares of one light group can flash at
    // different scales.
    float factor;
    Sheet sheet;
    float u0, v0;
    Square square;
    Plane plane;
    // Borrowed, not copied: it has to point at tables that live as long as the program, as the
    // constants above do.
    std::span<const Spot> spots;
};

// Rows are drawn in this order. Neighbours on the same sheet share a batch, so with both textures
// present and every light lit the table makes 11 batches; reordering rows changes that number as
// well as what is drawn over what.
const std::array<Billboards, 17> kBillboards = {{
    {kSpinning, 1.0f, Sheet::kSpot, 0.0f, 0.5f, kSpotSquare, Plane::kCeiling, kSpotPlace},
    {3, 1.0f, Sheet::kLight, 0.5f, 0.0f, kCeilingSquare3, Plane::kCeiling, kRing},
    {4, 1.0f, Sheet::kLight, 0.0f, 0.0f, kCeilingSquare3, Plane::kCeiling, kCeilingRows},
    {5, 1.0f, Sheet::kSpot, 0.5f, 0.5f, kCeilingSquare3, Plane::kCeiling, kCornerSpots},
    {6, 1.0f, Sheet::kLight, 0.0f, 0.5f, kCeilingSquare4, Plane::kCeiling, kCornerLights},
    {6, 0.6f, Sheet::kLight, 0.5f, 0.5f, kFloorTile, Plane::kFloor, kFloorTiles},
    {2, 1.0f, Sheet::kLight, 0.0f, 0.0f, kRightSquare3, Plane::kRightWall, kSideLightsA},
    {2, 1.0f, Sheet::kLight, 0.5f, 0.5f, kRightSquare3, Plane::kRightWall, kSideLightsB},
    {2, 1.0f, Sheet::kSpot, 0.5f, 0.0f, kRightSquare11, Plane::kRightWall, kSideSpots},
    {2, 1.0f, Sheet::kLight, 0.0f, 0.0f, reversed(kRightSquare3), Plane::kLeftWall, kSideLightsA},
    {2, 1.0f, Sheet::kLight, 0.5f, 0.5f, reversed(kRightSquare3), Plane::kLeftWall, kSideLightsB},
    {2, 1.0f, Sheet::kSpot, 0.5f, 0.0f, reversed(kRightSquare11), Plane::kLeftWall, kSideSpots},
    {0, 1.0f, Sheet::kLight, 0.5f, 0.0f, kBackSquare3, Plane::kBackWall, kBackLights},
    {0, 1.0f, Sheet::kSpot, 0.5f, 0.0f, kBackSquare11, Plane::kBackWall, kBackSpots},
    {1, 1.0f, Sheet::kLight, 0.5f, 0.5f, kFrontSquare3, Plane::kFrontWall, kFrontLightsA},
    {1, 1.0f, Sheet::kLight, 0.0f, 0.0f, kFrontSquare3, Plane::kFrontWall, kFrontLightsB},
    {1, 1.0f, Sheet::kSpot, 0.0f, 0.0f, kFrontSquare11, Plane::kFrontWall, kFrontSpots},
}};

// The fixed lens: 30 degrees of vertical view at 4:3, from 1 to 100 units.
constexpr Lens kLens = {15.0f, 4.0f / 3.0f, 1.0f, 100.0f};

// Appends triangles' corners, opening a new batch whenever the texture changes.
class MeshWriter {
public:
    // Appends to whatever the list already holds, and keeps a reference, so the list must outlive
    // the writer.
    explicit MeshWriter(DrawList& list) : list_(list) {}

    void corner(uint32_t texture, const MeshVertex& vertex) {
        if (list_.mesh_batches.empty() || list_.mesh_batches.back().texture != texture) {
            // The batch is opened before its first vertex is stored, so the current vertex count
            // is the index where it starts. Storing first would leave that corner out of the
            // batch.
            list_.mesh_batches.push_back({texture, static_cast<int64_t>(list_.mesh_vertices.size()), 0});
        }
        list_.mesh_vertices.push_back(vertex);
        ++list_.mesh_batches.back().count;
    }

private:
    DrawList& list_;
};

// A square as two triangles.
constexpr std::array<size_t, 6> kTriangleCorners = {0, 1, 2, 0, 2, 3};

void place_billboards(MeshWriter& writer, uint32_t texture, const Billboards& group, float scale, float angle) {
    // An unlit group or a missing sheet adds no vertices at all, rather than triangles without
    // area.
    if (texture == 0 || scale == 0.0f) return;
    // A turn about the vertical axis through the square's own centre: at 90 degrees the corner
    // offset (8, 0, 0) becomes (0, 0, -8). At angle 0 this leaves the square as it is.
    const float c = std::cos(angle * kDegree), s = std::sin(angle * kDegree);
    const float u1 = group.u0 + 0.5f, v1 = group.v0 + 0.5f;
    const std::array<std::array<float, 2>, 4> uv = {{{group.u0, group.v0}, {u1, group.v0}, {u1, v1}, {group.u0, v1}}};
    for (const Spot& spot : group.spots) {
        const Vec3 p = place_on(group.plane, spot);
        std::array<MeshVertex, 4> corners;
        for (size_t i = 0; i < 4; ++i) {
            const float x = scale * group.square[i][0], y = scale * group.square[i][1], z = scale * group.square[i][2];
            // Scale and turn apply before the move to p, so a flashing square grows and shrinks in
            // place.
            corners[i] = {p[0] + c * x + s * z, p[1] + y, p[2] - s * x + c * z, uv[i][0], uv[i][1]};
        }
        // Both triangles run through the corners in ascending order, which keeps the square's
        // winding.
        for (size_t i : kTriangleCorners) writer.corner(texture, corners[i]);
    }
}

}  // namespace

void Dancer::request_assets(Assets& assets) const {
    for (const Part& part : parts) assets.request_texture("", part.texture_name);
    assets.request_texture("", "nonspot");
    assets.request_texture("", "nonlight");
}

// Copies the texture ids, so it has to run after the requested textures have arrived, and again if
// the registry's textures change.
void Dancer::resolve(const Assets& assets) {
    auto name_of = [&](std::string_view key) {
        const Texture* texture = assets.texture("", key);
        return texture ? texture->id : 0u;
    };
    for (Part& part : parts) part.texture = name_of(part.texture_name);
    spot_texture = name_of("nonspot");
    light_texture = name_of("nonlight");
}

void Dancer::draw(DrawList& list, const DancerLights& lights) const {
    // Leaves the list's matrix and batches untouched. The clamp below also relies on there being
    // at least one key.
    if (camera_keys.empty()) return;
    // A camera path may run past the keys that were loaded; the last key is then held. With 300
    // keys, index 500 shows key 299.
    const auto& key = camera_keys[static_cast<size_t>(std::clamp(camera_key, 0, static_cast<int32_t>(camera_keys.size()) - 1))];
    // Camera keys count y downwards from the model's origin, while the vertices below count it
    // upwards, hence the subtraction here and the addition there. A key with y = -3 puts the eye
    // 11.5 above the floor.
    const Vec3 eye = {key[0], kStageLift - key[1], key[2]};
    const Vec3 target = {key[3], kStageLift - key[4], key[5]};

    const Matrix4 camera = camera_matrix(eye, target, {0.0f, 1.0f, 0.0f}, kLens);
    // The list holds a single mesh matrix, so the figure and the lights share this camera, and
    // another draw into the same list would replace it for both.
    std::copy(camera.begin(), camera.end(), list.mesh_matrix);

    MeshWriter writer(list);
    for (const Part& part : parts) {
        if (part.texture == 0) continue;
        for (const auto& face : part.faces) {
            for (size_t corner = 0; corner < 3; ++corner) {
                // The positions come from posed, not from the base vertices, so pose_and_bend must
                // have filled it before the first draw. The face's first three indices go into
                // posed, its last three into uvs.
                const Vec3& p = posed[face[corner]];
                const auto& uv = uvs[face[3 + corner]];
                writer.corner(part.texture, {p[0], p[1] + kStageLift, p[2], uv[0], uv[1]});
            }
        }
    }
    for (const Billboards& group : kBillboards) {
        const uint32_t texture = group.sheet == Sheet::kSpot ? spot_texture : light_texture;
        // The marker is checked first so that lights.size is never asked for group -1.
        const float scale = group.light == kSpinning ? 1.0f : lights.size(group.light) * group.factor;
        place_billboards(writer, texture, group, scale, group.light == kSpinning ? spin : 0.0f);
    }
}

}  // namespace kav
