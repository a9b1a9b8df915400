// The post office (item 0x5808).
#include "actor/structure/door_building.h"

// Flags are 0 here, where the tailor sets kActorDrawMode; the profile below is derived from this
// record, so both stay in step.
const DoorMember post_office_member = {
    .profile = 56,
    .item = 0x5808,
    .flags = 0,
    .palette = 41,
    .marker = 0xF0FF,
    .move_file = "ac_post_office_move",
    .interior = {14, 4, 0, 0, 160, 0, 300, 0, 1, {}},
    .tailor = false,
    .window_joint = 1,
    .light_joint = 7,
};
const ActorProfile post_office_profile = door_member_profile(post_office_member);
