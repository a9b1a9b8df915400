// Where the item tags' actions put things: the ground drop search around the player, placing on
// the town field, the room floor and furniture, and the room's wall and floor. The neighbours it
// reaches (field queries, the field item layer, the signboard, the room's services) go through one
// table; the program's table holds their calls.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

struct PlayState;

struct Actor;

struct TagGroundNeighbours {
    // The player actor the search starts from (null: none).
    const Actor* (*player)(PlayState* play);
    // The item code on a unit (-1 outside the field) and its ground attribute (0-63, -1 none).
    int32_t (*unit_item)(int32_t ux, int32_t uz);
    int32_t (*unit_ground)(int32_t ux, int32_t uz);
    // Whether items may lie on a ground attribute.
    int32_t (*ground_takes_items)(int32_t attribute);
    // The flat height of a unit; whether no actor but the player stands within a unit.
    int32_t (*unit_flat_height)(int32_t ux, int32_t uz);
    int32_t (*unit_free_of_actors)(PlayState* play, int32_t ux, int32_t uz);
    // Whether the background leaves the straight line between two points free.
    int32_t (*line_free)(const Vec3f* from, const Vec3f* to);
    // The field item layer's place: 0 when refused.
    int32_t (*field_place)(PlayState* play, uint16_t item, int32_t ux, int32_t uz);
    // The sign item is not placed: the signboard moves to the position (0 when it refuses).
    int32_t (*signboard_touch)(PlayState* play, const Vec3f* position);
    // The room goods service: goods onto the floor (-1 when the unit is taken); goods onto the
    // furniture in front (0 when refused).
    int32_t (*room_floor_place)(PlayState* play, uint16_t item, int32_t ux, int32_t uz, int32_t stack, int32_t flag);
    int32_t (*furniture_take_goods)(PlayState* play, uint16_t item, int32_t ux, int32_t uz, const Vec3f* position);
    // The code on a unit of the room's upper layer, where goods on furniture lie (-1 where the field
    // has none).
    int32_t (*room_layer_item)(int32_t ux, int32_t uz);
    // The code an item takes when dropped indoors: the furniture form of the goods that have one;
    // with keep set only the clothing, insect, fish, 0x2204 and toy rows convert.
    uint16_t (*item_room_form)(uint16_t item, int32_t keep);
    // The room surface service: present; a wallpaper or carpet put up, the old one given back (0
    // when the old one was a design); design n on the wall or floor with a paste mode, the old
    // wallpaper or carpet given back the same way.
    int32_t (*room_surface_present)();
    uint16_t (*room_wall_swap)(uint16_t item);
    uint16_t (*room_floor_swap)(uint16_t item);
    uint16_t (*room_wall_design)(int32_t design, int32_t mode);
    uint16_t (*room_floor_design)(int32_t design, int32_t mode);
};
TagGroundNeighbours& tag_ground_neighbours(void);
TagGroundNeighbours tag_ground_program_table(void);
void install_tag_ground_neighbours(const TagGroundNeighbours& table);

// The search's options.
enum : int32_t {
    kDropGroundItems = 0, // mode 0: ground where items may lie
    kDropGroundAny = 1,   // mode 1: any ground attribute but the all-ones one
};
struct TagDropSearch {
    int32_t mode;
    int32_t skip_own;  // the player's own unit is not taken
    int32_t strict;    // no actor within the unit, the eight around it at one flat height
    int32_t five_only; // only the first five directions
    // Units already given out in this pass (not yet shown by the field): taken as occupied.
    const int32_t (*taken)[2];
    int32_t taken_count;
};
// The unit centre around the player where an item may go; false when there is none.
bool tag_drop_spot_search(PlayState* play, const TagDropSearch& search, Vec3f* out);
// The eight directions in the order they are tried from a facing angle.
void tag_drop_direction_order(int16_t facing, int32_t order[8]);
// Field items a diagonal step must not pass beside.
bool tag_item_blocks_diagonal(uint16_t item);

// The options of a dropped item: sign items skip the own unit and use the strict five-direction
// search.
TagDropSearch tag_drop_search_for(uint16_t item, int32_t mode);

// An item code at the unit of a position (the sign item moves the signboard); 0 when refused.
int32_t tag_place_field_item(PlayState* play, uint16_t item, const Vec3f* position);
// Goods on the room floor at the unit of a position with a stack index; 0 when the unit is taken.
int32_t tag_place_room_item(PlayState* play, uint16_t item, const Vec3f* position, int32_t stack);
// A furniture item in the room: 0 when placed, else the warning (9 full, 10 no spot).
int32_t tag_place_furniture(PlayState* play, uint16_t item);
// Whether an item is one the shop sells that may not be left on a special area.
bool tag_shop_item_refused_here(uint16_t item);
