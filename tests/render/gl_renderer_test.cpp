/*
 * Draws lists of quads, meshes and scenes into an off-screen OpenGL target and compares the pixels
 * read back with colours worked out beforehand. The fixture opens one context for the suite, then
 * sizes the target and initialises a new renderer before each test. Test data flows from texture()
 * through a DrawList to render(), which returns a Frame whose pixels are probed exactly or with
 * near(). The letterbox tests check only arithmetic and need no context. The last two tests go
 * through the global engine, but still depend on the fixture's context being open.
 */
#include "render/gl_renderer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "include/kav.h"
#include "render/draw_list.h"
#include "scenery/scene.h"
#include "tools/frame-tool/headless_gl.h"

namespace {

using kav::Color;
using kav::DrawList;
using kav::GlRenderer;
using kav::Texture;
using Rgba = std::array<int, 4>;

// Alpha is 255 in all of these, so a pixel compared with one of them must be opaque as well as the
// right colour.
constexpr Rgba kBlack = {0, 0, 0, 255};
constexpr Rgba kWhite = {255, 255, 255, 255};
constexpr Rgba kRed = {255, 0, 0, 255};
constexpr Rgba kGreen = {0, 255, 0, 255};
constexpr Rgba kBlue = {0, 0, 255, 255};
constexpr Rgba kYellow = {255, 255, 0, 255};
// With this matrix vertex positions are already clip coordinates with w = 1: x from -1 to 1 spans
// the view's width, which makes the expected pixels easy to work out.
constexpr float kIdentity4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Pixels are tightly packed, four bytes each, with row 0 at the top of the picture.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // Nothing checks the range, so x must be below width and y below height. In a 640-wide frame
    // pixel (2, 1) starts at byte (640 + 2) * 4 = 2568.
    Rgba at(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

::testing::AssertionResult near(const Rgba& got, const Rgba& want, int tolerance) {
    // Alpha is compared too, and a difference equal to the tolerance still passes: with tolerance
    // 1, 127 is accepted for 128. Returning an AssertionResult lets a failed EXPECT_TRUE print
    // both colours.
    for (int i = 0; i < 4; ++i) {
        if (std::abs(got[i] - want[i]) > tolerance) {
            return ::testing::AssertionFailure() << "got (" << got[0] << ", " << got[1] << ", " << got[2] << ", "
                                                 << got[3] << "), want (" << want[0] << ", " << want[1] << ", "
                                                 << want[2] << ", " << want[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// One GL context for the whole executable; each test gets a fresh, initialised renderer.
class GlRendering : public testing::Test {
protected:
    // SDL takes its driver names from the environment when it starts, so both are set before
    // open(). The last argument, 1, replaces values the caller's shell may have set.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        gl_ = new kav::tools::HeadlessGl();
        // The result is stored instead of asserted here, so that SetUp() can fail each test with
        // the context's own error text.
        opened_ = gl_->open();
    }
    // Each test's fixture object, with its renderer_, is destroyed before this runs, so no fixture
    // renderer outlives the context.
    static void TearDownTestSuite() {
        delete gl_;
        gl_ = nullptr;
    }

    // A context that cannot open fails every test here: the suite never skips silently.
    void SetUp() override {
        // A failed ASSERT in SetUp() keeps the test body from running, so the tests can take an
        // open context, a 640x480 target and an initialised renderer for granted.
        ASSERT_TRUE(opened_) << "no OpenGL context: " << gl_->error;
        ASSERT_TRUE(gl_->target(640, 480)) << gl_->error;
        ASSERT_TRUE(renderer_.init());
    }

    // RGBA pixels, rows top to bottom.
    Texture texture(int width, int height, const std::vector<Rgba>& texels) {
        // texels must hold width * height entries, since the upload is given only the sizes and a
        // bare pointer.
        std::vector<uint8_t> bytes;
        for (const Rgba& t : texels) bytes.insert(bytes.end(), {uint8_t(t[0]), uint8_t(t[1]), uint8_t(t[2]), uint8_t(t[3])});
        // The upload is not given an id: it fills the texture that begin_texture() has just made
        // current, so no other texture call may come between the two.
        const uint32_t id = renderer_.begin_texture();
        kav::tools::upload_rgba(width, height, bytes.data());
        return {id, width, height};
    }
    // One texel gives the same colour at any texture coordinate, so tests using it depend on
    // geometry, tint and blending but not on filtering.
    Texture solid(const Rgba& color) { return texture(1, 1, {color}); }

    // The target is resized first, and the pixels are read only after drawing. EXPECT is used
    // because a gtest ASSERT cannot return from a function that yields a value.
    Frame render(const DrawList& list, int width = 640, int height = 480) {
        EXPECT_TRUE(gl_->target(width, height)) << gl_->error;
        renderer_.render(list, width, height);
        return {width, height, gl_->read_pixels(width, height)};
    }

    // Stretches the whole texture over a rectangle given in the 640x480 game space; the source
    // rectangle is measured in texels. The default Color leaves the texels as they are.
    static void quad(DrawList& list, const Texture& t, float x, float y, float w, float h, Color color = {}) {
        emit_quad(list, t, x, y, w, h, 0, 0, static_cast<float>(t.width), static_cast<float>(t.height), kav::kIdentity,
                  color, 0);
    }

    // Shared by all tests of the suite, while renderer_ below is a new object for each test. State
    // such as wide or the scene opacity therefore does not carry over from test to test.
    static kav::tools::HeadlessGl* gl_;
    static inline bool opened_ = false;
    GlRenderer renderer_;
};

kav::tools::HeadlessGl* GlRendering::gl_ = nullptr;

// A window size and mode, with the bars' left and top sizes and the view size expected for them.
struct LetterboxCase {
    int width, height;
    bool wide;
    int left, top, view_width, view_height;
};

// The view is 4:3, or 16:9 when wide, and is centred. At 1280x720 the 4:3 view is 720 * 4 / 3 =
// 960 wide, leaving (1280 - 960) / 2 = 160 on the left. At 640x480 the wide view is 640 * 9 / 16 =
// 360 high, leaving 60 above.
constexpr LetterboxCase kLetterboxCases[] = {
    {1280, 720, false, 160, 0, 960, 720},
    {1280, 720, true, 0, 0, 1280, 720},
    {800, 800, false, 0, 100, 800, 600},
    {1001, 750, false, 0, 0, 1000, 750},  // one spare column: 1 / 2 truncates to 0
    {640, 480, false, 0, 0, 640, 480},
    {640, 480, true, 0, 60, 640, 360},
};

TEST(Letterbox, ViewSizeAndGameSpaceMapping) {
    for (const LetterboxCase& c : kLetterboxCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.wide ? " wide" : ""));
        GlRenderer renderer;
        renderer.wide = c.wide;
        int view_width = 0, view_height = 0;
        renderer.view_size(c.width, c.height, view_width, view_height);
        EXPECT_EQ(view_width, c.view_width);
        EXPECT_EQ(view_height, c.view_height);

        // Starting at -1 makes sure the zeros checked below were really written by to_screen().
        float x = -1, y = -1;
        renderer.to_screen(static_cast<float>(c.left), static_cast<float>(c.top), c.width, c.height, x, y);
        EXPECT_FLOAT_EQ(x, 0);
        EXPECT_FLOAT_EQ(y, 0);
        // The view's far corner maps to (640, 480) in both modes: wide stretches the same game
        // space and does not enlarge it.
        renderer.to_screen(static_cast<float>(c.left + c.view_width), static_cast<float>(c.top + c.view_height),
                           c.width, c.height, x, y);
        EXPECT_FLOAT_EQ(x, 640);
        EXPECT_FLOAT_EQ(y, 480);
    }
    // Points in the bars are not clamped to the view. Scaling 960 pixels to 640 units puts window
    // column 0 at (0 - 160) * 640 / 960, about -106.7.
    GlRenderer renderer;
    float x = 0, y = 0;
    renderer.to_screen(0, 0, 1280, 720, x, y);  // in the left bar
    EXPECT_LT(x, 0);
}

TEST(Letterbox, SceneOpacityIsClamped) {
    // One value above the range, one below it and one inside, which must be stored unchanged.
    const struct {
        float given, stored;
    } cases[] = {{1.7f, 1}, {-0.2f, 0}, {0.35f, 0.35f}};
    for (const auto& c : cases) {
        GlRenderer renderer;
        renderer.set_scene_opacity(c.given);
        EXPECT_FLOAT_EQ(renderer.scene_opacity, c.stored) << c.given;
    }
}

TEST_F(GlRendering, BarsAroundTheViewStayBlack) {
    const Texture white = solid(kWhite);
    for (const LetterboxCase& c : kLetterboxCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.wide ? " wide" : ""));
        renderer_.wide = c.wide;
        DrawList list;
        // The quad fills the game space exactly, so its edges are the edges of the view and
        // anything outside must be bar.
        quad(list, white, 0, 0, 640, 480);
        const Frame frame = render(list, c.width, c.height);
        // Mismatches are counted and checked once per case; a separate EXPECT for each of 1280 *
        // 720 = 921600 pixels could flood the output.
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // The far edges are exclusive. At 1280x720 without wide, columns 160 to 1119 are
                // white and column 1120 is black again.
                const bool inside = x >= c.left && x < c.left + c.view_width && y >= c.top && y < c.top + c.view_height;
                if (frame.at(x, y) != (inside ? kWhite : kBlack)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(GlRendering, TexturedQuadLandsOnItsPixels) {
    // 8x8 texels in four flat 4x4 quadrants.
    std::vector<Rgba> texels;
    // Rows are pushed top first, matching the order texture() uploads, so red and green form the
    // upper half.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) texels.push_back(y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kYellow));
    }
    DrawList list;
    // Each texel covers 40x30 pixels and each quadrant 160x120, which puts the centre of the red
    // one at (240, 180).
    quad(list, texture(8, 8, texels), 160, 120, 320, 240);
    const Frame frame = render(list);
    // Quadrant centres come first, then two corner pixels, then one pixel just outside each edge.
    // The quad ends at 160 + 320 = 480, so column 479 is its last. Exact colours are possible
    // because the texels around each probe share one colour.
    const struct {
        int x, y;
        Rgba color;
    } probes[] = {
        {240, 180, kRed},     {400, 180, kGreen},  {240, 300, kBlue},   {400, 300, kYellow},
        {160, 120, kRed},     {479, 359, kYellow},  // the quad's corner pixels
        {159, 200, kBlack},   {480, 200, kBlack},  {300, 119, kBlack},  {300, 360, kBlack},
    };
    for (const auto& p : probes) EXPECT_TRUE(near(frame.at(p.x, p.y), p.color, 0)) << p.x << ", " << p.y;
}

TEST_F(GlRendering, ColourTintsAndBlendsWithSourceAlpha) {
    const Texture white = solid(kWhite);
    DrawList list;
    quad(list, white, 0, 0, 640, 480, {0, 0, 1, 1});       // opaque blue ground
    // Red and blue each come to 255 * 0.5 = 127.5, which may round either way; hence the tolerance
    // of 1 further down.
    quad(list, white, 100, 100, 200, 200, {1, 0, 0, 0.5f});  // half-transparent red over it
    quad(list, white, 400, 100, 100, 100, {1, 1, 0, 0});     // fully transparent: invisible
    const Frame frame = render(list);
    EXPECT_TRUE(near(frame.at(50, 50), kBlue, 0));
    // Only the colour channels are compared: the blend also mixes the framebuffer's alpha.
    Rgba mixed = frame.at(200, 200);
    mixed[3] = 255;
    EXPECT_TRUE(near(mixed, {128, 0, 128, 255}, 1));
    EXPECT_TRUE(near(frame.at(450, 150), kBlue, 0));
}

TEST_F(GlRendering, VertexColoursRunAcrossAGradient) {
    DrawList list;
    // The first colour belongs to the left edge and the second to the right. Pixel centres lie
    // half a pixel in, so column 0 is red to within 0.5 / 640 of the range, and column 320 is just
    // past the middle.
    kav::emit_gradient(list, solid(kWhite), 0, 0, 640, 480, {1, 0, 0, 1}, {0, 0, 1, 1});
    const Frame frame = render(list);
    EXPECT_TRUE(near(frame.at(0, 240), kRed, 1));
    EXPECT_TRUE(near(frame.at(320, 240), {128, 0, 128, 255}, 1));
    EXPECT_TRUE(near(frame.at(639, 240), kBlue, 1));
}

TEST_F(GlRendering, OneTexelSourceShowsOneFlatColour) {
    // The neighbours differ from green in two channels, so the slightest bleed shows. With plain
    // linear filtering the border between two texels would be about half of each.
    const Texture strip = texture(3, 1, {kRed, kGreen, kBlue});
    DrawList list;
    // The middle texel stretched over 200x100 pixels: the half-texel inset keeps the
    // neighbours out of the filter.
    emit_quad(list, strip, 100, 100, 200, 100, 1, 0, 2, 1, kav::kIdentity, {}, 0);
    const Frame frame = render(list);
    int wrong = 0;
    for (int y = 100; y < 200; ++y) {
        for (int x = 100; x < 300; ++x) wrong += frame.at(x, y) != kGreen;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GlRendering, EachBatchDrawsWithItsOwnTexture) {
    // The quads come in the order a, a, b, a to cover both a shared batch and a change of texture.
    const Texture a = solid(kRed), b = solid(kGreen);
    DrawList list;
    quad(list, a, 0, 0, 100, 100);
    quad(list, a, 100, 0, 100, 100);
    quad(list, b, 200, 0, 100, 100);
    quad(list, a, 300, 0, 100, 100);
    // Neighbouring quads with one texture share a batch, but the last one does not join the first
    // two: merging across b would change the drawing order.
    ASSERT_EQ(list.batches.size(), 3u);
    const Frame frame = render(list);
    EXPECT_EQ(frame.at(50, 50), kRed);
    EXPECT_EQ(frame.at(150, 50), kRed);
    EXPECT_EQ(frame.at(250, 50), kGreen);
    EXPECT_EQ(frame.at(350, 50), kRed);
    EXPECT_EQ(frame.at(450, 50), kBlack);
}

TEST_F(GlRendering, EmptyListClearsToBlack) {
    DrawList list;
    // A full white frame is drawn first, so that a render which skipped clearing for an empty list
    // would leave white pixels behind.
    quad(list, solid(kWhite), 0, 0, 640, 480);
    render(list);
    const Frame frame = render(DrawList{});
    int lit = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) lit += frame.at(x, y) != kBlack;
    }
    EXPECT_EQ(lit, 0);
}

TEST_F(GlRendering, NothingIsDrawnBeforeInit) {
    // Blue differs from both the black of a cleared frame and the white of the quad, so it
    // survives only if render() neither clears nor draws.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The texture is still made through the fixture's initialised renderer_; only the renderer
    // doing the drawing lacks init().
    GlRenderer uninitialised;
    DrawList list;
    quad(list, solid(kWhite), 0, 0, 640, 480);
    uninitialised.render(list, 640, 480);
    EXPECT_EQ(Frame({640, 480, gl_->read_pixels(640, 480)}).at(320, 240), kBlue);
}

// Two triangles, counter-clockwise on screen, covering x0..x1, y0..y1 in clip space at depth z.
void mesh_quad(DrawList& list, uint32_t texture, float x0, float y0, float x1, float y1, float z) {
    // Taken before the insert, so it is the index of this quad's first vertex: 0 for the first
    // quad in a list, 6 for the second. A batch is a texture, that index and a vertex count.
    const int64_t first = static_cast<int64_t>(list.mesh_vertices.size());
    const kav::MeshVertex corners[6] = {{x0, y0, z, 0, 0}, {x1, y0, z, 1, 0}, {x1, y1, z, 1, 1},
                                        {x0, y0, z, 0, 0}, {x1, y1, z, 1, 1}, {x0, y1, z, 0, 1}};
    list.mesh_vertices.insert(list.mesh_vertices.end(), std::begin(corners), std::end(corners));
    list.mesh_batches.push_back({texture, first, 6});
}

TEST_F(GlRendering, MeshPassIsDepthTestedCulledAndUnderTheQuads) {
    const Texture red = solid(kRed), green = solid(kGreen), white = solid(kWhite);
    DrawList list;
    std::copy(std::begin(kIdentity4), std::end(kIdentity4), list.mesh_matrix);
    // Covers the left half, columns 0 to 319. The smaller z is nearer, so the full-width green
    // quad drawn next would hide this one if depth were not tested.
    mesh_quad(list, red.id, -1, -1, 0, 1, -0.5f);  // near, drawn first
    mesh_quad(list, green.id, -1, -1, 1, 1, 0.5f);  // far, drawn over it
    // A clockwise triangle over the top right: a back face, culled.
    const int64_t first = static_cast<int64_t>(list.mesh_vertices.size());
    // At z -0.9 the triangle is nearer than both quads, so the depth test would let it through;
    // only culling can keep it out of the picture.
    for (const kav::MeshVertex v : {kav::MeshVertex{0.5f, 0.5f, -0.9f, 0, 0}, kav::MeshVertex{0.5f, 1, -0.9f, 0, 0},
                                    kav::MeshVertex{1, 0.5f, -0.9f, 0, 0}}) {
        list.mesh_vertices.push_back(v);
    }
    list.mesh_batches.push_back({red.id, first, 3});
    quad(list, white, 300, 220, 40, 40);  // a 2D quad over the near mesh's edge

    const Frame frame = render(list);
    EXPECT_EQ(frame.at(100, 240), kRed);     // near wins where both are
    EXPECT_EQ(frame.at(500, 300), kGreen);   // far alone
    // Pixel (512, 96) is about (0.6, 0.6) in clip space, inside the triangle, whose corners are
    // (0.5, 0.5), (0.5, 1) and (1, 0.5).
    EXPECT_EQ(frame.at(512, 96), kGreen);    // the culled triangle left the far quad visible
    EXPECT_EQ(frame.at(320, 240), kWhite);   // quads draw over the meshes

    // The list is unchanged, so the halving from 255 to about 128 comes from the opacity alone;
    // the mesh fades towards the black behind it.
    renderer_.set_scene_opacity(0.5f);
    EXPECT_TRUE(near(render(list).at(100, 240), {128, 0, 0, 255}, 1));
}

// A scene of six models; model k is a flat quad in column k of six across the view, at depth 0,
// textured with its own colour.
struct SixModelScene {
    kav::Scene scene;

    // Needs at least six texture ids, one for each model; an id of 0 makes a part without a
    // texture.
    explicit SixModelScene(const std::vector<uint32_t>& textures) {
        for (int k = 0; k < 6; ++k) {
            // Each column is a third of a clip unit wide, or 640 / 6, about 107 pixels. Model 5
            // runs from x 0.667 to 1.
            const float x0 = -1 + static_cast<float>(k) / 3, x1 = x0 + 1.0f / 3;
            kav::ScenePart part;
            part.texture = textures[static_cast<size_t>(k)];
            // Five floats for each vertex, x, y, z, u and v, and six vertices for the two
            // triangles.
            part.vertices = {x0, -1, 0, 0, 0, x1, -1, 0, 1, 0, x1, 1, 0, 1, 1,
                             x0, -1, 0, 0, 0, x1, 1,  0, 1, 1, x0, 1, 0, 0, 1};
            scene.models.push_back({{part}});
        }
    }
};

// 0.9 of full colour, dimmed by the fog at the vertex's clip w.
int fogged(float w) { return static_cast<int>(255 * 0.9f * std::clamp(1 - w / 12.8f, 0.0f, 1.0f) + 0.5f); }

TEST_F(GlRendering, ScenePassDrawsThreeModelsFromTheBaseWithFog) {
    const Texture white = solid(kWhite);
    std::vector<uint32_t> textures(6, white.id);
    textures[1] = 0;  // a part without a texture is skipped
    const SixModelScene six(textures);
    DrawList list;
    // The list keeps only a pointer, so the scene must stay alive until the last render of the
    // list.
    list.scene = &six.scene;
    // Starting at the last model shows that the choice of three wraps round to the front.
    list.scene_model = 5;
    std::copy(std::begin(kIdentity4), std::end(kIdentity4), list.scene_matrix);

    const Frame frame = render(list);
    // With the identity matrix w is 1, so this is 229.5 * (1 - 1 / 12.8) + 0.5, cut to 212.
    const int lit = fogged(1);
    for (int k = 0; k < 6; ++k) {
        const bool drawn = k == 5 || k == 0;  // models 5, 0, 1; model 1 has no texture
        const Rgba want = drawn ? Rgba{lit, lit, lit, 255} : kBlack;
        // The probe falls near the middle of a column: model 5 is read at 3200 / 6 + 50 = 583,
        // within columns 533 to 639.
        EXPECT_TRUE(near(frame.at(k * 640 / 6 + 50, 240), want, 1)) << "model " << k;
    }

    // The same geometry pushed to clip w 6.4 is half-way into the fog.
    float far[16] = {};
    // Scaling the whole diagonal scales x, y, z and w alike. The division by w cancels it, so the
    // quads stay in place and only the fog changes, giving 229.5 / 2, rounded to 115.
    for (int i : {0, 5, 10, 15}) far[i] = 6.4f;
    std::copy(std::begin(far), std::end(far), list.scene_matrix);
    const int dim = fogged(6.4f);
    EXPECT_TRUE(near(render(list).at(50, 240), {dim, dim, dim, 255}, 1));
}

TEST_F(GlRendering, ScenePassKeepsTheNearerSurface) {
    const Texture red = solid(kRed), green = solid(kGreen);
    kav::ScenePart near_part, far_part;
    near_part.texture = red.id;
    far_part.texture = green.id;
    // The near part covers only the left half and comes first in the model, so the far part would
    // paint over it if depth were not tested.
    near_part.vertices = {-1, -1, -0.5f, 0, 0, 0, -1, -0.5f, 0, 0, 0, 1, -0.5f, 0, 0,
                          -1, -1, -0.5f, 0, 0, 0, 1,  -0.5f, 0, 0, -1, 1, -0.5f, 0, 0};
    far_part.vertices = {-1, -1, 0.5f, 0, 0, 1, -1, 0.5f, 0, 0, 1, 1, 0.5f, 0, 0,
                         -1, -1, 0.5f, 0, 0, 1, 1,  0.5f, 0, 0, -1, 1, 0.5f, 0, 0};
    kav::Scene scene;
    scene.models.push_back({{near_part, far_part}});
    DrawList list;
    list.scene = &scene;
    std::copy(std::begin(kIdentity4), std::end(kIdentity4), list.scene_matrix);
    const Frame frame = render(list);
    // One brightness serves both parts although their z differs, because the fog follows clip w,
    // which is 1 for both.
    const int lit = fogged(1);
    EXPECT_TRUE(near(frame.at(100, 240), {lit, 0, 0, 255}, 1));
    EXPECT_TRUE(near(frame.at(500, 240), {0, lit, 0, 255}, 1));
    // Drawn again from its cached buffers, the scene looks the same.
    EXPECT_TRUE(near(render(list).at(100, 240), {lit, 0, 0, 255}, 1));
}

// The flight's own camera over a floor: each row of the view shows the floor at a known depth,
// 0.9 of full colour near the eye, falling off in a straight line to black at 12.8 units.
TEST_F(GlRendering, TheFlightCamerasFogReachesBlackAtTwelvePointEightUnits) {
    const Texture white = solid(kWhite);
    kav::ScenePart floor;
    floor.texture = white.id;
    // The floor reaches past the deepest probe at 15 units, and its 40 units to each side are more
    // than the view shows there.
    const float x = 40, y0 = 0.5f, y1 = 15.9f;
    floor.vertices = {-x, y0, 0, 0, 0, x, y0, 0, 1, 0, x, y1, 0, 1, 1, -x, y0, 0, 0, 0, x, y1, 0, 1, 1, -x, y1, 0, 0, 1};
    kav::Scene scene;
    scene.models.push_back({{floor}});
    scene.camera.push_back({0, 0, 1, 0, 10, 1});  // one unit above the floor, looking along it
    DrawList list;
    kav::draw_scene(list, scene, 0);
    const Frame frame = render(list);
    const float cotangent = 1.19175359f;  // of the lens's 40 degrees above the middle
    // From one unit up, the floor at depth d appears 240 * cotangent / d rows below the middle.
    // Depth 4 gives 71.5 rows, so row 311 is read.
    for (float depth : {2.0f, 4.0f, 6.4f, 9.0f, 11.0f, 12.3f, 12.8f, 13.5f, 15.0f}) {
        // The row whose centre shows the floor nearest that depth, and the depth it shows.
        const int row = static_cast<int>(std::lround(240 + 240 * cotangent / depth - 0.5f));
        // Rounding to a whole row shifts the depth a little, so the brightness is worked out for
        // the row's centre and not for the depth asked for.
        const float shown = cotangent / ((static_cast<float>(row) + 0.5f) / 240 - 1);
        const int lit = fogged(shown);
        EXPECT_TRUE(near(frame.at(320, row), {lit, lit, lit, 255}, 2)) << "depth " << shown;
        // Between 12.4 and 12.8 only the comparison above applies. The probe for 12.8 lands on row
        // 262, which shows 12.71, where the expected level is just 2.
        if (shown >= 12.8f) {
            EXPECT_EQ(frame.at(320, row), kBlack) << "depth " << shown;
        } else if (shown < 12.4f) {
            EXPECT_GT(lit, 5) << "depth " << shown;  // near the limit, still lit
        }
    }
}

// Scenes of `count` models straight ahead of the flight camera, five units away: model k is a
// square in cell k of a grid of five columns, so a pixel tells whether it was drawn.
struct GridScene {
    kav::Scene scene;

    GridScene(int count, uint32_t texture) {
        for (int k = 0; k < count; ++k) {
            // Columns lie at x -4 to 4 and rows at z 3, 1, -1 and -3, so model 7 is at (0, 1).
            // Cells repeat from model 20 on, so larger counts would overlap.
            const float x = static_cast<float>(k % 5 * 2 - 4), z = static_cast<float>(3 - k / 5 % 4 * 2), h = 0.6f;
            kav::ScenePart part;
            part.texture = texture;
            part.vertices = {x - h, 5, z - h, 0, 0, x + h, 5, z - h, 1, 0, x + h, 5, z + h, 1, 1,
                             x - h, 5, z - h, 0, 0, x + h, 5, z + h, 1, 1, x - h, 5, z + h, 0, 1};
            scene.models.push_back({{part}});
        }
        // All 5001 entries hold the same camera, so a different index can change which models are
        // drawn but not where they appear.
        scene.camera.assign(5001, {0, 0, 0, 0, 1, 0});
    }

    // Where cell k lands in a 640 x 480 view.
    static std::array<int, 2> pixel(int k) {
        // Must use the same cell formula as the constructor. The 4 / 3 is the view's aspect ratio;
        // model 7 lands at (320, 182).
        const float cotangent = 1.19175359f;
        const float x = static_cast<float>(k % 5 * 2 - 4), z = static_cast<float>(3 - k / 5 % 4 * 2);
        return {static_cast<int>(320 + 320 * x * cotangent / (5 * 4.0f / 3)), static_cast<int>(240 - 240 * z * cotangent / 5)};
    }
};

TEST_F(GlRendering, TheFlightDrawsTheThreeModelsFromItsCameraIndexsBase) {
    const Texture white = solid(kWhite);
    const GridScene twenty(20, white.id), eighteen(18, white.id);
    // The grid is held by reference, so both scenes are declared before the cases and outlive
    // them.
    struct Case {
        const GridScene& grid;
        int32_t camera_index;
        std::vector<int> drawn;
    };
    // Index 24 still starts at model 0 and 25 at model 1. With twenty models both 480 and 5000
    // start at 17, the last base with three models left; with eighteen, base 17 wraps round to 0
    // and 1.
    for (const Case& c : {Case{twenty, 0, {0, 1, 2}}, Case{twenty, 24, {0, 1, 2}}, Case{twenty, 25, {1, 2, 3}},
                          Case{twenty, 403, {14, 15, 16}}, Case{twenty, 480, {17, 18, 19}},
                          Case{twenty, 5000, {17, 18, 19}}, Case{eighteen, 499, {17, 0, 1}}}) {
        DrawList list;
        // The position passed is twice the camera index, so 10000 reaches entry 5000, the last one
        // in the list.
        kav::draw_scene(list, c.grid.scene, 2 * c.camera_index);
        const Frame frame = render(list);
        const auto count = static_cast<int>(c.grid.scene.models.size());
        for (int k = 0; k < count; ++k) {
            const bool drawn = std::find(c.drawn.begin(), c.drawn.end(), k) != c.drawn.end();
            const auto [x, y] = GridScene::pixel(k);
            // Tested both ways: the listed models must show and the others must not. At five units
            // the fog leaves a level of about 140, well clear of black.
            EXPECT_EQ(frame.at(x, y) != kBlack, drawn) << "camera index " << c.camera_index << ", model " << k;
        }
    }
}

TEST_F(GlRendering, ASecondEngineStartKeepsTheEngine) {
    kav::create_engine();
    ASSERT_EQ(kav_engine_start(), 1);
    // Values, coin setup and one coin are put in between the two starts; a second start that built
    // its state anew would lose them.
    const int32_t machine[12] = {1, 2, 3, 0, 1, 7, 5, 3, 1, 0, 9, 8};
    kav_settings_load_values(machine, 12);
    kav_coin_configure(3, 0);
    kav_coin_insert();
    // Held in a string of its own, so the comparison after the second start is with the text as it
    // was before.
    const std::string coins = kav_coin_text();
    ASSERT_EQ(kav_engine_start(), 1);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(kav_settings_get(i), machine[i]) << i;
    EXPECT_EQ(kav_coin_text(), coins);
}

TEST_F(GlRendering, EngineTexturesComeFromBeginTextureAndAnUpload) {
    kav::create_engine();
    ASSERT_EQ(kav_engine_start(), 1);
    const uint8_t yellow[4] = {255, 255, 0, 255};
    // Makes the new texture current, so the upload on the next line fills it, in the same order as
    // in the fixture's texture().
    kav_begin_texture("tile", 1, 1);  // the key of a request, already normalised
    kav::tools::upload_rgba(1, 1, yellow);
    const Texture* tile = kav::engine->assets.texture("", "tile");
    ASSERT_NE(tile, nullptr);
    EXPECT_NE(tile->id, 0u);

    DrawList list;
    quad(list, *tile, 0, 0, 640, 480);
    // The fixture's render() draws with renderer_, so this test sizes the target, draws with the
    // engine's renderer and reads the pixels itself.
    ASSERT_TRUE(gl_->target(1280, 720));
    kav::engine->renderer.render(list, 1280, 720);
    const Frame frame{1280, 720, gl_->read_pixels(1280, 720)};
    // The 4:3 view starts at column 160, which puts column 100 in the left bar. After
    // kav_set_wide(1) the view fills the window and the same column shows the tile.
    EXPECT_EQ(frame.at(640, 360), kYellow);
    EXPECT_EQ(frame.at(100, 360), kBlack);

    kav_set_wide(1);
    kav::engine->renderer.render(list, 1280, 720);
    EXPECT_EQ(Frame({1280, 720, gl_->read_pixels(1280, 720)}).at(100, 360), kYellow);
}

}  // namespace
