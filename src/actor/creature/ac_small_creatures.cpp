/*
 * Drives three small actors: an ant that waits on a field item, a bee that chases and stings the
 * player, and a roach that flees the player. Each actor's move function does the shared work of a
 * step and calls c->main, the running action from that actor's table; enter() switches actions.
 * Actions set speed, angles, timers and easing targets, which the move and draw functions then
 * use. The ant and the bee reach the net through net_offer, see the catch through net_holds and
 * finish it in caught_step. The draw functions take their models from small_creature_models,
 * filled as a data table.
 */
#include "actor/creature/ac_small_creatures.h"

#include <cmath>
#include <cstdlib>

#include "actor/creature/ac_insect.h"
#include "actor/furniture/furniture_manager.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_shadow.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/matrix.h"

// Starts all null, so drawing and the bee's constructor test the pointers they need before using
// them.
SmallCreatureModels small_creature_models{};

namespace {

// One row of an action table. A null setup means the action starts with whatever state the
// previous one left behind.
struct Action {
    SmallCreatureProc setup;
    SmallCreatureProc main;
};

// Valid only because Actor is the first member of SmallCreature and the profiles below give
// sizeof(SmallCreature) as the instance size.
SmallCreature* creature(Actor* a) { return reinterpret_cast<SmallCreature*>(a); }

// Setup runs at once, inside the caller, while the new main normally waits for the next move.
// Callers that must not go on with the old action's work therefore return straight after this
// call. The index is not range checked, so n has to be a row of the table passed in.
void enter(SmallCreature* c, PlayState* play, const Action* table, int32_t n) {
    c->action = n;
    c->main = table[n].main;
    if (table[n].setup != nullptr) table[n].setup(c, play);
}

float factor() { return math_frame_factor(); }

PlayerActor* player(PlayState* play) { return m_player_of(play); }

// Angles are 16-bit turns, with 0x4000 a quarter and 0x8000 a half. roach_move takes the sine for
// x and the cosine for z, so angle 0 heads towards positive z and 0x4000 towards positive x.
int16_t direction_to(const Vec3f& from, const Vec3f& to) {
    return static_cast<int16_t>(angle_atan2_s16(to.z - from.z, to.x - from.x));
}
int16_t direction_to_player(SmallCreature* c, PlayState* play) {
    PlayerActor* p = player(play);
    // Without a player the creature's own heading comes back, so code that eases towards the
    // result simply keeps going straight.
    return p != nullptr ? direction_to(c->actor.world.pos, p->actor.world.pos) : c->actor.world.angle.y;
}
float distance_to_player(SmallCreature* c, PlayState* play) {
    PlayerActor* p = player(play);
    // A distance this large fails every "closer than" test below, so a missing player never
    // triggers a sting, a scare or a catch.
    if (p == nullptr) return 1e9f;
    // Height is left out: a creature above or below the player counts as near if it is near on the
    // ground plane.
    const float dx = p->actor.world.pos.x - c->actor.world.pos.x, dz = p->actor.world.pos.z - c->actor.world.pos.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool both_negative(const Actor& a) { return a.world.pos.x < 0.0f && a.world.pos.z < 0.0f; }
bool any_negative(const Actor& a) { return a.world.pos.x < 0.0f || a.world.pos.z < 0.0f; }

// ---- The player's net -----------------------------------------------------------------------
Actor* net_holds(PlayState* play) { return player(play) != nullptr ? player_lib_net_target(play) : nullptr; }
bool net_sweeps(PlayState* play) {
    PlayerActor* p = player(play);
    // The timer entry may be null in the player's table, in which case the net counts as not
    // swinging.
    return p != nullptr && p->service_table.ask_swing_timer != nullptr &&
           p->service_table.ask_swing_timer(p, play) > 0.0f;
}
bool net_swing_position(PlayState* play) {
    Vec3f at;
    // Only the success of the query matters here; the position itself is dropped.
    return player(play) != nullptr && player_lib_net_position(play, &at) != 0;
}

// Offers the creature to the net: a catch when the net is near, else a target of the swing.
void net_offer(SmallCreature* c, PlayState* play) {
    PlayerActor* p = player(play);
    if (p == nullptr) return;
    // Nearness is measured from the player, not from the net: 40 units on the ground plane. An
    // offer changes nothing in the creature; the actions learn of a catch by asking net_holds on a
    // later step.
    if ((net_sweeps(play) || net_swing_position(play)) && distance_to_player(c, play) < 40.0f) {
        if (p->service_table.net_claim_catch != nullptr) p->service_table.net_claim_catch(p, play, &c->actor, 1);
    } else if (p->service_table.net_add_candidate != nullptr) {
        p->service_table.net_add_candidate(p, play, &c->actor, 1, &c->actor.world.pos, 24.0f);
    }
}

// The caught step: an insect record of `kind` into the net; true once done (accepted or given up).
bool caught_step(SmallCreature* c, PlayState* play, int32_t kind) {
    insect_service_table* insects = service_table_pointers().insect;
    // The null test on c->record makes this run until it succeeds once. Later steps reuse the same
    // record, so a net that is slow to accept does not lead to a second insect.
    if (c->record == nullptr && insects != nullptr && insects->make_insect != nullptr) {
        const InsectSpawnRecord spawn{kind, c->actor.world.pos, 0, play};
        c->record = insects->make_insect(&spawn, 1);
    }
    if (c->record != nullptr) {
        // While the net refuses the insect this returns false, and the caller tries again on its
        // next step with no time limit.
        return player(play) != nullptr && player_lib_set_net_target(play, &c->record->actor, 0) != 0;
    }
    // Reached only when no record could be made. At a factor of 1 the count goes 1, then 2, so the
    // second try gives up; the action's setup must have zeroed give_up first.
    c->give_up += factor();
    return c->give_up > 1.0f;
}

// ---- Ant ------------------------------------------------------------------------------------
bool ant_food(const SmallCreature* c) { return c->item != nullptr && (*c->item == 0x2806 || *c->item == 0x2F03); }

void ant_wait(SmallCreature* c, PlayState* play);
void ant_caught_setup(SmallCreature* c, PlayState*) { c->give_up = 0.0f; }
void ant_caught(SmallCreature* c, PlayState* play);
void ant_fade_setup(SmallCreature* c, PlayState*) { c->actor.shape_angle.x = c->actor.shape_angle.z = 0; }
void ant_fade(SmallCreature* c, PlayState*) {
    // From 255 at a factor of 1 this takes 17 steps, after which the actor asks for its own
    // deletion.
    c->alpha -= factor() * 15.0f;
    if (c->alpha <= 0.0f) {
        c->alpha = 0.0f;
        m_actor_delete_request(&c->actor);
    }
}
constexpr Action kAntActions[3] = {
    {nullptr, &ant_wait}, {&ant_caught_setup, &ant_caught}, {&ant_fade_setup, &ant_fade}};

void ant_wait(SmallCreature* c, PlayState* play) {
    // The food test comes before the net test, so an ant whose item has gone ends even if the net
    // holds it in the same step.
    if (!ant_food(c)) {
        enter(c, play, kAntActions, 2);
        return;
    }
    if (net_holds(play) == &c->actor)
        enter(c, play, kAntActions, 1);
    else
        net_offer(c, play);
}
void ant_caught(SmallCreature* c, PlayState* play) {
    // Accepted and given up end the same way: the ant actor goes, and if the net took an insect it
    // is the separate record made in caught_step.
    if (caught_step(c, play, 38)) enter(c, play, kAntActions, 2);
}

void ant_ct(Actor* a, PlayState* play) {
    SmallCreature* c = creature(a);
    // The pointer is kept, not the code behind it, so ant_wait reads the cell afresh on every step
    // and notices when the item is changed.
    c->item = field_item_ptr_at_pos(&a->world.pos);
    a->world.pos.y = a->home.pos.y = m_collision_bg_ground_height_corner(&a->world.pos, -10.0f);
    a->shape_angle.x = 0x2000;
    c->alpha = 255.0f;
    enter(c, play, kAntActions, 0);
}
void ant_move(Actor* a, PlayState* play) {
    SmallCreature* c = creature(a);
    // The ant lives while it is in view or shares the player's block. A null play leaves only the
    // view test.
    const bool here = (a->flags & kActorInView) != 0 ||
                      (play != nullptr && a->block_x == play->player_block_x && a->block_z == play->player_block_z);
    if (!here) {
        m_actor_delete_request(a);
        return;
    }
    // Placed after the deletion test, so an ant at such a position can still be removed although
    // its action does not run.
    if (both_negative(*a)) return;
    c->main(c, play);
    m_actor_set_eye(a, 0.0f);
}
void ant_draw(Actor* a, PlayState* play) {
    SmallCreature* c = creature(a);
    if (any_negative(*a) || small_creature_models.ant == nullptr) return;
    GraphContext* graph = play->state.graph;
    gfx_setup_translucent(graph);
    m_actor_lights_translucent(&a->world.pos, play);
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    // The texture goes in segment 8 ahead of the model's list, because the list can only use a
    // segment that was set before it is called.
    if (small_creature_models.ant_texture != nullptr)
        gfx_list_append(list, gfx_segment(8, small_creature_models.ant_texture,
                                          data_file_bytes_at(small_creature_models.ant_texture), GfxShows::data));
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_list_append(list, kGfxPrimColour, 0xFF | (static_cast<uint32_t>(static_cast<int32_t>(c->alpha) & 0xFF)),
                    nullptr);
    gfx_list_append(list, kGfxCallList, gfx_addr32(small_creature_models.ant), small_creature_models.ant);
}
void nothing(Actor*, PlayState*) {}

// ---- Bee ------------------------------------------------------------------------------------
const float kEase07 = 1.0f - std::sqrt(0.7f), kEase06 = 1.0f - std::sqrt(0.6f), kEase05 = 1.0f - std::sqrt(0.5f);

void bee_scale_ease(SmallCreature* c, float a, float b) {
    // Both arguments are given for a pair of steps and split here. With a = 0.2 and b = 0.01, one
    // step closes about 0.106 of the gap, moving at most 0.005.
    const float fraction = 1.0f - std::sqrt(1.0f - a);
    float* s[3] = {&c->actor.scale.x, &c->actor.scale.y, &c->actor.scale.z};
    for (int32_t i = 0; i < 3; i++) math_ease_f32(s[i], c->scale_target[i], fraction, b * 0.5f, 0.0f);
}

void bee_fly(SmallCreature* c, PlayState* play) {
    Actor& a = c->actor;
    // Chasing and caught bees turn slowly; hovering and stinging ones may turn about three times
    // as fast. A bee in a full bank, with pitch 0 or 180, loses 675 from the limit, so a chase
    // drops from 1600 to 925.
    const int32_t limit = (c->action == 1 || c->action == 2) ? 1600 : 5000;
    math_ease_angle(&c->turn_speed,
                    static_cast<int16_t>(limit - static_cast<int32_t>(std::fabs(90.0f - c->pitch) * 7.5f)), kEase06,
                    250, 0);
    const int16_t to_player = direction_to_player(c, play);
    math_ease_angle(&a.world.angle.y, to_player, kEase06, static_cast<int16_t>(c->turn_speed / 2), 0);
    a.shape_angle.y = a.world.angle.y;
    const auto diff = static_cast<uint16_t>(a.world.angle.y - to_player);
    c->target_speed = diff == 0x8000 ? 2.9f + 12.0f : 2.9f + 6.0f;
    math_ease_f32(&a.speed, c->target_speed, kEase07, 0.15f, 0.0f);
    // One bob cycle is 65536 units, so at 2304 a step it takes about 28 steps at a factor of 1.
    // The 16-bit wrap is what makes the cycle repeat.
    c->bob = static_cast<int16_t>(c->bob + static_cast<int32_t>(factor() * 2304.0f));
    PlayerActor* p = player(play);
    c->target_height = (p != nullptr ? p->actor.world.pos.y + 50.0f : c->target_height) + angle_sin_f32(c->bob) * 5.0f;
    float pitch =
        static_cast<float>(static_cast<int32_t>(to_player) - static_cast<int32_t>(a.world.angle.y)) / 30.0f + 90.0f;
    // Pitch doubles as the animation frame in bee_move, so it must stay within 0 to 180. A heading
    // 900 units short of the player gives 900 / 30 + 90 = 120, and 2700 units reach the end of the
    // range.
    pitch = pitch < 0.0f ? 0.0f : (pitch > 180.0f ? 180.0f : pitch);
    math_ease_f32(&c->pitch, pitch, kEase05, 5.0f, 0.0f);
    const float u = std::fabs(90.0f - c->pitch);
    // The body stretches in level flight and evens out in a bank. At pitch 90 the targets are
    // 0.0075 across and 0.015 along z; at pitch 0 or 180 all three are 0.01.
    c->scale_target[0] = c->scale_target[1] = (u / 360.0f + 0.75f) * 0.01f;
    c->scale_target[2] = (1.5f - u / 180.0f) * 0.01f;
    bee_scale_ease(c, 0.2f, 0.01f);
}

// Levels the bee and reports whether it is still tipped over. bee_appear leaves x at 0x7FFF, so
// chase, hover and sting return early until x has eased down to 0x1000, and only then does the bee
// steer.
bool bee_tilted(SmallCreature* c) {
    math_ease_angle(&c->actor.shape_angle.z, 0, kEase07, 1000, 0);
    math_ease_angle(&c->actor.shape_angle.x, 0, kEase07, 1000, 0);
    return c->actor.shape_angle.x > 0x1000;
}

int32_t player_action(PlayState* play) {
    PlayerActor* p = player(play);
    // The -1 stands for no player and differs from the action number bee_sting compares with.
    return p != nullptr ? p->action : -1;
}
// The player's per-action byte: 1 stings, 2 makes the bee leave, 0 makes it hover.
int32_t reaction(PlayState* play) { return player(play) != nullptr ? player_lib_action_flag_b(play) : 0; }

void bee_appear_setup(SmallCreature* c, PlayState*) {
    c->scale_target[0] = c->scale_target[1] = c->scale_target[2] = 0.01f;
    c->alpha = 0.0f;
    // This flag lives in the shared common data, outside the actor, so it outlasts this action.
    common_data.rt.player.player_bee_chase = 1;
}
void bee_appear(SmallCreature* c, PlayState* play);
// Counted down in bee_chase only once the bee has levelled; until it reaches zero the bee is not
// offered to the net.
void bee_chase_setup(SmallCreature* c, PlayState*) { c->pause = 60.0f; }
void bee_chase(SmallCreature* c, PlayState* play);
void bee_caught_setup(SmallCreature* c, PlayState*) { c->give_up = 0.0f; }
void bee_caught(SmallCreature* c, PlayState* play);
void bee_hover(SmallCreature* c, PlayState* play);
void bee_sting(SmallCreature* c, PlayState* play);
void bee_leave_setup(SmallCreature* c, PlayState*) {
    // bee_leave does not steer, so the bee holds this speed and its last heading until it is
    // deleted.
    c->actor.speed = 9.7f;
    c->actor.shape_angle.x = c->actor.shape_angle.z = 0;
}
void bee_leave(SmallCreature* c, PlayState* play);
constexpr Action kBeeActions[6] = {{&bee_appear_setup, &bee_appear},
                                   {&bee_chase_setup, &bee_chase},
                                   {&bee_caught_setup, &bee_caught},
                                   {nullptr, &bee_hover},
                                   {nullptr, &bee_sting},
                                   {&bee_leave_setup, &bee_leave}};

void bee_appear(SmallCreature* c, PlayState* play) {
    PlayerActor* p = player(play);
    if (p != nullptr) c->target_height = p->actor.world.pos.y + 50.0f;
    // Set again on every step, so the bee stays tipped until the chase starts and bee_tilted
    // begins to level it.
    c->actor.shape_angle.x = 0x7FFF;
    c->actor.shape_angle.z = static_cast<int16_t>(c->actor.shape_angle.z + static_cast<int32_t>(factor() * 4096.0f));
    // At a factor of 1 the bee needs 85 steps to reach 255, and only then does it chase.
    c->alpha += factor() * 3.0f;
    if (c->alpha >= 255.0f) {
        c->alpha = 255.0f;
        enter(c, play, kBeeActions, 1);
    }
    bee_scale_ease(c, 0.1f, 0.005f);
}

void sting(SmallCreature* c, PlayState* play) {
    player_lib_request_stung(play);
    enter(c, play, kBeeActions, 4);
}

void bee_chase(SmallCreature* c, PlayState* play) {
    if (bee_tilted(c)) return;
    // The catch is tested before the player's state, so a bee already in the net cannot sting or
    // leave in the same step.
    if (net_holds(play) == &c->actor) {
        enter(c, play, kBeeActions, 2);
        return;
    }
    if (player(play) != nullptr && player_lib_in_pitfall(play)) {
        enter(c, play, kBeeActions, 3);
        return;
    }
    const int32_t s = reaction(play);
    const float d = distance_to_player(c, play);
    if (s == 1 && d < 30.0f) {
        sting(c, play);
        return;
    }
    if (s == 2) {
        enter(c, play, kBeeActions, 5);
        return;
    }
    // With no player the reaction is also 0, but the distance is then 1e9, so the bee flies on in
    // this action instead of hovering.
    if (s == 0 && d < 30.0f) {
        enter(c, play, kBeeActions, 3);
        return;
    }
    if (c->pause > 0.0f) {
        c->pause -= factor();
        if (c->pause < 0.0f) c->pause = 0.0f;
    } else {
        net_offer(c, play);
    }
    bee_fly(c, play);
}

void bee_hover(SmallCreature* c, PlayState* play) {
    if (bee_tilted(c)) return;
    const int32_t s = reaction(play);
    if (s == 2) {
        enter(c, play, kBeeActions, 5);
        return;
    }
    // There is no return here, so the step that starts the sting still flies. Hovering leads only
    // to the sting or to leaving, never back to the chase.
    if (s == 1 && distance_to_player(c, play) < 30.0f) sting(c, play);
    bee_fly(c, play);
}

void bee_sting(SmallCreature* c, PlayState* play) {
    if (bee_tilted(c)) return;
    PlayerActor* p = player(play);
    // The request is repeated on each step until the player's action number is 96. From then on
    // the bee circles and asks the player library, leaving once it answers true.
    if (player_action(play) != 96) {
        player_lib_request_stung(play);
    } else if (p != nullptr && player_lib_not_stung_early(play)) {
        enter(c, play, kBeeActions, 5);
        return;
    }
    bee_fly(c, play);
}

void bee_caught(SmallCreature* c, PlayState* play) {
    // Until the hand-over is done the bee keeps flying, using the slow turn limit that bee_fly
    // gives this action.
    if (caught_step(c, play, 8)) {
        enter(c, play, kBeeActions, 5);
        return;
    }
    bee_fly(c, play);
}

void bee_leave(SmallCreature* c, PlayState*) {
    // The bee grows towards three times its normal 0.01 scale while alpha runs down.
    c->scale_target[0] = c->scale_target[1] = c->scale_target[2] = 0.03f;
    c->alpha -= factor() * 15.0f;
    if (c->alpha < 0.0f) {
        c->alpha = 0.0f;
        m_actor_delete_request(&c->actor);
        return;
    }
    bee_scale_ease(c, 0.1f, 0.01f);
}

void bee_ct(Actor* a, PlayState* play) {
    SmallCreature* c = creature(a);
    const Skeleton* sk = small_creature_models.bee_skeleton;
    // The joint, morph and matrix arrays hold eight entries each, so a larger skeleton must not be
    // set up. bee_move and bee_draw test anime.skeleton for the case where this was skipped.
    if (sk != nullptr && sk->joint_count < 8 && small_creature_models.bee_animation != nullptr) {
        keyframe_skeleton_ct(&c->anime, sk, small_creature_models.bee_animation, c->joints, c->morph);
        // The play speed is zero because bee_move writes the frame itself from the pitch.
        keyframe_set_animation_loop_speed(&c->anime, small_creature_models.bee_animation, nullptr, 0.0f, 0.0f);
    }
    // Starts half a turn from scroll[0], and bee_move turns the two in opposite directions, so the
    // two wing layers slide against each other.
    c->scroll[1] = static_cast<int16_t>(0x8000);
    c->pitch = 90.0f;
    a->scale = {0.0f, 0.0f, 0.0f};
    enter(c, play, kBeeActions, 0);
}

void bee_move(Actor* a, PlayState* play) {
    SmallCreature* c = creature(a);
    sound_source_level_start(a, 176, &a->world.pos);
    if (both_negative(*a)) return;
    // A stinging bee moves in any place state; in the other actions it moves forward only in state
    // 0. The action and the height easing run either way.
    if (c->action == 4 || field_place_state() == 0) m_actor_move_by_speed(a, play);
    c->main(c, play);
    if (c->anime.skeleton != nullptr) {
        // Set after main, so the pose shows the bank worked out in this same step.
        c->anime.frame.current = c->pitch;
        keyframe_play(&c->anime);
    }
    c->scroll[0] = static_cast<int16_t>(c->scroll[0] + static_cast<int32_t>(factor() * 500.0f));
    c->scroll[1] = static_cast<int16_t>(c->scroll[1] - static_cast<int32_t>(factor() * 500.0f));
    math_ease_f32(&a->world.pos.y, c->target_height, kEase07, 1.5f, 0.0f);
}

void bee_draw(Actor* a, PlayState* play) {
    SmallCreature* c = creature(a);
    if (any_negative(*a) || c->anime.skeleton == nullptr) return;
    GraphContext* graph = play->state.graph;
    const auto scroll = [](float v) { return static_cast<int32_t>(v * 180.0f); };
    GfxCommand* wings =
        gfx_two_tile_scroll(graph, 0, scroll(angle_sin_f32(c->scroll[0])), scroll(angle_cos_f32(c->scroll[0])), 32, 32,
                            1, scroll(angle_cos_f32(c->scroll[1])), scroll(angle_sin_f32(c->scroll[1])), 32, 32);
    // The wing list is built before the matrix push, so leaving here keeps the matrix stack
    // balanced.
    if (wings == nullptr) return;
    mtxstk_push();
    gfx_setup_translucent(graph);
    m_actor_lights_translucent(&a->world.pos, play);
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    gfx_list_append(list, kGfxPrimColour, 0xFF | (static_cast<uint32_t>(static_cast<int32_t>(c->alpha) & 0xFF)),
                    nullptr);
    gfx_list_append(list, gfx_segment(8, wings, kGfxTwoTileScrollCommands * sizeof(GfxCommand), GfxShows::list));
    // The two matrix sets alternate with the frame counter, so this frame does not overwrite the
    // set that the previous frame's display list refers to.
    keyframe_draw_skeleton(play, &c->anime, c->matrices[play->frame_counter & 1], nullptr, nullptr, c);
    mtxstk_pop();
}

// ---- House roach ------------------------------------------------------------------------------
bool player_near(SmallCreature* c, PlayState* play) {
    PlayerActor* p = player(play);
    // A player who stands still does not scare the roach, however close.
    return p != nullptr && std::fabs(p->actor.speed) >= 0.008f && distance_to_player(c, play) < 60.0f;
}

void item_check(SmallCreature* c) {
    const uint16_t* item = field_item_ptr_at_pos(&c->actor.world.pos);
    // Sets an absolute heading towards negative z, whatever way the roach was going.
    if (item != nullptr && *item == 0xFE1B) c->actor.world.angle.y = static_cast<int16_t>(0x8000);
}

void roach_run_setup(SmallCreature* c, PlayState*);
void roach_run(SmallCreature* c, PlayState* play);
void roach_jump_setup(SmallCreature* c, PlayState* play);
void roach_jump(SmallCreature* c, PlayState* play);
void roach_rest_setup(SmallCreature* c, PlayState* play);
void roach_rest(SmallCreature* c, PlayState* play);
void roach_wander_setup(SmallCreature* c, PlayState* play);
void roach_wander(SmallCreature* c, PlayState* play);
void roach_squashed_setup(SmallCreature* c, PlayState* play);
void roach_squashed(SmallCreature* c, PlayState* play);
constexpr Action kRoachActions[5] = {{&roach_run_setup, &roach_run},
                                     {&roach_jump_setup, &roach_jump},
                                     {&roach_rest_setup, &roach_rest},
                                     {&roach_wander_setup, &roach_wander},
                                     {&roach_squashed_setup, &roach_squashed}};

// A new direction away from a wall; false when there is none.
bool new_direction(SmallCreature* c, PlayState* play, int16_t* d) {
    // With the player this close no turn is offered, so roach_run keeps its heading and uses the
    // higher chance of a jump.
    if (distance_to_player(c, play) < 20.0f) return false;
    const uint32_t flags = c->actor.bg.flags;
    const int16_t facing = c->actor.world.angle.y;
    if (flags & 0x300) {
        // The result is an offset that roach_run adds to the heading. Without bit 0x80, a facing
        // of 0x2000 gives 0xE000 and the sum is 0, while a facing of -0x2000 gives an offset of
        // -0x6000 and the sum is 0x8000. A roach heading to either side thus ends up along the z
        // axis.
        if (!(flags & 0x80))
            *d = static_cast<int16_t>(facing <= 0 ? -facing - 0x8000 : -facing);
        else
            *d = static_cast<int16_t>((flags & 0x100) ? 0x4000 : 0xC000);
        return true;
    }
    if (!(flags & 0x80)) return false;
    const int16_t to_player = direction_to_player(c, play);
    const int16_t candidates[2] = {static_cast<int16_t>(0xC000), 0x4000};
    auto off = [&](int16_t v) { return std::abs(static_cast<int32_t>(static_cast<int16_t>(v - to_player))); };
    *d = off(candidates[1]) > off(candidates[0]) ? candidates[1] : candidates[0];
    return true;
}

void roach_run_setup(SmallCreature* c, PlayState*) {
    c->timer_b = 0.0f;
    c->turned = 0;
    c->phase = 0.0f;
    c->actor.speed = 8.0f;
    c->timer_a = random_float01() * 20.0f + 20.0f;
}
void roach_run(SmallCreature* c, PlayState* play) {
    // Comparing with exactly zero works because roach_move clamps both timers there. The new
    // timer_a is the length of the rest, as the rest's setup does not set one. A player moving
    // nearby keeps the roach running past its time.
    if (c->timer_a == 0.0f && c->turned == 0 && !player_near(c, play)) {
        c->timer_a = random_float01() * 20.0f + 20.0f;
        enter(c, play, kRoachActions, 2);
        return;
    }
    item_check(c);
    c->turned = 0;
    // timer_b holds the course after a turn at a wall. Without it the next step free of contact
    // would turn the roach straight back to its line away from the player.
    if (c->timer_b == 0.0f) {
        if (c->actor.bg.flags & 0x7C0) {
            int16_t d = 0;
            float chance = 0.5f;
            if (new_direction(c, play, &d)) {
                // The mask rounds the sum down to a quarter turn: 0x2000 + 0x4000 = 0x6000 becomes
                // 0x4000.
                c->actor.world.angle.y = static_cast<int16_t>((c->actor.world.angle.y + d) & 0xC000);
                c->timer_b = random_float01() * 5.0f + 5.0f;
                chance = 0.2f;
            }
            if (random_float01() < chance) {
                enter(c, play, kRoachActions, 1);
                return;
            }
        } else {
            c->actor.world.angle.y = static_cast<int16_t>(direction_to_player(c, play) + 0x8000);
        }
    }
    sound_source_level_start(&c->actor, 168, &c->actor.world.pos);
}

void roach_jump_setup(SmallCreature* c, PlayState* play) {
    // The upward speed makes roach_move lift the roach before roach_jump first runs, so the
    // landing test there does not succeed on the first step.
    c->actor.velocity.y = 17.0f;
    c->actor.gravity = -2.0f;
    c->actor.speed = 5.0f;
    // The jump goes towards the player, 22.5 degrees to one side or the other.
    const int16_t side = random_float01() < 0.5f ? 0x1000 : -0x1000;
    c->actor.world.angle.y = static_cast<int16_t>(direction_to_player(c, play) + side);
    sound_source_se_start(306, &c->actor.world.pos);
}
void roach_jump(SmallCreature* c, PlayState* play) {
    // Exact equality is enough, since roach_move puts a roach that falls below its home height
    // back on it.
    if (c->actor.world.pos.y == c->actor.home.pos.y) {
        enter(c, play, kRoachActions, 0);
        return;
    }
    c->phase += factor() * 0.5f;
    // The draw function uses the whole part of phase to pick between two frames, so it must stay
    // below 2. At a factor of 1 each frame shows for two steps.
    if (c->phase >= 2.0f) c->phase -= 2.0f;
    // The fall is pulled harder than the rise, which makes the landing quick.
    if (c->actor.velocity.y < 0.0f) c->actor.gravity = -7.0f;
    item_check(c);
}

void choose_next(SmallCreature* c, PlayState* play) {
    c->timer_a = random_float01() * 5.0f + 5.0f;
    // Wandering needs a counter remainder of 0 to 20, a random value of at least 0.5 and a player
    // 60 or more away. That is about one choice in ten with the player far off.
    const bool rest = (play != nullptr && play->state.frame_counter % 100 > 20) || random_float01() < 0.5f ||
                      distance_to_player(c, play) < 60.0f;
    enter(c, play, kRoachActions, rest ? 2 : 3);
}

void roach_rest_setup(SmallCreature* c, PlayState* play) {
    c->actor.world.angle.y = static_cast<int16_t>(direction_to_player(c, play) - 0x8000);
    c->actor.speed = 0.0f;
    c->phase = 0.0f;
}
void roach_rest(SmallCreature* c, PlayState* play) {
    if (player_near(c, play))
        enter(c, play, kRoachActions, 0);
    else if (c->timer_a == 0.0f)
        choose_next(c, play);
}

void roach_wander_setup(SmallCreature* c, PlayState*) {
    c->turned = 0;
    c->timer_a = random_float01() * 5.0f + 5.0f;
    // The random point, up to 80 away on each axis, only supplies a heading; timer_a ends the
    // walk, not arrival.
    const float ox = 80.0f - random_float01() * 160.0f, oz = 80.0f - random_float01() * 160.0f;
    const Vec3f& at = c->actor.world.pos;
    c->actor.world.angle.y = direction_to(at, {at.x + ox, at.y, at.z + oz});
    c->actor.speed = 4.0f;
}
void roach_wander(SmallCreature* c, PlayState* play) {
    if (player_near(c, play)) {
        enter(c, play, kRoachActions, 0);
        return;
    }
    if (c->actor.bg.flags & 0x39C) {
        // The turned flag allows one half turn per contact. Without it a roach still touching on
        // the next step would turn back into the obstacle.
        if (!c->turned) c->actor.world.angle.y = static_cast<int16_t>(c->actor.world.angle.y + 0x8000);
        c->turned = 1;
    } else {
        item_check(c);
        c->turned = 0;
    }
    if (c->timer_a == 0.0f)
        choose_next(c, play);
    else
        sound_source_level_start(&c->actor, 168, &c->actor.world.pos);
}

void roach_squashed_setup(SmallCreature* c, PlayState* play) {
    effect_service_table* effects = service_table_pointers().effect_service;
    if (effects != nullptr && effects->make != nullptr) effects->make(94, &c->actor.world.pos, 1, 0, play, 0, 0, 0);
    // Counted in the setup, which runs once per roach, because roach_move stops testing squashed()
    // in this action.
    pest_counter_add(-1);
    sound_source_se_start(91, &c->actor.world.pos);
    c->fade = 255.0f;
    c->actor.speed = 0.0f;
    c->timer_a = 40.0f;
}
void roach_squashed(SmallCreature* c, PlayState*) {
    // Bit 1 of the timer flips every two units, which makes the roach blink: 39 shows it and 37
    // hides it. The timer loses half a unit a step at a factor of 1, so the 40 units last about 80
    // steps.
    c->alpha = (static_cast<int32_t>(c->timer_a) & 2) ? c->fade : 0.0f;
    c->fade -= factor() * 2.5f;
    if (c->fade < 0.0f) c->fade = 0.0f;
    c->actor.shadow_size_scale = c->fade * 0.0015f;
    if (c->timer_a == 0.0f) m_actor_delete_request(&c->actor);
}

bool squashed(SmallCreature* c, PlayState* play) {
    PlayerActor* p = player(play);
    // A step kills only if the player is moving, within 9 units, and the roach is on the floor;
    // one in mid-jump escapes it.
    if (p != nullptr && std::fabs(p->actor.speed) >= 0.008f && distance_to_player(c, play) < 9.0f &&
        c->actor.world.pos.y == c->actor.home.pos.y)
        return true;
    if (c->actor.bg.flags & 0x3000000) return true;
    furniture_service_table* f = furniture_service();
    // Furniture standing on the roach's position also counts as a squash.
    return f != nullptr && f->furniture_at_position != nullptr && f->furniture_at_position(&c->actor.world.pos);
}

void roach_ct(Actor* a, PlayState* play) {
    SmallCreature* c = creature(a);
    c->alpha = 30.0f;
    // A positive argument makes the roach fade in from 30; any other value shows it fully at once.
    if (a->argument <= 0) {
        c->alpha = 255.0f;
        a->argument = 0;
    }
    a->scale = {0.01f, 0.01f, 0.01f};
    m_actor_shape_init(a, 0.0f, &shadow_circle, 6.0f, 6.0f);
    // The spawn height becomes the floor for this roach: roach_move stops falls there, and the
    // jump and squash tests compare with it.
    a->home.pos = a->world.pos;
    a->gravity = -2.0f;
    a->world.angle.y = static_cast<int16_t>(direction_to_player(c, play) + 0x8000);
    enter(c, play, kRoachActions, 0);
}

void roach_move(Actor* a, PlayState* play) {
    SmallCreature* c = creature(a);
    const float f = factor();
    a->velocity.x = angle_sin_f32(a->world.angle.y) * a->speed;
    a->velocity.z = angle_cos_f32(a->world.angle.y) * a->speed;
    a->velocity.y += f * a->gravity;
    a->world.pos.x += a->velocity.x * f;
    a->world.pos.y += a->velocity.y * f;
    a->world.pos.z += a->velocity.z * f;
    Vec3f push;
    // Done before main, because the run, wander and squash tests read the contact flags.
    m_collision_bg_check_actor(&push, a, 15.0f, 0.0f, 0, 0, 0);
    if (a->world.pos.y < a->home.pos.y) {
        a->world.pos.y = a->home.pos.y;
        a->velocity.y = 0.0f;
    }
    // Timers run at half the factor, so a timer of 20 lasts 40 steps at a factor of 1. The clamp
    // to exactly zero is what the actions test for.
    c->timer_a = c->timer_a - f * 0.5f < 0.0f ? 0.0f : c->timer_a - f * 0.5f;
    c->timer_b = c->timer_b - f * 0.5f < 0.0f ? 0.0f : c->timer_b - f * 0.5f;
    if (c->action != 4) {
        c->alpha += f * 3.5f;
        // A roach still fading in cannot be squashed. Once at 255 it passes this test on every
        // step, as the line above adds to alpha first.
        if (c->alpha > 255.0f) {
            c->alpha = 255.0f;
            if (squashed(c, play)) enter(c, play, kRoachActions, 4);
        }
    }
    c->main(c, play);
}

void roach_draw(Actor* a, PlayState* play) {
    SmallCreature* c = creature(a);
    // Phase is kept from 0 to below 2, so this index picks one of the two model frames.
    const GfxCommand* frame = small_creature_models.roach[static_cast<int32_t>(c->phase) & 1];
    GraphContext* graph = play->state.graph;
    mtxstk_push();
    mtxstk_translate(a->world.pos.x, a->world.pos.y + 2.0f, a->world.pos.z, 0);
    mtxstk_scale(a->scale.x, a->scale.y, a->scale.z, kMtxCompose);
    mtxstk_rotate_x(a->shape_angle.x, kMtxCompose);
    mtxstk_rotate_y(a->shape_angle.y, kMtxCompose);
    gfx_setup_translucent(graph);
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_list_append(list, 0xFB000000u, 0xFFFFFF00u | (static_cast<uint32_t>(static_cast<int32_t>(c->alpha)) & 0xFF),
                    nullptr);
    if (frame != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(frame), frame);
    mtxstk_pop();
}

} // namespace

const ActorProfile ant_profile = {kAntProfile, kPartObjects, 0x10,     0,        413,    sizeof(SmallCreature),
                                  ant_ct,      nothing,      ant_move, ant_draw, nullptr};
const ActorProfile bee_profile = {kBeeProfile, kPartObjects, 0x10,     0,        392,    sizeof(SmallCreature),
                                  bee_ct,      nothing,      bee_move, bee_draw, nullptr};
const ActorProfile house_roach_profile = {
    kHouseRoachProfile, kPartObjects, 0x10,       0,          369,    sizeof(SmallCreature),
    roach_ct,           nothing,      roach_move, roach_draw, nullptr};

void install_small_creatures(void) {
    m_actor_register_profile(kAntProfile, &ant_profile);
    m_actor_register_profile(kBeeProfile, &bee_profile);
    m_actor_register_profile(kHouseRoachProfile, &house_roach_profile);
}

void small_creatures_data_tables(void) {
    // The type string lists the fields in the order of SmallCreatureModels, so a change to the
    // struct needs the same change here.
    data_type<SmallCreatureModels>("SmallCreatureModels",
                                   "ref:GfxCommand ref ref:Skeleton ref:KeyAnimation ref:GfxCommand[2]");
    data_table("small_creature_models", "SmallCreatureModels", small_creature_models);
}
