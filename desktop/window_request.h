// What every windowed mode asks of SDL before its first frame: the subsystems SDL starts with
// (audio starts on its own, later, as the game runs without it), the OpenGL 2.1 context's
// attributes and the window's flags. The start-up bench's bare window asks the same.
#pragma once

#include <SDL2/SDL.h>

namespace kav::desktop {

inline constexpr Uint32 kWindowSubsystems = SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK;

// Asks for a double-buffered OpenGL 2.1 context with a depth buffer, multisampled when
// `multisample` (the window is made again without it when the display has none).
inline void request_gl_context(bool multisample) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 4 : 0);
}

inline Uint32 window_flags(bool fullscreen) {
    return SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE);
}

}  // namespace kav::desktop
