// Game data files written in a test: every module's tables declared, the text applied as the
// program applies the shipped file, and the tables emptied again at the end of the scope.
#pragma once

#include <string>

namespace orv::game_test {

// Declares every module's game data (game_data_declare_all) and applies `text`; "" when the
// file was applied, else its line and the reason it was refused.
std::string apply_game_data(const std::string& text);

// A record of u8 named `name` holding `text` and its ending 0 (a text of the game data file).
std::string game_data_text(const std::string& name, const std::string& text);

// Unloads the applied file when the scope ends (the tables empty, the loaded hooks run).
struct GameDataScope {
    GameDataScope() = default;
    GameDataScope(const GameDataScope&) = delete;
    GameDataScope& operator=(const GameDataScope&) = delete;
    ~GameDataScope();
};

} // namespace orv::game_test
