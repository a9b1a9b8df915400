// The town's four player houses: the house records in the save area, the player-to-house map,
// set-up, the daily growth to an ordered size or third room, the furniture rating that feeds the
// player's two luck values, and the pest levels of the houses and the island cottage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/mail_letter.h"

inline constexpr int32_t kHouses = 4;

inline constexpr int32_t kHouseRoomLayerBytes = 552;

// Offsets within a house record.
enum HouseOffset : uint32_t {
    kHouseOwner = 0x0000,
    kHouseRoomFlags = 0x0024,
    kHouseOrderDate = 0x0026,
    kHouseSize = 0x002A,
    kHouseChange = 0x002B,
    kHouseLookCurrent = 0x002C,
    kHouseLookOrdered = 0x002D,
    kHouseLookKept = 0x002E,
    kHouseFigure = 0x002F,
    kHouseRooms = 0x0038,
    kHouseMailboxAt = 0x1A30,
    kHouseStall = 0x25D4, // the clay figure's four stall slots {u16 item, u16 state, s32 price}
    kHouseTextLines = 0x25F4,
    kHousePestDate = 0x2678,
    kHousePestLevel = 0x2680,
};
// The clay figure's message: four lines of up to 32 characters; the figure's takings follow it.
inline constexpr uint32_t kHouseTextBytes = 128;

// The layout templates (four item grids), the two further room layouts and the rating table
// (kind and wall flag per furniture index): game data.
struct HouseData {
    uint16_t templates[4][256];
    uint16_t room_layouts[2][256];
    uint8_t rating[1266][2];
};
void house_install_data(const HouseData* data);
// Declares the house data as game data.
void house_data_tables(void);

uint8_t* house_record(int32_t house);
uint16_t* house_room_layer(uint8_t* house, int32_t room, int32_t layer);
uint8_t* house_mailbox(int32_t house);

int32_t house_of_player(int32_t player);
int32_t house_owner_player(int32_t house);
int32_t house_find_owner(int32_t house);
void house_reset_map(void);
int32_t house_assign(int32_t player, int32_t house);
void house_set_owner(uint8_t* house, int32_t player);
void house_select_current(void);
// The house's current outside look as one of the twelve house colours (0-11): a look past the
// twelve wraps, so that the house and the model of it in its rooms show one colour.
int32_t house_look_colour(const uint8_t* house);

void house_init(int32_t house);
void houses_init_all(void);
void house_place_defaults(int32_t house);
void cottage_room_init(uint8_t* record);

void houses_daily_update(void);
int32_t house_add_third_room(int32_t house);
void house_apply_size_templates(uint8_t* house, int32_t size);
void house_template_put(uint16_t* layer, int32_t t);
void house_template_clear(uint16_t* layer, int32_t t);
int32_t house_snapshot_size(int32_t player);
int32_t house_size_unchanged(int32_t player);
// The size snapshot byte of a house (0-3).
uint8_t house_size_snapshot(int32_t house);

void house_luck_update(int32_t player);
void house_rate(int32_t player);
// The house score and house luck of the last rating.
int16_t house_score(void);
int16_t house_luck(void);

void pests_catch_up(int32_t player);
void house_pest_reset(int32_t house);
void house_pest_reset_record(uint8_t* house);
void houses_pest_reset_all(void);
void houses_pest_reset_unowned(void);
void cottage_pest_reset(void);
void house_pest_date_now(int32_t player);
void cottage_pest_date_now(int32_t scene);
// In scene 47 (the island house) the room's runtime bytes back into the island record, when the
// furniture manager is destroyed (a least form).
void island_house_runtime_store(int32_t scene);
int32_t pest_level_get(void);
int32_t pest_level_raise(int32_t n, int32_t scene);
int32_t pest_level_reduce(int32_t n, int32_t scene);
int32_t pest_counter_add(int32_t n);
int32_t pest_counter_get(void);
void pest_counter_reset(void);
