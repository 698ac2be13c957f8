/*
 * Builds JSON text piece by piece, appending numbers in their shortest fixed form and strings in
 * quotes.
 */
#include "extract/json_text.h"

#include <cstdio>

namespace kav::extract {

void append_number(std::string& text, int precision, double value) {
    // The largest double has 309 integer digits.
    char buffer[400];
    int length = std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
    if (length < 0) return;
    if (length >= int(sizeof buffer)) length = int(sizeof buffer) - 1;
    std::string_view number(buffer, size_t(length));
    // Without a point the zeros count, so 100 at precision 0 stays whole; at precision 3, 2.5 goes
    // from "2.500" to "2.5".
    if (number.find('.') != std::string_view::npos) {
        while (number.ends_with('0')) number.remove_suffix(1);
        if (number.ends_with('.')) number.remove_suffix(1);
    }
    // A small negative value can round to this: -0.0004 at precision 3.
    if (number == "-0") number = "0";
    text += number;
}

namespace {

void append_string(std::string& text, std::string_view value, bool keep_control_bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    text += '"';
    for (char c : value) {
        // Where `char` is signed, bytes from 0x80 up would otherwise be negative and pass for
        // control bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            if (keep_control_bytes) text += {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
            continue;
        }
        if (c == '\\' || c == '"') text += '\\';
        text += c;
    }
    text += '"';
}

}  // namespace

void append_quoted(std::string& text, std::string_view value) { append_string(text, value, false); }

void append_escaped(std::string& text, std::string_view value) { append_string(text, value, true); }

}  // namespace kav::extract
