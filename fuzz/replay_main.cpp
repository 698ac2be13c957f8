// Feeds every file of the folders (or the files) named on the command line to the fuzz target
// once, in name order: the regression check of a target's corpus without libFuzzer. A crash or a
// sanitizer report ends the program; an empty corpus is an error.
// Like libFuzzer, `-timeout=N` fails an input that runs longer than N seconds, naming it; the
// memory limit is the sanitizer's (ASAN_OPTIONS hard_rss_limit_mb, set by the ctest).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace {

// The input being run, for the time limit's message.
char current_input[4096] = "";

void on_time_limit(int) {
    static const char message[] = "input ran past the time limit: ";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    (void)!write(STDERR_FILENO, current_input, std::strlen(current_input));
    (void)!write(STDERR_FILENO, "\n", 1);
    _exit(70);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    unsigned timeout_seconds = 0;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("-timeout=", 0) == 0) {
            timeout_seconds = static_cast<unsigned>(std::strtoul(argument.c_str() + 9, nullptr, 10));
            continue;
        }
        const fs::path path = argument;
        if (fs::is_directory(path)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
                if (entry.is_regular_file()) inputs.push_back(entry.path());
            }
        } else {
            inputs.push_back(path);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    signal(SIGALRM, on_time_limit);
    for (const fs::path& path : inputs) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::snprintf(current_input, sizeof current_input, "%s", path.c_str());
        alarm(timeout_seconds);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        alarm(0);
    }
    std::printf("%zu inputs\n", inputs.size());
    return 0;
}
