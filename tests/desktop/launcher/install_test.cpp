// `cmake --install` as a packager runs it: the program, its menu entry and its icon under a prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../support/run_command.h"
#include "../temp_data.h"

namespace {

namespace fs = std::filesystem;
using kav::test::run_command;

TEST(Install, PutsTheProgramItsMenuEntryAndItsIconUnderThePrefix) {
    const fs::path prefix = kav::test::make_temp_folder("solvane-install");
    int status = -1;
    const std::string log =
        run_command("cmake --install '" + std::string(KAV_BINARY_DIR) + "' --prefix '" + prefix.string() + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << log;

    EXPECT_EQ(run_command("'" + (prefix / "bin" / "solvane").string() + "' --version"), "Solvane 2nd 0.1.0\n");

    // The entry as a desktop reads it: a key file whose program and icon are the ones installed.
    const fs::path entry = prefix / "share" / "applications" / "solvane.desktop";
    const std::string fields = run_command(
        "python3 -c 'import configparser,sys; c=configparser.ConfigParser(interpolation=None); c.optionxform=str; "
        "c.read(sys.argv[1]); e=c[\"Desktop Entry\"]; print(e[\"Type\"], e[\"Name\"], e[\"Exec\"], e[\"Icon\"], "
        "e[\"Categories\"], e[\"Terminal\"])' '" + entry.string() + "' 2>&1");
    EXPECT_EQ(fields, "Application Solvane 2nd solvane solvane Game;ArcadeGame; false\n");

    // The icon renders, through the same image loader GTK draws icons with, to a picture that is
    // mostly the dark tile with the orange arrow on it.
    const fs::path icon = prefix / "share" / "icons" / "hicolor" / "scalable" / "apps" / "solvane.svg";
    const fs::path picture = prefix / "icon.png";
    run_command("gdk-pixbuf-thumbnailer -s 128 '" + icon.string() + "' '" + picture.string() + "' 2>&1", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(run_command("/usr/bin/identify -format '%wx%h' '" + picture.string() + "'"), "128x128");
    const std::string orange = run_command(
        "/usr/bin/convert '" + picture.string() +
        "' -alpha off -fx '(abs(r-1.0)<0.05 && abs(g-0.416)<0.05 && abs(b-0.122)<0.05) ? 1 : 0' -format '%[fx:mean]' info:");
    EXPECT_GT(std::stod(orange), 0.05) << "share of the icon in the arrow's orange";
    fs::remove_all(prefix);
}

}  // namespace
