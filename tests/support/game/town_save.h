// The synthetic town's save (fixtures/town_world.h) as the program reads it from its data
// folder: the common block of the town, written through the port's save layer into
// save/card_a/. The town's 70 block numbers are the world's and the items of its 30 inner
// blocks are their type rows' layouts; player 0 lives in the town and owns house 0; a few
// villagers live in houses of the town, in the clothing of their rows (the synthetic world's
// where the program holds none).
#pragma once

#include <cstdint>
#include <string>

namespace orv::game_test {

struct TownSaveVillager {
    uint16_t number;                     // villager id 0xE000 + number
    uint8_t column, row, unit_x, unit_z; // the house's block (1-5, 1-6) and unit
};
inline constexpr TownSaveVillager kTownSaveVillagers[] = {{0, 3, 2, 8, 11}, {1, 2, 2, 3, 11}, {2, 1, 4, 6, 9}};
inline constexpr char kTownSavePlayer[] = "MARLO   ";
inline constexpr char kTownSaveTown[] = "FENWICK ";
inline constexpr uint16_t kTownSaveTownId = 0x3017;

// Fills the common block with the town (the block left as the save holds it).
void build_town_save(void);
// Builds the town and writes it under `data_folder` as the program's save layer does; false when
// the save layer refuses. `adjust`, when given, changes the built town before it is written. The
// save layer is returned to its start afterwards.
bool write_town_save(const std::string& data_folder, void (*adjust)(void) = nullptr);
// Loads the town save at `from` through the save layer into the game's common block (left there
// for the caller to read); false when the save layer refuses it.
bool load_town_save(const std::string& data_folder, const std::string& from);
// Loads the town save at `from` through the save layer into the game and writes it again to
// `to`, as a save of play does at the time the save holds; false when either is refused.
bool resave_town(const std::string& data_folder, const std::string& from, const std::string& to);

} // namespace orv::game_test
