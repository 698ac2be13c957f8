// The dancer's choreography and skinning: clip sets, clip changes, camera cuts, the spotlight,
// and posed vertices against an independent computation.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scenery/dancer.h"
#include "tests/support/stage_dancer.h"

namespace {

using kav::Dancer;
using kav::test::place_in_dance;
using kav::test::stage_dancer;

struct SetCase {
    const char* chart;
    int set;
};

// Shows the chart in quotes, so that the empty name can be seen in a failure.
void PrintTo(const SetCase& c, std::ostream* out) { *out << '"' << c.chart << "\" plays set " << c.set; }

class DancerSets : public testing::TestWithParam<SetCase> {};

TEST_P(DancerSets, FollowTheChartsFourthCharacter) { EXPECT_EQ(Dancer::set_for_chart(GetParam().chart), GetParam().set); }

// The digits 1 to 7 in fourth place give the sets 0 to 6, so "abc2_1" plays set 1 whatever
// follows. Names that are too short, the digits 0 and 8, and letters fall back to set 0; in
// "song3" the fourth character is the g.
INSTANTIATE_TEST_SUITE_P(Charts, DancerSets,
                         testing::Values(SetCase{"", 0}, SetCase{"abc", 0}, SetCase{"abc1", 0}, SetCase{"abc2_1", 1},
                                         SetCase{"ABC4", 3}, SetCase{"abc7", 6}, SetCase{"abc0", 0}, SetCase{"abc8", 0},
                                         SetCase{"song3", 0}, SetCase{"abcx", 0}));

TEST(DancerChoreography, BeginSongPicksTheSetsClipsAndKeepsTheRest) {
    Dancer dancer = stage_dancer(100);
    // Must come before begin_song, which looks the set's clips up again. The pointers kept from an
    // earlier lookup would go on naming the erased clip.
    dancer.clips.erase("b19");
    dancer.clip = 2;
    dancer.tick = 33;
    dancer.camera_key = 77;
    dancer.spin = 12.5f;
    dancer.begin_song(2);
    EXPECT_EQ(dancer.set, 2);
    EXPECT_EQ(dancer.clip, 0);
    EXPECT_EQ(dancer.set_clips[0], &dancer.clips.at("b18"));
    // A clip that is not there leaves an empty place in the set and counts as having no frames,
    // while its neighbours keep their positions.
    EXPECT_EQ(dancer.set_clips[1], nullptr);
    EXPECT_EQ(dancer.set_clips[2], &dancer.clips.at("b20"));
    EXPECT_EQ(dancer.clip_frames(1), 0);
    EXPECT_EQ(dancer.clip_frames(7), 100);  // clamped to clip 2
    EXPECT_EQ(dancer.tick, 33);
    EXPECT_EQ(dancer.camera_key, 77);
    EXPECT_EQ(dancer.spin, 12.5f);
    // Set numbers beyond the seven sets are clamped: 9 becomes 6 and -3 becomes 0.
    dancer.begin_song(9);
    EXPECT_EQ(dancer.set, 6);
    dancer.begin_song(-3);
    EXPECT_EQ(dancer.set, 0);
}

TEST(DancerChoreography, TheRandomCutsFollowTheSeed) {
    Dancer dancer = stage_dancer(100);
    dancer.seed = 1;
    EXPECT_EQ(dancer.random(), 16838);
    // The seed is put back so that the cut draws the number just seen; the path and its first key
    // follow from that one draw.
    dancer.seed = 1;
    dancer.cut_camera();
    EXPECT_EQ(dancer.plan, 8);
    EXPECT_EQ(dancer.camera_key, 2401);
}

// A clip frame lasts two ticks: after 199 calls the tick is 199 and the frame 199 / 2 = 99, the
// last of 100. The next call would reach frame 100, which does not exist, so the clip changes
// within that same call and the new clip already stands at tick 1.
TEST(DancerChoreography, AClipChangesOnceItsLastFrameHasShown) {
    Dancer dancer = stage_dancer(100);
    dancer.seed = 5;
    for (int i = 0; i < 199; ++i) dancer.frame();
    EXPECT_EQ(dancer.tick, 199);
    EXPECT_EQ(dancer.clip_frame, 99);
    EXPECT_EQ(dancer.clip, 0);
    const uint32_t seed = dancer.seed;
    dancer.frame();  // tick 200: frame 100 of a 100-frame clip
    EXPECT_EQ(dancer.clip, 1);
    EXPECT_EQ(dancer.tick, 1);
    EXPECT_EQ(dancer.clip_frame, 1);
    EXPECT_NE(dancer.seed, seed);  // the change cut the camera
    // Enough for two more changes, each 100-frame clip lasting about 200 ticks.
    for (int i = 0; i < 2 * 200; ++i) dancer.frame();
    EXPECT_EQ(dancer.clip, 0);  // 1, 2, then back to 0
}

// The ticks at which the camera cuts while set clip `clip` plays once through, the change to the
// next clip left out.
std::vector<int32_t> cut_ticks(Dancer& dancer, int set, int clip) {
    dancer.begin_song(set);
    dancer.clip = clip;
    // begin_song leaves the tick where it was, so a run starting from an earlier clip's tick would
    // miss cuts.
    dancer.tick = 0;
    std::vector<int32_t> ticks;
    while (dancer.clip == clip) {
        // Tick and seed are read before the call because frame() advances both. A cut draws a
        // random number, so a changed seed is the sign of one.
        const int32_t tick = dancer.tick;
        const uint32_t seed = dancer.seed;
        dancer.frame();
        // The change to the next clip cuts as well; by then dancer.clip differs, which keeps that
        // cut out of the list.
        if (dancer.seed != seed && dancer.clip == clip) ticks.push_back(tick);
    }
    return ticks;
}

TEST(DancerChoreography, TheCameraCutsAtTheTicksOfEachClip) {
    const std::vector<int32_t> expected[7][3] = {
        {{1123}, {314, 646, 1015, 1381}, {2076}}, {{1123}, {952}, {254, 520, 773, 1044}}, {{2499}, {2118}, {1285}},
        {{1639}, {817}, {1200}},                   {{1474}, {947}, {1047}},               {{1123}, {2076}, {947}},
        {{1474}, {672}, {946}}};
    // 1300 clip frames last 2600 ticks, beyond the latest cut at 2499, so every clip lives long
    // enough to show all its cuts.
    Dancer dancer = stage_dancer(1300);
    for (int set = 0; set < 7; ++set) {
        for (int clip = 0; clip < 3; ++clip) {
            EXPECT_EQ(cut_ticks(dancer, set, clip), expected[set][clip]) << "set " << set << " clip " << clip;
        }
    }
}

TEST(DancerChoreography, AShortClipNeverReachesItsLateCuts) {
    // 500 frames end at tick 1000: the cut at 773 still comes, the one at 1044 does not, nor does
    // the single cut at 2499 in set 2.
    Dancer dancer = stage_dancer(500);
    EXPECT_EQ(cut_ticks(dancer, 1, 2), (std::vector<int32_t>{254, 520, 773}));
    EXPECT_TRUE(cut_ticks(dancer, 2, 0).empty());
}

TEST(DancerChoreography, AMissingClipLastsOneFrame) {
    Dancer dancer = stage_dancer(100);
    dancer.clips.erase("b17");
    // Looks the clips up again after the erase, leaving the first place of the set empty.
    dancer.begin_song(0);
    ASSERT_EQ(dancer.current_clip(), nullptr);
    // The first call still belongs to clip 0 and the second moves on, so a missing clip neither
    // stops the dance nor is skipped unseen.
    dancer.frame();
    EXPECT_EQ(dancer.clip, 0);
    dancer.frame();
    EXPECT_EQ(dancer.clip, 1);
}

TEST(DancerChoreography, TheCameraRunsAlongItsKeysAndWraps) {
    // Three camera keys, and a clip so long that no clip change cuts the camera within the five
    // calls.
    Dancer dancer = stage_dancer(1000, 3);
    std::vector<int32_t> keys;
    for (int i = 0; i < 5; ++i) {
        dancer.frame();
        keys.push_back(dancer.camera_key);
    }
    EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 3, 0, 1}));  // one past the last key for one frame
}

TEST(DancerChoreography, TheSpotlightTurnsHalfADegreeAFrame) {
    Dancer dancer = stage_dancer(1000);
    // Starts just short of the full turn: 360 itself is kept for one frame, and the next one gives
    // exactly 0, not 0.5.
    dancer.spin = 359.0f;
    std::vector<float> spins;
    for (int i = 0; i < 4; ++i) {
        dancer.frame();
        spins.push_back(dancer.spin);
    }
    EXPECT_EQ(spins, (std::vector<float>{359.5f, 360.0f, 0.0f, 0.5f}));
}

TEST(DancerChoreography, PowerOnStartsOverButKeepsTheSongAndTheSeed) {
    Dancer dancer = stage_dancer(40);
    dancer.begin_song(4);
    dancer.seed = 99;
    // 150 calls are more than the 80 ticks of a 40-frame clip, so the dance has changed clip and
    // moved its camera by then.
    for (int i = 0; i < 150; ++i) dancer.frame();
    const uint32_t seed = dancer.seed;
    // Without this the test would prove nothing: the dancer has to be away from the start before
    // power_on can bring it back.
    ASSERT_NE(place_in_dance(dancer), (std::array<double, 6>{}));
    dancer.power_on();
    EXPECT_EQ(place_in_dance(dancer), (std::array<double, 6>{}));
    EXPECT_EQ(dancer.set, 4);
    EXPECT_EQ(dancer.seed, seed);
}

// Skinning, computed here independently: each bone turns a point about x, then y, then z, moves
// it by its offsets, and hands it to its parent.
using Point = std::array<double, 3>;

Point turn(const Point& p, int axis, double degrees) {
    // The point is turned counter-clockwise, seen from the tip of the axis: 90 degrees about z
    // takes (1, 0, 0) to (0, 1, 0).
    const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;  // x: (y, z); y: (z, x); z: (x, y)
    Point out = p;
    // Both new coordinates are worked out from p and not from out, where the first is already
    // overwritten when the second is computed.
    out[static_cast<size_t>(i)] = c * p[static_cast<size_t>(i)] - s * p[static_cast<size_t>(j)];
    out[static_cast<size_t>(j)] = s * p[static_cast<size_t>(i)] + c * p[static_cast<size_t>(j)];
    return out;
}

Point to_world(const Dancer::Clip& clip, int frame, int bone, Point p) {
    const Dancer::Bone& b = clip.bones[static_cast<size_t>(bone)];
    // The rows lie frame by frame with the bones inside: frame 1, bone 0 of a two-bone clip is row
    // 2.
    const auto& d = clip.frames[static_cast<size_t>(frame) * clip.bones.size() + static_cast<size_t>(bone)];
    // The rest angle and the frame's angle, both in degrees, are added before turning, so each
    // axis is turned once.
    for (int axis = 0; axis < 3; ++axis) p = turn(p, axis, double(b.rest_rotation[static_cast<size_t>(axis)]) + d[3 + static_cast<size_t>(axis)]);
    const double scale[3] = {0.5, 1.0, 0.2};
    // The frame's offsets count at half along x, in full along y and at a fifth along z; rest
    // offsets are not scaled. The upper bone's x is 1 + 0.5 * 0.4 = 1.2.
    for (size_t a = 0; a < 3; ++a) p[a] += double(b.rest[a]) + scale[a] * d[a];
    // Goes up the chain until a bone has no parent, so the clip must not hold a ring of bones.
    return b.parent >= 0 ? to_world(clip, frame, b.parent, p) : p;
}

// Brings a vertex into its bone's own space, taking the pivot off before the matrix is applied,
// and then up the chain. Link and bone share one index. The matrix lies in rows of four, of which
// only the first three rows and columns are used.
Point linked(const Dancer& dancer, const Dancer::Clip& clip, int frame, int link, const Dancer::Vec3& v) {
    const Dancer::Link& l = dancer.links[static_cast<size_t>(link)];
    Point q{};
    for (size_t row = 0; row < 3; ++row) {
        for (size_t col = 0; col < 3; ++col) q[row] += double(l.matrix[row * 4 + col]) * (double(v[col]) - double(l.pivot[col]));
    }
    return to_world(clip, frame, link, q);
}

// Two bones, the second hanging from the first, on links 0 and 1 with their own matrices and
// pivots; vertex 4 is moved by both links and shared, 5 by link 1 alone but shared, 6 by none.
Dancer two_bone_dancer() {
    Dancer dancer = stage_dancer(2);
    Dancer::Clip& clip = dancer.clips.at("b17");
    clip.bone_names = {"upper", "lower"};
    clip.bones = {{{1, 2, 3}, {10, 20, 30}, -1}, {{0, -2, 0.5f}, {0, 0, 45}, 0}};
    clip.frames = {{9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9},  // frame 0, never shown below
                   {0.4f, -0.5f, 1.0f, 5, -15, 25}, {2, 0.25f, -1, 30, 10, -20}};
    dancer.vertices = {{1, 0, 0}, {0, 1, 2}, {-1, -1, 1}, {0.5f, 0.5f, 0.5f}, {2, 0, -1}, {0, 3, 0}, {7, 8, 9}};
    // A vertex that no link moves keeps whatever stands in `posed`, so the array must start as a
    // copy and have the same length.
    dancer.posed = dancer.vertices;
    dancer.links.assign(20, {});
    // The 99s fill the fourth column and the last row, which must not be used; one of them read by
    // mistake throws the result far off. Vertex 0 less the pivot is (0.5, 0, 0.5), and the matrix
    // makes it (0, -0.5, 1).
    dancer.links[0] = {{0, 1, 4}, {0, 1, 0, 99, -1, 0, 0, 99, 0, 0, 2, 99, 99, 99, 99, 99}, {0.5f, 0, -0.5f}};
    dancer.links[1] = {{2, 3, 4, 5}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, -1, 0}};
    dancer.shared = {4, 5};
    dancer.begin_song(0);
    // Set by hand, as the tests pose without calling frame().
    dancer.clip_frame = 1;
    return dancer;
}

void expect_near(const Dancer::Vec3& actual, const Point& expected, const char* what) {
    // The expected point is computed in double and the dancer holds floats, hence the tolerance.
    for (size_t a = 0; a < 3; ++a) EXPECT_NEAR(actual[a], expected[a], 1e-4) << what << " axis " << a;
}

TEST(DancerSkinning, ATwoBoneChainMatchesAnIndependentComputation) {
    Dancer dancer = two_bone_dancer();
    dancer.pose_and_bend();
    const Dancer::Clip& clip = dancer.clips.at("b17");
    expect_near(dancer.posed[0], linked(dancer, clip, 1, 0, dancer.vertices[0]), "vertex 0");
    expect_near(dancer.posed[1], linked(dancer, clip, 1, 0, dancer.vertices[1]), "vertex 1");
    expect_near(dancer.posed[2], linked(dancer, clip, 1, 1, dancer.vertices[2]), "vertex 2");
    expect_near(dancer.posed[3], linked(dancer, clip, 1, 1, dancer.vertices[3]), "vertex 3");
    // A joint vertex: the mean of its two links' positions.
    const Point a = linked(dancer, clip, 1, 0, dancer.vertices[4]), b = linked(dancer, clip, 1, 1, dancer.vertices[4]);
    // The expected results for both shared vertices fit one rule: the links' positions are added
    // and the sum is halved. With two links that is the mean.
    expect_near(dancer.posed[4], {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2}, "joint vertex");
    // Shared but moved by one link only: half way to the origin.
    const Point c = linked(dancer, clip, 1, 1, dancer.vertices[5]);
    expect_near(dancer.posed[5], {c[0] / 2, c[1] / 2, c[2] / 2}, "lone shared vertex");
    EXPECT_EQ(dancer.posed[6], dancer.vertices[6]);
}

TEST(DancerSkinning, TheShownFrameIsClampedToTheClip) {
    Dancer dancer = two_bone_dancer();
    // The clip has two frames, so 5 must fall back to 1. Both poses then run the same computation
    // and can be compared exactly.
    dancer.clip_frame = 5;
    dancer.pose_and_bend();
    const Dancer::Vec3 late = dancer.posed[0];
    dancer.clip_frame = 1;
    dancer.pose_and_bend();
    EXPECT_EQ(dancer.posed[0], late);
}

TEST(DancerSkinning, ABoneWithoutFrameValuesStandsAtRest) {
    Dancer dancer = stage_dancer(3);
    Dancer::Clip& clip = dancer.clips.at("b17");
    clip.bones = {{{1, 2, 3}, {0, 0, 0}, -1}};
    dancer.vertices = {{0.25f, -0.5f, 4}};
    dancer.posed = dancer.vertices;
    dancer.links.assign(20, {});
    // The matrix changes nothing and the pivot is zero, so the rest offset alone moves the vertex:
    // (0.25, -0.5, 4) + (1, 2, 3) = (1.25, 1.5, 7).
    dancer.links[0] = {{0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0}};
    dancer.begin_song(0);
    dancer.pose_and_bend();
    EXPECT_EQ(dancer.posed[0], (Dancer::Vec3{1.25f, 1.5f, 7}));
}

TEST(DancerSkinning, BonesThatHangFromEachOtherPoseNothing) {
    Dancer dancer = two_bone_dancer();
    Dancer::Clip& clip = dancer.clips.at("b17");
    clip.bones[0].parent = 1;  // a chain without a root never ends
    dancer.pose_and_bend();
    // Vertices of such links end at the origin, unlike a vertex without a link, which keeps its
    // place.
    EXPECT_EQ(dancer.posed[0], (Dancer::Vec3{0, 0, 0}));
    EXPECT_EQ(dancer.posed[2], (Dancer::Vec3{0, 0, 0}));
}

TEST(DancerSkinning, WithoutAClipOrLinksNothingMoves) {
    Dancer dancer = two_bone_dancer();
    // A marker that is neither the vertex's own place nor the origin, so that clearing or
    // rewriting `posed` would both show.
    dancer.posed[0] = {5, 5, 5};
    dancer.links.clear();
    dancer.pose_and_bend();
    EXPECT_EQ(dancer.posed[0], (Dancer::Vec3{5, 5, 5}));
    // Built anew because the links were removed above; now they are there and the clip is the part
    // without frames.
    dancer = two_bone_dancer();
    dancer.posed[0] = {5, 5, 5};
    dancer.clips.at("b17").frame_count = 0;
    dancer.pose_and_bend();
    EXPECT_EQ(dancer.posed[0], (Dancer::Vec3{5, 5, 5}));
}

TEST(DancerSkinning, LinksBeyondTheClipsBonesStayPut) {
    Dancer dancer = two_bone_dancer();
    Dancer::Clip& clip = dancer.clips.at("b17");
    clip.bones.resize(1);
    // With one bone a frame is one row, so the lower bone's rows must go: rows 0 and 2 are the
    // upper bone's in frames 0 and 1.
    clip.frames = {clip.frames[0], clip.frames[2]};
    dancer.pose_and_bend();
    EXPECT_EQ(dancer.posed[3], dancer.vertices[3]);  // link 1 has no bone 1 to follow
    EXPECT_NE(dancer.posed[0], dancer.vertices[0]);
}

}  // namespace
