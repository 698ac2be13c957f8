// The Debian packages that the fixture packaging.build_debian_packages builds, read by the tools a
// packager and a player use on them: dpkg-deb, lintian, desktop-file-validate, appstreamcli, and
// the packaged program, library and manual page themselves unpacked into a folder of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../desktop/temp_data.h"
#include "../support/run_command.h"
#include "desktop/files.h"
#include "desktop/usage.h"

namespace {

namespace fs = std::filesystem;
using kav::test::run_command;

const fs::path kPackages = fs::path(KAV_BINARY_DIR) / "package-test";
const fs::path kSource = KAV_SOURCE_DIR;

std::string quote(const fs::path& path) { return "'" + path.string() + "'"; }

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(" \n") + 1);
    return text;
}

std::string version() {
    const std::string line = trimmed(kav::desktop::version_line());
    return line.substr(line.rfind(' ') + 1);
}

std::string architecture() { return trimmed(run_command("dpkg --print-architecture")); }
std::string multiarch() { return trimmed(run_command("dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null")); }

fs::path deb(const std::string& package) { return kPackages / (package + "_" + version() + "_" + architecture() + ".deb"); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs of blanks made one space, and the ends trimmed: text as filled by man or laid out by hand.
std::string collapsed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every match of the pattern's first group in the text.
std::set<std::string> matches(const std::string& text, const std::string& pattern) {
    std::set<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
        found.insert((*it)[1]);
    }
    return found;
}

// The packages unpacked with dpkg -x into one root, once per test process.
const fs::path& unpacked_root() {
    static const fs::path root = [] {
        const fs::path folder = kav::test::make_temp_folder("solvane-deb-root");
        for (const char* package : {"solvane-2nd", "libkav0", "libkav-dev"}) {
            run_command("dpkg -x " + quote(deb(package)) + " " + quote(folder));
        }
        return folder;
    }();
    return root;
}

// The manual page as man lays it out on an 80-column terminal, in plain ASCII.
std::string rendered_manual() {
    const fs::path page = unpacked_root() / "usr/share/man/man6/solvane.6.gz";
    return run_command("LC_ALL=C MANWIDTH=80 man -l " + quote(page) + " 2>/dev/null");
}

// Modes main() recognises and environment variables the program's own code reads.
std::set<std::string> options_of_main() {
    return matches(read_text(kSource / "desktop/main.cpp"), R"re(strcmp\(a, "(--[a-z-]+)"\))re");
}

std::set<std::string> environment_read_by_code() {
    std::set<std::string> names;
    for (const char* folder : {"engine", "documents", "gameplay", "render", "scenery", "screens", "extract", "desktop"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSource / folder)) {
            if (!entry.is_regular_file()) continue;
            const std::set<std::string> found = matches(read_text(entry.path()), R"re(getenv\("([A-Z_]+)"\))re");
            names.insert(found.begin(), found.end());
        }
    }
    return names;
}

TEST(PackageFiles, AreTheGameTheLibraryAndItsDevelopmentFilesAtTheProjectVersion) {
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(kPackages)) {
        if (entry.path().extension() == ".deb") found.insert(entry.path().filename().string());
    }
    const std::string tail = "_" + version() + "_" + architecture() + ".deb";
    EXPECT_EQ(found, (std::set<std::string>{"solvane-2nd" + tail, "libkav0" + tail, "libkav-dev" + tail}));
}

struct Contents {
    const char* package;
    std::vector<std::string> entries;  // "mode owner path", symbolic links with " -> target"
};

std::vector<Contents> expected_contents() {
    const std::string lib = "/usr/lib/" + multiarch();
    std::vector<std::string> game = {
        "-rwxr-xr-x root/root /usr/games/solvane",
        "-rw-r--r-- root/root /usr/share/applications/solvane.desktop",
        "-rw-r--r-- root/root /usr/share/bash-completion/completions/solvane",
        "-rw-r--r-- root/root /usr/share/doc/solvane-2nd/changelog.gz",
        "-rw-r--r-- root/root /usr/share/doc/solvane-2nd/copyright",
        "-rw-r--r-- root/root /usr/share/icons/hicolor/scalable/apps/solvane.svg",
        "-rw-r--r-- root/root /usr/share/man/man6/solvane.6.gz",
        "-rw-r--r-- root/root /usr/share/metainfo/io.github.solvane2nd.Solvane.metainfo.xml",
    };
    for (const char* size : {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
        game.push_back(std::string("-rw-r--r-- root/root /usr/share/icons/hicolor/") + size + "/apps/solvane.png");
    }
    const std::string so = lib + "/libkav.so";
    return {
        {"solvane-2nd", game},
        {"libkav0",
         {"-rw-r--r-- root/root " + so + "." + version(),
          "lrwxrwxrwx root/root " + so + ".0 -> libkav.so." + version(),
          "-rw-r--r-- root/root /usr/share/doc/libkav0/changelog.gz",
          "-rw-r--r-- root/root /usr/share/doc/libkav0/copyright"}},
        {"libkav-dev",
         {"lrwxrwxrwx root/root " + so + " -> libkav.so.0",
          "-rw-r--r-- root/root " + lib + "/pkgconfig/kav.pc",
          "-rw-r--r-- root/root /usr/include/kav.h",
          "-rw-r--r-- root/root /usr/share/doc/libkav-dev/changelog.gz",
          "-rw-r--r-- root/root /usr/share/doc/libkav-dev/copyright"}},
    };
}

TEST(PackageContents, AreTheExpectedFilesOwnedByRootWithTheirModes) {
    for (const Contents& expected : expected_contents()) {
        int status = -1;
        const std::string listing = run_command("dpkg-deb -c " + quote(deb(expected.package)), &status);
        ASSERT_EQ(status, 0) << expected.package;
        std::set<std::string> entries;
        for (const std::string& line : lines_of(listing)) {
            // mode owner size date time ./path [-> target]; folders left out.
            std::istringstream fields(line);
            std::string mode, owner, size, date, time, rest;
            fields >> mode >> owner >> size >> date >> time;
            std::getline(fields >> std::ws, rest);
            if (mode.empty() || mode[0] == 'd') continue;
            entries.insert(mode + " " + owner + " " + rest.substr(1));
        }
        EXPECT_EQ(entries, std::set<std::string>(expected.entries.begin(), expected.entries.end())) << expected.package;
    }
}

TEST(PackageControl, NamesTheLibrariesTheProgramLinksAndTiesTheDevelopmentFilesToTheLibrary) {
    const auto field = [](const std::string& package, const std::string& name) {
        return trimmed(run_command("dpkg-deb -f " + quote(deb(package)) + " " + name));
    };
    // Found by dpkg-shlibdeps from the binaries, each with the version its symbols need.
    const std::string depends = field("solvane-2nd", "Depends");
    for (const char* library : {"libc6 (>=", "libstdc++6 (>=", "libsdl2-2.0-0 (>=", "libgtk-3-0 (>=", "libchdr0",
                                "libopengl0"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    }
    EXPECT_EQ(field("solvane-2nd", "Section"), "games");
    EXPECT_EQ(field("libkav0", "Section"), "libs");
    EXPECT_EQ(field("libkav-dev", "Section"), "libdevel");
    EXPECT_NE(field("libkav0", "Depends").find("libopengl0"), std::string::npos);
    EXPECT_EQ(field("libkav-dev", "Depends"), "libkav0 (= " + version() + ")");
    // The shlibs file lets packages built against libkav.so.0 depend on libkav0.
    const fs::path control = kav::test::make_temp_folder("solvane-deb-control");
    run_command("dpkg-deb -e " + quote(deb("libkav0")) + " " + quote(control));
    EXPECT_EQ(read_text(control / "shlibs"), "libkav 0 libkav0 (= " + version() + ")\n");
    fs::remove_all(control);
}

// Lintian's warnings that stay, each for its reason. Any other warning, and any error, fails.
const std::set<std::string> kAcceptedLintianWarnings = {
    // CPack writes a postinst and a postrm that run ldconfig for any library under /usr/lib. The
    // ldconfig trigger that lintian asks for is there too, so the calls are redundant: ldconfig
    // runs twice, which does no harm.
    "W: libkav0: maintscript-calls-ldconfig [postinst]",
    "W: libkav0: maintscript-calls-ldconfig [postrm]",
};

TEST(Lintian, FindsNoErrorsAndOnlyTheWarningsLeftOnPurpose) {
    const std::string report = run_command("lintian --no-cfg " + quote(deb("solvane-2nd")) + " " + quote(deb("libkav0")) +
                                           " " + quote(deb("libkav-dev")) + " 2>&1");
    std::set<std::string> warnings;
    for (const std::string& line : lines_of(report)) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        if (line.rfind("W: ", 0) == 0) warnings.insert(line);
    }
    EXPECT_EQ(warnings, kAcceptedLintianWarnings) << report;
}

TEST(DesktopEntry, IsValidAndStartsThePackagedProgram) {
    const fs::path entry = unpacked_root() / "usr/share/applications/solvane.desktop";
    int status = -1;
    EXPECT_EQ(run_command("desktop-file-validate " + quote(entry) + " 2>&1", &status), "");
    EXPECT_EQ(status, 0);
    const std::string text = read_text(entry);
    EXPECT_NE(text.find("\nExec=solvane\n"), std::string::npos);
    EXPECT_NE(text.find("\nIcon=solvane\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(unpacked_root() / "usr/games/solvane"));
}

TEST(Metainfo, IsValidAndNamesTheMenuEntryTheControlsAndTheContentRating) {
    const fs::path metainfo = unpacked_root() / "usr/share/metainfo/io.github.solvane2nd.Solvane.metainfo.xml";
    int status = -1;
    const std::string report = run_command("appstreamcli validate --no-net --pedantic " + quote(metainfo) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
    // The tree as installed: the metainfo finds its desktop entry and icon.
    const std::string tree = run_command("appstreamcli validate-tree --no-net " + quote(unpacked_root()) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << tree;
    const std::string text = read_text(metainfo);
    for (const char* element : {"<launchable type=\"desktop-id\">solvane.desktop</launchable>", "<control>keyboard</control>",
                                "<control>gamepad</control>", "<content_rating type=\"oars-1.1\"", "<description>",
                                "<release version=\""}) {
        EXPECT_NE(text.find(element), std::string::npos) << element;
    }
    EXPECT_NE(text.find("<release version=\"" + version() + "\""), std::string::npos);
}

TEST(Icons, AreRenderedInEachMenuSize) {
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = unpacked_root() / "usr/share/icons/hicolor" / name / "apps/solvane.png";
        // Its size, and a picture: the dark tile and the orange arrow, not one flat colour.
        EXPECT_EQ(run_command("/usr/bin/identify -format '%wx%h %[channels]' " + quote(icon)), name + " srgba") << name;
        const double spread = std::stod(run_command("/usr/bin/convert " + quote(icon) + " -alpha off -format '%[fx:standard_deviation]' info:"));
        EXPECT_GT(spread, 0.1) << name;
    }
}

TEST(Changelog, IsTheDebianChangelogOfThisVersion) {
    const fs::path changelog = unpacked_root() / "usr/share/doc/solvane-2nd/changelog.gz";
    EXPECT_EQ(trimmed(run_command("zcat " + quote(changelog) + " | dpkg-parsechangelog -l - -S Version")), version());
    // gzip -n: no file name or time stamp inside, so the same text always packs the same.
    const std::string bytes = read_text(changelog);
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(bytes[3] & 0x08, 0) << "stored file name";
    EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << "time stamp";
}

TEST(UnpackedProgram, PrintsItsVersionAndTheHelpFromWhereverItLies) {
    // The data folder the help names is this process's own, decided by XDG_DATA_HOME.
    const fs::path data = kav::test::test_data_home() / "solvane-2nd";
    ASSERT_EQ(kav::desktop::data_folder(), data);
    const fs::path program = unpacked_root() / "usr/games/solvane";
    const std::string environment = "env -u LD_LIBRARY_PATH XDG_DATA_HOME=" + quote(kav::test::test_data_home()) + " ";
    int status = -1;
    EXPECT_EQ(run_command(environment + quote(program) + " --version", &status), kav::desktop::version_line());
    EXPECT_EQ(status, 0);
    const std::string help = run_command(environment + quote(program) + " --help", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(help, kav::desktop::usage_text());
    EXPECT_NE(help.find("\n  " + data.string() + "\n"), std::string::npos);

    // Every library it needs comes from the system, none from the build tree.
    const std::string libraries = run_command("ldd " + quote(program));
    EXPECT_EQ(libraries.find("not found"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find(KAV_BINARY_DIR), std::string::npos) << libraries;

    // A writable Data folder beside the program makes it portable.
    const fs::path portable = program.parent_path() / "Data";
    fs::create_directory(portable);
    EXPECT_NE(run_command(environment + quote(program) + " --help").find("\n  " + portable.string() + "\n"), std::string::npos);
    fs::remove_all(portable);
}

TEST(UnpackedLibrary, BuildsAndRunsAHostThroughPkgConfig) {
    const fs::path root = unpacked_root();
    const fs::path work = kav::test::make_temp_folder("solvane-kav-host");
    // A host of the header's constant and the library's answer, which agree.
    std::ofstream(work / "host.c") << "#include <kav.h>\n#include <stdio.h>\n"
                                      "int main(void) {\n"
                                      "    printf(\"%d %d\\n\", kav_settings_count(), KAV_SETTING_COUNT);\n"
                                      "    return 0;\n"
                                      "}\n";
    // Installed, the file names /usr; moved to the unpacked root by redefining its prefix.
    EXPECT_EQ(read_text(root / "usr/lib" / multiarch() / "pkgconfig/kav.pc").rfind("prefix=/usr\n", 0), 0u);
    const std::string pkg_config = "PKG_CONFIG_PATH=" + quote(root / "usr/lib" / multiarch() / "pkgconfig") +
                                   " pkg-config --define-variable=prefix=" + quote(root / "usr") + " ";
    int status = -1;
    const std::string log = run_command("cc -o " + quote(work / "host") + " " + quote(work / "host.c") + " $(" + pkg_config +
                                            "--cflags --libs kav) 2>&1",
                                        &status);
    ASSERT_EQ(status, 0) << log;
    EXPECT_EQ(trimmed(run_command(pkg_config + "--modversion kav")), version());
    const std::string printed =
        run_command("LD_LIBRARY_PATH=" + quote(root / "usr/lib" / multiarch()) + " " + quote(work / "host"), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, "12 12\n");
    fs::remove_all(work);
}

TEST(Manual, RendersWithoutWarnings) {
    const fs::path page = unpacked_root() / "usr/share/man/man6/solvane.6.gz";
    int status = -1;
    EXPECT_EQ(run_command("MANWIDTH=80 man --warnings -l " + quote(page) + " 2>&1 >/dev/null", &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_NE(rendered_manual().find("SOLVANE(6)"), std::string::npos);
}

// What a player reads first says the same in the help, the manual page and the README: the modes
// the program knows, the default keys and pad buttons as the code binds them, the exit status,
// the extraction codes and the environment the code reads.
TEST(Documentation, TheHelpTheManualAndTheReadmeSayTheSame) {
    const std::string help = kav::desktop::usage_text();
    const std::string manual = rendered_manual();
    const std::string readme = read_text(kSource / "README.md");
    ASSERT_FALSE(manual.empty());

    for (const std::string& option : options_of_main()) {
        EXPECT_NE(help.find("\n  " + option), std::string::npos) << option << " in the help";
        EXPECT_NE(manual.find("\n       " + option), std::string::npos) << option << " in the manual";
        EXPECT_NE(readme.find("solvane " + option), std::string::npos) << option << " in the README";
    }
    const std::set<std::string> environment = environment_read_by_code();
    EXPECT_TRUE(environment.count("XDG_DATA_HOME") && environment.count("HOME")) << "the scan finds the data folder's";
    for (const std::string& name : environment) {
        EXPECT_NE(help.find("\n  " + name + " "), std::string::npos) << name << " in the help";
        EXPECT_NE(manual.find("\n       " + name + " "), std::string::npos) << name << " in the manual";
    }

    // Every line of the controls table, and every line of the help's exit status and extraction
    // codes, stands in the manual (and the table in the README) as it does in the help.
    const std::string table = kav::desktop::default_controls_table();
    EXPECT_NE(table.find("Player 1 keys  Z          Q        S       E         C           5\n"), std::string::npos) << table;
    std::vector<std::string> manual_lines;
    for (const std::string& line : lines_of(manual)) manual_lines.push_back(collapsed(line));
    std::vector<std::string> readme_lines;
    for (const std::string& line : lines_of(readme)) readme_lines.push_back(collapsed(line));
    const auto has_line = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), collapsed(line)) != lines.end();
    };
    for (const std::string& line : lines_of(table)) {
        EXPECT_TRUE(has_line(manual_lines, line)) << line << " in the manual";
        EXPECT_TRUE(has_line(readme_lines, line)) << line << " in the README";
    }
    const auto section = [&](const std::string& title) {
        const size_t start = help.find("\n" + title + "\n");
        return start == std::string::npos ? std::string() : help.substr(start + title.size() + 2, help.find("\n\n", start + 1) - start - title.size() - 2);
    };
    const std::string codes = section("Extraction codes");
    const std::string exit_status = section("Exit status");
    EXPECT_EQ(lines_of(codes).size(), 10u) << codes;
    EXPECT_EQ(lines_of(exit_status).size(), 3u) << exit_status;
    const std::string whole_manual = collapsed(manual);
    for (const std::string& entry : {codes, exit_status}) {
        // An entry is a line that starts a code or a status, with its continuation lines.
        std::string joined;
        for (const std::string& line : lines_of(entry)) {
            if (line.rfind("    ", 0) != 0 && !joined.empty()) {
                EXPECT_NE(whole_manual.find(collapsed(joined)), std::string::npos) << joined << " in the manual";
                joined.clear();
            }
            joined += line + " ";
        }
        EXPECT_NE(whole_manual.find(collapsed(joined)), std::string::npos) << joined << " in the manual";
    }
}

struct Completion {
    const char* words;   // the command line so far, the word being completed last
    const char* offers;  // what completion offers, sorted, a line each
};

TEST(BashCompletion, OffersTheModesThenDiscImagesAndSoundRoms) {
    const fs::path folder = kav::test::make_temp_folder("solvane-completion");
    for (const char* file : {"game.chd", "OTHER.CHD", "kav10.u9", "sound.rom", "notes.txt"}) std::ofstream(folder / file) << "x";
    fs::create_directory(folder / "discs");
    const fs::path script = unpacked_root() / "usr/share/bash-completion/completions/solvane";
    const Completion cases[] = {
        {"solvane ''", "--calibrate\n--calibrate-visual\n--extract\n--help\n--keys\n--play\n--sounds\n--version\n"},
        {"solvane --c", "--calibrate\n--calibrate-visual\n"},
        {"solvane --calibrate-", "--calibrate-visual\n"},
        {"solvane --extract ''", "OTHER.CHD\ndiscs\ngame.chd\n"},
        {"solvane --sounds ''", "discs\nkav10.u9\nsound.rom\n"},
        {"solvane --sounds k", "kav10.u9\n"},
    };
    for (const Completion& c : cases) {
        const std::string command =
            "cd " + quote(folder) + " && bash -c '. /usr/share/bash-completion/bash_completion; . \"$0\"; "
            "COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE}; "
            "_solvane solvane \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"; "
            "printf \"%s\\n\" \"${COMPREPLY[@]}\" | LC_ALL=C sort' " + quote(script) + " " + c.words;
        EXPECT_EQ(run_command(command), c.offers) << c.words;
    }
    fs::remove_all(folder);
}

}  // namespace
