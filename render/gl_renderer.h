// The one part of the engine that calls OpenGL: turns the frame's draw list into draw calls.
#pragma once

#include <cstdint>

namespace kav {

struct DrawList;

class GlRenderer {
public:
    bool wide = false;          // stretch the game space to 16:9 instead of 4:3
    float scene_opacity = 1.0f; // multiplies the colour of both 3D passes

    // Needs the host's GL context current. False when a shader fails to compile or link.
    bool init();
    void set_scene_opacity(float opacity);
    uint32_t begin_texture();
    void view_size(int width, int height, int& view_width, int& view_height) const;
    void to_screen(float x, float y, int width, int height, float& game_x, float& game_y) const;
    // Draws one frame. Before a successful init there is nothing to draw with and it does nothing,
    // which is what lets the engine's logic run in tests without a GL context.
    void render(const DrawList& list, int width, int height);

    bool ready() const { return ready_; }

private:
    bool ready_ = false;
};

}  // namespace kav
