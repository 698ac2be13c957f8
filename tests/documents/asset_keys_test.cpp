/*
 * Runs tables of names through the functions that turn asset file names into lookup keys and sort
 * layer names into kinds. Each failure message quotes its input, so a broken row can be found
 * without a debugger.
 */
#include "documents/asset_keys.h"

#include <gtest/gtest.h>

#include <string>

using kav::asset_key;
using kav::layer_kind;
using kav::scoped_key;

namespace {

struct KeyCase {
    std::string name;
    const char* key;
};

TEST(AssetKey, NormalisesFileNames) {
    // Outer blanks go first, then everything up to the last slash or backslash, then the last
    // extension, and ASCII letters become lower case: the first row leaves "game01.bmp". A blank
    // after the separator stays.
    const KeyCase cases[] = {
        {"  DATA\\Game01.Bmp.PTX ", "game01.bmp"},
        {"", ""},
        {" \t\r\n ", ""},
        {"a/b\\X.Y.Z", "x.y"},
        {".png", ""},
        {"dir.v2/logo", "logo"},
        {"logo.", "logo"},
        {"LOGO", "logo"},
        {"folder/", ""},
        {"a/ spaced name.tga", " spaced name"},
        {"\xC4\xD6.PNG", "\xC4\xD6"},  // bytes beyond ASCII keep their case
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(asset_key(c.name), c.key) << "name '" << c.name << "'";
    }
}

TEST(AssetKey, KeepsBytesAfterANulInTheName) {
    // The explicit lengths matter, as a plain literal would end at the NUL.
    EXPECT_EQ(asset_key(std::string("A\0B.x", 5)), std::string("a\0b", 3));
}

struct ScopedCase {
    const char* scope;
    const char* name;
    const char* key;
};

TEST(ScopedKey, PlacesTheKeyInsideTheScope) {
    // A scope that is empty after trimming adds no slash, but an empty key still leaves one, as in
    // "title/".
    const ScopedCase cases[] = {
        {"", "GAMESCR.SPR", "gamescr"},
        {"Intro", "dec2.ptx", "intro/dec2"},
        {"  BgA ", "x/Y.PNG", "bga/y"},
        {" \t", "Logo.tga", "logo"},
        {"Md_Sel1.BGA", "a.b.c", "md_sel1.bga/a.b"},  // the scope keeps dots and separators
        {"dir\\Sub", "n", "dir\\sub/n"},
        {"title", ".png", "title/"},
    };
    for (const ScopedCase& c : cases) {
        EXPECT_EQ(scoped_key(c.scope, c.name), c.key)
            << "scope '" << c.scope << "', name '" << c.name << "'";
    }
}

struct KindCase {
    const char* name;
    int kind;
};

TEST(LayerKind, ClassifiesLayerNames) {
    // A leading space or tab gives 2 before any extension is looked at; a leading newline does
    // not.
    const KindCase cases[] = {
        {" logo", 2},
        {"\tlogo.tga", 2},
        {"Logo.TGA", 0},
        {"a.pcx", 0},
        {"a.Ptx", 0},
        {"a.rgb", 0},
        {"logo.spr", 1},
        {"logo", 1},
        {"", 1},
        {"x.tga.bak", 1},
        {"x.bak.tga", 1},  // only the text after the first dot counts
        {"x.tg", 1},
        {"x.tgax", 1},
        {"x.", 1},
        {"\nlogo.tga", 0},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(layer_kind(c.name), c.kind) << "name '" << c.name << "'";
    }
}

}  // namespace
