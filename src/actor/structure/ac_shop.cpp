// The shop of shop level 0.
#include "actor/structure/shop_building.h"

// Entries 0 to 2 and 6 of talk_by_state equal talk_base, 1997, while entries 3, 4 and 5 are 2008,
// 2001 and 2009. The array is positional, so its order matters. The profile below is built from
// this record.
const ShopMember shop_member = {
    .profile = 42,
    .item = 0x5804,
    .palette = 37,
    .marker = 0xF0F7,
    .move_file = "ac_shop_move",
    .interior = {9, 4, 0, 0, 160, 0, 300, 0, 1, {}},
    .shift_x = -20.0f,
    .shift_z = 20.0f,
    .cull_width = 550.0f,
    .cull_near = 550.0f,
    .cull_extra = 80.0f,
    .spot_x = -68.29f,
    .spot_z = 68.29f,
    .area_x = -38.0f,
    .area_z = 42.0f,
    .area_near = 550.0f,
    .area_far = 0.0f,
    .enter_x = -50.0f,
    .enter_z = 50.0f,
    .footprint = structure_footprint_4x4,
    .shop = true,
    .talk_by_state = {1997, 1997, 1997, 2008, 2001, 2009, 1997},
    .talk_base = 1997,
    .window_joint = 5,
    .light_joint = 6,
    .light_list = kListShadow,
    .scene_lights_joint = false,
};
const ActorProfile shop_profile = shop_member_profile(shop_member);
