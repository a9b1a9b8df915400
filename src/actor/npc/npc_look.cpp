// The look target chosen each frame (chat partner, the action's target, the player in view,
// attention events) and the head turn towards it.
#include "actor/npc/npc_procs.h"

#include "actor/npc/npc_behaviour.h"

#include "game/m_lib.h"
#include "game/svc_player.h"
#include "game/play.h"

#include <cstdlib>

namespace {

// Picks what a villager looks at each frame and turns its head that way. npc_head_turn runs
// npc_look_select first; that offers the chat partner, the action's target or the player in view,
// and then the attention event, to npc_set_target with priorities 4, 1 and 2. The stored choice is
// then copied from the look fields to the applied fields, and look_priority is cleared for the
// next frame.
constexpr float kViewDistance = 120.0f;
constexpr int32_t kViewWindow = 0x3000;

// The difference is cut to 16 bits before abs, so the gap is taken the short way round: 0x7000
// against -0x7000 gives 0x2000, not 0xE000.
int32_t angle_gap(int16_t a, int16_t b) { return std::abs(static_cast<int32_t>(static_cast<int16_t>(a - b))); }

int16_t facing_of(const Actor* a) {
    int16_t facing = a->shape_angle.y;
    // A villager with a parent has its angle relative to that parent, so both are added to compare
    // with world directions.
    if (a->parent != nullptr) facing = static_cast<int16_t>(facing + a->parent->shape_angle.y);
    return facing;
}

Actor* player_in_view(npc_actor* npc, PlayState* play) {
    Actor* player = player_lib_get_actor(play);
    const Actor* a = npc_base(npc);
    if (player == nullptr || vec3_distance_xz(&a->world.pos, &player->world.pos) >= kViewDistance) return nullptr;
    const int16_t to_player = vec3_angle_y_to(&a->world.pos, &player->world.pos);
    // 0x3000 is 67.5 degrees to either side; a gap of exactly that is already out of view.
    return angle_gap(to_player, facing_of(a)) < kViewWindow ? player : nullptr;
}

bool always_reacts(uint16_t name_id) { return name_id >= 0xD087 && name_id <= 0xD08C; }

void attention(npc_actor* npc) {
    npc_service_table* t = service_table_pointers().npc;
    Actor* a = npc_base(npc);
    if (t == nullptr || t->attention.kind == 0 || t->attention.object == a) return;
    const npc_attention_event& event = t->attention;
    const Vec3f at =
        event.kind == 1 && event.object != nullptr ? static_cast<Actor*>(event.object)->world.pos : event.position;
    // No distance limit applies here; ids 0xD087 to 0xD08C also skip the view test and react to
    // events behind them.
    if (!always_reacts(a->name_id) && angle_gap(vec3_angle_y_to(&a->world.pos, &at), facing_of(a)) >= kViewWindow)
        return;
    npc_set_target(a, event.kind, 2, event.object, &at);
}

void chase_head(npc_actor* npc, int16_t x, int16_t y) {
    math_chase_angle(&npc->head_x, x, npc->head_speed_x);
    math_chase_angle(&npc->head_y, y, npc->head_speed_y);
}

// The villager's partner: the villager it chats with, or the player while they talk.
Actor* partner_of(npc_actor* npc, PlayState* play) {
    if (npc->chat_partner != nullptr) return npc_base(npc->chat_partner);
    return npc->conversation_state != 0 ? player_lib_get_actor(play) : nullptr;
}

} // namespace

void npc_look_select(npc_actor* npc, PlayState* play) {
    Actor* a = npc_base(npc);
    // A running conversation without a player actor also enters here, so nothing is offered and
    // the player-in-view choice stays out.
    if (Actor* partner = partner_of(npc, play); partner != nullptr || npc->conversation_state != 0) {
        const bool talking = npc->action_kind == 7 || npc->action_kind == npc_running_kind(kNpcActTalk);
        if (partner != nullptr && talking && npc->talk_pose_mode != 2) npc_set_target(a, 1, 4, partner, nullptr);
    } else {
        Actor* object = nullptr;
        switch (npc->target_kind) {
        case 6: object = npc->target_actor; break;
        case 7:
        // The target actor counts only while the action is in state 0; afterwards the player in
        // view takes its place.
        case 8: object = npc->action_state == 0 ? npc->target_actor : player_in_view(npc, play); break;
        default: object = player_in_view(npc, play); break;
        }
        if (object != nullptr) npc_set_target(a, 1, 1, object, nullptr);
    }
    attention(npc);
}

// Status 4 keeps the head still; otherwise it turns towards the stored target (an object's eye,
// or a position) within its limits, or back to the animation's pose.
void npc_head_turn(npc_actor* npc, PlayState* play) {
    npc_look_select(npc, play);
    Actor* a = npc_base(npc);
    npc->applied_mode = npc->look_priority != 0 ? npc->look_mode : 0;
    npc->applied_object = npc->look_object;
    npc->applied_position = npc->look_position;
    // Cleared after the copy and before the status 4 return, so a still head does not carry an old
    // priority on.
    npc->look_priority = 0;
    if (npc_town_status(npc) == 4) return;
    if (npc->applied_mode == 0) {
        chase_head(npc, 0, 0);
        return;
    }
    // Mode 2 looks at the stored position even when an object is set.
    const bool on_object = npc->applied_object != nullptr && npc->applied_mode != 2;
    const Vec3f target = on_object ? static_cast<Actor*>(npc->applied_object)->eye.pos : npc->applied_position;
    int32_t x = vec3_angle_x_to(&a->world.pos, &target) - a->shape_angle.x;
    if (x < -6144) x = -6144;
    int32_t y = static_cast<int16_t>(vec3_angle_y_to(&a->world.pos, &target) - a->shape_angle.y);
    // A turn of 12288 passes as it is and 12289 becomes 0x3000, the same value, so the limit is
    // 67.5 degrees each way.
    if (std::abs(y) >= 12289) y = y < 0 ? -0x3000 : 0x3000;
    chase_head(npc, static_cast<int16_t>(x), static_cast<int16_t>(y));
}
