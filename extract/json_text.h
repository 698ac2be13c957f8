// Pieces of the compact JSON text that the converters write by hand.
#pragma once

#include <string>
#include <string_view>

namespace kav::extract {

// Appends value with `precision` decimals, trailing zeros and a trailing point removed;
// "-0" becomes "0". So 0.035 prints as 0.035 and 120 as 120.
void append_number(std::string& text, int precision, double value);

// Appends text as a JSON string: backslash and double quote get a backslash in front,
// control bytes below 0x20 are dropped, every other byte is copied.
void append_quoted(std::string& text, std::string_view value);

// The same, but every byte reads back as it was: control bytes are written as \u00XX escapes.
void append_escaped(std::string& text, std::string_view value);

}  // namespace kav::extract
