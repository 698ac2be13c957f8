// Independent readers for the converters' output: ImageMagick for PNG files, python3's json
// module for documents. Called through the shell with files in a temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kav::test {

// A new file in the temporary folder holding bytes; removed by the destructor.
class TempFile {
public:
    TempFile(const std::string& suffix, const std::vector<uint8_t>& bytes);
    TempFile(const std::string& suffix, const std::string& text);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs a shell command; its standard output, or nothing when it exits with a failure.
std::optional<std::string> run_command(const std::string& command);
std::optional<std::vector<uint8_t>> run_command_bytes(const std::string& command);

// Parses the document with python3's json module (rejecting NaN and Infinity) and prints
// json.dumps(expression), where the expression sees the parsed document as d.
// Nothing when the document is not valid JSON.
std::optional<std::string> python_json(const std::string& document, const std::string& expression);

// A PNG file's pixels as RGBA read by ImageMagick (/usr/bin/convert), 8 bits per sample.
std::optional<std::vector<uint8_t>> imagemagick_rgba(const std::vector<uint8_t>& png);

}  // namespace kav::test
