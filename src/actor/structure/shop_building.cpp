/*
 * Runs the four shop buildings as one door state machine whose differences come from the
 * ShopMember found by profile id. Every move steps the animation and the current action, then
 * moves the light level; the actions read the shop state and the player's place to open, shut,
 * talk or let the player in. Entering stores a return exit at the door spot before the scene
 * changes, and the constructor looks for the player on that same spot to start with the door open.
 * The draw reads the light level through the joint callbacks.
 */
#include "actor/structure/shop_building.h"

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_demo_player.h"
#include "game/m_event.h"
#include "game/m_player_lib.h"
#include "game/m_shop.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {

constexpr uint32_t kTalkColour = demo_window_rgba(145, 60, 40, 255);
constexpr int32_t kSixOClock = 21600;

void shop_action_closed(StructureActor* s, PlayState* play);
void shop_action_open(StructureActor* s, PlayState* play);
void shop_action_closing(StructureActor* s, PlayState* play);
void shop_action_opening(StructureActor* s, PlayState* play);
void shop_action_entering(StructureActor* s, PlayState* play);

// Rows stand in the order of the kShopAction constants, which index them. Closing starts at frame
// 16 and ends at 1, opening goes from 1 to 16, both at speed 0.5; the other rows hold still at
// speed 0.
constexpr StructureAction kShopActions[] = {
    {1.0f, 1.0f, 1.0f, 0.0f, &shop_action_closed},     {1.0f, 16.0f, 16.0f, 0.0f, &shop_action_open},
    {1.0f, 1.0f, 16.0f, 0.5f, &shop_action_closing},   {1.0f, 16.0f, 1.0f, 0.5f, &shop_action_opening},
    {1.0f, 16.0f, 16.0f, 0.0f, &shop_action_entering},
};

const ShopMember* const kShopMembers[] = {&shop_member, &conveni_member, &super_member, &depart_member};

const ShopMember& shop_of(const StructureActor* s) { return *shop_member_of(s); }
StructureActor* shop_building(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

bool open_state(int32_t state) { return state == kShopOpen || state == kShopOpenEvent; }

void shop_door_sound(StructureActor* s, uint16_t number) { sound_source_se_start(number, &s->actor.world.pos); }

// The action switch with the members' door sounds.
void shop_set_action(StructureActor* s, int32_t index) {
    // Door sounds belong to the switch itself, so the constructor, which calls
    // structure_set_action directly, starts silently. The shop has no sound on opening.
    structure_set_action(s, kShopActions, index);
    const bool shop = shop_of(s).shop;
    if (index == kShopActionClosing) shop_door_sound(s, shop ? 8 : 1100);
    if (index == kShopActionOpening && !shop) shop_door_sound(s, 1099);
}

// The player at the door spot, compared as integers.
bool player_on_door_spot(const StructureActor* s, PlayState* play) {
    const Actor* player = structure_player(play);
    if (player == nullptr) return false;
    const ShopMember& m = shop_of(s);
    const Vec3f& at = s->actor.world.pos;
    // The return exit stores the spot as integers, so an exact float compare could miss. The casts
    // drop the fraction: 100.7 and 100.2 match, 99.9 and 100.0 do not.
    return static_cast<int32_t>(player->world.pos.x) == static_cast<int32_t>(at.x + m.spot_x) &&
           static_cast<int32_t>(player->world.pos.z) == static_cast<int32_t>(at.z + m.spot_z);
}

bool player_walks_in(PlayState* play) {
    const Actor* player = structure_player(play);
    return player != nullptr && player->world.angle.y > 0x4000 && player->speed > 0.0f;
}

void shop_talk_start(Actor* actor, PlayState* play) {
    const ShopMember& m = shop_of(shop_building(actor));
    // The message is picked from the shop state at the time this callback runs, not when the
    // request is queued.
    demo_set_talk_message(shop_closed_talk_message(m, shop_open_state()));
    demo_set_talk_voiced(0);
    demo_set_talk_camera(1);
    player_lib_set_status_byte(play, 1);
    demo_set_talker_ready();
    demo_set_talk_window_colour(&kTalkColour);
}

void request_talk(StructureActor* s) { demo_queue_request(7, &s->actor, &shop_talk_start); }

// Asks the player to walk in; the entering action follows when the player accepts.
void request_entry(StructureActor* s, PlayState* play) {
    const Actor* player = structure_player(play);
    if (player == nullptr) return;
    shop_update_state();
    const ShopMember& m = shop_of(s);
    // The target keeps the player's own height; only x and z come from the building.
    const Vec3f door{s->actor.world.pos.x + m.enter_x, player->world.pos.y, s->actor.world.pos.z + m.enter_z};
    // When the request is refused the action stays open, and the next move asks again if the
    // player is still walking in.
    if (demo_player_lib_request_enter_door(play, &door, 0x6000, 1, &s->actor)) shop_set_action(s, kShopActionEntering);
}

void shop_action_closed(StructureActor* s, PlayState* play) {
    // While this building's own talk runs, the door neither opens nor queues another talk.
    if (demo_is_running(7, &s->actor)) return;
    const ShopMember& m = shop_of(s);
    const int32_t area = shop_door_area(s, m, play);
    if (open_state(shop_open_state())) {
        // The shop opens with nobody near; the other stores wait until the player is in the door
        // area.
        if (m.shop || area != 0) shop_set_action(s, kShopActionOpening);
    } else if (area == 2) {
        request_talk(s);
    }
}

void shop_action_open(StructureActor* s, PlayState* play) {
    // The door must not start closing or ask for a second entry while the player is already going
    // in.
    if (player_lib_in_entry_state(play)) return;
    const ShopMember& m = shop_of(s);
    // The shop state is tested before the player, so a store that has just closed shuts its door
    // even with the player walking up to it.
    if (!open_state(shop_open_state())) {
        shop_set_action(s, kShopActionClosing);
        return;
    }
    const int32_t area = shop_door_area(s, m, play);
    // Area 1 changes nothing: the door stays open until the player leaves the far radius. The
    // shop's door ignores the distance and shuts only when the shop closes.
    if (area == 2 && player_walks_in(play))
        request_entry(s, play);
    else if (!m.shop && area == 0)
        shop_set_action(s, kShopActionClosing);
}

void shop_action_closing(StructureActor* s, PlayState*) {
    if (s->anime_result != 1) return;
    // The shop's second closing sound comes at the end of the animation, the first having played
    // when closing began.
    if (shop_of(s).shop) shop_door_sound(s, 9);
    shop_set_action(s, kShopActionClosed);
}

void shop_action_opening(StructureActor* s, PlayState*) {
    if (s->anime_result == 1) shop_set_action(s, kShopActionOpen);
}

void shop_action_entering(StructureActor* s, PlayState* play) {
    // Nothing happens until the player's door demo names this building as its door.
    if (demo_player_get_door_actor(play) != &s->actor) return;
    const ShopMember& m = shop_of(s);
    const Vec3f& at = s->actor.world.pos;
    // The exit is filled before the scene change is asked for, because filling does nothing while
    // the scene-change lock is set.
    structure_fill_return_exit(s, play, 7, 3, structure_ground_point(at.x + m.spot_x, at.z + m.spot_z));
    bgm_start_kind1(8552);
    scene_request_change(play, &m.interior, 1);
}

float shop_level(const StructureActor* s, const ShopMember& m) {
    // The light is a union, so m.shop must choose the same form here as in the constructor and the
    // move: the s16 level for the shop, the float for the others.
    return m.shop ? structure_light_fraction(s) : s->light.value;
}

int32_t shop_before_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void* arg,
                          RotAngles*, Vec3f*) {
    auto* s = static_cast<StructureActor*>(arg);
    const ShopMember& m = shop_of(s);
    const float level = shop_level(s, m);
    TwoEndArena* opaque = graph_list(play->state.graph, kListOpaque);
    if (m.scene_lights_joint && joint == 1) m_actor_lights_translucent(&s->actor.world.pos, play);
    if (joint == m.window_joint) {
        // The shop dims the colour itself: level 0.5 gives 127, 127, 75. The other stores keep a
        // fixed colour and put the level in the command's low byte, 127 at 0.5.
        if (m.shop) {
            const auto rg = static_cast<int32_t>(255.0f * level), b = static_cast<int32_t>(150.0f * level);
            gfx_list_append(opaque, 0xFB000000u, structure_rgba(rg, rg, b, 0), nullptr);
        } else {
            gfx_list_append(opaque, kGfxPrimColour | static_cast<uint32_t>(255.0f * level),
                            structure_rgba(255, 255, 220, 0), nullptr);
        }
    } else if (joint == m.light_joint) {
        *list = nullptr;
    }
    return 1;
}

int32_t shop_after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                         RotAngles*, Vec3f*) {
    auto* s = static_cast<StructureActor*>(arg);
    const ShopMember& m = shop_of(s);
    if (joint != m.light_joint) return 1;
    const float level = shop_level(s, m);
    // The shop's light shows black while it is out.
    const uint32_t colour = m.shop ? (level > 0.0f ? structure_rgba(255, 255, 150, 255) : structure_rgba(0, 0, 0, 255))
                                   : structure_rgba(255, 255, 220, 0);
    structure_draw_light(s, play, m.light_list, colour, level);
    return 1;
}

} // namespace

const ShopMember* shop_member_of(const StructureActor* structure) {
    // shop_of dereferences this result untested, so the procedures here need an actor with one of
    // the four profiles.
    for (const ShopMember* m : kShopMembers)
        if (m->profile == structure->actor.profile_id) return m;
    return nullptr;
}

int32_t shop_door_area(const StructureActor* s, const ShopMember& m, PlayState* play) {
    const Actor* player = structure_player(play);
    if (player == nullptr) return 0;
    const Vec3f& at = s->actor.world.pos;
    // The distance stays squared, as the member's radii are. A player inside the near radius but
    // facing away falls through to the far test, and a missing player counts as outside.
    const float d2 = structure_distance_sq_xz(player->world.pos, at.x + m.area_x, at.z + m.area_z);
    if (d2 < m.area_near && player->shape_angle.y > 0x4000) return 2;
    return d2 < m.area_far ? 1 : 0;
}

int16_t shop_closed_talk_message(const ShopMember& m, int32_t state) {
    if (is_last_day_of_month()) {
        // On the last day, 5:59:59 (21,599 seconds) still gives the base message; from 21,600 on
        // the state chooses between 2006 and 2007.
        if (game_clock().day_seconds < kSixOClock) return m.talk_base;
        return state == kShopPre ? 2006 : 2007;
    }
    // A state outside 0 to 6 would index past the table, so it gets the base message.
    return state >= 0 && state < 7 ? m.talk_by_state[state] : m.talk_base;
}

bool shop_lights_on(const StructureActor* s, const ShopMember& m) {
    const bool open = open_state(shop_open_state());
    const bool entering = s->action == kShopActionEntering;
    // The other stores are lit by day as well. Entering counts as open so that the light stays on
    // if the store closes while the player walks in; for the shop, the event flag takes that
    // exception away.
    if (!m.shop) return open || entering;
    if (!structure_is_night()) return false;
    return event_cur_player_flag_a_c_d() ? open : open || entering;
}

void shop_building_ct(Actor* actor, PlayState* play) {
    StructureActor* s = shop_building(actor);
    const ShopMember& m = shop_of(s);
    structure_ct_skeleton(s);
    structure_set_unit_heights(s, m.footprint, 1, m.move_file, __LINE__);
    structure_shift(s, m.shift_x, m.shift_z);
    structure_set_culling(s, m.cull_width, m.cull_near, m.cull_extra);
    // The door spot is measured from the shifted position, so the shift has to come first. A large
    // store that is open still starts closed unless the player stands on the spot; its closed
    // action opens it later.
    const bool open = player_on_door_spot(s, play) || (m.shop && shop_open_state() == kShopOpen);
    structure_set_action(s, kShopActions, open ? kShopActionOpen : kShopActionClosed);
    // shop_lights_on reads the action, so this follows the action switch. The level starts at full
    // or 0 with no fade.
    const bool lit = shop_lights_on(s, m);
    if (m.shop)
        s->light.level = lit ? kStructureLightFull : int16_t{0};
    else
        s->light.value = lit ? 1.0f : 0.0f;
    structure_ct_finish(s);
}

void shop_building_dt(Actor* actor, PlayState*) {
    StructureActor* s = shop_building(actor);
    const ShopMember& m = shop_of(s);
    keyframe_skeleton_dt(&s->anime);
    structure_shift(s, -m.shift_x, -m.shift_z);
}

void shop_building_first_move(Actor* actor, PlayState* play) {
    StructureActor* s = shop_building(actor);
    structure_first_move(s, play, shop_of(s).marker, &shop_building_move);
}

void shop_building_move(Actor* actor, PlayState* play) {
    StructureActor* s = shop_building(actor);
    // The action runs before the light step, so a switch to entering already counts for the light
    // in the same move.
    structure_animate(s, play);
    const ShopMember& m = shop_of(s);
    if (m.shop)
        structure_light_step_s16(s, shop_lights_on(s, m));
    else
        structure_light_step_f32(s, shop_lights_on(s, m));
}

void shop_building_draw(Actor* actor, PlayState* play) {
    StructureActor* s = shop_building(actor);
    const ShopMember& m = shop_of(s);
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    if (matrices == nullptr) return;
    GraphContext* graph = play->state.graph;
    if (m.shop) {
        gfx_setup_opaque_prim(graph);
    } else {
        gfx_setup_opaque(graph);
        gfx_setup_translucent(graph);
    }
    // The palette segment is set before the skeleton, whose joint lists are drawn with it.
    structure_set_palette(play, m.palette);
    keyframe_draw_skeleton(play, &s->anime, matrices, &shop_before_joint, &shop_after_joint, s);
    structure_draw_shadow(s, play, 0);
}
