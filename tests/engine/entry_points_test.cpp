// Every kav_ function is safe to call before kav_engine_start and between plays: it answers its
// failure value instead of touching an engine that is not there. The list below must name every
// function include/kav.h declares; a new function fails the first test until it is added here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/play_harness.h"

namespace {

using namespace kav::test;

// Results as text, so that one column can hold numbers, texts and "no result".
std::string number(int value) { return std::to_string(value); }
// Quotes a text so that the three kinds of answer stay distinct in one column: an empty C string
// becomes two quote characters, a null pointer becomes NULL without quotes, and a function without
// a result gives kNone, which has no characters. The null check comes first because building a
// std::string from a null pointer is undefined.
std::string text(const char* value) { return value ? "\"" + std::string(value) + "\"" : "NULL"; }
// As an expected value this is still a value: the optional holds an empty string and is compared.
// Only {} leaves the optional unset and the answer unchecked.
constexpr const char* kNone = "";  // a function without a result

// The document is built on the first call and lives until the process ends, so the pointer from
// chart().data() and the length taken by a second chart() call belong to the same string.
// Returning by value would leave data() pointing into a temporary.
const std::string& chart() {
    static const std::string document = chart_document(150, 4, 0, simple_rows(4));
    return document;
}
// The C ABI takes sizes as int, so both overloads narrow from size_t; the texts used here are far
// below that limit.
int length(const std::string& s) { return static_cast<int>(s.size()); }
// Counts up to the first zero byte, so it suits plain text only. For the four zero bytes of the
// kav_dancer_file entry it would give 0, which is why that entry writes its size as 4.
int length(const char* s) { return static_cast<int>(std::char_traits<char>::length(s)); }
// A plain pointer, so length() picks the overload that counts characters and leaves out the
// closing zero.
constexpr const char* kStageCfg = "TRACK 0 song title\nMODE_NAME normal\nSONG_NUM\nSONG 1 0 song\n";

// One row of the table: a function's name, a call of it with fixed arguments, and the answer
// expected in each of two states. The tests choose the state by passing a pointer to one of the
// two optional members.
struct EntryPoint {
    // Compared letter for letter with the name found in the header. Nothing ties it to the
    // function that call really runs, so the two have to be kept in step by hand.
    const char* name;
    // Has to stand on its own and bear repeating: the between-plays test runs an entry with an
    // expected answer there twice. The kav_alloc entry, for instance, frees its block itself and
    // reports only whether it got one.
    std::function<std::string()> call;
    // If this were unset, the function would still be called before the start, but its answer
    // would not be checked.
    std::optional<std::string> before_start;   // its answer before kav_engine_start
    // Set it only for an answer that holds after a play has ended and been stopped, whatever the
    // earlier entries with a value here have done, since those run first on the same engine.
    std::optional<std::string> between_plays;  // its answer once a play has ended; unset: any
};

// In the header's order; kav_engine_start comes last, since it creates the engine.
const std::vector<EntryPoint>& entry_points() {
    // Columns follow the struct: name, call, before_start, between_plays. {"kav_finished", ...,
    // "0", "0"} is checked in both states, while {"kav_input", ..., kNone, {}} is checked before
    // the start and afterwards only has to return.
    static const std::vector<EntryPoint> list = {
        {"kav_renderer_log", [] { return text(kav_renderer_log()); }, "\"\"", {}},
        {"kav_alloc", [] { void* p = kav_alloc(16); kav_free(p); return std::string(p ? "memory" : "NULL"); }, "memory", "memory"},
        {"kav_free", [] { kav_free(nullptr); return std::string(kNone); }, kNone, {}},
        {"kav_frame_due", [] { return number(kav_frame_due(1000.0)); }, "0", {}},
        {"kav_frame", [] { kav_frame(640, 480, 1000.0, -1.0); return std::string(kNone); }, kNone, {}},
        {"kav_set_wide", [] { kav_set_wide(1); return std::string(kNone); }, kNone, {}},
        {"kav_set_scene_opacity", [] { kav_set_scene_opacity(50); return std::string(kNone); }, kNone, {}},
        {"kav_set_unlock_all", [] { kav_set_unlock_all(1); return std::string(kNone); }, kNone, {}},
        {"kav_set_verada", [] { kav_set_verada(1); return std::string(kNone); }, kNone, {}},
        {"kav_set_audio_offset", [] { kav_set_audio_offset(20); return std::string(kNone); }, kNone, {}},
        {"kav_set_visual_offset", [] { kav_set_visual_offset(20); return std::string(kNone); }, kNone, {}},
        {"kav_settings_load_values", [] {
             // Twelve values, matching the "12" that the kav_settings_count entry expects. If
             // KAV_SETTING_COUNT grows, the array still compiles with zeros at its end and that
             // entry reports the change; if it shrinks, the surplus values stop the build.
             const int32_t values[KAV_SETTING_COUNT] = {0, 1, 2, 1, 1, 3, 3, 2, 1, 0, 0, 0};
             kav_settings_load_values(values, KAV_SETTING_COUNT);
             return std::string(kNone);
         }, kNone, {}},
        {"kav_settings_load", [] { kav_settings_load(0, 1, 2, 1, 1, 3); return std::string(kNone); }, kNone, {}},
        {"kav_settings_get", [] { return number(kav_settings_get(KAV_SETTING_DIFFICULTY)); }, "0", {}},
        {"kav_settings_count", [] { return number(kav_settings_count()); }, "12", "12"},
        {"kav_begin", [] { return number(kav_begin(0, 1, 0, 0, 1, 3, 0, 42, 0.0, 0.0, 0, 0)); }, "0", {}},
        {"kav_missing", [] { return text(kav_missing()); }, "\"\"", {}},
        {"kav_stop", [] { kav_stop(); return std::string(kNone); }, kNone, {}},
        {"kav_input", [] { kav_input(KAV_PANEL_CENTER, 1, 1000.0); return std::string(kNone); }, kNone, {}},
        {"kav_next_sound", [] { return number(kav_next_sound()); }, "-1", {}},
        {"kav_take_audio_stop", [] { return number(kav_take_audio_stop()); }, "0", "0"},
        {"kav_finished", [] { return number(kav_finished()); }, "0", "0"},
        {"kav_show_results", [] { return number(kav_show_results(1000.0)); }, "0", "0"},
        {"kav_results_finished", [] { return number(kav_results_finished()); }, "0", "0"},
        {"kav_chart_margin", [] { return number(kav_chart_margin("unknown.stf")); }, "0", "0"},
        {"kav_chart_track", [] { return number(kav_chart_track()); }, "0", "0"},
        {"kav_uses_player", [] { return number(kav_uses_player(0)); }, "0", "0"},
        {"kav_points", [] { return number(kav_points(0)); }, "0", "0"},
        {"kav_combo", [] { return number(kav_combo(0)); }, "0", "0"},
        {"kav_max_combo", [] { return number(kav_max_combo(0)); }, "0", "0"},
        {"kav_tally", [] { return number(kav_tally(0, KAV_TALLY_PERFECT)); }, "0", "0"},
        {"kav_last_judgment", [] { return number(kav_last_judgment(0)); }, "0", "0"},
        {"kav_grade", [] { return number(kav_grade(0)); }, "0", "0"},
        {"kav_prepare", [] {
             // The one empty document serves for both animation arguments, each pointer followed
             // by its own length.
             return number(kav_prepare(chart().data(), length(chart()), kEmptyBga, length(kEmptyBga), kEmptyBga,
                                       length(kEmptyBga)));
         }, "0", {}},
        {"kav_next_asset", [] { return text(kav_next_asset()); }, "NULL", {}},
        {"kav_begin_texture", [] { kav_begin_texture("arrow01", 64, 64); return std::string(kNone); }, kNone, {}},
        {"kav_provide_sprite", [] { kav_provide_sprite("a.spr", "TYPE ANI\n", 9); return std::string(kNone); }, kNone, {}},
        {"kav_missing_texture", [] { kav_missing_texture("arrow02"); return std::string(kNone); }, kNone, {}},
        {"kav_missing_sprite", [] { kav_missing_sprite("b.spr"); return std::string(kNone); }, kNone, {}},
        {"kav_dancer_file", [] { kav_dancer_file("rage.3dm", "\0\0\0\0", 4); return std::string(kNone); }, kNone, {}},
        {"kav_dancer_load", [] { return number(kav_dancer_load()); }, "0", "0"},
        {"kav_dancer_song", [] { kav_dancer_song("kav1_1.stf"); return std::string(kNone); }, kNone, {}},
        {"kav_load_flight", [] { return number(kav_load_flight("{}", 2)); }, "0", "0"},
        {"kav_attract_prepare", [] {
             // Two pointer and length pairs, both of the same empty document.
             return number(kav_attract_prepare(kEmptyBga, length(kEmptyBga), kEmptyBga, length(kEmptyBga)));
         }, "0", {}},
        {"kav_attract_begin", [] { kav_attract_begin(1000.0); return std::string(kNone); }, kNone, {}},
        {"kav_attract_event", [] { return number(kav_attract_event()); }, "0", {}},
        {"kav_attract_demo_index", [] { return number(kav_attract_demo_index()); }, "0", {}},
        {"kav_attract_players", [] { return number(kav_attract_players()); }, "0", {}},
        {"kav_attract_demo_done", [] { kav_attract_demo_done(1000.0); return std::string(kNone); }, kNone, {}},
        {"kav_flow_prepare", [] {
             // Measured once because four of the five pointer and length pairs pass the same text;
             // only the stage configuration has a length of its own.
             const int bga = length(kEmptyBga);
             return number(kav_flow_prepare(kStageCfg, length(kStageCfg), kEmptyBga, bga, kEmptyBga, bga, kEmptyBga,
                                            bga, kEmptyBga, bga));
         }, "0", {}},
        {"kav_flow_new_credit", [] { kav_flow_new_credit(1); return std::string(kNone); }, kNone, {}},
        {"kav_flow_stage", [] { return number(kav_flow_stage()); }, "0", {}},
        {"kav_flow_game_over", [] { return number(kav_flow_game_over()); }, "0", {}},
        {"kav_flow_to_attract", [] { kav_flow_to_attract(1000.0); return std::string(kNone); }, kNone, {}},
        {"kav_help_begin", [] { kav_help_begin(1000.0); return std::string(kNone); }, kNone, {}},
        {"kav_help_finished", [] { return number(kav_help_finished()); }, "0", {}},
        {"kav_select_begin", [] { kav_select_begin(1000.0); return std::string(kNone); }, kNone, {}},
        {"kav_select_event", [] { return number(kav_select_event()); }, "0", {}},
        {"kav_select_track", [] { return number(kav_select_track()); }, "0", {}},
        {"kav_select_request_title", [] { kav_select_request_title(); return std::string(kNone); }, kNone, {}},
        {"kav_select_title_ready", [] { kav_select_title_ready(); return std::string(kNone); }, kNone, {}},
        {"kav_select_text", [] { return text(kav_select_text(0)); }, "\"\"", {}},
        {"kav_select_cd", [] { return number(kav_select_cd()); }, "0", {}},
        {"kav_select_level", [] { return number(kav_select_level()); }, "0", {}},
        {"kav_select_mode", [] { return number(kav_select_mode()); }, "0", {}},
        {"kav_select_players", [] { return number(kav_select_players()); }, "0", {}},
        {"kav_select_flag", [] { return number(kav_select_flag()); }, "0", {}},
        {"kav_select_play_players", [] { return number(kav_select_play_players()); }, "0", {}},
        {"kav_select_word", [] { return number(kav_select_word(1)); }, "0", {}},
        {"kav_select_cd_offset", [] { return number(kav_select_cd_offset()); }, "0", {}},
        {"kav_select_end", [] { kav_select_end(); return std::string(kNone); }, kNone, {}},
        {"kav_service_request", [] { kav_service_request(); return std::string(kNone); }, kNone, {}},
        {"kav_service_open", [] { kav_service_open(); return std::string(kNone); }, kNone, {}},
        {"kav_service_button", [] { kav_service_button(KAV_SERVICE_TEST, 1); return std::string(kNone); }, kNone, {}},
        {"kav_service_track", [] { return number(kav_service_track()); }, "-1", {}},
        {"kav_service_finished", [] { return number(kav_service_finished()); }, "0", {}},
        {"kav_coin_configure", [] { kav_coin_configure(3, 0); return std::string(kNone); }, kNone, {}},
        {"kav_coin_add", [] { kav_coin_add(2); return std::string(kNone); }, kNone, {}},
        {"kav_coin_insert", [] { kav_coin_insert(); return std::string(kNone); }, kNone, {}},
        {"kav_coin_can_start", [] { return number(kav_coin_can_start(1)); }, "0", {}},
        {"kav_coin_consume", [] { return number(kav_coin_consume()); }, "0", {}},
        {"kav_coin_reset", [] { kav_coin_reset(); return std::string(kNone); }, kNone, {}},
        {"kav_coin_text", [] { return text(kav_coin_text()); }, "\"\"", {}},
        {"kav_keymap_normalize", [] { return text(kav_keymap_normalize("")); }, "\"\"", {}},
        {"kav_keymap_open", [] { kav_keymap_open("", 0); return std::string(kNone); }, kNone, {}},
        {"kav_keymap_key", [] { kav_keymap_key("KeyZ"); return std::string(kNone); }, kNone, {}},
        {"kav_keymap_pads", [] { kav_keymap_pads(""); return std::string(kNone); }, kNone, {}},
        {"kav_keymap_pad", [] { kav_keymap_pad("P1 B3"); return std::string(kNone); }, kNone, {}},
        {"kav_keymap_click", [] { kav_keymap_click(640, 480, 10.0, 10.0); return std::string(kNone); }, kNone, {}},
        {"kav_keymap_finished", [] { return number(kav_keymap_finished()); }, "0", {}},
        {"kav_keymap_result", [] { return text(kav_keymap_result()); }, "\"\"", {}},
        {"kav_keymap_pad_result", [] { return text(kav_keymap_pad_result()); }, "\"\"", {}},
        {"kav_keymap_close", [] { kav_keymap_close(); return std::string(kNone); }, kNone, {}},
        {"kav_calibration_open", [] { kav_calibration_open(20, 0); return std::string(kNone); }, kNone, {}},
        {"kav_calibration_track", [] { return std::string(kav_calibration_track() ? "track" : "NULL"); }, "NULL", {}},
        {"kav_calibration_track_size", [] { return number(kav_calibration_track_size()); }, "0", {}},
        {"kav_calibration_wants_audio", [] { return number(kav_calibration_wants_audio()); }, "0", {}},
        {"kav_calibration_tap", [] { kav_calibration_tap(1000.0); return std::string(kNone); }, kNone, {}},
        {"kav_play_clock_ms", [] { return number(static_cast<int>(kav_play_clock_ms(1000.0))); }, "-1", {}},
        {"kav_calibration_clock_ms", [] { return number(static_cast<int>(kav_calibration_clock_ms(1000.0))); }, "-1", {}},
        {"kav_calibration_sound", [] { kav_calibration_sound(0); return std::string(kNone); }, kNone, {}},
        {"kav_calibration_cancel", [] { kav_calibration_cancel(); return std::string(kNone); }, kNone, {}},
        {"kav_calibration_click", [] { kav_calibration_click(640, 480, 10.0, 10.0); return std::string(kNone); }, kNone, {}},
        {"kav_calibration_finished", [] { return number(kav_calibration_finished()); }, "0", {}},
        {"kav_calibration_result", [] { return number(kav_calibration_result()); }, "0", {}},
        {"kav_calibration_close", [] { kav_calibration_close(); return std::string(kNone); }, kNone, {}},
        {"kav_visual_calibration_open", [] { kav_visual_calibration_open(20, 0); return std::string(kNone); }, kNone, {}},
        {"kav_visual_calibration_key", [] { kav_visual_calibration_key("ArrowLeft"); return std::string(kNone); }, kNone, {}},
        {"kav_visual_calibration_click", [] { kav_visual_calibration_click(640, 480, 10, 10); return std::string(kNone); }, kNone, {}},
        {"kav_visual_calibration_finished", [] { return number(kav_visual_calibration_finished()); }, "0", {}},
        {"kav_visual_calibration_result", [] { return number(kav_visual_calibration_result()); }, "0", {}},
        {"kav_visual_calibration_close", [] { kav_visual_calibration_close(); return std::string(kNone); }, kNone, {}},
        // Without a GL context the renderer cannot start.
        {"kav_engine_start", [] { return number(kav_engine_start()); }, "0", {}},
    };
    return list;
}

// The names of the functions the header declares: every "KAV_API <type> kav_name(".
std::set<std::string> declared_functions() {
    // The path is joined to KAV_SOURCE_DIR by the compiler, so that macro must be a string
    // literal. A file that can't be opened raises no error here: the text stays empty, no name is
    // found, and the caller's check on the count fails.
    std::ifstream file(KAV_SOURCE_DIR "/include/kav.h");
    std::stringstream header;
    header << file.rdbuf();
    // Kept in a named variable because the regex iterators point into it; iterating over
    // header.str() directly would leave them pointing at a destroyed temporary.
    const std::string source = header.str();
    // The lazy middle part skips the return type but can't cross a ';' or '(', so a match stays
    // within one declaration. From "KAV_API const char* kav_missing(" it captures kav_missing; the
    // word boundary also accepts a star written right against the name.
    static const std::regex declaration(R"(KAV_API\s+[^;(]*?\b(kav_\w+)\s*\()");
    std::set<std::string> names;
    // A default-constructed sregex_iterator marks the end, so a text without a match skips the
    // loop.
    for (auto it = std::sregex_iterator(source.begin(), source.end(), declaration); it != std::sregex_iterator(); ++it) {
        // Group 1 is the bare name, without the macro and return type. The set folds repeated
        // declarations into one and keeps the names sorted.
        names.insert((*it)[1].str());
    }
    return names;
}

// Compares the two sets of names in both directions. It calls none of the functions, so it needs
// no engine.
TEST(EntryPoints, TheListNamesEveryFunctionTheHeaderDeclares) {
    const std::set<std::string> declared = declared_functions();
    // Stops the test if the header was not read or the pattern no longer fits it. With an empty
    // set the first loop below would pass without checking anything, and the last would blame
    // every listed name.
    ASSERT_GT(declared.size(), 80u) << "the header's declarations were not found";
    std::set<std::string> listed;
    for (const EntryPoint& entry : entry_points()) {
        // insert() returns false in second for a name already present. Without this check the set
        // would swallow the repeat and neither loop below would notice it.
        EXPECT_TRUE(listed.insert(entry.name).second) << entry.name << " is listed twice";
    }
    // EXPECT rather than ASSERT, so one run names all the functions still to be added.
    for (const std::string& name : declared) {
        EXPECT_TRUE(listed.count(name)) << name << " is declared in include/kav.h but missing from this list";
    }
    // Catches a misspelt or outdated name, which the compiler can't see because it is only a
    // string beside the lambda.
    for (const std::string& name : listed) {
        EXPECT_TRUE(declared.count(name)) << name << " is listed but include/kav.h no longer declares it";
    }
}

// Calls the functions in list order (only those with an expected answer when `expected_only`)
// and describes each answer that differs from the expected one.
std::string wrong_answers(std::optional<std::string> EntryPoint::*expected, bool expected_only) {
    // Collects the mismatches instead of stopping at the first, so one run shows them all. An
    // empty result means that every checked answer was right.
    std::string wrong;
    for (const EntryPoint& entry : entry_points()) {
        // The pointer to member picks the column, so the same loop serves both states.
        const std::optional<std::string>& answer_wanted = entry.*expected;
        // Skips before calling, not after: a call may change the engine and so spoil the answers
        // of later entries. The test is whether the optional holds a value, so an expected kNone
        // is not skipped.
        if (expected_only && !answer_wanted) continue;
        // Runs even when no answer is expected; then the call only has to return without crashing.
        const std::string answer = entry.call();
        if (answer_wanted && answer != *answer_wanted) {
            // Gives one line for each mismatch, for example: kav_finished answered 1 instead of 0.
            wrong += std::string(entry.name) + " answered " + answer + " instead of " + *answer_wanted + "\n";
        }
    }
    return wrong;
}

// A death test re-runs this test alone in a new process, so no other test's engine is there.
TEST(EntryPointsDeathTest, BeforeTheEngineStartsEachAnswersItsFailureValue) {
    // Has to be set before EXPECT_EXIT. The "fast" style may fork the running process, and the
    // child would then inherit an engine made by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, where a failed EXPECT would not reach the parent. The
    // outcome therefore travels as an exit code, 0 for all right, 1 for wrong answers and 2 for an
    // engine already there, with the details on stderr. A crash in any entry also fails the test,
    // as it is not an exit with code 0.
    EXPECT_EXIT(
        {
            if (kav::engine) {
                // Without this check an engine left in the process would show up as a list of
                // puzzling answers instead of the real cause.
                std::fputs("an engine already exists\n", stderr);
                std::exit(2);
            }
            const std::string wrong = wrong_answers(&EntryPoint::before_start, false);
            std::fputs(wrong.c_str(), stderr);
            std::exit(wrong.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Plays a short chart to its end and stops it, then runs the table twice on the same engine: first
// to check answers, then only to see that each call returns.
TEST(EntryPoints, BetweenPlaysThePlaysQueriesAnswerTheirFailureValues) {
    kav::create_engine();
    ASSERT_TRUE(stage(chart()));
    ASSERT_EQ(kav_begin(0, 1, 0, 0, 1, 3, 0, 42, 0.0, 0.0, 0, 0), 1);
    // Steps the frame clock and the music position together at 60 frames a second. The limit of
    // 60000 ms, about 3600 frames, keeps a play that never finishes from hanging the test; the
    // next line then reports it.
    for (double t = 0; t < 60000 && !kav_finished(); t += 1000.0 / 60.0) kav_frame(640, 480, t, t);
    ASSERT_EQ(kav_finished(), 1);
    // Needed for the expected answers: kav_finished() was 1 just above, while its entry expects
    // "0" once the play is gone.
    kav_stop();

    // Goes before the full pass, because entries such as kav_prepare and kav_begin act on the
    // engine and could alter these answers. Comparing with an empty text makes a failure print the
    // mismatches themselves.
    EXPECT_EQ(wrong_answers(&EntryPoint::between_plays, true), "");
    // The others change the engine's state; whatever they do, none may crash on the play that is gone.
    wrong_answers(&EntryPoint::between_plays, false);
}

}  // namespace
