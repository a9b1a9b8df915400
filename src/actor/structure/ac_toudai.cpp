/*
 * Runs the lighthouse: the turning lamp head, its beam and the door on the -z side. Each move
 * plays the animation, then handles either the scene change or the current action and the door
 * test, and ends by working out the beam from lamp and current_frame. The actions go from start to
 * dark, then round through lit and going dark back to dark. While drawing, the beam joint is left
 * out of the normal pass, and the after-joint callback puts it into the late list.
 */
#include "actor/structure/ac_toudai.h"

#include "assets/data_file.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_demo_player.h"
#include "game/m_lib.h"
#include "game/m_lighthouse.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr SceneExit kLighthouseInterior = {kLighthouseInteriorScene, 0, 0, 0, 120, 0, 100, 0, 1, {}};
// Every unit of the 2 x 2 footprint raised by 16, flag clear.
constexpr uint8_t kLighthouseHeights[7] = {100, 16, 16, 16, 16, 16, 0};
constexpr StructureOffset kLighthouseUnits[] = {{-40.0f, -40.0f}, {0.0f, -40.0f}, {-40.0f, 0.0f}, {0.0f, 0.0f}};
constexpr int32_t kLighthouseUnitLines[] = {184, 188, 184, 188};
// The two units in front of the door.
constexpr StructureOffset kLighthouseFront[] = {{-40.0f, -80.0f}, {0.0f, -80.0f}};
constexpr int32_t kBeamJoint = 4;
// 1 - sqrt (0.7) and 1 - sqrt (0.9).
constexpr float kBeamFade = 0.16333997f, kBeamRise = 0.051316738f;

LighthouseActor* lighthouse(Actor* actor) { return reinterpret_cast<LighthouseActor*>(actor); }

void lighthouse_start(StructureActor* s, PlayState* play);
void lighthouse_dark(StructureActor* s, PlayState* play);
void lighthouse_lit(StructureActor* s, PlayState* play);
void lighthouse_going_dark(StructureActor* s, PlayState* play);

// Indexed by the action number, so the order has to match the kLighthouse action constants.
constexpr StructureActionProc kLighthouseActions[] = {&lighthouse_start, &lighthouse_dark, &lighthouse_lit,
                                                      &lighthouse_going_dark};

// Only the start sets the animation: the lamp head at rest on frame 51 of a repeating turn.
void lighthouse_set_action(StructureActor* s, int32_t index) {
    if (index == kLighthouseStart) {
        const StructureModels* models = structure_models_of(s);
        const KeyAnimation* animation = models != nullptr ? models->animation[s->season == 3 ? 1 : 0][0] : nullptr;
        SkeletonAnime& anime = s->anime;
        if (animation != nullptr) {
            keyframe_set_animation_full(&anime, anime.skeleton, animation, 1.0f, 100.0f, kLighthouseRestFrame, 0.0f,
                                        0.0f, 1, nullptr);
        } else {
            // With no animation the frame counter still gets the same range and rest frame, so the
            // actions that set its speed and wait for a frame go on working.
            anime.animation = nullptr;
            keyframe_frame_set(&anime.frame, 1.0f, 100.0f, 100.0f, kLighthouseRestFrame, 0.0f, 1);
        }
    }
    s->action_proc = kLighthouseActions[index];
    s->action = index;
}

LighthouseActor* lamp_of(StructureActor* s) { return reinterpret_cast<LighthouseActor*>(s); }

// Lasts for one move, so the lamp can light on the second move at the earliest.
void lighthouse_start(StructureActor* s, PlayState*) { lighthouse_set_action(s, kLighthouseDark); }

void lighthouse_dark(StructureActor* s, PlayState*) {
    if (lighthouse_is_lit() && structure_is_night()) {
        // Sets the head turning from its rest frame at half a frame per step; lamp then tells
        // lighthouse_beam_update to build up the beam.
        s->anime.frame.speed = 0.5f;
        lamp_of(s)->lamp = 1;
        lighthouse_set_action(s, kLighthouseLit);
    }
}

void lighthouse_lit(StructureActor* s, PlayState*) {
    // Leaves speed and lamp alone: the head goes on turning and shining until
    // lighthouse_going_dark catches it at the rest frame.
    if (!lighthouse_is_lit() || !structure_is_night()) lighthouse_set_action(s, kLighthouseGoingDark);
}

void lighthouse_going_dark(StructureActor* s, PlayState*) {
    // Stopping just at the rest frame means the next lighting starts from the same position.
    // Should the lamp be wanted again meanwhile, it still goes dark first and is lit from there.
    if (keyframe_frame_passed(&s->anime.frame, kLighthouseRestFrame)) {
        s->anime.frame.speed = 0.0f;
        lamp_of(s)->lamp = 0;
        lighthouse_set_action(s, kLighthouseDark);
    }
}

void fade_beam(LighthouseActor* l) {
    math_ease_f32(&l->beam_blue, 0.0f, kBeamFade, 50.0f, 0.5f);
    math_ease_f32(&l->beam_alpha, 0.0f, kBeamFade, 50.0f, 0.5f);
}

// A palette of the file's: its record bounds what the file's lists read of it.
void set_segment8(TwoEndArena* list, const void* palette) {
    if (palette != nullptr) gfx_list_append(list, gfx_segment(8, palette, data_file_bytes_at(palette), GfxShows::data));
}

const void* lighthouse_palette() {
    structure_service_table* table = service_table_pointers().structure;
    return table != nullptr ? table->model_of(kLighthousePalette) : nullptr;
}

int32_t lighthouse_before_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void*,
                                RotAngles*, Vec3f*) {
    // With its list removed the joint draws nothing here, but its matrix is still set up for the
    // after-joint callback.
    if (joint == kBeamJoint) *list = nullptr;
    return 1;
}

int32_t lighthouse_after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                               RotAngles*, Vec3f*) {
    auto* l = static_cast<LighthouseActor*>(arg);
    // An alpha below 1 would come out as 0, so the beam is skipped before anything is allocated.
    if (joint != kBeamJoint || static_cast<int32_t>(l->beam_alpha) == 0) return 1;
    GraphContext* graph = play->state.graph;
    // Taken inside the callback, while the beam joint's transform is on top of the matrix stack.
    Q64Mtx* matrix = mtxstk_alloc_fixed(graph);
    if (matrix == nullptr) return 1;
    gfx_setup_late(graph);
    TwoEndArena* late = graph_list(graph, kListLate);
    // lighthouse_draw sets segment 8 in the opaque and translucent lists, so the late list needs
    // the palette set for itself.
    set_segment8(late, lighthouse_palette());
    gfx_list_append(late, kGfxPipeSync, 0, nullptr);
    const uint8_t level = lighthouse_beam_byte(l->beam_level);
    // The smaller value wins, so the beam fades in when the lamp is lit: frame 51 sets beam_alpha
    // to 240 at once, but with beam_level at 60 the alpha drawn is 60.
    const uint8_t alpha = lighthouse_beam_byte(std::fmin(l->beam_alpha, l->beam_level));
    gfx_list_append(late, kGfxPrimColour | level, structure_rgba(255, 255, lighthouse_beam_byte(l->beam_blue), alpha),
                    nullptr);
    gfx_list_append(late, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    const StructureModels* models = structure_models_of(&l->structure);
    const GfxCommand* beam = models != nullptr ? models->light_list[l->structure.season == 3 ? 1 : 0] : nullptr;
    if (beam != nullptr) gfx_list_append(late, kGfxCallList, gfx_addr32(beam), beam);
    return 1;
}

} // namespace

const ActorProfile lighthouse_profile = {
    kLighthouseProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kLighthouseItem),
    3,
    kLighthouseInstanceBytes,
    &lighthouse_ct,
    &lighthouse_dt,
    &lighthouse_first_move,
    &lighthouse_draw,
    nullptr,
};

bool lighthouse_door_test(const StructureActor* s, PlayState* play) {
    const Actor* player = structure_player(play);
    if (player == nullptr) return false;
    const Vec3f& at = s->actor.world.pos;
    const float dz = player->world.pos.z - at.z;
    const int32_t facing = player->shape_angle.y;
    // The player has to be less than 20 to either side, up to 65 out on the -z side and facing +z
    // within 45 degrees. Here the range lies around 0, so the signed angle serves as it is.
    return std::fabs(player->world.pos.x - at.x) < 20.0f && dz > -65.0f && dz < 0.0f && facing >= -8191 &&
           facing <= 8191;
}

// The beam values are stepped and can leave 0-255, and converting such a float straight to a byte
// is undefined in C++. Fractions are cut off: 239.9 gives 239.
uint8_t lighthouse_beam_byte(float value) {
    if (value <= 0.0f) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<uint8_t>(value);
}

// The beam is brightest at frame 51 and changes with the distance e from it, at a rate that
// depends on the band e falls in.
void lighthouse_beam_update(LighthouseActor* l) {
    float target = 0.0f;
    if (l->lamp == 0) {
        fade_beam(l);
    } else {
        const int32_t c = l->structure.current_frame - 51;
        // Before frame 51 the values rise, after it they fall. At frame 46 a step of 1 adds 4.5 to
        // blue and 7 to alpha; at frame 56 it takes the same away.
        const float sign = c < 0 ? 1.0f : -1.0f;
        const int32_t e = std::abs(c);
        const float step = sign * math_frame_factor();
        if (e == 0) {
            // Fixed values once per turn, so whatever error the steps have gathered does not carry
            // over into the next one.
            l->beam_blue = 220.0f;
            l->beam_alpha = 240.0f;
        } else if (e <= 9) {
            l->beam_blue += 4.5f * step;
            l->beam_alpha += 7.0f * step;
        } else if (e <= 29) {
            l->beam_blue += 1.25f * step;
            l->beam_alpha += 2.25f * step;
        } else if (e <= 39) {
            l->beam_blue += 4.0f * step;
            l->beam_alpha += 0.5f * step;
        } else {
            // Reached at frames 1-11 and 91-100, where the beam fades just as it does with the
            // lamp off.
            fade_beam(l);
        }
        target = 255.0f;
    }
    math_ease_f32(&l->beam_level, target, kBeamRise, 50.0f, 0.5f);
}

void lighthouse_ct(Actor* actor, PlayState*) {
    StructureActor* s = &lighthouse(actor)->structure;
    structure_ct_skeleton(s);
    const Vec3f& home = s->actor.home.pos;
    for (int32_t i = 0; i < 4; i++) {
        const Vec3f at{home.x + kLighthouseUnits[i].x, home.y, home.z + kLighthouseUnits[i].z};
        m_collision_bg_set_unit_heights(&at, kLighthouseHeights, "ac_toudai_move", kLighthouseUnitLines[i]);
    }
    // Marks the two units before the door as entrance; lighthouse_dt clears them with the same
    // offsets, so both loops have to change together.
    for (const StructureOffset& front : kLighthouseFront)
        tent_entrance_unit_at(Vec3f{home.x + front.x, home.y, home.z + front.z}, 1);
    // Sets up the animation and its frame counter, so it has to come before the first
    // keyframe_play.
    lighthouse_set_action(s, kLighthouseStart);
    s->anime_result = keyframe_play(&s->anime);
    // The footprint's units lie at -40 and 0, so its middle is 20 back from home on both axes.
    // lighthouse_dt shifts by the opposite amount.
    structure_shift(s, -20.0f, -20.0f);
}

void lighthouse_dt(Actor* actor, PlayState*) {
    StructureActor* s = &lighthouse(actor)->structure;
    const Vec3f& home = s->actor.home.pos;
    for (const StructureOffset& front : kLighthouseFront)
        tent_entrance_unit_at(Vec3f{home.x + front.x, home.y, home.z + front.z}, 0);
    keyframe_skeleton_dt(&s->anime);
    structure_shift(s, 20.0f, 20.0f);
}

void lighthouse_first_move(Actor* actor, PlayState* play) {
    structure_first_move(&lighthouse(actor)->structure, play, kLighthouseMarker, &lighthouse_move);
}

void lighthouse_move(Actor* actor, PlayState* play) {
    LighthouseActor* l = lighthouse(actor);
    StructureActor* s = &l->structure;
    // Played before the action runs, so lighthouse_going_dark sees the rest frame in the very step
    // that passes it.
    s->anime_result = keyframe_play(&s->anime);
    s->current_frame = static_cast<int32_t>(s->anime.frame.current);
    const Vec3f& at = s->actor.world.pos;
    // While the player is going in, the actions stand still and the lamp keeps its state; the beam
    // is still updated below.
    if (demo_player_get_door_actor(play) == actor) {
        if (play->transition_state == 0) {
            // The return point is 70 out, beyond the 65 the door test reaches, so a player coming
            // out does not set it off again.
            structure_fill_return_exit(s, play, 4, 3, structure_ground_point(at.x, at.z - 70.0f));
            bgm_start_kind1(8552);
        }
        scene_request_change(play, &kLighthouseInterior, 0);
    } else {
        if (s->action_proc != nullptr) s->action_proc(s, play);
        // The door opens just while lighthouse_can_light holds; at other times walking up to it
        // does nothing.
        if (lighthouse_can_light() && lighthouse_door_test(s, play)) {
            const Vec3f door{at.x, at.y, at.z - 60.0f};
            demo_player_lib_request_enter_door(play, &door, 0, 1, actor);
        }
    }
    lighthouse_beam_update(l);
}

void lighthouse_draw(Actor* actor, PlayState* play) {
    LighthouseActor* l = lighthouse(actor);
    StructureActor* s = &l->structure;
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    if (matrices == nullptr) return;
    GraphContext* graph = play->state.graph;
    const void* palette = lighthouse_palette();
    gfx_setup_opaque_prim(graph);
    // Each list has its own segment settings, so the palette goes into both.
    set_segment8(graph_list(graph, kListOpaque), palette);
    gfx_setup_translucent(graph);
    set_segment8(graph_list(graph, kListTranslucent), palette);
    m_actor_lights_opaque(&actor->world.pos, play);
    m_actor_lights_translucent(&actor->world.pos, play);
    // The last argument reaches lighthouse_after_joint as arg and is cast back there, so it has to
    // be the LighthouseActor.
    keyframe_draw_skeleton(play, &s->anime, matrices, &lighthouse_before_joint, &lighthouse_after_joint, l);
    structure_draw_shadow(s, play, 1);
}
