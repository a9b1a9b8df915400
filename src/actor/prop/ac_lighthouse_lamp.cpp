/*
 * Runs a lever and a turning lamp as two linked animations. On each move the hour and the
 * lighthouse week give a mode, and that mode or the player's press moves the lever. The end of the
 * lever's animation lights the lamp, and the end of the lamp's run-down puts the lever back, so
 * lever.on leads lamp.lit when switching on and outlasts it when switching off. The lamp's speed
 * is worked out first, then drives the pole's animation, and the lever is stepped last.
 */
#include "actor/prop/ac_lighthouse_lamp.h"

#include <cmath>
#include <string>

#include "assets/data_tables.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_lib.h"
#include "game/m_lighthouse.h"
#include "game/m_player_lib.h"
#include "game/m_room.h"
#include "game/m_sound.h"
#include "game/m_time.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/svc_player.h"
#include "game/two_end_arena.h"
#include "static/gamemath/matrix.h"

LighthouseModels lighthouse_models;

namespace {

// The lamp's colour list: its primitive colour and the end.
constexpr uint32_t kLampColourCommands = 2;

constexpr uint16_t kLampMusic = 201, kLeverSound = 16504, kOffSound = 16505;
constexpr Vec3f kSwitchStand{167.27208f, 40.0f, 112.72792f};
constexpr uint16_t kSwitchFacing = 0x6000;
constexpr int32_t kBeamJoint = 13;

// The cast holds because actor is the first member of LighthouseActor; it has to stay first.
LighthouseActor* lighthouse_of(Actor* actor) { return reinterpret_cast<LighthouseActor*>(actor); }

bool can_play(const SkeletonAnime& a) { return a.skeleton != nullptr && a.animation != nullptr; }

// Sets the lamp straight into its settled state. A lit lamp begins at full speed with start_timer
// already at 48, so lighthouse_lamp_step skips the start-up curve. The skeleton must be built
// before this call, or the turning animation is not set.
void lamp_start(LighthouseLamp& l, bool lit) {
    l.rundown = 2;
    l.lit = 0;
    l.speed = l.start_timer = 0.0f;
    if (lit) {
        l.lit = 1;
        l.speed = 0.5f;
        l.start_timer = 48.0f;
        sound_sub_music_start(kLampMusic);
    }
    if (l.anime.skeleton != nullptr && lighthouse_models.turning != nullptr)
        keyframe_set_animation_loop(&l.anime, lighthouse_models.turning, nullptr);
}

// The lever's animation once at a speed.
void lever_animate(LighthouseSwitch& s, const KeyAnimation* animation, float speed) {
    if (s.anime.skeleton == nullptr || animation == nullptr) return;
    keyframe_set_animation_once(&s.anime, animation, nullptr);
    s.anime.frame.speed = speed;
}

// Holds the lever still in the animation that leads out of its present state: at speed 0
// switch_step passes over it, so starting with the switch on neither plays the lever sound nor
// runs lamp_lights.
void switch_start(LighthouseSwitch& s, bool on) {
    s.on = on ? 1 : 0;
    lever_animate(s, on ? lighthouse_models.lever_off : lighthouse_models.lever_on, 0.0f);
}

// Only starts the lever; the lamp stays dark until switch_step sees this animation end.
void switch_on(LighthouseActor* h) {
    h->lever.on = 1;
    lever_animate(h->lever, lighthouse_models.lever_on, 0.5f);
}

// Leaves lever.on at 1 on purpose of the run-down: lighthouse_lamp_step clears it when the lamp
// has stopped, and until then neither a press nor mode 1 can switch on again.
void switch_off(LighthouseActor* h, PlayState* play) {
    h->lamp.lit = 0;
    h->lamp.rundown = 0;
    env_room_light_off(play, 1, 0.002f);
    sound_sub_music_stop(kLampMusic);
    sound_system_se_start(kOffSound);
}

// Unlike lamp_start, this begins at speed 0 with start_timer 0, so the whole start-up curve is
// run.
void lamp_lights(LighthouseActor* h, PlayState* play) {
    LighthouseLamp& l = h->lamp;
    l.lit = 1;
    l.speed = 0.0f;
    l.start_timer = 0.0f;
    l.range[0] = 1.0f;
    l.range[1] = 100.0f;
    sound_sub_music_start(kLampMusic);
    env_room_light_on(play, 2, 1);
}

void switch_step(LighthouseActor* h, PlayState* play) {
    LighthouseSwitch& s = h->lever;
    if (!can_play(s.anime) || s.anime.frame.speed == 0.0f) return;
    const float before = s.anime.frame.current;
    const bool ended = keyframe_play(&s.anime) != 0;
    // Comparing the frame before and after the step catches the crossing of frame 20 once, even
    // when a step jumps over it, such as from 19.8 to 20.3. The way back is silent because on is
    // already 0.
    if (s.on && before < 20.0f && s.anime.frame.current >= 20.0f) sound_source_se_start(kLeverSound, &kSwitchStand);
    if (!ended) return;
    // Speed 0 marks the lever as at rest, so the end is handled once and lamp_lights is not run
    // again on the next move.
    s.anime.frame.speed = 0.0f;
    if (s.on) lamp_lights(h, play);
}

void lighthouse_ct(Actor* actor, PlayState*) {
    LighthouseActor* h = lighthouse_of(actor);
    LighthouseModels& m = lighthouse_models;
    // The joint count must stay below the size of the joint tables; a larger skeleton is not built
    // and its part is not drawn.
    if (m.pole != nullptr && m.pole->joint_count < kLampJoints)
        keyframe_skeleton_ct(&h->lamp.anime, m.pole, m.turning, h->lamp.joint_table, h->lamp.morph_table);
    if (m.lever != nullptr && m.lever->joint_count < kSwitchJoints)
        keyframe_skeleton_ct(&h->lever.anime, m.lever, nullptr, h->lever.joint_table, h->lever.morph_table);
    switch (lighthouse_lamp_mode()) {
    case 1:
        lamp_start(h->lamp, true);
        switch_start(h->lever, true);
        room_light_on(kLighthouseRoomLight);
        break;
    case 2: {
        // In the lighthouse week the room light tells whether the lamp is already burning, so the
        // lamp and the lever both follow it instead of setting it.
        const bool lit = room_light_is_on(kLighthouseRoomLight) != 0;
        lamp_start(h->lamp, lit);
        switch_start(h->lever, lit);
        break;
    }
    default:
        lamp_start(h->lamp, false);
        switch_start(h->lever, false);
        room_light_off(kLighthouseRoomLight);
        break;
    }
}

void lighthouse_dt(Actor* actor, PlayState*) {
    if (lighthouse_of(actor)->lamp.lit) sound_sub_music_stop(kLampMusic);
}

void lighthouse_move(Actor* actor, PlayState* play) {
    LighthouseActor* h = lighthouse_of(actor);
    const int32_t mode = lighthouse_lamp_mode();
    // A press takes two stages: the button below requests the player's action and sets
    // press_pending, and a later move acts once the player is really pressing. Clearing the flag
    // first makes one press count once.
    if (player_lib_pressing_switch(play) && h->press_pending) {
        h->press_pending = 0;
        if (h->lever.on) {
            switch_off(h, play);
        } else {
            switch_on(h);
            // Called for the player's own press, not when mode 1 turns the lamp on by itself.
            lighthouse_light();
        }
    } else if (pad_is_pressed(0x8000) && mode == 2 && !h->lever.on) {
        const Actor* player = player_lib_get_actor(play);
        if (player != nullptr &&
            lighthouse_in_switch_zone(&player->world.pos, static_cast<uint16_t>(player->shape_angle.y))) {
            player_lib_request_press_switch(play, &kSwitchStand, kSwitchFacing);
            h->press_pending = 1;
        }
    }
    // Both tests fire once per change: switch_on sets lever.on at once, and switch_off clears
    // lamp.lit at once. If day breaks while the lever is still moving, the lamp lights at its end
    // and is switched off on the next move.
    if (mode == 1 && !h->lever.on) switch_on(h);
    if (mode == 0 && h->lamp.lit) switch_off(h, play);
    lighthouse_lamp_step(h, play, static_cast<float>(play->state.graph->frame_factor));
    h->lamp.anime.frame.speed = h->lamp.speed;
    // Below 0.008 the pole stands still, so the tail of an easing does not creep on.
    if (std::fabs(h->lamp.speed) >= 0.008f && can_play(h->lamp.anime)) keyframe_play(&h->lamp.anime);
    switch_step(h, play);
}

// ---- Draw ----------------------------------------------------------------------------------------
int32_t lamp_before_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void*,
                          RotAngles*, Vec3f*) {
    // The beam joint's own list is dropped from the skeleton's drawing, and the beam goes into the
    // shadow list instead with the matrix current at this joint.
    if (joint != kBeamJoint) return 1;
    *list = nullptr;
    GraphContext* graph = play->state.graph;
    if (lighthouse_models.beam == nullptr) return 1;
    TwoEndArena* shadow = graph_list(graph, kListShadow);
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(shadow, kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_list_append(shadow, kGfxCallList, gfx_addr32(lighthouse_models.beam), lighthouse_models.beam);
    return 1;
}

// Starts a fresh matrix for each part, so the lever does not inherit what drawing the lamp left
// behind, and points segment 8 at the colour list.
void part_matrix(GraphContext* graph, const GfxCommand* colour) {
    mtxstk_translate(0.0f, 0.0f, 0.0f, 0);
    mtxstk_rotate_y(0, kMtxCompose);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_list_append(opaque, gfx_segment(8, colour, kLampColourCommands * sizeof(GfxCommand), GfxShows::list));
}

void lighthouse_draw(Actor* actor, PlayState* play) {
    LighthouseActor* h = lighthouse_of(actor);
    GraphContext* graph = play->state.graph;
    // The two commands are taken from the tail of the opaque list's own arena; when there is no
    // room, nothing is drawn this frame.
    auto* colour = static_cast<GfxCommand*>(
        two_end_arena_alloc_tail(graph_list(graph, kListOpaque), kLampColourCommands * sizeof(GfxCommand)));
    if (colour == nullptr) return;
    uint8_t r = 0, g = 0, b = 0;
    env_room_colour(play, &r, &g, &b);
    // Packs the colour as red, green, blue and a full alpha: 0x10, 0x20, 0x30 gives 0x102030FF.
    colour[0] =
        gfx_command(kGfxPrimColour | 128, uint32_t{r} << 24 | uint32_t{g} << 16 | uint32_t{b} << 8 | 255u, nullptr);
    colour[1] = gfx_command(kGfxEndList, 0, nullptr);
    gfx_setup_opaque(graph);
    gfx_setup_shadow(graph);
    part_matrix(graph, colour);
    const Vec3f origin{};
    m_actor_lights_opaque(&origin, play);
    if (h->lamp.anime.skeleton != nullptr)
        keyframe_draw_skeleton(play, &h->lamp.anime, h->lamp.matrices[play->frame_counter & 1], &lamp_before_joint,
                               nullptr, h);
    part_matrix(graph, colour);
    if (h->lever.anime.skeleton != nullptr)
        keyframe_draw_skeleton(play, &h->lever.anime, h->lever.matrices[play->frame_counter & 1], nullptr, nullptr, h);
}

} // namespace

const ActorProfile lighthouse_lamp_profile = {
    kLighthouseLampProfile, kPartObjects,     0x20000030u,      0,      3, sizeof(LighthouseActor), &lighthouse_ct,
    &lighthouse_dt,         &lighthouse_move, &lighthouse_draw, nullptr};

int32_t lighthouse_lamp_mode(void) {
    const RtcDateTime& now = game_clock().now;
    if (now.hour >= 5 && now.hour <= 17) return 0;
    // A night belongs to the evening's date.
    RtcDateTime evening = now;
    // Six hours back moves the small hours to the day before: 02:00 on the 10th becomes 20:00 on
    // the 9th, while 18:00 becomes 12:00 on the same date.
    rtc_sub_hours(&evening, 6);
    return lighthouse_week_status(&evening) == 1 ? 2 : 1;
}

// A circle around (180, 100) combined with a facing strictly between 0x4000 and 0x8000. The
// standing point kSwitchStand is about 18 from the centre, well inside. The range does not wrap,
// so plain comparisons of the unsigned angle are enough.
bool lighthouse_in_switch_zone(const Vec3f* p, uint16_t facing) {
    const float dx = p->x - 180.0f, dz = p->z - 100.0f;
    return std::sqrt(dx * dx + dz * dz) < 33.5684f && facing > kSwitchFacing - 0x2000 &&
           facing < kSwitchFacing + 0x2000;
}

void lighthouse_lamp_step(LighthouseActor* h, PlayState* play, float f) {
    LighthouseLamp& l = h->lamp;
    if (l.lit) {
        // The start-up gives two kicks that die away: 0.065 at time 0 and 0.05525 when the timer
        // crosses 30. Testing t and t + f makes the second kick come once for any step size; with
        // f = 2 it falls at t = 28.
        if (l.start_timer < 48.0f) {
            const float t = l.start_timer;
            if (t <= 0.0f)
                l.speed = 0.065f;
            else if (t < 30.0f && t + f >= 30.0f)
                l.speed = 0.85f * 0.065f;
            else
                math_ease_f32(&l.speed, 0.0f, 0.09f, 0.09f * 0.065f, 0.00001f);
            l.start_timer = t + f < 48.0f ? t + f : 48.0f;
        } else {
            // After the kicks the speed climbs steadily to the 0.5 limit below, about 143 units of
            // f from standstill.
            l.speed += f * 0.0035f;
        }
    } else if (l.rundown == 0) {
        // First phase of the run-down: from 0.5 it takes about 400 units of f to fall below 0.1. A
        // lamp stopped while still slow leaves this phase after one step.
        l.speed -= f * 0.001f;
        if (l.speed < 0.1f) l.rundown = 1;
    } else if (l.rundown == 1) {
        // The second phase swings the speed back up to 0.17 before the final slowing; the
        // tolerance ends the easing, and the speed is then set exactly.
        math_ease_f32(&l.speed, 0.17f, 0.4f, 1.0f, 0.001f);
        if (std::fabs(l.speed - 0.17f) <= 0.001f) {
            l.rundown = 2;
            l.range[0] = 100.0f;
            l.range[1] = 1.0f;
            l.rundown_timer = 49.0f;
            l.speed = 0.17f;
        }
    } else {
        math_ease_f32(&l.speed, 0.0f, 0.4f, 1.0f, 0.001f);
        // Phase 2 is also the resting state of a dark lamp. The timer test makes the lever go back
        // once, 49 units of f after the phase began, and not on every later step.
        if (l.rundown_timer > 0.0f) {
            l.rundown_timer -= f;
            if (l.rundown_timer <= 0.0f) {
                l.rundown_timer = 0.0f;
                h->lever.on = 0;
                lever_animate(h->lever, lighthouse_models.lever_off, 0.5f);
                if (can_play(h->lever.anime)) keyframe_play(&h->lever.anime);
            }
        }
    }
    if (l.speed < 0.0f) l.speed = 0.0f;
    if (l.speed > 0.5f) l.speed = 0.5f;
    (void)play;
}

void lighthouse_lamp_data_tables(void) {
    // The type string follows the member order of LighthouseModels; a changed or moved member
    // needs the same change here.
    data_type<LighthouseModels>(
        "LighthouseModels",
        "ref:Skeleton ref:KeyAnimation ref:GfxCommand ref:Skeleton ref:KeyAnimation ref:KeyAnimation");
    // The pole turns by its animation in the lamp's joints, the lever by either of its own.
    data_type_check("LighthouseModels", [](const void* record, std::string& reason) {
        const auto& m = *static_cast<const LighthouseModels*>(record);
        return keyframe_data_pair(m.pole, m.turning, kLampJoints, reason) &&
               keyframe_data_pair(m.lever, m.lever_on, kSwitchJoints, reason) &&
               keyframe_data_pair(m.lever, m.lever_off, kSwitchJoints, reason);
    });
    data_table("lighthouse_models", "LighthouseModels", lighthouse_models);
}
