/*
 * Parses sprite text line by line into quads and display settings. Each line is split into at most
 * ten tokens, the first of which, in either case, picks the quad or the type reader; other lines
 * are passed over. The number readers accept a valid beginning and ignore what follows, and give 0
 * when there is none, so bad input changes values but does not stop the parse. Tokens are views
 * into the caller's text; only a quad's texture name is copied.
 */
#include "render/sprite.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "documents/ascii.h"

namespace kav {
namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only `text` is folded, so `upper` must be given in capitals.
bool equal_ignoring_case(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (upper_ascii(text[i]) != upper[i]) return false;
    }
    return true;
}

// A line's tokens; only the first ten matter to any line type.
struct Tokens {
    std::string_view token[10];
    int count = 0;
};

Tokens split(std::string_view line) {
    Tokens tokens;
    size_t i = 0;
    while (tokens.count < 10) {
        while (i < line.size() && is_separator(line[i])) ++i;
        if (i == line.size()) break;
        size_t start = i;
        while (i < line.size() && !is_separator(line[i])) ++i;
        tokens.token[tokens.count++] = line.substr(start, i - start);
    }
    return tokens;
}

// The leading decimal number of a token (sign, digits, fraction, exponent); 0 when the token
// does not begin with one. Values beyond the float range become infinite or zero.
float read_float(std::string_view token) {
    size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    const size_t mantissa_start = i;
    int64_t leading_digit_power = 0;  // decimal power of the first non-zero digit
    bool seen_nonzero = false;
    size_t digits = 0;
    // For 123 the power ends at 2, for 0.05 it is -2; it is needed only when the value does not
    // fit a float.
    for (; i < token.size() && is_digit(token[i]); ++i, ++digits) {
        if (seen_nonzero) ++leading_digit_power;
        else if (token[i] != '0') seen_nonzero = true;
    }
    if (i < token.size() && token[i] == '.') {
        ++i;
        int64_t fraction_power = -1;
        for (; i < token.size() && is_digit(token[i]); ++i, ++digits, --fraction_power) {
            if (!seen_nonzero && token[i] != '0') {
                seen_nonzero = true;
                leading_digit_power = fraction_power;
            }
        }
    }
    // Also keeps words such as "inf" and "nan" from reaching from_chars, which would accept them.
    if (digits == 0) return 0;
    int64_t exponent = 0;
    // An `e` without digits after it is not part of the number: 2e+ reads as 2. The cap only keeps
    // a very long exponent from overflowing.
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        size_t j = i + 1;
        bool negative = false;
        if (j < token.size() && (token[j] == '+' || token[j] == '-')) negative = token[j++] == '-';
        if (j < token.size() && is_digit(token[j])) {
            for (; j < token.size() && is_digit(token[j]); ++j) {
                if (exponent < 100000) exponent = exponent * 10 + (token[j] - '0');
            }
            if (negative) exponent = -exponent;
            i = j;
        }
    }

    const bool negative = token[0] == '-';
    // from_chars takes no plus sign, so the sign is left out here and applied at the end.
    std::string_view number = token.substr(mantissa_start, i - mantissa_start);
    float value = 0;
    std::errc error = std::from_chars(number.data(), number.data() + number.size(), value).ec;
    if (error == std::errc::result_out_of_range) {
        // from_chars does not tell overflow from underflow, so the decimal power decides: 12e38
        // has 1 + 38 = 39 and becomes infinity, 0.001e-50 has -3 - 50 = -53 and becomes 0.
        value = leading_digit_power + exponent >= 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (error != std::errc()) {
        value = 0;
    }
    return negative ? -value : value;
}

// The leading decimal integer of a token, held within the 32-bit range; 0 without digits.
int32_t read_int(std::string_view token) {
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    int64_t value = 0;
    for (; i < token.size() && is_digit(token[i]); ++i) {
        value = value * 10 + (token[i] - '0');
        // The cap lies beyond the 32-bit range, so a long token cannot overflow 64 bits and still
        // clamps to the right limit below.
        if (value > int64_t{1} << 32) value = int64_t{1} << 32;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

void read_type(Sprite& sprite, const Tokens& tokens) {
    // Numbers absent from a pattern line count as 0, and a missing or unknown type word means a
    // still sprite. A later TYPE line replaces the kind set by an earlier one.
    std::string_view word = tokens.count >= 2 ? tokens.token[1] : std::string_view{};
    if (equal_ignoring_case(word, "ANI")) {
        sprite.kind = kSpriteAnimation;
    } else if (equal_ignoring_case(word, "PATTERN")) {
        sprite.kind = kSpritePattern;
        sprite.shift = tokens.count >= 3 ? read_int(tokens.token[2]) : 0;
        sprite.columns = tokens.count >= 4 ? read_int(tokens.token[3]) : 0;
        sprite.rows = tokens.count >= 5 ? read_int(tokens.token[4]) : 0;
        // A grid larger than any background is not a pattern of the game: it tiles nothing.
        if (sprite.columns > kSpritePatternLimit || sprite.rows > kSpritePatternLimit) sprite.columns = sprite.rows = 0;
    } else {
        sprite.kind = kSpriteStill;
    }
}

void read_quad(Sprite& sprite, const Tokens& tokens) {
    // A quad needs its keyword, a name and eight numbers; a shorter line adds nothing.
    if (tokens.count < 10) return;
    SpriteQuad quad;
    quad.name = std::string(tokens.token[1]);
    float* numbers[8] = {&quad.x,    &quad.y,   &quad.width, &quad.height,
                         &quad.left, &quad.top, &quad.right, &quad.bottom};
    for (int i = 0; i < 8; ++i) *numbers[i] = read_float(tokens.token[2 + i]);
    sprite.quads.push_back(std::move(quad));
}

}  // namespace

Sprite parse_sprite(std::string_view text) {
    Sprite sprite;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        Tokens tokens = split(line);
        if (tokens.count == 0) continue;
        if (equal_ignoring_case(tokens.token[0], "T")) read_quad(sprite, tokens);
        else if (equal_ignoring_case(tokens.token[0], "TYPE")) read_type(sprite, tokens);
    }
    return sprite;
}

}  // namespace kav
