#include "support/game/game_data_file.h"

#include "assets/data_file.h"
#include "game/game_data_tables.h"

namespace orv::game_test {

std::string apply_game_data(const std::string& text) {
    game_data_declare_all();
    DataFileError error;
    if (data_file_apply(text.data(), text.size(), &error, nullptr)) return {};
    return std::to_string(error.line) + ": " + error.reason;
}

std::string game_data_text(const std::string& name, const std::string& text) {
    std::string out = "record " + name + " u8 " + std::to_string(text.size() + 1) + "\n ";
    for (unsigned char c : text) out += " " + std::to_string(c);
    return out + " 0\nend\n";
}

GameDataScope::~GameDataScope() { data_file_unload(); }

} // namespace orv::game_test
