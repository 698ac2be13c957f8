// Names that the disc gives its files become parts of paths in the library. Only a plain file name
// may: a crafted disc must never make the extraction write outside the library's folder.
#pragma once

#include <string_view>

namespace kav::extract {

// Not empty, not "." or "..", no "/" or "\", no NUL or other control character.
inline bool is_plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

}  // namespace kav::extract
