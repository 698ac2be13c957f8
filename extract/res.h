// RES archives: KAV.DAT and the files of the disc's RES folder bundle many small files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kav::extract {

struct ResEntry {
    std::string name;  // up to 16 characters
    uint64_t offset = 0;  // from the start of the archive file
    uint64_t size = 0;
};

// Lists the archive's entries in directory order without copying them; empty when the
// archive is damaged. An archive without entries gives an empty list.
std::optional<std::vector<ResEntry>> parse_res(std::span<const uint8_t> archive);

}  // namespace kav::extract
