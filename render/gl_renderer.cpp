#include "render/gl_renderer.h"

#include <algorithm>

namespace kav {

bool GlRenderer::init() {
    // The OpenGL passes are not built yet; the engine reports its renderer as not ready.
    ready_ = false;
    return ready_;
}

void GlRenderer::set_scene_opacity(float opacity) { scene_opacity = std::clamp(opacity, 0.0f, 1.0f); }

uint32_t GlRenderer::begin_texture() { return 0; }

void GlRenderer::view_size(int width, int height, int& view_width, int& view_height) const {
    view_width = width;
    view_height = height;
}

void GlRenderer::to_screen(float x, float y, int width, int height, float& game_x, float& game_y) const {
    game_x = x / static_cast<float>(width) * 640.0f;
    game_y = y / static_cast<float>(height) * 480.0f;
}

void GlRenderer::render(const DrawList&, int, int) {
    if (!ready_) return;
}

}  // namespace kav
