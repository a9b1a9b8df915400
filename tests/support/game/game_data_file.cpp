#include "support/game/game_data_file.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

namespace orv::game_test {

GameDataFile::GameDataFile(const std::string& text) {
    data_file_unload();
    data_tables_clear();
    game_data_declare_all();
    if (data_declarations_refused() != 0) {
        error_ = "the program's declarations were refused";
        return;
    }
    DataFileError error;
    applied_ = data_file_apply(text.data(), text.size(), &error, nullptr);
    if (!applied_) error_ = std::to_string(error.line) + ": " + error.reason;
}

GameDataFile::~GameDataFile() {
    data_file_unload();
    data_tables_clear();
}

} // namespace orv::game_test
