// Talks with the player: npc_service_table::request_talk, the call-out, the player's talk request,
// the conversation action (8 and 14), its end and the cut-scene orders of the demo board.
#include "actor/npc/npc_behaviour.h"

#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "game/m_lib.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_island.h"
#include "game/native_fields.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

#include <cmath>
#include <cstdlib>

namespace {

// Carries a talk between villager and player from the first request to its end. A request, made
// directly or by a call-out, sets talk_pending to 1; npc_player_talk_check then queues a demo or
// takes the player's offer, and the demo's start procedure moves it to 2. npc_start_conversation
// opens the talk, npc_action_talk steps it, and npc_end_conversation restores the saved flags.
// While the talk runs, orders reach the villager through the demo board, whose cells are cleared
// once they are handled.
constexpr int32_t kHitColumn[2][6] = {{11847, 11858, 11842, 11869, 11874, 11885},
                                      {13707, 13710, 13713, 13716, 13719, 13722}};
constexpr int32_t kCloseColumn[2][6] = {{11793, 11804, 11788, 11815, 11820, 11831},
                                        {13689, 13692, 13695, 13698, 13701, 13704}};
constexpr uint8_t kMood[6] = {7, 8, 7, 8, 8, 8};
constexpr uint8_t kTalkRows[3] = {26, 27, 27};

// The animation orders: 48 orders and their 48 follow-ups per table (no hand-over item, items
// 8960-9000, other items).
constexpr int32_t kOrders = 48;
struct OrderTables {
    int16_t animation[3][2 * kOrders];
};
// Each table is shifted by 16 orders and wraps at 48: order 40 in table 1 gives k = 8, hence
// animation 78 and follow-up 126. A follow-up sits 48 entries behind its order.
constexpr OrderTables kOrderTables = [] {
    OrderTables t{};
    for (int32_t table = 0; table < 3; table++)
        for (int32_t n = 0; n < kOrders; n++) {
            const int32_t k = (n + table * 16) % kOrders;
            t.animation[table][n] = static_cast<int16_t>(70 + k);
            t.animation[table][n + kOrders] = static_cast<int16_t>(118 + k);
        }
    return t;
}();

// The cast to 16 bits wraps the difference, so the gap is taken the short way round: 0x7FFF and
// -0x7FFF are 2 apart. Widening before abs keeps -32768 valid.
int32_t angle_gap(int16_t a, int16_t b) { return std::abs(static_cast<int32_t>(static_cast<int16_t>(a - b))); }

bool town(const npc_actor* npc) { return npc_id_kind(npc_base(npc)->name_id) == 0xE && npc->town_record != nullptr; }

bool record_in_use(const npc_actor* npc) {
    return npc->town_record != nullptr && !npc_record_is_free(npc->town_record);
}

bool talking_demo(Actor* a) { return demo_is_running(8, a) != 0 || demo_is_running(7, a) != 0; }

bool title_demo(void) { return event_get_demo_play_no() > 0; }

int32_t liking(const npc_actor* npc) { return npc_friendship(npc) + npc->friendship_offset; }

// The start procedures of the demos a villager queues.
void start_with_message(Actor* actor, PlayState*) {
    npc_actor* npc = npc_of(actor);
    demo_set_talk_message(npc->message_no);
    demo_set_talk_camera(npc->talk_camera);
    npc->message_no = -1;
    npc->talk_camera = 1;
    npc->talk_pending = 2;
}

void start_greeting(Actor* actor, PlayState*) {
    npc_actor* npc = npc_of(actor);
    const uint8_t kind = npc_villager_kind(npc);
    const int32_t base = record_in_use(npc) ? 13484 : 1887;
    // Each kind has three consecutive messages: kind 2 with a record in use gives 13490 to 13492.
    // A kind above 5 is treated as 0.
    demo_set_talk_message((kind < 6 ? kind : 0) * 3 + base + random_below(3));
    npc->talk_pending = 2;
}

void start_plain(Actor*, PlayState*) {}

// The villager-initiated path; true when the demo was queued.
bool villager_initiated(npc_actor* npc, PlayState* play) {
    Actor* a = npc_base(npc);
    // A waiting message skips the tests of liking, distance and height below, which apply only to
    // the unprompted greeting.
    if (npc->message_no >= 0) return demo_queue_request(8, a, &start_with_message) != 0;
    const Actor* player = player_lib_get_actor(play);
    // npc_friendship is at most 127, so only a positive friendship_offset can bring the sum above
    // 128.
    if (player == nullptr || liking(npc) <= 128 || npc->action_sub_kind != 2 || npc->target_kind != 1 ||
        npc->think_timer > 0.0f)
        return false;
    // Horizontal distance is compared squared, against 80 units; height is tested separately,
    // against 60.
    if (npc_distance_sq(npc, player->world.pos.x, player->world.pos.z) >= 80.0f * 80.0f ||
        std::fabs(player->world.pos.y - a->world.pos.y) >= 60.0f)
        return false;
    return demo_queue_request(8, a, &start_greeting) != 0;
}

bool offer(npc_actor* npc, PlayState*) {
    npc_request_service_table* s = service_table_pointers().npc_request;
    return s != nullptr && s->offer != nullptr && s->offer(npc_base(npc)) == 1;
}

void play_melody(npc_actor* npc) { npc_neighbours.score_play_npc_melody(npc_base(npc)); }

// The shown villager meets the player: its memory of the player is found or made, then stamped.
void give_memory(npc_actor* npc) {
    uint8_t* record = npc->town_record;
    const uint8_t* player = common_data.rt.player_record;
    if (record == nullptr || player == nullptr) return;
    npc->memory_index = npc_meet_player(record);
}

// Returns 1 once the talk is over. A villager without its own talk_end uses the town version.
int32_t end_of_talk(npc_actor* npc) {
    if (npc->talk_end != nullptr) return npc->talk_end(npc_base(npc));
    return npc_town_talk_end(npc_base(npc));
}

const int16_t* order_table(const npc_actor* npc) {
    const uint16_t item = npc->handover_item;
    return kOrderTables.animation[item == 0 ? 0 : item >= 8960 && item <= 9000 ? 1 : 2];
}

// An absent player or a slot past the pockets reads as 0, so a bad board value does not reach past
// the pocket list.
uint16_t pocket_item(uint16_t slot) {
    const uint8_t* player = common_data.rt.player_record;
    if (player == nullptr || slot >= kPockets) return 0;
    return u16_at(player + kPrPockets + 2 * slot);
}

} // namespace

// Gives the first number of a run of messages, to which npc_call_out adds a random offset. Kinds
// outside 0 to 5 use column 0.
int32_t npc_callout_message(bool in_use, int32_t kind, bool hit) {
    const int32_t k = kind >= 0 && kind < 6 ? kind : 0;
    return (hit ? kHitColumn : kCloseColumn)[in_use ? 1 : 0][k];
}

// After the first call-out the villager is quicker to call again: one net hit instead of three, or
// a counter above 240 instead of 600.
bool npc_callout_due(const npc_actor* npc) {
    const int32_t counter_limit = npc->called_once ? 240 : 600;
    const int32_t hit_limit = npc->called_once ? 1 : 3;
    return npc->callout_counter > counter_limit || npc->net_hit_count >= hit_limit;
}

uint8_t npc_kind_mood(int32_t kind) { return kind >= 0 && kind < 6 ? kMood[kind] : 7; }

// Returns 0 and stores nothing while a request, a conversation or a talk demo is under way, so an
// earlier message is not overwritten.
int32_t npc_request_talk(Actor* actor, int32_t message) {
    npc_actor* npc = npc_of(actor);
    if (npc->talk_pending != 0 || npc->conversation_state != 0 || talking_demo(actor)) return 0;
    npc->talk_pending = 1;
    npc->message_no = message;
    return 1;
}

bool npc_call_out(npc_actor* npc, PlayState* play) {
    const bool hit = npc->net_hit_flag != 0;
    // Cleared before the early return below, so a hit on a villager that cannot call out is not
    // kept for later.
    npc->net_hit_flag = 0;
    if (!town(npc) || npc->memory_index < 0 || title_demo() || (npc->flags & (0x8000u | 0x2000u))) return false;
    const Actor* player = player_lib_get_actor(play);
    if (!hit && demo_talk_partner() == nullptr && player != nullptr) {
        const Actor* a = npc_base(npc);
        // Close means a moving player within 40 units, both across and in height, who faces the
        // villager to within 0x6000, which is 135 degrees to either side.
        const bool close =
            player->speed > 0.0f && npc_distance_sq(npc, player->world.pos.x, player->world.pos.z) < 40.0f * 40.0f &&
            std::fabs(player->world.pos.y - a->world.pos.y) < 40.0f &&
            angle_gap(player->shape_angle.y, vec3_angle_y_to(&player->world.pos, &a->world.pos)) <= 0x6000;
        // Nearness adds 2 a step and anything else takes 1 away. Starting from 0, the limit of 600
        // is passed on the 301st close step and the later limit of 240 on the 121st.
        for (int32_t steps = graph_frame_steps(&play->state, &npc->callout_fraction); steps > 0; steps--)
            npc->callout_counter += close ? 2 : -1;
    }
    if (npc_callout_due(npc)) {
        // Indoors every call-out takes the close column.
        const bool by_hit = npc->net_hit_count >= (npc->called_once ? 1 : 3) && !npc_room_running();
        const bool in_use = record_in_use(npc);
        // The random range fits the spacing of the columns: kind 2 by hits gives 13713 to 13715
        // with a record in use, and 11842 to 11846 without, just short of kind 0 at 11847.
        const int32_t message =
            npc_callout_message(in_use, npc_villager_kind(npc), by_hit) + random_below(in_use ? 3 : 5);
        // Counters are reset only when the request is accepted; after a refusal they stay, and the
        // call-out is tried again on a later call.
        if (npc_request_talk(npc_base(npc), message)) {
            activity_count(by_hit ? 4096u | 1024u : 512u);
            npc->net_hit_count = 0;
            npc->callout_counter = 0;
            npc->called_once = 1;
            npc_set_status(npc, npc_kind_mood(npc_villager_kind(npc)), 1);
            npc->talk_camera = 3;
        }
    }
    // Keeps long absence from building up a debt that nearness would first have to work off.
    if (npc->callout_counter < 0) npc->callout_counter = 0;
    return hit;
}

void npc_start_conversation(npc_actor* npc, PlayState* play) {
    Actor* a = npc_base(npc);
    // Only pose mode 0 turns the villager. The target facing is reduced by facing_offset and wraps
    // in 16 bits.
    if (npc->talk_pose_mode == 0) {
        if (const Actor* player = player_lib_get_actor(play)) {
            npc_set_walk_target(a, player->world.pos.x, player->world.pos.z);
            npc->target_facing = static_cast<int16_t>(npc->target_facing - npc->facing_offset);
        }
    }
    // npc_end_conversation writes these back, so flag changes made during the talk are lost.
    npc->talk_saved_flags = npc->flags;
    npc->umbrella_at_once = 0;
    npc->conversation_state = 1;
    npc->chat_mode = 0;
}

void npc_end_conversation(npc_actor* npc) {
    // A negative cooldown is left as it is; any other restarts at 600.
    if (npc->chat_cooldown >= 0.0f) npc->chat_cooldown = 600.0f;
    npc->conversation_state = 0;
    // Only a talk the villager asked for resets talk_pending, which stands at 3 by then. The think
    // timer of 300 also holds off a new greeting, since villager_initiated needs it at or below
    // zero.
    if (npc->asked_talk) {
        npc->think_timer = 300.0f;
        npc->talk_pending = 0;
        npc->asked_talk = 0;
    }
    npc->flags = npc->talk_saved_flags;
}

void npc_player_talk_check(Actor* actor, PlayState* play) {
    npc_actor* npc = npc_of(actor);
    // The conversation's kind is the running table's: 8 outdoors, 5 under the indoor controller.
    if ((npc->flags & 0x80) || npc->conversation_state != 0 || npc->hidden ||
        npc->action_kind == npc_running_kind(kNpcActTalk))
        return;
    if (title_demo()) return;
    if (npc_id_kind(actor->name_id) == 0xD) {
        if (npc_town_status(npc) == 5) return;
        const bool running = demo_is_running(8, actor) || demo_is_running(10, actor) || demo_is_running(7, actor);
        // A running demo whose talker is not ready yet means that this talk still has to be
        // opened. In all other cases the villager's own request, or a plain demo 7, is put forward
        // again.
        if (running && !demo_is_talker_ready()) {
            npc_start_conversation(npc, play);
        } else if (npc->talk_request != nullptr) {
            npc->talk_request(actor, play);
        } else {
            demo_queue_request(7, actor, &start_plain);
        }
        return;
    }
    // When the player's own talk demo runs, the villager's request is dropped, so the switch below
    // goes straight to the offer.
    if (demo_is_running(7, actor)) npc->talk_pending = 0;
    switch (npc->talk_pending) {
    case 0:
        if (offer(npc, play)) npc_start_conversation(npc, play);
        break;
    case 1:
        // Queuing leaves talk_pending at 1 until the demo's start procedure sets it to 2. If
        // nothing could be queued, the player's offer is tried in the same call.
        if (villager_initiated(npc, play)) {
            npc->asked_talk = 1;
        } else if (offer(npc, play)) {
            npc->talk_pending = 0;
            npc_start_conversation(npc, play);
        }
        break;
    case 2:
        // The talk opens only once demo 8 really runs for this actor; the 3 then keeps it from
        // being opened again.
        if (demo_is_running(8, actor)) {
            npc->asked_talk = 1;
            npc->talk_pending = 3;
            npc_start_conversation(npc, play);
        }
        break;
    default: break;
    }
}

int32_t npc_town_talk_end(Actor* actor) {
    npc_actor* npc = npc_of(actor);
    if (npc->talk_pending == 0) {
        npc_request_service_table* s = service_table_pointers().npc_request;
        // Without a service to ask, the talk counts as ended, so the villager is not held in it.
        return s == nullptr || s->end == nullptr || s->end(actor) == 1 ? 1 : 0;
    }
    return demo_is_running(8, actor) ? 0 : 1;
}

// The conversation action: turn to the player (0), wait for the start (1), talk (2).
void npc_action_talk(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 1) return;
    Actor* a = npc_base(npc);
    if (mode == 0) {
        npc_action_row(npc, kTalkRows, 0);
        return;
    }
    switch (npc->action_state) {
    case 0:
        // The talk's start set the facing to turn to (none for a villager that keeps its facing).
        if (angle_gap(a->shape_angle.y, npc->target_facing) <= 0x800) npc_action_row(npc, kTalkRows, 1);
        break;
    case 1: {
        bool ready = false;
        if (npc_id_kind(a->name_id) == 0xD) {
            // talk_start is asked on each step until it returns 1 and the player is ready too.
            // Without a talk_start the villager stays in this state.
            ready = npc->talk_start != nullptr && npc->talk_start(a, play) == 1 && demo_is_player_ready();
            if (ready) {
                play_melody(npc);
                give_memory(npc);
            }
        } else if (npc->asked_talk) {
            play_melody(npc);
            demo_set_talker_ready();
            ready = true;
        } else {
            // A missing service leaves ready false, and the villager goes on waiting.
            npc_request_service_table* s = service_table_pointers().npc_request;
            ready = s != nullptr && s->begin != nullptr && s->begin(a) == 1;
        }
        if (ready) {
            npc->conversation_state = 2;
            npc_action_row(npc, kTalkRows, 2);
        }
        break;
    }
    default: {
        // The talk's own step reads the text's signals first: a talker answers the hand-over signal
        // (board (4, 1) = 2) by naming the item in row 5, which the order then hands over.
        const int32_t ended = end_of_talk(npc);
        // Orders are still applied on the step in which the talk ends, because the result is
        // tested only afterwards.
        npc_apply_demo_orders(a);
        if (ended == 1) {
            npc_end_conversation(npc);
            npc->action_state = kNpcNone;
        }
        break;
    }
    }
}

int32_t npc_apply_demo_orders(Actor* actor) {
    npc_actor* npc = npc_of(actor);
    // Mood: status 1-8 for the hours of column 8 (7 the kind's mood, 5 none).
    if (const uint16_t mood = demo_board_get(4, 2); mood != 0) {
        if (mood <= 8) {
            const uint8_t status = mood == 7 ? npc_kind_mood(npc_villager_kind(npc)) : mood == 5 ? 0 : mood;
            npc_set_status(npc, status, demo_board_get(4, 8));
        }
        // Cleared also for a mood above 8, which is dropped; otherwise the same cell would be read
        // again on the next call.
        demo_board_set(4, 2, 0);
        demo_board_set(4, 8, 0);
    }
    // Animation: 253-255 fixed, 1-47 from the order table with its follow-up; others are dropped.
    const uint16_t order = demo_board_get(4, 0);
    // Chosen anew on each call from the item held now. If that item changes class between an order
    // and its follow-up, the comparison below looks in another table.
    const int16_t* table = order_table(npc);
    if (order == 255 || order == 254 || order == 253) {
        npc_set_animation(actor, order == 255 ? 21 : order == 254 ? 56 : 64, 1);
        // The fixed animations have no follow-up, so a remembered order is forgotten.
        npc->remembered_order = 0;
    } else if (order != 0 && order < kOrders) {
        npc_set_animation(actor, table[order], 0);
        npc->remembered_order = order;
    } else if (order == 0 && npc->remembered_order > 0 && npc->animation == table[npc->remembered_order] &&
               npc->play_state != 0) {
        // With no new order and the ordered animation still set, a nonzero play_state starts the
        // follow-up: order 5 in table 0 plays 75, then 123.
        npc_set_animation(actor, table[npc->remembered_order + kOrders], 0);
        npc->remembered_order = 0;
    }
    demo_board_set(4, 0, 0);
    // Movement: hand-overs.
    int32_t column = 1;
    uint16_t move = demo_board_get(4, 3);
    // Column 3 takes precedence, but only with 2 or 3. The column is remembered so that the cell
    // the order came from is the one cleared.
    if (move == 2 || move == 3)
        column = 3;
    else
        move = demo_board_get(4, 1);
    npc_request_argument argument{};
    int32_t used = 0;
    uint8_t kind = 0;
    switch (move) {
    case 2:
    case 4:
        argument = npc_handover_argument(demo_board_get(5, 0), demo_board_get(5, 1), demo_board_get(5, 2));
        kind = kNpcActGive;
        used = 3;
        break;
    case 3:
    case 5:
        argument = npc_handover_argument(demo_board_get(5, 0), 0, 0);
        kind = kNpcActReceive;
        used = 1;
        break;
    case 15:
        npc->remembered_pocket_item = pocket_item(demo_board_get(5, 0));
        kind = kNpcActChangeClothes;
        break;
    default: return 1;
    }
    // Indoors the same hand-overs have other kinds (10, 11 and 15).
    if (npc_set_request(actor, 4, npc_running_kind(kind), 0, &argument) != 1) return 1;
    demo_board_set(4, column, 0);
    // Only the cells used as arguments are cleared: three for giving, one for receiving and none
    // for changing clothes, which leaves its pocket slot in place.
    for (int32_t c = 0; c < used; c++) demo_board_set(5, c, 0);
    // 0 reports that a movement request was placed; every other way out returns 1.
    return 0;
}
