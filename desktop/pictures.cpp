/*
 * Finds and reads the library's pictures, and decodes a set of them ahead of time on a worker
 * thread. The worker has two stages: it fills attract_ and signals, then waits until decode_rest()
 * or finish() lets it fill later_. The owner's ready flags say which of the two maps the worker
 * has finished with, and take() looks only in those. start() may be called again, as it first ends
 * the earlier run.
 */
#include "desktop/pictures.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "desktop/files.h"
#include "documents/bga.h"
#include "extract/png.h"
#include "gameplay/play_field.h"
#include "render/assets.h"
#include "screens/attract_loop.h"

namespace kav::desktop {

namespace fs = std::filesystem;

namespace {

std::optional<Bga> read_bga(const Library& library, std::string_view key) {
    std::optional<std::string> text = library.read_text(key);
    return text ? parse_bga(*text) : std::nullopt;
}

}  // namespace

// The part after the first slash is tried alone before the whole key: "a/b" looks for "png:b",
// then for "png:a/b".
const fs::path* picture_file(const Library& library, std::string_view key) {
    const size_t slash = key.find('/');
    const fs::path* path = slash != std::string_view::npos ? library.find("png:" + std::string(key.substr(slash + 1))) : nullptr;
    return path ? path : library.find("png:" + std::string(key));
}

std::optional<kav::Image> read_picture(const fs::path& file) {
    std::optional<std::vector<uint8_t>> bytes = read_file(file);
    if (!bytes) return std::nullopt;
    return kav::extract::decode_stored_png(bytes->data(), bytes->size());
}

// Reads the first 24 bytes and decodes no pixels, so it says nothing about whether the rest of the
// file is sound.
std::optional<PictureSize> read_picture_size(const fs::path& file) {
    // The signature, then the IHDR chunk's length and type, its width and its height (big-endian).
    constexpr uint8_t kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    std::ifstream in(file, std::ios::binary);
    uint8_t head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    if (!std::equal(std::begin(kStart), std::end(kStart), head)) return std::nullopt;
    auto big_endian = [&](int at) {
        return static_cast<uint32_t>(head[at]) << 24 | static_cast<uint32_t>(head[at + 1]) << 16 |
               static_cast<uint32_t>(head[at + 2]) << 8 | static_cast<uint32_t>(head[at + 3]);
    };
    // Width is at byte 16 and height at byte 20; the bytes 00 00 02 80 make 640.
    const uint32_t width = big_endian(16), height = big_endian(20);
    // 0x7fffffff is the largest size PNG allows, and also the largest that fits the int fields
    // below.
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return std::nullopt;
    return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

bool PicturePrefetch::decoded_later(std::string_view key) { return key == AttractLoop::kIntroSheet; }

// The worker keeps a reference to the library, so that must outlive the run and not be reopened
// during it. finish() comes before clear(), which does nothing while a worker is unjoined.
void PicturePrefetch::start(const Library& library, PrefetchDocuments documents) {
    finish();
    clear();
    std::promise<void> attract_done;
    attract_done_ = attract_done.get_future();
    // A promise can be fulfilled once, so each run needs new ones.
    rest_wanted_ = std::promise<void>();
    std::future<void> rest_wanted = rest_wanted_.get_future();
    attract_ready_ = all_ready_ = rest_asked_ = false;
    stopping_ = false;
    worker_ = std::thread([this, &library, documents = std::move(documents), attract_done = std::move(attract_done),
                           rest_wanted = std::move(rest_wanted)]() mutable {
        auto decode_one = [&library](std::string_view key, Pictures& pictures) {
            const fs::path* file = picture_file(library, key);
            if (!file) return;
            if (std::optional<kav::Image> image = read_picture(*file)) pictures.emplace(std::string(key), std::move(*image));
        };
        // Answers the requests queued so far into `pictures`, the sprite files' own requests
        // included; the keys decoded later go into `later_keys`, when it is given.
        auto decode = [&](Assets& requests, Pictures& pictures, std::vector<std::string>* later_keys) {
            while (std::optional<std::string> request = requests.next_request()) {
                // Drops the four characters of the prefix, "png:" or "spr:".
                const std::string_view key = std::string_view(*request).substr(4);
                if (request->rfind("spr:", 0) == 0) {
                    // A sprite file names more pictures.
                    if (std::optional<std::string> sprite = library.read_text("spr:" + std::string(key))) {
                        // This may queue further requests, which the same loop then answers.
                        requests.set_sprite(key, *sprite);
                    }
                    continue;
                }
                if (later_keys && decoded_later(key)) {
                    later_keys->emplace_back(key);
                    continue;
                }
                decode_one(key, pictures);
            }
        };
        Assets requests;
        std::vector<std::string> later_keys;
        const std::optional<Bga> logo = read_bga(library, documents.logo);
        const std::optional<Bga> title = read_bga(library, documents.title);
        if (logo && title) AttractLoop::request_assets(*logo, *title, requests);
        decode(requests, attract_, &later_keys);
        // From here on the worker leaves attract_ alone, so the owner may take pictures from it
        // while the rest is decoded.
        attract_done.set_value();
        rest_wanted.wait();
        // The destructor sets stopping_ before it ends the wait, so a worker still waiting leaves
        // without decoding the rest.
        if (stopping_) return;

        for (const std::string& key : later_keys) decode_one(key, later_);
        for (const std::string& key : documents.screens) {
            if (const std::optional<Bga> screen = read_bga(library, key)) request_song_assets(*screen, requests);
        }
        decode(requests, later_, nullptr);
    });
}

PicturePrefetch::~PicturePrefetch() {
    stopping_ = true;
    finish();
}

void PicturePrefetch::finish_attract() {
    // Before the first start() the future has no state, and waiting on it would be an error.
    if (attract_ready_ || !attract_done_.valid()) return;
    attract_done_.wait();
    attract_ready_ = true;
}

void PicturePrefetch::decode_rest() {
    // A second set_value() on the same promise would throw; rest_asked_ prevents that.
    if (rest_asked_ || !worker_.joinable()) return;
    rest_asked_ = true;
    rest_wanted_.set_value();
}

void PicturePrefetch::finish() {
    if (!worker_.joinable()) return;
    // The worker may still be waiting for this request, and join() would then never return.
    decode_rest();
    worker_.join();
    attract_ready_ = all_ready_ = true;
}

// Hands the picture over and removes it, so a second call for the same key finds nothing. Nothing
// also comes back for a stage that isn't marked ready, even if its picture is already decoded.
std::optional<kav::Image> PicturePrefetch::take(std::string_view key) {
    for (Pictures* pictures : {attract_ready_ ? &attract_ : nullptr, all_ready_ ? &later_ : nullptr}) {
        if (!pictures) continue;
        const auto found = pictures->find(key);
        if (found == pictures->end()) continue;
        std::optional<kav::Image> image = std::move(found->second);
        pictures->erase(found);
        return image;
    }
    return std::nullopt;
}

void PicturePrefetch::clear() {
    // An unjoined worker may still be writing to these maps.
    if (worker_.joinable()) return;
    attract_.clear();
    later_.clear();
}

}  // namespace kav::desktop
