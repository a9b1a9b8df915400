/*
 * Looks for a unit around the player where an item can go, and puts items on the field, the room
 * floor, furniture or the room's surfaces. Field queries and services are reached through one
 * shared table of function pointers, which tag_ground_program_table fills and
 * install_tag_ground_neighbours can replace. A drop takes its options from tag_drop_search_for,
 * gets a unit centre from tag_drop_spot_search and passes that position to a placing function,
 * which turns it back into unit numbers. The search reserves nothing, so a caller dropping several
 * items in one pass has to list the units already given out.
 */
#include "game/m_tag_ground.h"

#include "actor/furniture/ac_room_item.h"
#include "actor/furniture/furniture_manager.h"
#include "actor/room/room_surfaces.h"
#include "bg_item/bg_item_service.h"
#include "game/module_entry_points.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_goods.h"
#include "game/m_player_neighbours.h"
#include "game/m_room.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_furniture.h"
#include "game/svc_player.h"
#include "game/svc_table.h"

#include <cmath>

namespace {

// A unit is 40 wide. The floor matters left of zero: -10 belongs to unit -1, while a plain cast
// would put it in unit 0.
int32_t ground_unit_of(float v) { return static_cast<int32_t>(std::floor(v / 40.0f)); }

// The 16-bit code is widened so that -1, for no such unit, cannot be confused with any item code.
// 0 is an empty unit.
int32_t real_unit_item(int32_t ux, int32_t uz) {
    const uint16_t* at = field_item_ptr_at_unit(ux, uz);
    return at != nullptr ? *at : -1;
}

int32_t real_room_layer_item(int32_t ux, int32_t uz) {
    const uint16_t* at = field_room_layer1_ptr_at_unit(ux, uz);
    return at != nullptr ? *at : -1;
}

// Goods go onto a piece with a top whose upper unit is empty: thrown onto the upper layer at once.
int32_t real_furniture_take_goods(PlayState* play, uint16_t item, int32_t ux, int32_t uz, const Vec3f*) {
    furniture_service_table* furniture = furniture_service();
    room_item_service_table* items = service_table_pointers().room_item_service;
    if (furniture == nullptr || items == nullptr || items->throw_item == nullptr ||
        !furniture->can_place_on_top(ux, uz))
        return 0;
    // Layer argument 1 is the upper layer; room_floor_place passes 0 there. Only a result of
    // exactly 1 counts as thrown.
    return items->throw_item(play, item, ux, uz, 1, 0) == 1 ? 1 : 0;
}

int32_t real_unit_ground(int32_t ux, int32_t uz) {
    const uint32_t* word = field_unit_attr(ux, uz);
    return word != nullptr ? static_cast<int32_t>(bg_word_attr(*word)) : -1;
}

int32_t real_ground_takes_items(int32_t attribute) {
    // A negative attribute is held back because the cast to unsigned would turn -1 into a huge
    // attribute number.
    return attribute >= 0 ? m_collision_bg_attr_item_placeable(static_cast<uint32_t>(attribute)) : 0;
}

int32_t real_flat_height(int32_t ux, int32_t uz) { return field_unit_flat_height(ux, uz); }

// Goes through every actor list and compares units, so an actor blocks only the unit its position
// lies in, however large it is. The player is skipped because the drop happens around them.
// Without a play state the unit counts as free.
int32_t real_free_of_actors(PlayState* play, int32_t ux, int32_t uz) {
    if (play == nullptr) return 1;
    const Actor* player = player_lib_get_actor(play);
    for (const ActorList& list : play->actors.lists)
        for (const Actor* a = list.head; a != nullptr; a = a->next) {
            if (a == player) continue;
            if (ground_unit_of(a->world.pos.x) == ux && ground_unit_of(a->world.pos.z) == uz) return 0;
        }
    return 1;
}

int32_t real_line_free(const Vec3f* from, const Vec3f* to) {
    // The check takes the end point through a writable pointer. The copy keeps the caller's point
    // unchanged, which passes_beside needs since it uses its middle point for two lines.
    Vec3f end = *to;
    return m_collision_bg_line_check(nullptr, from, &end, nullptr, 1) == 0 ? 1 : 0;
}

int32_t real_field_place(PlayState* play, uint16_t item, int32_t ux, int32_t uz) {
    field_item_service_table* s = service_table_pointers().field_item_service;
    if (s == nullptr || s->drop_item_at_unit == nullptr) return 0;
    return s->drop_item_at_unit(play, item, ux, uz, 0) > 0 ? 1 : 0;
}

int32_t real_signboard_touch(PlayState*, const Vec3f* position) { return player_neighbours.signboard_touch(position); }

} // namespace

namespace {

// Puts up a wallpaper or carpet and gives back what the player should hold afterwards: the same
// item when there is no service or the request is refused, 0 when a design was covered, else the
// old item.
uint16_t room_surface_swap(bool wall, uint16_t item) {
    home_room_service_table* t = service_table_pointers().home_room_service;
    if (t == nullptr) return item;
    // This has to be read before the request, because afterwards the surface already carries the
    // new item.
    const bool design = wall ? room_wall_is_design() : room_floor_is_design();
    const uint16_t old = wall ? t->request_wall_item(item) : t->request_floor_item(item);
    if (old == 0) return item;
    return design ? 0 : old;
}

} // namespace

// The table starts out zeroed and every member is then set. A member added to the struct needs its
// line here as well, or it stays null.
TagGroundNeighbours tag_ground_program_table(void) {
    TagGroundNeighbours s{};
    s.player = [](PlayState* play) -> const Actor* { return play != nullptr ? player_lib_get_actor(play) : nullptr; };
    s.unit_item = real_unit_item;
    s.unit_ground = real_unit_ground;
    s.ground_takes_items = real_ground_takes_items;
    s.unit_flat_height = real_flat_height;
    s.unit_free_of_actors = real_free_of_actors;
    s.line_free = real_line_free;
    s.field_place = real_field_place;
    // Goods thrown onto the floor, the n-th of a batch n frames later; a throw that finds no free
    // record is refused like a taken unit, so the goods stay in the pockets.
    s.room_floor_place = [](PlayState* play, uint16_t item, int32_t ux, int32_t uz, int32_t stack, int32_t) -> int32_t {
        room_item_service_table* t = service_table_pointers().room_item_service;
        if (t == nullptr || t->throw_item == nullptr) return -1;
        // Refusal is -1 here, not 0 as in furniture_take_goods and field_place, and
        // tag_place_room_item tests for that value.
        return t->throw_item(play, item, ux, uz, 0, stack) == 1 ? 1 : -1;
    };
    s.furniture_take_goods = real_furniture_take_goods;
    s.room_layer_item = real_room_layer_item;
    s.signboard_touch = real_signboard_touch;
    // The player house's surface service. A refused wallpaper or carpet comes back as itself,
    // and one taken off a pattern design gives nothing back.
    s.room_surface_present = []() -> int32_t { return service_table_pointers().home_room_service != nullptr ? 1 : 0; };
    s.room_wall_swap = [](uint16_t item) -> uint16_t { return room_surface_swap(true, item); };
    s.room_floor_swap = [](uint16_t item) -> uint16_t { return room_surface_swap(false, item); };
    // The design number counts from 0 and is shifted to the service's own range. With no service
    // the result is 0, the same as when nothing is given back; room_surface_present tells the two
    // apart.
    s.room_wall_design = [](int32_t design, int32_t mode) -> uint16_t {
        home_room_service_table* t = service_table_pointers().home_room_service;
        return t != nullptr ? t->request_wall_design(kWallDesignFirst + design, mode) : 0;
    };
    s.room_floor_design = [](int32_t design, int32_t mode) -> uint16_t {
        home_room_service_table* t = service_table_pointers().home_room_service;
        return t != nullptr ? t->request_floor_design(kFloorDesignFirst + design, mode) : 0;
    };
    // The furniture form of goods is the catalogue's conversion.
    s.item_room_form = catalog_to_item_code;
    return s;
}
TagGroundNeighbours& tag_ground_neighbours(void) {
    return service_table<TagGroundNeighbours, tag_ground_program_table>();
}
// Replaces the whole table by copy. The functions below call its members without a null test, so a
// replacement has to fill in every member they use.
void install_tag_ground_neighbours(const TagGroundNeighbours& table) { tag_ground_neighbours() = table; }

namespace {

// Unit steps of the eight directions in x and z: 0 (0, 1), 1 (1, 1), 2 (1, 0) ... 7 (-1, 1).
constexpr int32_t kStep[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
// Offsets added to the facing sector, in the order the directions are tried. The first five are
// ahead, one step to one side, two to the other, three to the first side, and straight behind.
constexpr int32_t kOrder[8] = {0, 1, -2, 3, 4, -3, 2, -1};

// With taken_count 0 the loop never runs, so the list pointer may be null.
bool taken_by_pass(const TagDropSearch& s, int32_t ux, int32_t uz) {
    for (int32_t i = 0; i < s.taken_count; ++i)
        if (s.taken[i][0] == ux && s.taken[i][1] == uz) return true;
    return false;
}

bool ground_passes(const TagGroundNeighbours& n, const TagDropSearch& s, int32_t ux, int32_t uz) {
    const int32_t ground = n.unit_ground(ux, uz);
    if (ground < 0) return false;
    // Any mode other than kDropGroundAny falls under the rule for ground that takes items.
    return s.mode == kDropGroundAny ? ground != 63 : n.ground_takes_items(ground) != 0;
}

// A nonzero unit item rules out both an occupied unit and one outside the field, which reads -1.
// The strict form also wants no other actor there and the same flat height on all eight units
// around.
bool candidate(PlayState* play, const TagGroundNeighbours& n, const TagDropSearch& s, int32_t ux, int32_t uz) {
    if (n.unit_item(ux, uz) != 0 || taken_by_pass(s, ux, uz) || !ground_passes(n, s, ux, uz)) return false;
    if (!s.strict) return true;
    if (!n.unit_free_of_actors(play, ux, uz)) return false;
    const int32_t height = n.unit_flat_height(ux, uz);
    for (const auto& d : kStep)
        if (n.unit_flat_height(ux + d[0], uz + d[1]) != height) return false;
    return true;
}

// The inverse of ground_unit_of: unit 3 gives 140, and 140 / 40 rounds down to 3 again.
Vec3f unit_centre(int32_t ux, int32_t uz, float y) {
    return Vec3f{static_cast<float>(ux * 40 + 20), y, static_cast<float>(uz * 40 + 20)};
}

// A diagonal step through the orthogonal unit of direction d: the unit holds no blocking item and
// the line from the player to it and on to the candidate is free.
bool passes_beside(const TagGroundNeighbours& n, const Vec3f& from, int32_t ux, int32_t uz, int32_t d,
                   const Vec3f& target) {
    const int32_t sx = ux + kStep[d][0], sz = uz + kStep[d][1];
    const int32_t item = n.unit_item(sx, sz);
    // Only positive codes are looked up. 0 is empty, and -1 would become 0xFFFF in the cast.
    if (item > 0 && tag_item_blocks_diagonal(static_cast<uint16_t>(item))) return false;
    const Vec3f beside = unit_centre(sx, sz, from.y);
    return n.line_free(&from, &beside) && n.line_free(&beside, &target);
}

} // namespace

// Facing 0 lies in the middle of sector 0, which runs from -4095 to 4096; 4097 starts sector 1. A
// facing of 16384 gives (16384 + 4095) >> 13 = 2, and the order becomes 2, 3, 0, 5, 6, 7, 4, 1.
// The added 8 keeps the sum positive before the mask wraps it.
void tag_drop_direction_order(int16_t facing, int32_t order[8]) {
    const int32_t sector = static_cast<uint16_t>(facing + 4095) >> 13;
    for (int32_t i = 0; i < 8; ++i) order[i] = (sector + kOrder[i] + 8) & 7;
}

// The ranges include both ends, so 105 stands alone, and codes in the gaps such as 2053 do not
// block.
bool tag_item_blocks_diagonal(uint16_t item) {
    static constexpr uint16_t kRanges[][2] = {
        {1, 4},       {17, 41},     {93, 97},     {105, 105},   {112, 130},   {2049, 2052},
        {2054, 2060}, {2062, 2068}, {2070, 2076}, {2078, 2084}, {2086, 2092}, {2094, 2097},
        {2099, 2102}, {2104, 2107}, {2128, 2131}, {2133, 2139}, {2142, 2145}, {2148, 2152},
    };
    for (const auto& r : kRanges)
        if (item >= r[0] && item <= r[1]) return true;
    return false;
}

// Tries the player's own unit unless skip_own is set, then the neighbours in facing order, and
// takes the first that is both reachable and a candidate. out is written only on success. The
// height given is the player's, not that of the ground found.
bool tag_drop_spot_search(PlayState* play, const TagDropSearch& search, Vec3f* out) {
    const TagGroundNeighbours& n = tag_ground_neighbours();
    const Actor* player = n.player(play);
    if (player == nullptr) return false;
    Vec3f start = player->world.pos;
    // Lines are drawn from the centre of the player's unit, not from where they stand in it. At x
    // 130 the unit is 3 and the line starts at 140.
    start.x = static_cast<float>(ground_unit_of(start.x) * 40 + 20);
    start.z = static_cast<float>(ground_unit_of(start.z) * 40 + 20);
    const int32_t ux = ground_unit_of(start.x), uz = ground_unit_of(start.z);
    if (!search.skip_own && candidate(play, n, search, ux, uz)) {
        *out = start;
        return true;
    }
    int32_t order[8];
    tag_drop_direction_order(player->shape_angle.y, order);
    const int32_t tries = search.five_only ? 5 : 8;
    for (int32_t i = 0; i < tries; ++i) {
        const int32_t d = order[i];
        const int32_t cx = ux + kStep[d][0], cz = uz + kStep[d][1];
        const Vec3f target = unit_centre(cx, cz, start.y);
        bool reachable;
        // Odd directions are diagonal. Their two orthogonal neighbours are d - 1 and d + 1,
        // wrapped to 0-7, so direction 7 goes by way of 6 or 0. One open side is enough.
        if (d & 1)
            reachable = passes_beside(n, start, ux, uz, (d + 7) & 7, target) ||
                        passes_beside(n, start, ux, uz, (d + 1) & 7, target);
        else
            reachable = n.line_free(&start, &target) != 0;
        if (reachable && candidate(play, n, search, cx, cz)) {
            *out = target;
            return true;
        }
    }
    return false;
}

// The zeroed struct has no taken units. A caller that places several items in one pass has to add
// its own list and count.
TagDropSearch tag_drop_search_for(uint16_t item, int32_t mode) {
    const bool sign = item == 0x251E;
    TagDropSearch s{};
    s.mode = mode;
    s.skip_own = sign ? 1 : 0;
    s.strict = sign ? 1 : 0;
    s.five_only = sign ? 1 : 0;
    return s;
}

// The position is reduced to its unit, so any point within the unit gives the same result. The
// sign is the exception: its exact position goes to the signboard.
int32_t tag_place_field_item(PlayState* play, uint16_t item, const Vec3f* position) {
    const TagGroundNeighbours& n = tag_ground_neighbours();
    // A sign the signboard refuses stays where it was.
    if (item == 0x251E) return n.signboard_touch(play, position) != 0 ? 1 : 0;
    return n.field_place(play, item, ground_unit_of(position->x), ground_unit_of(position->z));
}

int32_t tag_place_room_item(PlayState* play, uint16_t item, const Vec3f* position, int32_t stack) {
    return tag_ground_neighbours().room_floor_place(play, item, ground_unit_of(position->x),
                                                    ground_unit_of(position->z), stack, 0) != -1
               ? 1
               : 0;
}

// Here 0 means success, unlike the two functions above, where 0 is a refusal. A value of 0 or more
// from furniture_place_in_front is handed on to the queue together with the placement it filled
// in.
int32_t tag_place_furniture(PlayState* play, uint16_t item) {
    FurniturePlacement at{};
    const int32_t value = furniture_place_in_front(play, item, &at);
    if (value == -1) return 9;
    if (value < 0) return 10;
    furniture_queue_place(play, item, value, &at);
    return 0;
}

// Outside a special area nothing is refused, whatever the shop sells.
bool tag_shop_item_refused_here(uint16_t item) {
    return field_is_special_area() && (shop_sells_item(item, 0, 17) || shop_sells_item(item, 0, 15));
}
