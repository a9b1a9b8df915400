/*
 * Keeps the officer on his home point, picks his idle actions and runs his talks. After officer_ct
 * has built him, think chooses an action each time the last one has ended. For a talk, talk_offer
 * queues a demo request, police_officer_talk_ready picks the talk process, and talk_step runs it
 * until the request is over. Offer and ready both ask greets(), so greeted may change only once
 * the talk is ready. The menu processes get their message numbers from the functions at the end,
 * which fill the insert words before returning.
 */
#include "actor/special/ac_police_officer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "actor/special/special_think.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_npc_schedule.h"
#include "game/m_police.h"
#include "game/m_string.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/m_town_map_window.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

namespace {

// The column is police_greeting's index: from 5, from 10 and from 17 o'clock, then the hours
// before 5. The second row is for visitors.
constexpr int32_t kGreetings[2][4] = {{1906, 1907, 1908, 1909}, {6342, 6343, 6344, 6345}};
// Event messages by type 74-79: today, between, coming.
constexpr int32_t kEventMessages[6][3] = {
    {11300, 11316, 11306}, {11299, 11315, 11305}, {11298, 11314, 11304},
    {11302, 11318, 11308}, {11297, 11313, 11303}, {11301, 11317, 11307},
};
constexpr int32_t kActionAAnimations[2] = {9, 127};
constexpr float kActionABlends[2] = {-16.0f, -2.0f};
// One random index picks both the animation here and its count in kActionBLoops, so the two tables
// must keep the same order and length.
constexpr int32_t kActionBAnimations[3] = {83, 84, 93};
constexpr uint8_t kActionBLoops[3] = {2, 4, 1};
// Both own actions share this kind; own_action tells them apart and has to be set whenever the
// kind is requested.
constexpr uint8_t kOwnActionKind = 22;

police_officer_actor* officer_of(Actor* actor) { return police_officer_of(actor); }
npc_service_table* npc_table() { return service_table_pointers().npc; }
message_window* window() { return mMsg_get_window(); }

// The word is padded with spaces to 16 bytes and has no terminator; longer text is cut at 16.
void insert_text(int32_t slot, const char* text) {
    uint8_t word[16];
    std::memset(word, ' ', sizeof word);
    const size_t n = std::min(std::strlen(text), sizeof word);
    std::memcpy(word, text, n);
    mMsg_set_insert_word(slot, word, static_cast<int32_t>(sizeof word));
}
// Right-aligned in five places: 12 becomes three spaces and then 12.
void insert_number5(int32_t slot, int32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%5d", n);
    insert_text(slot, text);
}

// visitor_menu sets map_owned on answer 0, so from then on the visitor gets the first greeting row
// and the town menu.
bool visitor_column(void) { return mLd_is_visitor_no(common_data.rt.player_no) && common_data.rt.map_owned == 0; }

void set_animation(Actor* a, int32_t animation, float blend) {
    if (npc_service_table* t = npc_table()) t->set_animation(a, animation, 0);
    npc_of(a)->anime[0].morph = blend;
}

// ---- Own actions ----------------------------------------------------------------------------

bool player_near(Actor* a) { return a->player_dist_xz < 60.0f; }
// The cast wraps the difference to a signed 16-bit angle: 0x7800 against 0x8800 counts as 0x1000
// apart, not as almost a full turn. The limit 0x3000 is 67.5 degrees to either side.
bool player_in_front(Actor* a) {
    return std::abs(static_cast<int16_t>(a->angle_to_player - a->shape_angle.y)) <= 0x3000;
}

// Play state 2 counts the first animation down from 5, then the second one starts; play state 1
// ends the action. On steps with neither state, a player nearer than 60 ends it early.
void action_a(Actor* a, PlayState*, int32_t mode) {
    npc_actor* n = npc_of(a);
    if (mode == 0) {
        n->action_state = 0;
        n->flags = 0x100;
        set_animation(a, kActionAAnimations[0], kActionABlends[0]);
        n->loop_counter = 5;
        return;
    }
    if (mode != 2) return;
    if (n->play_state == 1) {
        n->action_state = kNpcNone;
    } else if (n->play_state == 2) {
        if (n->loop_counter > 0) n->loop_counter--;
        if (n->loop_counter == 0) {
            n->action_state = 1;
            set_animation(a, kActionAAnimations[1], kActionABlends[1]);
            n->loop_counter = 5;
        }
    } else if (player_near(a)) {
        n->action_state = kNpcNone;
    }
}

void action_b(Actor* a, PlayState*, int32_t mode) {
    npc_actor* n = npc_of(a);
    if (mode == 0) {
        // The min keeps the index inside the tables even if the random value is exactly 1.
        const int32_t i = std::min(2, static_cast<int32_t>(random_float01() * 3.0f));
        n->action_state = 0;
        n->flags = 0x100;
        n->loop_counter = kActionBLoops[i];
        set_animation(a, kActionBAnimations[i], -8.0f);
        return;
    }
    if (mode != 2) return;
    if (n->play_state == 2) {
        if (n->loop_counter > 0) n->loop_counter--;
        if (n->loop_counter == 0) n->action_state = kNpcNone;
    }
    // Tested in every play state, so the action ends as soon as the player stands before him,
    // whatever the count.
    if (player_in_front(a)) n->action_state = kNpcNone;
}

// ---- Thinking -------------------------------------------------------------------------------

void think(Actor* a, PlayState*, int32_t phase) {
    npc_actor* n = npc_of(a);
    if (phase == 0) {
        special_write_request(a, 1, 0, 0, 0, 0, 0);
        n->hidden = 0;
        return;
    }
    // While an action runs nothing below happens, neither a new choice nor the move back to the
    // post.
    if (n->action_state != kNpcNone) return;
    n->target_facing = 0;
    // Kind 3 stands as long as he is turned away from angle 0; idle actions are drawn only once he
    // faces it.
    uint8_t kind = 3;
    if (a->shape_angle.y == 0) {
        kind = 0;
        const int32_t s = game_clock().day_seconds;
        const bool six = s >= 6 * 3600 && s < 7 * 3600;
        if (common_data.rt.weather_kind == 1 || !six) {
            // Action A belongs to 2:00-3:59 with the player at least 60 away, action B to the hour
            // from 6:00 with the player not in front. Weather kind 1 rules out B but not A. Each
            // has a 5 percent chance per choice.
            if (s >= 2 * 3600 && s < 4 * 3600 && a->player_dist_xz >= 60.0f && random_float01() < 0.05f) {
                n->own_action = reinterpret_cast<void*>(&action_a);
                kind = kOwnActionKind;
            }
        } else if (!player_in_front(a) && random_float01() < 0.05f) {
            n->own_action = reinterpret_cast<void*>(&action_b);
            kind = kOwnActionKind;
        }
    }
    // Brings him back to his post in small steps if he has been moved off it; the frame factor
    // scales the step to the frame time.
    const float step = 0.05f * math_frame_factor();
    math_chase_f32(&a->world.pos.x, a->home.pos.x, step);
    math_chase_f32(&a->world.pos.z, a->home.pos.z, step);
    n->flags = 0;
    // Choosing the current kind again resets its state, so the check above holds off the next
    // choice until the state is kNpcNone once more.
    if (kind == n->action_kind) n->action_state = 0;
    // The target lies 40 further along z, straight ahead of a figure facing angle 0.
    special_write_request(a, 1, kind, 0, 0, static_cast<int16_t>(a->world.pos.x),
                          static_cast<int16_t>(a->world.pos.z + 40.0f));
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_mode(actor, play, phase, kPoliceOfficerProfile, reinterpret_cast<void*>(&think));
}

// ---- Talk -----------------------------------------------------------------------------------

void talk_done(Actor*, PlayState*) {}
// Waits until the window stops at a continue, then answers the chosen entry. Going back to process
// 0 keeps the next continue from being read as another choice.
void town_menu(Actor* a, PlayState*) {
    if (!mMsg_is_waiting_at_continue(window())) return;
    mMsg_set_next_message(window(), police_answer_message(window()->choice.chosen_answer));
    officer_of(a)->set_talk_proc(officer_of(a), 0);
}
void visitor_menu(Actor* a, PlayState*) {
    if (!mMsg_is_waiting_at_continue(window())) return;
    const int32_t answer = window()->choice.chosen_answer;
    int32_t message;
    if (answer == 0) {
        common_data.rt.map_owned = 1;
        // This town joins the player's remembered towns (the oldest gives way when all are used).
        if (uint8_t* record = common_data.rt.player_record) player_town_remember(record + kPrTowns, kRememberedTowns);
        message = 6346;
    } else {
        // The visitor menu has one extra entry at the top, so answers 1 and 2 shift down to 0
        // (event) and 1 (lost items). Answer 3 stays 3, since 3 - 1 would give the reply for 2.
        message = police_answer_message(answer == 3 ? 3 : answer - 1);
    }
    mMsg_set_next_message(window(), message);
    officer_of(a)->set_talk_proc(officer_of(a), 0);
}
constexpr SpecialProc kTalkProcs[3] = {&talk_done, &town_menu, &visitor_menu};

// A number outside 0-2 leaves the current process in place.
void set_talk_proc(police_officer_actor* o, int32_t n) {
    if (n >= 0 && n < 3) o->talk_proc = kTalkProcs[n];
}

void greeting_start(Actor*, PlayState*) {
    demo_set_talk_message(1905);
    demo_set_talk_turn_param(0);
}

// The player has just come out of the police box's door and has not been greeted by him yet.
bool greets(const police_officer_actor* o) {
    return o->greeted == 0 && common_data.rt.door_arrival == 1 && common_data.rt.last_field == kPoliceRoomField;
}

// Request 8 carries the one greeting after the police box door, request 7 the normal talk. The
// message is set by the callback handed over with the request.
void talk_offer(Actor* actor, PlayState*) {
    police_officer_actor* o = officer_of(actor);
    if (greets(o)) {
        o->npc.asked_talk = 1;
        demo_queue_request(8, actor, &greeting_start);
    } else {
        demo_queue_request(7, actor, &police_officer_normal_greeting);
    }
}

// Returns 1 once neither request is running; both are checked because the talk may have come from
// either.
int32_t talk_step(Actor* actor) {
    police_officer_actor* o = officer_of(actor);
    if (o->talk_proc != nullptr) o->talk_proc(actor, reinterpret_cast<PlayState*>(game_current_state));
    return !demo_is_running(8, actor) && !demo_is_running(7, actor) ? 1 : 0;
}

const npc_ct_record kOfficerRecord = {&special_main_move, &special_main_draw,         5,
                                      &talk_offer,        &police_officer_talk_ready, &talk_step};

void officer_ct(Actor* actor, PlayState* play) {
    if (event_is_flagged(35, 1) || event_is_flagged(13, 1)) {
        m_actor_delete_request(actor);
        // The framework constructor has not run at this point, so the destroy and save callbacks
        // are cleared to keep them off an actor that was never set up.
        actor->destroy = nullptr;
        actor->save = nullptr;
        npc_actor_store_position(actor, nullptr);
        return;
    }
    if (!special_framework_ct(actor, play, &kOfficerRecord, reinterpret_cast<void*>(&own_mode))) return;
    police_officer_actor* o = officer_of(actor);
    o->set_talk_proc = &set_talk_proc;
    actor->collision.weight = 254;
    o->greeted = 0;
    // The item must be read before the next line overwrites its unit with 0xFFFF, the mark that
    // police_officer_save looks for.
    if (uint16_t* unit = field_item_ptr_at_pos(&actor->home.pos)) police_add_lost_item(*unit);
    field_set_item_at_pos(0xFFFF, &actor->home.pos, 0);
}

} // namespace

// Each range includes its start and excludes its end: 16:59:59 is 61199 seconds and gives 1907
// (visitor 6343), one second later it is 1908 (6344).
int32_t police_greeting(int32_t s, bool visitor) {
    int32_t i;
    if (s >= 5 * 3600 && s < 10 * 3600)
        i = 0;
    else if (s >= 10 * 3600 && s < 17 * 3600)
        i = 1;
    else if (s >= 17 * 3600)
        i = 2;
    else
        i = 3;
    return kGreetings[visitor ? 1 : 0][i];
}

police_event_notice police_current_notice(void) {
    police_event_notice n{};
    n.state = event_notice_state();
    n.kind = event_notice_kind();
    n.date = event_notice_date();
    // With kind 0 no place is looked up, and the place fields keep the zeros from the initialiser.
    n.placed = n.kind != 0 && event_place_of(n.kind, &n.place_number, &n.place_row) != 0;
    return n;
}

// The order of the checks decides the reply: the player flag wins over everything, and a state
// outside 1-3 gives 11319 even when the kind is 0.
int32_t police_event_message(const police_event_notice& e, bool player_event_flag) {
    if (player_event_flag) return 11309;
    if (e.state < 1 || e.state > 3) return 11319;
    if (e.kind == 0) return 11309;
    if (e.kind < 74 || e.kind > 79) return 11319;
    // Kind 76 in state 2 takes row 2 and returns 11314.
    const int32_t* row = kEventMessages[e.kind - 74];
    if (e.state == 2) return row[1];
    if (e.state == 1) {
        uint8_t word[16];
        std::memset(word, ' ', sizeof word);
        // The date holds the day in the low byte and the month in the high byte: 0x0A1F is day 31
        // of month 10.
        string_day_ordinal(word, e.date & 0xFF);
        mMsg_set_insert_word(4, word, static_cast<int32_t>(sizeof word));
        std::memset(word, ' ', sizeof word);
        string_month_name(word, e.date >> 8);
        mMsg_set_insert_word(5, word, static_cast<int32_t>(sizeof word));
        return row[2];
    }
    // Kind 78 is told without a place, so it must return before the place check, which would turn
    // it into 11319.
    if (e.kind == 78) return 11297;
    if (!e.placed || e.place_row < 0 || e.place_row > 6) return 11319;
    const char letter[2] = {static_cast<char>(town_map_block_name(e.place_number, e.place_row).letter), '\0'};
    insert_text(2, letter);
    insert_number5(3, e.place_number);
    return row[0];
}

// The count is written to word 0 only when there is something to report; zero or less gets its own
// message.
int32_t police_answer_message(int32_t answer) {
    switch (answer) {
    case 0: return police_event_message(police_current_notice(), event_player_flag_a() != 0);
    case 1: {
        const int32_t n = police_count();
        if (n <= 0) return 1923;
        insert_number5(0, n);
        return 1922;
    }
    case 2: return 1911;
    default: return 1910;
    }
}

// Until the first-meeting table reports him as seen, its message takes the place of the greeting
// by hour.
void police_officer_normal_greeting(Actor* actor, PlayState*) {
    const first_meeting_service_table* meet = service_table_pointers().first_meeting;
    if (meet != nullptr && meet->seen(kPoliceOfficerId) == 0) {
        demo_set_talk_message(meet->message(kPoliceOfficerId, 1));
        return;
    }
    (void)actor;
    demo_set_talk_message(police_greeting(game_clock().day_seconds, visitor_column()));
}

int32_t police_officer_talk_ready(Actor* actor, PlayState*) {
    police_officer_actor* o = officer_of(actor);
    // The greeting talk is ready under the test that offered it: he stands in the town, so the
    // police box (scene 17) is the scene the player left, not the current one.
    if (greets(o)) {
        // Set only after greets() has been asked; from here on he offers the normal talk, even if
        // the player leaves the police box again while this actor lives.
        o->greeted = 1;
        set_talk_proc(o, 0);
    } else {
        set_talk_proc(o, visitor_column() ? 2 : 1);
    }
    demo_set_talker_ready();
    return 1;
}

// Clears the post's unit only if it still holds the 0xFFFF from officer_ct, so an item that has
// replaced the mark is kept.
void police_officer_save(Actor* actor, PlayState* play) {
    special_profile_save(actor, play);
    uint16_t* unit = field_item_ptr_at_pos(&actor->home.pos);
    if (unit != nullptr && *unit == 0xFFFF) field_set_item_at_pos(0, &actor->home.pos, 0);
}

const ActorProfile police_officer_profile = {kPoliceOfficerProfile,
                                             kPartVillagers,
                                             0,
                                             static_cast<int16_t>(kPoliceOfficerId),
                                             3,
                                             sizeof(police_officer_actor),
                                             &officer_ct,
                                             &special_profile_dt,
                                             &special_profile_move,
                                             &special_draw_nothing,
                                             &police_officer_save};
