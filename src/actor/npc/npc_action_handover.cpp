// Hand-overs ordered by a conversation: the villager gives an item to the player (17), receives one
// (18) or changes clothes with the player's (19), through the hand-over service.
#include "actor/npc/npc_behaviour.h"

#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "game/m_lib.h"
#include "game/m_demo.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

namespace {

// Steps the villager's side of a hand-over while the hand-over service tracks the item, its giver
// and its own state. npc_action_give asks for a start by setting handover_request to 4;
// npc_handover_start sees that and calls the service, and the give action waits until the service
// names this villager as giver. npc_action_receive takes the item over and then follows orders
// from the demo board, among them a clothing change done with the chat's step functions. Both
// actions end through clear_handover and finish.
constexpr uint16_t kBellBagItem = 9491;
constexpr uint32_t kHandoverFlags = 0x83EB;
constexpr float kAllowance = 80.0f;
constexpr uint16_t kGiveSound = 105;
constexpr uint16_t kChangeSound = 284;

constexpr uint8_t kGiveRows[7] = {5, 33, 35, 34, 36, 37, 27};
// Indexed by action state, like the tool table below, which differs in states 1 to 4, 9 and 10.
// The two must keep the same order, since receive_row picks either one for the same state.
constexpr uint8_t kReceiveRows[12] = {5, 39, 40, 41, 42, 43, 44, 44, 44, 45, 45, 51};
constexpr uint8_t kReceiveToolRows[12] = {5, 46, 47, 48, 49, 43, 44, 44, 44, 50, 50, 51};

// Both ends belong to the range: 0x2300 and 0x2328 are tools, 0x2329 is not.
bool tool_item(uint16_t item) { return item >= 0x2300 && item <= 0x2328; }

handover_service_table* service() { return service_table_pointers().handover; }

void service_state(npc_actor* npc, uint8_t state) {
    handover_service_table* s = service();
    if (s == nullptr) return;
    // The service's own function is preferred; the field is written directly only when there is
    // none.
    if (s->set_state != nullptr)
        s->set_state(npc_base(npc), state);
    else
        s->state = state;
}

// False without a service, so the last state of giving doesn't wait for one that isn't there.
bool is_giver(const npc_actor* npc) {
    const handover_service_table* s = service();
    return s != nullptr && s->giver == npc_base(npc);
}

void clear_handover(npc_actor* npc) {
    npc->handover_request = 0;
    npc->handover_item = 0;
    npc->handover_bytes[0] = npc->handover_bytes[1] = 0;
    npc->handover_actor = nullptr;
}

// The end of a hand-over: back to the conversation when one runs, else the saved flags return.
void finish(npc_actor* npc) {
    // While a conversation runs, action_saved_flags are not put back here; the request returns the
    // villager to that conversation.
    npc->action_state = kNpcNone;
    if (npc->conversation_state != 0)
        npc_set_request(npc_base(npc), 4, npc->conversation_kind, 0, nullptr);
    else
        npc->flags = npc->action_saved_flags;
}

void sound(npc_actor* npc, uint16_t number) { sound_source_se_start(number, &npc_base(npc)->world.pos); }

void give_state(npc_actor* npc, uint8_t state) {
    npc_action_row(npc, kGiveRows, state);
    // These states hold the item out, so the service is asked to begin. State 0 is still walking
    // and must not ask yet.
    if (state == 1 || state == 2 || state == 5) {
        npc->handover_request = 4;
        if (state != 2) sound(npc, kGiveSound);
    }
}

// Walking up to the player; true when there (arrived, blocked or out of time).
bool approach_player(npc_actor* npc, PlayState* play) {
    const Actor* player = player_lib_get_actor(play);
    // With no player to walk to this counts as arrived, and the action goes on.
    if (player == nullptr) return true;
    npc_set_walk_target(npc_base(npc), player->world.pos.x, player->world.pos.z);
    npc->allowance_timer += math_frame_factor();
    return npc_distance_sq(npc, player->world.pos.x, player->world.pos.z) < npc->arrival_sq || npc->blocked != 0 ||
           npc->allowance_timer > kAllowance;
}

void receive_row(npc_actor* npc, uint8_t state) {
    // The table depends on handover_item, so the item must be set before a state is entered.
    npc_action_row(npc, tool_item(npc->handover_item) ? kReceiveToolRows : kReceiveRows, state);
    if (state >= 6 && state <= 8) {
        sound(npc, kChangeSound);
        npc->clothing_step = npc->umbrella_step = 0;
        const uint16_t pocket = npc->remembered_pocket_item;
        // Only 0x2400 to 0x24FE is accepted as clothing: 0x2410 is kept, while 0x2300 or an empty
        // pocket gives 0x2400.
        npc->new_clothing = pocket >= 0x2400 && pocket <= 0x24FE ? pocket : 0x2400;
        npc->new_design = 255;
        // The same index again, so a change that includes the umbrella ends with the kind the
        // villager already had.
        npc->new_umbrella = npc->umbrella_index;
    }
    if (state == 4 && npc_generic_kind(npc->action_kind) == kNpcActReceive) sound(npc, kGiveSound);
}

} // namespace

void npc_action_give(npc_actor* npc, PlayState* play, int32_t mode) {
    // Unpacks the request only; mode 0 then chooses the first state from the item and the second
    // byte stored here.
    if (mode == 1) {
        npc->handover_item = npc_handover_argument_item(npc->request_argument);
        npc->handover_bytes[0] = static_cast<uint8_t>(npc->request_argument.x);
        npc->handover_bytes[1] = static_cast<uint8_t>(npc_handover_argument_mode(npc->request_argument));
        npc->target_kind = 1;
        return;
    }
    if (mode == 0) {
        npc->action_saved_flags = npc->flags;
        npc->flags = kHandoverFlags;
        npc->arrival_sq = 2500.0f;
        npc->allowance_timer = 0.0f;
        // The bell bag is handed over on the spot. Otherwise a second byte of 2 skips the walk,
        // and any other value starts with the approach.
        if (npc->handover_item == kBellBagItem)
            give_state(npc, 5);
        else if (npc->handover_bytes[1] == 2)
            give_state(npc, tool_item(npc->handover_item) ? 2 : 1);
        else
            give_state(npc, 0);
        return;
    }
    switch (npc->action_state) {
    case 0:
        if (approach_player(npc, play)) give_state(npc, tool_item(npc->handover_item) ? 2 : 1);
        break;
    case 1:
    case 2:
    case 5:
        // Waits for the animation and also for the service to name this villager as giver, which
        // can't be counted on before npc_handover_start has run.
        if (!npc_loop_ended(npc) || !is_giver(npc)) break;
        service_state(npc, 2);
        if (npc->action_state == 5) {
            // The bell bag's data is cleared already here; for other items it stays until the
            // service drops this villager as giver.
            clear_handover(npc);
            npc_action_row(npc, kGiveRows, 6);
        } else {
            npc_action_row(npc, kGiveRows, 3);
        }
        break;
    default:
        npc_apply_demo_orders(npc_base(npc));
        // The item is still in the service's hands as long as this villager is its giver, so the
        // action ends only after that.
        if (is_giver(npc)) break;
        clear_handover(npc);
        finish(npc);
        break;
    }
}

// The next common check after a hand-over was asked for begins it at the service.
bool npc_handover_start(npc_actor* npc, PlayState* play) {
    if (npc->handover_request != 4) return false;
    Actor* a = npc_base(npc);
    // The umbrella has to go first. The request stays at 4, so the next call tries again, and true
    // is returned although nothing has begun.
    if (npc->umbrella_state > 1) {
        if (tool_service_table* t = service_table_pointers().tool) t->set_tool_state(a, npc->umbrella_actor, 3);
        return true;
    }
    handover_service_table* s = service();
    if (s == nullptr || s->begin == nullptr) return true;
    // The item actor takes this villager's hand matrix while it draws (joint 16).
    npc->handover_actor = s->begin(npc->handover_item, npc->handover_bytes[0], npc->handover_bytes[1], a);
    service_state(npc, 1);
    // Cleared once the service has begun, or the next check would begin the same item a second
    // time.
    npc->handover_request = 0;
    npc_request_argument argument = npc_handover_argument(npc->handover_item, npc->handover_bytes[0], 1);
    npc_set_request(a, 4, npc_running_kind(kNpcActGive), 0, &argument);
    (void)play;
    return true;
}

void npc_action_receive(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 1) {
        npc->handover_item = npc_handover_argument_item(npc->request_argument);
        npc->target_kind = 1;
        return;
    }
    if (mode == 0) {
        npc->action_saved_flags = npc->flags;
        npc->flags = kHandoverFlags;
        npc->allowance_timer = 0.0f;
        // A clothing change needs no approach and no item, so it enters at state 6.
        if (npc_generic_kind(npc->action_kind) == kNpcActChangeClothes) {
            receive_row(npc, 6);
            return;
        }
        const Actor* player = player_lib_get_actor(play);
        const bool near =
            player != nullptr && npc_distance_sq(npc, player->world.pos.x, player->world.pos.z) < 50.0f * 50.0f;
        // An item that is already known skips the walk even when the player is farther than 50
        // units away.
        if (near || npc->handover_item != 0) {
            receive_row(npc, 1);
        } else {
            npc->arrival_sq = 2500.0f;
            receive_row(npc, 0);
        }
        return;
    }
    handover_service_table* s = service();
    switch (npc->action_state) {
    case 0:
        if (approach_player(npc, play)) receive_row(npc, 1);
        break;
    case 1:
        if (!npc_loop_ended(npc)) break;
        if (s != nullptr && s->swap != nullptr) npc->handover_actor = s->swap(npc_base(npc));
        service_state(npc, 4);
        // Taken from the service before receive_row, which needs it to choose between the tool
        // rows and the ordinary ones.
        if (s != nullptr) npc->handover_item = s->item;
        receive_row(npc, 2);
        break;
    case 2: {
        // Goes to the service unchanged and also picks the next state: 5 and 6 keep their number,
        // 8 leads to the waiting state 3 and the rest to 4.
        const uint8_t kind = npc->hand_over_kind;
        service_state(npc, kind);
        switch (kind) {
        case 5: receive_row(npc, 5); break;
        case 6: receive_row(npc, 6); break;
        case 8: receive_row(npc, 3); break;
        default: receive_row(npc, 4); break;
        }
        break;
    }
    case 3: {
        const uint16_t order = demo_board_get(4, 1);
        struct Next {
            uint16_t order;
            uint8_t service, state;
        };
        // Each entry is a board order, the service state and the next action state. Order 1 gives
        // 6 and 6, a clothing change; order 14 gives 7 and 4, which ends the hand-over. With an
        // order not listed, the villager stays in state 3.
        static constexpr Next kNext[5] = {{1, 6, 6}, {10, 9, 9}, {11, 11, 11}, {12, 5, 5}, {14, 7, 4}};
        for (const Next& n : kNext) {
            if (n.order != order) continue;
            // Taken off the board so that the same order isn't carried out again when a later
            // state returns to 3.
            demo_board_set(4, 1, 0);
            service_state(npc, n.service);
            receive_row(npc, n.state);
            break;
        }
        break;
    }
    case 6:
        if (npc_clothing_change_step(npc, play) && npc_loop_ended(npc)) receive_row(npc, 3);
        break;
    case 7:
        if (npc_umbrella_change_step(npc, play) && npc_loop_ended(npc)) receive_row(npc, 3);
        break;
    case 8: {
        // Stored first so that both steps advance on every frame, whichever finishes earlier.
        const bool clothes = npc_clothing_change_step(npc, play);
        if (npc_umbrella_change_step(npc, play) && clothes && npc_loop_ended(npc)) receive_row(npc, 3);
        break;
    }
    case 9:
        service_state(npc, 2);
        if (s != nullptr) s->kind = 7;
        receive_row(npc, 10);
        break;
    // Has its own case to stay out of the default below, which would clear the hand-over and
    // finish.
    case 10: break;
    case 11:
        service_state(npc, 8);
        receive_row(npc, 3);
        break;
    default:
        // States 4 and 5 arrive here on the next step, without waiting for their animation to end.
        clear_handover(npc);
        finish(npc);
        break;
    }
}
