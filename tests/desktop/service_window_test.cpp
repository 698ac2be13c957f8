// The operator's service menu in the real program: Test (F2) opens it from the attract loop,
// Test moves and Service (F3) chooses; what was saved reaches settings.json and the next start.
#include <fstream>
#include <iterator>

#include "game_window.h"
#include "launcher/screen_reader.h"

namespace {

using namespace kav::test;
namespace fs = std::filesystem;

class ServiceWindow : public GameWindow {
protected:
    // Presses the operator's keys and photographs the page they lead to, once it differs from
    // `before` (a changed word is enough: the menu is still) and holds still.
    // A change in a small `region` (a digit) is looked for there alone.
    fs::path operate(const std::string& keys, const std::string& name, const fs::path& before,
                     const std::string& region = kWhole) {
        key(window_, keys);
        return wait_for(window_, name, 20000, [&](const fs::path& p) {
            return difference(before, p, region) > 0.0001 && still(window_, p, name + "-later");
        });
    }

    // Expects the page in the picture to say each of the phrases, as tesseract reads it.
    void expect_says(const fs::path& page, const std::vector<std::string>& phrases) {
        const std::string text = read_text(page);
        for (const std::string& phrase : phrases) EXPECT_NE(text.find(phrase), std::string::npos) << phrase << " in\n" << text;
    }

    std::string settings() const {
        std::ifstream in(home_ / "solvane-2nd" / "settings.json");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Where the coin page shows the price, and the sound test the track number.
    inline static const std::string kPrice = "330x40+470+215";
    inline static const std::string kTrack = "150x40+590+215";

    std::string window_;
};

TEST_F(ServiceWindow, TheOperatorSetsEventModeAndThePriceAndTheMachineKeepsThem) {
    extract_library();
    window_ = start_game();
    ASSERT_FALSE(window_.empty()) << run_command("cat '" + (home_ / "game.log").string() + "'");
    const fs::path logo = wait_for(window_, "service-attract", 30000, bright);
    ASSERT_FALSE(logo.empty());

    // Every page: the main page, the three test pages and back, each choice with Service.
    // The block font's slashed zero and "I/O" read unreliably, so the checks read other words.
    const fs::path main = operate("F2", "service-main", logo);
    ASSERT_FALSE(main.empty());
    EXPECT_LT(mean_of(main), 0.1);  // text on black
    expect_says(main, {"GAME SETTING", "EEPROM TEST", "SCREEN TEST", "COIN OPTION", "SOUND TEST", "EXIT",
                       "MOVE - TEST MODE BUTTON", "SELECT - SERVICE BUTTON"});
    const fs::path io_test = operate("F3", "service-io-test", main);
    ASSERT_FALSE(io_test.empty());
    expect_says(io_test, {"TEST BUTTON", "CLEAR BUTTON", "SERVICE COIN BUTTON TO"});
    const fs::path main_again = operate("F3", "service-main-again", io_test);
    ASSERT_FALSE(main_again.empty());
    EXPECT_EQ(difference(main, main_again, kWhole), 0);
    const fs::path eeprom_test = operate("F2 F3", "service-eeprom-test", main_again);
    ASSERT_FALSE(eeprom_test.empty());
    expect_says(eeprom_test, {"EEPROM TEST", "WRITE", "READ", "CHECK", "ABCDEFGHIJKLMNOP", "SUCCESS",
                              "SERVICE COIN BUTTON TO EXIT"});
    const fs::path cursor_2 = operate("F3 F2", "service-main-cursor-2", eeprom_test);
    ASSERT_FALSE(cursor_2.empty());
    const fs::path screen_test = operate("F3", "service-screen-test", cursor_2);
    ASSERT_FALSE(screen_test.empty());
    EXPECT_GT(mean_of(screen_test), mean_of(main));  // the grid and the colour bars

    // Game options: event mode, then "SAVE AND EXIT" ten rows down.
    const fs::path cursor_3 = operate("F3 F2", "service-main-cursor-3", screen_test);
    ASSERT_FALSE(cursor_3.empty());
    const fs::path game_options = operate("F3", "service-game-option", cursor_3);
    ASSERT_FALSE(game_options.empty());
    const fs::path event = operate("F3", "service-game-option-event", game_options);
    ASSERT_FALSE(event.empty());
    expect_says(event, {"GAME OPTION", "EVENT", "STAGE NUMBER", "SAVE AND EXIT"});
    const fs::path saved = operate("F2 F2 F2 F2 F2 F2 F2 F2 F2 F2 F3", "service-main-saved", event);
    ASSERT_FALSE(saved.empty());
    // Coin options: six coins a credit, saved.
    const fs::path coins = operate("F2 F3", "service-coin-option", saved);
    ASSERT_FALSE(coins.empty());
    expect_says(coins, {"COIN OPTION", "1 CREDIT / 5 COINS", "DEFAULT SETTING"});  // the cursor's red row reads badly
    const fs::path six_coins = operate("F3", "service-coin-option-six", coins, kPrice);
    ASSERT_FALSE(six_coins.empty());
    expect_says(six_coins, {"1 CREDIT / 6 COINS"});
    const fs::path saved_coins = operate("F2 F2 F3", "service-main-coins-saved", six_coins);
    ASSERT_FALSE(saved_coins.empty());
    // The sound test plays the CD's tracks in turn: twelve presses, track 12.
    const fs::path sound_test = operate("F2 F3", "service-sound-test", saved_coins);
    ASSERT_FALSE(sound_test.empty());
    expect_says(sound_test, {"SOUND TEST", "EFFECT", "EXIT", "SELECT - SERVICE BUTTON"});
    const fs::path track_12 = operate("F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3", "service-sound-test-track", sound_test, kTrack);
    ASSERT_FALSE(track_12.empty());
    expect_says(track_12, {"TRACK 12"});
    const fs::path on_exit = operate("F2 F2 F3 F2", "service-main-exit", track_12);
    ASSERT_FALSE(on_exit.empty());

    // Leaving the menu: the attract loop again, and the machine settings in the settings file.
    key(window_, "F3");
    EXPECT_FALSE(wait_for(window_, "service-left", 20000, bright).empty());
    EXPECT_NE(settings().find("\"machine\":[1,1,1,1,0,6,4,2,0,0,0,0]"), std::string::npos) << settings();
    key(window_, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);

    // A new start in event mode: the title starts a credit without a coin.
    fs::remove(home_ / "status");
    window_ = start_game();
    ASSERT_FALSE(window_.empty());
    const fs::path title = wait_for(window_, "event-title", 60000, [&](const fs::path& p) {
        return bright(p) && !scan_lines(p) && still(window_, p, "event-title-later");
    });
    ASSERT_FALSE(title.empty()) << what_runs();
    key(window_, "s");
    const fs::path help = wait_for(window_, "event-help", 20000,
                                   [&](const fs::path& p) { return bright(p) && difference(title, p, kWhole) > 0.05; });
    ASSERT_FALSE(help.empty());

    // Test during a credit opens the menu there too; leaving it brings the arcade's screens back.
    key(window_, "F2");
    ASSERT_FALSE(wait_for(window_, "event-service-main", 20000, [&](const fs::path& p) {
                     return difference(main, p, kWhole) == 0;
                 }).empty());
    key(window_, "F2 F2 F2 F2 F2 F2 F3");
    EXPECT_FALSE(wait_for(window_, "event-service-left", 30000, bright).empty());
    key(window_, "Escape");
    EXPECT_EQ(wait_for_exit(5000), 0);
}

}  // namespace
