/*
 * Works out what the town map shows for its 30 blocks: a tile and palette from the town's block
 * kinds, then labels for players and villagers, then landmarks. Town cells count columns and rows
 * from 1 and lie seven to a row, while map blocks count from 0 and lie five to a row, so the code
 * keeps converting between the two. Labels must be built before landmarks, because a landmark goes
 * only to a block that has no label. Shades come from ground height and marker slots from a
 * house-position list that is loaded once and then shared.
 */
#include "game/common_block.h"
#include "game/m_field_info.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_field_make.h"
#include "game/m_fieldgen.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/m_town_map_window.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include "assets/asset_read.h"
#include "framework/bytes/byte_order.h"

#include <cstring>

namespace {

uint8_t g_house_positions[kTownMapHousePosBytes];
const uint8_t* g_installed_positions;
bool g_positions_loaded;

const uint8_t kFreeName[8] = {'f', 'r', 'e', 'e', ' ', ' ', ' ', ' '};

// The landmark flag bits in the order a block without homes takes them, with their label kinds.
struct landmark {
    uint32_t flag;
    int16_t kind;
};
constexpr landmark kLandmarks[] = {
    {0x2, kMapLabelShop},       {0x8, kMapLabelPolice},     {0x10, kMapLabelPost},
    {0x4, kMapLabelWell},       {0x20, kMapLabelStation},   {0x10000, kMapLabelDump},
    {0x20000, kMapLabelMuseum}, {0x80000, kMapLabelTailor}, {0x40000000, kMapLabelDock},
};

// Seven cells make a row, so column 3 of row 2 is cell 3 + 14 = 17.
uint8_t town_cell(int32_t column, int32_t row) { return static_cast<uint8_t>(column + 7 * row); }

// Appends a label to a block; a block already holding four keeps its labels and its kind.
bool add_label(town_map_block* b, town_map_label* label) {
    if (b->label_count >= kTownMapBlockLabels) return false;
    b->labels[b->label_count++] = label;
    return true;
}

// Puts the highest homes first by swapping neighbours and starting over after each swap: shades 2,
// 0, 1 become 0, 2, 1 and then 0, 1, 2. The strict comparison keeps equal shades in villager order
// and lets the loop end.
void sort_by_shade(town_map_block* b) {
    int32_t i = 0;
    while (i + 1 < b->label_count) {
        if (b->labels[i]->shade > b->labels[i + 1]->shade) {
            town_map_label* t = b->labels[i];
            b->labels[i] = b->labels[i + 1];
            b->labels[i + 1] = t;
            i = 0;
        } else {
            ++i;
        }
    }
}

} // namespace

int32_t level_of_height(float height) {
    if (height < 100.0f) return 0;
    if (height < 220.0f || !fieldgen_town_top_is_level2()) return 1;
    return 2;
}

const uint8_t* town_map_house_positions(void) {
    if (g_installed_positions != nullptr) return g_installed_positions;
    if (!g_positions_loaded) {
        // Set before the read, so the asset is tried once and not again at each lookup, whatever
        // the outcome.
        g_positions_loaded = true;
        asset_read("assets/mMP_house_pos_list.bin", g_house_positions, kTownMapHousePosBytes, 0, 0, ASSET_SWAP_NONE);
    }
    return g_house_positions;
}

// The list is kept by pointer, not copied, so it must stay alive while installed, and it must hold
// the end id or the full 2424 bytes.
void town_map_install_house_positions(const uint8_t* list) {
    g_installed_positions = list;
    if (list == nullptr) g_positions_loaded = false;
}

bool town_map_type_valid(uint8_t type) { return (type >= 11 && type <= 60) || type >= 63; }

// Turns the levels round so that the highest ground is 0. A height of 150 is level 1, which is
// shade 1 where the town's top is level 2 and shade 0 where it is not.
uint8_t town_map_level_shade(float height) {
    const int32_t level = level_of_height(height);
    if (fieldgen_town_top_is_level2()) return static_cast<uint8_t>(2 - level);
    return level == 0 ? 1 : 0;
}

uint16_t town_map_block_id(const town_map_data* map, uint16_t block_number) {
    const int32_t n = block_number & 0x3FFF;
    if (map->block_numbers == nullptr || n >= map->block_number_count) return 0xFFFF;
    return map->block_numbers[n].layout;
}

uint8_t town_map_marker_slot(uint16_t block_id, uint8_t unit_x, uint8_t unit_z) {
    const uint8_t* list = town_map_house_positions();
    constexpr uint32_t kEntries = kTownMapHousePosBytes / kTownMapHousePosEntry;
    for (uint32_t i = 0; i < kEntries; ++i) {
        const uint8_t* e = list + i * kTownMapHousePosEntry;
        const uint16_t id = nimbrel::bytes::load_be16(e);
        if (id == kTownMapHousePosEnd) break;
        if (id != block_id) continue;
        for (int32_t t = 0; t < 3; ++t) {
            const uint8_t* triple = e + 2 + 3 * t;
            // The list stores z one lower than the home does, so unit z 5 matches a stored 4.
            if (triple[0] == unit_x && triple[1] == static_cast<uint8_t>(unit_z - 1)) return triple[2];
        }
        // The block is listed but none of its triples fits: take the slot of the first triple,
        // which sits at byte 4 after the two id bytes, x and z.
        return e[4];
    }
    // A block that is not listed borrows the first slot of the first entry, so the caller gets a
    // slot in every case.
    return list[4];
}

void town_map_build_tiles(town_map_data* map) {
    // The block where the planned bridge was built shows its alternate (bridged) tile.
    const EventBridgePlan& bridge = event_bridge_plan();
    for (int32_t row = 1; row <= kTownMapRows; ++row) {
        for (int32_t column = 1; column <= kTownMapColumns; ++column) {
            // Each block keeps its own place: a type without a tile shows the default tile.
            uint8_t type = field_town_kinds[town_cell(column, row)];
            if (!town_map_type_valid(type) || type >= kTownMapTileTypes) type = kTownMapDefaultType;
            if ((bridge.flags & kBridgeBuilt) && bridge.column == column && bridge.row == row &&
                town_map_tile_type_table[type].alternate != 255)
                type = town_map_tile_type_table[type].alternate;
            // Column 3 of row 2 was read from cell 17 and fills map block 1 * 5 + 2 = 7.
            const int32_t block = (row - 1) * kTownMapColumns + (column - 1);
            map->tile_textures[block] = town_map_tile_type_table[type].texture;
            map->tile_palettes[block] = town_map_tile_type_table[type].palette;
        }
    }
}

void town_map_build_labels(town_map_data* map) {
    town_map_block* players = &map->blocks[kTownMapPlayersBlock];
    players->label_kind = kMapLabelPlayers;
    int32_t next = 0;
    const uint8_t* current = player_current();
    for (int32_t slot = 0; slot < 4; ++slot) {
        const uint8_t* p = common_data.save.players[slot];
        if (!player_id_town_valid(p)) continue;
        // Skipping leaves next where it is, so the names in use stay together at the front.
        if (p == current && event_player_flag_b()) continue;
        town_map_label* label = &map->player_labels[next];
        player_name_copy(label->name, p + kPrName);
        label->group = p[kPrSex];
        label->shade = 0;
        label->marker_slot = 0;
        players->labels[next++] = label;
    }
    for (; next < kTownMapBlockLabels; ++next) {
        town_map_label* label = &map->player_labels[next];
        std::memcpy(label->name, kFreeName, sizeof kFreeName);
        label->group = kTownMapFreeGroup;
        players->labels[next] = label;
    }
    // The count is four even with empty slots, so each slot gets a line; it also makes add_label
    // refuse a villager whose home is in this block.
    players->label_count = kTownMapBlockLabels;

    for (int32_t i = 0; i < kTownVillagers; ++i) {
        const uint8_t* v = common_data.save.villagers[i];
        if (npc_record_is_free(v)) continue;
        const int32_t x = v[kVrHomeBlockX], z = v[kVrHomeBlockZ];
        if (x < 1 || x > kTownMapColumns || z < 1 || z > kTownMapRows) continue;
        town_map_label* label = &map->villager_labels[i];
        npc_name_of(label->name, v + kVrId);
        label->group = static_cast<uint8_t>(npc_kind_group(v[static_cast<uint32_t>(kVrId) + kVidKind]));
        label->shade = town_map_level_shade(npc_runtime().homes[i].home[1]);
        const uint16_t id = town_map_block_id(map, common_data.save.town_blocks[town_cell(x, z)]);
        label->marker_slot = town_map_marker_slot(id, v[kVrHomeUnitX], v[kVrHomeUnitZ]);
        town_map_block* b = &map->blocks[(z - 1) * kTownMapColumns + (x - 1)];
        if (add_label(b, label)) b->label_kind = kMapLabelVillagers;
    }
    // Kind 0 is also what a zeroed block holds, so the count is tested as well as the kind.
    for (town_map_block& b : map->blocks)
        if (b.label_kind == kMapLabelVillagers && b.label_count >= 2) sort_by_shade(&b);
}

void town_map_mark_landmarks(town_map_data* map) {
    for (int32_t block = 0; block < kTownMapBlocks; ++block) {
        town_map_block* b = &map->blocks[block];
        if (b->label_count != 0) continue;
        const uint32_t flags =
            field_town_kind_flags[town_cell(block % kTownMapColumns + 1, block / kTownMapColumns + 1)];
        for (const landmark& l : kLandmarks) {
            if ((flags & l.flag) == 0) continue;
            // The count of two picks the panel's size and marks the block as taken; no label
            // pointers are set, so labels must not be read for a landmark kind.
            b->label_count = 2;
            b->label_kind = l.kind;
            break;
        }
    }
}
