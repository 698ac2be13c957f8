// The one part of the engine that calls OpenGL: turns the frame's draw list into draw calls.
// OpenGL 2.1 / OpenGL ES 2.0 level: buffers, attribute arrays and GLSL of that generation, no
// vertex array objects. Textures, buffers and programs are never deleted.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kav {

struct DrawList;
struct ScenePart;

class GlRenderer {
public:
    bool wide = false;          // stretch the game space to 16:9 instead of 4:3
    float scene_opacity = 1.0f; // multiplies the colour of both 3D passes

    // Needs the host's GL context current. Compiles the three programs, makes the 2D and mesh
    // buffers and sets the blending for the whole run. False when a shader fails to compile or
    // a program fails to link.
    bool init();
    void set_scene_opacity(float opacity);
    // A new texture, bound to the 2D target with clamped edges and linear filtering; the caller
    // uploads its pixels next, while it is still bound.
    uint32_t begin_texture();
    // The letterboxed 4:3 (or 16:9) view inside a drawable of the given size.
    void view_size(int width, int height, int& view_width, int& view_height) const;
    // Drawable pixels to game space; points outside the view land outside 640x480.
    void to_screen(float x, float y, int width, int height, float& game_x, float& game_y) const;
    // Draws one frame. Before a successful init there is nothing to draw with and it does nothing,
    // which is what lets the engine's logic run in tests without a GL context.
    void render(const DrawList& list, int width, int height);

    bool ready() const { return ready_; }
    // Why the last init failed: the driver's compile or link log of each failing program.
    const std::string& log() const { return log_; }

private:
    struct View {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };
    View letterbox(int width, int height) const;
    void draw_scene(const DrawList& list);
    void draw_meshes(const DrawList& list);

    // Attribute and uniform locations; -1 where a program has no such variable.
    struct Program {
        uint32_t program = 0;
        uint32_t buffer = 0;  // the pass's streamed vertex buffer; the scene pass has none
        int32_t position = -1;
        int32_t uv = -1;
        int32_t color = -1;
        int32_t matrix = -1;
        int32_t opacity = -1;
    };

    bool ready_ = false;
    std::string log_;
    Program quads_;
    Program meshes_;
    Program scene_;

    // One static vertex buffer per scene part, made the first time the part is drawn.
    std::unordered_map<const ScenePart*, uint32_t> scene_buffers_;
};

}  // namespace kav
