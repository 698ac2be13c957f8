// The launcher's two-language text table: every label, title and status sentence of the window,
// in English ("en") and Spanish ("es"), looked up by key.
#pragma once

#include <string>
#include <string_view>

namespace kav::desktop {

// The key's text in the language; the key itself when the language or the key is unknown (so an
// unexpected error code is shown as itself).
std::string_view launcher_text(std::string_view language, std::string_view key);

// A text with "%@" replaced by the argument and "%%" by one percent sign.
std::string format_text(std::string_view format, std::string_view argument);

// How many keys the table holds (each in both languages).
int launcher_text_count();

}  // namespace kav::desktop
