// Every desktop test process gets a data folder of its own under a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kav::test {

inline std::filesystem::path make_temp_folder(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    const char* made = mkdtemp(pattern.data());
    return made ? std::filesystem::path(made) : std::filesystem::path();
}

// The process's data folder: decided once, like the program's, under a temporary folder.
inline const std::filesystem::path& test_data_home() {
    static const std::filesystem::path home = [] {
        std::filesystem::path folder = make_temp_folder("solvane-data");
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        return folder;
    }();
    return home;
}

}  // namespace kav::test
