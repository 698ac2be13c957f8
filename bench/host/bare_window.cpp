// The reference for the start-up bench: what the game does before its first frame, without the
// game. SDL starts with the game's subsystems, opens the game's window with its OpenGL context,
// starts audio and opens the default output as the game does, then clears and shows one frame and
// quits. With SOLVANE_STARTUP_TIMES set it prints the same line as the game, with the stages it
// shares with the game under the same names.
#include <SDL2/SDL.h>
#include <GL/gl.h>

#include <cstdio>

#include "desktop/audio.h"
#include "desktop/startup_times.h"
#include "desktop/window_request.h"

namespace {

void fill_silence(void*, Uint8* stream, int length) { SDL_memset(stream, 0, static_cast<size_t>(length)); }

int fail(const char* what) {
    std::fprintf(stderr, "bare-window: %s: %s\n", what, SDL_GetError());
    SDL_Quit();
    return 1;
}

}  // namespace

int main(int, char**) {
    using namespace kav::desktop;
    StartupTimes times;
    SDL_SetMainReady();
    if (SDL_Init(kWindowSubsystems) != 0) return fail("SDL could not start");
    times.mark("video");
    request_gl_context(true);
    SDL_Window* window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                          window_flags(false));
    if (!window) {
        request_gl_context(false);
        window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, window_flags(false));
    }
    if (!window) return fail("no window");
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return fail("no OpenGL context");
    SDL_GL_SetSwapInterval(1);
    times.mark("window and context");
    SDL_AudioSpec desired{};
    desired.freq = Audio::kOutputRate;
    desired.format = AUDIO_S16LSB;
    desired.channels = 2;
    desired.samples = Audio::kBufferFrames;
    desired.callback = &fill_silence;
    SDL_AudioDeviceID device = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) device = SDL_OpenAudioDevice(nullptr, 0, &desired, nullptr, 0);
    if (device != 0) SDL_PauseAudioDevice(device, 0);
    times.mark("audio");
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    int width = 1, height = 1;
    SDL_GL_GetDrawableSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    times.first_frame_shown();
    if (device != 0) SDL_CloseAudioDevice(device);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
