/*
 * Runs other programs through the shell and hands back what they print. Input travels in temporary
 * files named on the command line, so each TempFile has to outlive its command; the helpers hold
 * them in locals until the command has returned. The text, JSON and PNG helpers all end in
 * run_command_bytes, so a failed command reaches their callers as an empty optional.
 */
#include "external_tools.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace kav::test {

namespace {

// The process id separates test processes running at the same time, the counter separates files
// within one process.
std::filesystem::path unique_path(const std::string& suffix) {
    static std::atomic<int> counter{0};
    return std::filesystem::temp_directory_path() /
           ("kav-extract-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + suffix);
}

void write_all(const std::filesystem::path& path, const char* data, size_t size) {
    // The stream is flushed and closed on return, before a command opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(data, std::streamsize(size));
}

}  // namespace

TempFile::TempFile(const std::string& suffix, const std::vector<uint8_t>& bytes) : path_(unique_path(suffix)) {
    write_all(path_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TempFile::TempFile(const std::string& suffix, const std::string& text) : path_(unique_path(suffix)) {
    write_all(path_, text.data(), text.size());
}

TempFile::~TempFile() {
    // With an error code, remove does not throw out of the destructor when the file is already
    // gone.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

std::optional<std::vector<uint8_t>> run_command_bytes(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::vector<uint8_t> output;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.insert(output.end(), buffer, buffer + n);
    if (pclose(pipe) != 0) return std::nullopt;
    return output;
}

std::optional<std::string> run_command(const std::string& command) {
    std::optional<std::vector<uint8_t>> bytes = run_command_bytes(command);
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Trailing newlines go, as in shell command substitution, so results compare with plain
    // strings.
    return text;
}

std::optional<std::string> python_json(const std::string& document, const std::string& expression) {
    TempFile json(".json", document);
    TempFile script(".py",
                    "import json, sys\n"
                    "def reject(name):\n"
                    "    raise ValueError(name)\n"
                    "d = json.load(open(sys.argv[1], encoding='latin-1'), parse_constant=reject)\n"
                    "print(json.dumps(eval(sys.argv[2])))\n");
    std::string quoted_expression = "'";
    // A single quote ends the quoted string, adds an escaped quote and opens it again: d['a'] is
    // passed as 'd['\''a'\'']'.
    for (char c : expression) quoted_expression += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted_expression += "'";
    return run_command("python3 " + script.path().string() + " " + json.path().string() + " " +
                       quoted_expression + " 2>/dev/null");
}

std::optional<std::vector<uint8_t>> imagemagick_rgba(const std::vector<uint8_t>& png) {
    TempFile file(".png", png);
    return run_command_bytes("/usr/bin/convert " + file.path().string() + " -depth 8 rgba:- 2>/dev/null");
}

}  // namespace kav::test
