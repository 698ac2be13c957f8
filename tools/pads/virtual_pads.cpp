// virtual-pads PIPE MODE: runs one of the game's windowed modes ("--play", "--keys",
// "--calibrate", "--calibrate-visual") in this process, with SDL virtual dance pads that lines written into the named
// pipe PIPE plug in, step on and pull out, as a player with USB pads would:
//   attach             plugs in a pad like the common USB dance pad: 12 buttons, one hat
//   attach timed       the same, whose steps also go, with the times they were made, into a
//                      stream of kernel input events (the FIFO PIPE.padN for the Nth pad) that the
//                      game reads as a pad's event device: its steps get those times
//   detach N           pulls out the Nth pad plugged in (counted from 1, in the order of attach)
//   press N B          steps on button B (from 1) of the Nth pad; release N B steps off; each
//                      once the game has seen the button's last step, and no sooner than 30 ms
//                      after it, as a foot steps
//   sync               waits until the game's loop has taken every event made before it, so that
//                      what follows reaches the game in a later frame (a second player joining
//                      after the first has started)
// Each command is carried out once the game's event queue has taken the one before it on the same
// pad: a pad pulled out is gone from the game before the next is plugged in. A timed pad pulled
// out ends its stream first, as a device going ends its events.
// With SOLVANE_PAD_TIMES set, each step is printed on standard error with the time it was made on
// the system's monotonic clock in milliseconds, "pad-made N B down 81234567.125", beside the
// game's "pad-edge" lines of the times it took (desktop/pads.h).
// Pads are identical: the game tells them apart only by their order of arrival.
// At the end it prints how long the presses took to reach the game's event queue and the players'
// tallies of the last play, "tallies P1 perfect great good bad miss P2 ...", on standard output;
// the mode's exit status is its own.
// Threads: the commands are read and carried out on a thread of their own, which calls SDL but
// never while it holds the lock that SDL's event watcher, on the main thread, takes; the engine is
// asked only from the main thread.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop/game_host.h"
#include "desktop/monotonic_clock.h"
#include "desktop/pads.h"
#include "desktop/screen_host.h"
#include "include/kav.h"
#include "tools/pads/event_stream.h"

namespace {

constexpr int kButtons = 12;
constexpr int kHats = 1;
// A foot stays on a panel at least this long, and off it at least as long between two steps: a
// release comes no sooner after its press, nor a press after the release before it. A shorter
// step or lift would be taken for a switch's bounce (desktop/pad_debounce.h).
constexpr int64_t kShortestStepNs = 30'000'000;

struct Attached {
    SDL_Joystick* joystick = nullptr;  // null once pulled out
    SDL_JoystickID id = -1;
    int stream = -1;  // a timed pad's event stream (its path in stream_paths)
    int64_t changed_ns[kButtons] = {};  // when each button was last pressed or released, monotonic
};

// Only the command thread plugs pads in and out.
std::vector<Attached> pads;
std::string pipe_path;
bool print_steps = false;

// The event streams of the timed pads, by instance, which the game's pads open: the command thread
// holds the lock while it plugs a timed pad in, so the game cannot open it before its stream is
// named.
std::mutex streams_guard;
std::map<SDL_JoystickID, std::string> stream_paths;

std::string stream_of(SDL_Joystick* joystick) {
    std::lock_guard<std::mutex> hold(streams_guard);
    const auto found = stream_paths.find(SDL_JoystickInstanceID(joystick));
    return found == stream_paths.end() ? std::string() : found->second;
}

// What the event watcher sees, shared with the command thread under `guard`: the buttons whose last
// press or release has not reached the game's event queue yet, by instance and button (the state
// set and when), the pads pulled out whose removal it has not reached yet, and the delays of the
// presses, measured as they arrive.
struct Edge {
    Uint8 state;
    Uint64 made_at;
};
std::mutex guard;
std::map<std::pair<SDL_JoystickID, int>, Edge> unseen_edges;
std::set<SDL_JoystickID> unseen_removals;
std::vector<double> delays_ms;

double ms_between(Uint64 from, Uint64 to) {
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Called by SDL as each event is queued, on the thread that pumps the events, with SDL's joystick
// lock held.
int watch_events(void*, SDL_Event* event) {
    const Uint64 now = SDL_GetPerformanceCounter();
    if (event->type == SDL_JOYDEVICEREMOVED) {
        std::lock_guard<std::mutex> hold(guard);
        unseen_removals.erase(event->jdevice.which);
        return 1;
    }
    if (event->type != SDL_JOYBUTTONDOWN && event->type != SDL_JOYBUTTONUP) return 1;
    std::lock_guard<std::mutex> hold(guard);
    const auto edge = unseen_edges.find({event->jbutton.which, event->jbutton.button});
    if (edge == unseen_edges.end() || edge->second.state != event->jbutton.state) return 1;
    if (event->type == SDL_JOYBUTTONDOWN) delays_ms.push_back(ms_between(edge->second.made_at, now));
    unseen_edges.erase(edge);
    return 1;
}

// Waits, up to a second, until the event watcher no longer finds what `unseen` looks for.
template <typename Unseen>
void wait_until_seen(const Unseen& unseen) {
    for (int waited = 0; waited < 1000; ++waited) {
        {
            std::lock_guard<std::mutex> hold(guard);
            if (!unseen()) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int device_index_of(SDL_JoystickID id) {
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == id) return index;
    }
    return -1;
}

// Opens the writing end of a stream once the game reads it, waiting up to two seconds.
int open_stream(const std::string& path) {
    for (int waited = 0; waited < 2000; ++waited) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fprintf(stderr, "virtual-pads: the game did not open the stream %s\n", path.c_str());
    return -1;
}

void attach(bool timed) {
    if (pads.empty()) SDL_AddEventWatch(watch_events, nullptr);
    const std::string stream = pipe_path + ".pad" + std::to_string(pads.size() + 1);
    if (timed) {
        ::unlink(stream.c_str());
        if (mkfifo(stream.c_str(), 0600) != 0) std::fprintf(stderr, "virtual-pads: no stream at %s\n", stream.c_str());
    }
    SDL_Joystick* joystick = nullptr;
    {
        std::unique_lock<std::mutex> hold(streams_guard, std::defer_lock);
        if (timed) hold.lock();
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_DANCE_PAD, 0, kButtons, kHats);
        if (index >= 0 && timed) stream_paths[SDL_JoystickGetDeviceInstanceID(index)] = stream;
        joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    }
    if (!joystick) {
        std::fprintf(stderr, "virtual-pads: no pad attached: %s\n", SDL_GetError());
        return;
    }
    pads.push_back({joystick, SDL_JoystickInstanceID(joystick), timed ? open_stream(stream) : -1});
}

Attached* pad(int n) {
    if (n < 1 || n > static_cast<int>(pads.size()) || !pads[static_cast<size_t>(n - 1)].joystick) return nullptr;
    return &pads[static_cast<size_t>(n - 1)];
}

// Pulls the pad out and waits until its removal has reached the game's event queue.
void detach(Attached& p) {
    const SDL_JoystickID id = p.id;
    const int index = device_index_of(id);
    {
        std::lock_guard<std::mutex> hold(guard);
        unseen_removals.insert(id);
    }
    if (p.stream >= 0) ::close(p.stream);
    p.stream = -1;
    {
        std::lock_guard<std::mutex> hold(streams_guard);
        if (const auto found = stream_paths.find(id); found != stream_paths.end()) {
            ::unlink(found->second.c_str());
            stream_paths.erase(found);
        }
    }
    SDL_JoystickClose(p.joystick);
    p.joystick = nullptr;
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    wait_until_seen([&] { return unseen_removals.count(id) > 0; });
}

// Sets a button once its last press or release has reached the game's event queue. A virtual pad
// keeps only its buttons' state until the game's loop next reads it, so a change before that would
// undo the last one unseen; a real pad's device queues every edge.
void set_button(Attached& p, int button, bool down) {
    const std::pair<SDL_JoystickID, int> key{p.id, button - 1};
    wait_until_seen([&] { return unseen_edges.count(key) > 0; });
    const Uint8 state = down ? SDL_PRESSED : SDL_RELEASED;
    int64_t& changed_ns = p.changed_ns[button - 1];
    const int64_t early_ns = changed_ns + kShortestStepNs - kav::desktop::monotonic_now_ns();
    if (early_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(early_ns));
    {
        std::lock_guard<std::mutex> hold(guard);
        unseen_edges[key] = {state, SDL_GetPerformanceCounter()};
    }
    const int64_t made_ns = kav::desktop::monotonic_now_ns();
    changed_ns = made_ns;
    if (p.stream >= 0) {
        kav::tools::EventStream stream;
        stream.button(button - 1, down, made_ns);
        if (!stream.write_to(p.stream) || !kav::tools::EventStream::wait_until_read(p.stream)) {
            std::fprintf(stderr, "virtual-pads: a step did not go through its stream\n");
        }
    }
    if (print_steps) {
        const int n = static_cast<int>(&p - pads.data()) + 1;
        std::fprintf(stderr, "pad-made %d %d %s %.3f\n", n, button, down ? "down" : "up", static_cast<double>(made_ns) / 1e6);
    }
    SDL_JoystickSetVirtualButton(p.joystick, button - 1, state);
}

// Waits, up to a second, until every button change made has reached the game's event queue and
// the game's loop has then taken a marker event queued behind them.
void sync() {
    static const Uint32 marker = SDL_RegisterEvents(1);
    wait_until_seen([] { return !unseen_edges.empty(); });
    SDL_Event event{};
    event.type = marker;
    if (marker == static_cast<Uint32>(-1) || SDL_PushEvent(&event) != 1) return;
    for (int waited = 0; waited < 1000; ++waited) {
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, marker, marker) == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void run_command(const std::string& line) {
    char verb[16] = {};
    int n = 0, button = 0;
    const int fields = std::sscanf(line.c_str(), "%15s %d %d", verb, &n, &button);
    if (fields >= 1 && std::strcmp(verb, "attach") == 0) {
        attach(line.find(" timed") != std::string::npos);
    } else if (fields == 1 && std::strcmp(verb, "sync") == 0) {
        sync();
    } else if (fields == 2 && std::strcmp(verb, "detach") == 0) {
        if (Attached* p = pad(n)) detach(*p);
    } else if (fields == 3 && (std::strcmp(verb, "press") == 0 || std::strcmp(verb, "release") == 0)) {
        Attached* p = pad(n);
        if (p && button >= 1 && button <= kButtons) set_button(*p, button, verb[0] == 'p');
    } else {
        std::fprintf(stderr, "virtual-pads: unknown command: %s\n", line.c_str());
    }
}

void read_commands(const std::string& pipe) {
    std::ifstream in(pipe);
    for (std::string line; std::getline(in, line);) run_command(line);
}

void report_delays() {
    std::lock_guard<std::mutex> hold(guard);
    if (delays_ms.empty()) return;
    double sum = 0;
    for (const double d : delays_ms) sum += d;
    std::fprintf(stderr, "virtual-pads: %zu presses reached the event queue %.2f ms after they were made on average, %.2f ms at most\n",
                 delays_ms.size(), sum / static_cast<double>(delays_ms.size()),
                 *std::max_element(delays_ms.begin(), delays_ms.end()));
}

// On the main thread, once the mode has ended: the engine keeps the last play's tallies.
void report_tallies() {
    std::string out = "tallies";
    for (int player = 0; player < 2; ++player) {
        out += " P" + std::to_string(player + 1);
        for (int kind = KAV_TALLY_PERFECT; kind <= KAV_TALLY_MISS; ++kind) out += " " + std::to_string(kav_tally(player, kind));
    }
    std::printf("%s\n", out.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: virtual-pads PIPE --play|--keys|--calibrate|--calibrate-visual\n");
        return 2;
    }
    const std::string mode = argv[2];
    pipe_path = argv[1];
    print_steps = std::getenv("SOLVANE_PAD_TIMES") != nullptr;
    kav::desktop::set_pad_event_paths(stream_of);
    // The reader waits for the test to open the pipe; it ends with the process.
    std::thread(read_commands, std::string(argv[1])).detach();
    int result = 2;
    if (mode == "--play") result = kav::desktop::run_game();
    else if (mode == "--keys") result = kav::desktop::run_key_map();
    else if (mode == "--calibrate") result = kav::desktop::run_calibration();
    else if (mode == "--calibrate-visual") result = kav::desktop::run_visual_calibration();
    report_delays();
    report_tallies();
    std::fflush(stderr);
    // The reader may still be blocked on the pipe.
    std::_Exit(result);
}
