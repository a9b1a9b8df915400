/*
 * Runs a balloon that carries a present across the town on the wind, as a four-state actor: start,
 * flying, caught in a tree, leaving. Construction enters the start state; after that the move
 * procedure moves the actor, advances the animation and calls the current state's main function,
 * which hands over through balloon_present_set_state. The states share one timer, and its value on
 * entering the leaving state decides whether the present drops or is carried off, so it has to be
 * set before the change of state. The draw procedure reads the same fields to decide whether the
 * present still hangs below the balloon.
 */
#include "actor/prop/ac_balloon_present.h"

#include <cmath>

#include "assets/data_tables.h"
#include "game/keyframe.h"
#include "bg_item/bg_item_service.h"
#include "game/camera.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_player_lib.h"
#include "game/m_shadow.h"
#include "game/m_sound.h"
#include "game/m_weather.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"
#include <string>

BalloonPresentModels balloon_present_models;

// Indexed by the top four bits of the wind heading, sixteen sectors folded into eight start
// points. Sectors 15 and 0 share point 0, 1 and 2 share point 1, and so on, which centres each
// point on its compass direction.
const uint8_t balloon_start_of_direction[16] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 0};
// Each point lies on the upwind side and outside the limits of balloon_outside_area. Heading 0
// points toward +z, so point 0 sits at the low z edge, 500.
const Vec3f balloon_start_points[8] = {{1600, 100, 500},  {500, 100, 500},   {500, 100, 1600},  {500, 100, 4620},
                                       {1600, 100, 4620}, {3980, 100, 4620}, {3980, 100, 1600}, {3980, 100, 500}};
// Signed x and z ranges for the random shift along the edge, in the order of the start points. A
// corner has both ranges, but start_setup applies one of them, so the other coordinate keeps the
// balloon outside the area.
const float balloon_start_spread[8][2] = {{1280, 0}, {960, 960},   {0, 1920}, {960, -960},
                                          {1280, 0}, {-960, -960}, {0, 1920}, {-960, 960}};
// Colour pairs for joint 3, red, green, blue and alpha: the first goes out as the primitive
// colour, the second as the environment colour.
const uint8_t balloon_colours[5][2][4] = {
    {{255, 210, 200, 255}, {255, 40, 0, 255}},   {{200, 230, 200, 255}, {0, 180, 255, 255}},
    {{255, 250, 200, 255}, {255, 200, 0, 255}},  {{220, 255, 200, 255}, {100, 255, 0, 255}},
    {{240, 210, 255, 255}, {200, 30, 255, 255}},
};

namespace {

constexpr float kStartHeight = 200.0f, kLowAltitude = 110.0f, kHighAltitude = 300.0f;
constexpr float kEase = 0.16333997f, kEaseStep = 0.5f;
constexpr int16_t kProbeAngles[3] = {-2500, 0, 2500};
constexpr float kProbeReach = 80.0f;
constexpr uint16_t kCaughtSound = 1026;
constexpr uint16_t kPalmTree = 0x861;
constexpr uint32_t kGfxEnvColour = 0xFB000000u;
constexpr float kSeenReach = 640.0f, kGoneHeight = 500.0f;
constexpr float kShadowReach = 170.0f;

BalloonPresent* balloon_of(Actor* actor) { return reinterpret_cast<BalloonPresent*>(actor); }

float frame_factor(PlayState* play) { return static_cast<float>(play->state.graph->frame_factor); }

// The resting height of the unit under a point: the ground, or the water over it.
float base_height(const Vec3f& at) { return m_collision_bg_rest_height(&at); }

// Gives 0 where there is no item. That value is not in the tree list, so callers can pass the
// result straight to balloon_is_tree_item.
uint16_t item_at(const Vec3f& at) {
    const uint16_t* item = field_item_ptr_at_pos(&at);
    return item != nullptr ? *item : 0;
}

Vec3f unit_centre(const Vec3f& at) {
    Vec3f c = at;
    field_snap_to_unit_center(&c);
    return c;
}

float horizontal_distance(const Vec3f& a, const Vec3f& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

int16_t wind_heading() { return static_cast<int16_t>(weather_target_value()); }

// ---- State 0: start ----------------------------------------------------------------------------
void start_setup(BalloonPresent* b, PlayState* play) {
    Actor& a = b->actor;
    a.world.angle.y = wind_heading();
    // The cast to unsigned keeps the shift from carrying the sign down. Heading 0x4000 gives
    // sector 4 and point 2, at x 500, from where the wind blows toward +x.
    b->start_index = balloon_start_of_direction[(static_cast<uint16_t>(a.world.angle.y) >> 12) & 0xF];
    a.world.pos = balloon_start_points[b->start_index];
    // The height is taken at the table's point, before the random shift below moves x or z.
    a.world.pos.y = base_height(a.world.pos) + kStartHeight;
    b->move_delay = 10.0f;
    // The unsigned remainder keeps the colour within 0 to 4 whatever the sign of the counter.
    b->colour = static_cast<int32_t>(static_cast<uint32_t>(play->frame_counter) % 5u);
    const float dx = balloon_start_spread[b->start_index][0], dz = balloon_start_spread[b->start_index][1];
    bool along_z = dz != 0.0f;
    // At a corner the parity of the frame counter picks the edge to slide along. For point 3 an
    // odd frame takes z and its range of -960, so z ends between 4620 and 3660 while x stays at
    // 500.
    if (dx != 0.0f && dz != 0.0f) along_z = (play->frame_counter & 1) != 0;
    const float d = along_z ? dz : dx;
    float* coordinate = along_z ? &a.world.pos.z : &a.world.pos.x;
    *coordinate += std::copysign(random_float01() * std::fabs(d), d);
}

// The starting work is all in the setup, so the first move passes straight on to flying;
// flying_main runs from the next move.
void start_main(BalloonPresent* b, PlayState* play) { balloon_present_set_state(b, play, kBalloonFlying); }

// ---- State 1: flying ---------------------------------------------------------------------------
void flying_setup(BalloonPresent*, PlayState*) {}

// Steers toward the first tree 80 ahead along the heading turned by a probe angle.
void steer(BalloonPresent* b) {
    Actor& a = b->actor;
    // The probes lie about 14 degrees to either side of the heading and straight along it. They
    // are tried in table order, so a tree on the -2500 side wins over one straight ahead.
    for (int16_t probe : kProbeAngles) {
        const auto heading = static_cast<int16_t>(a.world.angle.y + probe);
        const Vec3f ahead{a.world.pos.x + kProbeReach * angle_sin_f32(heading), a.world.pos.y,
                          a.world.pos.z + kProbeReach * angle_cos_f32(heading)};
        if (!balloon_is_tree_item(item_at(ahead))) continue;
        a.world.angle.y = heading;
        // Ends the search: flying_main stops calling this function, and the balloon holds the new
        // heading instead of being set back to the wind's.
        b->turned = 1;
        return;
    }
    // With no tree found the heading follows the wind again, so a change of wind during the flight
    // turns the balloon.
    a.world.angle.y = wind_heading();
}

void flying_main(BalloonPresent* b, PlayState* play) {
    Actor& a = b->actor;
    const float f = frame_factor(play);
    if (b->timer > 0.0f) b->timer = b->timer - f > 0.0f ? b->timer - f : 0.0f;
    // The start points lie outside the area, so the test waits until the grace time set by the
    // constructor has run out. Without that wait the balloon would leave as soon as it appeared.
    if (b->timer <= 0.0f && balloon_outside_area(&a.world.pos)) {
        // Set before the change of state because leaving_setup reads it: a timer no greater than
        // kBalloonLeaveTime means the present stays with the balloon.
        b->timer = kBalloonLeaveTime;
        balloon_present_set_state(b, play, kBalloonLeaving);
        return;
    }
    b->wind = env_blend_target();
    a.speed = 0.5f * b->wind + 1.0f;
    // The phase wraps around the 16-bit circle. At 250 per frame unit one bob of 10 up and 10 down
    // takes about 262 units.
    b->bob_phase = static_cast<int16_t>(b->bob_phase + static_cast<int32_t>(f * 250.0f));
    const float target_y = base_height(a.world.pos) + b->altitude + 10.0f * angle_sin_f32(b->bob_phase);
    math_ease_f32_simple(&a.world.pos.y, target_y, kEase, kEaseStep);
    Vec3f screen{};
    // A balloon behind the camera (w not above 0) is off the screen wherever its mirror image falls.
    const float w = math_world_to_screen_mtx(&play->view_projection[0], &a.world.pos, &screen);
    // The limits are a 320 by 240 screen with a margin of 40. Off the screen the balloon still
    // drifts, bobs and can leave the area, but it skips the wall, tree and steering steps below,
    // so it cannot be caught out of view.
    if (!(w > 0.0f) || screen.x < -40.0f || screen.x > 360.0f || screen.y < -40.0f || screen.y > 280.0f) return;
    Vec3f push{};
    m_collision_bg_check_actor(&push, &a, 12.0f, 0.0f, 0, 0, 0);
    if ((a.bg.flags & (kBgWallKind1 | kBgWallKind0)) != 0) {
        // Climbs while it touches a wall and sinks back ten times more slowly, so it does not drop
        // straight back against the obstacle it has just risen over. These steps are per call and
        // are not scaled by the frame factor.
        b->altitude = b->altitude + 0.05f < kHighAltitude ? b->altitude + 0.05f : kHighAltitude;
    } else if (b->altitude > kLowAltitude) {
        b->altitude -= 0.005f;
    }
    const uint16_t tree = item_at(a.world.pos);
    if (balloon_is_tree_item(tree)) {
        const Vec3f centre = unit_centre(a.world.pos);
        const Vec3f point = balloon_catch_point(&centre, tree);
        const float reach = tree == kPalmTree ? 22.0f : 15.0f;
        // The height has to match as well, so the bob matters. At altitude 110 over level ground
        // the balloon swings between 100 and 120, and an ordinary catch point at 97.5 is within 15
        // only while it is below 112.5.
        if (horizontal_distance(a.world.pos, point) < reach && std::fabs(a.world.pos.y - point.y) < 15.0f) {
            b->catch_point = point;
            b->tree_unit = centre;
            balloon_present_set_state(b, play, kBalloonCaught);
        }
        // Over a tree's unit steering is skipped even when the catch fails, so the balloon keeps
        // its heading across the tree.
        return;
    }
    if (!b->turned) steer(b);
}

// ---- State 2: caught in a tree -----------------------------------------------------------------
void caught_setup(BalloonPresent* b, PlayState*) {
    b->actor.speed = 0.0f;
    b->timer = kBalloonCaughtTime;
    sound_source_se_start(kCaughtSound, &b->actor.world.pos);
}

void caught_main(BalloonPresent* b, PlayState* play) {
    Actor& a = b->actor;
    b->timer -= frame_factor(play);
    // Time ran out without a shake. Setting the timer to exactly kBalloonLeaveTime makes
    // leaving_setup treat the present as carried away; past this test the timer is still greater,
    // which is what lets a shaken balloon drop it.
    if (b->timer <= kBalloonLeaveTime) {
        b->timer = kBalloonLeaveTime;
        balloon_present_set_state(b, play, kBalloonLeaving);
        return;
    }
    // Shakes are ignored until the balloon has settled on the catch point, though the timer
    // already runs. The distance is horizontal, so the easing of the height stops at the same
    // moment.
    if (horizontal_distance(a.world.pos, b->catch_point) > 2.0f) {
        math_ease_f32_simple(&a.world.pos.x, b->catch_point.x, kEase, kEaseStep);
        math_ease_f32_simple(&a.world.pos.y, b->catch_point.y, kEase, kEaseStep);
        math_ease_f32_simple(&a.world.pos.z, b->catch_point.z, kEase, kEaseStep);
        return;
    }
    if (player_lib_tree_shake_hit(play, &b->tree_unit)) {
        a.shape_angle.z = 0;
        balloon_present_set_state(b, play, kBalloonLeaving);
    } else if (player_lib_tree_shake_under_way(play, &b->tree_unit)) {
        b->wobble_count++;
        // Tilts by 500, a little under 3 degrees, in alternate groups of four calls: counts 1 to 3
        // are upright, 4 to 7 tilted, 8 to 11 upright again.
        a.shape_angle.z = static_cast<int16_t>((b->wobble_count / 4) % 2 != 0 ? 500 : 0);
    } else {
        a.shape_angle.z = 0;
        b->wobble_count = 0;
    }
}

// ---- State 3: leaving --------------------------------------------------------------------------
void leaving_setup(BalloonPresent* b, PlayState* play) {
    Actor& a = b->actor;
    b->present_done = 0;
    b->seen = 0;
    a.max_fall = 5.0f;
    a.gravity = 0.5f;
    // A timer still above the limit means the tree was shaken in time: present_done stays 0 and
    // leaving_main makes the drop. Otherwise the drop is marked as done, and seen records whether
    // the player was within 640 when the balloon left with its present.
    if (b->timer > kBalloonLeaveTime) return;
    b->present_done = 1;
    const Actor* player = player_lib_get_actor(play);
    if (player != nullptr && horizontal_distance(a.world.pos, player->world.pos) < kSeenReach) b->seen = 1;
}

void leaving_main(BalloonPresent* b, PlayState*) {
    Actor& a = b->actor;
    if (b->present_done == 0) {
        field_snap_to_unit_center(&a.world.pos);
        const field_item_service_table* items = service_table_pointers().field_item_service;
        int32_t ux = 0, uz = 0;
        // The present falls from the tree's crown onto the unit in front of it.
        if (items != nullptr && items->shake_tree != nullptr && items->drop_items_from_tree != nullptr &&
            field_pos_to_unit(&ux, &uz, &a.world.pos))
            items->drop_items_from_tree(kBalloonPresentItem, ux, uz, 1, 1);
        // Set whether or not the item could be placed, so the drop is tried once. Together with
        // the timer it also makes present_draw stop drawing the present.
        b->present_done = 1;
    }
    // The balloon is removed once it has climbed more than 500 above the ground or water below it.
    if (a.world.pos.y - base_height(a.world.pos) > kGoneHeight) m_actor_delete_request(&a);
}

// The setup runs once on entering a state, the main function on each move while the state lasts.
struct StateProcs {
    BalloonPresentProc setup, main;
};
// Indexed by the state number, so the rows must stay in the order of the kBalloon state values.
constexpr StateProcs kStates[4] = {
    {&start_setup, &start_main},
    {&flying_setup, &flying_main},
    {&caught_setup, &caught_main},
    {&leaving_setup, &leaving_main},
};

// ---- Profile procedures ------------------------------------------------------------------------
void present_ct(Actor* actor, PlayState* play) {
    BalloonPresent* b = balloon_of(actor);
    b->timer = kBalloonGrace;
    const BalloonPresentModels& m = balloon_present_models;
    // A skeleton with too many joints is not set up, as its joints have to fit the tables held in
    // the actor. Move and draw test the skeleton pointers before they use them.
    if (m.skeleton != nullptr && m.skeleton->joint_count < kBalloonPresentJoints) {
        keyframe_skeleton_ct(&b->skeleton, m.skeleton, m.animation, b->joint_table, b->morph_table);
        if (m.animation != nullptr) keyframe_set_animation_loop(&b->skeleton, m.animation, nullptr);
    }
    m_actor_shape_init(actor, 0.0f, &shadow_circle, 10.0f, 10.0f);
    actor->shadow_on = 0;
    if (b->skeleton.skeleton != nullptr && b->skeleton.animation != nullptr) {
        b->skeleton.frame.speed = 1.0f;
        keyframe_play(&b->skeleton);
    }
    actor->scale = {0.01f, 0.01f, 0.01f};
    actor->world.pos.y = base_height(actor->world.pos) + kStartHeight;
    b->altitude = kLowAltitude;
    b->bank_data = nullptr;
    // Comes last because it runs start_setup at once, which chooses the place, heading and colour
    // and sets the delay before the first movement.
    balloon_present_set_state(b, play, kBalloonStart);
}

void present_dt(Actor* actor, PlayState*) {
    // The flag is set only when the balloon left with its present near the player; a dropped
    // present leaves it at 0 and takes the idle branch.
    if (balloon_of(actor)->seen == 1)
        balloon_set_near_end();
    else
        balloon_set_idle();
}

void present_move(Actor* actor, PlayState* play) {
    BalloonPresent* b = balloon_of(actor);
    // The delay holds back the movement by speed alone. The state function below still runs, so
    // the grace timer counts and the height eases meanwhile.
    if (b->move_delay > 0.0f)
        b->move_delay -= frame_factor(play);
    else
        m_actor_move_by_speed(actor, play);
    balloon_marker_add(actor, player_lib_get_actor(play), play->state.graph);
    if (b->skeleton.skeleton != nullptr && b->skeleton.animation != nullptr) keyframe_play(&b->skeleton);
    // Runs after the movement, so the state tests the new position, and the speed and heading it
    // sets take effect on the next move.
    b->state_main(b, play);
}

// ---- Draw --------------------------------------------------------------------------------------
void mode_word(PlayState* play, uint32_t mode) {
    gfx_list_append(graph_list(play->state.graph, kListOpaque), 0xCE000000u, mode, nullptr);
}

int32_t before_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* user,
                     RotAngles*, Vec3f*) {
    const auto* b = static_cast<const BalloonPresent*>(user);
    TwoEndArena* opaque = graph_list(play->state.graph, kListOpaque);
    if (joint == 3) {
        // An index outside the table falls back to the first pair. The components are widened
        // before shifting and packed with red on top: 255, 210, 200, 255 becomes 0xFFD2C8FF.
        const uint8_t(&c)[2][4] = balloon_colours[b->colour >= 0 && b->colour < 5 ? b->colour : 0];
        gfx_list_append(opaque, kGfxPrimColour,
                        uint32_t{c[0][0]} << 24 | uint32_t{c[0][1]} << 16 | uint32_t{c[0][2]} << 8 | c[0][3], nullptr);
        gfx_list_append(opaque, kGfxEnvColour,
                        uint32_t{c[1][0]} << 24 | uint32_t{c[1][1]} << 16 | uint32_t{c[1][2]} << 8 | c[1][3], nullptr);
    }
    // Set for every joint, since the value given to joint 3 would otherwise carry over to the
    // joints drawn after it. present_draw puts 144 back once the skeleton is done.
    mode_word(play, joint == 3 ? 144 : 80);
    return 1;
}

// Both leaving cases end with present_done at 1, so the timer tells them apart: above
// kBalloonLeaveTime the present fell, at or below it the balloon still carries it.
bool present_dropped(const BalloonPresent* b) {
    return b->state == kBalloonLeaving && b->timer > kBalloonLeaveTime && b->present_done == 1;
}

void present_draw(Actor* actor, PlayState* play) {
    BalloonPresent* b = balloon_of(actor);
    const Actor& a = b->actor;
    if (camera_mode_settled() && camera_height_in_focus_range(a.world.pos.x, a.world.pos.z, 60.0f)) return;
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    mtxstk_push();
    mtxstk_translate(a.world.pos.x, a.world.pos.y, a.world.pos.z, 0);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    mtxstk_rotate_x(a.shape_angle.x, kMtxCompose);
    mtxstk_rotate_z(a.shape_angle.z, kMtxCompose);
    mtxstk_rotate_y(a.shape_angle.y, kMtxCompose);
    if (!present_dropped(b)) {
        gfx_setup_opaque(graph);
        if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
        for (const GfxCommand* list : balloon_present_models.present)
            if (list != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(list), list);
    }
    m_actor_lights_opaque(&a.world.pos, play);
    // Alternates between two sets of matrices by frame, so the set written for the previous frame
    // is left untouched while this one is filled.
    if (b->skeleton.skeleton != nullptr)
        keyframe_draw_skeleton(play, &b->skeleton, b->matrices[play->frame_counter & 1], &before_joint, nullptr, b);
    mode_word(play, 144);
    // Its own round shadow, drawn whatever its shadow switch says (the switch stays off so the draw
    // walk adds none), reaching the ground from high up.
    const Vec3f at_actor{0.0f, 0.0f, 0.0f};
    shadow_draw(actor, play, 0, &at_actor, kShadowReach);
    mtxstk_pop();
}

} // namespace

const ActorProfile balloon_present_profile = {kBalloonProfile, kPartControllers,       kActorMoveAlways, 0,
                                              0x190,           sizeof(BalloonPresent), &present_ct,      &present_dt,
                                              &present_move,   &present_draw,          nullptr};

// Ignores a number outside the table and keeps the current state. The state and its main function
// are stored before the setup runs, and the new main function is first called on the next move, so
// a caller should have nothing left to do for the old state.
void balloon_present_set_state(BalloonPresent* b, PlayState* play, int32_t state) {
    if (state < 0 || state > 3) return;
    b->state = state;
    b->state_main = kStates[state].main;
    kStates[state].setup(b, play);
}

bool balloon_is_tree_item(uint16_t item) {
    static constexpr uint16_t kTrees[] = {0x804, 0x809, 0x80A, 0x80B, 0x811, 0x812, 0x813, 0x819, 0x81A, 0x81B, 0x821,
                                          0x822, 0x823, 0x829, 0x82A, 0x82B, 0x858, 0x859, 0x85A, 0x861, 0x868};
    for (uint16_t tree : kTrees)
        if (item == tree) return true;
    return false;
}

// Offsets the point from the unit's centre toward +z. For a centre at x 1000, z 1000 an ordinary
// tree gives 997.5 and 1007.5 at 97.5 above the ground, and the palm 1000 and 1020 at 100 above
// it.
Vec3f balloon_catch_point(const Vec3f* centre, uint16_t tree) {
    const bool palm = tree == kPalmTree;
    Vec3f p{centre->x + (palm ? 0.0f : -2.5f), 0.0f, centre->z + (palm ? 20.0f : 7.5f)};
    p.y = m_collision_bg_ground_height_flat(centre, 0.0f) + (palm ? 100.0f : 97.5f);
    return p;
}

// The limits themselves count as outside. The last condition cuts a small rectangle out of the
// interior, so a balloon drifting into it leaves just as at the border.
bool balloon_outside_area(const Vec3f* p) {
    return p->x <= 660.0f || p->x >= 3820.0f || p->z <= 660.0f || p->z >= 4460.0f ||
           (p->x >= 2040.0f && p->x <= 2440.0f && p->z >= 800.0f && p->z <= 960.0f);
}

void balloon_present_data_tables(void) {
    // The field list describes the record by position, so it has to change together with the
    // struct.
    data_type<BalloonPresentModels>("BalloonPresentModels", "ref:Skeleton ref:KeyAnimation ref:GfxCommand[2]");
    data_type_check("BalloonPresentModels", [](const void* record, std::string& reason) {
        const auto& m = *static_cast<const BalloonPresentModels*>(record);
        // Checks the skeleton and animation as a pair, against the same joint limit that the
        // constructor uses.
        return keyframe_data_pair(m.skeleton, m.animation, kBalloonPresentJoints, reason);
    });
    data_table("balloon_present_models", "BalloonPresentModels", balloon_present_models);
}
