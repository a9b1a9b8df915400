/*
 * Draws a scene's clock and sounds its ticks. The constructor matches the current scene to a kind,
 * and that index then picks the place, the joint numbers and the model from three parallel tables.
 * Each move advances the looping animation and a phase that restarts the animation when it wraps.
 * Drawing poses the skeleton with two callbacks: the first removes the hand joints' own lists, the
 * second draws the model's hand lists there, turned to the game clock.
 */
#include "actor/prop/ac_building_clock.h"

#include "assets/data_tables.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_shop.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <string>

// Row order is the kind number: building_clock_kinds and building_clock_models use the same index,
// and the constructor and the draw callbacks test kinds by number, so a row can't be moved in one
// table alone.
const BuildingClockPlace building_clock_places[kBuildingClockKinds] = {
    {9, 200.0f, 40.0f, 40.0f},  {23, 240.0f, 0.0f, 40.0f},  {24, 160.0f, 0.0f, 40.0f},
    {25, 240.0f, 0.0f, 120.0f}, {29, 240.0f, 0.0f, 120.0f}, {14, 120.0f, 55.0f, 135.0f},
    {17, 200.0f, 0.0f, 30.0f},  {35, 0.0f, 0.0f, 0.0f},     {46, 0.0f, 0.0f, 0.0f},
};
const BuildingClockKind building_clock_kinds[kBuildingClockKinds] = {
    {5, 6, 0}, {3, 4, 0}, {3, 4, 0}, {5, 6, 0}, {5, 6, 0}, {3, 4, 0}, {3, 4, 0}, {3, 4, 0}, {5, 6, 0},
};
BuildingClockModel building_clock_models[kBuildingClockKinds];

namespace {

constexpr float kCycle = 120.0f;
constexpr int16_t kMuseumClock = 7;
constexpr uint16_t kTickSound = 301;

// The cast holds only while actor stays the first member of BuildingClock.
BuildingClock* clock_of(Actor* actor) { return reinterpret_cast<BuildingClock*>(actor); }
void none(Actor*, PlayState*) {}

// A false result skips only the animation; the phase and its ticks in clock_move go on.
bool can_play(const BuildingClock* c) { return c->anime.skeleton != nullptr && c->anime.animation != nullptr; }

void restart(BuildingClock* c) {
    if (!can_play(c)) return;
    keyframe_set_animation_loop(&c->anime, c->anime.animation, nullptr);
    keyframe_play(&c->anime);
    // Set after keyframe_play, so the step just played ran at the speed the loop setup left, and
    // 0.5 counts from the next one.
    c->anime.frame.speed = 0.5f;
}

void clock_ct(Actor* actor, PlayState* play) {
    BuildingClock* c = clock_of(actor);
    c->kind = 0;
    const auto scene = static_cast<int32_t>(common_data.save.header.scene);
    int32_t kind = -1;
    for (int32_t k = 0; k < kBuildingClockKinds && kind < 0; k++)
        if (building_clock_places[k].scene == scene) kind = k;
    // Without a matching scene the callbacks are replaced before anime is set up, so nothing later
    // touches it.
    if (kind < 0) {
        actor->destroy = actor->move = actor->draw = &none;
        return;
    }
    c->kind = static_cast<int16_t>(kind);
    c->position = {building_clock_places[kind].x, building_clock_places[kind].y, building_clock_places[kind].z};
    const BuildingClockModel& m = building_clock_models[kind];
    // The joint tables have 8 entries and the test is strict, so a skeleton of at most 7 joints is
    // accepted.
    if (m.skeleton != nullptr && m.skeleton->joint_count < kBuildingClockJoints) {
        keyframe_skeleton_ct(&c->anime, m.skeleton, m.animation, c->joint_table, c->morph_table);
        // restart reads the animation from anime, so it has to be stored there first.
        if (m.animation != nullptr) c->anime.animation = m.animation;
        restart(c);
    }
    // Starts inside the cycle: frame 250 gives phase 10. The 120 must match kCycle.
    c->phase = static_cast<float>(play->frame_counter % 120);
    // Decided once, at construction. Only drawing is dropped: clock_move still runs, so a hidden
    // clock of kinds 0 to 4 still ticks.
    if (shop_day_kind == kShopDayMonthEnd && kind <= 4) actor->draw = &none;
}

void clock_dt(Actor*, PlayState*) {}

void clock_move(Actor* actor, PlayState* play) {
    BuildingClock* c = clock_of(actor);
    if (can_play(c)) {
        keyframe_play(&c->anime);
        c->anime.frame.speed = 0.5f;
    }
    const float old = c->phase;
    // From 119 a step of 2 gives 121, wrapped to 1, which crosses point 0 and restarts the
    // animation.
    float next = old + static_cast<float>(play->state.graph->frame_factor);
    while (next >= kCycle) next -= kCycle;
    c->phase = next;
    if (building_clock_crossed(old, next, 0.0f)) restart(c);
    // The ticks are 30 apart and then 90 apart. A step long enough to cross both points sounds
    // once.
    if (building_clock_crossed(old, next, 15.0f) || building_clock_crossed(old, next, 45.0f))
        sound_source_se_start(kTickSound, &c->position);
}

int32_t clock_before_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void* arg,
                           RotAngles*, Vec3f*) {
    const BuildingClock* c = static_cast<const BuildingClock*>(arg);
    const BuildingClockKind& k = building_clock_kinds[c->kind];
    // clock_after_joint draws the hands instead; leaving the list here would draw the joint's own
    // shape as well.
    if (joint == k.hour_joint || joint == k.minute_joint) *list = nullptr;
    return 1;
}

int32_t clock_after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                          RotAngles*, Vec3f*) {
    const BuildingClock* c = static_cast<const BuildingClock*>(arg);
    if (c->kind == kMuseumClock) env_apply_light_colour(play);
    const BuildingClockKind& k = building_clock_kinds[c->kind];
    const BuildingClockModel& m = building_clock_models[c->kind];
    int16_t angle = 0;
    const GfxCommand* hand = nullptr;
    if (joint == k.hour_joint) {
        angle = static_cast<int16_t>(game_clock().hour_hand);
        hand = m.hour_hand;
    } else if (joint == k.minute_joint) {
        angle = static_cast<int16_t>(game_clock().minute_hand);
        hand = m.minute_hand;
    } else {
        return 1;
    }
    GraphContext* graph = play->state.graph;
    mtxstk_push();
    const Vec3f origin{};
    Vec3f at{};
    // Only the joint's position is taken from the current matrix. The hand's matrix is then built
    // anew from that point, so the 0.01 scale has to be applied again.
    mtxstk_transform_point(&origin, &at);
    mtxstk_translate(at.x, at.y, at.z, 0);
    // Hand angle 0 becomes a quarter turn (0x4000), and a growing hand angle turns the other way
    // about z. The cast wraps the difference into 16 bits.
    mtxstk_rotate_z(static_cast<int16_t>(0x4000 - angle), kMtxCompose);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    TwoEndArena* list = graph_list(graph, kListOpaque);
    if (Q64Mtx* mtx = mtxstk_alloc_fixed(graph)) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(mtx), mtx);
    mtxstk_pop();
    if (hand != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(hand), hand);
    return 1;
}

void clock_draw(Actor* actor, PlayState* play) {
    BuildingClock* c = clock_of(actor);
    GraphContext* graph = play->state.graph;
    const int16_t light = building_clock_kinds[c->kind].light_mode;
    if (light == 1) {
        gfx_setup_opaque(graph);
        m_actor_lights_opaque(&c->position, play);
    } else if (light == 2) {
        gfx_setup_translucent(graph);
        m_actor_lights_translucent(&c->position, play);
    }
    gfx_setup_opaque(graph);
    mtxstk_translate(c->position.x, c->position.y, c->position.z, 0);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    TwoEndArena* list = graph_list(graph, kListOpaque);
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
    if (c->anime.skeleton == nullptr) return;
    // The low bit of the frame counter alternates two matrix sets, so the previous frame's set is
    // not overwritten. The last argument must be the clock, since both callbacks cast it back.
    keyframe_draw_skeleton(play, &c->anime, c->matrices[play->frame_counter & 1], &clock_before_joint,
                           &clock_after_joint, c);
}

} // namespace

const ActorProfile building_clock_profile = {
    kBuildingClockProfile, kPartScenery, 0x30u,  0, 3, sizeof(BuildingClock), &clock_ct, &clock_dt,
    &clock_move,           &clock_draw,  nullptr};

// The start is excluded and the end included, so landing on a point counts once: 14 to 15 crosses
// 15, 15 to 16 does not. After a wrap, 119 to 1 crosses 0. Equal ends cross nothing.
bool building_clock_crossed(float from, float to, float p) {
    if (from <= to) return from < p && p <= to;
    return from < p || p <= to;
}

void building_clock_data_tables(void) {
    // The field string follows the order of the struct's pointers; change both together.
    data_type<BuildingClockModel>("BuildingClockModel", "ref:Skeleton ref:KeyAnimation ref:GfxCommand ref:GfxCommand");
    data_type_check("BuildingClockModel", [](const void* record, std::string& reason) {
        const auto& m = *static_cast<const BuildingClockModel*>(record);
        return keyframe_data_pair(m.skeleton, m.animation, kBuildingClockJoints, reason);
    });
    data_table("building_clock_models", "BuildingClockModel", building_clock_models);
}
