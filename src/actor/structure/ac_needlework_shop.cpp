// The tailor (item 0x584D).
#include "actor/structure/door_building.h"

// Unlike the post office's record, this one sets kActorDrawMode and the tailor flag; the profile
// below is built from it, so changes belong here.
const DoorMember needlework_shop_member = {
    .profile = 143,
    .item = 0x584D,
    .flags = kActorDrawMode,
    .palette = 93,
    .marker = 0xF0FF,
    .move_file = "ac_needlework_shop_move",
    .interior = {46, 4, 0, 0, 160, 0, 300, 0, 1, {}},
    .tailor = true,
    .window_joint = 5,
    .light_joint = 6,
};
const ActorProfile needlework_shop_profile = door_member_profile(needlework_shop_member);
