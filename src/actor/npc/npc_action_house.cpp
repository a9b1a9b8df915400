// Going into and coming out of the house with the house-door token, taking the umbrella out and
// putting it away, and the umbrella wish of the think step.
#include "actor/npc/npc_behaviour.h"

#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "game/m_lib.h"
#include "game/common_block.h"
#include "game/m_npc_fields.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

#include <cstdlib>

namespace {

constexpr uint32_t kBusyFlags = 0x83E7;
constexpr int16_t kNorth = static_cast<int16_t>(0x8000);

int32_t gap_from_zero(int16_t angle) { return std::abs(static_cast<int32_t>(angle)); }

tool_service_table* tools() { return service_table_pointers().tool; }

void quarter_speed(npc_actor* npc) { npc->target_speed *= 0.25f; }

void at_home(npc_actor* npc, uint8_t value) {
    if (npc->town_record != nullptr) npc->town_record[kVrActorFlag] = value;
    npc->walk_done = value;
}

} // namespace

// Going in (9): state 0 turns north walking slowly, 1 closes the umbrella and waits for the door,
// 2 walks through the door and hides the villager inside.
void npc_action_go_in(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 1) return;
    Actor* a = npc_base(npc);
    if (mode == 0) {
        a->collision.weight = 254;
        npc->flags = kBusyFlags;
        npc->arrival_sq = 72.0f;
        npc->chat_cooldown = -1.0f;
        npc->action_state = gap_from_zero(a->shape_angle.y) > 0x7000 ? 1 : 0;
        npc_set_row(npc, npc_walk_row(npc));
        quarter_speed(npc);
        return;
    }
    switch (npc->action_state) {
    case 0:
        npc->target_facing = kNorth;
        if (gap_from_zero(a->shape_angle.y) > 0x7000) npc->action_state = 1;
        break;
    case 1:
        npc->target_facing = kNorth;
        a->speed = 0.0f;
        npc->target_speed = 0.0f;
        if (npc->umbrella_state == 1) {
            tool_service_table* t = tools();
            if (t == nullptr || t->set_tool_state(a, npc->umbrella_actor, 2) != 1) break;
            npc->umbrella_state = 0;
            npc->carry_index = 0;
        }
        if (!npc_door_token_take(npc, play, 1)) break;
        npc_set_row(npc, npc_walk_row(npc));
        quarter_speed(npc);
        npc->action_state = 2;
        break;
    default: {
        const Vec3f door{npc->goal_x, a->world.pos.y, npc->goal_z};
        npc->target_facing = vec3_angle_y_to(&a->world.pos, &door);
        npc->waypoint_x = npc->goal_x;
        npc->waypoint_z = npc->goal_z;
        if (!npc_walk_arrived(npc)) break;
        a->world.pos.x = npc->goal_x;
        a->world.pos.z = npc->goal_z;
        a->speed = 0.0f;
        m_actor_delete_request(npc->umbrella_actor);
        npc->umbrella_actor = nullptr;
        npc->umbrella_state = 0;
        a->collision.weight = 50;
        npc->requested_hidden = 1;
        at_home(npc, 1);
        npc->action_state = kNpcNone;
        break;
    }
    }
}

// Coming out (10): wait for the door token, show the villager and walk out; the token goes back
// at the end of the walk-out animation.
void npc_action_come_out(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 1) return;
    if (mode == 0) {
        npc->chat_cooldown = -1.0f;
        npc->arrival_sq = 72.0f;
        npc->flags = kBusyFlags;
        npc->action_state = 0;
        return;
    }
    if (npc->action_state == 0) {
        if (!npc_door_token_take(npc, play, 2)) return;
        at_home(npc, 0);
        npc->requested_hidden = 0;
        npc->action_state = 1;
        npc_set_row(npc, 29);
        return;
    }
    Actor* a = npc_base(npc);
    const Vec3f out{npc->goal_x, a->world.pos.y, npc->goal_z};
    if (a->world.pos.x != out.x || a->world.pos.z != out.z) npc->target_facing = vec3_angle_y_to(&a->world.pos, &out);
    if (!npc_loop_ended(npc)) return;
    npc_tokens_give_up(npc);
    if (npc_id_kind(a->name_id) == 0xE) npc->chat_cooldown = 0.0f;
    npc->action_state = kNpcNone;
}

// Taking the umbrella out (11).
void npc_action_umbrella_out(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 1) return;
    if (mode == 0) {
        npc->action_state = 0;
        npc->chat_cooldown = -1.0f;
        npc->flags = kBusyFlags;
        npc_set_row(npc, npc->umbrella_at_once ? npc_idle_row(npc) : 30);
        return;
    }
    if (!npc_loop_ended(npc)) return;
    if (npc->umbrella_at_once)
        npc->umbrella_at_once = 0;
    else
        npc_tokens_give_up(npc);
    npc->carry_index = 1;
    npc->chat_cooldown = 0.0f;
    npc->flags = 0;
    npc->action_state = kNpcNone;
}

// Putting the umbrella away (12) once the tool service takes it.
void npc_action_umbrella_away(npc_actor* npc, PlayState*, int32_t mode) {
    if (mode == 1) return;
    if (mode == 0) {
        npc->action_state = 0;
        npc->carry_index = 0;
        npc_set_row(npc, 31);
        return;
    }
    tool_service_table* t = tools();
    if (t == nullptr || t->set_tool_state(npc_base(npc), npc->umbrella_actor, 3) != 1) return;
    npc->umbrella_state = 0;
    npc->umbrella_actor = nullptr;
    npc->action_state = kNpcNone;
}

// Rain: a villager without its umbrella out takes it out (at once when made in the rain, else
// with the umbrella token); dry weather: an umbrella that is out is put away.
bool npc_umbrella_wish(npc_actor* npc, PlayState* play) {
    if (npc->umbrella_exempt) return false;
    const bool rain = common_data.rt.weather_kind == 1;
    if (rain && npc->umbrella_state == 0 && npc->umbrella_wish == 0 &&
        (npc->umbrella_at_once || npc_umbrella_token_take(npc)))
        npc->umbrella_wish = 1;
    else if (!rain && npc->umbrella_state == 1)
        npc->umbrella_wish = 3;
    Actor* a = npc_base(npc);
    tool_service_table* t = tools();
    if (npc->umbrella_wish == 1) {
        if (t == nullptr) return true;
        Actor* umbrella = t->make_tool(npc->umbrella_index, npc->umbrella_at_once ? 4 : 0, a, play, -1, nullptr);
        if (umbrella == nullptr) return true;
        npc->umbrella_actor = umbrella;
        npc->umbrella_state = 1;
        npc->umbrella_wish = 0;
        npc_set_request(a, 4, kNpcActUmbrellaOut, 0, nullptr);
        return true;
    }
    if (npc->umbrella_wish == 3) {
        if (t == nullptr || t->set_tool_state(a, npc->umbrella_actor, 2) != 1) return true;
        npc->umbrella_wish = 0;
        npc_set_request(a, 4, kNpcActUmbrellaAway, 0, nullptr);
        return true;
    }
    return false;
}
