// The one executable: decides from the command line which mode runs.
#include <cstdio>
#include <cstring>
#include <string>

namespace kav::desktop {
namespace {

int not_built(const char* mode) {
    std::fprintf(stderr, "solvane: the %s mode is not built yet.\n", mode);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The first recognised argument decides; anything else (including arguments the
    // operating system adds) is skipped.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--play") == 0) return not_built("game");
        if (std::strcmp(a, "--keys") == 0) return not_built("key map");
        if (std::strcmp(a, "--calibrate") == 0) return not_built("calibration");
        if (i + 1 < argc && std::strcmp(a, "--extract") == 0) return not_built("extraction");
        if (i + 1 < argc && std::strcmp(a, "--sounds") == 0) return not_built("sound extraction");
    }
    return not_built("launcher");
}

}  // namespace kav::desktop

int main(int argc, char** argv) { return kav::desktop::main(argc, argv); }
