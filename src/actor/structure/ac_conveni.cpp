// The convenience store of shop level 1.
#include "actor/structure/shop_building.h"

namespace {
// The rows hold 2, 4, 5, 4 and 2 units, 17 in all, the count given by hand in the member's
// footprint. The middle row is centred on x - 40, which matches shift_x.
constexpr StructureOffset kConveniUnits[] = {
    {-40.0f, 80.0f},   {0.0f, 80.0f},                                                     // z + 80
    {-80.0f, 40.0f},   {-40.0f, 40.0f},  {0.0f, 40.0f},    {40.0f, 40.0f},                // z + 40
    {-120.0f, 0.0f},   {-80.0f, 0.0f},   {-40.0f, 0.0f},   {0.0f, 0.0f},   {40.0f, 0.0f}, // z
    {-120.0f, -40.0f}, {-80.0f, -40.0f}, {-40.0f, -40.0f}, {0.0f, -40.0f},                // z - 40
    {-80.0f, -80.0f},  {-40.0f, -80.0f},                                                  // z - 80
};
} // namespace

// The store has no code of its own: everything that sets it apart is data here. Change the
// footprint count together with kConveniUnits, or units are missed or read past its end.
const ShopMember conveni_member = {
    .profile = 95,
    .item = 0x5805,
    .palette = 38,
    .marker = 0xF0F8,
    .move_file = "ac_conveni_move",
    .interior = {23, 4, 0, 0, 320, 0, 300, 0, 1, {}},
    .shift_x = -40.0f,
    .shift_z = 0.0f,
    .cull_width = 550.0f,
    .cull_near = 550.0f,
    .cull_extra = 100.0f,
    .spot_x = -42.0f,
    .spot_z = 98.57f,
    .area_x = -14.0f,
    .area_z = 76.0f,
    .area_near = 260.0f,
    .area_far = 800.0f,
    .enter_x = -25.0f,
    .enter_z = 82.5f,
    .footprint = {kConveniUnits, 17},
    .shop = false,
    .talk_by_state = {1998, 1998, 1997, 2008, 2002, 2009, 1997},
    .talk_base = 1998,
    .window_joint = 1,
    .light_joint = 6,
    .light_list = kListTranslucent,
    .scene_lights_joint = false,
};
// Built from the member above, so the two cannot disagree on profile or item.
const ActorProfile conveni_profile = shop_member_profile(conveni_member);
