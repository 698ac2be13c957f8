// MemorySource: a ByteSource over bytes held in memory (a disc image read whole, or made by a test).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "extract/byte_source.h"

namespace kav::extract {

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::size_t read(std::uint64_t offset, void* destination, std::size_t length) override {
        if (offset >= bytes_.size() || length == 0) return 0;  // nothing to copy, maybe to no buffer
        const std::size_t count = std::min<std::size_t>(length, bytes_.size() - offset);
        std::memcpy(destination, bytes_.data() + offset, count);
        return count;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace kav::extract
