// The program's declarations of game data: every module's types and tables are accepted, and
// the shipped data file lists them all and fills nothing.
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The listing the shipped file keeps in its comment: one line per type and table.
std::string declared_listing() {
    std::string text;
    for (uint32_t i = 0; i < data_type_count(); ++i) {
        const DataType* t = data_type_at(i);
        if (t->size == 0 || t->name == data_type_layout(i)) continue; // numbers, refs, forward names
        text += "#   type " + t->name + ": " + data_type_layout(i) + "\n";
    }
    for (uint32_t i = 0; i < data_table_count(); ++i) {
        const DataTable* t = data_table_at(i);
        text += "#   table " + t->name + ": " + data_type_at(t->type)->name + "[" + std::to_string(t->count) + "]\n";
    }
    return text;
}

TEST(GameDataTables, EveryModulesDeclarationsAreAcceptedAndTheShippedFileListsThemAndFillsNothing) {
    data_tables_clear();
    game_data_declare_all();
    EXPECT_EQ(data_declarations_refused(), 0u);
    // The tables the whole-program run needs are among them.
    for (const char* name : {"play_scene_table", "field_game_data", "m_player_anime_table"})
        EXPECT_NE(data_table_find(name, static_cast<uint32_t>(std::strlen(name))), nullptr) << name;

    std::ifstream in(ORV_GAME_DATA_FILE, std::ios::binary);
    ASSERT_TRUE(in.is_open());
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    // The listing follows its heading.
    std::string listed;
    std::istringstream lines(file);
    bool heading = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "# Declared types and tables:") heading = true;
        if (heading && (line.rfind("#   type ", 0) == 0 || line.rfind("#   table ", 0) == 0)) listed += line + "\n";
    }
    EXPECT_EQ(listed, declared_listing()) << "the listing res/assets/game_data.txt should hold:\n"
                                          << declared_listing();

    DataFileError error;
    DataFileSummary summary;
    ASSERT_TRUE(data_file_apply(file.data(), file.size(), &error, &summary)) << error.line << ": " << error.reason;
    EXPECT_EQ(summary.records, 0u);
    EXPECT_EQ(summary.tables, 0u);
    data_file_unload();
    data_tables_clear();
}

} // namespace
