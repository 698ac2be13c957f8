// The library's pictures as the engine asks for them by texture key, and their decoding ahead of
// time on a worker thread while the main thread starts the engine and draws the first frame.
#pragma once

#include <atomic>
#include <filesystem>
#include <future>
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

struct PictureSize {
    int width = 0;
    int height = 0;
};
// A PNG file's size from its header alone; nothing when the file cannot be read or does not start
// as a PNG does.
std::optional<PictureSize> read_picture_size(const std::filesystem::path& file);

// Documents whose pictures are decoded ahead: the attract loop's two backgrounds and the
// selection screens' backgrounds, by library key.
struct PrefetchDocuments {
    std::string logo;                  // "bga:" key of the maker's logo animation
    std::string title;                 // "bga:" key of the title (start) animation
    std::vector<std::string> screens;  // "bga:" keys of the selection screens
};

// Decodes, on one worker thread, the pictures the documents' screens will request: the same
// requests the engine makes for them, sprite files included. The attract loop's pictures come
// first, but for its intro sheet, which it shows only after its logo; then, once asked for (so that
// the worker does not slow the first frame's drawing), the intro sheet and the selection screens'
// pictures. Call `start` on the main thread once the library is open; the library must stay open
// and unchanged until `finish` returns. Only the main thread calls the other members.
class PicturePrefetch {
public:
    PicturePrefetch() = default;
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;
    // Stops the worker before the pictures it was not asked for yet.
    ~PicturePrefetch();

    void start(const Library& library, PrefetchDocuments documents);
    // Waits until the attract loop's pictures but the intro sheet are decoded.
    void finish_attract();
    // Lets the worker go on with the intro sheet and the selection screens' pictures.
    void decode_rest();
    // Lets the worker decode the rest and waits for it, when one runs.
    void finish();
    // Whether the worker decodes this texture key's picture after the attract loop's others.
    static bool decoded_later(std::string_view key);
    // The decoded picture of a texture key, moved out (so it is given once); nothing when the worker
    // did not decode it. The attract loop's pictures are there after `finish_attract`, the others
    // after `finish`.
    std::optional<kav::Image> take(std::string_view key);
    // Drops the pictures nobody took.
    void clear();

private:
    using Pictures = std::map<std::string, kav::Image, std::less<>>;

    std::thread worker_;
    std::future<void> attract_done_;
    std::promise<void> rest_wanted_;
    bool rest_asked_ = false;
    std::atomic<bool> stopping_ = false;
    bool attract_ready_ = false;  // the worker has finished `attract_`
    bool all_ready_ = false;      // the worker has ended: `later_` is complete
    Pictures attract_;            // written by the worker until it sets attract_done_
    Pictures later_;              // written by the worker after that, until it ends
};

}  // namespace kav::desktop
