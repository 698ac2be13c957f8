/*
 * Parses JSON text by recursive descent into a tree that owns all its strings, and offers lookup
 * and safe integer conversion on the result. One cursor moves forward through the text; each value
 * is chosen by its first byte, and arrays and objects call back into the value parser one level
 * deeper. Any failure is passed straight up as false and the partly built tree is dropped, so no
 * step has to restore the cursor.
 */
#include "documents/json.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace kav {
namespace {

// Bounds the recursion, so deeply nested text fails instead of exhausting the stack. The root is
// at depth 0 and a value at depth 33 is refused.
constexpr int kMaxDepth = 32;

// Numbers are always read with '.' as the decimal point, whatever locale the process runs in.
double strtod_posix(const char* text, char** end) {
    // Made once, on the first call, and kept for the life of the process.
    static const locale_t posix = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return strtod_l(text, end, posix);
}

// Gathers candidate bytes only; strtod judges their order. Leaving out other letters keeps its
// hexadecimal, "inf" and "nan" forms from being read as numbers.
bool is_number_byte(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// The size of the code point picks one to four bytes; the lead byte holds the top bits and each
// later byte six more. 0xE9 becomes C3 A9.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Cursor over text it does not own and which need not end in a zero byte, so at_end() or
// remaining() must be checked before peek() or a read at `pos`.
struct JsonParser {
    const char* start;
    size_t length;
    size_t pos = 0;

    bool at_end() const { return pos >= length; }
    char peek() const { return start[pos]; }
    size_t remaining() const { return length - pos; }

    void skip_whitespace() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos;
    }

    // Anything but whitespace after the root value fails the parse.
    bool document(Json& root) {
        if (!parse_value(root, 0)) return false;
        skip_whitespace();
        return at_end();
    }

    bool literal(std::string_view word) {
        if (remaining() < word.size() || std::string_view(start + pos, word.size()) != word) return false;
        pos += word.size();
        return true;
    }

    // `value` must be freshly made: null leaves its kind as it is, and strings, keys and items are
    // appended to what is there.
    bool parse_value(Json& value, int depth) {
        if (depth > kMaxDepth) return false;
        skip_whitespace();
        if (at_end()) return false;
        switch (peek()) {
            case '"':
                value.kind = Json::kString;
                return parse_string(value.text);
            case '[':
                value.kind = Json::kArray;
                return parse_array(value, depth);
            case '{':
                value.kind = Json::kObject;
                return parse_object(value, depth);
            case 't':
                value.kind = Json::kBoolean;
                value.number = 1.0;
                return literal("true");
            case 'f':
                value.kind = Json::kBoolean;
                value.number = 0.0;
                return literal("false");
            case 'n':
                return literal("null");
            default:
                // Every other byte lands here, stray punctuation included; parse_number refuses it
                // when it finds no number byte.
                return parse_number(value);
        }
    }

    bool parse_object(Json& value, int depth) {
        ++pos;  // '{'
        skip_whitespace();
        // The empty object is handled here because the loop insists on a key.
        if (!at_end() && peek() == '}') {
            ++pos;
            return true;
        }
        for (;;) {
            skip_whitespace();
            std::string key;
            if (!parse_string(key)) return false;
            skip_whitespace();
            if (at_end() || peek() != ':') return false;
            ++pos;
            Json member;
            if (!parse_value(member, depth + 1)) return false;
            // Key and value are added together, and only after the value parsed, so both lists
            // stay parallel. Repeated keys are all kept.
            value.keys.push_back(std::move(key));
            value.items.push_back(std::move(member));
            skip_whitespace();
            if (at_end()) return false;
            char c = start[pos++];
            // After a comma the loop wants another key, so {"a":1,} fails.
            if (c == ',') continue;
            return c == '}';
        }
    }

    bool parse_array(Json& value, int depth) {
        ++pos;  // '['
        skip_whitespace();
        if (!at_end() && peek() == ']') {
            ++pos;
            return true;
        }
        for (;;) {
            Json element;
            if (!parse_value(element, depth + 1)) return false;
            value.items.push_back(std::move(element));
            skip_whitespace();
            if (at_end()) return false;
            char c = start[pos++];
            // A comma must be followed by a value: in [1,] the bracket reaches parse_number and
            // fails.
            if (c == ',') continue;
            return c == ']';
        }
    }

    bool parse_hex4(uint32_t& unit) {
        if (remaining() < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            char c = start[pos++];
            uint32_t digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else return false;
            unit = unit << 4 | digit;
        }
        return true;
    }

    // Appends the unescaped content to `out` and leaves the cursor after the closing quote. Bytes
    // other than quote and backslash are copied as they are, so UTF-8 text passes through.
    bool parse_string(std::string& out) {
        if (at_end() || peek() != '"') return false;
        ++pos;
        for (;;) {
            if (at_end()) return false;
            char c = start[pos++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_end()) return false;
            char e = start[pos++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t unit;
                    if (!parse_hex4(unit)) return false;
                    // A high surrogate takes the next \u escape as its partner, unchecked.
                    if (unit >= 0xD800 && unit <= 0xDBFF && remaining() >= 2 && peek() == '\\' &&
                        start[pos + 1] == 'u') {
                        pos += 2;
                        uint32_t low;
                        if (!parse_hex4(low)) return false;
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200
                        // = 0x1F600.
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    }
                    append_utf8(out, unit);
                    break;
                }
                default:
                    return false;
            }
        }
    }

    bool parse_number(Json& value) {
        size_t end = pos;
        while (end < length && is_number_byte(start[end])) ++end;
        if (end == pos) return false;
        // strtod needs a terminating zero, which the text may lack, so the run is copied.
        std::string run(start + pos, end - pos);
        char* stop = nullptr;
        double number = strtod_posix(run.c_str(), &stop);
        // The whole run must be one number: for "1-2" strtod stops after the 1, and the parse
        // fails.
        if (stop != run.c_str() + run.size()) return false;
        value.kind = Json::kNumber;
        value.number = number;
        pos = end;
        return true;
    }
};

}  // namespace

// The text is needed only during the call.
std::optional<Json> Json::parse(std::string_view text) {
    JsonParser parser{text.data(), text.size()};
    Json root;
    if (!parser.document(root)) return std::nullopt;
    return root;
}

// Searches in document order. The pointer leads into this object's own items, so it must not
// outlive them.
const Json* Json::find(std::string_view key) const {
    if (kind != kObject) return nullptr;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) return &items[i];
    }
    return nullptr;
}

int32_t to_int32(double number) {
    // NaN is the only value unequal to itself. It has to go first, as both range tests below are
    // false for it.
    if (!(number == number)) return 0;
    if (number >= 2147483647.0) return INT32_MAX;
    if (number <= -2147483648.0) return INT32_MIN;
    // In range by now; casting a double outside the range would be undefined behaviour. -3.7 gives
    // -3.
    return static_cast<int32_t>(number);
}

}  // namespace kav
