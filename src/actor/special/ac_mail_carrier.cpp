/*
 * Runs a flying carrier's round as a state machine: fly in, land, walk from house to house
 * delivering, then take off and leave. mail_carrier_set_state installs a state's step, animation,
 * start function and talkable flag; carrier_move refreshes the ground height, lets a talk
 * interrupt, runs the step and decides on deletion. The round is held in house, current_node and
 * target_node, advanced by start_deliver and the walking steps. A second mode begins on the ground
 * with the take-off and ends there. During landing and take-off a position hook pushes villagers
 * away from him.
 */
#include "actor/special/ac_mail_carrier.h"

#include <algorithm>
#include <cmath>

#include "actor/structure/ac_mailbox.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/m_melody.h"
#include "game/m_post_office.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

// Nodes 0 to 3 belong to the houses of the same number, which is why step_walk can compare a node
// with a house. Nodes 4 to 6 form the middle row that joins them.
const float kCarrierNodes[7][3] = {{2172, 0, 1452}, {2308, 0, 1452}, {2172, 0, 1732}, {2308, 0, 1732},
                                   {2180, 0, 1620}, {2300, 0, 1620}, {2240, 0, 1620}};

namespace {

// Indexed by goal house, then by current node. For house 1 a carrier at node 6 goes to 5 and then
// to 1. Each row sends its own house's node to itself.
constexpr uint8_t kNextNode[4][7] = {
    {0, 0, 4, 4, 0, 1, 4},
    {1, 1, 5, 5, 1, 1, 5},
    {4, 5, 2, 2, 2, 2, 2},
    {4, 5, 3, 3, 3, 3, 3},
};
constexpr float kDoors[4][2] = {{2140, 1420}, {2340, 1420}, {2140, 1700}, {2340, 1700}};
constexpr float kDepartures[2][2] = {{1280, 1620}, {3200, 1620}};
// Indexed by mode, like the two tables below: mode 0 arrives 160 above the ground and flies away
// after the round, mode 1 starts on the ground and is gone after its take-off.
constexpr float kStartHeight[2] = {160.0f, 0.0f};
constexpr uint8_t kFirstState[2] = {kCarrierFlyIn, kCarrierTakeOff};
constexpr uint8_t kAfterTakeOff[2] = {kCarrierFlyAway, kCarrierGone};
constexpr float kPushReach = 60.0f;

struct StateRow {
    int32_t animation;
    uint8_t talkable;
    SpecialProc start;
};

mail_carrier_actor* carrier_of(Actor* actor) { return mail_carrier_of(actor); }
npc_service_table* npc_table() { return service_table_pointers().npc; }

// The carrier the push hook works for.
Actor* g_pushing = nullptr;

void walk_values(npc_actor& n, float max, float accel, float decel) {
    n.target_speed = max;
    n.acceleration = accel;
    n.deceleration = decel;
}

void start_fly(Actor* a, PlayState*) {
    npc_actor& n = *npc_of(a);
    // Set directly as well as through the target speed, so he has flying speed from the start
    // instead of building up to it.
    n.head.actor.speed = 2.0f;
    n.head.actor.max_fall = 0.0f;
    walk_values(n, 2.0f, 0.2f, 0.2f);
}
void start_descend(Actor* a, PlayState*) {
    npc_actor& n = *npc_of(a);
    n.flags = 0x183;
    walk_values(n, 0.05f, 0.05f, 0.05f);
    a->max_fall = -8.0f;
    a->gravity = 0.8f;
    sound_source_se_start(299, &a->world.pos);
}
void set_push(Actor* a, PlayState* play) {
    g_pushing = a;
    play->position_hook = &mail_carrier_push;
}
void clear_push(Actor* a, PlayState* play) {
    // Takes the hook away only while it is still this carrier's, so one set by other code or for
    // another carrier stays in place.
    if (play->position_hook == &mail_carrier_push && g_pushing == a) {
        play->position_hook = nullptr;
        g_pushing = nullptr;
    }
}
void start_near_ground(Actor* a, PlayState* play) {
    a->gravity = 0.5f;
    // Pushing begins as he nears the ground, so villagers are being moved off the spot before he
    // touches it.
    set_push(a, play);
}
void start_heavy_fall(Actor* a, PlayState*) {
    a->max_fall = -14.0f;
    a->gravity = 1.4f;
}
void start_fall(Actor* a, PlayState*) {
    a->max_fall = -8.0f;
    a->gravity = 0.8f;
}
void start_stop(Actor* a, PlayState*) {
    a->speed = 0.0f;
    npc_of(a)->target_speed = 0.0f;
    npc_of(a)->deceleration = 0.0f;
}
void start_walk(Actor* a, PlayState*) { walk_values(*npc_of(a), 1.0f, 0.1f, 0.1f); }
void start_deliver(Actor* a, PlayState* play) {
    mail_carrier_actor* c = carrier_of(a);
    start_stop(a, play);
    if (c->house < 4) {
        // Delivery and the opening of the mailbox both use the house just reached, so they must
        // come before house moves on below.
        post_office_deliver_house(c->house);
        const auto box_id = static_cast<uint16_t>(kMailboxItem + c->house);
        for (Actor* s = play->actors.lists[kPartStructures].head; s != nullptr; s = s->next)
            if (s->name_id == box_id) reinterpret_cast<MailboxActor*>(s)->request = kMailboxRequestOpen;
    }
    // Moves on while the delivery animation still plays: step_deliver already sees the next house,
    // while current_node still names this one. After house 1 the search starts at 2; after house 3
    // the round is over, and lower numbers are not looked at again.
    c->house = c->house >= 3 || c->house == kCarrierNoHouse ? kCarrierNoHouse : mail_carrier_next_house(c->house + 1);
}
void start_talk(Actor* a, PlayState*) {
    carrier_of(a)->talked = 1;
    score_play_npc_melody(a);
    // talk_start merely accepts the talk. He is marked ready here, once step_turn_to_player has
    // turned him round.
    demo_set_talker_ready();
}
void start_take_off(Actor* a, PlayState* play) {
    set_push(a, play);
    start_stop(a, play);
}
void start_leave(Actor* a, PlayState* play) {
    npc_of(a)->flags = 0x83;
    clear_push(a, play);
    // From here on the deletion check in carrier_move goes by the view and no longer by the
    // player's distance.
    carrier_of(a)->leaving = 1;
}

// Rows follow the order of the state constants and of kSteps. Talks are taken in rows 4 to 6:
// waiting for an animation, turning to a node and walking.
constexpr StateRow kStates[kCarrierStates] = {
    {47, 0, &start_fly},     {51, 0, &start_descend}, {52, 0, &start_near_ground}, {53, 0, &start_heavy_fall},
    {50, 1, &start_fall},    {1, 1, &start_stop},     {1, 1, &start_walk},         {1, 0, &start_stop},
    {49, 0, &start_deliver}, {1, 0, &start_stop},     {5, 0, &start_talk},         {48, 0, &start_take_off},
    {47, 0, &start_leave},   {47, 0, &start_leave},
};

float xz_distance(const Vec3f& a, float x, float z) { return std::hypot(a.x - x, a.z - z); }

// Turns the movement angle toward a point; true once it faces it.
bool turn_to(Actor* a, float x, float z) {
    const Vec3f target{x, a->world.pos.y, z};
    const int16_t angle = vec3_angle_y_to(&a->world.pos, &target);
    // At a frame factor of 0.5 the step is 512; the floor of 1 keeps the turn from stalling at
    // very small factors.
    const auto step = static_cast<int16_t>(std::max(1.0f, 1024.0f * math_frame_factor()));
    const bool done = math_chase_angle(&a->world.angle.y, angle, step) != 0;
    a->shape_angle.y = a->world.angle.y;
    return done;
}
bool anim_done(const mail_carrier_actor* c) { return c->npc.play_state == 1; }
float height(const mail_carrier_actor* c) { return c->npc.head.actor.world.pos.y - c->ground_height; }
void set(Actor* a, PlayState* play, int32_t n) { mail_carrier_set_state(carrier_of(a), play, n); }

void step_fly_in(Actor* a, PlayState* play) {
    const float* land = kCarrierNodes[kCarrierLandingNode];
    const Vec3f target{land[0], a->world.pos.y, land[2]};
    // The target has his own height, so the aim is purely horizontal, and the heading is set
    // outright instead of through turn_to's limited step.
    a->world.angle.y = vec3_angle_y_to(&a->world.pos, &target);
    a->shape_angle.y = a->world.angle.y;
    if (xz_distance(a->world.pos, land[0], land[2]) < 40.0f) set(a, play, kCarrierDescend);
    if (Actor* player = player_lib_get_actor(play))
        if (npc_service_table* t = npc_table()) t->set_target(a, 3, 1, player, nullptr);
}
void step_descend(Actor* a, PlayState* play) {
    if (height(carrier_of(a)) < 100.0f) set(a, play, kCarrierNearGround);
}
void step_near_ground(Actor* a, PlayState* play) {
    if (height(carrier_of(a)) < 40.0f) set(a, play, kCarrierTouchDown);
}
void step_touch_down(Actor* a, PlayState* play) {
    mail_carrier_actor* c = carrier_of(a);
    // Ground contact stops him but does not end the state: the animation has to finish as well,
    // and the push stays on until then.
    if (a->bg.flags & 1) {
        a->speed = 0.0f;
        c->npc.acceleration = c->npc.deceleration = 0.0f;
    }
    if (!anim_done(c)) return;
    // Stored before the state change, because the waiting state reads it when its animation is
    // done. With no house to visit he goes straight on to the take-off.
    c->state_after_animation = c->house == kCarrierNoHouse ? kCarrierTakeOff : kCarrierTurnToNode;
    set(a, play, kCarrierWaitAnimation);
    clear_push(a, play);
}
void step_wait_animation(Actor* a, PlayState* play) {
    if (anim_done(carrier_of(a))) set(a, play, carrier_of(a)->state_after_animation);
}
void step_turn_to_node(Actor* a, PlayState* play) {
    mail_carrier_actor* c = carrier_of(a);
    const float* node = kCarrierNodes[c->target_node];
    if (!turn_to(a, node[0], node[2])) return;
    c->state_after_animation = kCarrierWalk;
    set(a, play, kCarrierWaitAnimation);
}
void step_walk(Actor* a, PlayState* play) {
    mail_carrier_actor* c = carrier_of(a);
    const float* node = kCarrierNodes[c->target_node];
    turn_to(a, node[0], node[2]);
    if (xz_distance(a->world.pos, node[0], node[2]) >= 1.0f) return;
    c->current_node = c->target_node;
    // Nodes on the way do not stop him: the target changes and turn_to bends his path while he
    // walks. For house 2 from node 1 that leads over node 5 to node 2.
    if (c->current_node == c->house)
        set(a, play, kCarrierTurnToDoor);
    else
        c->target_node = mail_carrier_next_node(c->house, c->current_node);
}
void step_turn_to_door(Actor* a, PlayState* play) {
    mail_carrier_actor* c = carrier_of(a);
    // At a door the node number is the house number; the mask keeps the index within the four
    // doors.
    const int32_t h = c->current_node & 3;
    if (turn_to(a, kDoors[h][0], kDoors[h][1])) set(a, play, kCarrierDeliver);
}
void step_deliver(Actor* a, PlayState* play) {
    mail_carrier_actor* c = carrier_of(a);
    if (!anim_done(c)) return;
    if (c->house == kCarrierNoHouse) {
        set(a, play, kCarrierTakeOff);
        return;
    }
    // house is already the next stop, so this gives the first node on the way there from the door
    // just served.
    c->target_node = mail_carrier_next_node(c->house, c->current_node);
    c->state_after_animation = kCarrierTurnToNode;
    set(a, play, kCarrierWaitAnimation);
}
void step_turn_to_player(Actor* a, PlayState* play) {
    Actor* player = player_lib_get_actor(play);
    // A missing player counts as faced, so he cannot get stuck in this state.
    if (player == nullptr || turn_to(a, player->world.pos.x, player->world.pos.z)) set(a, play, kCarrierTalk);
}
void step_talk(Actor* a, PlayState* play) {
    // The talk turned him off his path, so with a house left he turns to his node anew. Without
    // one he was waiting to take off, and the state stored at touch-down is still there for the
    // waiting state to use.
    if (demo_is_running(7, a)) return;
    set(a, play, carrier_of(a)->house != kCarrierNoHouse ? kCarrierTurnToNode : kCarrierWaitAnimation);
}
void step_take_off(Actor* a, PlayState* play) {
    mail_carrier_actor* c = carrier_of(a);
    const FrameControl& f = c->npc.anime[0].frame;
    // The test on the previous frame ties the lift to the moment the animation crosses frame 8, so
    // the upward speed is given once and not renewed.
    if (keyframe_frame_passed(&f, 8.0f) && f.previous < 8.0f) {
        a->velocity.y = 4.0f;
        a->max_fall = -4.0f;
        a->gravity = 0.23f;
    } else if (f.current >= 8.0f && a->velocity.y < 0.0f) {
        // The rise is used up by now, and a positive limit replaces the falling one.
        a->max_fall = 1.0f;
        a->gravity = 0.1f;
    }
    if (anim_done(c)) set(a, play, kAfterTakeOff[c->mode & 1]);
}
void step_fly_away(Actor* a, PlayState*) {
    mail_carrier_actor* c = carrier_of(a);
    const float* d = kDepartures[c->direction & 1];
    const Vec3f target{d[0], a->world.pos.y, d[1]};
    a->world.angle.y = vec3_angle_y_to(&a->world.pos, &target);
    a->shape_angle.y = a->world.angle.y;
    int32_t column = -1, row = -1;
    const bool in_block = field_pos_to_block(&column, &row, &a->world.pos) && column == a->block_x && row == a->block_z;
    if (in_block) {
        // Inside his block both height rules can apply: at 150 only the flying speed is set, above
        // 155 the vertical limit also goes to 0.
        if (height(c) > 155.0f) a->max_fall = 0.0f;
        if (height(c) > 140.0f) walk_values(c->npc, 2.0f, 0.2f, 0.2f);
    } else {
        a->max_fall = 1.0f;
    }
}

// The last state has no step, and carrier_move skips the null pointer.
constexpr SpecialProc kSteps[kCarrierStates] = {
    &step_fly_in,       &step_descend,  &step_near_ground,  &step_touch_down, &step_wait_animation,
    &step_turn_to_node, &step_walk,     &step_turn_to_door, &step_deliver,    &step_turn_to_player,
    &step_talk,         &step_take_off, &step_fly_away,     nullptr,
};

void talk_request(Actor* actor, PlayState*) { demo_queue_request(7, actor, &mail_carrier_greeting); }

void carrier_move(Actor* actor, PlayState* play) {
    mail_carrier_actor* c = carrier_of(actor);
    npc_service_table* t = npc_table();
    if (t != nullptr) t->behaviour_begin(actor, play);
    m_collision_bg_check_actor(nullptr, actor, 8.0f, 0.0f, 1, 0, 0);
    // Taken before the step, because height() measures against it.
    c->ground_height = m_collision_bg_ground_height(nullptr, &actor->world.pos, 0.0f);
    // Comes ahead of the step, so he starts turning to the player in the same frame. The turning
    // and talking states are not talkable, so a running talk does not restart the turn.
    if (c->talkable && demo_is_running(7, actor) && !demo_is_talker_ready()) set(actor, play, kCarrierTurnToPlayer);
    if (c->step != nullptr) c->step(actor, play);
    if (t != nullptr) t->behaviour_end(actor, play);
    // Queued after the step, which may just have moved him into a state that takes no talks.
    if (c->talkable && !demo_is_running(7, actor)) demo_queue_request(7, actor, &mail_carrier_greeting);
    if (c->leaving) {
        if ((actor->flags & kActorInView) == 0) m_actor_delete_request(actor);
    } else if (c->state != kCarrierFlyIn) {
        // Unless he is flying in or leaving, he is deleted once the player is two or more blocks
        // away on either axis: with him in column 3, a player in column 4 keeps him and one in
        // column 5 does not.
        int32_t column = -1, row = -1;
        const Actor* player = player_lib_get_actor(play);
        if (player != nullptr && field_pos_to_block(&column, &row, &player->world.pos) &&
            (std::abs(column - actor->block_x) > 1 || std::abs(row - actor->block_z) > 1))
            m_actor_delete_request(actor);
    }
}

int32_t talk_start(Actor*, PlayState*) { return 1; }
int32_t talk_end(Actor* actor) { return demo_is_running(7, actor) ? 0 : 1; }

const npc_ct_record kCarrierRecord = {&carrier_move, &special_main_draw, 0, &talk_request, &talk_start, &talk_end};

void carrier_ct(Actor* actor, PlayState* play) {
    npc_service_table* t = npc_table();
    if (t == nullptr || t->ct_begin(actor, play) != 1) return;
    t->ct(actor, play, &kCarrierRecord);
    mail_carrier_actor* c = carrier_of(actor);
    c->npc.ground_check_mode = 2; // he lands in the houses' block from the one next to it
    c->npc.chat_cooldown = -1.0f; // never paired with a villager for a chat
    c->npc.hidden = 0;
    c->npc.flags = 0x83;
    c->current_node = kCarrierLandingNode;
    // If no house needs a visit this is kCarrierNoHouse, and touch-down then leads to the
    // take-off.
    c->house = mail_carrier_next_house(0);
    c->target_node = mail_carrier_next_node(c->house, kCarrierLandingNode);
    actor->collision.weight = 254;
    c->mode = actor->spawn_word == 1 ? 1 : 0;
    c->ground_height = m_collision_bg_ground_height(nullptr, &actor->world.pos, 0.0f);
    actor->world.pos.y = c->ground_height + kStartHeight[c->mode];
    if (c->mode == 0) {
        int32_t c1 = 0, r1 = 0, c16 = 0, r16 = 0;
        field_find_block_of_kind(&c1, &r1, 1);
        field_find_block_of_kind(&c16, &r16, 16);
        // With the kind 1 block to the left of the kind 16 block the direction is 1 and he departs
        // towards x 3200, otherwise towards x 1280.
        c->direction = c1 < c16 ? 1 : 0;
        // His block becomes the one he is to land in and not the one he starts over; the player
        // distance check and step_fly_away both compare against it.
        actor->block_x = static_cast<int8_t>(c1);
        actor->block_z = static_cast<int8_t>(r1);
    }
    mail_carrier_set_state(c, play, kFirstState[c->mode]);
}

void carrier_dt(Actor* actor, PlayState* play) {
    // Has to come before the teardown, or the hook would go on using a carrier that no longer
    // exists.
    clear_push(actor, play);
    special_profile_dt(actor, play);
}

} // namespace

uint8_t mail_carrier_next_node(int32_t house, int32_t node) {
    if (house < 0 || house > 3 || node < 0 || node > 6) return kCarrierLandingNode;
    return kNextNode[house][node];
}

bool mail_carrier_house_needs_visit(int32_t house) {
    if (house < 0 || house > 3) return false;
    const int32_t owner = house_find_owner(house);
    if (owner < 0) return false;
    const PostOfficeRecord* po = post_office_record();
    // A set bit here outranks the owner's event flag, which in turn outranks the broadcasts. With
    // house_mask 4, house 2 is visited whatever the flag says, while house 1 needs the flag clear
    // and at least one broadcast still undone.
    if ((po->house_mask >> house) & 1) return true;
    if (event_player_flag_a_or_c(owner)) return false;
    return ((po->broadcast_a_done >> house) & 1) == 0 || ((po->broadcast_b_done >> house) & 1) == 0;
}

uint8_t mail_carrier_next_house(int32_t house) {
    // Searches upwards from the given house, so the round runs in rising order and skips houses
    // that need nothing. A negative start counts as 0.
    for (int32_t h = std::max(house, 0); h < 4; h++)
        if (mail_carrier_house_needs_visit(h)) return static_cast<uint8_t>(h);
    return kCarrierNoHouse;
}

float mail_carrier_push_force(float d) {
    if (d >= kPushReach) return 0.0f;
    // The force falls with the square of the closeness: 20 at distance 0, 5 at 30 (0.5 x 0.5 x 20)
    // and 0 from 60 on.
    const float r = (kPushReach - d) / kPushReach;
    return r * r * 20.0f;
}

void mail_carrier_set_state(mail_carrier_actor* c, PlayState* play, int32_t n) {
    if (n < 0 || n >= kCarrierStates) return;
    Actor* a = npc_base(&c->npc);
    c->state = static_cast<uint8_t>(n);
    c->step = kSteps[n];
    if (npc_service_table* t = npc_table()) t->set_animation(a, kStates[n].animation, n == kCarrierTalk ? 1 : 0);
    // state and step are already set when the start function runs, while talkable is written after
    // it. A start function must therefore not change the state itself, or its choice of talkable
    // would be overwritten.
    kStates[n].start(a, play);
    c->talkable = kStates[n].talkable;
}

void mail_carrier_greeting(Actor* actor, PlayState*) {
    const first_meeting_service_table* meet = service_table_pointers().first_meeting;
    if (meet != nullptr && meet->seen(kMailCarrierId) == 0) {
        demo_set_talk_message(meet->message(kMailCarrierId, 1));
        return;
    }
    const bool talked = carrier_of(actor)->talked != 0;
    // Truncation gives 0 to 11 before the first talk, for messages 2239 to 2250, and 0 to 3 after
    // it, for 2251 to 2254, so the two sets do not overlap.
    const auto pick = static_cast<int32_t>(random_float01() * (talked ? 4.0f : 12.0f));
    demo_set_talk_message((talked ? 2251 : 2239) + pick);
}

void mail_carrier_push(Actor* actor, PlayState*) {
    Actor* carrier = g_pushing;
    // Actors of other parts and the carrier himself are left alone, and without an active carrier
    // nothing happens.
    if (carrier == nullptr || actor == carrier || actor->part != kPartVillagers) return;
    const float d = xz_distance(actor->world.pos, carrier->world.pos.x, carrier->world.pos.z);
    if (d >= kPushReach) return;
    // Measured from the carrier to the villager, so the velocity added below points away from him.
    // It comes on top of what the villager already has.
    const int16_t a = vec3_angle_y_to(&carrier->world.pos, &actor->world.pos);
    const float f = mail_carrier_push_force(d);
    actor->velocity.x += angle_sin_f32(a) * f;
    actor->velocity.z += angle_cos_f32(a) * f;
}

void mail_carrier_save(Actor* actor, PlayState* play) {
    // The whole delivery is made before saving, so post does not depend on his having finished the
    // round.
    post_office_deliver_all();
    special_profile_save(actor, play);
}

const ActorProfile mail_carrier_profile = {kMailCarrierProfile,
                                           kPartVillagers,
                                           0x10,
                                           static_cast<int16_t>(kMailCarrierId),
                                           3,
                                           sizeof(mail_carrier_actor),
                                           &carrier_ct,
                                           &carrier_dt,
                                           &special_profile_move,
                                           &special_draw_nothing,
                                           &mail_carrier_save};
