// What `solvane --version` and `solvane --help` print. The manual page and the README say the same;
// the key table here is made from the default key and pad maps, so it follows them.
#pragma once

#include <string>

namespace kav::desktop {

// "Solvane 2nd " and the version, with a newline.
std::string version_line();

// The table of default keys and pad buttons, a line each, every line ending in a newline.
std::string default_controls_table();

// The whole help text.
std::string usage_text();

}  // namespace kav::desktop
