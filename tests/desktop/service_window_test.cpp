// The operator's service menu in the real program: Test (F2) opens it from the attract loop,
// Test moves and Service (F3) chooses; what was saved reaches settings.json and the next start.
#include <fstream>
#include <iterator>

#include "game_window.h"

namespace {

using namespace kav::test;
namespace fs = std::filesystem;

class ServiceWindow : public GameWindow {
protected:
    // Presses the operator's keys and photographs the page they lead to, once it differs from
    // `before` (a changed word is enough: the menu is still) and holds still.
    fs::path operate(const std::string& keys, const std::string& name, const fs::path& before) {
        key(window_, keys);
        return wait_for(window_, name, 20000, [&](const fs::path& p) {
            return difference(before, p, kWhole) > 0.0001 && still(window_, p, name + "-later");
        });
    }

    std::string settings() const {
        std::ifstream in(home_ / "solvane-2nd" / "settings.json");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string window_;
};

TEST_F(ServiceWindow, TheOperatorSetsEventModeAndThePriceAndTheMachineKeepsThem) {
    extract_library();
    window_ = start_game();
    ASSERT_FALSE(window_.empty()) << run_command("cat '" + (home_ / "game.log").string() + "'");
    const fs::path logo = wait_for(window_, "service-attract", 30000, bright);
    ASSERT_FALSE(logo.empty());

    // Every page: the main page, the three test pages and back, each choice with Service.
    const fs::path main = operate("F2", "service-main", logo);
    ASSERT_FALSE(main.empty());
    EXPECT_LT(mean_of(main), 0.1);  // text on black
    ASSERT_FALSE(operate("F3", "service-io-test", main).empty());
    const fs::path main_again = operate("F3", "service-main-again", shot_file("service-io-test"));
    ASSERT_FALSE(main_again.empty());
    EXPECT_EQ(difference(main, main_again, kWhole), 0);
    ASSERT_FALSE(operate("F2 F3", "service-eeprom-test", main_again).empty());
    const fs::path cursor_2 = operate("F3 F2", "service-main-cursor-2", shot_file("service-eeprom-test"));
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
    const fs::path saved = operate("F2 F2 F2 F2 F2 F2 F2 F2 F2 F2 F3", "service-main-saved", event);
    ASSERT_FALSE(saved.empty());
    // Coin options: six coins a credit, saved.
    const fs::path coins = operate("F2 F3", "service-coin-option", saved);
    ASSERT_FALSE(coins.empty());
    const fs::path saved_coins = operate("F3 F2 F2 F3", "service-main-coins-saved", coins);
    ASSERT_FALSE(saved_coins.empty());
    const fs::path sound_test = operate("F2 F3", "service-sound-test", saved_coins);
    ASSERT_FALSE(sound_test.empty());
    const fs::path on_exit = operate("F2 F2 F3 F2", "service-main-exit", sound_test);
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
    ASSERT_FALSE(title.empty());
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
