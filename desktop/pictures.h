// The library's pictures as the engine asks for them by texture key, and their decoding ahead of
// time on a worker thread while the main thread opens the window.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/image.h"
#include "desktop/library.h"

namespace kav::desktop {

// The file of a texture key (scoped, without "tex:"): "png:" and the part after the first "/",
// else "png:" and the whole key. Null when the library has neither.
const std::filesystem::path* picture_file(const Library& library, std::string_view key);

// Reads and decodes a picture file; nothing when it cannot be read or is not a stored PNG.
std::optional<kav::Image> read_picture(const std::filesystem::path& file);

// Documents whose pictures are decoded ahead: the attract loop's two backgrounds and the
// selection screens' backgrounds, by library key.
struct PrefetchDocuments {
    std::string logo;                  // "bga:" key of the maker's logo animation
    std::string title;                 // "bga:" key of the title (start) animation
    std::vector<std::string> screens;  // "bga:" keys of the selection screens
};

// Decodes, on one worker thread, the pictures the documents' screens will request: the same
// requests the engine makes for them, sprite files included. Call `start` on the main thread once
// the library is open; the library must stay open and unchanged until `finish` returns. Only the
// main thread calls `finish` and `take`.
class PicturePrefetch {
public:
    PicturePrefetch() = default;
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;
    ~PicturePrefetch() { finish(); }

    void start(const Library& library, PrefetchDocuments documents);
    // Waits for the worker, when one runs.
    void finish();
    // The decoded picture of a texture key, moved out (so it is given once); nothing when the worker
    // did not decode it. Call after `finish`.
    std::optional<kav::Image> take(std::string_view key);
    // Drops the pictures nobody took.
    void clear() { pictures_.clear(); }

private:
    std::thread worker_;
    std::map<std::string, kav::Image, std::less<>> pictures_;
};

}  // namespace kav::desktop
