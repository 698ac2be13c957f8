/*
 * Reads the stage configuration in one forward pass over its lines. Each line is cut into words,
 * and the first word chooses what the rest means; a line with an unknown keyword is skipped. Order
 * matters: SONG_NUM opens a list in the latest MODE_NAME, and SONG adds to the latest list, so
 * either one without its parent rejects the whole text.
 */
#include "documents/stage_config.h"

#include <charconv>

namespace kav {
namespace {

// The carriage return counts as blank, so lines ending in CR LF parse like those ending in LF.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words of one line, comment removed.
std::vector<std::string_view> words_of(std::string_view line) {
    if (size_t comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        // Blanks at the end of a line leave an empty run here, which is not a word. The views
        // point into the caller's text and are valid only as long as it is.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

template <typename T>
bool read_number(const std::vector<std::string_view>& words, size_t index, T& value) {
    // The whole word must be the number: "12x" fails, though value may already hold 12 by then.
    // The plus sign is dropped because from_chars does not accept one.
    if (index >= words.size()) return false;
    std::string_view word = words[index];
    if (!word.empty() && word[0] == '+') word.remove_prefix(1);
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

}  // namespace

std::optional<StageConfig> parse_stage_cfg(std::string_view text) {
    StageConfig config;
    size_t position = 0;
    while (position <= text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string_view::npos) end = text.size();
        const std::vector<std::string_view> words = words_of(text.substr(position, end - position));
        position = end + 1;
        if (words.empty()) continue;
        const std::string_view keyword = words[0];
        if (keyword == "OFFSET") {
            for (size_t i = 0; i < 4; ++i) {
                // A missing or bad offset becomes 0 instead of rejecting the text; the assignment
                // also clears what a half-read word left behind.
                if (!read_number(words, i + 1, config.offsets[i])) config.offsets[i] = 0;
            }
        } else if (keyword == "TRACK") {
            uint32_t index = 0;
            if (!read_number(words, 1, index) || words.size() < 4 || index >= kStageTrackLimit) return std::nullopt;
            // Tracks may come in any order: TRACK 3 as the first one makes four entries, with 0 to
            // 2 empty until their own lines fill them. A repeated index overwrites the earlier
            // entry.
            if (config.tracks.size() <= index) config.tracks.resize(index + 1);
            config.tracks[index] = {std::string(words[2]), std::string(words[3])};
        } else if (keyword == "MODE_NAME") {
            config.modes.push_back({words.size() > 1 ? std::string(words[1]) : std::string(), {}});
        } else if (keyword == "SONG_NUM") {
            if (config.modes.empty()) return std::nullopt;
            config.modes.back().lists.emplace_back();
        } else if (keyword == "SONG") {
            if (config.modes.empty() || config.modes.back().lists.empty()) return std::nullopt;
            StageSong song;
            if (!read_number(words, 1, song.level) || !read_number(words, 2, song.track) || words.size() < 4) {
                return std::nullopt;
            }
            // Five words name both charts and leave base empty. With four, "SONG 3 7 abc" gives
            // abc_1.stf and abc_2.stf.
            if (words.size() >= 5) {
                song.chart1 = std::string(words[3]);
                song.chart2 = std::string(words[4]);
            } else {
                song.base = std::string(words[3]);
                song.chart1 = song.base + "_1.stf";
                song.chart2 = song.base + "_2.stf";
            }
            config.modes.back().lists.back().push_back(std::move(song));
        }
    }
    if (config.modes.empty() || config.tracks.empty()) return std::nullopt;
    return config;
}

}  // namespace kav
