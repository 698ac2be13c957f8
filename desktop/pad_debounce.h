// A debounce of dance pad switches that adds no delay. A worn soft pad or a metal pad's contacts
// give two or three edges for one step; the first edge of an input counts at its own time, and
// further edges of that input within the debounce time after it are taken for the switch's bounce,
// unless the input ends that time in the other state, which then counts at the time's end (and
// opens a time of its own).
//
// Times are host milliseconds. Edges come in the order they happened, per input; one whose time
// lies before the last counted edge's counts as following it at once.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kav::desktop {

struct PadEdge {
    std::string input;  // "P1 B3"
    bool down = false;
    double at_ms = 0;   // when the edge happened, host milliseconds
};

class PadDebounce {
public:
    // `window_ms` 0 counts every change.
    explicit PadDebounce(double window_ms = 0) : window_ms_(window_ms) {}

    // An input's switch went down or up at `at_ms`: appends what counts of it (nothing while the
    // switch bounces; first, an edge held back whose time ended before `at_ms`).
    void edge(const std::string& input, bool down, double at_ms, std::vector<PadEdge>& out);
    // Appends the edges held back whose time has ended by `now_ms`.
    void due(double now_ms, std::vector<PadEdge>& out);
    // Whether an edge is held back.
    bool holding() const;

private:
    struct Input {
        bool counted = false;          // the state the game was given
        bool latest = false;           // the switch's state
        double counted_ms = -1e300;    // when the state the game was given began
    };
    static void settle(const std::string& name, Input& input, double now_ms, double window_ms, std::vector<PadEdge>& out);

    double window_ms_ = 0;
    std::map<std::string, Input> inputs_;
};

}  // namespace kav::desktop
