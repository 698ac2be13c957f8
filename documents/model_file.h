// The disc's 3D files, read by the dancer and by the flight scene's conversion: models (.3dm),
// camera paths (.cam) and material lists. Numbers are little-endian (documents/byte_order.h);
// this header knows the layout, the callers check every offset against their file's size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "documents/ascii.h"
#include "documents/byte_order.h"

namespace kav::model_file {

// Model file: a header of counts, then vertices (x, y, z), texture points (u, v and 4 unread
// bytes), two blocks of records nobody reads, faces (three vertex indices, three texture-point
// indices, 12 unread bytes) and the parts, each a head and its face groups.
constexpr uint64_t kHeader = 60;
constexpr uint64_t kVertexRecord = 12;
constexpr uint64_t kUvRecord = 12;
constexpr uint64_t kSkippedRecordA = 12;
constexpr uint64_t kSkippedRecordB = 40;
constexpr uint64_t kFaceRecord = 36;
constexpr uint64_t kPartHeader = 88;  // group count, 20 unread bytes, 64-byte material name
constexpr uint64_t kPartNameOffset = 24;
constexpr uint64_t kPartName = 64;
constexpr uint64_t kFaceGroup = 72;   // 64 unread bytes, first face, face count
constexpr uint64_t kFaceGroupFirst = 64;

// Camera path file: a 16-bit key count, then per key eye x, y, z and target x, y, z.
constexpr uint64_t kCameraCount = 2;
constexpr uint64_t kCameraKey = 24;

struct ModelLayout {
    uint64_t vertices = 0;  // counts
    uint64_t uvs = 0;
    uint64_t faces = 0;
    uint64_t parts = 0;
    uint64_t uvs_at = 0;    // byte offsets; the vertices start right after the header
    uint64_t faces_at = 0;
    uint64_t parts_at = 0;
};

// The counts and where each block starts; nothing when the file is shorter than its header or
// than the start of its parts. Counts are 32-bit, so no offset can overflow.
inline std::optional<ModelLayout> model_layout(std::span<const uint8_t> file) {
    if (file.size() < kHeader) return std::nullopt;
    const uint8_t* head = file.data();
    ModelLayout m;
    m.vertices = read_le32(head);
    m.uvs = read_le32(head + 4);
    m.faces = read_le32(head + 16);
    m.parts = read_le32(head + 20);
    m.uvs_at = kHeader + kVertexRecord * m.vertices;
    const uint64_t skipped = kSkippedRecordA * read_le32(head + 8) + kSkippedRecordB * read_le32(head + 12);
    m.faces_at = m.uvs_at + kUvRecord * m.uvs + skipped;
    m.parts_at = m.faces_at + kFaceRecord * m.faces;
    if (file.size() < m.parts_at) return std::nullopt;
    return m;
}

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A material list: a heading line, then lines of a texture file name and a material name (any
// further words ignored). Gives (material, texture) pairs in line order, both lower-cased, the
// texture without its last extension; a line with fewer than two words is skipped, and so is a
// material named again (the first line wins).
inline std::vector<std::pair<std::string, std::string>> material_list(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> materials;
    std::unordered_set<std::string> seen;
    size_t line_start = text.find('\n');
    while (line_start != std::string_view::npos) {
        ++line_start;
        const size_t line_end = text.find('\n', line_start);
        const std::string_view line =
            text.substr(line_start, line_end == std::string_view::npos ? std::string_view::npos : line_end - line_start);
        std::string_view words[2];
        size_t found = 0, i = 0;
        while (found < 2 && i < line.size()) {
            while (i < line.size() && is_blank(line[i])) ++i;
            const size_t begin = i;
            while (i < line.size() && !is_blank(line[i])) ++i;
            if (i > begin) words[found++] = line.substr(begin, i - begin);
        }
        if (found == 2) {
            std::string material = lower_ascii(words[1]);
            if (seen.insert(material).second) {
                materials.emplace_back(std::move(material), lower_ascii(words[0].substr(0, words[0].rfind('.'))));
            }
        }
        line_start = line_end;
    }
    return materials;
}

}  // namespace kav::model_file
