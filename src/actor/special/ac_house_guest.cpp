/*
 * Runs a character that greets the current player at their house, may hand over an item, and
 * leaves. Its four states go in order: wait for the guest director, talk, turn to the road, walk
 * off and be deleted. own_mode places it by house, and the director's mode and message decide the
 * greeting and the item. During the talk, talk_step drives talk_proc, while talk_selector mirrors
 * which process is set. The director is told through guest_done when the turn starts, and its
 * guest pointer is cleared when the character goes.
 */
#include "actor/special/ac_house_guest.h"

#include "actor/control/ac_guest_director.h"
#include "actor/npc/npc_event_file.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_demo.h"
#include "game/m_house.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

namespace {

HouseGuest* guest(Actor* actor) { return house_guest_of(actor); }
Actor* base(HouseGuest* g) { return npc_base(&g->npc); }
PlayState* current_play() { return reinterpret_cast<PlayState*>(game_current_state); }

// All turns and walks aim at x 2240, midway between the standing places at 2180 and 2300; only z
// differs between calls.
void request(Actor* actor, uint8_t kind, float z) {
    special_write_request(actor, 4, kind, 3, 0, 2240, static_cast<int16_t>(z));
}
bool action_over(const HouseGuest* g) { return g->npc.action_state == kNpcNone; }

// ---- Talk processes ---------------------------------------------------------------------------

void wait_hand_over(HouseGuest* g, PlayState*);
// Set in place of a null pointer when there is nothing left to do, so that talk_proc still has a
// counterpart for selector 2.
void nothing(HouseGuest*, PlayState*) {}

// Polled until board value (4, 1) is 2, then does its work once, because it replaces itself with
// wait_hand_over. Without a director the item is 0x2000 with condition 1; modes 1 and 2 use
// condition 0, the other modes 1.
void give(HouseGuest* g, PlayState*) {
    if (demo_board_get(4, 1) != 2) return;
    const GuestDirector* d = guest_director_running();
    const int32_t mode = d != nullptr ? d->mode : -1;
    const uint16_t item = d != nullptr ? static_cast<uint16_t>(d->message) : uint16_t{0x2000};
    if (mode == 3 || mode == 4) special_insert_item_name(0, item);
    const int32_t condition = mode == 1 || mode == 2 ? 0 : 1;
    demo_board_set(5, 0, item);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, static_cast<uint16_t>(condition));
    if (uint8_t* record = player_current()) player_pocket_add(record, item, condition);
    // Keeps the message from advancing during the hand-over; wait_hand_over releases it once no
    // giver is left.
    mMsg_lock_advance(mMsg_get_window());
    g->talk_selector = 1;
    g->talk_proc = &wait_hand_over;
}

void wait_hand_over(HouseGuest* g, PlayState*) {
    const handover_service_table* h = service_table_pointers().handover;
    // A missing table counts as a finished hand-over, so the message does not stay locked for want
    // of the service.
    if (h != nullptr && h->giver != nullptr) return;
    mMsg_unlock_advance(mMsg_get_window());
    g->talk_selector = 2;
    g->talk_proc = &nothing;
}

// The greeting is chosen here, when the talk is taken, and not when it is offered, because
// choosing it sets first-visit flags and may mark the visit as done.
void greeting_start(Actor* actor, PlayState* play) { demo_set_talk_message(house_guest_greeting(guest(actor), play)); }
void offer_greeting(Actor* actor, PlayState*) { demo_queue_request(8, actor, &greeting_start); }

// ---- Think steps and starts -------------------------------------------------------------------

void wait_director(Actor* actor, PlayState* play) {
    const GuestDirector* d = guest_director_running();
    if (d != nullptr && d->step != 1) house_guest_set_state(actor, play, 1);
}

void turn_start(Actor* actor, PlayState*) {
    // The bound includes 1540 because the guests of houses 0 and 1 stand exactly there and leave
    // towards 1300. Those of houses 2 and 3 start at 1820 and turn towards 1900.
    request(actor, 3, actor->world.pos.z <= 1540.0f ? 1300.0f : 1900.0f);
    if (GuestDirector* d = guest_director_running()) d->guest_done = 1;
}
void wait_turn(Actor* actor, PlayState* play) {
    const HouseGuest* g = guest(actor);
    // The kind is tested as well, since an idle character may simply not have begun the turn yet.
    if (action_over(g) && g->npc.action_kind == 3) house_guest_set_state(actor, play, 3);
}

// Called again after each leg. From z 1540 the legs end at 1300 and 1220, from 1820 at 1900 and
// 1980. Reaching 1220 or 1980 falls into the last branch, which detaches the guest from its
// director, asks for deletion and lifts the touch restriction.
void walk_away(Actor* actor, PlayState* play) {
    if (!action_over(guest(actor))) return;
    const float z = actor->world.pos.z;
    if (z > 1220.0f && z <= 1540.0f) {
        request(actor, 2, z <= 1300.0f ? 1220.0f : 1300.0f);
    } else if (z > 1540.0f && z < 1980.0f) {
        request(actor, 2, z >= 1900.0f ? 1980.0f : 1900.0f);
    } else {
        if (GuestDirector* d = guest_director_running()) d->guest = nullptr;
        m_actor_delete_request(actor);
        play->touch_restricted = 0;
    }
}

using Row = think_state_wide_row;
// Columns are step, start, talk offer, talk number and next state. Only the talk of state 1 uses
// the last column; the steps name their target themselves, and state 3 ends with the deletion.
const Row kRows[kHouseGuestStates] = {
    {&wait_director, nullptr, &special_no_talk, 0, 0},
    {nullptr, nullptr, &offer_greeting, 0, 2},
    {&wait_turn, &turn_start, &special_no_talk, 0, 2},
    {&walk_away, nullptr, &special_no_talk, 0, 3},
};
const special_think_table kTable = {nullptr, kRows, kHouseGuestStates, nullptr, nullptr, nullptr};

// ---- Hooks ------------------------------------------------------------------------------------

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    if (phase == 0)
        house_guest_set_state(actor, play, 0);
    else
        special_run_think_step(actor, play, &guest(actor)->think);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    npc_service_table* t = service_table_pointers().npc;
    if (t == nullptr) return;
    HouseGuest* g = guest(actor);
    if (phase != 0) {
        // The second call is made only if the first one returns 0.
        if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
        return;
    }
    g->npc.own_think = reinterpret_cast<void*>(&own_think);
    t->think(actor, play, 9, 0);
    g->npc.anime[0].frame.current = 0.0f;
    actor->collision.weight = 255;
    const int32_t house = house_of_player(common_data.rt.player_no);
    // A player without a house in 0-3 gets the place of house 0. The facings are stored unsigned:
    // 0xA000 becomes -24576 and 0x6000 is 24576, so the two sides of the road mirror each other.
    const HouseGuestPlace& at = house_guest_places[house >= 0 && house <= 3 ? house : 0];
    actor->world.pos.x = at.x;
    actor->world.pos.z = at.z;
    actor->shape_angle.y = actor->world.angle.y = static_cast<int16_t>(at.facing);
    g->npc.target_facing = static_cast<int16_t>(at.facing);
    const bool linked = g->npc.town_record != nullptr || g->npc.special_slot != nullptr;
    // This only asks for the umbrella. The tool itself is made later, from guest_move.
    if (linked && common_data.rt.weather_kind == 1) g->umbrella = 1;
}

// Tried on each move until it succeeds: a missing tool service or a failed creation just leaves it
// for the next call, and the held_tool_actor test prevents a second umbrella.
void umbrella_step(HouseGuest* g, PlayState* play) {
    if (g->npc.held_tool_actor != nullptr) return;
    tool_service_table* tools = service_table_pointers().tool;
    if (tools == nullptr || tools->make_tool == nullptr) return;
    Actor* tool = tools->make_tool(g->npc.umbrella_index, 4, base(g), play, -1, nullptr);
    if (tool == nullptr) return;
    g->npc.held_tool_actor = tool;
    // Its poses become those of a character under an umbrella.
    g->npc.status_override = 1;
    if (npc_service_table* t = service_table_pointers().npc) t->set_animation(base(g), 5, 0);
}

void guest_move(Actor* actor, PlayState* play) {
    special_main_move(actor, play);
    HouseGuest* g = guest(actor);
    if (g->umbrella != 0) umbrella_step(g, play);
}

// Tests only kind 8, as the guest offers no other kind of talk. The state entered afterwards is
// the row's last column, which is 2 for the greeting.
int32_t talk_step(Actor* actor) {
    HouseGuest* g = guest(actor);
    PlayState* play = current_play();
    if (g->talk_proc != nullptr) g->talk_proc(g, play);
    if (demo_is_running(8, actor)) return 0;
    house_guest_set_state(actor, play, g->think.param[1]);
    return 1;
}

const npc_ct_record kRecord = {&guest_move,      &special_main_draw,        5,
                               &special_no_talk, &special_talk_ready_quiet, &talk_step};

void house_guest_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    HouseGuest* g = guest(actor);
    g->think = {};
    g->talk_proc = nullptr;
    // Selector 2 stands for no work, which matches the null talk_proc until a greeting picks one.
    g->talk_selector = 2;
    g->umbrella = 0;
}

void house_guest_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    // Repeats what walk_away does, so the director also loses its pointer when the guest is
    // removed in some other way.
    if (GuestDirector* d = guest_director_running()) d->guest = nullptr;
}

} // namespace

const HouseGuestPlace house_guest_places[4] = {
    {2180.0f, 1540.0f, 0xA000}, {2300.0f, 1540.0f, 0x6000}, {2180.0f, 1820.0f, 0xA000}, {2300.0f, 1820.0f, 0x6000}};

const ActorProfile house_guest_profile = {kHouseGuestProfile,
                                          kPartVillagers,
                                          0,
                                          0,
                                          3,
                                          sizeof(HouseGuest),
                                          &house_guest_ct,
                                          &house_guest_dt,
                                          &special_profile_move,
                                          &special_draw_nothing,
                                          &special_profile_save};

void house_guest_set_state(Actor* actor, PlayState* play, int32_t n) {
    if (n < 0 || n >= kHouseGuestStates) return;
    special_set_think_state(actor, play, &guest(actor)->think, &kTable, n);
}

// Picks the message and the talk process together, and changes saved state on the way, so it
// should run once per talk. Without a director it falls back to message 12703 with a present.
int32_t house_guest_greeting(HouseGuest* g, PlayState*) {
    const GuestDirector* d = guest_director_running();
    int32_t message = 12703;
    bool gives = true;
    if (d != nullptr) {
        const int32_t k = npc_actor_kind(&g->npc);
        uint8_t& flags = common_data.rt.special_flags;
        const bool free_slot = player_lib_pocket_find_free() >= 0;
        switch (d->mode) {
        // Each kind has a block of six messages, of which the first three are used. Kind 2 with a
        // random value of 0.5 gives 12703 + 12 + 1 = 12716.
        case 0: message = 12703 + 6 * k + static_cast<int32_t>(random_float01() * 3.0f); break;
        case 1:
            // The bit is tested before it is set, so the first visit gets 12739 and later ones
            // 12743. Mode 2 does the same with a bit of its own.
            message = (flags & kGuestFirstListABit) == 0 ? 12739 : 12743;
            flags |= kGuestFirstListABit;
            break;
        case 2:
            message = (flags & kGuestFirstListBBit) == 0 ? 12741 : 12745;
            flags |= kGuestFirstListBBit;
            break;
        case 3:
        case 4:
            // With full pockets the guest only talks, and the visit is not marked as done. With
            // room it is marked first and the present follows through give.
            if (!free_slot) {
                message = d->mode == 3 ? 13311 : 13334;
                gives = false;
            } else {
                player_guest_mark_done(-1);
                message = d->mode == 3 ? 13309 : 13332;
            }
            break;
        case 5:
        case 6:
            player_guest_mark_done(-1);
            message = d->mode == 5 ? 13312 : 13335;
            gives = false;
            break;
        default: break;
        }
    }
    // Selector and process must change together, since house_guest_talk_process reports the
    // selector alone.
    g->talk_selector = gives ? 0 : 2;
    g->talk_proc = gives ? &give : &nothing;
    return message;
}

int32_t house_guest_talk_process(const HouseGuest* g) { return g->talk_selector; }

void install_house_guest(void) { m_actor_register_profile(kHouseGuestProfile, &house_guest_profile); }
