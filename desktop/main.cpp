// The one executable: decides from the command line which mode runs.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "desktop/game_host.h"
#include "desktop/launcher/launcher.h"
#include "desktop/library.h"
#include "desktop/platform.h"
#include "desktop/screen_host.h"
#include "desktop/signal_stop.h"
#include "desktop/usage.h"

namespace kav::desktop {
namespace {

// Whether the progress bar's line waits for its end.
bool g_bar_open = false;

// A one-line bar redrawn in place, only when a person watches standard error.
Progress terminal_progress() {
    if (!isatty(STDERR_FILENO)) return {};
    return [](int percent) {
        const int filled = percent * 40 / 100;
        std::fprintf(stderr, "\r[%.*s%.*s] %3d%%", filled, "========================================", 40 - filled,
                     "                                        ", percent);
        g_bar_open = percent < 100;
        if (!g_bar_open) std::fputc('\n', stderr);
        std::fflush(stderr);
    };
}

// Runs a windowed mode on a library an interrupted extraction left in place; a mode that ended
// normally (1) opens the launcher again, and 2 was a failure.
int run_mode(int (*mode)()) {
    recover_interrupted_extraction();
    const int result = mode();
    if (result == 1) open_application(AppMode::kLauncher);
    return result == 2 ? 1 : 0;
}

// Prints OK or the error code. An extraction that a signal stopped then ends by that signal.
int report_extraction(const std::string& code, SignalStop& signals) {
    if (code.empty()) {
        std::printf("OK\n");
        return 0;
    }
    if (g_bar_open) std::fputc('\n', stderr);
    std::fprintf(stderr, "%s\n", code.c_str());
    if (code == "cancelled") signals.end_by_the_signal();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The first recognised argument decides; anything else (including arguments the
    // operating system adds) is skipped.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--play") == 0) return run_mode(run_game);
        if (std::strcmp(a, "--keys") == 0) return run_mode(run_key_map);
        if (std::strcmp(a, "--calibrate") == 0) return run_mode(run_calibration);
        if (std::strcmp(a, "--calibrate-visual") == 0) return run_mode(run_visual_calibration);
        if (i + 1 < argc && std::strcmp(a, "--extract") == 0) {
            SignalStop signals;
            return report_extraction(extract_game(argv[i + 1], terminal_progress(), extraction_workers(), signals.flag()),
                                     signals);
        }
        if (i + 1 < argc && std::strcmp(a, "--sounds") == 0) {
            SignalStop signals;
            return report_extraction(extract_sounds(argv[i + 1], terminal_progress(), signals.flag()), signals);
        }
        if (std::strcmp(a, "--help") == 0) {
            std::fputs(usage_text().c_str(), stdout);
            return 0;
        }
        if (std::strcmp(a, "--version") == 0) {
            std::fputs(version_line().c_str(), stdout);
            return 0;
        }
    }
    recover_interrupted_extraction();
    return run_launcher(argc, argv);
}

}  // namespace kav::desktop

int main(int argc, char** argv) { return kav::desktop::main(argc, argv); }
