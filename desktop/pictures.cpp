#include "desktop/pictures.h"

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

void PicturePrefetch::start(const Library& library, PrefetchDocuments documents) {
    finish();
    worker_ = std::thread([this, &library, documents = std::move(documents)] {
        Assets requests;
        const std::optional<Bga> logo = read_bga(library, documents.logo);
        const std::optional<Bga> title = read_bga(library, documents.title);
        if (logo && title) AttractLoop::request_assets(*logo, *title, requests);
        for (const std::string& key : documents.screens) {
            if (const std::optional<Bga> screen = read_bga(library, key)) request_song_assets(*screen, requests);
        }
        while (std::optional<std::string> request = requests.next_request()) {
            const std::string_view key = std::string_view(*request).substr(4);
            if (request->rfind("spr:", 0) == 0) {
                // A sprite file names more pictures.
                if (std::optional<std::string> sprite = library.read_text("spr:" + std::string(key))) {
                    requests.set_sprite(key, *sprite);
                }
                continue;
            }
            const fs::path* file = picture_file(library, key);
            if (!file) continue;
            if (std::optional<kav::Image> image = read_picture(*file)) {
                pictures_.emplace(std::string(key), std::move(*image));
            }
        }
    });
}

void PicturePrefetch::finish() {
    if (worker_.joinable()) worker_.join();
}

std::optional<kav::Image> PicturePrefetch::take(std::string_view key) {
    const auto found = pictures_.find(key);
    if (found == pictures_.end()) return std::nullopt;
    std::optional<kav::Image> image = std::move(found->second);
    pictures_.erase(found);
    return image;
}

}  // namespace kav::desktop
