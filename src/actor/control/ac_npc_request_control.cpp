/*
 * Runs villager conversations as a state machine advanced from control_move. A villager calls
 * offer until demo 7 is running for it, the queued talk_start records it as the requester and sets
 * the first line, begin picks the starting state, and end returns the machine to idle after the
 * talk. During the talk, state_talk polls the current wait kind and runs the chosen talk process
 * when that wait is ready. The service procedures and the control share g_static, so only one
 * conversation exists at a time.
 */
#include "actor/control/ac_npc_request_control.h"

#include <cstring>

#include "actor/npc/npc_actor.h"
#include "actor/npc/npc_event_file.h"
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "console/os/system_calls.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_errand.h"
#include "game/m_event.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_melody.h"
#include "game/m_message.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/m_player_lib.h"
#include "game/menu_runtime.h"
#include "game/player_records.h"
#include "game/play.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/debug/gfxprint.h"

namespace {

npc_request_static g_static{};
npc_request_flags g_flags{};
bool g_refusal_logged = false;
// Set only while control_move runs and null otherwise, so wait_player_free can reach the play
// state without taking it as a parameter.
PlayState* g_play = nullptr;

// The cast relies on Actor being the first member of npc_request_control.
npc_request_control* control_of(Actor* actor) { return reinterpret_cast<npc_request_control*>(actor); }

// The handover latch lives in the static block, not in the control, so it has to be cleared
// separately. A latch left over from an earlier talk would make a wait report ready too soon.
void clear_latches(npc_request_control* c) {
    for (int32_t& l : c->wait_latches) l = 0;
    g_static.handover_latch = 0;
}

// ---- Service table ---------------------------------------------------------------------------------

void talk_start(Actor* actor, PlayState* play);

// Meant to be called repeatedly. While demo 7 is not running for this actor it queues the request
// and returns 0; once it runs and the talker is not yet marked ready, it returns 1, which is the
// moment to call begin.
int32_t offer(Actor* actor) {
    if (actor == nullptr || g_static.state != kRequestIdle) return 0;
    if (demo_is_running(7, actor)) return demo_is_talker_ready() ? 0 : 1;
    demo_queue_request(7, actor, &talk_start);
    return 0;
}

void find_memory(Actor* actor) {
    uint8_t* record = request_actor_record(actor);
    g_static.memory = npc_memory(record, request_player_memory_index(record));
}

// Succeeds only after talk_start has made this actor the requester and the player is ready.
// Marking the talker ready makes a second call return 0, so a talk is begun once.
int32_t begin(Actor* actor) {
    if (actor == nullptr || g_static.state != kRequestIdle || !demo_is_running(7, actor) || demo_is_talker_ready() ||
        !demo_is_player_ready() || actor != g_static.requester)
        return 0;
    demo_set_talker_ready();
    if (actor->name_id == kRequestCharacterA) {
        // The two special characters skip kRequestStarting. no_memory equal to 1 selects the state
        // for a first meeting, and any other value the one for a known player.
        g_static.state = g_static.no_memory == 1 ? kRequestCharacterANew : kRequestCharacterAKnown;
    } else if (actor->name_id == kRequestCharacterB) {
        if (g_static.no_memory == 1) {
            g_static.state = kRequestCharacterBNew;
            g_flags.character_b_met = 1;
        } else {
            g_static.state = kRequestCharacterBKnown;
        }
    } else {
        g_static.state = kRequestStarting;
    }
    find_memory(actor);
    score_play_npc_melody(actor);
    return 1;
}

// Refuses until state_talk has reached kRequestFinished and the actor is no longer the talk
// partner. Only then are the requester and the idle state released for the next offer.
int32_t end(Actor* actor) {
    if (actor == nullptr || actor != g_static.requester || g_static.state != kRequestFinished ||
        demo_talk_partner() == actor)
        return 0;
    g_static.requester = nullptr;
    g_static.state = kRequestIdle;
    return 1;
}

// Slot 6 takes the town name from the current player's memory, slot 10 the villager's origin town
// and slot 11 the town in its identity. Special-class records fill only slot 11, and without a
// memory of the player slot 6 keeps its earlier text.
void set_insert_words(const uint8_t* record) {
    if (record == nullptr) return;
    const bool special = request_is_special_class(record);
    const int32_t m = request_player_memory_index(record);
    if (m >= 0 && !special) mLd_set_insert_town_name(record + kVrMemories + m * kPlayerMemoryBytes + kPmTownName, 6);
    if (!special) mLd_set_insert_town_name(record + kVrOriginTownName, 10);
    mLd_set_insert_town_name(record + kVidTownName, 11);
}

void talk_start(Actor* actor, PlayState*) {
    // Set before anything else because begin compares against it, and because it must already name
    // this actor when the first message is chosen.
    g_static.requester = actor;
    npc_request_control* c = g_static.control;
    if (c == nullptr) return;
    demo_set_talk_message(request_first_message(c));
    // An actor that shows no villager still gets its first message; only the steps that need a
    // record are skipped.
    uint8_t* record = request_actor_record(actor);
    if (record == nullptr) return;
    if (record[kVrTalkState] == 4) record[kVrTalkState] = 0;
    set_insert_words(record);
    c->clothing = npc_record_clothing(record);
}

// ---- Waits -----------------------------------------------------------------------------------------

enum { kLatchContinue, kLatchTakeContinue, kLatchTakeDone, kLatchPlayerFree };

message_window* window() { return mMsg_get_window(); }

// Reports ready once for each stop at the continue mark. The latch keeps later polls at 0 until
// the window has left that mark, so one stop cannot run two talk steps.
int32_t wait_continue_edge(npc_request_control* c) {
    message_window* w = window();
    if (w == nullptr || !mMsg_is_waiting_at_continue(w)) {
        c->wait_latches[kLatchContinue] = 0;
        return 0;
    }
    if (c->wait_latches[kLatchContinue] != 0) return 0;
    c->wait_latches[kLatchContinue] = 1;
    return 1;
}

// Ready when the handover service reaches state 2. It then writes 3 into the same board cell where
// request_board_give wrote 2.
int32_t wait_handover_ready(npc_request_control*) {
    const handover_service_table* h = service_table_pointers().handover;
    if (h == nullptr || h->state != 2) return 0;
    demo_board_set(4, 3, 3);
    return 1;
}

// The giver must be seen present and then gone. The latch records the first part; without it the
// wait would report ready before the handover had even begun. Completion also unlocks the message
// window.
int32_t wait_handover_done(npc_request_control*) {
    const handover_service_table* h = service_table_pointers().handover;
    const bool giver = h != nullptr && h->giver != nullptr;
    if (giver) {
        g_static.handover_latch = 1;
        return 0;
    }
    if (g_static.handover_latch == 0) return 0;
    g_static.handover_latch = 0;
    if (message_window* w = window()) mMsg_unlock_advance(w);
    return 1;
}

int32_t wait_submenu_closed(npc_request_control* c) {
    if (c->submenu == nullptr) return 1;
    if (c->submenu->menu_open) return 0;
    // Only the first handed-over entry counts. Closing the menu without choosing leaves given_item
    // at 0.
    c->given_item = c->submenu->handover_count > 0 ? c->submenu->handover_list[0].item : 0;
    // A letter_source means the talk was about a letter, so the letter is written into that memory
    // and flagged as received as the menu closes.
    if (c->letter_source != nullptr) {
        npc_mail_to_memory_letter(c->letter_source, c->letter);
        c->letter_source[kPmFlags] |= kPmLetterReceived;
    }
    return 1;
}

// Takes the lowest nonzero column and zeroes it, so a topic is delivered once. Values in higher
// columns stay on the board for later polls.
int32_t wait_topic(npc_request_control* c) {
    for (int32_t column = 0; column < 10; column++) {
        const uint16_t v = demo_board_get(9, column);
        if (v == 0) continue;
        c->topic_column = static_cast<uint16_t>(column);
        c->topic_value = v;
        demo_board_set(9, column, 0);
        return 1;
    }
    return 0;
}

void lock(bool on) {
    if (message_window* w = window()) {
        if (on)
            mMsg_lock_advance(w);
        else
            mMsg_unlock_advance(w);
    }
}

// Works in two phases across polls: the window is locked until the handover is ready, then
// unlocked so that the line can reach its continue mark. The latch remembers which phase is
// running and is cleared for the next use.
int32_t wait_take_then_continue(npc_request_control* c) {
    int32_t& latch = c->wait_latches[kLatchTakeContinue];
    if (latch == 0) {
        lock(true);
        if (!wait_handover_ready(c)) return 0;
        lock(false);
        latch = 1;
    }
    message_window* w = window();
    if (w == nullptr || !mMsg_is_waiting_at_continue(w)) return 0;
    latch = 0;
    return 1;
}

// Chains the two handover waits. The latch keeps wait_handover_ready from being asked again after
// it has answered, since the service may have left state 2 by then.
int32_t wait_take_then_done(npc_request_control* c) {
    int32_t& latch = c->wait_latches[kLatchTakeDone];
    if (latch == 0) {
        if (!wait_handover_ready(c)) return 0;
        latch = 1;
    }
    if (!wait_handover_done(c)) return 0;
    latch = 0;
    return 1;
}

int32_t wait_player_free(npc_request_control* c) {
    int32_t& latch = c->wait_latches[kLatchPlayerFree];
    if (latch == 0) {
        lock(true);
        if (!wait_handover_done(c)) return 0;
        // wait_handover_done has just unlocked the window, so it is locked again until the player
        // has left the exchange.
        lock(true);
        latch = 1;
    }
    if (g_play != nullptr && player_lib_in_exchange(g_play)) return 0;
    latch = 0;
    lock(false);
    return 1;
}

// ---- Setups ----------------------------------------------------------------------------------------

errand_work_entry* current_entry(npc_request_control* c) {
    // Gives null for -1 and for an index past the list, which lets callers treat no selection and
    // a bad index alike.
    return c->current_entry >= 0 && c->current_entry < kErrandWorkEntries ? &c->entries[c->current_entry] : nullptr;
}

int32_t requester_kind() { return request_actor_kind(g_static.requester); }

void set_type_record(npc_request_control* c) {
    // The low two header bits are the kind and the next six the type. A low byte of 0x0D is kind
    // 1, type 3.
    c->copy.type_record = errand_type_of(c->copy.header & 3, (c->copy.header >> 2) & 0x3F);
}

void select_entry(npc_request_control* c) {
    errand_work_entry* e = current_entry(c);
    if (e == nullptr || e->errand == nullptr) return;
    uint16_t h;
    std::memcpy(&h, e->errand, 2);
    // Only the low byte, which carries kind and type, comes from the errand; the high byte of the
    // working copy is kept. The type record is looked up afterwards because it depends on those
    // bits.
    c->copy.header = static_cast<uint16_t>((c->copy.header & ~0xFFu) | (h & 0xFF));
    set_type_record(c);
    c->copy.item = e->value;
    // These point into the work entry itself, so they follow whatever happens to that entry when
    // the list is cleared or rebuilt.
    c->copy.requester_id = e->id_a;
    c->copy.target_id = e->id_b;
}

// Where the slot comes from depends on the value of errand_state: 0 uses the entry's index, 1 the
// low five bits of the errand's slot byte, and others a search of the pockets. Types 4 and 5
// search by item kind, the rest by the exact item. No entry or no player gives -1.
int32_t entry_pocket_slot(npc_request_control* c) {
    errand_work_entry* e = current_entry(c);
    const uint8_t* player = common_data.rt.player_record;
    if (e == nullptr || e->errand == nullptr || player == nullptr) return -1;
    const int32_t kind = errand_state(e->errand);
    if (kind == 0) return e->index;
    if (kind == 1) return e->errand[kDeliverySlotKind] & 0x1F;
    const int32_t type = errand_type(e->errand);
    if (type == 4 || type == 5) return player_pocket_find_kind(player, type == 4 ? 3 : 13);
    uint16_t item;
    std::memcpy(&item, e->errand + kErrandIdA, 2);
    return player_pocket_find(player, item);
}

// A message index from 0 to 12 with a type record replaces message_base; otherwise the base set by
// the caller stands. Numbers 0 and 15 pass through unvaried. Both inputs are cleared at the end,
// so each line needs a fresh index or base.
void resolve_message(npc_request_control* c) {
    if (c->message_index != kRequestMessageNone && c->copy.type_record != nullptr && c->message_index >= 0 &&
        c->message_index < 13)
        c->message_base = c->copy.type_record->messages[c->message_index];
    c->message = c->message_base;
    if (c->message != 0 && c->message != 15) c->message = request_msg_vary3(c->message, requester_kind());
    c->message_index = kRequestMessageNone;
    c->message_base = 0;
}

// Leaves the work entries, the latches and talk_proc alone; callers handle those themselves.
// Slots, answers and indexes go to -1 because 0 is a valid value for them.
void reset(npc_request_control* c) {
    g_static.memory = nullptr;
    c->wait_kind = 0;
    c->step = 0;
    c->given_item = 0;
    c->message = 0;
    c->message_base = 0;
    c->message_index = kRequestMessageNone;
    c->copy = request_errand_copy{};
    c->copy.header = kErrandEmpty;
    c->copy.pocket_slot = -1;
    c->copy.reward_kind = -1;
    c->copy.source_index = -1;
    for (int32_t& a : c->answers) a = -1;
    c->answer_count = 0;
    c->chosen = -1;
    c->current_entry = -1;
    c->talk_kind = 0;
    c->pending_kind = kRequestNoPendingKind;
    c->topic_column = 0;
    c->topic_value = 0;
}

void set_answers(npc_request_control* c) {
    // Static so that the text pointers handed to the choice window still point at live storage
    // after this function returns.
    static uint8_t texts[kRequestAnswers][16];
    choice_window* w = choice_get_window();
    const int32_t n = c->answer_count < kRequestAnswers ? c->answer_count : kRequestAnswers;
    for (int32_t i = 0; i < n; i++) {
        std::memset(texts[i], ' ', 16);
        if (w != nullptr) choice_load_answer_text(w, texts[i], c->answers[i], g_static.requester);
    }
    if (w == nullptr) return;
    // Up to six answers are loaded, but only the first four reach the window. Unused places are
    // passed as null with length 0.
    const auto text = [&](int32_t i) -> const uint8_t* { return i < n && i < 4 ? texts[i] : nullptr; };
    const auto length = [&](int32_t i) { return i < n && i < 4 ? 16 : 0; };
    choice_set_answers(w, text(0), length(0), text(1), length(1), text(2), length(2), text(3), length(3), nullptr, 0,
                       nullptr, 0);
}

// Only records the change. state_talk installs the new process on its next pass, and the lock
// keeps the window from moving on in between.
void switch_to(npc_request_control* c, uint8_t kind) {
    c->pending_kind = kind;
    c->step = 0;
    c->chosen = -1;
    lock(true);
}

// ---- Request states --------------------------------------------------------------------------------

void state_idle(npc_request_control* c) {
    errand_work_upkeep(c);
    npc_talk_records_step();
}

// Rebuilds the errand list before the talk starts, so the talk process works on current entries,
// and clears the latches of the previous talk.
void state_start(npc_request_control* c) {
    c->clear_entries_proc(c->entries, kErrandWorkEntries);
    c->current_entry = -1;
    c->entry_count = 0;
    errand_work_build(c);
    clear_latches(c);
    const uint8_t* record = request_actor_record(g_static.requester);
    uint8_t kind;
    // Special-class villagers, and a resident player whose own event flag is set, go to the errand
    // talk. For the others event_player_flag_a decides between the hand-in talk and the errand
    // talk.
    if (request_is_special_class(record) ||
        (!mLd_player_is_visitor() && event_flag_test(0x20000012u + common_data.rt.player_no)))
        kind = 0;
    else
        kind = event_player_flag_a() ? 1 : 0;
    c->talk_kind = kind;
    g_static.state = kRequestTalking;
    c->setup_proc(c, kSetupSelectTalk);
}

// Uses the actor's own record index when it lies within the town; otherwise the town records are
// searched for the same address. -1 means the record is not one of the town's.
int32_t town_index_of(Actor* actor, const uint8_t* record) {
    if (actor != nullptr && actor->part == kPartVillagers) {
        const npc_actor* npc = npc_of(actor);
        if (npc->record_index < kTownVillagers) return npc->record_index;
    }
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (npc_town_record(i) == record) return i;
    return -1;
}

// Stamps the villager's memory of the player with the time, the town and the town melody.
// request_chat_hum unpacks the melody from this field. Without a memory of this player nothing is
// written and the counter is not started.
void remember_talk(Actor* actor) {
    if (actor == nullptr || actor->part != kPartVillagers) return;
    uint8_t* record = request_actor_record(actor);
    uint8_t* memory = npc_memory(record, request_player_memory_index(record));
    if (memory == nullptr) return;
    // Special-class villagers do not get the town name and id, and they count under index 15
    // instead of a town index.
    const bool special = request_is_special_class(record);
    std::memcpy(memory + kPmMetDate, &game_clock().now, sizeof(RtcDateTime));
    if (!special) {
        std::memcpy(memory + kPmTownName, common_data.save.town.name, 8);
        std::memcpy(memory + kPmTownId, &common_data.save.town.town_id, 2);
    }
    std::memcpy(memory + kPmMelody, common_data.save.town_melody, 8);
    npc_request_counter_start(special ? 15 : town_index_of(actor, record), record[kVidKind]);
}

void state_talk(npc_request_control* c) {
    Actor* requester = g_static.requester;
    if (requester != nullptr && demo_talk_partner() == requester) {
        // A switch requested earlier takes effect before the wait is polled. Wait kind 8 is always
        // ready, so the new process runs in this same pass.
        if (c->pending_kind < kRequestNoPendingKind) {
            c->talk_kind = c->pending_kind;
            c->setup_proc(c, kSetupSelectTalk);
            c->pending_kind = kRequestNoPendingKind;
            c->wait_kind = 8;
        }
        const int32_t ready = request_wait_ready(c, c->wait_kind);
        // Cleared after the wait has looked at it, so a value in column 0 is dropped if the
        // current wait was not the topic wait.
        demo_board_set(9, 0, 0);
        if (ready && c->talk_proc != nullptr) c->talk_proc(c);
        // The topic is cleared after the talk process has run, so a step never sees the topic of
        // an earlier one.
        c->topic_column = 0;
        c->topic_value = 0;
    }
    // The talk ends when the demo stops or no longer runs for the requester. Until then every
    // later line of this function is skipped.
    if (demo_is_active() && demo_is_running(7, requester)) return;
    c->setup_proc(c, kSetupReset);
    g_static.state = kRequestFinished;
    c->talk_proc = nullptr;
    // Runs after the reset, which has nulled the shared memory pointer. remember_talk therefore
    // looks the memory up again from the actor.
    remember_talk(requester);
}

void state_finished(npc_request_control* c) { errand_work_upkeep(c); }

// Enters chat B directly at the given step, without building the errand list. The process runs at
// once, without polling a wait, so its first step is done in the same pass that leaves the
// starting state.
void begin_special_talk(npc_request_control* c, uint8_t step) {
    clear_latches(c);
    g_static.state = kRequestTalking;
    c->step = step;
    c->talk_kind = 2;
    c->setup_proc(c, kSetupSelectTalk);
    if (c->talk_proc != nullptr) c->talk_proc(c);
}

void run_state(npc_request_control* c) {
    switch (g_static.state) {
    case kRequestIdle: state_idle(c); break;
    case kRequestStarting: state_start(c); break;
    case kRequestTalking: state_talk(c); break;
    case kRequestFinished: state_finished(c); break;
    case kRequestCharacterANew: begin_special_talk(c, 8); break;
    case kRequestCharacterAKnown: begin_special_talk(c, 9); break;
    case kRequestCharacterBNew: begin_special_talk(c, 10); break;
    case kRequestCharacterBKnown: begin_special_talk(c, 11); break;
    default: break;
    }
}

// ---- Debug overlay ---------------------------------------------------------------------------------

void draw_overlay(PlayState* play) {
    if (play == nullptr || play->state.graph == nullptr) return;
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    GfxCommand* branch = gfx_list_cursor(opaque);
    // Leaves one command free at the cursor. The branch past the text can be filled in only once
    // its end is known.
    GfxCommand* sub = gfx_next_command(branch);
    gfxprint printer{};
    gfxprint_setup(&printer);
    gfxprint_open(&printer, sub);
    gfxprint_set_rgba(&printer, 245, 50, 50, 255);
    gfxprint_move_to_cell(&printer, 22, 3);
    gfxprint_format(&printer, "msg no :");
    gfxprint_move_to_cell(&printer, 30, 3);
    message_window* w = window();
    gfxprint_format(&printer, "%5d", w != nullptr ? mMsg_current_message_no(w) : 0);
    // The hunt's five blocks (event 0x72's second-set record): columns, then rows.
    if (const uint8_t* data = event_slot_b_data(0x72, 55)) {
        gfxprint_set_rgba(&printer, 45, 250, 50, 255);
        for (int32_t i = 0; i < 5; i++) {
            gfxprint_move_to_cell(&printer, 30, 19 + i);
            gfxprint_format(&printer, "%3d,%3d", data[i], data[i + 5]);
        }
    }
    GfxCommand* end = gfxprint_finish(&printer);
    gfxprint_teardown(&printer);
    gfx_put(&end, kGfxEndList, 0);
    gfx_list_branch_or_end(branch, end);
    // Moves the list head past the text, so later opaque commands do not overwrite it.
    opaque->head = reinterpret_cast<uint8_t*>(end);
    TwoEndArena* overlay = graph_list(graph, kListOverlay);
    GfxCommand* c = gfx_list_cursor(overlay);
    gfx_put_call(&c, sub);
    overlay->head = reinterpret_cast<uint8_t*>(c);
}

// ---- Actor -----------------------------------------------------------------------------------------

void control_ct(Actor* actor, PlayState* play) {
    npc_request_control* c = control_of(actor);
    ServiceTablePointers& p = service_table_pointers();
    // An existing table is reused. If the arena has no room, the message is logged once and the
    // control is still set up, but no procedures are published.
    if (p.npc_request == nullptr) {
        p.npc_request = static_cast<npc_request_service_table*>(game_arena_alloc(sizeof(npc_request_service_table)));
        if (p.npc_request == nullptr && !g_refusal_logged) {
            g_refusal_logged = true;
            OSReport("[PC] npc_request_control: no room in the game arena for the service table\n");
        }
    }
    if (npc_request_service_table* t = p.npc_request) {
        t->offer = &offer;
        t->begin = &begin;
        t->end = &end;
    }
    // Drops the requester, state and latch of an earlier control before the slot pointers below
    // are aimed at this block.
    g_static = npc_request_static{};
    c->play = play;
    c->submenu = play != nullptr ? &play->submenu : nullptr;
    c->requester_slot = &g_static.requester;
    c->memory_slot = &g_static.memory;
    c->state_slot = &g_static.state;
    c->wait_kind = 0;
    reset(c);
    errand_work_clear(c->entries, kErrandWorkEntries);
    c->current_entry = -1;
    c->entry_count = 0;
    c->setup_proc = &request_setup;
    c->clear_entries_proc = &errand_work_clear;
    c->add_entry_proc = &errand_work_add;
    c->hour_class_proc = &request_hour_class;
    std::memset(c->delivery_rotation, 0, sizeof c->delivery_rotation);
    c->talk_proc = nullptr;
    for (int32_t& l : c->wait_latches) l = 0;
    // 255 exceeds the count of every word list, so the first pick from each list in
    // request_chat_fresh_pick is unrestricted.
    std::memset(c->chat_memory, 255, sizeof c->chat_memory);
    c->chat_value = 0;
    // Published last, when all fields are set. Until then talk_start finds a null control and
    // stops after recording the requester.
    g_static.control = c;
}

// The table pointer is nulled along with the free so that nobody calls through released memory.
// The shared control pointer is cleared only if it still names this actor.
void control_dt(Actor* actor, PlayState*) {
    ServiceTablePointers& p = service_table_pointers();
    if (p.npc_request != nullptr) game_arena_free(p.npc_request);
    p.npc_request = nullptr;
    if (g_static.control == control_of(actor)) g_static.control = nullptr;
}

void control_move(Actor* actor, PlayState* play) {
    npc_request_control* c = control_of(actor);
    g_play = play;
    // A demo play number of 1 or more pauses the whole conversation machine; the overlay below is
    // not affected.
    if (event_get_demo_play_no() < 1) run_state(c);
    if (zazivuve_flag >= 2) draw_overlay(play);
    g_play = nullptr;
}

void control_draw(Actor*, PlayState*) {}

void control_save(Actor* actor, PlayState*) { errand_work_save(control_of(actor)); }

} // namespace

npc_request_static& npc_request_data(void) { return g_static; }
npc_request_flags& npc_request_runtime_flags(void) { return g_flags; }
void errands_flag_clear(void) { g_flags = npc_request_flags{}; }

// Polling is not free of effects: kind 0 sets its latch, kind 7 consumes a topic and the handover
// kinds write to the board or the window lock. Poll once per pass and act on the answer. Kinds 0
// to 3 stay at 0 while there is no window, and an unknown kind is never ready.
int32_t request_wait_ready(npc_request_control* c, int32_t kind) {
    message_window* w = window();
    switch (kind) {
    case 0: return wait_continue_edge(c);
    case 1: return w != nullptr && mMsg_is_suspended(w) ? 1 : 0;
    case 2: return w != nullptr && mMsg_is_not_hidden(w) ? 1 : 0;
    case 3: return w != nullptr && !mMsg_is_waiting(w) ? 1 : 0;
    case 4: return wait_submenu_closed(c);
    case 5: return wait_handover_ready(c);
    case 6: return wait_handover_done(c);
    case 7: return wait_topic(c);
    case 8: return 1;
    case 9: return wait_take_then_continue(c);
    case 10: return wait_take_then_done(c);
    case 11: return wait_player_free(c);
    default: return 0;
    }
}

void request_board_give(uint16_t item) {
    demo_board_set(4, 3, 2);
    demo_board_set(5, 0, item);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
}

void request_setup(npc_request_control* c, int32_t operation) {
    switch (operation) {
    case kSetupSelectEntry: select_entry(c); break;
    case kSetupEntryPocketSlot: c->copy.pocket_slot = entry_pocket_slot(c); break;
    case kSetupResolveMessage: resolve_message(c); break;
    case kSetupReset: reset(c); break;
    case kSetupSetAnswers: set_answers(c); break;
    case kSetupSetTypeRecord: set_type_record(c); break;
    case kSetupGiveItem: request_board_give(c->copy.item); break;
    case kSetupGiveRewardItem: request_board_give(c->copy.reward_item); break;
    // A talk kind above 3 falls back to the errand talk.
    case kSetupSelectTalk: c->talk_proc = request_talk_process(c->talk_kind > 3 ? 0 : c->talk_kind); break;
    case kSetupSwitchToChatB: switch_to(c, 2); break;
    case kSetupSwitchToChatA: switch_to(c, 3); break;
    default: break;
    }
}

// The processes are reached through npc_neighbours, which is why callers test talk_proc for null
// before running it.
RequestTalkProc request_talk_process(int32_t kind) {
    switch (kind) {
    case 1: return npc_neighbours.request_talk_hand_in;
    case 2: return npc_neighbours.request_talk_chat_b;
    case 3: return npc_neighbours.request_talk_chat_a;
    default: return npc_neighbours.request_talk_errand;
    }
}

// The classes are 12 to 16, 17 to 23 and 0 to 4. Hours 5 to 11 give 0, as does an hour outside the
// day.
int32_t request_hour_class(int32_t hour) {
    if (hour >= 12 && hour <= 16) return 1;
    if (hour >= 17 && hour <= 23) return 2;
    if (hour >= 0 && hour <= 4) return 3;
    return 0;
}

// Each villager kind owns n consecutive messages. Base 100, kind 2 and n 3 give 106 to 108.
int32_t request_msg_pick(int32_t base, int32_t kind, int32_t n) { return base + random_below(n) + kind * n; }

// Each kind owns four hour classes of n messages. With the default classes, base 100, kind 1, hour
// 18 and n 3 give class 2, an offset of 3 * (2 + 4) = 18, and so 118 to 120.
int32_t request_msg_pick_hour(RequestHourClassProc hour_class, int32_t base, int32_t kind, int32_t hour, int32_t n) {
    const int32_t cls = hour_class != nullptr ? hour_class(hour) : request_hour_class(hour);
    return base + random_below(n) + n * (cls + kind * 4);
}

int32_t request_msg_vary3(int32_t m, int32_t kind) { return m + random_below(3) + 3 * kind; }
// Unlike request_msg_vary3 this draws nothing: it returns the first number of the kind's pair.
// Base 100 and kind 3 give 106.
int32_t request_msg_vary2(int32_t m, int32_t kind) { return m + 2 * kind; }

uint8_t* request_actor_record(Actor* actor) {
    return actor != nullptr && actor->part == kPartVillagers ? npc_of(actor)->town_record : nullptr;
}

int32_t request_actor_kind(Actor* actor) {
    if (actor == nullptr || actor->part != kPartVillagers) return 2;
    return npc_actor_kind(npc_of(actor));
}

bool request_is_special_class(const uint8_t* record) {
    if (record == nullptr) return false;
    uint16_t id;
    // Copied bytewise because the record is a plain byte array with no promised alignment for a
    // 16-bit read.
    std::memcpy(&id, record + kVidId, 2);
    return npc_id_is_island_class(id) != 0;
}

// Compares the player's identity with each stored memory and returns the first match. -1 covers a
// missing record or player as well as a villager with no memory of this player.
int32_t request_player_memory_index(const uint8_t* record) {
    const uint8_t* player = common_data.rt.player_record;
    if (record == nullptr || player == nullptr) return -1;
    for (int32_t i = 0; i < kVillagerMemories; i++)
        if (player_id_equal(record + kVrMemories + i * kPlayerMemoryBytes + kPmPerson, player)) return i;
    return -1;
}

const ActorProfile npc_request_control_profile = {kNpcRequestControlProfile,
                                                  kPartControllers,
                                                  0x20000030,
                                                  0,
                                                  3,
                                                  sizeof(npc_request_control),
                                                  &control_ct,
                                                  &control_dt,
                                                  &control_move,
                                                  &control_draw,
                                                  &control_save};
