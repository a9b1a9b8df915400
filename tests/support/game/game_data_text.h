// A game data file written in a test: every module's tables declared and the text applied as
// the data file; the tables it filled are cleared again (and their hooks run) when it goes.
#pragma once

#include "assets/data_file.h"
#include "game/game_data_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace orv::game_test {

class GameDataText {
public:
    explicit GameDataText(const std::string& text) {
        game_data_declare_all();
        DataFileError error;
        applied_ = data_file_apply(text.data(), text.size(), &error, nullptr);
        reason_ = "line " + std::to_string(error.line) + ": " + error.reason;
    }
    ~GameDataText() { data_file_unload(); }
    GameDataText(const GameDataText&) = delete;
    GameDataText& operator=(const GameDataText&) = delete;

    // Whether the file was taken, with the refusal's line and reason otherwise.
    ::testing::AssertionResult applied() const {
        if (applied_) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the data file was refused at " << reason_;
    }

private:
    bool applied_ = false;
    std::string reason_;
};

// A record of u8 named `name` holding `text` and its ending 0 (a text of the game data file).
inline std::string game_data_record(const std::string& name, const std::string& text) {
    std::string out = "record " + name + " u8 " + std::to_string(text.size() + 1) + "\n ";
    for (unsigned char c : text) out += " " + std::to_string(c);
    return out + " 0\nend\n";
}

} // namespace orv::game_test
