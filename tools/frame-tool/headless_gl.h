// An OpenGL 2.1 context without a display, for looking at frames in tests and tools: SDL's
// offscreen video driver (EGL; Mesa's llvmpipe on a machine without a GPU), drawing into a
// framebuffer object of whatever size a frame asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace kav::tools {

class HeadlessGl {
public:
    HeadlessGl() = default;
    HeadlessGl(const HeadlessGl&) = delete;
    HeadlessGl& operator=(const HeadlessGl&) = delete;
    ~HeadlessGl();

    // Starts SDL's video and makes a fresh GL context current. Uses the offscreen driver unless
    // SDL_VIDEODRIVER names another. False, with `error` set, when there is no context.
    bool open();
    // Binds a colour and depth framebuffer of exactly this size, made on first use of a size,
    // so the engine's renderer draws as into a drawable of that size.
    bool target(int width, int height);
    // The bound framebuffer's pixels, RGBA, rows top to bottom.
    std::vector<uint8_t> read_pixels(int width, int height) const;

    std::string error;

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    uint32_t framebuffer_ = 0;
    uint32_t color_ = 0;
    uint32_t depth_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Uploads RGBA pixels (rows top to bottom) into the currently bound 2D texture, as a host does
// after kav_begin_texture.
void upload_rgba(int width, int height, const uint8_t* pixels);

}  // namespace kav::tools
