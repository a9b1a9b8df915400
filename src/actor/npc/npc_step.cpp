// A villager's first move, its standard step with the two halves, requests and their commit,
// targets and the per-frame counters.
#include "actor/creature/ac_gyo_control.h"
#include "actor/creature/ac_insect.h"
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/npc_clothing.h"
#include "actor/npc/npc_data.h"
#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/svc_player.h"
#include "game/play.h"
#include "game/svc_messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Runs a villager frame by frame. npc_first_move sets up clothing and the first action, then hands
// the actor over to its record's move. A normal step first animates and moves the villager, then
// lets the talk process and the action run, then turns it, and last updates timers and registers
// the collider. Actions change through requests: npc_set_request keeps one pending, and
// npc_action_step commits or drops it. The room variants keep this order with a ground check of
// their own.
constexpr uint32_t kWallContacts = 0x4000084u;

float count_down(float value, float by) { return value - by > 0.0f ? value - by : 0.0f; }

void status_timer_step(npc_actor* npc) {
    if (npc->flags & kNpcFlagStatusIgnored) return;
    npc->status_timer = count_down(npc->status_timer, math_frame_factor());
    // Runs on each frame the timer stands at zero, so the talk state stays cleared until the timer
    // is set again.
    if (npc->status_timer <= 0.0f && npc->town_record != nullptr) npc->town_record[kVrTalkState] = 0;
}

// The clothing a villager wears from its slot or record (0: none).
uint16_t first_clothing(npc_actor* npc) {
    const uint16_t id = npc_base(npc)->name_id;
    if (npc_id_kind(id) == 0xE) return npc->town_record != nullptr ? u16_at(npc->town_record + kVrClothing) : 0;
    if (const int32_t e = npc_event_slot_by_id(id); e >= 0) {
        const NpcEventSlot& slot = npc_runtime().event_slots[e];
        // An event slot without clothing of its own borrows it from the town record of the
        // villager it stands for; if there is none, the 0 makes npc_first_move leave the clothing
        // alone.
        if (slot.clothing == 0 && npc_id_is_villager(slot.villager_id))
            if (const uint8_t* record = npc_town_record_by_id(slot.villager_id)) return u16_at(record + kVrClothing);
        return slot.clothing;
    }
    if (const int32_t g = npc_guest_slot_by_id(id); g >= 0) {
        const uint16_t clothing = npc_runtime().guests[g].clothing;
        if (clothing == kNpcOwnDesign) return npc->town_record != nullptr ? kNpcOwnDesign : kNpcClothingFirst;
        return clothing;
    }
    return 0;
}

// Needs a town_record, which both callers test for first. The 256 either way takes a friendship of
// 100 to 356 or -156, outside the 0 to 128 in which restlessness_step keeps counting beside the
// player.
void friendship_offset(npc_actor* npc) {
    int32_t state = 0, group = 0;
    npc_neighbours.player_greeting(&state, &group);
    npc->friendship_offset = 0;
    if (state == 1)
        npc->friendship_offset = group == npc_kind_group(npc->town_record[kVidKind]) ? 0 : 256;
    else if (state == 2)
        npc->friendship_offset = -256;
}

void speed_step(npc_actor* npc, PlayState* play) {
    Actor* a = npc_base(npc);
    const float rate = a->speed < npc->target_speed ? npc->acceleration : npc->deceleration;
    math_chase_f32(&a->speed, npc->target_speed, rate * 0.5f * math_frame_factor());
    m_actor_velocity_from_speed(a);
    if (npc->flags & kNpcFlagNoVerticalSpeed) a->velocity.y = 0.0f;
    m_actor_position_step(a, play);
}

void background_check(npc_actor* npc) {
    Actor* a = npc_base(npc);
    Vec3f push;
    if (npc->ground_check_mode == 0 || (npc->flags & kNpcFlagNoBackground)) {
        // With no check this frame, wall contacts from an earlier one must go; the mask keeps none
        // of the kWallContacts bits.
        a->bg.flags &= 0xF0800000u;
        npc->blocked = 0;
        return;
    }
    const float r = npc->ground_check_radius;
    if (npc->ground_check_mode == 1) {
        m_collision_bg_check_point(&push, a, r, 0.0f, 0);
    } else {
        m_collision_bg_check_actor(&push, a, r, 0.0f, 1, 0, 1);
        if (npc->ground_check_mode == 3) m_collision_bg_keep_in_block(&push, a, r, 0.0f);
    }
    // Overwrites the last frame's value with both bits or none, so collider_contact, which adds
    // bits, has to come later.
    npc->blocked = (a->bg.flags & kWallContacts) ? 3 : 0;
}

void collider_contact(npc_actor* npc) {
    const ColliderHead& head = npc->collider.head;
    Actor* other = head.partner;
    if (!(head.flags_a & 2) || other == nullptr || other == npc->target_actor) return;
    Actor* a = npc_base(npc);
    const int16_t to_other = vec3_angle_y_to(&a->world.pos, &other->world.pos);
    // The cast wraps the difference: facing 0x7800 with the other actor at 0x8800 gives 0x1000,
    // not nearly a full turn. Beyond a quarter turn the other is behind and ignored, up to 4095 it
    // sets both bits, and 0x1000 adds just 1.
    const int16_t d = static_cast<int16_t>(to_other - a->shape_angle.y);
    if (std::abs(d) > 0x4000) return;
    if (std::abs(d) <= 4095)
        npc->blocked |= 3;
    else
        npc->blocked |= d < 0 ? 2 : 1;
}

void turn_step(npc_actor* npc) {
    if (npc->turn_speed == 0) return;
    Actor* a = npc_base(npc);
    // The floor of 1 keeps a slow turn going: turn_speed 1 at a factor of 0.5 would truncate to 0.
    // The cap keeps the cast within 16 bits.
    const int32_t step = std::max(1, static_cast<int32_t>(npc->turn_speed * math_frame_factor()));
    math_chase_angle(&a->shape_angle.y, npc->target_facing, static_cast<int16_t>(std::min(step, 0x7FFF)));
    a->world.angle.y = a->shape_angle.y;
}

// Unless always is set, the count rests while the villager shares the player's block and its
// liking is below 0 or above 128. Otherwise it moves by the row's rate, which may be negative,
// once per whole step, with the remainder carried in restless_fraction; at 1598 a rate of 5 stops
// at 1600 and drops that remainder.
void restlessness_step(npc_actor* npc, PlayState* play, bool always = false) {
    Actor* a = npc_base(npc);
    int32_t bx, bz;
    const int32_t liking = npc_friendship(npc) + npc->friendship_offset;
    if (!always && field_pos_to_block(&bx, &bz, &a->world.pos) && bx == play->player_block_x &&
        bz == play->player_block_z && (liking < 0 || liking > 128))
        return;
    const int8_t rate = npc_rows[npc->row < kNpcRows ? npc->row : 0].restless_rate;
    for (int32_t steps = graph_frame_steps(&play->state, &npc->restless_fraction); steps > 0; steps--) {
        const int32_t value = npc->restlessness + rate;
        if (value < 0 || value > 1600) {
            npc->restlessness = static_cast<int16_t>(value < 0 ? 0 : 1600);
            npc->restless_fraction = 0.0f;
            break;
        }
        npc->restlessness = static_cast<int16_t>(value);
    }
}

// The requested-hidden flag taken over; a hidden villager runs only its talk process, its action
// and its status timer (true then).
bool hidden_step(npc_actor* npc, PlayState* play) {
    Actor* actor = npc_base(npc);
    if (npc->requested_hidden != npc->hidden) {
        npc->hidden = npc->requested_hidden;
        actor->hide_a = npc->hidden;
    }
    // The callers return on true, so a hidden villager gets no speed step and no collider, and its
    // walk, think and target lock timers are not advanced.
    if (!npc->hidden) return false;
    npc_neighbours.npc_talk_process_main(actor, play);
    npc_action_step(npc, play);
    status_timer_step(npc);
    return true;
}

} // namespace

void npc_first_move(Actor* actor, PlayState* play) {
    npc_actor* npc = npc_of(actor);
    const uint16_t clothing = first_clothing(npc);
    if (clothing != 0) {
        npc->clothing = clothing;
        npc->clothing_index = npc_clothing_take(clothing, npc);
    }
    // Priority 1 with an empty argument gives npc_action_step something to commit below; without a
    // talk process it stays pending for a later step.
    static const npc_request_argument kNone{};
    npc_set_request(actor, 1, 0, 0, &kNone);
    actor->move = npc->record_move;
    actor->draw = npc->record_draw;
    // Only a villager with a talk process runs its first action here: a self-driven character keeps
    // the animation its construction chose.
    if (npc->talk_process != kNpcNone) {
        npc_neighbours.npc_start_talk_process(actor, play, npc_walking_talk(npc));
        npc_action_step(npc, play);
    }
    for (SkeletonAnime& anime : npc->anime) anime.morph = 0.0f;
    npc_anime_update(npc, play);
}

// The order matters: npc_behaviour_begin resets blocked before collider_contact adds to it. The
// talk process runs before the action step, so a request it raises counts this frame, while one
// from the player talk check waits for the next. turn_step follows them so that a facing chosen by
// an action is used at once.
void npc_main_move(Actor* actor, PlayState* play) {
    npc_actor* npc = npc_of(actor);
    if (hidden_step(npc, play)) return;
    if (npc_id_kind(actor->name_id) == 0xE && npc->town_record != nullptr) friendship_offset(npc);
    npc_behaviour_begin(actor, play);
    if (!(npc->flags & kNpcFlagNoProbes)) {
        npc_side_probes(npc, play);
        collider_contact(npc);
        npc_conversation_circle(npc, play);
    }
    npc_neighbours.npc_talk_process_main(actor, play);
    npc_action_step(npc, play);
    npc_neighbours.npc_player_talk_check(actor, play);
    turn_step(npc);
    restlessness_step(npc, play);
    npc_behaviour_end(actor, play);
}

void npc_behaviour_begin(Actor* actor, PlayState* play) {
    npc_actor* npc = npc_of(actor);
    npc_anime_update(npc, play);
    npc_face_update(npc, play);
    speed_step(npc, play);
    background_check(npc);
    npc->structure_front = npc_structure_front(npc);
    npc_walk_circle(npc);
    // Taken after speed_step and the background check, so it belongs to the new position; it can
    // be null where the field has no item.
    npc->unit_item = field_item_ptr_at_pos(&actor->world.pos);
    field_pos_to_unit(&npc->unit_x, &npc->unit_z, &actor->world.pos);
}

void npc_behaviour_end(Actor* actor, PlayState* play) {
    npc_actor* npc = npc_of(actor);
    const float f = math_frame_factor();
    const float play_speed = npc->has_fixed_play_speed ? npc->fixed_play_speed : 0.5f;
    npc->anime[0].frame.speed = npc->speed_factor * play_speed;
    npc->anime[1].frame.speed = npc->anime[2].frame.speed = play_speed;
    // Lean follows speed: 1.5 gives 1820, approached by 224 per frame at a factor of 1.
    const int16_t lean = npc->has_fixed_lean ? npc->fixed_lean : static_cast<int16_t>(actor->speed * 3640.0f / 3.0f);
    math_chase_s16(&npc->lean, lean, static_cast<int16_t>(224.0f * f));
    status_timer_step(npc);
    npc->walk_timer = std::min(kNpcWalkTimerMax, npc->walk_timer + f);
    if (demo_talk_partner() == nullptr) npc->think_timer = count_down(npc->think_timer, f);
    npc->target_lock_timer = count_down(npc->target_lock_timer, f);
    actor->shadow_size_x = actor->shadow_size_z = npc->shadow_size;
    if (!(npc->flags & kNpcFlagNoCollider)) {
        collider_pipe_set_center(actor, &npc->collider);
        collider_check_list_add(play, &play->collision_check, &npc->collider.head);
    }
}

// An equal priority replaces the pending request and a lower one returns 0. A null argument leaves
// the earlier argument standing. Priority 0 may be accepted here, but npc_action_step treats it as
// no request.
int32_t npc_set_request(Actor* actor, uint8_t priority, uint8_t kind, uint8_t sub_kind,
                        const npc_request_argument* argument) {
    npc_actor* npc = npc_of(actor);
    if (priority < npc->request_priority) return 0;
    npc->request_priority = priority;
    npc->request_kind = kind;
    npc->request_sub_kind = sub_kind;
    if (argument != nullptr) npc->request_argument = *argument;
    return 1;
}

Actor* npc_resolve_target(npc_actor* npc, PlayState* play, uint8_t kind, uint16_t name_id) {
    const Vec3f& at = npc_base(npc)->world.pos;
    switch (kind) {
    case 1: return player_lib_get_actor(play);
    case 3: return m_actor_find_name(&play->actors, name_id, kPartVillagers);
    case 6: return m_actor_find_profile(&play->actors, 9, kPartObjects);
    case 7:
        if (insect_service_table* insects = service_table_pointers().insect)
            return insects->nearest_insect(at.x, at.z, play);
        return nullptr;
    case 8:
        if (fish_service_table* fish = service_table_pointers().fish; fish != nullptr && fish->make_fish != nullptr) {
            FishRecord* nearest = fish->nearest_fish(at.x, at.z);
            return nearest != nullptr ? &nearest->actor : nullptr;
        }
        return nullptr;
    default: return nullptr;
    }
}

// Two requests of one frame: the later one of an equal priority wins; a request below the running
// action's priority is dropped, even when that action ends in this step.
void npc_action_step(npc_actor* npc, PlayState* play) {
    Actor* actor = npc_base(npc);
    // A kind the running controller's table does not have is dropped.
    if (npc->request_kind >= npc_running_action_kinds()) npc->request_priority = 0;
    if (npc->request_priority != 0 && npc->request_priority >= npc->action_priority) {
        npc->previous_action_state = npc->action_state;
        npc->action_priority = npc->request_priority;
        npc->action_sub_kind = npc->request_sub_kind;
        npc->previous_action_kind = npc->action_kind;
        npc->action_kind = npc->request_kind;
        // Kept to see whether mode 1 changes the target: if not, target_actor is not looked up
        // again.
        const uint8_t kind = npc->target_kind;
        const uint16_t name = npc->target_name_id;
        npc_neighbours.npc_action(actor, play, 1);
        if (npc->target_kind != kind || npc->target_name_id != name)
            npc->target_actor = npc_resolve_target(npc, play, npc->target_kind, npc->target_name_id);
        // A repeated request for the running kind gets mode 1 but no fresh start.
        if (npc->action_kind != npc->previous_action_kind) npc_neighbours.npc_action(actor, play, 0);
    }
    // Cleared before mode 2 runs, so a request raised there survives to the next step, while one
    // raised in mode 1 or 0 is lost.
    npc->request_priority = 0;
    if (npc->action_state != kNpcNone) npc_neighbours.npc_action(actor, play, 2);
    // A finished action gives up its priority, so next time any request above 0 is enough.
    if (npc->action_state == kNpcNone) npc->action_priority = 0;
}

int32_t npc_set_target(Actor* actor, uint8_t mode, uint8_t priority, void* object, const Vec3f* position) {
    npc_actor* npc = npc_of(actor);
    if ((npc->flags & kNpcFlagLookPriority4) && priority != 4) return 0;
    // On equal priority the higher mode wins and a tie keeps the first: with priority 2 and mode 1
    // held, (2, 1) is refused and (2, 2) or (3, 0) taken.
    if (!(priority > npc->look_priority || (priority == npc->look_priority && mode > npc->look_mode))) return 0;
    npc->look_priority = priority;
    npc->look_mode = mode;
    npc->look_object = object;
    npc->look_position = position != nullptr ? *position : Vec3f{};
    return 1;
}

void npc_set_walk_target(Actor* actor, float x, float z) {
    npc_actor* npc = npc_of(actor);
    // Goal and waypoint are the same point, so the villager heads straight there, unlike
    // npc_room_path_search, which sets them apart.
    npc->goal_x = npc->waypoint_x = x;
    npc->goal_z = npc->waypoint_z = z;
    npc->walk_timer = 0.0f;
    npc->waypoint_mode = 0;
    const Vec3f to{x, actor->world.pos.y, z};
    npc->target_facing = vec3_angle_y_to(&actor->world.pos, &to);
}

// The indoor controller's step: no probes, no collider or conversation-circle test, and the
// restlessness always counted.
void npc_room_main_move(Actor* actor, PlayState* play) {
    npc_actor* npc = npc_of(actor);
    if (hidden_step(npc, play)) return;
    if (npc_id_kind(actor->name_id) == 0xE && npc->town_record != nullptr) friendship_offset(npc);
    npc_room_behaviour_begin(actor, play);
    npc_neighbours.npc_talk_process_main(actor, play);
    npc_action_step(npc, play);
    npc_neighbours.npc_player_talk_check(actor, play);
    turn_step(npc);
    restlessness_step(npc, play, true);
    npc_behaviour_end(actor, play);
}

// Indoors the ground check pushes the villager back by at most 1, 2, 3 and then 4 units per axis
// on consecutive frames; touching another actor it is a plain check, and wall contacts block
// nothing.
void npc_room_behaviour_begin(Actor* actor, PlayState* play) {
    npc_actor* npc = npc_of(actor);
    npc_anime_update(npc, play);
    npc_face_update(npc, play);
    speed_step(npc, play);
    npc->blocked = 0;
    if (npc->flags & kNpcFlagNoBackground) {
        npc->room_push_steps = 0;
        return;
    }
    Vec3f push{};
    if ((npc->collider.head.flags_a & 2) && npc->collider.head.partner != nullptr) {
        m_collision_bg_check_actor(&push, actor, npc->ground_check_radius, 0.0f, 1, 0, 1);
        npc->room_push_steps = 0;
        return;
    }
    m_collision_bg_check_actor(&push, actor, npc->ground_check_radius, 0.0f, 1, 1, 1);
    // The count rises on frames without a push too, so from the fourth frame after a reset the
    // limit is 4. On the first frame a push of -2.5 moves the villager by -1, on the third by all
    // of it.
    if (npc->room_push_steps < 4) npc->room_push_steps++;
    const float n = npc->room_push_steps;
    actor->world.pos.x += std::clamp(push.x, -n, n);
    actor->world.pos.z += std::clamp(push.z, -n, n);
}

// Leaves the facing and waypoint_mode alone, unlike npc_set_walk_target.
void npc_room_set_walk_target(Actor* actor, float x, float z) {
    npc_actor* npc = npc_of(actor);
    npc->goal_x = npc->waypoint_x = x;
    npc->goal_z = npc->waypoint_z = z;
    npc->walk_timer = 0.0f;
}
