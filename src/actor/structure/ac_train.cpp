/*
 * Moves and draws a train of an engine and a car, and the door and the window view that belong to
 * it. The engine copies phase, position and speed from train_record, lets drawn_x trail its
 * position through train_slack, and the car trails drawn_x in the same way and takes over the
 * engine's action. The two find each other through partner pointers, set by train_link and cleared
 * by whichever is destroyed first. The window is separate: its move eases light levels from the
 * clock, while its draw also steps the layer scroll through four states.
 */
#include "actor/structure/ac_train.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "effect/ef_service.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_collision_bg.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/m_train.h"
#include "game/play.h"
#include "game/texanim.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cmath>

namespace {

// Distance at rest from one part to the next along x, used both for the engine's trailing part and
// for the car behind it.
constexpr float kRearGap = 125.0f;
constexpr int16_t kEnginePalette = 57, kCarPalette = 58;
constexpr int32_t kSmokeEffect = 35, kSteamEffect = 63;
constexpr Vec3f kPlatformUnit = {2180.0f, 0.0f, 820.0f};
constexpr int32_t kRideScenes[] = {15, 49};

// Engine and car share one struct, so this cast serves both; fields such as the ride requests are
// used on the car alone.
TrainActor* train(Actor* actor) { return reinterpret_cast<TrainActor*>(actor); }
bool is_train(const Actor* a, int16_t profile) { return a != nullptr && a->profile_id == profile; }

bool demo_plays() { return event_get_demo_play_no() != 0; }
bool demo_playback_1() { return event_get_demo_play_no() == 1; }

// Per car state: the animation group and the speed.
int32_t car_group(int32_t state) { return state == 5 || state == 6 ? 1 : 0; }
float car_speed(int32_t state) { return state == 4 || state == 6 ? 0.5f : 0.0f; }
float car_end(int32_t group) { return group == 1 ? 32.0f : 24.0f; }

void effect(int32_t type, const Vec3f& at, int16_t angle, PlayState* play, Actor* actor) {
    if (effect_service_table* effects = service_table_pointers().effect_service)
        effects->make(type, &at, 1, angle, play, actor->name_id, 0, 0);
}

// Smoke every 12 / speed steps (12 below speed 1) and the steam puffs at the wheel frames.
void engine_smoke(TrainActor* t, PlayState* play, int32_t frame, bool frame_changed) {
    // The absolute speed lets a train rolling backwards smoke as well. Below the still threshold
    // the function returns with the counter kept, so smoke resumes where it left off.
    const float speed = std::fabs(t->speed);
    if (speed < kTrainSpeedStill) return;
    const Vec3f& at = t->s.actor.world.pos;
    const float interval = speed < 1.0f ? 12.0f : 12.0f / speed;
    // The interval is cut to a whole number: speed 4 smokes every 3 steps, speed 5 every 2 (from
    // 2.4). The counter also restarts during a demo, which just holds back the smoke.
    if (++t->s.work[0] >= static_cast<int32_t>(interval)) {
        t->s.work[0] = 0;
        if (!demo_plays()) effect(kSmokeEffect, {at.x + 36.0f, at.y + 110.0f, at.z}, 0, play, &t->s.actor);
    }
    // The wheel animation advances by at most half a frame at a time, so one whole frame can last
    // several moves; without this test it would puff on each of them.
    if (!frame_changed) return;
    // Two spans of four whole frames, so a forward turn gives up to four puffs from each of two
    // places.
    if (frame >= 2 && frame <= 5) {
        effect(kSteamEffect, {at.x + 15.0f, at.y + 21.0f, at.z + 42.0f}, static_cast<int16_t>(0xD000), play,
               &t->s.actor);
        t->s.work[1] = (t->s.work[1] + 1) & 3;
    } else if (frame >= 13 && frame <= 16) {
        effect(kSteamEffect, {at.x + 22.0f, at.y + 21.0f, at.z + 42.0f}, 0x0400, play, &t->s.actor);
        t->s.work[1] = (t->s.work[1] + 1) & 3;
    }
}

Actor* find_conductor(PlayState* play) {
    return play != nullptr ? m_actor_find_name(&play->actors, kTrainConductorId, kPartVillagers) : nullptr;
}

// The conductor in the villager list, made through the villager table while there is none.
Actor* keep_conductor(PlayState* play) {
    if (Actor* conductor = find_conductor(play)) return conductor;
    npc_service_table* npc = service_table_pointers().npc;
    if (npc == nullptr || npc->make_npc == nullptr) return nullptr;
    if (npc->make_npc(play, kTrainConductorId, 0xFF, -1, -1, -1, -1, -1, -1) != 1) return nullptr;
    return find_conductor(play);
}

// Searches the list instead of using the stored pointer, which may be null or out of date.
void delete_conductor(TrainActor* t, PlayState* play) {
    if (Actor* conductor = find_conductor(play)) m_actor_delete_request(conductor);
    t->conductor = nullptr;
}

// The engine requests deletion for the whole train, so the car needs no test of its own for
// leaving.
void delete_train(TrainActor* t, PlayState* play) {
    delete_conductor(t, play);
    if (t->partner != nullptr) m_actor_delete_request(&t->partner->s.actor);
    m_actor_delete_request(&t->s.actor);
}

void engine_leave(TrainActor* t, PlayState* play) {
    // The train stays only while it is near the player's block and its action is not 0; either one
    // failing removes it.
    if (train_near_player_block(play, &t->s.actor.world.pos) && t->s.action != 0) return;
    delete_train(t, play);
}

// The player riding the car: while the first ride request is set the player sits at the car's
// door with the facing the ride began with; with the second only the position follows the car.
void car_carry_player(TrainActor* car, PlayState* play) {
    PlayerActor* player = play != nullptr ? player_lib_player(play) : nullptr;
    const Vec3f& at = car->s.actor.world.pos;
    // Cleared before the player is looked at, so the next ride takes a fresh facing even if no
    // player was there when the last one ended.
    if (car->ride_request[0] == 0) car->ride_angle_kept = 0;
    if (player == nullptr || player->service_table.set_place_override == nullptr) return;
    if (car->ride_request[0] != 0) {
        // The facing is stored once per ride. Reading it anew each frame would let turns made
        // during the ride feed back into the override.
        if (car->ride_angle_kept == 0) {
            car->s.work[2] = player->actor.shape_angle.y;
            car->ride_angle_kept = 1;
        }
        const Vec3f seat{at.x + 60.0f, at.y + 20.0f, at.z + 20.0f};
        const RotAngles angles{0, static_cast<int16_t>(car->s.work[2]), 0};
        player->service_table.set_place_override(play, &seat, &angles, 0x2E);
    } else if (car->ride_request[1] != 0) {
        // This seat passes no angles, so the player's facing is not overridden.
        const Vec3f seat{at.x + 2.0f, at.y + 16.0f, at.z + 20.0f};
        player->service_table.set_place_override(play, &seat, nullptr, 0x0E);
    }
}

// Changes one fixed ground unit: attribute 7 in state 5 and 32 in state 6. Other states leave the
// last value in place, and so does a set event_player_flag_b. It reads the action, so the new
// state must be stored before the call.
void car_platform_attr(const TrainActor* car) {
    const int32_t state = car->s.action;
    if ((state != 5 && state != 6) || event_player_flag_b()) return;
    m_collision_bg_set_attr_at(&kPlatformUnit, state == 5 ? 7u : 32u);
}

void draw_skeleton(StructureActor* s, PlayState* play, int16_t palette) {
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    if (matrices == nullptr) return;
    gfx_setup_opaque(play->state.graph);
    structure_set_palette(play, palette);
    keyframe_draw_skeleton(play, &s->anime, matrices, nullptr, nullptr, s);
}

} // namespace

const ActorProfile train_engine_profile = {
    kTrainEngineProfile,
    kPartStructures,
    0x20000810,
    static_cast<int16_t>(kTrainEngineName),
    3,
    kBuildingInstanceBytes,
    &train_engine_ct,
    &train_engine_dt,
    &train_engine_move,
    &train_engine_draw,
    nullptr,
};
const ActorProfile train_car_profile = {
    kTrainCarProfile,
    kPartStructures,
    0x20000810,
    static_cast<int16_t>(kTrainCarName),
    3,
    kBuildingInstanceBytes,
    &train_car_ct,
    &train_car_dt,
    &train_car_move,
    &train_car_draw,
    nullptr,
};
// The door's functions cast the actor to TrainDoor, so the instance size given here has to cover
// that struct; the same holds for the window below.
const ActorProfile train_door_profile = {
    kTrainDoorProfile,
    kPartObjects,
    0x30,
    static_cast<int16_t>(kTrainDoorItem),
    11,
    704,
    &train_door_ct,
    &train_door_dt,
    &train_door_move,
    &train_door_draw,
    nullptr,
};
const ActorProfile train_window_profile = {
    kTrainWindowProfile,
    kPartStructures,
    0x30,
    static_cast<int16_t>(kTrainWindowItem),
    41,
    512,
    &train_window_ct,
    &train_window_dt,
    &train_window_move,
    &train_window_draw,
    nullptr,
};

// Last month and day of each term, in calendar order. Row i goes with train_window_palettes[i], so
// the two tables must keep the same order and length.
const uint8_t train_window_terms[15][2] = {{2, 3},   {2, 17}, {2, 24},  {4, 3},   {4, 8},   {7, 22},  {9, 15}, {10, 5},
                                           {10, 23}, {11, 7}, {11, 14}, {11, 28}, {12, 10}, {12, 17}, {12, 31}};
const uint16_t* train_window_palettes[15];
TrainWindowModels train_window_models;

void train_data_tables(void) {
    data_table("train_window_palettes", "ref:u16", train_window_palettes);
    // The layout text has to follow the struct's fields: five list pointers, then the texture
    // animation.
    data_type<TrainWindowModels>("TrainWindowModels", "ref:GfxCommand[5] ref:TexAnimEntry");
    // The window's lists are drawn under the segments its texture animation sets.
    data_type_check("TrainWindowModels", [](const void* record, std::string& reason) {
        const auto& m = *static_cast<const TrainWindowModels*>(record);
        return texanim_lists_call_no_texture(m.texanim, m.lists, reason);
    });
    data_table("train_window_models", "TrainWindowModels", train_window_models);
}

// Links both ways or not at all: a null or an actor of another profile leaves both partners
// untouched.
void train_link(Actor* engine, Actor* car) {
    if (!is_train(engine, kTrainEngineProfile) || !is_train(car, kTrainCarProfile)) return;
    TrainActor* e = train(engine);
    TrainActor* c = train(car);
    e->partner = c;
    c->partner = e;
}

float train_coupler_pull(float speed) { return std::fabs(speed) < kTrainSpeedStill ? -0.23f : speed; }

// Speed given to a follower that has fallen back to its rest point. From a standstill it gets the
// leader's speed plus 0.8, a slower one closes half the difference (1 behind 3 becomes 2), and a
// faster one drops to the leader's speed.
float train_coupler_push(float v, float speed) {
    if (std::fabs(v) < kTrainSpeedStill) return speed + 0.8f;
    if (v < speed) return v + (speed - v) / 2.0f;
    return speed;
}

// Moves a follower at c with velocity v behind a leader at x, leaving 2 units of play in the
// coupling. The distance between them always ends up between 123 and 125.
void train_slack(float* c, float* v, float x, float speed) {
    // With x 1000 the rest point r is 875. A follower reaching 878 is set to 877, one at 876.5
    // coasts there while v fades, and one at 875 or less is set to 875 and given speed by
    // train_coupler_push.
    const float p = *c + *v / 2.0f;
    const float r = x - kRearGap;
    if (p - r > 2.0f) {
        *v = train_coupler_pull(speed);
        *c = r + 2.0f;
    } else if (p - r <= 0.0f) {
        *v = train_coupler_push(*v, speed);
        *c = r;
    } else {
        math_chase_f32(v, 0.0f, 0.0025f);
        *c = p;
    }
}

void train_engine_ct(Actor* actor, PlayState*) {
    TrainActor* t = train(actor);
    structure_ct_skeleton(&t->s);
    const StructureModels* models = structure_models_of(&t->s);
    const KeyAnimation* wheels = models != nullptr ? models->animation[0][0] : nullptr;
    if (wheels != nullptr)
        keyframe_set_animation_full(&t->s.anime, t->s.anime.skeleton, wheels, 1.0f, 25.0f, 1.0f, 0.5f, 0.0f, 1,
                                    nullptr);
    else
        keyframe_frame_set(&t->s.anime.frame, 1.0f, 25.0f, 25.0f, 1.0f, 0.5f, 1);
    t->s.anime_result = keyframe_play(&t->s.anime);
    actor->cull_width = 600.0f;
    actor->shape_angle.y = 0x4000;
    t->s.action = 5;
    // Starts at the rest distance; from 0 the first slack step would have to jump the whole way.
    t->drawn_x = actor->world.pos.x - kRearGap;
}

// The car may outlive the engine, so its partner is cleared here to keep it from following a
// destroyed actor. The 0 written at home happens in the car's destructor too.
void train_engine_dt(Actor* actor, PlayState* play) {
    TrainActor* t = train(actor);
    field_set_item_at_pos(0, &actor->home.pos, 0);
    delete_conductor(t, play);
    if (t->partner != nullptr) t->partner->partner = nullptr;
    keyframe_skeleton_dt(&t->s.anime);
    train_record.car_sound_byte = 0;
}

void train_engine_move(Actor* actor, PlayState* play) {
    TrainActor* t = train(actor);
    // Taken before playing, so that engine_smoke can tell whether the whole frame number changed.
    const int32_t before = static_cast<int32_t>(t->s.anime.frame.current);
    t->s.anime_result = keyframe_play(&t->s.anime);
    const int32_t frame = static_cast<int32_t>(t->s.anime.frame.current);
    // Copied first because engine_leave below and the car's move both read it. Height is not taken
    // from the record.
    t->s.action = train_record.phase;
    actor->world.pos.x = train_record.pos.x;
    actor->world.pos.z = train_record.pos.z;
    t->speed = train_record.speed;
    engine_smoke(t, play, frame, frame != before);
    // In demo 1 the trailing part is fixed at 125 behind, without play in the coupling.
    if (demo_playback_1())
        t->drawn_x = actor->world.pos.x - kRearGap;
    else
        train_slack(&t->drawn_x, &t->velocity, actor->world.pos.x, t->speed);
    // Looked up afresh on each move, so the pointer does not survive the conductor's removal, and
    // then placed relative to the engine's new position.
    t->conductor = keep_conductor(play);
    if (t->conductor != nullptr) {
        const Vec3f& at = actor->world.pos;
        t->conductor->world.pos = {at.x - 40.0f, at.y + 47.0f, at.z + 20.0f};
    }
    // Takes effect at the next play. Speed 1 turns the wheels at 0.25, speed 2 and above at 0.5,
    // and a negative speed turns them backwards.
    t->s.anime.frame.speed = std::min(0.5f, t->speed / 4.0f);
    // Comes last, since it may request deletion of this actor and its partner.
    engine_leave(t, play);
}

void train_engine_draw(Actor* actor, PlayState* play) {
    TrainActor* t = train(actor);
    Q64Mtx* matrices = structure_joint_matrices(play, &t->s.anime);
    if (matrices == nullptr) return;
    gfx_setup_opaque(play->state.graph);
    structure_set_palette(play, kEnginePalette);
    const StructureModels* models = structure_models_of(&t->s);
    const GfxCommand* extra = models != nullptr ? models->model_list[0] : nullptr;
    // The extra model has its own matrix because it sits at drawn_x and not at the engine's
    // position. Push and pop enclose it so the stack is unchanged for the skeleton, and the pop
    // runs even when no matrix could be had.
    if (extra != nullptr) {
        mtxstk_push();
        mtxstk_translate(t->drawn_x, actor->world.pos.y, actor->world.pos.z, 0);
        mtxstk_scale(actor->scale.x, actor->scale.y, actor->scale.z, kMtxCompose);
        Q64Mtx* m = structure_light_matrix(play);
        if (m != nullptr) {
            TwoEndArena* opaque = graph_list(play->state.graph, kListOpaque);
            gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
            gfx_list_append(opaque, kGfxCallList, gfx_addr32(extra), extra);
        }
        mtxstk_pop();
    }
    keyframe_draw_skeleton(play, &t->s.anime, matrices, nullptr, nullptr, t);
}

// Restarts the animation for a new state. In state 6, for example, animation 1 runs from frame 1
// to 32 at speed 0.5, with sound 43 at the start.
void train_car_set_state(TrainActor* car, int32_t state) {
    StructureActor* s = &car->s;
    const int32_t group = car_group(state);
    const float end = car_end(group);
    float current = 1.0f;
    if (state == 4 || state == 6) {
        // light.value serves as a mark for a car that has not moved yet. Such a car, or one in a
        // demo, starts on the last frame without the sound, so it appears with the motion already
        // done.
        if (demo_plays() || car->s.light.value == 1.0f)
            current = end;
        else
            sound_source_se_start(43, &s->actor.world.pos);
    }
    const StructureModels* models = structure_models_of(s);
    const KeyAnimation* animation = models != nullptr ? models->animation[0][group] : nullptr;
    if (animation != nullptr)
        keyframe_set_animation_full(&s->anime, s->anime.skeleton, animation, 1.0f, end, current, car_speed(state), 0.0f,
                                    0, nullptr);
    else
        keyframe_frame_set(&s->anime.frame, 1.0f, end, end, current, car_speed(state), 0);
    s->action = state;
    car_platform_attr(car);
}

void train_car_ct(Actor* actor, PlayState*) {
    TrainActor* t = train(actor);
    structure_ct_skeleton(&t->s);
    // Set to 1 until the end of the first move, so that a state taken over from the engine in that
    // move is shown as finished.
    t->s.light.value = 1.0f;
    train_car_set_state(t, 5);
    t->s.anime_result = keyframe_play(&t->s.anime);
    actor->shape_angle.y = 0x4000;
}

void train_car_dt(Actor* actor, PlayState*) {
    TrainActor* t = train(actor);
    field_set_item_at_pos(0, &actor->home.pos, 0);
    if (t->partner != nullptr) t->partner->partner = nullptr;
    keyframe_skeleton_dt(&t->s.anime);
}

// Without a partner the car stays where it is. The order matters: the position is settled before
// the player is seated on it.
void train_car_move(Actor* actor, PlayState* play) {
    TrainActor* t = train(actor);
    t->s.anime_result = keyframe_play(&t->s.anime);
    const TrainActor* engine = t->partner;
    if (engine != nullptr && !demo_plays())
        train_slack(&actor->world.pos.x, &t->velocity, engine->drawn_x, engine->speed);
    car_carry_player(t, play);
    if (engine != nullptr && engine->s.action != t->s.action) train_car_set_state(t, engine->s.action);
    // Cleared after the state change, which has to see the first-move mark.
    t->s.light.value = 0.0f;
}

void train_car_draw(Actor* actor, PlayState* play) { draw_skeleton(&train(actor)->s, play, kCarPalette); }

void train_door_ct(Actor* actor, PlayState*) {
    TrainDoor* d = reinterpret_cast<TrainDoor*>(actor);
    structure_ct_skeleton(&d->s);
    // Set before the animation is looked up, so the door has a valid range of 1 to 51 and stands
    // still at frame 1 even if the model is missing.
    keyframe_frame_set(&d->s.anime.frame, 1.0f, 51.0f, 51.0f, 1.0f, 0.0f, 0);
    const StructureModels* models = structure_models_of(&d->s);
    const KeyAnimation* door = models != nullptr ? models->animation[0][0] : nullptr;
    if (door != nullptr)
        keyframe_set_animation_full(&d->s.anime, d->s.anime.skeleton, door, 1.0f, 51.0f, 1.0f, 0.0f, 0.0f, 0, nullptr);
}

void train_door_dt(Actor* actor, PlayState*) { keyframe_skeleton_dt(&reinterpret_cast<TrainDoor*>(actor)->s.anime); }

void train_door_move(Actor* actor, PlayState*) {
    TrainDoor* d = reinterpret_cast<TrainDoor*>(actor);
    FrameControl& f = d->s.anime.frame;
    // The request is used up at once. One that arrives while the door is moving sets the same
    // speed again and does not restart it.
    if (d->open_request == 1) {
        d->open_request = 0;
        f.speed = 0.5f;
    }
    d->s.anime_result = keyframe_play(&d->s.anime);
    if (keyframe_frame_passed(&f, 2.0f)) sound_source_se_start(1042, &actor->world.pos);
    if (keyframe_frame_passed(&f, 27.0f)) sound_source_se_start(1043, &actor->world.pos);
    // Back to frame 1 and stopped, ready for the next request. The speed test leaves a resting
    // door alone.
    if (f.speed != 0.0f && f.current >= f.end) {
        f.current = 1.0f;
        f.speed = 0.0f;
    }
}

void train_door_draw(Actor* actor, PlayState* play) {
    StructureActor* s = &reinterpret_cast<TrainDoor*>(actor)->s;
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    if (matrices == nullptr) return;
    gfx_setup_opaque(play->state.graph);
    keyframe_draw_skeleton(play, &s->anime, matrices, nullptr, nullptr, s);
}

namespace {

// The low 8 bits are a fraction, so a wrap of 0x2000 whole units becomes a mask of 21 bits.
constexpr int32_t kWindowScrollWrap = (0x2000 << 8) - 1;

// Clamped before the cast, since converting a float outside the byte's range is undefined.
uint8_t window_byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }
uint8_t window_byte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// A primitive colour of the window: the colour at a level, with the sky level as its alpha.
void window_colour(TwoEndArena* list, const uint8_t* rgb, uint8_t level, uint8_t alpha) {
    gfx_list_append(list, kGfxPrimColour | level, structure_rgba(rgb[0], rgb[1], rgb[2], alpha), nullptr);
}

// The two layer tiles at the layer positions, as segments 11 and 12 of both lists.
void window_layer_tiles(TrainWindow* w, PlayState* play) {
    GraphContext* graph = play->state.graph;
    for (int i = 0; i < 2; i++) {
        GfxCommand* tile = gfx_tile_size_list(graph, static_cast<int32_t>(w->layer[i]), 0, kWindowLayerTile[i][0],
                                              kWindowLayerTile[i][1]);
        if (tile == nullptr) continue;
        const GfxCommand segment = gfx_segment(11 + static_cast<uint32_t>(i), tile,
                                               kGfxTileSizeListCommands * sizeof(GfxCommand), GfxShows::list);
        for (GraphList l : {kListOpaque, kListTranslucent}) gfx_list_append(graph_list(graph, l), segment);
    }
}

// This state and the next each last one draw with the layers still at their starting place; then
// the scroll begins.
void window_start(TrainWindow* w, PlayState* play) {
    w->state = kWindowWait;
    window_layer_tiles(w, play);
}

void window_wait(TrainWindow* w, PlayState* play) {
    w->state = kWindowScrollIn;
    window_layer_tiles(w, play);
}

void window_scroll_in(TrainWindow* w, PlayState* play) {
    // Going from 0 to 1000 by 15 takes 67 draws. Both layers start equal and move alike, so
    // testing the first is enough.
    for (float& layer : w->layer) layer = std::min(1000.0f, layer + 15.0f);
    if (w->layer[0] >= 1000.0f) w->state = kWindowRunning;
    window_layer_tiles(w, play);
}

void window_running(TrainWindow* w, PlayState* play) { window_layer_tiles(w, play); }

} // namespace

const TrainWindowStateProc train_window_states[kWindowStates] = {&window_start, &window_wait, &window_scroll_in,
                                                                 &window_running};

// Finds the first row that is not before the date: 10 February passes row 0 (2/3) and stops at row
// 1 (2/17), and all of March falls to row 3 (4/3). The last row is 31 December, so the final
// return is just a fallback.
int32_t train_window_term_index(int32_t month, int32_t day) {
    for (int32_t i = 0; i < 15; i++) {
        const int32_t m = train_window_terms[i][0], d = train_window_terms[i][1];
        if (month < m || (month == m && day <= d)) return i;
    }
    return 14;
}

// Takes seconds of the day. The level is 100 at midnight, 0 at 4:00, 255 at noon and 0 at 20:00,
// then climbs back to 100, so it has no jump at midnight. At 6:00 it is 63.75. The tests run from
// late to early after the first, so the noon test relies on evening being dealt with.
float train_window_sky_level(int32_t t) {
    if (t < 14400) return (1.0f - (static_cast<float>(t) / 28800.0f + 0.5f)) * 200.0f;
    if (t > 71999) return static_cast<float>(t - 72000) / 28800.0f * 200.0f;
    if (t > 43199) return (1.0f - static_cast<float>(t - 43200) / 28800.0f) * 255.0f;
    return static_cast<float>(t - 14400) / 28800.0f * 255.0f;
}

void train_window_ct(Actor* actor, PlayState* play) {
    TrainWindow* w = reinterpret_cast<TrainWindow*>(actor);
    // In these two scenes the layers scroll in from 0 and the sky eases slowly; elsewhere the view
    // starts in its final place.
    const bool arriving = play->scene == kRideScenes[0] || play->scene == kRideScenes[1];
    const float layer = arriving ? 0.0f : 1000.0f;
    w->layer[0] = w->layer[1] = layer;
    w->fraction = arriving ? 0.07f : 1.0f;
    w->state = arriving ? kWindowStart : kWindowRunning;
    const RtcDateTime& now = game_clock().now;
    // Chosen once, so a date change while the window exists keeps the palette.
    w->term = train_window_term_index(now.month, now.day);
    w->scroll = 500 * 256;
    w->sky_level = 254.0f;
    w->sun = 0.0f;
}

void train_window_dt(Actor*, PlayState*) {}

void train_window_move(Actor* actor, PlayState*) {
    TrainWindow* w = reinterpret_cast<TrainWindow*>(actor);
    // The tiles take 13 bits of the counter: it wraps above them.
    w->scroll = (w->scroll + static_cast<int32_t>(5.0f * 256.0f * math_frame_factor())) & kWindowScrollWrap;
    const int32_t t = game_clock().day_seconds;
    math_ease_f32(&w->sky_level, train_window_sky_level(t), w->fraction, 50.0f, 0.0f);
    // Rises from 0 at 4:00 to 160 at noon and falls to 0 at 20:00; 8:00 gives 80. Outside those
    // hours it stays 0.
    float sun = 0.0f;
    if (t >= 4 * 3600 && t < 20 * 3600)
        sun = t < 12 * 3600 ? 160.0f * static_cast<float>(t - 4 * 3600) / 28800.0f
                            : 160.0f * static_cast<float>(20 * 3600 - t) / 28800.0f;
    math_ease_f32(&w->sun, sun, 0.3f, 160.0f, 0.0f);
}

void train_window_draw(Actor* actor, PlayState* play) {
    TrainWindow* w = reinterpret_cast<TrainWindow*>(actor);
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    // The view is drawn from the scene's origin, not the actor's place.
    mtxstk_scale(0.05f, 0.05f, 0.05f, 0);
    Q64Mtx* m = structure_light_matrix(play);
    // Returning here also skips the state call below, so the layer scroll waits for a draw that
    // has a matrix.
    if (m == nullptr) return;
    for (TwoEndArena* list : {opaque, translucent}) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_setup_opaque(graph);
    gfx_setup_translucent(graph);
    if (w->state >= 0 && w->state < kWindowStates) train_window_states[w->state](w, play);

    const uint8_t* ambient = play->lights.ambient;
    const uint8_t alpha = window_byte(w->sky_level);
    for (TwoEndArena* list : {opaque, translucent}) window_colour(list, ambient, kWindowLevelBase, alpha);
    if (const uint16_t* palette = train_window_palettes[w->term]) {
        const GfxCommand segment = gfx_segment(10, palette, data_file_bytes_at(palette), GfxShows::data);
        for (TwoEndArena* list : {opaque, translucent}) gfx_list_append(list, segment);
    }
    if (train_window_models.texanim != nullptr) texanim_set_segments(play, train_window_models.texanim);
    const GfxCommand* const* lists = train_window_models.lists;
    // The primitive colour stays in force down a list, so it is set again before each call to give
    // that model its own level.
    window_colour(opaque, ambient, kWindowLevelList3, alpha);
    gfx_list_call(opaque, lists[2]);
    window_colour(opaque, ambient, kWindowLevelList4, alpha);
    gfx_list_call(opaque, lists[3]);
    window_colour(translucent, ambient, kWindowLevelList1, alpha);
    gfx_list_call(translucent, lists[0]);
    // The fraction is dropped for the tile position, leaving 0 to 8191. Segment 8 is set after the
    // first translucent list, so it applies to the two that follow.
    if (GfxCommand* tile =
            gfx_tile_size_list(graph, w->scroll >> 8, 0, kWindowScrollTileWidth, kWindowScrollTileHeight))
        gfx_list_append(translucent,
                        gfx_segment(8, tile, kGfxTileSizeListCommands * sizeof(GfxCommand), GfxShows::list));
    // List 2 in the environment's ambient colour shifted, each channel kept to 0-255.
    uint8_t shifted[3];
    // The sum is made as an int and then clamped, so a negative offset cannot wrap a dark channel
    // round to a bright one.
    for (int i = 0; i < 3; i++) shifted[i] = window_byte(play->env.current.ambient[i] + kWindowList2Offset[i]);
    window_colour(translucent, shifted, kWindowLevelList2, alpha);
    gfx_list_call(translucent, lists[1]);
    // The last list takes the sun value as its level, so it follows the daylight curve from
    // train_window_move.
    window_colour(translucent, ambient, window_byte(w->sun), alpha);
    gfx_list_call(translucent, lists[4]);
}
