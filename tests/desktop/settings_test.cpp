/*
 * Checks how the desktop settings become JSON text, how that text is read back, and how it reaches
 * the disk. Most tests feed a document to parse_settings or a Settings value to settings_text and
 * often chain the two, so that a member written but not read back shows up as an inequality. The
 * tables pair one document with the value expected from it. The last tests work on real files in a
 * test data folder, which their fixture empties first because they share its path.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/files.h"
#include "temp_data.h"

namespace {

using kav::desktop::parse_settings;
using kav::desktop::Settings;
using kav::desktop::settings_text;

// Language, wide and fullscreen are written even at their defaults; the other members appear only
// once they differ, and the text ends in a newline.
TEST(Settings, DefaultsAreWrittenAsTheShortestDocument) {
    EXPECT_EQ(settings_text(Settings{}), "{\"language\":\"en\",\"wide\":0,\"fullscreen\":0}\n");
}

// The whole text is compared, so the order of members counts. padMap and padDebounceMs keep their
// defaults here and are therefore absent from the expected text.
TEST(Settings, EveryMemberIsWrittenInItsOrder) {
    Settings s;
    s.language = "es";
    s.wide = true;
    s.keys = "a\"b\\c";
    s.audioOffset = -12;
    s.visualOffset = 45;
    s.sceneOpacity = 40;
    s.unlockAll = true;
    s.verada = true;
    s.machine = std::vector<int32_t>{0, 1, 1, 1, 0, 5, 4, 2, 0, 0, 0, 0};
    EXPECT_EQ(settings_text(s),
              "{\"language\":\"es\",\"wide\":1,\"fullscreen\":0,\"keys\":\"a\\\"b\\\\c\",\"audioOffset\":-12,"
              "\"visualOffset\":45,\"sceneOpacity\":40,\"unlockAll\":1,\"verada\":1,\"machine\":[0,1,1,1,0,5,4,2,0,0,0,0]}\n");
    EXPECT_EQ(parse_settings(settings_text(s)), s);
}

// A document and the three members read from it. Each row states all three, so a row that sets one
// member also shows that the other two keep their defaults.
struct ReadCase {
    const char* text;
    bool wide;
    int32_t opacity;
    const char* language;
};

class SettingsReading : public testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReading, TakesEachMemberByItsRule) {
    Settings s = parse_settings(GetParam().text);
    EXPECT_EQ(s.wide, GetParam().wide);
    EXPECT_EQ(s.sceneOpacity, GetParam().opacity);
    EXPECT_EQ(s.language, GetParam().language);
}

INSTANTIATE_TEST_SUITE_P(Desktop, SettingsReading, testing::Values(
    ReadCase{R"({"wide":true})", false, 100, "en"},
    ReadCase{R"({"wide":2})", true, 100, "en"},
    ReadCase{R"({"sceneOpacity":250})", false, 100, "en"},
    ReadCase{R"({"sceneOpacity":-5})", false, 0, "en"},
    ReadCase{R"({"sceneOpacity":55.9})", false, 55, "en"},
    ReadCase{R"({"sceneOpacity":"x"})", false, 0, "en"},
    ReadCase{R"({"language":"fr"})", false, 100, "en"},
    ReadCase{R"({"language":"ES"})", false, 100, "en"},
    ReadCase{R"({"language":"es"})", false, 100, "es"},
    ReadCase{"not json", false, 100, "en"}));

// Five elements or a non-array leave machine unset. From six on the list keeps its own length,
// here seven: "x" becomes 0, 4.9 becomes 4, and -5 stays negative.
TEST(Settings, MachineNeedsSixElementsAndTurnsOthersIntoZero) {
    EXPECT_FALSE(parse_settings(R"({"machine":[1,2,3,4,5]})").machine);
    EXPECT_FALSE(parse_settings(R"({"machine":{}})").machine);
    Settings s = parse_settings(R"({"machine":[1,"x",3,4.9,-5,6,7]})");
    ASSERT_TRUE(s.machine);
    EXPECT_EQ(*s.machine, (std::vector<int32_t>{1, 0, 3, 4, -5, 6, 7}));
}

TEST(Settings, KeysThatAreNotTextReadEmpty) {
    EXPECT_EQ(parse_settings(R"({"keys":5})").keys, "");
    EXPECT_EQ(parse_settings(R"({"keys":"KeyZ"})").keys, "KeyZ");
}

// Empty entries between the commas must survive the round trip, since they hold the places of
// later ones. An array instead of text reads as empty, and an empty map is not written.
TEST(Settings, ThePadMapIsAMemberOfItsOwnBesideTheKeys) {
    Settings s;
    s.keys = "KeyZ,KeyQ,KeyS,KeyE,KeyC,KeyM,KeyU,KeyK,KeyO,Period,Digit5,Digit6,F2,F3,F4";
    s.padMap = "P1 B4,P1 B2,,,,P2 H1U";
    const std::string text = settings_text(s);
    EXPECT_NE(text.find(",\"padMap\":\"P1 B4,P1 B2,,,,P2 H1U\""), std::string::npos) << text;
    EXPECT_EQ(parse_settings(text), s);
    EXPECT_EQ(parse_settings(R"({"padMap":[1]})").padMap, "");
    EXPECT_EQ(settings_text(Settings{}).find("padMap"), std::string::npos);
}

// Tab and newline vanish without a replacement, while the two bytes of the UTF-8 letter pass
// through unescaped.
TEST(Quoted, EscapesQuotesAndBackslashesAndDropsControlBytes) {
    EXPECT_EQ(kav::desktop::quoted("a\"b\\c\td\ne\xC3\xA9"), "\"a\\\"b\\\\cde\xC3\xA9\"");
}

TEST(Settings, ATabInTheKeyMapTextIsDroppedOnSaving) {
    Settings s;
    s.keys = "x\ty\"z\\";
    EXPECT_EQ(parse_settings(settings_text(s)).keys, "xy\"z\\");
}

struct VisualOffsetCase {
    const char* text;
    int32_t offset;
};

class SettingsVisualOffset : public testing::TestWithParam<VisualOffsetCase> {};

// Read within -200..200 ms, a broken value as 0; what is read is written back the same.
TEST_P(SettingsVisualOffset, IsReadWithinItsRangeAndWrittenBack) {
    const Settings s = parse_settings(GetParam().text);
    EXPECT_EQ(s.visualOffset, GetParam().offset);
    EXPECT_EQ(parse_settings(settings_text(s)), s);
    EXPECT_EQ(settings_text(s).find("visualOffset") != std::string::npos, GetParam().offset != 0);
}

// 1e30 does not fit an int32_t, so the limit has to be applied before the conversion to an
// integer. The last row makes sure that audioOffset is not taken for this member.
INSTANTIATE_TEST_SUITE_P(Desktop, SettingsVisualOffset, testing::Values(
    VisualOffsetCase{R"({"visualOffset":50})", 50},
    VisualOffsetCase{R"({"visualOffset":-37})", -37},
    VisualOffsetCase{R"({"visualOffset":200})", 200},
    VisualOffsetCase{R"({"visualOffset":-200})", -200},
    VisualOffsetCase{R"({"visualOffset":201})", 200},
    VisualOffsetCase{R"({"visualOffset":-5000})", -200},
    VisualOffsetCase{R"({"visualOffset":1e30})", 200},
    VisualOffsetCase{R"({"visualOffset":33.9})", 33},
    VisualOffsetCase{R"({"visualOffset":"40"})", 0},
    VisualOffsetCase{R"({"visualOffset":true})", 0},
    VisualOffsetCase{R"({"visualOffset":null})", 0},
    VisualOffsetCase{R"({"audioOffset":20})", 0}));

struct PadDebounceCase {
    const char* text;
    int32_t debounce_ms;
};

class SettingsPadDebounce : public testing::TestWithParam<PadDebounceCase> {};

// Read within 0..50 ms, a missing or broken value as the default 10; written only when it is not 10.
TEST_P(SettingsPadDebounce, IsReadWithinItsRangeAndWrittenBack) {
    const Settings s = parse_settings(GetParam().text);
    EXPECT_EQ(s.padDebounceMs, GetParam().debounce_ms);
    EXPECT_EQ(parse_settings(settings_text(s)), s);
    EXPECT_EQ(settings_text(s).find("padDebounceMs") != std::string::npos, GetParam().debounce_ms != 10);
}

// Zero is a valid setting here and differs from the default, so it has to be written: left out, it
// would read back as 10. A number below the range becomes 0 (-3), whereas text or null gives 10.
INSTANTIATE_TEST_SUITE_P(Desktop, SettingsPadDebounce, testing::Values(
    PadDebounceCase{R"({})", 10},
    PadDebounceCase{R"({"padDebounceMs":0})", 0},
    PadDebounceCase{R"({"padDebounceMs":25})", 25},
    PadDebounceCase{R"({"padDebounceMs":50})", 50},
    PadDebounceCase{R"({"padDebounceMs":51})", 50},
    PadDebounceCase{R"({"padDebounceMs":-3})", 0},
    PadDebounceCase{R"({"padDebounceMs":12.7})", 12},
    PadDebounceCase{R"({"padDebounceMs":"20"})", 10},
    PadDebounceCase{R"({"padDebounceMs":null})", 10},
    PadDebounceCase{"not json", 10}));

class SettingsFile : public testing::Test {
protected:
    void SetUp() override {
        folder_ = kav::test::test_data_home();
        // Leaves no settings file from an earlier test, which the first load below relies on to
        // get the defaults.
        std::filesystem::remove_all(kav::desktop::data_folder());
    }
    std::filesystem::path folder_;
};

TEST_F(SettingsFile, SaveAndLoadGoThroughTheDataFolder) {
    EXPECT_EQ(kav::desktop::data_folder(), folder_ / "solvane-2nd");
    EXPECT_EQ(kav::desktop::load_settings(), Settings{});
    Settings s;
    s.fullscreen = true;
    s.audioOffset = 33;
    ASSERT_TRUE(kav::desktop::save_settings(s));
    EXPECT_EQ(kav::desktop::load_settings(), s);
    // The write went through a temporary file that no longer exists.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "solvane-2nd")) {
        EXPECT_EQ(entry.path().filename(), "settings.json");
        ++files;
    }
    // The loop above would also pass on an empty folder; the count proves that the file is there.
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsFile, AnInterruptedWriteNeverReplacesTheOldFile) {
    Settings s;
    s.language = "es";
    ASSERT_TRUE(kav::desktop::save_settings(s));
    // A write that cannot complete (its temporary name is taken by a folder) keeps the old file.
    const std::string text = kav::desktop::settings_text(Settings{});
    std::filesystem::path target = kav::desktop::settings_path();
    std::filesystem::path blocked = target;
    // Must match the temporary name write_file_replacing uses, the target plus the process id:
    // settings.json.tmp-1234 for process 1234. With another name the write would not be blocked
    // and the test would fail.
    blocked += ".tmp-" + std::to_string(getpid());
    // The inner folder keeps the blocking one from being empty, so a plain remove cannot clear it
    // away.
    std::filesystem::create_directories(blocked / "x");
    EXPECT_FALSE(kav::desktop::write_file_replacing(target, text));
    // The blocked text holds the default "en", so reading "es" shows that the earlier file is
    // still in place.
    EXPECT_EQ(kav::desktop::load_settings().language, "es");
}

}  // namespace
