// The town map window (kind 5): the town's 5 by 6 blocks as tiles, the player's block, the homes
// of the players and villagers, the landmarks and a block cursor with its information panel.
// Opened by the map button (arg_a 1: blue scheme, X closes it too) or from a map board (arg_a 0).
#pragma once

#include <cstdint>

struct FieldTypeRow;
struct PlayState;
struct submenu_manager;

inline constexpr int32_t kTownMapColumns = 5;
inline constexpr int32_t kTownMapRows = 6;
inline constexpr int32_t kTownMapBlocks = kTownMapColumns * kTownMapRows;
inline constexpr int32_t kTownMapBlockLabels = 4;
inline constexpr int32_t kTownMapPlayersBlock = 7;
inline constexpr uint8_t kTownMapDefaultType = 39;
inline constexpr uint8_t kTownMapFreeGroup = 255;
inline constexpr int32_t kTownMapTileTypes = 108;

// A town block (column and row of the town's grid, 1-5 and 1-6 for the map's blocks) named as the
// map's panel names the cursor's block: the letter of its row ("QABCDEF"[row], Q for any row
// outside 0-6) and the digit of its column ('0' + column, '0' for any column outside 0-9). The
// characters and the notice board that tell of a block name it so.
struct town_block_name {
    uint8_t letter, digit;
};
town_block_name town_map_block_name(int32_t column, int32_t row);

// The house-position list: 12-byte entries {be16 block id; three {unit x, unit z - 1, marker
// slot}; pad}, ended by block id 952.
inline constexpr uint32_t kTownMapHousePosBytes = 2424;
inline constexpr uint32_t kTownMapHousePosEntry = 12;
inline constexpr uint16_t kTownMapHousePosEnd = 952;

enum TownMapLabelKind : int16_t {
    kMapLabelVillagers = 0,
    kMapLabelPlayers = 1,
    kMapLabelShop = 2,
    kMapLabelPolice = 3,
    kMapLabelPost = 4,
    kMapLabelWell = 5,
    kMapLabelStation = 6,
    kMapLabelDump = 7,
    kMapLabelMuseum = 8,
    kMapLabelTailor = 9,
    kMapLabelDock = 10,
};

struct town_map_label {
    uint8_t name[8];
    uint8_t group; // players: appearance byte; villagers: kind group; 255 an empty player slot
    uint8_t shade; // 0 highest ground
    uint8_t marker_slot;
};
static_assert(sizeof(town_map_label) == 11);

struct town_map_block {
    town_map_label* labels[kTownMapBlockLabels];
    int16_t label_count;
    int16_t label_kind;
};

struct town_map_data {
    uint8_t cursor_column, cursor_row;
    uint8_t player_column, player_row;
    float drawn_x, drawn_y;
    float target_x, target_y;
    float pulse;
    const char* tile_textures[kTownMapBlocks];
    uint8_t tile_palettes[kTownMapBlocks];
    const FieldTypeRow* block_numbers;
    int32_t block_number_count;
    town_map_label player_labels[4];
    town_map_label villager_labels[15];
    town_map_block blocks[kTownMapBlocks];
    uint8_t name_length;
};

// A block type's tile (asset name), palette (0 or 1) and alternate type (255 none).
struct town_map_tile_type {
    const char* texture;
    uint8_t palette;
    uint8_t alternate;
};
extern const town_map_tile_type town_map_tile_type_table[kTownMapTileTypes];

// Window table entry.
void town_map_ct(submenu_manager* manager);
void town_map_dt(submenu_manager* manager);
void town_map_set(submenu_manager* manager);
void town_map_open(submenu_manager* manager);
void town_map_move(submenu_manager* manager);
void town_map_draw(submenu_manager* manager, PlayState* play);
town_map_data* town_map_record(submenu_manager* manager);

// The build of an opening: the player's block, tiles, labels and landmarks.
void town_map_init(submenu_manager* manager);
void town_map_build_tiles(town_map_data* map);
void town_map_build_labels(town_map_data* map);
void town_map_mark_landmarks(town_map_data* map);
// Types 11-60 and 63 and above have a tile; the others leave their block on the default tile.
bool town_map_type_valid(uint8_t type);
// A home's shade (0-2, 0 highest) from the ground height of its position.
uint8_t town_map_level_shade(float height);
// The house-position block id of a stored block number (low 14 bits; 0xFFFF without the table).
uint16_t town_map_block_id(const town_map_data* map, uint16_t block_number);
// The marker slot of a home at (unit x, unit z) in the block with that house-position id.
uint8_t town_map_marker_slot(uint16_t block_id, uint8_t unit_x, uint8_t unit_z);

// The house-position list (loaded from its asset on first use); a fixture installs its own (null:
// load again on next use).
const uint8_t* town_map_house_positions(void);
void town_map_install_house_positions(const uint8_t* list);

// The ground level (0-2) of a height: below 100 level 0, below 220 (or in a two-level town) 1,
// else 2.
int32_t level_of_height(float height);
