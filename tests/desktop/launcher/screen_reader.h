// Reading a window as a person does: tesseract reads the words of a screenshot and where they
// stand, so a test can look for a sentence and click on a button by its title.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/run_command.h"
#include "../game_window.h"

namespace kav::test {

// Screenshots are read at this many times their size: small interface text reads reliably then.
constexpr int kReadingScale = 2;

struct ReadWord {
    std::string text;
    int line = 0;  // words of one line share this number
    int x = 0, y = 0, width = 0, height = 0;  // in the picture's pixels
};

struct Point {
    int x = 0, y = 0;
};

// The words of a picture with light text on a dark ground (the launcher's dark theme) in reading
// order; `language` is tesseract's name for it ("eng", "spa").
inline std::vector<ReadWord> read_words(const std::filesystem::path& picture, const std::string& language = "eng") {
    const std::filesystem::path prepared = picture.string() + ".reading.png";
    int status = -1;
    run_command(kMeasuringNice + "/usr/bin/convert '" + picture.string() + "' -resize " + std::to_string(kReadingScale * 100) +
                    "% -colorspace gray -negate '" + prepared.string() + "' 2>&1",
                &status);
    if (status != 0) {
        ADD_FAILURE() << "could not prepare " << picture << " for reading";
        return {};
    }
    // One thread: the timed window tests may be playing beside this one.
    const std::string tsv = run_command(
        "OMP_THREAD_LIMIT=1 " + kMeasuringNice + "tesseract '" + prepared.string() + "' - -l " + language + " tsv 2>/dev/null",
        &status);
    std::filesystem::remove(prepared);
    if (status != 0) ADD_FAILURE() << "tesseract could not read " << picture;
    std::vector<ReadWord> words;
    std::istringstream lines(tsv);
    std::string row;
    std::getline(lines, row);  // the header
    while (std::getline(lines, row)) {
        std::vector<std::string> cells;
        std::istringstream fields(row);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        // level, page, block, paragraph, line, word, left, top, width, height, confidence, text
        if (cells.size() < 12 || cells[0] != "5" || cells[11].empty()) continue;
        const int line = std::atoi(cells[2].c_str()) * 10000 + std::atoi(cells[3].c_str()) * 100 + std::atoi(cells[4].c_str());
        words.push_back({cells[11], line, std::atoi(cells[6].c_str()) / kReadingScale, std::atoi(cells[7].c_str()) / kReadingScale,
                         std::atoi(cells[8].c_str()) / kReadingScale, std::atoi(cells[9].c_str()) / kReadingScale});
    }
    return words;
}

// The words as text: one line of the picture a line of text.
inline std::string text_of(const std::vector<ReadWord>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += words[i].line == words[i - 1].line ? " " : "\n";
        text += words[i].text;
    }
    return text;
}

inline std::string read_text(const std::filesystem::path& picture, const std::string& language = "eng") {
    return text_of(read_words(picture, language));
}

// The middle of a phrase where it stands in the picture, read as its words one after another on
// one line; nothing when the picture does not show it.
inline std::optional<Point> find_phrase(const std::vector<ReadWord>& words, const std::string& phrase) {
    std::vector<std::string> wanted;
    std::istringstream split(phrase);
    for (std::string w; split >> w;) wanted.push_back(w);
    if (wanted.empty()) return std::nullopt;
    for (size_t start = 0; start + wanted.size() <= words.size(); ++start) {
        bool match = true;
        for (size_t k = 0; k < wanted.size() && match; ++k) {
            const ReadWord& w = words[start + k];
            match = w.text == wanted[k] && w.line == words[start].line;
        }
        if (!match) continue;
        const ReadWord& first = words[start];
        const ReadWord& last = words[start + wanted.size() - 1];
        return Point{(first.x + last.x + last.width) / 2, first.y + first.height / 2};
    }
    return std::nullopt;
}

}  // namespace kav::test
