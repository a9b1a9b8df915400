/*
 * Keeps the four house records of the save: who lives where, how a house grows after an order,
 * what its rooms hold, how well its furniture is placed, and how far pests have built up. A packed
 * map byte ties players to houses, while an identity inside the record marks a house as owned.
 * Room grids are filled from installed game data, and without it those steps are skipped and
 * furniture scores nothing. The daily update applies orders that are due, and rating reads the
 * resulting size and room flags. Pest levels grow from a stored date, which separate calls move
 * on.
 */
#include "game/m_house.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include "game/common_block.h"
#include "game/least_forms.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_room.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <algorithm>
#include <cstring>

namespace {

// Borrowed pointer to the room templates and furniture ratings. It is null until something is
// installed, so readers test it before use.
const HouseData* data = nullptr;

// Distance in bytes from one room of a house to the next. A room starts with four layers, and its
// two surface bytes follow them.
constexpr int32_t kRoomBytes = 2216;
// Two bits for each player, player 0 lowest. 228 is 11 10 01 00 in binary, so player n lives in
// house n.
constexpr uint8_t kDefaultMap = 228;
constexpr int32_t kCottageScene = 47;
// The cottage's pest date and level in the island record.
constexpr uint32_t kCottagePestDate = 0x23208;
constexpr uint32_t kCottagePestLevel = 0x23210;
// The size snapshots of the four houses.
constexpr uint32_t kSizeSnapshot = 0x213A0;

// Results of the last house_rate, kept for house_score and house_luck. They stay as they were
// until the next rating or a reset by house_luck_update.
int16_t score_total = 0;
int16_t luck_total = 0;
int16_t active_pests = 0;

uint8_t* save_at(uint32_t offset) { return reinterpret_cast<uint8_t*>(&common_data.save) + offset; }

RtcDateTime* pest_date(uint8_t* house) { return reinterpret_cast<RtcDateTime*>(house + kHousePestDate); }
RtcDateTime* cottage_date(void) { return reinterpret_cast<RtcDateTime*>(save_at(kCottagePestDate)); }

int32_t clamp_level(int32_t v) { return std::clamp(v, 0, 10); }

// A template number outside 0-3 falls back to template 0; null means no data is installed, which
// both template functions accept.
const uint16_t* template_grid(int32_t t) {
    if (data == nullptr) return nullptr;
    return data->templates[t < 0 || t > 3 ? 0 : t];
}

// Rows are 16 cells wide whatever the size of the room, so (4, 1) is cell 20.
void set_item(uint16_t* layer, int32_t x, int32_t z, uint16_t code) { layer[z * 16 + x] = code; }

// The pest level of a house room being played, or the cottage in its scene; null elsewhere.
uint8_t* played_pest_level(void) {
    const uint16_t id = field_current_id();
    if (id >= 0x6000 && id <= 0x6003) return house_record(id & 3) + kHousePestLevel;
    if (common_data.save.header.scene == kCottageScene) return save_at(kCottagePestLevel);
    return nullptr;
}

// Adds n, which may be negative, and holds the level within 0-10. The cottage's level changes but
// still returns 0. In a house it works only when the current player lives there, and returns 1
// only if the stored level moved: 9 plus 3 gives 10 and 1, and a further raise gives 0.
int32_t pest_level_change(int32_t n, int32_t scene) {
    if (scene == kCottageScene) {
        uint8_t* level = save_at(kCottagePestLevel);
        *level = static_cast<uint8_t>(clamp_level(*level + n));
        return 0;
    }
    const uint16_t id = field_current_id();
    const int32_t player = common_data.rt.player_no;
    if (id < 0x6000 || id > 0x6003 || player >= 4 || (id & 3) != house_of_player(player)) return 0;
    uint8_t* level = house_record(id & 3) + kHousePestLevel;
    const int32_t next = clamp_level(*level + n);
    if (next == *level) return 0;
    *level = static_cast<uint8_t>(next);
    return 1;
}

// Up to six days away change nothing. After that each day adds one level, but a level of 0 gets
// the first six days free: 7 days take 0 to 1, yet 2 to 9. The date is not moved here, so a second
// call before it is renewed counts the same days again.
void pests_add_days(uint8_t* level, const RtcDateTime* date) {
    const RtcDateTime now = game_clock().now;
    const int32_t d = rtc_days_between(date, &now);
    if (d <= 6) return;
    *level = static_cast<uint8_t>(clamp_level(*level + d - (*level == 0 ? 6 : 0)));
}

// The score and luck of one piece anchored at (x, z) in a room of size c.
void rate_piece(uint16_t item, int32_t x, int32_t z, int32_t c, int32_t* score, int32_t* luck) {
    const int32_t index = ftr_item_to_index(item);
    if (data == nullptr || index < 0 || index >= 1266) return;
    // The kind picks the bonus rules below; the second byte marks pieces that lose points when
    // their chosen side is against the wall.
    const int32_t kind = data->rating[index][0];
    const bool wall_flag = data->rating[index][1] != 0;
    FurnitureCell cells[4];
    furniture_item_cells(item, x, z, cells);
    int32_t n = 0;
    for (const FurnitureCell& cell : cells) n += cell.used;
    // Depth of the zone along each wall. In a room of size 8 it is 2, so the south zone is z 5 and
    // up and the wall strip z 6 and up. A one-cell piece in the smallest room gets 1, which makes
    // zone and strip the same.
    const int32_t e = c == 6 && n == 1 ? 1 : 2;
    // Zone and wall counts by side: 0 south, 1 east, 2 north, 3 west.
    int32_t zone[4] = {}, wall[4] = {};
    for (const FurnitureCell& cell : cells) {
        if (!cell.used) continue;
        const bool in[4] = {cell.z >= c - e - 1, cell.x >= c - e - 1, cell.z <= e, cell.x <= e};
        const bool against[4] = {cell.z >= c - 2, cell.x >= c - 2, cell.z <= 1, cell.x <= 1};
        for (int32_t s = 0; s < 4; s++) {
            zone[s] += in[s];
            wall[s] += in[s] && against[s];
        }
    }
    // This kind earns its bonus wherever it stands, and can still take the wall penalty below.
    if (kind == 5) {
        *score += 4;
        *luck += 8;
    }
    bool held[4];
    bool any = false;
    // A side is held only if all used cells lie in its zone; a corner piece can hold two sides.
    // The test for n keeps a piece without cells from holding every side.
    for (int32_t s = 0; s < 4; s++) any |= held[s] = n > 0 && zone[s] == n;
    // A piece that holds no side gets neither a zone bonus nor the wall penalty.
    if (!any) return;
    // Score and luck bonus zones by kind (side numbers as above, -1 none).
    static constexpr int8_t kScoreSide[5] = {-1, 3, -1, 2, 0}, kScorePoints[5] = {0, 4, 0, 2, 2};
    static constexpr int8_t kLuckSide[5] = {-1, -1, 1, 2, 0}, kLuckPoints[5] = {0, 0, 8, 4, 4};
    // Guards the five-entry tables. Kind 1 earns 4 score in the west, kind 2 earns 8 luck in the
    // east, and kinds 3 and 4 earn 2 score and 4 luck in the north and south.
    if (kind <= 4) {
        if (kScoreSide[kind] >= 0 && held[kScoreSide[kind]]) *score += kScorePoints[kind];
        if (kLuckSide[kind] >= 0 && held[kLuckSide[kind]]) *luck += kLuckPoints[kind];
    }
    if (!wall_flag) return;
    // The low two bits of the item code are read as a side number in the order used above. A
    // one-cell piece needs one cell against that wall to be penalised, a larger one needs two.
    const int32_t side = item & 3;
    if (wall[side] >= (n == 1 ? 1 : 2)) {
        *score -= 10;
        *luck -= 5;
    }
}

void rate_layer(const uint16_t* layer, int32_t c, int32_t* score, int32_t* luck) {
    for (int32_t z = 0; z < c; z++)
        for (int32_t x = 0; x < c; x++) {
            const uint16_t item = layer[z * 16 + x];
            // Only codes whose top four bits are 1 or 3 are rated as furniture.
            if ((item >> 12) == 1 || (item >> 12) == 3) rate_piece(item, x, z, c, score, luck);
        }
}

void rate_room(uint8_t* house, int32_t room, int32_t c, int32_t* score, int32_t* luck) {
    rate_layer(house_room_layer(house, room, 0), c, score, luck);
    rate_layer(house_room_layer(house, room, 1), c, score, luck);
}

// Packs the six size and order bits with the lowest change bit as bit 6: size byte 0x0B with that
// bit set gives 0x4B. Ordering an extension therefore alters the snapshot as well as completing
// it.
uint8_t snapshot_of(const uint8_t* house) {
    return static_cast<uint8_t>((house[kHouseSize] & 0x3F) | ((house[kHouseChange] & 1) << 6));
}

} // namespace

// Keeps the pointer without copying, so the data must outlive its use here.
void house_install_data(const HouseData* d) { data = d; }

namespace {

HouseData g_house_file_data{};

void house_file_data_loaded() { game_data_loaded(g_house_file_data, data == &g_house_file_data, house_install_data); }

} // namespace

void house_data_tables(void) {
    // The layout string has to match the struct: four templates, two room layouts and 1266 rating
    // pairs. The 1266 is also the index limit in rate_piece.
    data_type<HouseData>("HouseData", "u16[4][256] u16[2][256] u8[1266][2]");
    data_table("house_data", "HouseData", g_house_file_data, house_file_data_loaded);
}

// The number wraps to 0-3, so a wrong one reaches another house instead of failing; callers that
// care check it first.
uint8_t* house_record(int32_t house) { return common_data.save.houses[house & 3]; }

uint16_t* house_room_layer(uint8_t* house, int32_t room, int32_t layer) {
    return reinterpret_cast<uint16_t*>(house + kHouseRooms + room * kRoomBytes + layer * kHouseRoomLayerBytes);
}

uint8_t* house_mailbox(int32_t house) { return house_record(house) + kHouseMailboxAt; }

// An invalid player yields house 0, which looks like a real answer, so callers that write check
// the player beforehand.
int32_t house_of_player(int32_t player) {
    if (player < 0 || player > 3) return 0;
    return (common_data.save.house_map >> (2 * player)) & 3;
}

// Looks the house up in the map alone, so it also finds a player for a house nobody owns. 4 means
// no player maps to it.
int32_t house_owner_player(int32_t house) {
    for (int32_t p = 0; p < 4; p++)
        if (house_of_player(p) == house) return p;
    return 4;
}

// Goes by the identity stored in the house, not by the map. An empty identity and one that matches
// no player record both give -1.
int32_t house_find_owner(int32_t house) {
    const uint8_t* owner = house_record(house) + kHouseOwner;
    if (player_id_is_empty(owner)) return -1;
    for (int32_t p = 0; p < 4; p++)
        if (player_id_equal(player_record(p), owner)) return p;
    return -1;
}

void house_reset_map(void) { common_data.save.house_map = kDefaultMap; }

// Moves a player into an unowned house and returns 0 if it is taken. Whoever was mapped there gets
// the player's former house, which keeps the map one to one. From 228, moving player 0 to house 2
// first gives 196 (player 2 to house 0), then 198.
int32_t house_assign(int32_t player, int32_t house) {
    if (player < 0 || player > 3 || house < 0 || house > 3) return 0;
    if (!player_id_is_empty(house_record(house) + kHouseOwner)) return 0;
    const int32_t former = house_of_player(player);
    const int32_t other = house_owner_player(house);
    uint8_t map = common_data.save.house_map;
    if (other < 4) map = static_cast<uint8_t>((map & ~(3 << (2 * other))) | (former << (2 * other)));
    map = static_cast<uint8_t>((map & ~(3 << (2 * player))) | (house << (2 * player)));
    common_data.save.house_map = map;
    house_set_owner(house_record(house), player);
    return 1;
}

void house_set_owner(uint8_t* house, int32_t player) {
    if (const uint8_t* record = player_record(player)) player_id_copy(house + kHouseOwner, record);
}

void house_select_current(void) {
    const int32_t player = common_data.rt.player_no;
    common_data.rt.house_record = player > 3 ? nullptr : house_record(house_of_player(player));
}

int32_t house_look_colour(const uint8_t* house) { return house[kHouseLookCurrent] % 12; }

void house_init(int32_t n) {
    n &= 3;
    uint8_t* house = house_record(n);
    // Everything below relies on this clearing: size, order, change and room flags all start at 0.
    std::memset(house, 0, 0x26B0);
    player_id_clear(house + kHouseOwner);
    uint16_t* layer0 = house_room_layer(house, 0, 0);
    if (data != nullptr) {
        std::memcpy(layer0, data->templates[0], 512);
        std::memcpy(house_room_layer(house, 1, 0), data->room_layouts[0], 512);
        std::memcpy(house_room_layer(house, 2, 0), data->room_layouts[1], 512);
    }
    std::memset(reinterpret_cast<uint8_t*>(layer0) + 512, 0, 8);
    mail_clear_all(house + kHouseMailboxAt, kHouseMailboxLetters);
    house[kHouseLookCurrent] = static_cast<uint8_t>(n);
    house[kHouseLookKept] = static_cast<uint8_t>(n);
    house_pest_reset_record(house);
    // Must follow the template copies, which would overwrite these pieces.
    house_place_defaults(n);
    // The four lines with a line break between them, then blanks, all before the figure's takings:
    // the text board's keyboard writes four lines and types after the last one.
    uint8_t* text = house + kHouseTextLines;
    std::memset(text, ' ', kHouseTextBytes);
    uint32_t used = 0;
    for (int32_t line = 0; line < 4; line++) {
        // Counted in used, so the breaks take their share of the text space.
        if (line > 0) text[used++] = 0xCD;
        uint8_t field[128];
        string_get(field, 128, 1898 + line);
        // A long line is cut to the room the breaks still to come leave.
        const uint32_t room = kHouseTextBytes - used - (3 - line);
        const uint32_t length = std::min<uint32_t>(mail_trimmed_length(field, 128, ' '), room);
        std::memcpy(text + used, field, length);
        used += length;
    }
    // Zero equals the snapshot of a freshly cleared record, so a new house counts as unchanged.
    common_data.save.town_dates[kSizeSnapshot - 0x21322 + n] = 0;
    house[kHouseFigure] = 255;
}

void houses_init_all(void) {
    for (int32_t h = 0; h < kHouses; h++) house_init(h);
}

void house_place_defaults(int32_t n) {
    static constexpr uint8_t kSurfaces[4][2] = {{38, 3}, {42, 41}, {5, 55}, {34, 42}};
    uint8_t* house = house_record(n);
    set_item(house_room_layer(house, 0, 0), 4, 1, 0x1E58);
    set_item(house_room_layer(house, 0, 0), 1, 1, 0x30F8);
    set_item(house_room_layer(house, 0, 1), 1, 1, 0x2B00);
    // All three rooms get the same surface pair, chosen by house: house 1 has 42 and 41
    // throughout.
    for (int32_t room = 0; room < 3; room++) {
        uint8_t* tail = house + kHouseRooms + room * kRoomBytes + 4 * kHouseRoomLayerBytes;
        tail[0] = kSurfaces[n & 3][0];
        tail[1] = kSurfaces[n & 3][1];
    }
}

void cottage_room_init(uint8_t* record) {
    std::memset(record, 0, 2248);
    uint16_t* layer = reinterpret_cast<uint16_t*>(record + 8);
    // Copies only non-zero cells, so it depends on the clearing above. The four pieces are set
    // afterwards so that the template cannot replace them.
    house_template_put(layer, 3);
    cottage_pest_reset();
    uint8_t* tail = record + 8 + 4 * kHouseRoomLayerBytes;
    tail[0] = 13;
    tail[1] = 13;
    set_item(layer, 3, 3, 0x1814);
    set_item(layer, 3, 6, 0x1814);
    set_item(layer, 6, 3, 0x1818);
    set_item(layer, 6, 6, 0x1818);
}

// Settles at most one stage per owned house: a finished size order, else the third room, else the
// closing of an order. Each waits until the date differs from the order date, so nothing completes
// on the day it was ordered.
void houses_daily_update(void) {
    const RtcDateTime& now = game_clock().now;
    for (int32_t h = 0; h < kHouses; h++) {
        uint8_t* house = house_record(h);
        if (player_id_is_empty(house + kHouseOwner)) continue;
        if (house[kHouseLookKept] != house[kHouseLookCurrent]) house[kHouseLookCurrent] = house[kHouseLookKept];
        uint16_t year;
        std::memcpy(&year, house + kHouseOrderDate + 2, 2);
        const bool due =
            now.day != house[kHouseOrderDate] || now.month != house[kHouseOrderDate + 1] || now.year != year;
        const uint8_t b = house[kHouseSize];
        // Bits 0-2 hold the current size and bits 3-4 the ordered one. Bit 5 marks a closed order;
        // it falls into o as well, which is why the test below checks it separately.
        const int32_t s = b & 7, o = (b >> 3) & 7;
        if (s != o && !(b & 0x20)) {
            if (!due) continue;
            house[kHouseChange] |= 1;
            house[kHouseLookCurrent] = house[kHouseLookOrdered];
            house[kHouseLookKept] = house[kHouseLookOrdered];
            // Size byte 0x08, size 0 with size 1 ordered, becomes 0x09. Size and order then agree,
            // so this branch is not taken again for the same order.
            house[kHouseSize] = static_cast<uint8_t>((b & ~7) | o);
            house_apply_size_templates(house, o);
        } else if (house[kHouseChange] & 4) {
            if (!due) continue;
            house_add_third_room(h);
            house[kHouseChange] |= 1;
        } else if (house[kHouseChange] & 2) {
            // Drops the ordered size and sets the closed mark: 0x12 becomes 0x22.
            if (due) house[kHouseSize] = static_cast<uint8_t>((b & 0xE7) | 0x20);
        }
    }
    // Runs for all four players, with or without a house. The word is copied out and back because
    // it sits in a byte record.
    for (int32_t p = 0; p < 4; p++) {
        uint8_t* word = player_record(p) + kPrWord2348;
        uint32_t v;
        std::memcpy(&v, word, 4);
        v &= ~kPrHouseLookKeptBit;
        std::memcpy(word, &v, 4);
    }
}

// Bit 3 of the room flags stands for the third room, and house_rate includes that room once it is
// set. Returns 0 if the room is already there.
int32_t house_add_third_room(int32_t house) {
    if (house < 0 || house > 3) return 0;
    uint8_t* flags = house_record(house) + kHouseRoomFlags;
    if (*flags & 8) return 0;
    *flags |= 8;
    return 1;
}

// Swaps the main room's template cells for those of the new size on its first two layers. The old
// ones must go first, or cells found only in the smaller template would remain inside the larger
// room. Size 3 clears and puts the same template, because the main room does not grow then.
void house_apply_size_templates(uint8_t* house, int32_t size) {
    int32_t remove = 2, put = 0;
    switch (size) {
    case 1: remove = 0, put = 1; break;
    case 2: remove = 1, put = 2; break;
    case 3: remove = 2, put = 2; break;
    default: break;
    }
    for (int32_t layer = 0; layer < 2; layer++) {
        house_template_clear(house_room_layer(house, 0, layer), remove);
        house_template_put(house_room_layer(house, 0, layer), put);
    }
}

// Empty template cells leave the layer as it is, so furniture there stays.
void house_template_put(uint16_t* layer, int32_t t) {
    const uint16_t* grid = template_grid(t);
    for (int32_t u = 0; grid != nullptr && u < 256; u++)
        if (grid[u] != 0) layer[u] = grid[u];
}

// Empties a cell wherever the template has one, whatever the layer now holds there.
void house_template_clear(uint16_t* layer, int32_t t) {
    const uint16_t* grid = template_grid(t);
    for (int32_t u = 0; grid != nullptr && u < 256; u++)
        if (grid[u] != 0) layer[u] = 0;
}

int32_t house_snapshot_size(int32_t player) {
    if (player < 0 || player > 3) return 0;
    const int32_t h = house_of_player(player);
    common_data.save.town_dates[kSizeSnapshot - 0x21322 + h] = snapshot_of(house_record(h));
    return 1;
}

uint8_t house_size_snapshot(int32_t house) {
    return common_data.save.town_dates[kSizeSnapshot - 0x21322 + (house & 3)];
}

// Compares with the last house_snapshot_size. An invalid player also gives 0, the same answer as a
// changed house.
int32_t house_size_unchanged(int32_t player) {
    if (player < 0 || player > 3) return 0;
    const int32_t h = house_of_player(player);
    return common_data.save.town_dates[kSizeSnapshot - 0x21322 + h] == snapshot_of(house_record(h));
}

void house_luck_update(int32_t player) {
    // Player 4 has no house to rate, so old results are wiped instead of carried over.
    if (event_player_flag_a() || player == 4) {
        score_total = luck_total = 0;
        town_luck_a = town_luck_b = 0;
        return;
    }
    house_rate(player);
}

void house_rate(int32_t player) {
    int32_t score = 0, luck = 0;
    if (player >= 0 && player <= 3) {
        uint8_t* house = house_record(house_of_player(player));
        const int32_t s = house[kHouseSize] & 7;
        static constexpr int32_t kRoomSize[4] = {6, 8, 10, 10};
        // The size field can reach 7 but the table has four entries, so larger values count as 10.
        rate_room(house, 0, s < 4 ? kRoomSize[s] : 10, &score, &luck);
        if (s == 3) rate_room(house, 1, 8, &score, &luck);
        if (house[kHouseRoomFlags] & 8) rate_room(house, 2, 10, &score, &luck);
    }
    const int32_t capped = std::min(luck, 40);
    score_total = static_cast<int16_t>(score);
    // Luck is capped at 40 and halved, rounding upwards: 7 gives 4, -5 gives -2, and the most
    // possible is 20. Score has no such cap.
    luck_total = static_cast<int16_t>(capped >= 0 ? (capped + 1) / 2 : -(-capped / 2));
    town_luck_b = score_total;
    town_luck_a = luck_total;
}

int16_t house_score(void) { return score_total; }
int16_t house_luck(void) { return luck_total; }

// The cottage catches up for any player number, a house only for players 0-3.
void pests_catch_up(int32_t player) {
    if (player >= 0 && player < 4) {
        uint8_t* house = house_record(house_of_player(player));
        pests_add_days(house + kHousePestLevel, pest_date(house));
    }
    pests_add_days(save_at(kCottagePestLevel), cottage_date());
}

void house_pest_reset(int32_t house) { house_pest_reset_record(house_record(house)); }

// Date and level are reset together; with an old date left in place, the next catch-up would bring
// the pests straight back.
void house_pest_reset_record(uint8_t* house) {
    *pest_date(house) = game_clock().now;
    house[kHousePestLevel] = 0;
}

void houses_pest_reset_all(void) {
    for (int32_t h = 0; h < kHouses; h++) house_pest_reset(h);
}

// Includes a house whose stored identity no longer matches a player.
void houses_pest_reset_unowned(void) {
    for (int32_t h = 0; h < kHouses; h++)
        if (house_find_owner(h) == -1) house_pest_reset(h);
}

void cottage_pest_reset(void) {
    *cottage_date() = game_clock().now;
    *save_at(kCottagePestLevel) = 0;
}

// Renews the date without touching the level, so days already counted by pests_catch_up are not
// added twice. It belongs after that call, since before it the absence would be lost.
void house_pest_date_now(int32_t player) {
    if (player >= 0 && player < 4) *pest_date(house_record(house_of_player(player))) = game_clock().now;
}

void cottage_pest_date_now(int32_t scene) {
    if (scene == kCottageScene) *cottage_date() = game_clock().now;
}

// Leaving the island house, three runtime bytes of its room would go back into its record. Which
// bytes is never said, and no copy of the room's state is held here: its layers, floor, wall,
// state byte, music bytes and songs live in the island record itself and are written there as
// they change. So the store counts its call and does nothing.
void island_house_runtime_store(int32_t) { LEAST_FORM_REACHED(); }
LEAST_FORM_CALL(14, island_house_runtime_store);

// 0 can mean a house without pests or a place that has no pest level.
int32_t pest_level_get(void) {
    const uint8_t* level = played_pest_level();
    return level != nullptr ? *level : 0;
}

int32_t pest_level_raise(int32_t n, int32_t scene) { return pest_level_change(n, scene); }
int32_t pest_level_reduce(int32_t n, int32_t scene) { return pest_level_change(-n, scene); }

// Holds the count within 0-3 and reports whether the sum fitted: adding 2 to 2 stores 3 and
// returns 0.
int32_t pest_counter_add(int32_t n) {
    const int32_t sum = active_pests + n;
    active_pests = static_cast<int16_t>(std::clamp(sum, 0, 3));
    return sum >= 0 && sum <= 3;
}
int32_t pest_counter_get(void) { return active_pests; }
void pest_counter_reset(void) { active_pests = 0; }
