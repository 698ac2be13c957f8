// ByteSource: the abstract random-access source of bytes a disc image is read from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kav::extract {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Total size in bytes.
    virtual std::uint64_t size() const = 0;
    // Reads up to length bytes at offset into destination; returns the count read (0 on failure).
    virtual std::size_t read(std::uint64_t offset, void* destination, std::size_t length) = 0;
};

}  // namespace kav::extract
