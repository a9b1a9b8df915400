// The travelling sale's stall (item 0x5826): a walk-in building that stands while its town event
// runs, opens on the event's flag and takes the player into the sale's room.
#include "actor/structure/ac_br_shop.h"

#include "actor/special/ac_tent_shop.h"

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/module_entry_points.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_demo_player.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_player_lib.h"
#include "game/m_police.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t kBrTalkColour = demo_window_rgba(145, 60, 40, 255);
constexpr int32_t kSaleEvent = 75;
// The event flag the sale's start sets while the sale runs.
constexpr uint32_t kSaleFlag = 2;
constexpr SceneExit kSaleRoom = {12, 4, 0, 0, 160, 0, 280, 0, 1, {}};

// The work words: the door flag and the day the stall was built (year, month, day packed).
int32_t& door_flag(StructureActor* s) { return s->work[0]; }
int32_t& kept_date(StructureActor* s) { return s->work[1]; }

// The packed number grows in calendar order, so br_shop_open_test can compare days directly: at
// the turn of the year 1231 falls to 0101, but the year adds 10000.
int32_t packed_today() {
    const RtcDateTime& t = game_clock().now;
    return t.year * 10000 + t.month * 100 + t.day;
}

void br_action_closed(StructureActor* s, PlayState* play);
void br_action_open(StructureActor* s, PlayState* play);
void br_action_closing(StructureActor* s, PlayState* play);
void br_action_opening(StructureActor* s, PlayState* play);

// Rows are indexed by the kBrAction constants and must keep their order. Closing runs from 17 to 1
// and opening from 1 to 17, both with 0.5.
constexpr StructureAction kBrActions[] = {
    {1.0f, 1.0f, 1.0f, 0.0f, &br_action_closed},
    {17.0f, 17.0f, 17.0f, 0.0f, &br_action_open},
    {17.0f, 1.0f, 17.0f, 0.5f, &br_action_closing},
    {1.0f, 17.0f, 1.0f, 0.5f, &br_action_opening},
};

StructureActor* stall(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

// Fractions are cut off before comparing, so the player must be in the same whole unit, not within
// a radius.
bool player_at(const StructureActor* s, PlayState* play, float dx, float dz) {
    const Actor* player = structure_player(play);
    const Vec3f& at = s->actor.world.pos;
    return player != nullptr && static_cast<int32_t>(player->world.pos.x) == static_cast<int32_t>(at.x + dx) &&
           static_cast<int32_t>(player->world.pos.z) == static_cast<int32_t>(at.z + dz);
}

// At the door facing into the stall.
bool player_in_door_area(const StructureActor* s, PlayState* play) {
    const Actor* player = structure_player(play);
    if (player == nullptr) return false;
    const Vec3f& at = s->actor.world.pos;
    const auto facing = static_cast<uint16_t>(player->shape_angle.y);
    // The root of 800 gives a radius of about 28. Read as unsigned, the facing range is unbroken
    // and spans 45 degrees either side of 0x8000; a signed angle would change sign there.
    return structure_distance_sq_xz(player->world.pos, at.x, at.z + 60.0f) < 800.0f && facing >= 0x6001 &&
           facing <= 0x9FFF;
}

void br_talk_start(Actor*, PlayState* play) {
    demo_set_talk_message(2005);
    demo_set_talk_voiced(0);
    demo_set_talk_camera(1);
    player_lib_set_status_byte(play, 1);
    demo_set_talker_ready();
    demo_set_talk_window_colour(&kBrTalkColour);
}

// The stall's own talk holds the door shut until it ends. The opening test comes before the talk
// request, so an open sale wins over a new talk.
void br_action_closed(StructureActor* s, PlayState*) {
    if (demo_is_running(7, &s->actor)) return;
    if (br_shop_open_test(s) == 2) {
        structure_set_action(s, kBrActions, kBrActionOpening);
        return;
    }
    if (std::abs(s->actor.angle_to_player) < 8192) demo_queue_request(7, &s->actor, &br_talk_start);
}

void br_action_open(StructureActor* s, PlayState* play) {
    // The door request below passes this actor; once it is the player's door actor, the room
    // change starts. The return point 100 in front is the one br_shop_ct checks.
    if (demo_player_get_door_actor(play) == &s->actor) {
        const Actor* player = structure_player(play);
        const Vec3f& at = s->actor.world.pos;
        structure_fill_return_exit(s, play, 0, 3,
                                   Vec3f{at.x, player != nullptr ? player->world.pos.y : at.y, at.z + 100.0f});
        bgm_start_kind1(8552);
        scene_request_change(play, &kSaleRoom, 1);
        return;
    }
    if (player_lib_in_entry_state(play)) return;
    if (player_in_door_area(s, play)) {
        const Actor* player = structure_player(play);
        const Vec3f door{s->actor.world.pos.x, player->world.pos.y, s->actor.world.pos.z + 64.0f};
        demo_player_lib_request_enter_door(play, &door, 0x8000, 1, &s->actor);
    } else if (br_shop_open_test(s) != 2) {
        structure_set_action(s, kBrActions, kBrActionClosing);
    }
}

// The sale is not tested here, so a door that has begun to close shuts fully before
// br_action_closed can reopen it.
void br_action_closing(StructureActor* s, PlayState*) {
    if (s->anime_result == 1) structure_set_action(s, kBrActions, kBrActionClosed);
}

void br_action_opening(StructureActor* s, PlayState*) {
    if (s->anime_result == 1) structure_set_action(s, kBrActions, kBrActionOpen);
}

// At night every state but closed counts as lit, so the light stays on while the door moves.
bool br_lights_on(const StructureActor* s) { return structure_is_night() && s->action != kBrActionClosed; }

int32_t br_before_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void* arg,
                        RotAngles*, Vec3f*) {
    auto* s = static_cast<StructureActor*>(arg);
    // The light's value from 0 to 1 becomes 0 to 255 in the low bits of the colour command. Joint
    // 5 loses its own list, and br_after_joint draws the light there instead.
    if (joint == 1)
        gfx_list_append(graph_list(play->state.graph, kListOpaque),
                        kGfxPrimColour | static_cast<uint32_t>(255.0f * s->light.value),
                        structure_rgba(255, 255, 150, 0), nullptr);
    else if (joint == 5)
        *list = nullptr;
    return 1;
}

int32_t br_after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                       RotAngles*, Vec3f*) {
    auto* s = static_cast<StructureActor*>(arg);
    if (joint == 5) structure_draw_light(s, play, kListShadow, structure_rgba(255, 255, 150, 0), s->light.value);
    return 1;
}

} // namespace

const ActorProfile br_shop_profile = {
    kBrShopProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kBrShopItem),
    3,
    kBuildingInstanceBytes,
    &br_shop_ct,
    &br_shop_dt,
    &br_shop_first_move,
    &br_shop_draw,
    nullptr,
};

int32_t br_shop_open_test(StructureActor* s) {
    // The date matters only with the door flag at 1. A stall built during the sale, with the
    // player elsewhere, has 0 there and stays open past midnight until the event flag goes.
    if (!event_flag_test(kSaleFlag)) return 1;
    if (door_flag(s) == 1 && packed_today() > kept_date(s)) return 1;
    return 2;
}

void br_shop_ct(Actor* actor, PlayState* play) {
    StructureActor* s = stall(actor);
    structure_ct_skeleton(s);
    structure_set_unit_heights(s, structure_footprint_3x3, 1, "ac_br_shop_move", __LINE__);
    s->actor.cull_extra = 80.0f;
    structure_take_front_unit(s);
    // The date must be set before the open test below, which may compare against it.
    kept_date(s) = packed_today();
    const bool at_door = player_at(s, play, 0.0f, 100.0f);
    // A player at the return point gives flag 1 but an open door, even with the sale over;
    // br_action_open closes it later. Otherwise an open sale gives flag 0 and an open door, and a
    // closed one flag 1 and a shut door.
    door_flag(s) = at_door || br_shop_open_test(s) != 2 ? 1 : 0;
    const bool open = at_door || door_flag(s) == 0;
    structure_set_action(s, kBrActions, open ? kBrActionOpen : kBrActionClosed);
    // br_lights_on reads the action, so this must follow structure_set_action. The light starts at
    // its end value instead of fading in.
    s->light.value = br_lights_on(s) ? 1.0f : 0.0f;
    structure_ct_finish(s);
}

void br_shop_dt(Actor* actor, PlayState*) {
    StructureActor* s = stall(actor);
    keyframe_skeleton_dt(&s->anime);
    structure_release_front_unit(s);
    // A count of three is enough, but the event is reset only when the stall goes.
    if (tent_shop_sold_count() > 2) event_reset_of_type(kSaleEvent);
}

void br_shop_first_move(Actor* actor, PlayState* play) {
    structure_first_move(stall(actor), play, kBrShopMarker, &br_shop_move);
}

void br_shop_move(Actor* actor, PlayState* play) {
    StructureActor* s = stall(actor);
    Actor* player = structure_player(play);
    const bool in_scene =
        player != nullptr && (demo_is_running(1, player) || demo_is_running(5, player) || demo_is_running(16, player));
    // A distance of one block on either axis is kept, two is not. While one of the three demos
    // runs on the player, the limit does not apply.
    if (!in_scene && (std::abs(s->actor.block_x - play->player_block_x) > 1 ||
                      std::abs(s->actor.block_z - play->player_block_z) > 1)) {
        m_actor_delete_request(&s->actor);
        return;
    }
    structure_animate(s, play);
    structure_light_step_f32(s, br_lights_on(s));
}

void br_shop_draw(Actor* actor, PlayState* play) {
    StructureActor* s = stall(actor);
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    if (matrices == nullptr) return;
    gfx_setup_opaque(play->state.graph);
    structure_set_palette(play, kBrShopPalette);
    keyframe_draw_skeleton(play, &s->anime, matrices, &br_before_joint, &br_after_joint, s);
    structure_draw_shadow(s, play, 0);
}
