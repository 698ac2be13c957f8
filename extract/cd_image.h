// CdImage: reads a CD image in CHD form through libchdr: the track list, 2048-byte
// logical sectors of the first data track, its ISO 9660 file system, and audio tracks as WAV.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/byte_source.h"

namespace kav::extract {

struct CdTrack {
    std::int32_t number = 0;       // TRACK from the metadata
    bool audio = false;            // TYPE is "AUDIO"
    std::int32_t start_frame = 0;  // first frame in the image, a stored pregap excluded
    std::int32_t frame_count = 0;  // frames, a stored pregap excluded
};

struct IsoEntry {
    std::string name;              // without the ";1" version and a trailing "."
    std::uint32_t extent = 0;      // logical sector of the first byte
    std::uint32_t length = 0;      // data length in bytes
    bool directory = false;
};

class CdImage {
public:
    CdImage();
    ~CdImage();  // closes the libchdr handle, then destroys the byte source
    CdImage(CdImage&&) noexcept;
    CdImage& operator=(CdImage&&) noexcept;
    CdImage(const CdImage&) = delete;
    CdImage& operator=(const CdImage&) = delete;

    // Takes ownership of source (destroying any earlier one) and opens it. On failure stores
    // "not-chd", "not-cd", "wrong-disc" or "read-failed" in error and returns false.
    bool open(std::unique_ptr<ByteSource> source, std::string& error);

    // Copies the 2048 user bytes of a logical sector of the data track into destination.
    bool read_sector(std::uint32_t sector, std::uint8_t* destination);

    // Paths use "/" between components, relative to the root, matched regardless of ASCII case.
    std::optional<IsoEntry> find(std::string_view path);
    std::vector<IsoEntry> list(std::string_view path);
    std::optional<std::vector<std::uint8_t>> read_file(std::string_view path);
    std::optional<std::vector<std::uint8_t>> read_audio_wav(const CdTrack& track);

    const std::vector<CdTrack>& tracks() const { return tracks_; }
    std::int32_t sector_base() const { return sector_base_; }
    const std::string& data_type() const { return data_type_; }
    const IsoEntry& root() const { return root_; }

    struct Reader;  // the reader state behind libchdr's callbacks (cd_image.cpp)

private:
    std::vector<IsoEntry> read_directory(const IsoEntry& entry);
    const std::uint8_t* frame(std::int64_t frame_index);
    bool sectors_in_image(std::uint32_t first, std::uint64_t count) const;

    std::unique_ptr<Reader> reader_;
    std::vector<CdTrack> tracks_;
    std::int32_t sector_base_ = 0;
    std::string data_type_;
    IsoEntry root_;
};

}  // namespace kav::extract
