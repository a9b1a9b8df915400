/*
 * Takes the boatman through a ferry trip as a state machine kept in step with a director actor,
 * his parent. A row of kStates gives a state's step, start hook, talk offer and follow-up state;
 * boatman_think runs the step, which waits for a director step number, while raise_stage signals
 * back. A queued talk starts from a row picked by talk_index, and boatman_talk_step then runs the
 * current talk process until the talk ends and after_talk_state takes over. boatman_ride_step
 * seats him on the boat with a matrix that ride_draw reuses. Island record, name entry and counter
 * calls go through g_calls, a replaceable table.
 */
#include "actor/special/ac_boatman.h"

#include <cstring>

#include "actor/control/ac_island_transfer.h"
#include "actor/special/special_think.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_demo.h"
#include "game/m_island.h"
#include "game/m_clock.h"
#include "game/m_link.h"
#include "game/m_message.h"
#include "game/m_npc_island.h"
#include "game/m_submenu.h"
#include "game/m_time.h"
#include "game/m_weather.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "static/gamemath/matrix.h"

namespace {

constexpr int32_t kSongMessageA = 12433;
constexpr int32_t kSongMessageB = 12438;
// Indexed by island flag * 2 + form. The second of each pair is the first plus kFormShift (12433 +
// 210 = 12643), so song messages follow the same shift as the others.
constexpr int32_t kSongBases[4] = {12433, 12643, 12438, 12648};
constexpr int32_t kFormShift = 210;
// One separate bit per fortune, and kFormMasks continues with the next two, so the masks can be
// told apart when counted through the same call.
constexpr uint32_t kFortuneMasks[5] = {0x800000, 0x1000000, 0x2000000, 0x4000000, 0x8000000};
constexpr uint32_t kFormMasks[2] = {0x10000000, 0x20000000};
constexpr uint32_t kFlagsIdle = 0x3A77;
// Differs from kFlagsIdle in the single bit 0x100.
constexpr uint32_t kFlagsTalk = 0x3B77;
constexpr int16_t kArrivalMelody = 282;
constexpr int32_t kTalkNameEntryWindow = 4;
constexpr Vec3f kSeatOffset = {-8.0f, 20.0f, -34.0f};

// Written by boatman_ride_step and read by ride_draw. It keeps its last value while there is no
// director or boat, and being a single global it serves one boatman at a time.
Matrix4f g_ride_matrix;

// ---- Default calls ---------------------------------------------------------------------------

void keep_island(uint8_t* record) { island_backup_store(record); }
void sync_island(void) { island_sync(); }
void open_name_entry(PlayState* play, uint8_t* record) {
    submenu_request_window_data(&play->submenu, kTalkNameEntryWindow, 6, 0, record);
}
void count_activity(uint32_t mask) { activity_count(mask); }
// Filled by position, so the order must match the fields of BoatmanCalls.
const BoatmanCalls kDefaultCalls = {&activity_reset, &npc_island_commit, &keep_island,
                                    &sync_island,    &open_name_entry,   &count_activity};
const BoatmanCalls* g_calls = &kDefaultCalls;

// ---- Helpers ---------------------------------------------------------------------------------

boatman_actor* man(Actor* actor) { return boatman_of(actor); }
// The parent is taken to be the transfer director without a type check. It may be null, and the
// helpers below then answer step -1, which matches no waited-for step, and island flag 0.
island_transfer_actor* director(Actor* actor) { return reinterpret_cast<island_transfer_actor*>(actor->parent); }
int32_t director_step(Actor* actor) { return director(actor) != nullptr ? director(actor)->step : -1; }
int32_t on_island(Actor* actor) { return director(actor) != nullptr ? director(actor)->on_island : 0; }
void raise_stage(Actor* actor, int32_t stage) {
    if (island_transfer_actor* d = director(actor)) d->stage = stage;
}
uint8_t* island_record() { return common_data.save.island; }
int32_t player_form() {
    const uint8_t* p = common_data.rt.player_record;
    return p != nullptr ? p[kPrSex] : 0;
}
message_window* window() { return mMsg_get_window(); }
npc_service_table* npc_table() { return service_table_pointers().npc; }

// Picks the variant of a message for the trip's side and the player's form. Without a director it
// passes 0, which lies outside the song ranges, so boatman_message falls back to a base song.
int32_t adjusted(Actor* actor, int32_t n) {
    const island_transfer_actor* d = director(actor);
    return boatman_message(n, on_island(actor), player_form(), d != nullptr ? d->message : 0);
}

void insert_island_name() { mMsg_set_insert_word(0, island_record() + kIslName, 8); }
// This board entry is the handshake between message and talk process: a process waits for it to be
// nonzero, then clears it. Leaving it set would let the next waiting process run at once.
bool mark_set() { return demo_board_get(4, 9) != 0; }
void clear_mark() { demo_board_set(4, 9, 0); }
// The choice's answer once the window waits at a continue code; -1 while it does not.
int32_t answer() {
    if (!mMsg_is_waiting_at_continue(window())) return -1;
    return choice_selected_answer(choice_get_window());
}
// Redirects the end of the talk to state 3, where the trip starts. Without this call
// after_talk_state keeps the idle state's own number, so he returns to waiting.
void trip_accepted(boatman_actor* b) {
    b->after_talk_state = 3;
    demo_set_talk_end_mode(1);
}
void set_animation(Actor* actor, int32_t animation) {
    if (npc_service_table* t = npc_table()) t->set_animation(actor, animation, 0);
}

// ---- Talk processes --------------------------------------------------------------------------

void talk_nothing(Actor*, PlayState*) {}

// Cuts over from rowing once the director reaches step 10. If the talk ends before that, the row's
// follow-up state 10 waits for the same step, so both ways lead to state 11. The animation test
// keeps the switch from being repeated.
void talk_song(Actor* actor, PlayState*) {
    boatman_actor* b = man(actor);
    if (director_step(actor) != 10 || b->npc.animation == 124) return;
    b->after_talk_state = 11;
    set_animation(actor, 124);
}

// Answer 0 goes on through processes 16, 17 and 3 with the message held by the advance lock;
// talk_first_visit releases it. The trip is not yet accepted here. Answer 1 leaves
// after_talk_state alone, so the question can be asked again later.
void talk_trip_question(Actor* actor, PlayState*) {
    boatman_actor* b = man(actor);
    const int32_t a = answer();
    if (a == 0) {
        clear_mark();
        mMsg_lock_advance(window());
        link_state_clear();
        boatman_set_talk_process(b, 16);
    } else if (a == 1) {
        clear_mark();
        mMsg_set_next_message(window(), adjusted(actor, 12404));
        boatman_set_talk_process(b, 0);
    }
}

void talk_link_reset(Actor* actor, PlayState*) {
    link_port_reset();
    link_state_clear();
    boatman_set_talk_process(man(actor), 17);
}

// The link check reports failure in this system: the trip goes on without a hand-held.
void talk_link_check(Actor* actor, PlayState*) {
    demo_board_set(4, 9, 1);
    boatman_set_talk_process(man(actor), 3);
}

// A zero year in the record's date means no visit yet. A known island is kept at once and the talk
// runs out with message 12478; a new one is stamped with the current time and goes on to the name
// entry, processes 4 to 7.
void talk_first_visit(Actor* actor, PlayState*) {
    if (!mark_set()) return;
    boatman_actor* b = man(actor);
    uint8_t* record = island_record();
    int32_t message, next;
    if (boatman_transfer_date(record).year != 0) {
        g_calls->island_keep(record);
        message = 12478;
        next = 0;
    } else {
        RtcDateTime now;
        rtc_copy(&now, &game_clock().now);
        // Stamped before the name entry, but the record is only passed to island_keep in
        // talk_name_done, once the entry menu has closed.
        std::memcpy(record + kIslRecord18CA, &now, sizeof now);
        message = 12409;
        next = 4;
    }
    // Must come before process 4 starts, since talk_hide waits for the same mark to be set anew.
    clear_mark();
    trip_accepted(b);
    mMsg_unlock_advance(window());
    mMsg_change_message_now(window(), adjusted(actor, message));
    mMsg_request_advance(window());
    boatman_set_talk_process(b, next);
}

void talk_hide(Actor* actor, PlayState*) {
    if (!mark_set()) return;
    mMsg_hide_keep_state(window());
    boatman_set_talk_process(man(actor), 5);
}

// Opens the entry only when the window reports itself suspended, after talk_hide has asked for it
// to be hidden. The live island record is passed on, not a copy.
void talk_name_entry(Actor* actor, PlayState* play) {
    if (mMsg_is_suspended(window()) != 1) return;
    clear_mark();
    g_calls->name_entry(play, island_record());
    boatman_set_talk_process(man(actor), 6);
}

// Waits for the menu to close before keeping the record, then wakes the message window; talk_named
// waits until it is visible again.
void talk_name_done(Actor* actor, PlayState* play) {
    if (play->submenu.menu_open != 0) return;
    g_calls->island_keep(island_record());
    mMsg_resume_from_suspend(window());
    boatman_set_talk_process(man(actor), 7);
}

void talk_named(Actor* actor, PlayState*) {
    if (mMsg_is_not_hidden(window()) != 1) return;
    mMsg_change_message_now(window(), adjusted(actor, 12478));
    // Inserted again because the insertion at the start of the talk came before the name entry.
    insert_island_name();
    boatman_set_talk_process(man(actor), 0);
}

void talk_return_question(Actor* actor, PlayState*) {
    boatman_actor* b = man(actor);
    const int32_t a = answer();
    if (a == 0) {
        clear_mark();
        // Done only on the way back and only after a yes, before the trip is accepted.
        g_calls->note_resident_items();
        trip_accepted(b);
        mMsg_set_next_message(window(), adjusted(actor, 12419));
        boatman_set_talk_process(b, 0);
    } else if (a == 1) {
        clear_mark();
        mMsg_set_next_message(window(), adjusted(actor, 12417));
        boatman_set_talk_process(b, 0);
    }
}

constexpr int32_t kTalkProcCount = 18;
// Indexed by process number. The empty slots 9 to 15 are refused by boatman_set_talk_process, so
// the link steps keep the numbers 16 and 17.
constexpr SpecialProc kTalkProcs[kTalkProcCount] = {
    &talk_nothing,     &talk_song,       &talk_trip_question,
    &talk_first_visit, &talk_hide,       &talk_name_entry,
    &talk_name_done,   &talk_named,      &talk_return_question,
    nullptr,           nullptr,          nullptr,
    nullptr,           nullptr,          nullptr,
    nullptr,           &talk_link_reset, &talk_link_check,
};

// ---- Talk rows and offers --------------------------------------------------------------------

struct TalkRow {
    int32_t message;
    uint8_t turn, camera, facing, process;
};
constexpr TalkRow kPlayerTalks[5] = {
    {12403, 1, 3, 1, 2}, {12473, 1, 3, 1, 2}, {12416, 1, 3, 1, 8}, {12411, 1, 3, 1, 0}, {12428, 1, 3, 0, 0}};
// Row 0 is a blank that start_man_talk refuses, so usable indexes run from 1 to 6.
constexpr TalkRow kManTalks[7] = {{0, 0, 0, 0, 0},     {12479, 0, 1, 2, 0}, {12420, 0, 1, 2, 0}, {12433, 0, 1, 2, 1},
                                  {12438, 0, 1, 2, 1}, {12410, 0, 1, 2, 0}, {12427, 0, 1, 2, 0}};

// Until the first meeting has been seen, the introduction replaces the state's own row and runs
// with the do-nothing process. The follow-up state is unchanged, so an idle state comes round
// again and the next talk can ask its question.
void start_player_talk(Actor* actor, PlayState*) {
    boatman_actor* b = man(actor);
    const first_meeting_service_table* meet = service_table_pointers().first_meeting;
    if (meet != nullptr && meet->seen(kBoatmanId) == 0) {
        demo_set_talk_message(meet->message(kBoatmanId, 1));
        demo_set_talk_turn_param(1);
        demo_set_talk_camera(3);
        b->npc.talk_pose_mode = 0;
        boatman_set_talk_process(b, 0);
        return;
    }
    if (b->talk_index >= 5) return;
    const TalkRow& row = kPlayerTalks[b->talk_index];
    demo_set_talk_message(adjusted(actor, row.message));
    demo_set_talk_turn_param(row.turn);
    demo_set_talk_camera(row.camera);
    insert_island_name();
    b->npc.talk_pose_mode = row.facing;
    // Overwrites talk_index with the process number, so the row must not be read through it after
    // this. boatman_set_state puts the row index back when the talk is over.
    boatman_set_talk_process(b, row.process);
}

void start_man_talk(Actor* actor, PlayState*) {
    boatman_actor* b = man(actor);
    if (b->talk_index < 1 || b->talk_index >= 7) return;
    const TalkRow& row = kManTalks[b->talk_index];
    demo_set_talk_message(adjusted(actor, row.message));
    demo_set_talk_turn_param(row.turn);
    demo_set_talk_camera(row.camera);
    demo_set_talk_end_item(0);
    insert_island_name();
    b->npc.talk_pose_mode = row.facing;
    boatman_set_talk_process(b, row.process);
}

// Queues request kind 7, and offer_man_talk kind 8; boatman_talk_step tests for both kinds to tell
// whether the talk is still on.
void offer_player_talk(Actor* actor, PlayState*) { demo_queue_request(7, actor, &start_player_talk); }
void offer_man_talk(Actor* actor, PlayState*) { demo_queue_request(8, actor, &start_man_talk); }

// ---- Think states ----------------------------------------------------------------------------

void wait_for_step(Actor* actor, PlayState* play, int32_t step, int32_t town_state, int32_t island_state) {
    if (director_step(actor) != step) return;
    boatman_set_state(actor, play, on_island(actor) ? island_state : town_state);
}

void step_aboard(Actor* actor, PlayState* play) {
    if (director_step(actor) != 3) return;
    if (on_island(actor)) {
        boatman_set_state(actor, play, 6);
        return;
    }
    g_calls->clear_player_counter();
    boatman_set_state(actor, play, 5);
}
void step_song(Actor* actor, PlayState* play) { wait_for_step(actor, play, 6, 8, 9); }
void step_song_end(Actor* actor, PlayState* play) {
    if (director_step(actor) == 10) boatman_set_state(actor, play, 11);
}
void step_approach(Actor* actor, PlayState* play) {
    if (director_step(actor) != 11) return;
    mMsg_clear_voice_quiet(window(), 1);
    boatman_set_state(actor, play, on_island(actor) ? 13 : 12);
}
// The island flag still tells where the trip began: with it set he lands in town, state 16,
// otherwise on the island, state 15. Arrival counts are therefore made only for trips to the
// island.
void step_arrive(Actor* actor, PlayState* play) {
    if (director_step(actor) != 13) return;
    if (on_island(actor)) {
        boatman_set_state(actor, play, 16);
        return;
    }
    boatman_arrival_counts(common_data.rt.player_record);
    boatman_set_state(actor, play, 15);
}

void start_idle(Actor* actor, PlayState*) { man(actor)->npc.flags = kFlagsIdle; }
void start_stage_1(Actor* actor, PlayState*) { raise_stage(actor, 1); }
void start_talk_aboard(Actor* actor, PlayState*) {
    man(actor)->npc.flags = kFlagsTalk;
    man(actor)->npc.voice[0] = 0;
}
// Tells the director to go on by raising stage 3. The overrides and the fixed play speed last
// through states 8 to 11, until start_approach_talk resets them.
void start_row(Actor* actor, PlayState*) {
    boatman_actor* b = man(actor);
    raise_stage(actor, 3);
    b->npc.override_20 = b->npc.override_21 = 123;
    b->npc.has_fixed_play_speed = 1;
}
void start_slow_down(Actor* actor, PlayState*) {
    man(actor)->npc.head_speed_x = 128;
    man(actor)->npc.head_speed_y = 256;
}
void start_approach_talk(Actor* actor, PlayState*) {
    boatman_actor* b = man(actor);
    b->npc.head_speed_x = 512;
    b->npc.head_speed_y = 1024;
    b->npc.override_20 = b->npc.override_21 = 124;
    b->npc.has_fixed_play_speed = 0;
}
void start_stage_6(Actor* actor, PlayState*) { raise_stage(actor, 6); }
void start_on_island(Actor* actor, PlayState*) { man(actor)->npc.voice[0] = kArrivalMelody; }
void start_in_town(Actor* actor, PlayState*) {
    boatman_actor* b = man(actor);
    b->npc.override_20 = b->npc.override_21 = 125;
    g_calls->island_sync();
    b->npc.voice[0] = kArrivalMelody;
    b->npc.flags = kFlagsIdle;
}

// One state. A null step means the state is left only through the end of a talk; talk_index picks
// the row in the talk table used by the offer, and after_talk is the state entered when that talk
// ends.
struct StateRow {
    SpecialProc step;
    SpecialProc start;
    NpcActorProc talk_offer;
    uint8_t talk_index;
    uint8_t after_talk;
    int32_t animation;
};
constexpr NpcActorProc kNone = &special_no_talk;
constexpr NpcActorProc kP = &offer_player_talk;
constexpr NpcActorProc kM = &offer_man_talk;
// The row position is the state number. The usual trip runs 3, then 5 or 6, 7, then 8 or 9, 10 if
// the song talk ends early, 11, then 12 or 13, 14, and last 15 or 16. Row 4 only holds its place
// and boatman_set_state refuses it.
constexpr StateRow kStates[kBoatmanStates] = {
    {nullptr, &start_idle, kP, 0, 0, 124},                 // 0
    {nullptr, &start_idle, kP, 1, 1, 124},                 // 1
    {nullptr, &start_idle, kP, 2, 2, 124},                 // 2
    {&step_aboard, &start_stage_1, kNone, 0, 3, 124},      // 3
    {nullptr, nullptr, kNone, 0, 4, 124},                  // (none)
    {nullptr, &start_talk_aboard, kM, 1, 7, 124},          // 5
    {nullptr, &start_talk_aboard, kM, 2, 7, 124},          // 6
    {&step_song, &start_row, kNone, 0, 7, 123},            // 7
    {nullptr, nullptr, kM, 3, 10, 123},                    // 8
    {nullptr, nullptr, kM, 4, 10, 123},                    // 9
    {&step_song_end, nullptr, kNone, 0, 10, 123},          // 10
    {&step_approach, &start_slow_down, kNone, 0, 11, 124}, // 11
    {nullptr, &start_approach_talk, kM, 5, 14, 124},       // 12
    {nullptr, &start_approach_talk, kM, 6, 14, 124},       // 13
    {&step_arrive, &start_stage_6, kNone, 0, 14, 124},     // 14
    {nullptr, &start_on_island, kP, 3, 15, 124},           // 15
    {nullptr, &start_in_town, kP, 4, 16, 125},             // 16
};

// ---- Hooks -----------------------------------------------------------------------------------

void write_request(Actor* actor) { special_write_request(actor, 4, 22, 2, 0, 0, 0); }
// He stays where the ride step puts him.
void own_action(Actor*, PlayState*, int32_t) {}

} // namespace

// Phase 0 sets him up and picks the idle state: 2 on the island, else 1 or 0 by the weather. Later
// calls renew the action request when it has lapsed and then run the state's step.
void boatman_think(Actor* actor, PlayState* play, int32_t phase) {
    boatman_actor* b = man(actor);
    if (phase == 0) {
        b->npc.think_flags = 0;
        b->npc.own_action = reinterpret_cast<void*>(&own_action);
        write_request(actor);
        int32_t first = 0;
        if (on_island(actor) == 1)
            first = 2;
        else if (weather_for_demo() == 1)
            first = 1;
        boatman_set_state(actor, play, first);
        return;
    }
    if (b->npc.action_state == kNpcNone && b->npc.action_kind != 22) write_request(actor);
    if (b->think_step != nullptr) b->think_step(actor, play);
}

namespace {

// Phase 0 sets the fixed properties of a seated passenger before special_own_talk is given
// boatman_think, so they are in place for the first state.
void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    boatman_actor* b = man(actor);
    if (phase == 0) {
        actor->flags |= 0x10;
        b->npc.hidden = 0;
        actor->shape_angle.y = kBoatmanStartFacing;
        b->npc.target_facing = kBoatmanStartFacing;
        b->npc.chat_cooldown = -1.0f;
        b->npc.override_20 = b->npc.override_21 = 124;
        actor->talk_range = 60.0f;
        b->npc.ground_check_mode = 1;
        actor->shadow_on = 0; // he sits in the boat: no shadow of his own
        actor->collision.weight = 254;
        b->npc.keep_draw_matrix = 1; // drawn under the ride matrix
    }
    special_own_talk(actor, play, phase, reinterpret_cast<void*>(&boatman_think), 9);
}

} // namespace

// Builds the seat transform from the boat, takes his world position from it, and only then runs
// the common move, which thus sees this frame's position. Without a boat the old matrix and
// position stay.
void boatman_ride_step(Actor* actor, PlayState* play) {
    boatman_actor* b = man(actor);
    const island_transfer_actor* d = director(actor);
    if (d != nullptr && d->boat != nullptr) {
        const Actor* boat = d->boat;
        b->base_angle = boat->shape_angle;
        if (b->npc.conversation_state != 0) actor->shape_angle.y = boatman_facing_turn(b, actor->angle_to_player);
        mtxstk_push();
        mtxstk_translate(boat->world.pos.x, boat->world.pos.y, boat->world.pos.z, 0);
        mtxstk_rotate_y(boat->shape_angle.y, kMtxCompose);
        mtxstk_rotate_z(boat->shape_angle.z, kMtxCompose);
        // The order matters: placed after the boat's rotations, the offset swings with the hull,
        // and his own turn comes last so that he turns on the seat. With an unrotated boat at
        // (100, 0, 200) he sits at (92, 20, 166).
        mtxstk_translate(kSeatOffset.x, kSeatOffset.y, kSeatOffset.z, kMtxCompose);
        mtxstk_rotate_y(actor->shape_angle.y, kMtxCompose);
        mtxstk_store(&g_ride_matrix);
        mtxstk_translation(&actor->world.pos);
        mtxstk_pop();
    }
    special_main_move(actor, play);
}

namespace {

void ride_draw(Actor* actor, PlayState* play) {
    mtxstk_load(&g_ride_matrix);
    special_main_draw(actor, play);
}

int32_t talk_ready(Actor*, PlayState*) {
    demo_set_talker_ready();
    return 1;
}

} // namespace

// Returns 0 while the talk goes on and 1 when it is over. The process runs before the test, so
// even on the last call it can still change after_talk_state.
int32_t boatman_talk_step(Actor* actor) {
    boatman_actor* b = man(actor);
    PlayState* play = reinterpret_cast<PlayState*>(game_current_state);
    if (b->talk_proc != nullptr) b->talk_proc(actor, play);
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    boatman_set_state(actor, play, b->after_talk_state);
    return 1;
}

namespace {

const npc_ct_record kRecord = {&boatman_ride_step, &ride_draw, 5, &special_no_talk, &talk_ready, &boatman_talk_step};

void boatman_ct(Actor* actor, PlayState* play) {
    special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode));
}

// The director may have gone first (at a scene's end): its storage is only touched while it is
// still linked in its list.
bool director_linked(const Actor* actor, PlayState* play) {
    if (actor->parent == nullptr || play == nullptr) return false;
    for (const Actor* a = play->actors.lists[kPartControllers].head; a != nullptr; a = a->next)
        if (a == actor->parent) return true;
    return false;
}

void boatman_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    island_transfer_actor* d = director_linked(actor, play) ? director(actor) : nullptr;
    // Cleared only if it still points at this actor, so an entry for another one is left alone.
    if (d != nullptr && d->boatman == actor) d->boatman = nullptr;
}

} // namespace

const BoatmanCalls& boatman_default_calls(void) { return kDefaultCalls; }
// Null brings back the defaults. Only the pointer is kept, so the table must outlive its use.
void boatman_set_calls(const BoatmanCalls* calls) { g_calls = calls != nullptr ? calls : &kDefaultCalls; }

// Ignores numbers out of range and the placeholder 4, leaving the present state as it was. The
// start hook runs last and can therefore override what the row has just set.
void boatman_set_state(Actor* actor, PlayState* play, int32_t n) {
    if (n < 0 || n >= kBoatmanStates || n == 4) return;
    boatman_actor* b = man(actor);
    const StateRow& row = kStates[n];
    b->think_state = static_cast<uint8_t>(n);
    b->think_step = row.step;
    b->npc.talk_request = row.talk_offer;
    b->talk_index = row.talk_index;
    b->after_talk_state = row.after_talk;
    set_animation(actor, row.animation);
    if (row.start != nullptr) row.start(actor, play);
}

// An unknown or empty slot leaves the running process in place. A process that calls this hands
// over from the next boatman_talk_step on.
void boatman_set_talk_process(boatman_actor* b, int32_t n) {
    if (n < 0 || n >= kTalkProcCount || kTalkProcs[n] == nullptr) return;
    b->talk_index = static_cast<uint8_t>(n);
    b->talk_proc = kTalkProcs[n];
}

// For a song, n only marks it as one; the base comes from island and form. The director's choice
// is used if it lies within base to base + 4: with base 12433, 12435 is kept and 12440 gives
// 12433. Other messages just shift, 12404 becoming 12614 for a nonzero form.
int32_t boatman_message(int32_t n, int32_t island, int32_t form, int32_t director_message) {
    if (n == kSongMessageA || n == kSongMessageB) {
        const int32_t base = kSongBases[((island != 0 ? 1 : 0) * 2 + (form != 0 ? 1 : 0)) & 3];
        return director_message >= base && director_message <= base + 4 ? director_message : base;
    }
    return form != 0 ? n + kFormShift : n;
}

// His angle is relative to the boat, since the ride matrix already holds the boat's turn. The cast
// wraps around the circle: 30000 - (-30000) = 60000 becomes -5536. A nonzero pose mode keeps the
// present angle.
int16_t boatman_facing_turn(const boatman_actor* b, int16_t world_angle) {
    if (b->npc.talk_pose_mode != 0) return b->npc.head.actor.shape_angle.y;
    return static_cast<int16_t>(world_angle - b->base_angle.y);
}

// Fortune 3 counts mask 0x2000000, at index 2. A fortune outside 1 to 5 or a form above 1 is
// skipped, which keeps both table reads in range.
void boatman_arrival_counts(const uint8_t* record) {
    if (record == nullptr) return;
    const uint8_t fortune = record[kPrFortune];
    if (fortune >= 1 && fortune <= 5) g_calls->activity_count(kFortuneMasks[fortune - 1]);
    const uint8_t form = record[kPrSex];
    if (form <= 1) g_calls->activity_count(kFormMasks[form]);
}

const Matrix4f& boatman_ride_matrix(void) { return g_ride_matrix; }

RtcDateTime boatman_transfer_date(const uint8_t* island) {
    RtcDateTime date;
    // Copied bytewise because the record is a plain byte array with no promised alignment for the
    // date.
    std::memcpy(&date, island + kIslRecord18CA, sizeof date);
    return date;
}

// The draw slot does nothing; his drawing is ride_draw, handed over with kRecord in boatman_ct.
const ActorProfile boatman_profile = {kBoatmanProfile,
                                      kPartVillagers,
                                      0,
                                      static_cast<int16_t>(kBoatmanId),
                                      3,
                                      sizeof(boatman_actor),
                                      &boatman_ct,
                                      &boatman_dt,
                                      &special_profile_move,
                                      &special_draw_nothing,
                                      &special_profile_save};
