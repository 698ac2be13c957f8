// Keys stamped with the X server's time of their arrival: the stamp moved from the window
// system's event onto SDL's key event, the stamps that are not trusted, and a real key through a
// private X server, taken by the game's loop long after it came.
#include "desktop/key_stamps.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "../support/run_command.h"
#include "xvfb.h"

namespace {

using kav::desktop::KeyStamps;

constexpr uint32_t kTicks = 50000;         // SDL's ticks when the events are queued
constexpr uint32_t kMonotonic = 9000000;  // the system's monotonic clock then, in ms

// The window system's event that SDL queues before it handles an X event of that type and time.
struct WindowSystemEvent {
    SDL_SysWMmsg message{};
    SDL_Event event{};
    WindowSystemEvent(int x_type, uint32_t x_time) {
        message.subsystem = SDL_SYSWM_X11;
        message.msg.x11.event.type = x_type;
        message.msg.x11.event.xkey.time = x_time;
        event.type = SDL_SYSWMEVENT;
        event.syswm.msg = &message;
    }
};

SDL_Event key_event(Uint32 type, Uint32 sdl_stamp = kTicks) {
    SDL_Event event{};
    event.type = type;
    event.key.timestamp = sdl_stamp;
    return event;
}

struct StampCase {
    const char* what;
    int x_type;
    uint32_t x_time;
    Uint32 key_type;
    Uint32 expected_stamp;
};

class KeyStamp : public testing::TestWithParam<StampCase> {};

TEST_P(KeyStamp, TheKeyEventCarriesTheServersArrivalWhenItIsTrusted) {
    const StampCase& c = GetParam();
    KeyStamps stamps;
    WindowSystemEvent server(c.x_type, c.x_time);
    EXPECT_FALSE(stamps.filter(server.event, kMonotonic, kTicks)) << "the window system's own event is not queued";
    SDL_Event key = key_event(c.key_type);
    EXPECT_TRUE(stamps.filter(key, kMonotonic, kTicks));
    EXPECT_EQ(key.key.timestamp, c.expected_stamp);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyStamp,
    testing::Values(StampCase{"a press 30 ms ago", KeyPress, kMonotonic - 30, SDL_KEYDOWN, kTicks - 30},
                    StampCase{"a release 7 ms ago", KeyRelease, kMonotonic - 7, SDL_KEYUP, kTicks - 7},
                    StampCase{"a press a second ago", KeyPress, kMonotonic - 1000, SDL_KEYDOWN, kTicks - 1000},
                    StampCase{"older: another machine's clock", KeyPress, kMonotonic - 1001, SDL_KEYDOWN, kTicks},
                    StampCase{"ahead of our clock", KeyPress, kMonotonic + 5, SDL_KEYDOWN, kTicks},
                    StampCase{"no time, as a client's sent key has", KeyPress, 0, SDL_KEYDOWN, kTicks},
                    StampCase{"a pointer event's time is not a key's", ButtonPress, kMonotonic - 30, SDL_KEYDOWN, kTicks}),
    [](const testing::TestParamInfo<StampCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(KeyStampOrder, TheServersClockWrapsAsOursDoes) {
    KeyStamps stamps;
    WindowSystemEvent server(KeyPress, 0xFFFFFFF0u);  // 16 ms before the server's clock wrapped
    stamps.filter(server.event, 4, kTicks);
    SDL_Event key = key_event(SDL_KEYDOWN);
    stamps.filter(key, 4, kTicks);
    EXPECT_EQ(key.key.timestamp, kTicks - 20);
}

TEST(KeyStampOrder, AStampGoesOnTheOneKeyEventThatFollowsAndNoOther) {
    KeyStamps stamps;
    WindowSystemEvent press(KeyPress, kMonotonic - 40);
    stamps.filter(press.event, kMonotonic, kTicks);
    // A pad's event queued in between keeps its stamp and leaves the key's.
    SDL_Event pad{};
    pad.type = SDL_JOYBUTTONDOWN;
    pad.jbutton.timestamp = kTicks;
    EXPECT_TRUE(stamps.filter(pad, kMonotonic, kTicks));
    EXPECT_EQ(pad.jbutton.timestamp, kTicks);
    SDL_Event first = key_event(SDL_KEYDOWN);
    stamps.filter(first, kMonotonic, kTicks);
    EXPECT_EQ(first.key.timestamp, kTicks - 40);
    SDL_Event second = key_event(SDL_KEYDOWN);
    stamps.filter(second, kMonotonic, kTicks);
    EXPECT_EQ(second.key.timestamp, kTicks) << "the stamp was used once";

    // Another window system event after a key's drops the key's stamp: the key event SDL makes
    // next answers that one.
    WindowSystemEvent again(KeyPress, kMonotonic - 40);
    stamps.filter(again.event, kMonotonic, kTicks);
    WindowSystemEvent focus_out(FocusOut, 0);
    stamps.filter(focus_out.event, kMonotonic, kTicks);
    SDL_Event release = key_event(SDL_KEYUP);
    stamps.filter(release, kMonotonic, kTicks);
    EXPECT_EQ(release.key.timestamp, kTicks);
}

// A key a user presses reaches a real window through a private X server, by the XTEST extension
// as a keyboard's key does; the loop takes it 300 ms later, as a slow frame would, and still
// reads when it came.
TEST(KeyStampsWindow, AKeyTakenLateIsStampedWhenTheServerGotIt) {
    kav::test::Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    KeyStamps::install();
    SDL_Window* window = SDL_CreateWindow("stamps", 0, 0, 200, 100, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    const std::string env = "DISPLAY=" + x.display() + " ";
    const std::string id = std::to_string(info.info.x11.window);
    SDL_Event event;
    // Takes every event for `ms`, as the loop of a window that is shown and focused does.
    const auto drain_for = [&event](int ms) {
        for (int waited = 0; waited < ms; waited += 10, SDL_Delay(10)) {
            while (SDL_PollEvent(&event)) {}
        }
    };
    drain_for(500);
    int status = -1;
    kav::test::run_command(env + "xdotool windowfocus --sync " + id + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    drain_for(200);

    const Uint32 before = SDL_GetTicks();
    kav::test::run_command(env + "xdotool key a 2>&1", &status);
    const Uint32 sent = SDL_GetTicks();
    ASSERT_EQ(status, 0);
    SDL_Delay(300);
    // The loop takes what came, and waits on for a key that a busy machine has not delivered yet;
    // then takes whatever else came after it.
    std::vector<Uint32> downs;
    const auto take = [&] {
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_A) downs.push_back(event.key.timestamp);
            EXPECT_NE(event.type, SDL_SYSWMEVENT) << "the window system's events are not queued";
        }
    };
    for (int waited = 0; downs.empty() && waited < 10000; waited += 10) {
        take();
        if (downs.empty()) SDL_Delay(10);
    }
    take();
    ASSERT_EQ(downs.size(), 1u) << "the key never reached the window, or reached it twice";
    EXPECT_GE(downs[0] + 2, before) << "stamped before the key was sent";
    EXPECT_LE(downs[0], sent + 100) << "stamped " << downs[0] - sent << " ms after xdotool sent it, when the loop took it";
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace
