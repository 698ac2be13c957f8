/*
 * Turns a draw list into OpenGL calls, in up to three passes over a black drawable: the flight
 * scene, then the dancer's meshes, then the quads on top. `init` must have succeeded first, since
 * `render` returns at once without its programs and buffers. Quad and mesh vertices are uploaded
 * again for each frame, while a scene part is uploaded once and kept by its address. The passes
 * share the GL context's state, so their order and what each switches off at its end matter. The
 * same letterbox places the picture and maps screen points back to game space.
 */
#include "render/gl_renderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "render/draw_list.h"
#include "render/scene_meshes.h"

namespace kav {
namespace {

// Positions arrive in game pixels: 640x480, y down, mapped straight onto the view.
constexpr const char* kQuadVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_uv;
attribute vec4 a_color;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position.x / 320.0 - 1.0, 1.0 - a_position.y / 240.0, 0.0, 1.0);
}
)";

constexpr const char* kQuadFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D u_texture;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_FragColor = texture2D(u_texture, v_uv) * v_color;
}
)";

// Takes the camera to be a perspective one, whose clip-space w is the distance along the view
// direction; the fragment shader fades by it.
constexpr const char* kSceneVertexShader = R"(
attribute vec3 a_position;
attribute vec2 a_uv;
uniform mat4 u_matrix;
varying vec2 v_uv;
varying float v_depth;
void main() {
  v_uv = a_uv;
  gl_Position = u_matrix * vec4(a_position, 1.0);
  v_depth = gl_Position.w;
}
)";

// Example: at distance 6.4 the fog factor is 0.5, so at full opacity a texel keeps 0.45 of its
// colour. Its alpha is untouched and still drives the blending.
constexpr const char* kSceneFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
// Black fog, linear in eye distance, black from 12.8 on: four fifths of the far plane at 16.
// The fixed 0.90 keeps the flight from competing with the arrows; u_opacity dims it further.
// The flight is drawn over black, so scaling its colour equals drawing it at that opacity.
uniform sampler2D u_texture;
uniform float u_opacity;
varying vec2 v_uv;
varying float v_depth;
void main() {
  vec4 color = texture2D(u_texture, v_uv);
  float fog = clamp(1.0 - v_depth / 12.8, 0.0, 1.0);
  gl_FragColor = vec4(color.rgb * 0.90 * u_opacity * fog, color.a);
}
)";

constexpr const char* kMeshVertexShader = R"(
attribute vec3 a_position;
attribute vec2 a_uv;
uniform mat4 u_matrix;
varying vec2 v_uv;
void main() {
  v_uv = a_uv;
  gl_Position = u_matrix * vec4(a_position, 1.0);
}
)";

constexpr const char* kMeshFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D u_texture;
uniform float u_opacity;
varying vec2 v_uv;
void main() {
  vec4 color = texture2D(u_texture, v_uv);
  gl_FragColor = vec4(color.rgb * u_opacity, color.a);
}
)";

// The driver's log of a shader or a program, as it gives it.
template <typename GetLength, typename GetLog>
std::string info_log(GLuint object, GetLength get_length, GetLog get_log) {
    // GL counts the terminating null in the length but not in `written`. The buffer has at least
    // one character even when there is no log, and the final resize cuts the null off.
    GLint length = 0;
    get_length(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    get_log(object, static_cast<GLsizei>(log.size()), &written, log.data());
    log.resize(static_cast<size_t>(std::max<GLsizei>(written, 0)));
    return log;
}

// 0 when the shader does not compile; `log` then says why.
GLuint compile_shader(GLenum type, const char* source, std::string& log) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    log += std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " +
           info_log(shader, glGetShaderiv, glGetShaderInfoLog) + "\n";
    return 0;
}

// 0 when either shader fails to compile or the program fails to link; `log` then says why.
GLuint link_program(const char* name, const char* vertex_source, const char* fragment_source, std::string& log) {
    std::string why;
    const GLuint vertex = compile_shader(GL_VERTEX_SHADER, vertex_source, why);
    const GLuint fragment = compile_shader(GL_FRAGMENT_SHADER, fragment_source, why);
    if (vertex != 0 && fragment != 0) {
        GLuint program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked == GL_TRUE) return program;
        why = "link: " + info_log(program, glGetProgramiv, glGetProgramInfoLog) + "\n";
    }
    log += std::string(name) + " program, " + why;
    return 0;
}

// Wrapping is stored in the texture bound at the time, not in the context, so it follows the
// texture into later passes.
void set_wrap(GLint mode) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

const void* byte_offset(size_t offset) { return reinterpret_cast<const void*>(offset); }

// Position (3 floats) and texture coordinate (2 floats) of the 3D passes' vertices.
void point_solid_attributes(GLint position, GLint uv) {
    // The pointers refer to the buffer bound at this moment, so bind first. The 20-byte stride
    // fits both MeshVertex and the five floats per vertex of a ScenePart.
    glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, 20, byte_offset(0));
    glVertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, 20, byte_offset(12));
}

}  // namespace

bool GlRenderer::init() {
    log_.clear();
    quads_.program = link_program("quad", kQuadVertexShader, kQuadFragmentShader, log_);
    meshes_.program = link_program("mesh", kMeshVertexShader, kMeshFragmentShader, log_);
    scene_.program = link_program("scene", kSceneVertexShader, kSceneFragmentShader, log_);
    if (quads_.program == 0 || meshes_.program == 0 || scene_.program == 0) return false;

    quads_.position = glGetAttribLocation(quads_.program, "a_position");
    quads_.uv = glGetAttribLocation(quads_.program, "a_uv");
    quads_.color = glGetAttribLocation(quads_.program, "a_color");
    for (Program* solid : {&meshes_, &scene_}) {
        solid->position = glGetAttribLocation(solid->program, "a_position");
        solid->uv = glGetAttribLocation(solid->program, "a_uv");
        solid->matrix = glGetUniformLocation(solid->program, "u_matrix");
        solid->opacity = glGetUniformLocation(solid->program, "u_opacity");
    }
    glGenBuffers(1, &quads_.buffer);
    glGenBuffers(1, &meshes_.buffer);

    glEnable(GL_BLEND);
    // Blending stays on in all passes, so what is drawn later covers what is there: alpha 0.25
    // mixes a quarter of the new colour with three quarters of the old.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ready_ = true;
    return true;
}

void GlRenderer::set_scene_opacity(float opacity) { scene_opacity = std::clamp(opacity, 0.0f, 1.0f); }

uint32_t GlRenderer::begin_texture() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    set_wrap(GL_CLAMP_TO_EDGE);
    // GL's default minifying filter needs mipmaps, and a texture with only its base level would
    // sample as incomplete; linear does without them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

// Fits the largest view of the wanted shape and centres it. For 4:3 in 1920x1080 the height allows
// 1440 of the 1920 pixels, giving 1440x1080 at left 240; in 1000x1000 the width is the limit,
// giving 1000x750 at top 125.
GlRenderer::View GlRenderer::letterbox(int width, int height) const {
    const float aspect = wide ? 16.0f / 9.0f : 4.0f / 3.0f;
    const float fitted = aspect * static_cast<float>(height);
    const float view_width = fitted < static_cast<float>(width) ? fitted : static_cast<float>(width);
    View view;
    view.width = static_cast<int>(std::lround(view_width));
    view.height = static_cast<int>(std::lround(view_width / aspect));
    view.left = (width - view.width) / 2;
    view.top = (height - view.height) / 2;
    return view;
}

void GlRenderer::view_size(int width, int height, int& view_width, int& view_height) const {
    const View view = letterbox(width, height);
    view_width = view.width;
    view_height = view.height;
}

// Undoes the letterbox, then scales to 640x480. In a 1920x1080 drawable at 4:3, x = 960 gives (960
// - 240) / 1440 * 640 = 320. The view's size is a divisor, so neither side may be zero.
void GlRenderer::to_screen(float x, float y, int width, int height, float& game_x, float& game_y) const {
    const View view = letterbox(width, height);
    game_x = (x - static_cast<float>(view.left)) / static_cast<float>(view.width) * 640.0f;
    game_y = (y - static_cast<float>(view.top)) / static_cast<float>(view.height) * 480.0f;
}

void GlRenderer::render(const DrawList& list, int width, int height) {
    if (!ready_) return;
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    // Clearing ignores the viewport, so the margins beside the view turn black as well, and an
    // empty list still yields a black frame.
    glClear(GL_COLOR_BUFFER_BIT);
    if (list.vertices.empty() && list.scene == nullptr && list.mesh_vertices.empty()) return;

    // GL's viewport origin is the lower-left corner; the view is centred, so top and bottom
    // margins are the same.
    const View view = letterbox(width, height);
    glViewport(view.left, view.top, view.width, view.height);

    if (list.scene != nullptr) draw_scene(list);
    if (!list.mesh_vertices.empty()) draw_meshes(list);
    if (list.vertices.empty()) return;

    const auto position = static_cast<GLuint>(quads_.position);
    const auto uv = static_cast<GLuint>(quads_.uv);
    const auto color = static_cast<GLuint>(quads_.color);
    glUseProgram(quads_.program);
    glBindBuffer(GL_ARRAY_BUFFER, quads_.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(Vertex)),
                 list.vertices.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(position);
    glEnableVertexAttribArray(uv);
    glEnableVertexAttribArray(color);
    // Stride and offsets repeat the Vertex layout that draw_list.h asserts; a change there must be
    // made here too.
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 32, byte_offset(0));
    glVertexAttribPointer(uv, 2, GL_FLOAT, GL_FALSE, 32, byte_offset(8));
    glVertexAttribPointer(color, 4, GL_FLOAT, GL_FALSE, 32, byte_offset(16));
    // List order is the stacking order, as there is no depth test here; `first` and `count` are
    // vertices, not bytes.
    for (const Batch& batch : list.batches) {
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
    }
}

void GlRenderer::draw_scene(const DrawList& list) {
    // The depth comparison stays as it is: less-than until a mesh pass sets less-or-equal.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    glUseProgram(scene_.program);
    glUniformMatrix4fv(scene_.matrix, 1, GL_FALSE, list.scene_matrix);
    glUniform1f(scene_.opacity, scene_opacity);
    glEnableVertexAttribArray(static_cast<GLuint>(scene_.position));
    glEnableVertexAttribArray(static_cast<GLuint>(scene_.uv));

    const SceneMeshes& scene = *list.scene;
    const auto models = static_cast<int32_t>(scene.models.size());
    // Draws three consecutive models, wrapping round: with 5 models and scene_model 4 these are 4,
    // 0 and 1. The scene must have at least one model and scene_model must not be negative for the
    // index to be valid.
    for (int32_t i = 0; i < 3; ++i) {
        const SceneModel& model = scene.models[static_cast<size_t>((list.scene_model + i) % models)];
        for (const ScenePart& part : model.parts) {
            if (part.texture == 0 || part.vertices.empty()) continue;
            // The vertices are uploaded only when the part's address is new to the map, so a part
            // must not change them after it was first drawn.
            auto [entry, created] = scene_buffers_.try_emplace(&part, 0);
            if (created) {
                glGenBuffers(1, &entry->second);
                glBindBuffer(GL_ARRAY_BUFFER, entry->second);
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(part.vertices.size() * sizeof(float)),
                             part.vertices.data(), GL_STATIC_DRAW);
            }
            glBindBuffer(GL_ARRAY_BUFFER, entry->second);
            point_solid_attributes(scene_.position, scene_.uv);
            glBindTexture(GL_TEXTURE_2D, part.texture);
            // These coordinates may run past the texture's edge and tile. Clamping is restored
            // after the draw because a quad may use the same texture.
            set_wrap(GL_REPEAT);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(part.vertices.size() / 5));
            set_wrap(GL_CLAMP_TO_EDGE);
        }
    }

    glDisableVertexAttribArray(static_cast<GLuint>(scene_.position));
    glDisableVertexAttribArray(static_cast<GLuint>(scene_.uv));
    // The quads lie at one fixed depth, so with the test left on, nearer scene pixels would hide
    // them.
    glDisable(GL_DEPTH_TEST);
}

void GlRenderer::draw_meshes(const DrawList& list) {
    // Discards the scene's depths, so the meshes cover the scene even where it is nearer to the
    // camera.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Triangles that appear clockwise on screen are dropped as back faces, so mesh vertices must
    // be listed counter-clockwise seen from outside.
    glFrontFace(GL_CCW);

    glUseProgram(meshes_.program);
    glUniformMatrix4fv(meshes_.matrix, 1, GL_FALSE, list.mesh_matrix);
    glUniform1f(meshes_.opacity, scene_opacity);

    glBindBuffer(GL_ARRAY_BUFFER, meshes_.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.mesh_vertices.size() * sizeof(MeshVertex)),
                 list.mesh_vertices.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(static_cast<GLuint>(meshes_.position));
    glEnableVertexAttribArray(static_cast<GLuint>(meshes_.uv));
    point_solid_attributes(meshes_.position, meshes_.uv);
    for (const MeshBatch& batch : list.mesh_batches) {
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        set_wrap(GL_REPEAT);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
        set_wrap(GL_CLAMP_TO_EDGE);
    }

    glDisableVertexAttribArray(static_cast<GLuint>(meshes_.position));
    glDisableVertexAttribArray(static_cast<GLuint>(meshes_.uv));
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace kav
