// The rope contest's event save slot (type 14, kind 9): the data area the contest control, its
// host and the participants share.
#pragma once

#include <cstdint>

inline constexpr int32_t kRopeSlotType = 14;
inline constexpr int32_t kRopeSlotKind = 9;

struct RopeContestSlot {
    float rope_position; // the shared offset plus the jitter of a pull in force
    float shared_offset; // added to every participant's home x
    float current_pull;
    float next_pull;
    uint16_t state; // 1 the pulling starts, 2 the contest is over
    uint16_t bits;  // bit n participant n gone, bit n + 5 participant n talking, bit 15 a pull in force
    uint16_t unused;
    uint16_t frame_counter; // the participants' animation frame is half of it
};
static_assert(sizeof(RopeContestSlot) <= 44);

enum : uint16_t {
    kRopeStarts = 1,
    kRopeOver = 2,
    kRopeGone = 0x001E, // bits 1-4
    kRopePulling = 0x8000,
    kRopeTalking = 0x03E0, // bits 5-9
};

RopeContestSlot* rope_contest_slot(void);
