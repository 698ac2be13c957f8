// The one JSON reader of the library's documents. It turns a whole text into a tree of values
// or reports failure; it never writes JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

struct Json {
    enum Kind : int32_t { kNull = 0, kBoolean = 1, kNumber = 2, kString = 3, kArray = 4, kObject = 5 };

    Kind kind = kNull;
    double number = 0;               // a number's value; a boolean as 0.0 or 1.0
    std::string text;                // a string's content, unescaped
    std::vector<std::string> keys;   // an object's member names, in document order
    std::vector<Json> items;         // an array's elements, or an object's values parallel to keys

    // The root value, or nothing when the text is not exactly one valid document.
    static std::optional<Json> parse(std::string_view text);

    // The value of the first member whose key equals `key` byte for byte; null on non-objects.
    const Json* find(std::string_view key) const;

    bool is_number() const { return kind == kNumber; }
    bool is_string() const { return kind == kString; }
    bool is_array() const { return kind == kArray; }
    bool is_object() const { return kind == kObject; }
};

// A JSON number as an integer: truncated toward zero and held within the 32-bit range, so a
// huge or damaged value cannot overflow the conversion.
int32_t to_int32(double number);

}  // namespace kav
