/*
 * Checks which texts Json::parse accepts and the tree it builds from them: kinds, numbers, decoded
 * text, object keys and child items. A table of short texts fixes the grammar, which takes more
 * number forms than standard JSON; single tests then cover nesting, escapes, duplicate keys and
 * the locale. The last test has Python write one document in two styles, compares the two trees
 * through expect_same and checks values against literals. It needs python3 on the path.
 */
#include "documents/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <string>

using kav::Json;

namespace {

struct Validity {
    const char* text;
    bool valid;
};

class JsonValidity : public testing::TestWithParam<Validity> {};

TEST_P(JsonValidity, AcceptsExactlyTheGrammar) {
    EXPECT_EQ(Json::parse(GetParam().text).has_value(), GetParam().valid) << GetParam().text;
}

// A leading plus, leading zeros and a point with digits on only one side are accepted, though
// standard JSON forbids them. An exponent still needs digits, and the whole text must be used up,
// which is why "1-2" and "0x10" fail.
INSTANTIATE_TEST_SUITE_P(Documents, JsonValidity, testing::Values(
    Validity{"", false},
    Validity{" \t\r\n", false},
    Validity{" 12 ", true},
    Validity{"[1,2,]", false},
    Validity{"{\"a\":1,}", false},
    Validity{"{\"a\" 1}", false},
    Validity{"[]", true},
    Validity{"{}", true},
    Validity{"[ ]", true},
    Validity{"{ }", true},
    Validity{"\"a\\xb\"", false},
    Validity{"\"abc", false},
    Validity{"\"\\u12\"", false},
    Validity{"\"\\u12g4\"", false},
    Validity{"+1", true},
    Validity{"007", true},
    Validity{".5", true},
    Validity{"5.", true},
    Validity{"1E3", true},
    Validity{"1-2", false},
    Validity{"-", false},
    Validity{"0x10", false},
    Validity{"1e", false},
    Validity{"t", false},
    Validity{"r", false},
    Validity{"u", false},
    Validity{"true false", false},
    Validity{"fals", false},
    Validity{"nul", false},
    Validity{"[true,false,null]", true},
    Validity{"{1:2}", false},
    Validity{"[1 2]", false},
    Validity{"[1}", false},
    Validity{"{\"a\":1]", false}));

// The text is balanced at every depth, so only the nesting limit can refuse it.
std::string nested_arrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(Json, NestsThirtyThreeLevelsButNotThirtyFour) {
    EXPECT_TRUE(Json::parse(nested_arrays(33)).has_value());
    EXPECT_FALSE(Json::parse(nested_arrays(34)).has_value());
}

// The halves combine as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes in UTF-8.
// Encoding each half alone would give six.
TEST(Json, SurrogatePairBecomesOneFourByteCodePoint) {
    auto v = Json::parse(R"("\uD83D\uDE00")");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, "\xF0\x9F\x98\x80");
}

// With no low half after it, D83D goes through the three-byte form as ED A0 BD, and the x that
// follows must not be swallowed. The result is not valid UTF-8, so users of text cannot rely on
// that.
TEST(Json, LoneHighSurrogateIsEncodedByItself) {
    auto v = Json::parse(R"("\uD83Dx")");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, "\xED\xA0\xBDx");
}

TEST(Json, EscapesMapToTheirCharacters) {
    auto v = Json::parse(R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u20AC")");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, "\"\\/\b\f\n\r\tA\xC3\xA9\xE2\x82\xAC");
}

// Standard JSON wants a tab inside a string to be escaped; here the bytes pass through unchanged,
// even 0xFF, which cannot occur in UTF-8.
TEST(Json, RawControlAndInvalidBytesAreCopied) {
    std::string text = "\"a\tb\xFF\"";
    auto v = Json::parse(text);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, "a\tb\xFF");
}

TEST(Json, ValuesCarryKindAndNumber) {
    auto v = Json::parse(R"({"n":-2.5e1,"t":true,"f":false,"z":null,"s":"x","a":[1],"o":{}})");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->kind, Json::kObject);
    EXPECT_EQ(v->find("n")->kind, Json::kNumber);
    EXPECT_EQ(v->find("n")->number, -25.0);
    EXPECT_EQ(v->find("t")->kind, Json::kBoolean);
    // A boolean keeps its value in number, so only kind tells true from 1.
    EXPECT_EQ(v->find("t")->number, 1.0);
    EXPECT_EQ(v->find("f")->number, 0.0);
    EXPECT_EQ(v->find("z")->kind, Json::kNull);
    EXPECT_EQ(v->find("s")->text, "x");
    EXPECT_EQ(v->find("a")->items.size(), 1u);
    EXPECT_EQ(v->find("o")->kind, Json::kObject);
    EXPECT_EQ(v->find("missing"), nullptr);
    // find on a value that is not an object gives null, just as for a missing key, so a chain of
    // lookups must check each step.
    EXPECT_EQ(v->find("a")->find("x"), nullptr);
}

TEST(Json, DuplicateKeysAreKeptAndFindYieldsTheFirst) {
    auto v = Json::parse(R"({"k":1,"k":2})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->keys.size(), 2u);
    EXPECT_EQ(v->find("k")->number, 1.0);
}

TEST(Json, NumbersIgnoreTheProcessLocale) {
    // A locale whose decimal mark is a comma (scripts/install-deps generates it).
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
    // Read while the locale is active. It is put back before any later assertion can leave the
    // test, because the setting is process wide and would reach the tests that follow.
    const bool comma = std::localeconv()->decimal_point[0] == ',';
    auto v = Json::parse("1.5");
    std::setlocale(LC_NUMERIC, "C");
    // Without a comma as the decimal mark the test would pass without proving anything.
    ASSERT_TRUE(comma);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->number, 1.5);
}

// The reader must agree with an independent writer: python's json module.
void expect_same(const Json& a, const Json& b) {
    // An assertion in a helper leaves only this call, so the caller goes on with the next item.
    // Keys are compared in order: the same members in another order count as different.
    ASSERT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.text, b.text);
    ASSERT_EQ(a.keys, b.keys);
    ASSERT_EQ(a.items.size(), b.items.size());
    for (size_t i = 0; i < a.items.size(); ++i) expect_same(a.items[i], b.items[i]);
}

std::string run_python(const std::string& script) {
    std::string path = testing::TempDir() + "json_writer.py";
    // The temporary stream is closed at the end of this statement, so the script is fully written
    // before python3 opens it.
    std::ofstream(path) << script;
    std::string out;
    FILE* pipe = popen(("python3 " + path).c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST(Json, ReadsWhatPythonWrites) {
    // Python writes the same document in its escaped and unescaped forms, with and without
    // indentation; both must read back to the tree built from the literal numbers below.
    const char* script = R"PY(
import json, sys
doc = {"name": "Caf\u00e9 \"ü\" \\ /\n\t\u0001 \U0001F600", "ints": [0, -7, 2147483647, 10**20],
       "floats": [0.035, -1.5e-300, 1e300, 123456.789, 5e-324, 0.1], "nested": {"a": [[], {}, [None, True, False]]},
       "dup": {"x": 1}, "": "empty key"}
sys.stdout.write(json.dumps(doc) + "\n")
sys.stdout.write(json.dumps(doc, ensure_ascii=False, indent=2).replace("\n", "\r\n") + "\n")
sys.stdout.write(json.dumps([float(x) for x in doc["floats"]] + [float(i) for i in doc["ints"]]) + "\n")
)PY";
    std::string out = run_python(script);
    // Line breaks inside strings are written as escapes, so the first one ends the first document.
    // The search for the last line starts before the final line break, and what lies between is
    // the indented document. If Python did not run, out is empty and the assertions below end the
    // test.
    size_t first = out.find('\n');
    size_t third = out.rfind('\n', out.size() - 2);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(third, std::string::npos);
    auto ascii = Json::parse(out.substr(0, first));
    auto utf8 = Json::parse(out.substr(first + 1, third - first - 1));
    auto numbers = Json::parse(out.substr(third + 1));
    ASSERT_TRUE(ascii && utf8 && numbers);
    // Equal trees could still be wrong in the same way, hence the literals that follow.
    expect_same(*ascii, *utf8);

    const Json* name = ascii->find("name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text, "Caf\xC3\xA9 \"\xC3\xBC\" \\ /\n\t\x01 \xF0\x9F\x98\x80");
    EXPECT_EQ(ascii->find("")->text, "empty key");
    // The floats come first, then the integers, as the script joins them. The comparison is exact,
    // so each number must be read to the nearest double, down to the smallest one, 5e-324.
    const double expected[] = {0.035, -1.5e-300, 1e300, 123456.789, 5e-324, 0.1, 0, -7, 2147483647, 1e20};
    ASSERT_EQ(numbers->items.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(numbers->items[i].number, expected[i]) << i;
    const Json* nested = ascii->find("nested")->find("a");
    ASSERT_EQ(nested->items.size(), 3u);
    EXPECT_EQ(nested->items[2].items[1].kind, Json::kBoolean);
    EXPECT_EQ(nested->items[2].items[0].kind, Json::kNull);
}

}  // namespace
