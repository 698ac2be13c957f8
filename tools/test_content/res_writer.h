// RES archives (KAV.DAT and the RES folder's files) for test discs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kav::test_content {

struct ResFile {
    std::string name;  // at most 16 characters are stored
    std::vector<uint8_t> data;
};

// The archive: header, directory, then the files' data one after the other in the given order.
std::vector<uint8_t> make_res(const std::vector<ResFile>& files);

}  // namespace kav::test_content
