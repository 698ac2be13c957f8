/*
 * Reduces a name to one normal spelling and sorts layer names by how their picture is read. Both
 * key functions cut the name through the same helper, which works on views, so characters are
 * copied only when they are lower-cased. The layer sort looks at the raw name instead, because a
 * leading blank has a meaning there.
 */
#include "documents/asset_keys.h"

#include "documents/ascii.h"

namespace kav {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

void append_lowered(std::string& out, std::string_view text) {
    for (char c : text) out.push_back(lower_ascii(c));
}

// The file name part of asset_key, before lower-casing.
std::string_view key_stem(std::string_view name) {
    name = trimmed(name);
    // Folders go before the extension, so a dot in a folder name is never taken for one: "a.b/c"
    // gives "c", not "a".
    size_t separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return name;
}

// Only `text` is lowered, so `lower` must already be in lower case.
bool equal_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (lower_ascii(text[i]) != lower[i]) return false;
    }
    return true;
}

}  // namespace

std::string asset_key(std::string_view name) {
    std::string_view stem = key_stem(name);
    std::string key;
    key.reserve(stem.size());
    append_lowered(key, stem);
    return key;
}

std::string scoped_key(std::string_view scope, std::string_view name) {
    scope = trimmed(scope);
    std::string_view stem = key_stem(name);
    std::string key;
    // A scope of blanks alone is empty after trimming and adds no slash. Folders and dots in a
    // scope are kept.
    if (!scope.empty()) {
        key.reserve(scope.size() + 1 + stem.size());
        append_lowered(key, scope);
        key.push_back('/');
    }
    append_lowered(key, stem);
    return key;
}

int32_t layer_kind(std::string_view name) {
    if (!name.empty() && (name.front() == ' ' || name.front() == '\t')) return kLayerBlank;
    // The first dot counts here, unlike in key_stem: "a.bmp.ptx" has the extension "bmp.ptx" and
    // is a sprite.
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return kLayerSprite;
    std::string_view extension = name.substr(dot + 1);
    for (std::string_view texture : {"tga", "pcx", "ptx", "rgb"}) {
        if (equal_ignoring_case(extension, texture)) return kLayerTexture;
    }
    return kLayerSprite;
}

}  // namespace kav
