/*
 * Runs one guest visit as a four-step machine: each frame guest_director_move calls step_proc, and
 * a step moves on through guest_director_set_step, whose entry procedure runs at once. Step 0
 * settles mode and message before the guest is registered and spawned. Steps 1 to 3 then wait in
 * turn for the player to leave the free state, for guest_done, and for the guest to drop out of
 * the villager list. Only after that are the results recorded and the director deleted.
 */
#include "actor/control/ac_guest_director.h"

#include <cstring>

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_event_talk.h"
#include "game/m_lighthouse.h"
#include "game/m_npc_schedule.h"
#include "game/m_player_lib.h"
#include "game/m_submenu.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_menus.h"

namespace {

DirectorRecord g_record;

GuestDirector* director(Actor* actor) { return reinterpret_cast<GuestDirector*>(actor); }

void set_kept_villager(uint16_t id) {
    if (uint8_t* r = common_data.rt.player_record) std::memcpy(r + kPrVillagerId, &id, 2);
}

// Step 0 retries a refused spawn every frame: a guest already registered is not registered again
// (each retry would take another guest slot).
bool register_guest(const GuestDirector* d) {
    if (npc_guest_slot_by_id(kHouseGuestId) >= 0) return true;
    if (d->mode != 0) return npc_guest_register_in(kHouseGuestId, kHouseGuestVillagerId, 0) != 0;
    const uint16_t kept = guest_kept_villager();
    // A kept id must have 14 in its top four bits: 0xE012 passes, while 0 or 0x2012 fails and
    // makes move_0 delete the director without a spawn.
    return (kept >> 12) == 14 && npc_guest_register_in(kHouseGuestId, kept, 0) != 0;
}

bool guest_linked(const GuestDirector* d, PlayState* play) {
    if (d->guest == nullptr) return false;
    // The pointer is only compared with the list entries and not read, so a guest whose storage
    // has gone is simply not found.
    for (const Actor* a = play->actors.lists[kPartVillagers].head; a != nullptr; a = a->next)
        if (a == d->guest) return true;
    return false;
}

void enter_0(GuestDirector* d, PlayState*) {
    int32_t mode = 6, message = 0;
    guest_director_choose(&mode, &message);
    d->mode = mode;
    d->message = message;
}
void move_0(GuestDirector* d, PlayState* play) {
    if (!register_guest(d)) {
        m_actor_delete_request(&d->actor);
        return;
    }
    npc_service_table* npc = service_table_pointers().npc;
    if (npc == nullptr || npc->make_npc == nullptr) return;
    // An answer other than 1 leaves step 0 current, so the spawn is tried again next frame with
    // the mode already chosen.
    if (npc->make_npc(play, kHouseGuestId, 0xFF, -1, -1, play->player_block_x, play->player_block_z, 6, 6) != 1) return;
    d->guest = m_actor_find_name(&play->actors, kHouseGuestId, kPartVillagers);
    guest_director_set_step(d, play, 1);
}

void enter_1(GuestDirector*, PlayState* play) { play->touch_restricted = 1; }
void move_1(GuestDirector* d, PlayState* play) {
    if (!player_lib_in_free_state(play)) guest_director_set_step(d, play, 2);
}

void enter_2(GuestDirector*, PlayState* play) { player_lib_request_74(play, 0, nullptr); }
void move_2(GuestDirector* d, PlayState* play) {
    if (d->guest_done == 1) guest_director_set_step(d, play, 3);
}

void move_3(GuestDirector* d, PlayState* play) {
    if (guest_linked(d, play)) return;
    d->guest = nullptr;
    // Undoes the restriction set on entering step 1; it holds until the guest has left the list.
    play->touch_restricted = 0;
    switch (d->mode) {
    case 1:
        // Once event 31 is told, guest_director_choose no longer picks mode 1; event 28 does the
        // same for mode 2.
        player_event_set_told(31);
        player_lib_request_fanfare(play, 2);
        break;
    case 2:
        player_event_set_told(28);
        player_lib_request_fanfare(play, 1);
        break;
    case 0:
        // Without a kept id guest_kept_date_today is false, so the birthday visit is not chosen
        // again the same day.
        set_kept_villager(0);
        player_lib_request_4(play);
        break;
    default: player_lib_request_4(play); break;
    }
    m_actor_delete_request(&d->actor);
}

struct Step {
    GuestStepProc entry, move;
};
// Step 3 shares step 2's entry, so request 74 is sent again when guest_done arrives.
constexpr Step kSteps[4] = {{&enter_0, &move_0}, {&enter_1, &move_1}, {&enter_2, &move_2}, {&enter_2, &move_3}};

} // namespace

const ActorProfile guest_director_profile = {
    kGuestDirectorProfile, kPartControllers,   0x20000010,           0,       3,       sizeof(GuestDirector),
    &guest_director_ct,    &guest_director_dt, &guest_director_move, nullptr, nullptr,
};

int32_t player_guest_state(int32_t player) { return lighthouse_result(player); }
int32_t player_guest_message(void) { return lighthouse_prize(); }
void player_guest_mark_done(int32_t player) { lighthouse_result_taken(player); }

uint16_t guest_kept_villager(void) {
    const uint8_t* r = common_data.rt.player_record;
    uint16_t id = 0;
    if (r != nullptr) std::memcpy(&id, r + kPrVillagerId, 2);
    return id;
}

bool guest_kept_date_today(void) {
    const uint8_t* r = common_data.rt.player_record;
    const RtcDateTime& today = game_clock().now;
    // The year is not compared, so the date matches every year as long as an id is kept.
    return r != nullptr && r[kPrBirthMonth] == today.month && r[kPrBirthDay] == today.day && guest_kept_villager() != 0;
}

void guest_director_choose(int32_t* mode, int32_t* message) {
    if (guest_kept_date_today()) {
        *mode = 0, *message = 7600;
        return;
    }
    switch (player_guest_state(-1)) {
    case 1: *mode = 3, *message = player_guest_message(); return;
    case 2: *mode = 5, *message = 0; return;
    case 3: *mode = 4, *message = player_guest_message(); return;
    case 4: *mode = 6, *message = 0; return;
    // States outside 1 to 4 go on to the list checks, where an event already told is passed over.
    default: break;
    }
    if (player_list_a_complete() && !player_event_told(31))
        *mode = 1, *message = 8764;
    else if (player_list_b_complete() && !player_event_told(28))
        *mode = 2, *message = 8761;
    else
        *mode = 6, *message = 0;
}

void guest_director_set_step(GuestDirector* d, PlayState* play, int32_t n) {
    if (n < 0 || n > 3) return;
    d->step = n;
    // Set before the entry runs, so a step change made inside an entry would not be overwritten
    // here.
    d->step_proc = kSteps[n].move;
    kSteps[n].entry(d, play);
}

GuestDirector* guest_director_running(void) {
    const DirectorRecord* r = service_table_pointers().director_35;
    // Directors of other kinds publish through the same pointer, so the kind must match before the
    // actor is cast.
    return r != nullptr && r->kind == kGuestDirectorKind && r->actor != nullptr ? director(r->actor) : nullptr;
}

void guest_director_ct(Actor* actor, PlayState* play) {
    GuestDirector* d = director(actor);
    g_record = {actor, kGuestDirectorKind};
    service_table_pointers().director_35 = &g_record;
    d->guest = nullptr;
    d->guest_done = 0;
    guest_director_set_step(d, play, 0);
}

void guest_director_dt(Actor*, PlayState*) {
    // A record that another director has published since is left in place.
    if (service_table_pointers().director_35 == &g_record) service_table_pointers().director_35 = nullptr;
}

void guest_director_move(Actor* actor, PlayState* play) {
    GuestDirector* d = director(actor);
    if (d->step_proc != nullptr) d->step_proc(d, play);
}
