/*
 * Runs an event visitor on the shared NPC framework. The constructor opens two event slots and
 * draws the gift; the think hooks then keep his idle animations going between talks.
 * set_giver_talk_start chooses the opening message and first process, talk_ready installs that
 * process, and talk_step calls the current one each time it runs until the talk ends. The handover
 * passes through demo board cells: take removes the wanted item, and give adds the gift and
 * records its bit. Those bits and the talk count live in the event slots, while talked and
 * gift_index belong to one instance.
 */
#include "actor/special/ac_furniture_set_giver.h"

#include <cstring>

#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_talk.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

// A piece's position here is also its bit in the given bits and its offset in the message ranges
// starting at 15365 and 15377, so reordering the table changes what stored bits and messages refer
// to.
const uint16_t set_giver_pieces[kSetPieces] = {0x32D0, 0x32E0, 0x32E4, 0x32E8, 0x32EC, 0x32F0,
                                               0x32F4, 0x3300, 0x3308, 0x3310, 0x2642, 0x2742};

namespace {

constexpr uint8_t kOwnAction = 22;
constexpr uint8_t kTalkAction = 8;
constexpr uint32_t kGiftSlotBytes = 22;
// Squared distance of 55 units, compared with dx*dx + dz*dz so that no square root is needed.
constexpr float kSelfTalkReachSq = 3025.0f;
constexpr float kSelfTalkHeight = 10.0f;
// Twelve pieces give 0x0FFF; the top four bits of the stored value are ignored when testing for a
// full set.
constexpr uint16_t kAllGiven = (1u << kSetPieces) - 1;
constexpr int32_t kActionAnimations[2] = {5, 129};

npc_service_table* npc_table() { return service_table_pointers().npc; }
Actor* base(set_giver* g) { return npc_base(&g->npc); }

uint16_t given_bits(const uint8_t* slot) {
    uint16_t bits;
    std::memcpy(&bits, slot + kSetGivenBits, 2);
    return bits;
}
void set_given_bits(uint8_t* slot, uint16_t bits) { std::memcpy(slot + kSetGivenBits, &bits, 2); }

uint16_t gift_of(const set_giver* g) { return set_giver_pieces[g->gift_index < kSetPieces ? g->gift_index : 0]; }

// Returns the existing slot untouched, so the given bits outlast one visitor. Only a newly opened
// slot is zeroed, and player_id_clear must follow the memset, which would otherwise overwrite what
// it writes. Null means no slot could be opened.
uint8_t* open_gift_slot() {
    if (uint8_t* slot = event_slot_data(kSetGiverEvent, 0)) return slot;
    uint8_t* slot = event_slot_open(kSetGiverEvent, 0);
    if (slot == nullptr) return nullptr;
    std::memset(slot, 0, kGiftSlotBytes);
    player_id_clear(slot);
    return slot;
}

// Byte 0 counts the talks started, which is how a later instance knows that the introduction has
// been heard.
uint8_t* open_talk_slot() {
    if (uint8_t* slot = event_slot_b_data(kSetGiverEvent, 0)) return slot;
    uint8_t* slot = event_slot_b_open(kSetGiverEvent, 0);
    if (slot != nullptr) std::memset(slot, 0, 4);
    return slot;
}

// ---- Talk processes ----------------------------------------------------------------------------

void check_for_item(set_giver* g, message_window* w) {
    const uint8_t* record = player_current();
    // Without the wanted item, or without a current player, one of the messages 15362 to 15364
    // ends the exchange. Process 0 has no procedure, so the talk simply runs out.
    if (record == nullptr || player_pocket_find_cond(record, kSetGiverWanted, 0) < 0) {
        mMsg_set_next_message(w, 15362 + static_cast<int32_t>(random_float01() * 3.0f));
        set_giver_set_process(g, 0);
        return;
    }
    // The gift is put into the window before its message is queued. The message depends on the
    // piece: index 3 gives 15380.
    event_item_to_window(gift_of(g), 0);
    mMsg_set_next_message(w, 15377 + g->gift_index);
    set_giver_set_process(g, 6);
}

// Shared by processes 1 to 4, where process n waits on message 15357 + n. Process 1 waits on
// 15358, queues 15359 and moves to process 2; process 4 waits on 15361 and then looks for the
// item.
void introduction(set_giver* g, PlayState*) {
    message_window* w = mMsg_get_window();
    const int32_t n = g->process;
    // The number check keeps a process from acting while the window still shows the previous
    // message, which would skip one.
    if (w == nullptr || mMsg_current_message_no(w) != 15357 + n || !mMsg_is_waiting_at_continue(w)) return;
    if (n == 4) {
        check_for_item(g, w);
        return;
    }
    mMsg_set_next_message(w, 15358 + n);
    set_giver_set_process(g, n + 1);
}

// Process 5, the short route for a visitor whose event already has a talk on record: a single
// message, then the item check.
void ask(set_giver* g, PlayState*) {
    message_window* w = mMsg_get_window();
    if (w != nullptr && mMsg_is_waiting_at_continue(w)) check_for_item(g, w);
}

// Process 6. Cell (4, 9) drives it: 1 starts the handover, 2 means it is under way, and other
// values leave it waiting.
void take(set_giver* g, PlayState* play) {
    switch (demo_board_get(4, 9)) {
    case 1:
        // A refused request changes nothing, so it is tried again on the next call. Cell and
        // pocket change only after it is accepted, which keeps the item from being taken without
        // the player's action.
        if (player_lib_request_70(play, kSetGiverWanted, 7, 0, 0)) {
            demo_board_set(4, 9, 2);
            mMsg_lock_advance(mMsg_get_window());
            demo_board_set(4, 1, 3);
            if (uint8_t* record = player_current()) {
                const int32_t slot = player_pocket_find_cond(record, kSetGiverWanted, 0);
                if (slot >= 0) player_pocket_set(record, slot, 0, 0);
            }
        }
        break;
    case 2: {
        const handover_service_table* h = service_table_pointers().handover;
        // The handover must have no giver left before the window is unlocked and the gift follows;
        // otherwise the two handovers would overlap.
        if (h != nullptr && h->giver != nullptr) break;
        mMsg_unlock_advance(mMsg_get_window());
        demo_board_set(4, 9, 0);
        set_giver_set_process(g, 7);
        break;
    }
    default: break;
    }
}

void give(set_giver* g, PlayState*) {
    // take left 3 in this cell, so a 2 shows that it has been changed since and the gift may go
    // out.
    if (demo_board_get(4, 1) != 2) return;
    const uint16_t gift = gift_of(g);
    demo_board_set(5, 0, gift);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
    if (uint8_t* record = player_current()) player_pocket_add(record, gift, 0);
    // The bit is recorded only here, at the handover, so a piece that was drawn but not given
    // stays in the draw. Index 3 sets 0x0008.
    if (g->gift_slot != nullptr)
        set_given_bits(g->gift_slot, static_cast<uint16_t>(given_bits(g->gift_slot) | (1u << g->gift_index)));
    set_giver_set_process(g, 0);
}

// Indexed by process number; entry 0 is null, and talk_step skips a null procedure.
constexpr SetGiverProc kProcesses[8] = {nullptr,       &introduction, &introduction, &introduction,
                                        &introduction, &ask,          &take,         &give};

// ---- Actions and thinking ----------------------------------------------------------------------

void action_step(set_giver* g, PlayState*) {
    // A play state of 2 uses up one loop. With loop_counter at 1 the first such call lowers it to
    // 0 and the second sets action_state to 255, the value own_think waits for.
    if (g->npc.play_state != 2) return;
    if (g->npc.loop_counter > 0)
        g->npc.loop_counter--;
    else
        g->npc.action_state = 255;
}

void own_action(Actor* actor, PlayState* play, int32_t phase) {
    set_giver* g = set_giver_of(actor);
    switch (phase) {
    case 0: set_giver_start_action(g, g->talked ? 0 : 1); break;
    case 1: g->npc.target_kind = 1; break;
    case 2:
        if (g->action_step != nullptr) g->action_step(g, play);
        break;
    default: break;
    }
}

void request_own_action(Actor* actor) { special_write_request(actor, 4, kOwnAction, 2, 0, 0, 0); }

// Phase 0 installs own_action before requesting it. Later phases wait for action_state 255: after
// a talk he gets facing target 0 and requests his own action again, and after an own action the
// next one starts directly.
void own_think(Actor* actor, PlayState*, int32_t phase) {
    set_giver* g = set_giver_of(actor);
    if (phase == 0) {
        g->npc.own_action = reinterpret_cast<void*>(&own_action);
        request_own_action(actor);
        return;
    }
    if (g->npc.action_state != 255) return;
    if (g->npc.action_kind == kTalkAction) {
        g->npc.flags = 0x100;
        g->npc.target_facing = 0;
        request_own_action(actor);
    } else if (g->npc.action_kind == kOwnAction) {
        // Before a talk the two actions alternate through 1 - action; once he has talked, action 0
        // repeats.
        set_giver_start_action(g, g->talked ? 0 : 1 - g->action);
        g->npc.flags = 0x100;
        g->npc.ground_check_mode = 1;
    }
}

// Phase 0 hooks in own_think before the framework's think is first called. In later phases the
// second think call runs only if the first returns 0.
void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    npc_service_table* t = npc_table();
    if (t == nullptr) return;
    npc_actor* npc = npc_of(actor);
    if (phase == 0) {
        npc->requested_hidden = 0;
        npc->own_think = reinterpret_cast<void*>(&own_think);
        npc->chat_cooldown = -1.0f;
        npc->override_21 = 5;
        t->think(actor, play, 9, 0);
        return;
    }
    if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
}

// ---- Talks -------------------------------------------------------------------------------------

void talk_offer(Actor* actor, PlayState* play) {
    set_giver* g = set_giver_of(actor);
    // After the first talk he no longer starts one himself and only queues request kind 7, without
    // the distance test.
    if (g->talked) {
        demo_queue_request(7, actor, &set_giver_talk_start);
        return;
    }
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return;
    const float dy = player->world.pos.y - actor->world.pos.y;
    const float dx = player->world.pos.x - actor->world.pos.x, dz = player->world.pos.z - actor->world.pos.z;
    // The limits themselves still count as near: dx 33 and dz 44 give exactly 3025 and pass, as
    // does a height difference of 10.
    if (dy > kSelfTalkHeight || dy < -kSelfTalkHeight || dx * dx + dz * dz > kSelfTalkReachSq) return;
    if (!demo_is_running(8, actor)) {
        demo_queue_request(8, actor, &set_giver_talk_start);
    } else if (!demo_is_talker_ready()) {
        demo_set_talker_ready();
        g->talked = 1;
    }
}

// Installs the process chosen by set_giver_talk_start, which therefore has to have run first.
int32_t talk_ready(Actor* actor, PlayState*) {
    set_giver* g = set_giver_of(actor);
    g->set_process(g, g->first_process);
    demo_set_talker_ready();
    return 1;
}

// While his own talk runs the player turns to face him.
void turn_player(Actor* actor, PlayState* play) {
    PlayerActor* player = player_lib_player(play);
    if (player == nullptr) return;
    // Half a turn added to his own angle; the cast wraps the sum, so 0x2000 becomes 0xA000, read
    // as a negative angle.
    const auto facing = static_cast<int16_t>(actor->shape_angle.y + 0x8000);
    if (player->actor.shape_angle.y == facing) return;
    // The easing works on a copy, which goes to the player through the override hook instead of
    // being written into the actor.
    RotAngles angles = player->actor.shape_angle;
    math_ease_angle(&angles.y, facing, 0.2f, 4096, 0);
    if (player->service_table.set_place_override != nullptr)
        player->service_table.set_place_override(play, nullptr, &angles, 32);
}

// Returns 1 once neither talk kind is running. The process is called before that test, so it also
// runs on the call that finds the talk over.
int32_t talk_step(Actor* actor) {
    set_giver* g = set_giver_of(actor);
    if (g->talk_proc != nullptr) g->talk_proc(g, play_running);
    if (demo_is_running(8, actor)) {
        turn_player(actor, play_running);
        return 0;
    }
    return demo_is_running(7, actor) ? 0 : 1;
}

// chat_cooldown is set on both sides of main_move so that it is -1 during the move and also
// afterwards, whatever the move does to it.
void giver_move(Actor* actor, PlayState* play) {
    npc_actor* npc = npc_of(actor);
    npc->chat_cooldown = -1.0f;
    if (npc_service_table* t = npc_table()) t->main_move(actor, play);
    npc->chat_cooldown = -1.0f;
}

const npc_ct_record kRecord = {&giver_move, &special_main_draw, 5, &talk_offer, &talk_ready, &talk_step};

// If the framework declines, none of his own fields are set. The gift is drawn once here, so the
// messages and the handover agree on the piece for as long as this instance lasts.
void giver_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    set_giver* g = set_giver_of(actor);
    g->set_process = &set_giver_set_process;
    g->gift_slot = open_gift_slot();
    g->talk_slot = open_talk_slot();
    g->gift_index = static_cast<uint8_t>(set_giver_choose_gift(g->gift_slot));
    actor->collision.weight = 254;
}

void giver_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    event_slot_c_store_position(kSetGiverEvent, actor);
}

} // namespace

// Draws evenly among the clear bits by counting them and walking to the drawn one. With pieces 0
// and 2 given, ten are clear; a random value of 0.25 gives e = 2, which passes over 1 and 3 and
// returns 4. Without a slot the result is 0.
int32_t set_giver_choose_gift(uint8_t* gift_slot) {
    if (gift_slot == nullptr) return 0;
    uint16_t bits = given_bits(gift_slot);
    // Clearing a full set first keeps the count below from being zero.
    if ((bits & kAllGiven) == kAllGiven) {
        bits = 0;
        set_given_bits(gift_slot, 0);
    }
    int32_t clear = 0;
    for (int32_t i = 0; i < kSetPieces; i++)
        if ((bits & (1u << i)) == 0) clear++;
    int32_t e = static_cast<int32_t>(random_float01() * static_cast<float>(clear));
    for (int32_t i = 0; i < kSetPieces; i++) {
        if ((bits & (1u << i)) != 0) continue;
        if (e-- == 0) return i;
    }
    return 0;
}

void set_giver_set_process(set_giver* g, int32_t n) {
    if (n < 0 || n > 7) return;
    g->process = n;
    g->talk_proc = kProcesses[n];
}

// An index other than 0 or 1 leaves the current action running. loop_counter becomes 0 or 1, so
// the animation plays for a varying time.
void set_giver_start_action(set_giver* g, int32_t i) {
    if (i < 0 || i > 1) return;
    g->npc.action_state = 0;
    g->action = i;
    g->action_step = &action_step;
    g->npc.loop_counter = static_cast<uint8_t>(random_float01() * 2.0f);
    if (npc_service_table* t = npc_table()) t->set_animation(base(g), kActionAnimations[i], 0);
}

// Three openings: an instance that has talked says one of 15389 to 15393 with no process, the
// event's first talk begins the introduction, and a later instance asks at once with the message
// for its piece. The count is read before it is raised, so the first talk sees 0.
void set_giver_talk_start(Actor* actor, PlayState* play) {
    set_giver* g = set_giver_of(actor);
    const uint8_t count = g->talk_slot != nullptr ? g->talk_slot[0] : 0;
    if (g->talked) {
        g->first_message = 15389 + (play != nullptr ? graph_frame_counter_mod(&play->state, 5) : 0);
        g->first_process = 0;
    } else if (count == 0) {
        g->first_message = 15358;
        g->first_process = 1;
    } else {
        g->first_message = 15365 + g->gift_index;
        g->first_process = 5;
    }
    event_set_flags(kSetGiverEvent, 64);
    demo_set_talk_message(g->first_message);
    if (g->talk_slot != nullptr) g->talk_slot[0] = static_cast<uint8_t>(count + 1);
    g->talked = 1;
}

const ActorProfile set_giver_profile = {kSetGiverProfile,
                                        kPartVillagers,
                                        0,
                                        static_cast<int16_t>(kSetGiverId),
                                        3,
                                        sizeof(set_giver),
                                        &giver_ct,
                                        &giver_dt,
                                        &special_profile_move,
                                        &special_draw_nothing,
                                        &special_profile_save};

void install_set_giver(void) { m_actor_register_profile(kSetGiverProfile, &set_giver_profile); }
