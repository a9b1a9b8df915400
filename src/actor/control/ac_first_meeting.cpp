/*
 * Answers whether the current player has already met a character, records the meeting and supplies
 * the message number for it. The constructor finds or opens the saved words and publishes the
 * function table; callers then go through that table, and each call looks up the character's row
 * and the current player's word afresh. The destructor withdraws the table.
 */
#include "actor/control/ac_first_meeting.h"

#include <cstring>

#include "game/common_block.h"
#include "game/m_event.h"
#include "game/m_land.h"

namespace {

// The bit is a position in a 16-bit word and is also what mark_seen returns, so it must be unique
// and stay below 16; renumbering a row changes the meaning of words already saved.
struct Meeting {
    uint16_t name_id;
    int32_t bit;
    int32_t message;
};
constexpr Meeting kMeetings[] = {
    {0xD00E, 0, 15285}, {0xD008, 1, 15276}, {0xD06D, 2, 15280},  {0xD070, 3, 15281},
    {0xD071, 4, 15282}, {0xD00D, 5, 15283}, {0xD010, 6, 15284},  {0xD003, 7, 15278},
    {0xD012, 8, 15279}, {0xD011, 9, 15277}, {0xD072, 10, 15286},
};

const Meeting* find(uint16_t name_id) {
    for (const Meeting& m : kMeetings)
        if (m.name_id == name_id) return &m;
    return nullptr;
}

// Null while no table is published or its slot could not be had; marks are then dropped and seen
// answers 0.
uint16_t* player_word() {
    first_meeting_service_table* t = service_table_pointers().first_meeting;
    return t != nullptr && t->flags != nullptr ? &t->flags[common_data.rt.player_no] : nullptr;
}

void mark(const Meeting& m) {
    if (uint16_t* w = player_word()) *w = static_cast<uint16_t>(*w | (1u << m.bit));
}

// Visitors and characters outside the list count as met. With word 0x0009, 0xD070 (bit 3) gives 1
// and 0xD06D (bit 2) gives 0.
int32_t seen(uint16_t name_id) {
    const Meeting* m = find(name_id);
    if (mLd_player_is_visitor() || m == nullptr) return 1;
    const uint16_t* w = player_word();
    return w != nullptr && (*w >> m->bit) & 1 ? 1 : 0;
}

int32_t mark_seen(uint16_t name_id) {
    const Meeting* m = find(name_id);
    if (m == nullptr) return -1;
    mark(*m);
    return m->bit;
}

// The number is returned whether or not the bit was already set; only mark_it equal to 1 records
// the meeting.
int32_t message(uint16_t name_id, int32_t mark_it) {
    const Meeting* m = find(name_id);
    if (m == nullptr) return -1;
    if (mark_it == 1) mark(*m);
    return m->message;
}

// A control made while another serves leaves that one's table alone.
void first_meeting_ct(Actor* actor, PlayState*) {
    ServiceTablePointers& p = service_table_pointers();
    if (p.first_meeting != nullptr) return;
    auto* self = reinterpret_cast<first_meeting_actor*>(actor);
    uint8_t* data = event_slot_data(kFirstMeetingEvent, 0);
    if (data == nullptr) {
        data = event_slot_open(kFirstMeetingEvent, 0);
        // Only a newly opened slot is cleared, so existing marks survive; 8 bytes make four player
        // words.
        if (data != nullptr) std::memset(data, 0, 8);
    }
    self->table.seen = &seen;
    self->table.mark_seen = &mark_seen;
    self->table.message = &message;
    self->table.flags = reinterpret_cast<uint16_t*>(data);
    p.first_meeting = &self->table;
}

void first_meeting_dt(Actor* actor, PlayState*) {
    ServiceTablePointers& p = service_table_pointers();
    // An instance that never published must not withdraw another's table.
    if (p.first_meeting == &reinterpret_cast<first_meeting_actor*>(actor)->table) p.first_meeting = nullptr;
    event_slot_c_store_position(kFirstMeetingEvent, actor);
}

void first_meeting_nothing(Actor*, PlayState*) {}

} // namespace

const ActorProfile first_meeting_profile = {kFirstMeetingProfile,
                                            kPartControllers,
                                            0x10,
                                            0,
                                            3,
                                            sizeof(first_meeting_actor),
                                            &first_meeting_ct,
                                            &first_meeting_dt,
                                            &first_meeting_nothing,
                                            &first_meeting_nothing,
                                            nullptr};
