// The supermarket of shop level 2.
#include "actor/structure/shop_building.h"

// Holds what sets this shop apart, as plain data. In talk_by_state, entries 3, 4 and 5 have
// messages of their own, and the rest repeat 1999, the same number as talk_base.
const ShopMember super_member = {
    .profile = 96,
    .item = 0x5806,
    .palette = 39,
    .marker = 0xF0F9,
    .move_file = "ac_super_move",
    .interior = {24, 4, 0, 0, 320, 0, 460, 0, 1, {}},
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
    .talk_by_state = {1999, 1999, 1999, 2008, 2003, 2009, 1999},
    .talk_base = 1999,
    .window_joint = 1,
    .light_joint = 7,
    .light_list = kListTranslucent,
    .scene_lights_joint = false,
};
// Built from super_member, which therefore has to stay defined above it.
const ActorProfile super_profile = shop_member_profile(super_member);
