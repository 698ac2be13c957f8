// Normal names of assets: how the engine, the library index and the request queue agree on
// what a file is called, whatever case, folder or extension a document wrote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kav {

// The file name without surrounding blanks, folders (either separator) or last extension,
// ASCII letters lower-cased: "  DATA\Game01.Bmp.PTX " -> "game01.bmp".
std::string asset_key(std::string_view name);

// asset_key(name) inside a scope: the trimmed, lower-cased scope, "/", the key; just the key
// when the scope is empty. ("Intro", "dec2.ptx") -> "intro/dec2".
std::string scoped_key(std::string_view scope, std::string_view name);

// How a background animation layer's picture is read.
inline constexpr int32_t kLayerTexture = 0;
inline constexpr int32_t kLayerSprite = 1;
inline constexpr int32_t kLayerBlank = 2;

// Blank when the name starts with a space or tab; a texture when everything after the first
// dot is "tga", "pcx", "ptx" or "rgb" in any case; a sprite file otherwise.
int32_t layer_kind(std::string_view name);

}  // namespace kav
