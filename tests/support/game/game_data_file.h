// A game data file given as text over the program's own declarations (every module's types and
// tables, as the start-up declares them): the tests of the modules whose tables the file fills.
// At the end the file is unloaded (its tables empty again) and the declarations are forgotten.
#pragma once

#include <string>

namespace orv::game_test {

class GameDataFile {
public:
    explicit GameDataFile(const std::string& text);
    ~GameDataFile();
    GameDataFile(const GameDataFile&) = delete;
    GameDataFile& operator=(const GameDataFile&) = delete;

    bool applied() const { return applied_; }
    // "line: reason" of a refused file.
    const std::string& error() const { return error_; }

private:
    bool applied_ = false;
    std::string error_;
};

} // namespace orv::game_test
