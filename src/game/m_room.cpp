/*
 * Answers questions about the indoor scene being shown and loads what it needs: floor and wall
 * surfaces, room flags, furniture footprints, item code conversion and lights. Most functions
 * start from the current scene number and field id, which lead to a house and room and so to a
 * room record in the save data. Surfaces are written to buffers the caller owns, then bound to
 * graphics segments. The light bits, melody notes and debug choice share one record, while the
 * furniture tables are reached through pointers that may be null.
 */
#include "game/m_room.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/module_entry_points.h"
#include "game/m_npc_island.h"
#include "game/m_house.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/player_records.h"
#include "game/play.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "game/svc_furniture.h"
#include "game/svc_menus.h"

#include "framework/log/log.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

RoomLightRecord g_lights{};
// Borrowed pointers set by ftr_install_tables. Null is allowed and makes the lookups return their
// fallback values.
const uint8_t* g_classes = nullptr;
const uint8_t* g_links = nullptr;

int32_t scene() { return static_cast<int32_t>(common_data.save.header.scene); }

// The current house room record (scene 47 the cottage's); null without one.
uint8_t* current_room() {
    // Scene 47 must be handled first, because field_house_room also reports room 0 for it and
    // would lead to a house record.
    if (scene() == 47) return field_cottage_room_record();
    const int32_t r = field_house_room();
    if (r < 0) return nullptr;
    return field_house_room_record(room_house_no(), r);
}

bool is_night() {
    const int32_t t = game_clock().day_seconds;
    // Night runs from 18:00 (64800 seconds) until just before 5:00 (18000 seconds).
    return t < 18000 || t >= 64800;
}

void swap_palette(uint8_t* p) {
    // Swaps the two bytes of each of the 16 colours.
    for (int i = 0; i < 16; i++) std::swap(p[2 * i], p[2 * i + 1]);
}

// Surface n of a disc resource of back-to-back surfaces of `bytes` each, its palette swapped. Only
// a surface the resource holds whole is read; past its end the buffer is cleared instead, said
// once for each size the resource is met with.
void copy_surface(uint8_t* destination, int32_t resource, const char* what, int32_t n, uint32_t bytes,
                  uint32_t* said_for_size) {
    const uint32_t size = data_resource_size(resource);
    // The 64-bit product cannot wrap, so a large n cannot slip past the test. Surface n needs n +
    // 1 whole surfaces in the resource.
    if ((static_cast<uint64_t>(n) + 1) * bytes > size) {
        // Storing size + 1 leaves 0 to mean that nothing was reported yet, so even an empty
        // resource gets its one message.
        if (*said_for_size != size + 1) {
            *said_for_size = size + 1;
            nimbrel::log::log("hmts::data", nimbrel::log::Level::warning,
                              "The disc's {} resource {} holds {} bytes, too few for {} {} ({} bytes each); it is "
                              "not loaded",
                              what, resource, size, what, n, bytes);
        }
        std::memset(destination, 0, bytes);
        return;
    }
    engine_services().QC_QKRAram_copyToMain(data_resource_aram(resource) + static_cast<uint32_t>(n) * bytes,
                                            destination, bytes);
    // The palette sits at the front of the surface, so the start of the buffer is what gets
    // swapped.
    swap_palette(destination);
}

uint32_t g_floor_said = 0, g_wall_said = 0;

const uint8_t* owner_design(int32_t n) {
    int32_t owner = house_find_owner(room_house_no());
    // A house without a valid owner shows the designs of player 0, which keeps the array index in
    // range.
    if (owner < 0 || owner > 3) owner = 0;
    return common_data.save.players[owner] + kPrDesigns + n * 544;
}

} // namespace

// The low two bits of a field id in the 0x6000 group are the house: 0x6002 gives 2. Any other id
// gives house 0, so callers that need a real house must check the group themselves.
int32_t room_house_no(void) {
    const uint16_t id = field_current_id();
    return (id & 0xF000) == 0x6000 ? (id & 3) : 0;
}

int32_t field_house_room_of_scene(int32_t s) {
    switch (s) {
    case 20:
    case 21:
    case 22:
    case 40:
    case 47: return 0;
    case 41: return 1;
    case 42:
    case 43:
    case 44:
    case 45: return 2;
    default: return -1;
    }
}

int32_t field_house_room(void) { return field_house_room_of_scene(scene()); }

int32_t room_floor_of_scene(void) {
    const int32_t s = scene();
    switch (s) {
    case 6:
    case 48: return npc_visit_floor();
    case 9: return 67;
    case 12: return 74;
    case 14: return 71;
    case 17: return 72;
    case 18: return 73;
    case 20:
    case 21:
    case 22:
    case 40:
    case 41: {
        const uint8_t* room = current_room();
        if (room == nullptr) return 0;
        const uint8_t f = room[2208];
        // Floors up to 85 are returned as stored. The player designs 87 to 94 all answer 83, and
        // anything else falls back to 0.
        if (f <= 85) return f;
        return f >= 87 && f <= 94 ? 83 : 0;
    }
    case 23: return 68;
    case 24: return 69;
    case 25:
    case 29: return 70;
    case 31: return 75;
    case 35: return 76;
    case 36: return 78;
    case 37: return 77;
    case 38: return 79;
    case 39: return 80;
    case 42:
    case 43:
    case 44:
    case 45: return 82;
    case 46: return 81;
    case 47: return field_cottage_room_record()[2208];
    case 50: return 84;
    case 51: return 85;
    default: return -1;
    }
}

// A missing room gives -1 here, whereas room_floor_of_scene gives 0. Player designs are returned
// as their stored numbers, without mapping.
int32_t room_wall_of_scene(void) {
    const int32_t s = scene();
    if (s == 6 || s == 48) return npc_visit_wall();
    if (s == 47) return field_cottage_room_record()[2209];
    if ((s >= 20 && s <= 22) || s == 40 || s == 41) {
        const uint8_t* room = current_room();
        return room != nullptr ? room[2209] : -1;
    }
    return -1;
}

// Eight numbers stand for the owner's designs: 87 to 94 for floors and 72 to 79 for walls.
bool room_floor_is_design(void) {
    const uint8_t* room = current_room();
    return room != nullptr && room[2208] >= 87 && room[2208] <= 94;
}

bool room_wall_is_design(void) {
    const uint8_t* room = current_room();
    return room != nullptr && room[2209] >= 72 && room[2209] <= 79;
}

uint8_t* room_state_byte(void) {
    if (scene() == 47) return field_cottage_room_record() + 2212;
    // Without this test room_house_no would fall back to 0, and the flags of house 0 could be read
    // or changed from an unrelated field.
    if ((field_current_id() & 0xF000) != 0x6000) return nullptr;
    uint8_t* room = current_room();
    return room != nullptr ? room + 2212 : nullptr;
}

int32_t room_floor_flag(void) {
    const uint8_t* b = room_state_byte();
    return b != nullptr ? (*b >> 1) & 1 : 0;
}

int32_t room_wall_flag(void) {
    const uint8_t* b = room_state_byte();
    return b != nullptr ? *b & 1 : 0;
}

// Bit 1 belongs to the floor and bit 0 to the wall; each setter keeps the other bits. Without a
// room, setting does nothing and reading gives 0.
void room_set_floor_flag(int32_t v) {
    if (uint8_t* b = room_state_byte()) *b = static_cast<uint8_t>((*b & ~2) | (v ? 2 : 0));
}

void room_set_wall_flag(int32_t v) {
    if (uint8_t* b = room_state_byte()) *b = static_cast<uint8_t>((*b & ~1) | (v ? 1 : 0));
}

// The house comes from the field id passed in, but the scene is the current one. Bit 3 of the
// house's byte 0x24 selects the alternative model in scenes 21, 22 and 40; unlisted scenes return
// the given model.
uint16_t room_house_model(uint16_t field_id, uint16_t model) {
    const int32_t h = field_id & 3;
    const bool third = (common_data.save.houses[h][0x24] & 8) != 0;
    switch (scene()) {
    case 21: return third ? 286 : 260;
    case 22: return third ? 287 : 242;
    case 40: return third ? 288 : 283;
    case 41: return 284;
    case 42:
    case 43:
    case 44:
    case 45: return 289;
    default: return model;
    }
}

bool room_house_has_owner(int32_t house) {
    // The range test guards the array, so an out-of-range house number simply has no owner.
    return house >= 0 && house < 4 && !player_id_is_empty(common_data.save.houses[house]);
}

// Each listed scene has its own z limit, and a position exactly on the limit is not past it.
bool room_pos_past_floor(const Vec3f* p) {
    switch (scene()) {
    case 20: return p->z > 200.0f;
    case 21:
    case 41: return p->z > 280.0f;
    case 22:
    case 40:
    case 42:
    case 43:
    case 44:
    case 45: return p->z > 360.0f;
    default: return false;
    }
}

bool room_camera_offset(Vec3f* out) {
    if (scene() != 35) return false;
    *out = {80.0f, 40.0f, 0.0f};
    return true;
}

void room_set_floor(uint8_t* destination, int32_t n) {
    if (destination == nullptr) return;
    // Numbers that are neither a disc surface nor a design become floor 0, so n - 87 below stays
    // between 0 and 7.
    if ((n >= 71 && n <= 86) || n > 94 || n < 0) n = 0;
    if (n >= 87) {
        const uint8_t* design = owner_design(n - 87);
        design_copy_palette(destination, design);
        // The one design texture is repeated in all four texture places of the floor; a wall has
        // two.
        for (int q = 0; q < 4; q++) design_copy_texture(destination + 32 + 2048 * q, design);
        return;
    }
    copy_surface(destination, 29, "floor", n, kRoomFloorBytes, &g_floor_said);
}

void room_set_wall(uint8_t* destination, int32_t n) {
    if (destination == nullptr) return;
    // Wall 71 and numbers outside 0 to 79 become wall 0. Disc walls end at 70 and designs start at
    // 72.
    if (n < 0 || n == 71 || n > 79) n = 0;
    if (n >= 72) {
        const uint8_t* design = owner_design(n - 72);
        design_copy_palette(destination, design);
        for (int q = 0; q < 2; q++) design_copy_texture(destination + 32 + 2048 * q, design);
        return;
    }
    copy_surface(destination, 30, "wall", n, kRoomWallBytes, &g_wall_said);
}

namespace {
// The textures of a surface buffer through segments 8 on, then its palette.
void surface_segments(const uint8_t* buffer, int32_t textures, GfxCommand* out) {
    // The palette comes first in the buffer but takes the last segment. The output needs room for
    // one command more than there are textures.
    for (int32_t i = 0; i < textures; i++)
        out[i] = gfx_segment(static_cast<uint32_t>(8 + i), buffer + kRoomPaletteBytes + kRoomTextureBytes * i,
                             kRoomTextureBytes, GfxShows::data);
    out[textures] = gfx_segment(static_cast<uint32_t>(8 + textures), buffer, kRoomPaletteBytes, GfxShows::data);
}
} // namespace

void room_floor_segments(const uint8_t* floor, GfxCommand out[kRoomFloorSegments]) {
    surface_segments(floor, kRoomFloorSegments - 1, out);
}

void room_wall_segments(const uint8_t* wall, GfxCommand out[kRoomWallSegments]) {
    surface_segments(wall, kRoomWallSegments - 1, out);
}

// Each piece owns four consecutive codes, one per direction. From index 1024 on the base changes
// so that codes continue at 0x3000: index 1107 gives 0x2000 + 4428 = 0x314C.
uint16_t ftr_index_to_item(int32_t index, int32_t direction) {
    if (index < 0) return 0x1000;
    const int32_t base = index < 1024 ? 0x1000 : 0x2000;
    return static_cast<uint16_t>(base + 4 * index + (direction & 3));
}

// Drops the direction bits: 0x1000 gives 0 and 0x3000 gives 1024. Other codes also give 0, the
// index of the first piece, so check that a code is furniture before relying on it.
int32_t ftr_item_to_index(uint16_t code) {
    switch (code >> 12) {
    case 1: return code / 4 - 1024;
    case 3: return code / 4 - 2048;
    default: return 0;
    }
}

namespace {
bool is_furniture(uint16_t code) { return (code >> 12) == 1 || (code >> 12) == 3; }
} // namespace

int32_t ftr_size_class(uint16_t code) {
    if (!is_furniture(code)) return 0;
    const int32_t c = furniture_item_size_class(code);
    return c < 0 ? 0 : c;
}

// Fills all four entries of out, marking the covered cells as used, and returns the size class; 3
// means the code is not furniture. Cells may lie outside the room, so callers must test their
// bounds.
int32_t furniture_item_cells(uint16_t code, int32_t ux, int32_t uz, FurnitureCell* out) {
    for (int i = 0; i < 4; i++) out[i] = {0, 0, 0};
    if (!is_furniture(code)) return 3;
    const int32_t size = ftr_size_class(code);
    // Offset of the second cell of a two-cell piece for each direction; direction 0 extends to x +
    // 1 and direction 1 to z - 1.
    static constexpr int8_t kSecond[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    out[0] = {1, ux, uz};
    if (size == 1) {
        const int32_t d = code & 3;
        out[1] = {1, ux + kSecond[d][0], uz + kSecond[d][1]};
    } else if (size == 2) {
        out[1] = {1, ux + 1, uz};
        out[2] = {1, ux + 1, uz + 1};
        out[3] = {1, ux, uz + 1};
    }
    return size;
}

// Turns a 16 by 16 item layer into one where every covered cell holds the item's code. Unit 37 is
// x 5, z 2. Where pieces overlap, the one later in the scan wins.
void ftr_occupancy_layer(uint16_t* destination, const uint16_t* items) {
    std::memset(destination, 0, 512);
    for (int32_t u = 0; u < 256; u++) {
        FurnitureCell cells[4];
        if (furniture_item_cells(items[u], u & 15, u >> 4, cells) == 3) continue;
        for (const FurnitureCell& c : cells)
            if (c.used && c.x >= 0 && c.x < 16 && c.z >= 0 && c.z < 16) destination[c.x + 16 * c.z] = items[u];
    }
}

// Only the pointers are kept, so the tables must outlive their use, and each non-null table must
// have 1266 entries.
void ftr_install_tables(const uint8_t* classes, const uint8_t* links) {
    g_classes = classes;
    g_links = links;
}

namespace {

uint8_t g_ftr_file_classes[1266];
uint8_t g_ftr_file_links[1266];

void ftr_file_tables_loaded() {
    // Called for each of the two tables, so both are examined every time. If either holds data,
    // both pointers are replaced, with null for the empty one. If neither does, only pointers into
    // these buffers are dropped, and tables installed from elsewhere stay.
    const bool classes = !game_data_empty(g_ftr_file_classes), links = !game_data_empty(g_ftr_file_links);
    if (classes || links)
        ftr_install_tables(classes ? g_ftr_file_classes : nullptr, links ? g_ftr_file_links : nullptr);
    else if (g_classes == g_ftr_file_classes || g_links == g_ftr_file_links)
        ftr_install_tables(g_classes == g_ftr_file_classes ? nullptr : g_classes,
                           g_links == g_ftr_file_links ? nullptr : g_links);
}

} // namespace

void ftr_data_tables(void) {
    data_table("ftr_classes", "u8", g_ftr_file_classes, ftr_file_tables_loaded);
    data_table("ftr_links", "u8", g_ftr_file_links, ftr_file_tables_loaded);
}

int32_t ftr_index_class(int32_t index) {
    // 16 is the answer for an index out of range or a missing table.
    if (index < 0 || index > 1265 || g_classes == nullptr) return 16;
    return g_classes[index];
}

int32_t ftr_linked_index(int32_t index, int32_t n) {
    if (index < 0 || index > 1265 || n < 0 || n > 1 || g_links == nullptr) return -1;
    // Row 0 means no linked pieces; rows 1 to 4 name two each. A larger type is also answered with
    // -1.
    static constexpr int16_t kLinked[5][2] = {{-1, -1}, {1055, 1058}, {1056, 1059}, {1057, 1065}, {1040, 114}};
    const uint8_t type = g_links[index];
    return type <= 4 ? kLinked[type][n] : -1;
}

const uint8_t* ftr_class_table(void) { return g_classes; }

// Four direction codes fold into one catalog code, so the direction is lost: 0x17B0 gives 0x2401.
// Codes outside the groups are returned unchanged.
uint16_t item_to_catalog_code(uint16_t code) {
    if (code >= 0x17AC && code <= 0x1BA7) return static_cast<uint16_t>(0x2400 + (code - 0x17AC) / 4);
    if (code >= 0x1BC8 && code <= 0x1C67) return static_cast<uint16_t>(0x2D00 + (code - 0x1BC8) / 4);
    if (code >= 0x1C68 && code <= 0x1D07) return static_cast<uint16_t>(0x2300 + (code - 0x1C68) / 4);
    if (code >= 0x1D08 && code <= 0x1D87) return static_cast<uint16_t>(0x2204 + (code - 0x1D08) / 4);
    if (is_furniture(code)) {
        const int32_t i = ftr_item_to_index(code);
        // Tested by index because this group straddles the gap in the codes: index 1023 starts at
        // 0x1FFC and index 1024 at 0x3000.
        if (i >= 1020 && i <= 1027) return static_cast<uint16_t>(0x2244 + (i - 1020));
    }
    if (code >= 0x30FC && code <= 0x313B) return static_cast<uint16_t>(0x2B00 + (((code - 0x30FC) / 4) & 15));
    if (is_furniture(code)) {
        const int32_t i = ftr_item_to_index(code);
        if (i >= 1107 && i <= 1114) return static_cast<uint16_t>(0x2254 + (i - 1107));
        if (i >= 1115 && i <= 1122) return static_cast<uint16_t>(0x224C + (i - 1115));
        if (i >= 1103 && i <= 1106) return static_cast<uint16_t>(0x2239 + (i - 1103));
        if (i >= 1123 && i <= 1126) return static_cast<uint16_t>(0x2200 + (i - 1123));
    }
    return code;
}

// Items come back with direction 0, whatever direction they had before.
uint16_t catalog_to_item_code(uint16_t g, int32_t keep) {
    if (g >= 0x2400 && g <= 0x24FE) return static_cast<uint16_t>(0x17AC + 4 * (g - 0x2400));
    if (g >= 0x2D00 && g <= 0x2D27) return static_cast<uint16_t>(0x1BC8 + 4 * (g - 0x2D00));
    if (g >= 0x2300 && g <= 0x2328) return static_cast<uint16_t>(0x1C68 + 4 * (g - 0x2300));
    if (g >= 0x2204 && g <= 0x222B) return static_cast<uint16_t>(0x1D08 + 4 * (g - 0x2204));
    if (g >= 0x2244 && g <= 0x224B) return ftr_index_to_item(1020 + (g - 0x2244), 0);
    // With keep set, the groups below are left as catalog codes; those above are converted in
    // either case.
    if (keep) return g;
    if (g >= 0x2B00 && g <= 0x2B0F) return static_cast<uint16_t>(0x30FC + 4 * (g - 0x2B00));
    if (g >= 0x2254 && g <= 0x225B) return ftr_index_to_item(1107 + (g - 0x2254), 0);
    if (g >= 0x224C && g <= 0x2253) return ftr_index_to_item(1115 + (g - 0x224C), 0);
    if (g >= 0x2239 && g <= 0x223C) return ftr_index_to_item(1103 + (g - 0x2239), 0);
    if (g >= 0x2200 && g <= 0x2203) return ftr_index_to_item(1123 + (g - 0x2200), 0);
    // Seven codes share one item, so this step cannot be undone by item_to_catalog_code.
    if (g >= 0x223D && g <= 0x2243) return 0x3190;
    return g;
}

int32_t room_light_is_on(int32_t n) {
    // Numbers above 12 read as lit and negative ones as dark, while the switching functions reject
    // both and return 0.
    if (n > 12) return 1;
    if (n < 0) return 0;
    return (g_lights.bits >> n) & 1;
}

int32_t room_light_off(int32_t n) {
    if (n < 0 || n > 12) return 0;
    g_lights.bits &= ~(1u << n);
    return 1;
}

int32_t room_light_on(int32_t n) {
    if (n < 0 || n > 12) return 0;
    g_lights.bits |= 1u << n;
    return 1;
}

int32_t room_light_index(void) {
    switch (scene()) {
    case 6:
    case 48: return 10;
    case 47: return 8;
    case 50: return 11;
    case 51: return 12;
    default: break;
    }
    const uint16_t id = field_current_id();
    if ((id & 0xF000) != 0x6000) return -1;
    // Each house has two lights: the odd one for room 2, the even one shared by rooms 0 and 1.
    // House 2 uses 4 and 5. The -1 above is rejected by the switching functions, so places without
    // a light are unaffected.
    return 2 * (id & 3) + (field_house_room() == 2 ? 1 : 0);
}

int32_t room_current_light_off(void) { return room_light_off(room_light_index()); }
int32_t room_current_light_on(void) { return room_light_on(room_light_index()); }

int32_t room_current_light_default(void) {
    // Lights 0 to 8 start on and 9 to 12 off; a scene without a light also gives 0.
    static constexpr uint8_t kDefault[13] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    const int32_t n = room_light_index();
    return n >= 0 && n <= 12 ? kDefault[n] : 0;
}

int32_t room_lights_init(int32_t mode) {
    if (mode < 0 || mode > 3) return 0;
    // All lights are cleared before the time is checked, so by day a valid mode leaves everything
    // dark and still returns 1.
    g_lights.bits = 0;
    if (!is_night()) return 1;
    // Mode 0 lights the even light of every house, owned or not. The other modes light only owned
    // houses, and mode 3 leaves out the current player's own.
    if (mode == 0) {
        g_lights.bits = (1u << 0) | (1u << 2) | (1u << 4) | (1u << 6);
        return 1;
    }
    const uint8_t p = common_data.rt.player_no;
    // The map packs two bits per player: with 0x1B, player 0 has house 3 and player 1 has house 2.
    // For a player number of 4 or more, -1 matches no house, so none is left out.
    const int32_t own = p < 4 ? (common_data.save.house_map >> (2 * p)) & 3 : -1;
    for (int32_t h = 0; h < 4; h++)
        if (room_house_has_owner(h) && !(mode == 3 && h == own)) g_lights.bits |= 1u << (2 * h);
    return 1;
}

void room_cottage_light_by_time(void) {
    if (is_night())
        room_light_on(8);
    else
        room_light_off(8);
}

void room_unpack_town_melody(void) { score_unpack_melody(g_lights.notes, common_data.save.town_melody); }

// Hands out the live record, so writes through the pointer change the lights seen by all functions
// here.
RoomLightRecord* room_light_record(void) { return &g_lights; }

namespace {

uint16_t console_game_item() {
    const int32_t n = g_lights.debug_number;
    // Numbers 0 to 19 map to furniture indexes 874 to 893, and 20 to the separate index 1007.
    return ftr_index_to_item(n == 20 ? 1007 : 874 + n, 0);
}

} // namespace

void room_debug_print_console_game(gfxprint* printer) {
    if (play_running != nullptr && (play_running->state.pads[0].on.buttons & 0x1000)) g_lights.debug_number++;
    // Wraps at both ends and must run before the item is looked up, which expects a number from 0
    // to 20.
    if (g_lights.debug_number < 0) g_lights.debug_number = 20;
    if (g_lights.debug_number > 20) g_lights.debug_number = 0;
    // The extra byte stays zero and ends the text after a full 16-character name.
    uint8_t name[17] = {};
    item_name_get(name, console_game_item());
    gfxprint_set_rgba(printer, 200, 200, 250, 255);
    gfxprint_move_to_cell(printer, 3, 26);
    gfxprint_format(printer, "%.16s %d", reinterpret_cast<const char*>(name), g_lights.debug_number);
}

void room_debug_place_console_game(void) {
    if (play_running == nullptr || !(play_running->state.pads[0].on.buttons & 0x2000)) return;
    if (!furniture_table_present()) return;
    const uint16_t item = console_game_item();
    FurniturePlacement at{};
    const int32_t value = furniture_place_in_front(play_running, item, &at);
    // A negative value means no place was found; nothing is queued then.
    if (value >= 0) furniture_queue_place(play_running, item, value, &at);
}
