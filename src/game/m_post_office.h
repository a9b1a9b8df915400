// The post office: the general store of letters waiting for delivery, the two broadcast letters
// every house receives once, delivery at 9:00 and 17:00 (by the mail carrier in the town, at once
// elsewhere), and each player's pending lottery tickets and ordered goods.
#pragma once

#include <cstdint>

#include "game/common_block.h"

struct PlayState;

inline constexpr int32_t kPostOfficeSlots = 5;

// The post office's part of the save area (the record at 0x20694).
struct PostOfficeRecord {
    int16_t player_letter_count;
    int16_t other_letter_count;
    int16_t house_mask;
    uint16_t reserved;
    uint8_t general_store[kPostOfficeSlots][298];
    uint8_t broadcast_a[298];
    uint8_t broadcast_b[298];
    uint8_t spare[2];
    int16_t broadcast_a_done;
    int16_t broadcast_b_done;
    RtcDateTime next_delivery;
};
static_assert(sizeof(PostOfficeRecord) == 0x83C);
static_assert(offsetof(PostOfficeRecord, broadcast_a) == 0x20C6E - 0x20694);
static_assert(offsetof(PostOfficeRecord, broadcast_a_done) == 0x20EC4 - 0x20694);
static_assert(offsetof(PostOfficeRecord, next_delivery) == 0x20EC8 - 0x20694);

PostOfficeRecord* post_office_record(void);
extern uint8_t post_office_delivery_forced;

bool post_office_store(uint8_t* letter, int32_t kind);
int32_t post_office_count(void);
int32_t post_office_letters_for_house(int32_t house);
void post_office_deliver_all(void);
void post_office_deliver_house(int32_t house);
void post_office_catch_up(void);
void post_office_frame(PlayState* play);
void post_office_reset(void);
bool mailbox_put(int32_t house, const uint8_t* letter);
// The next delivery time after a date-time.
RtcDateTime post_office_next_delivery(const RtcDateTime& t);
