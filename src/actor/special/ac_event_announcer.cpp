/*
 * Drives the special-day announcer from a table of 15 rows, which hold a start procedure, an
 * optional step, a talk offer and the row to enter after a talk. Row 0 polls for the day's event
 * and picks the next row from it; rows 6 to 13 form a circuit before the landmark. The talk runs
 * beside the rows: announcer_talk_start picks the message and a talk process number,
 * announcer_talk_ready fills in the window's words and records the visit, and announcer_talk_step
 * hands over the prize and at the end enters the after-talk row.
 */
#include "actor/special/ac_event_announcer.h"

#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_calendar.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_talk.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_sound.h"
#include "game/m_string.h"
#include "game/m_time.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

#include <cstring>

namespace {

constexpr int32_t kRows = 15;
constexpr int32_t kContestType = 15;
constexpr int32_t kContestKind = 8;
constexpr uint16_t kContestPointSet = 0x400;
constexpr int32_t kShowPose = 67;
constexpr uint16_t kShowSound = 47;
constexpr int32_t kFirstToldless = 33; // kinds from here on have no told bit

npc_service_table* npc_table() { return service_table_pointers().npc; }
Actor* base(EventCharacter* e) { return npc_base(&e->npc); }
int32_t draw_of(int32_t count) { return static_cast<int32_t>(random_float01() * static_cast<float>(count)); }
bool visitor() { return common_data.rt.player_no == 4; }

void request(EventCharacter* e, uint8_t kind, uint8_t value, int16_t x = 0, int16_t z = 0) {
    special_write_request(base(e), 4, kind, value, 0, x, z);
}

// Steps the countdown by the frame's whole steps; true once it has run out.
bool countdown_out(EventCharacter* e, PlayState* play) {
    const int32_t steps = play != nullptr ? graph_frame_steps(&play->state, &e->countdown_steps) : 1;
    bool out = false;
    // A frame of zero steps neither counts nor reports the end, even at 0. The test comes before
    // the count, so 300 runs out on step 301; with 1 left, a frame of two steps counts to 0 and
    // reports the end at once.
    for (int32_t i = 0; i < steps; i++) {
        if (e->countdown <= 0)
            out = true;
        else
            e->countdown--;
    }
    return out;
}

// ---- Row steps ---------------------------------------------------------------------------------

void choose(EventCharacter* e, PlayState* play) {
    const int32_t k = event_talk_index();
    if (k == kAnnounceNone) return;
    e->npc.flags = 32;
    switch (k) {
    case 8:
    case 20:
        // The order is a priority: 15 goes before 12, and 12 before 14. With none of them flagged
        // he stands in row 1, which has neither a step nor a talk offer.
        if (event_is_flagged(15, 16))
            announcer_set_row(e, play, 5);
        else if (event_is_flagged(12, 16))
            announcer_set_row(e, play, 2);
        else if (event_is_flagged(14, 16))
            announcer_set_row(e, play, 14);
        else
            announcer_set_row(e, play, 1);
        break;
    case kAnnounceSignupA:
    case kAnnounceSignupB:
        if (visitor() || event_signup_active())
            m_actor_delete_request(base(e));
        else
            announcer_set_row(e, play, 3);
        break;
    default: announcer_set_row(e, play, 4); break;
    }
    // The new year's event runs on past midnight: its day stays the last of the old year.
    if (k == 26 && e->day != 31) {
        // On January 1 the date becomes December 31 of the year before, so the calendar and
        // attendance calls use the day the event belongs to.
        e->year = static_cast<int16_t>(e->year - 1);
        e->month = 12;
        e->day = 31;
    }
    e->kind = static_cast<uint8_t>(k);
    e->prize = event_gift_item(k);
}

void landmark_front(EventCharacter* e, PlayState* play) {
    int16_t at[3];
    if (!field_find_landmark_front(at)) return;
    e->front_x = at[0];
    e->front_z = at[1];
    announcer_set_row(e, play, 6);
}

void contest_point(EventCharacter* e, PlayState*) {
    const uint8_t* slot = event_slot_data(kContestType, kContestKind);
    if (slot == nullptr) return;
    uint16_t flags;
    int16_t x, z;
    // The slot comes as plain bytes; copying the fields out avoids reading through a pointer that
    // may not be aligned for them.
    std::memcpy(&flags, slot + 2, 2);
    if ((flags & kContestPointSet) == 0) return;
    std::memcpy(&x, slot + 10, 2);
    std::memcpy(&z, slot + 12, 2);
    request(e, 4, 3, x, z);
}

void turned(EventCharacter* e, PlayState* play) {
    if (e->npc.action_kind == 3 && e->npc.action_state == 255) announcer_set_row(e, play, e->row + 1);
}

void walked(EventCharacter* e, PlayState* play) {
    // The second branch catches a goal that, cut to whole numbers, no longer matches the target.
    // The row before then turns him to the target again and leads back into the walk.
    if (e->npc.action_kind == 1 && e->npc.action_state == 255)
        announcer_set_row(e, play, e->row + 1);
    else if (static_cast<int32_t>(e->npc.goal_x) != e->target_x || static_cast<int32_t>(e->npc.goal_z) != e->target_z)
        announcer_set_row(e, play, e->row - 1);
}

void wait(EventCharacter* e, PlayState* play) {
    // Row 13 closes the circuit by going back to 6; the other wait, row 9, goes on to 10.
    if (countdown_out(e, play)) announcer_set_row(e, play, e->row == 13 ? 6 : 10);
}

void show(EventCharacter* e, PlayState* play) {
    if (countdown_out(e, play)) announcer_set_row(e, play, 14);
    if (e->npc.animation == kShowPose) sound_source_level_start(e, kShowSound, &base(e)->world.pos);
}

// ---- Row starts --------------------------------------------------------------------------------

void stand(EventCharacter* e, PlayState*) { request(e, 0, 0); }

void restand(EventCharacter* e, PlayState* play) {
    e->npc.action_kind = 2;
    stand(e, play);
}

void talk_mode(EventCharacter* e, PlayState* play) {
    if (npc_service_table* t = npc_table()) t->start_talk_process(base(e), play, 5);
    base(e)->collision.weight = 80;
}

void turn(EventCharacter* e, PlayState*) {
    announcer_turn_target(e, e->row, &e->target_x, &e->target_z);
    request(e, 3, 3, e->target_x, e->target_z);
}

void walk(EventCharacter* e, PlayState*) {
    announcer_turn_target(e, e->row - 1, &e->target_x, &e->target_z);
    // Counted by the wait two rows later, not by the walk: set in row 7, it runs down in row 9,
    // where restand does not refill it. After a talk in row 9 the wait goes on with what is left.
    e->countdown = kAnnouncerCountdown;
    e->countdown_steps = 0.0f;
    request(e, 1, 3, e->target_x, e->target_z);
}

void show_start(EventCharacter* e, PlayState* play) {
    e->npc.action_kind = 0;
    stand(e, play);
    e->countdown = kAnnouncerCountdown;
    Actor* a = base(e);
    e->npc.anime[0].frame.mode = 1;
    if (npc_service_table* t = npc_table()) {
        t->set_walk_target(a, a->world.pos.x - 20.0f, a->world.pos.z + 50.0f);
        t->set_animation(a, random_float01() < 0.5f ? kShowPose : 5, 0);
    }
}

// Drops the first offer after announcer_set_row, so a talk that has just ended is not queued again
// at once.
void talk_offer(Actor* actor, PlayState*) {
    EventCharacter* e = event_character_of(actor);
    if (e->skip_offer != 0) {
        e->skip_offer = 0;
        return;
    }
    demo_queue_request(7, actor, &announcer_talk_start);
}

struct Row {
    AnnouncerProc step;
    AnnouncerProc start;
    NpcActorProc offer;
    uint8_t after;
};
// After a talk, walk rows 7 and 11 and wait rows 9 and 13 return to the turn row before them, so
// he faces the right way again before going on. Rows 3 and 4 have no step and change by a talk's
// end alone.
constexpr Row kRowTable[kRows] = {
    {&choose, &stand, &special_no_talk, 0},
    {nullptr, &stand, &special_no_talk, 1},
    {&landmark_front, &stand, &special_no_talk, 2},
    {nullptr, &talk_mode, &talk_offer, 3},
    {nullptr, &talk_mode, &talk_offer, 4},
    {&contest_point, &restand, &talk_offer, 5},
    {&turned, &turn, &talk_offer, 6},
    {&walked, &walk, &talk_offer, 6},
    {&turned, &turn, &talk_offer, 8},
    {&wait, &restand, &talk_offer, 8},
    {&turned, &turn, &talk_offer, 10},
    {&walked, &walk, &talk_offer, 10},
    {&turned, &turn, &talk_offer, 12},
    {&wait, &restand, &talk_offer, 12},
    {&show, &show_start, &talk_offer, 14},
};

// ---- Talk processes ----------------------------------------------------------------------------

void offer_prize(EventCharacter* e) {
    message_window* w = mMsg_get_window();
    if (w == nullptr || !mMsg_is_waiting_at_continue(w)) return;
    const uint8_t* record = player_current();
    // With no room, or no player record, process 5 leaves the prize steps without setting the told
    // bit, so a later talk offers the prize again.
    if (record != nullptr && player_pocket_count_cond(record, 0, 0) > 0) {
        mMsg_set_next_message(w, announcer_message(e->kind, 3));
        e->talk_process = 1;
    } else {
        mMsg_set_next_message(w, announcer_message(e->kind, 2));
        e->talk_process = 5;
    }
}

void hand_prize(EventCharacter* e) {
    // Waits until the board entry reads 2. The hand-over then runs once, as it moves on to process
    // 5, for which announcer_talk_step has no work.
    if (demo_board_get(4, 1) != 2) return;
    event_item_to_window(e->prize, 0);
    demo_board_set(5, 0, e->prize);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
    if (uint8_t* record = player_current()) player_pocket_add(record, e->prize, 0);
    e->talk_process = 5;
    player_event_set_told(e->kind);
}

void day_word(int32_t slot, int32_t days) {
    // Works on a copy, so the clock is not changed. From the 28th of a 30-day month, 7 days on is
    // the 5th.
    RtcDateTime d = game_clock().now;
    rtc_add_days(&d, days);
    uint8_t text[4];
    string_day_ordinal(text, d.day);
    if (message_window* w = mMsg_get_window()) mMsg_set_insert_word(w, slot, text, 4);
}

// ---- Thinking ----------------------------------------------------------------------------------

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    EventCharacter* e = event_character_of(actor);
    if (phase == 0) {
        actor->collision.weight = 254;
        e->npc.requested_hidden = 0;
        announcer_set_row(e, play, 0);
        return;
    }
    // The choose step assigns the flags outright and so drops this bit; it is back from the next
    // step on.
    e->npc.flags |= 0x800;
    if (e->main_step != nullptr) e->main_step(e, play);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_think_mode(actor, play, phase, reinterpret_cast<void*>(&own_think), 9);
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw,    5,
                               &special_no_talk,   &announcer_talk_ready, &announcer_talk_step};

void announcer_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    EventCharacter* e = event_character_of(actor);
    e->npc.chat_cooldown = -1.0f;
    e->npc.carry_index = 3; // he holds his announcing pose over every animation
    e->skip_offer = 0;
    if (const Actor* player = player_lib_get_actor(play))
        if (npc_service_table* t = npc_table()) t->set_walk_target(actor, player->world.pos.x, player->world.pos.z);
    actor->cull_width = 1350.0f;
    const RtcDateTime& now = game_clock().now;
    // The date is fixed when he is made, so a talk after midnight still counts for that day.
    e->year = static_cast<int16_t>(now.year);
    e->month = now.month;
    e->day = now.day;
    calendar_roll(-1, e->year, e->month, e->day);
}

void announcer_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    event_store_character_position(actor, play);
}

} // namespace

int32_t announcer_message(int32_t kind, int32_t offset) {
    // Ten messages per kind: kind 8 with offset 1 gives 12928 + 80 + 1 = 13009. Kind 27 would
    // start at 13198 by that rule, but starts at 13201.
    return kind == 27 ? 13201 + offset : 12928 + 10 * kind + offset;
}

void announcer_turn_target(const EventCharacter* e, int32_t row, int16_t* x, int16_t* z) {
    int32_t dx = 0, dz = 0;
    switch (row) {
    case 6: dx = 160, dz = -120; break;
    case 8: dx = 200, dz = 40; break;
    case 10: dx = -120, dz = -120; break;
    case 12: dx = -160, dz = 40; break;
    default: break;
    }
    *x = static_cast<int16_t>(e->front_x + dx);
    *z = static_cast<int16_t>(e->front_z + dz);
}

void announcer_set_row(EventCharacter* e, PlayState* play, int32_t n) {
    if (n < 0 || n >= kRows) return;
    const Row& row = kRowTable[n];
    // Stored before the start runs, because turn and walk read it to find their target.
    e->row = static_cast<uint8_t>(n);
    e->main_step = row.step;
    e->npc.talk_request = row.offer;
    e->after_row = row.after;
    row.start(e, play);
    e->skip_offer = 1;
}

void announcer_talk_start(Actor* actor, PlayState*) {
    EventCharacter* e = event_character_of(actor);
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
    e->talk_process = 5;
    const int32_t k = e->kind;
    if (k == kAnnounceSignupA || k == kAnnounceSignupB) {
        const int32_t first = k == kAnnounceSignupA ? 13300 : 13323;
        // The choose step removes him when the sign-up is already active, so this branch serves a
        // sign-up made since then.
        if (event_signup_active()) {
            demo_set_talk_message(first + 6 + draw_of(3));
        } else {
            demo_set_talk_message(first);
            e->talk_process = 3;
        }
        return;
    }
    if (visitor()) {
        demo_set_talk_message(announcer_message(k, 9));
        e->talk_process = 2;
        return;
    }
    // Read before announcer_talk_ready records this visit, so the present talk does not count
    // itself.
    const bool marked = calendar_is_marked(e->year, e->month, e->day, -1, k) != 0;
    // A kind without a told bit could never be marked told: it gets no prize at all.
    if (k < kFirstToldless && !player_event_told(k)) {
        demo_set_talk_message(announcer_message(k, marked ? 1 : 0));
        e->talk_process = 0;
    } else {
        demo_set_talk_message(announcer_message(k, marked ? 6 + draw_of(3) : 5));
        e->talk_process = 4;
    }
}

int32_t announcer_talk_ready(Actor* actor, PlayState* play) {
    EventCharacter* e = event_character_of(actor);
    // Stops new offers during the talk; the next announcer_set_row puts the row's own offer back.
    e->npc.talk_request = &special_no_talk;
    demo_set_talker_ready();
    demo_noop_callback(actor, play);
    switch (e->talk_process) {
    case 3:
        event_signup_add();
        day_word(0, 7);
        day_word(1, 8);
        break;
    case 4: event_item_to_window(e->prize, 0); break;
    case 2:
        event_item_to_window(e->prize, 0);
        event_name_to_window(e->kind);
        break;
    default: break;
    }
    // Runs whatever the talk process is, so visitors' talks and sign-up days are recorded too.
    event_attendance_record(e->year, e->month, e->day, e->kind);
    return 1;
}

int32_t announcer_talk_step(Actor* actor) {
    EventCharacter* e = event_character_of(actor);
    if (e->talk_process == 0)
        offer_prize(e);
    else if (e->talk_process == 1)
        hand_prize(e);
    // The prize steps above run while the talk is still open; the row changes once requests 7 and
    // 8 have both ended.
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    announcer_set_row(e, play_running, e->after_row);
    return 1;
}

const ActorProfile event_announcer_profile = {kAnnouncerProfile,
                                              kPartVillagers,
                                              0,
                                              static_cast<int16_t>(kAnnouncerId),
                                              3,
                                              sizeof(EventCharacter),
                                              &announcer_ct,
                                              &announcer_dt,
                                              &special_profile_move,
                                              &special_draw_nothing,
                                              &special_store_position_save};

void install_event_announcer(void) { m_actor_register_profile(kAnnouncerProfile, &event_announcer_profile); }
