// The department store of shop level 3.
#include "actor/structure/shop_building.h"

// The talk_by_state entries hold full numbers, not offsets from talk_base: entry 3 is 2008, not 8,
// so a new base does not move them.
const ShopMember depart_member = {
    .profile = 97,
    .item = 0x5807,
    .palette = 40,
    .marker = 0xF0FA,
    .move_file = "ac_depart_move",
    .interior = {25, 4, 0, 0, 320, 0, 540, 0, 1, {}},
    .shift_x = -20.0f,
    .shift_z = -20.0f,
    .cull_width = 600.0f,
    .cull_near = 600.0f,
    .cull_extra = 120.0f,
    .spot_x = -62.0f,
    .spot_z = 118.57f,
    .area_x = -38.0f,
    .area_z = 96.0f,
    .area_near = 240.0f,
    .area_far = 820.0f,
    .enter_x = -45.0f,
    .enter_z = 102.5f,
    .footprint = {kLargeStoreUnits, 24},
    .shop = false,
    .talk_by_state = {2000, 2000, 2000, 2008, 2004, 2009, 2000},
    .talk_base = 2000,
    .window_joint = 5,
    .light_joint = 8,
    .light_list = kListTranslucent,
    .scene_lights_joint = true,
};
// Derived from the record above, which must stay defined first: objects in one source file are
// initialised in order.
const ActorProfile depart_profile = shop_member_profile(depart_member);
