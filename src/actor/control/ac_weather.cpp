/*
 * Runs the outdoor weather: it picks a kind and level, keeps a fixed pool of particles and drives
 * the rain sound, thunder and lightning. weather_ct publishes a service table for outside
 * requests; weather_move then makes, moves and ages particles and brings level and kind towards
 * their targets. A requested change of kind waits until the level is 0 and the pool is empty,
 * because weather_draw uses one set of procedures for all live particles. In rooms there is no
 * pool, so only state and sound go on. Sound requests are queued and go out together.
 */
#include "actor/control/ac_weather.h"

#include "assets/data_tables.h"
#include "console/widescreen/widescreen.h"
#include "effect/ef_service.h"
#include "game/camera_field.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/keyframe.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_event.h"
#include "game/m_field_near.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/m_weather.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "port/core/globals.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <cstring>

static_assert(sizeof(WeatherActor) <= kWeatherActorBytes);

const ActorProfile weather_profile = {
    kWeatherProfile, kPartControllers, 0x20000030,    0,       3, kWeatherActorBytes, &weather_ct,
    &weather_dt,     &weather_move,    &weather_draw, nullptr,
};

namespace {

constexpr int16_t kRain = 1, kSnow = 2, kPetals = 3, kLeaves = 4;
constexpr uint32_t kLightningColour = 0xFFA04646u;
constexpr uint16_t kThunderSound = 0x424;
// kDropLife serves as a start mark and not as a lifetime: rain_move ends a drop once its life has
// gone down by kDropFallFrames, from 1000 to 990. Splashes and flakes run their life down to 0.
constexpr float kDropLife = 1000.0f, kDropFallFrames = 10.0f, kSplashLife = 8.0f, kFlakeLife = 280.0f;

struct TitleDemoWeather {
    int16_t kind, level;
};
// Indexed by demo number minus 1: demo 2 gives rain at level 2, demos 3 and 4 give no weather.
constexpr TitleDemoWeather kTitleDemoWeather[5] = {{kPetals, 1}, {kRain, 2}, {0, 0}, {0, 0}, {kSnow, 1}};

// The frame factor of the running step and whether every spawn-rate test passes (the fill at
// construction runs with factor 1 and forced spawns).
struct WeatherStep {
    float factor;
    bool force_spawn;
};
// The make and move procedures read this shared step, so it has to be set before they run;
// weather_move sets it each frame, and weather_ct swaps it for the first fill and puts it back.
WeatherStep g_step = {1.0f, false};

WeatherActor* of(Actor* a) { return reinterpret_cast<WeatherActor*>(a); }
WeatherActor* current() {
    weather_service_table* t = service_table_pointers().weather_service;
    return t != nullptr ? of(t->owner) : nullptr;
}

bool in_room() { return camera_field_kind() != 0; }
// Blocks whose kind flags hold this bit keep their weather: no decision is taken there.
constexpr uint32_t kNoWeatherDecision = 0x400000;
bool quiet_scene(const PlayState* play) {
    return play != nullptr && (play->scene == 15 || play->scene == 16 || play->scene == 49);
}
bool in_title_demo() { return event_get_demo_play_no() > 0; }
bool is_weather_sound(int16_t s) { return (s >= 7 && s <= 9) || (s >= 18 && s <= 20); }
// The saved byte holds the kind in its high four bits and the level in the low four: 0x13 is kind
// 1, rain, at level 3.
int16_t packed_kind() { return static_cast<int16_t>(common_data.save.weather >> 4); }
int16_t packed_level() { return static_cast<int16_t>(common_data.save.weather & 0xF); }

float player_height(PlayState* play) {
    PlayerActor* p = play != nullptr ? m_player_of(play) : nullptr;
    return p != nullptr ? reinterpret_cast<Actor*>(p)->world.pos.y : 0.0f;
}

// ---- Sound ---------------------------------------------------------------------------------

void queue_stop(WeatherActor* w, int16_t s) {
    // If s is still waiting to be started, the two requests cancel out and nothing is sent;
    // otherwise the stop goes out with the next send_sounds.
    if (w->sound_start == s)
        w->sound_start = 0;
    else
        w->sound_stop = s;
}

// Stops the current rain sound, then queues the one that fits kind, level and cover, so a call
// with nothing changed restarts the same sound. Uncovered rain at levels 1 to 3 gives sounds 7 to
// 9, and under a held item's cover 18 to 20: level 2 is 8 or 19. While suspend_state is not 0 it
// leaves the sound alone.
void sound_rule(WeatherActor* w, PlayState* play, int16_t kind, int16_t level) {
    if (w->suspend_state != 0) return;
    if (is_weather_sound(w->sound)) {
        queue_stop(w, w->sound);
        w->sound = kWeatherSoundNone;
    }
    if (in_title_demo() || quiet_scene(play)) return;
    if (kind != kRain || w->sound != kWeatherSoundNone || level < 1 || level > 3) return;
    const int16_t s = static_cast<int16_t>((player_lib_held_item_cover(play) != 0 ? 17 : 6) + level);
    w->sound_start = s;
    w->sound = s;
}

// The stop goes first, since both requests may name the same sound and the reverse order would end
// the one just started. In mode 1 the queued requests are dropped unsent.
void send_sounds(WeatherActor* w) {
    if (w->mode != 1) {
        if (w->sound_stop != 0) sound_sub_music_stop(static_cast<uint16_t>(w->sound_stop));
        if (w->sound_start != 0) sound_sub_music_start(static_cast<uint16_t>(w->sound_start));
    }
    w->sound_stop = 0;
    w->sound_start = 0;
}

// ---- Particles -----------------------------------------------------------------------------

int32_t live_particles(const WeatherActor* w) {
    if (w->pool == nullptr) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < kWeatherParticles; i++) n += w->pool[i].in_use != 0 ? 1 : 0;
    return n;
}

int32_t svc_free_particle(Actor* actor) {
    const WeatherActor* w = of(actor);
    if (w->pool == nullptr) return -1;
    for (int32_t i = 0; i < kWeatherParticles; i++)
        if (w->pool[i].in_use == 0) return i;
    return -1;
}

void svc_end_particle(Actor* actor, int32_t index) {
    WeatherActor* w = of(actor);
    if (w->pool != nullptr && index >= 0 && index < kWeatherParticles) w->pool[index].in_use = 0;
}

// Refuses a slot that is in use. Where null is passed, position or velocity stays as the slot's
// last user left it; values and variant are not cleared here but in new_particle.
WeatherParticle* svc_start_particle(int32_t kind, float life, const Vec3f* position, const Vec3f* velocity,
                                    Actor* actor, int32_t index) {
    WeatherActor* w = of(actor);
    if (w->pool == nullptr || index < 0 || index >= kWeatherParticles) return nullptr;
    WeatherParticle* p = &w->pool[index];
    if (p->in_use != 0) return nullptr;
    p->in_use = 1;
    p->kind = static_cast<uint8_t>(kind);
    p->index = static_cast<uint8_t>(index);
    p->life = life;
    if (position != nullptr) p->position = *position;
    if (velocity != nullptr) p->velocity = *velocity;
    return p;
}

// The position keeps the slot's old contents: callers have to set it, and rain_move relies on this
// when a splash lands in its own drop's slot.
WeatherParticle* new_particle(WeatherActor* w, int32_t kind, float life) {
    const int32_t i = svc_free_particle(&w->actor);
    if (i < 0) return nullptr;
    WeatherParticle* p = svc_start_particle(kind, life, nullptr, nullptr, &w->actor, i);
    if (p == nullptr) return nullptr;
    p->variant = 0;
    std::memset(p->values, 0, sizeof p->values);
    p->velocity = {0.0f, 0.0f, 0.0f};
    return p;
}

// The spawn-rate test: one particle per `period` frame steps, keeping the remainder.
bool spawn_due(WeatherActor* w, float period) {
    if (g_step.force_spawn) return true;
    w->spawn_rate += 1.0f;
    if (w->spawn_rate < period) return false;
    w->spawn_rate -= period;
    return true;
}

float spread(float half) { return (random_float01() * 2.0f - 1.0f) * half; }

// The particles are the game's state: their counts, places and random draws follow the console's
// 4:3 view on every window, so a wider window never changes the game's random sequence.
void rain_make(WeatherActor* w, PlayState* play) {
    int32_t count;
    if (g_step.force_spawn) {
        count = 1;
    } else {
        w->spawn_rate += static_cast<float>(w->level);
        count = static_cast<int32_t>(w->spawn_rate);
        w->spawn_rate -= static_cast<float>(count);
    }
    const Vec3f& C = w->camera_center;
    for (int32_t n = 0; n < count; n++) {
        WeatherParticle* p = new_particle(w, kRain, kDropLife);
        if (p == nullptr) return;
        p->position.x = C.x + spread(130.0f);
        p->position.z = C.z - 200.0f + random_float01() * 360.0f;
        const float ground =
            event_get_demo_play_no() == -9 ? player_height(play) : m_collision_bg_ground_height_at(&p->position);
        p->position.y = ground + 190.0f;
        p->base_height = p->position.y;
        p->velocity.y = -(11.5f + 2.5f * random_float01());
    }
}

void flake_place(WeatherParticle* p, const WeatherActor* w) {
    const Vec3f& C = w->camera_center;
    // Braced initialisers are evaluated left to right, so the random draw for x comes before the
    // one for z; another order would give different flakes from the same random sequence.
    // values[1] becomes the swirl speed, about 156 to 417 angle units a frame.
    p->position = {C.x + spread(100.0f), C.y + 230.0f, C.z - 200.0f + random_float01() * 380.0f};
    p->base_height = p->position.y;
    p->values[1] = static_cast<int16_t>(156.5f + 260.5f * random_float01());
}

float flake_period(const WeatherActor* w, float level1, float higher, float level3) {
    if (w->level <= 1) return level1;
    return w->level == 2 ? higher : level3;
}

// One flake, petal or leaf when the spawn-rate test passes; falls at -(base + range x random).
WeatherParticle* make_flake(WeatherActor* w, int16_t kind, float period, float fall_base, float fall_range) {
    if (!spawn_due(w, period)) return nullptr;
    WeatherParticle* p = new_particle(w, kind, kFlakeLife);
    if (p == nullptr) return nullptr;
    flake_place(p, w);
    p->velocity.y = -(fall_base + fall_range * random_float01());
    return p;
}

void snow_make(WeatherActor* w, PlayState*) { make_flake(w, kSnow, flake_period(w, 8.0f, 4.0f, 2.0f), 0.5f, 2.0f); }

void petal_make(WeatherActor* w, PlayState*) { make_flake(w, kPetals, flake_period(w, 8.0f, 4.0f, 4.0f), 0.8f, 0.1f); }

void leaf_make(WeatherActor* w, PlayState*) {
    WeatherParticle* p = make_flake(w, kLeaves, flake_period(w, 16.0f, 8.0f, 8.0f), 0.8f, 0.1f);
    // Picks one of three leaf models: a random 0.7 gives 2.1 and so variant 2. leaf_draw falls
    // back to model 0 should the draw reach exactly 1.
    if (p != nullptr) p->variant = static_cast<uint8_t>(random_float01() * 3.0f);
}

void rain_move(WeatherParticle* p, WeatherActor* w, PlayState*) {
    if (p->values[0] != 0) return; // a splash stays where it is
    const float f = g_step.factor;
    p->position.x += p->velocity.x * f;
    p->position.y += p->velocity.y * f;
    p->position.z += p->velocity.z * f;
    if (kDropLife - p->life < kDropFallFrames) return;
    // The drop's slot is freed before the splash is asked for, so a full pool still has room for
    // it. The splash takes the lowest free slot, at or below this one, so the running pass in
    // move_particles does not move it again.
    p->in_use = 0;
    WeatherParticle* s = new_particle(w, kRain, kSplashLife);
    if (s == nullptr) return;
    s->values[0] = 1;
    s->position = p->position;
    // The drop ends above the ground: at factor 1 it moves eleven times and covers 126.5 to 154 of
    // its 190 units, so the splash takes its height from the ground instead.
    s->position.y = m_collision_bg_ground_height_at(&p->position);
}

// Keeps a particle of kinds 2-4 in the box round the camera centre.
void wrap_in_box(WeatherParticle* p, const WeatherActor* w) {
    // Moving by the full width of the box brings a particle in at the opposite side: with the
    // centre at x 0, 103 becomes -97.
    const Vec3f& C = w->camera_center;
    if (p->position.x > C.x + 100.0f)
        p->position.x -= 200.0f;
    else if (p->position.x < C.x - 100.0f)
        p->position.x += 200.0f;
    if (p->position.z > C.z + 180.0f)
        p->position.z -= 380.0f;
    else if (p->position.z < C.z - 200.0f)
        p->position.z += 380.0f;
}

// Carries the particle along with the camera's height while keeping how far it has fallen. With
// base 230 and y 30 it is 200 below; if the centre has risen to 50, the base becomes 280 and y 80.
// With an unchanged centre nothing moves.
void rebase(WeatherParticle* p, const WeatherActor* w) {
    const float below = p->base_height - p->position.y;
    p->base_height = w->camera_center.y + 230.0f;
    p->position.y = p->base_height - below;
}

void snow_move(WeatherParticle* p, WeatherActor* w, PlayState* play) {
    const float f = g_step.factor;
    p->position.x += (p->velocity.x + w->wind.x) * f;
    p->position.y += (p->velocity.y + w->wind.y) * f;
    p->position.z += (p->velocity.z + w->wind.z) * f;
    // The cast to int16 lets the swirl angle wrap round instead of growing.
    p->values[0] = static_cast<int16_t>(p->values[0] + static_cast<int32_t>(p->values[1] * f));
    wrap_in_box(p, w);
    if (p->position.y < player_height(play) + 40.0f) rebase(p, w);
}

// Serves leaves as well. It takes no wind: both drift along x at a fixed 0.45 a frame on top of
// their velocity, and values[2] and values[3] advance as the turn angles about x and z.
void petal_move(WeatherParticle* p, WeatherActor* w, PlayState*) {
    const float f = g_step.factor;
    p->position.x += p->velocity.x * f + 0.45f * f;
    p->position.y += p->velocity.y * f;
    p->position.z += p->velocity.z * f;
    p->values[0] = static_cast<int16_t>(p->values[0] + static_cast<int32_t>(p->values[1] * f));
    p->values[2] = static_cast<int16_t>(p->values[2] + static_cast<int32_t>(2268.0f * f));
    p->values[3] = static_cast<int16_t>(p->values[3] + static_cast<int32_t>(1140.0f * f));
    wrap_in_box(p, w);
    if (w->camera_center.y > p->position.y) rebase(p, w);
}

// ---- Drawing -------------------------------------------------------------------------------

constexpr float kDropScale[3] = {0.0003f, 0.035f, 0.01f};
constexpr float kSplashScale = 0.0033f, kFlakeScale = 0.00196f, kPetalScale = 0.05f, kLeafScale = 0.005f;
constexpr float kSwirlRadius = 6.0f;

TwoEndArena* translucent(PlayState* play) { return graph_list(play->state.graph, kListTranslucent); }

// The current matrix loaded, then the model called; nothing without a model.
void draw_model(PlayState* play, const GfxCommand* model) {
    if (model == nullptr) return;
    Q64Mtx* m = mtxstk_alloc_fixed(play->state.graph);
    if (m == nullptr) return;
    TwoEndArena* list = translucent(play);
    gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_list_call(list, model);
}

const WeatherKindModels& models_of(int16_t kind) { return weather_models[kind]; }

void setup_of(int16_t kind, PlayState* play) { gfx_list_call(translucent(play), models_of(kind).setup); }

void rain_setup(WeatherActor*, PlayState* play) { setup_of(kRain, play); }
void snow_setup(WeatherActor*, PlayState* play) { setup_of(kSnow, play); }
void petal_setup(WeatherActor*, PlayState* play) { setup_of(kPetals, play); }
void leaf_setup(WeatherActor*, PlayState* play) { setup_of(kLeaves, play); }

// A drop stands turned to the camera about y; a splash faces the camera in the frame its life
// has reached (8 frames, two a frame of four).
void rain_draw(WeatherParticle* p, WeatherActor* w, PlayState* play) {
    const WeatherKindModels& m = models_of(kRain);
    mtxstk_translate(p->position.x, p->position.y, p->position.z, 0);
    if (p->values[0] == 0) {
        mtxstk_rotate_y(w->camera_angle, kMtxCompose);
        mtxstk_scale(kDropScale[0], kDropScale[1], kDropScale[2], kMtxCompose);
        draw_model(play, m.models[0]);
        return;
    }
    int32_t frame = static_cast<int32_t>((kSplashLife - p->life) / 2.0f);
    // Life 8 gives frame 0 and life 5 gives 1.5, cut to 1; the clamp keeps the index within the
    // four splash models that follow the drop at models[0].
    frame = frame < 0 ? 0 : (frame > 3 ? 3 : frame);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_scale(kSplashScale, kSplashScale, kSplashScale, kMtxCompose);
    draw_model(play, m.models[1 + frame]);
}

// Flakes, petals and leaves swirl round their position; they are drawn only when that point
// falls on the screen.
bool swirl_point(const WeatherParticle* p, PlayState* play, Vec3f* at) {
    *at = {p->position.x + kSwirlRadius * angle_sin_f32(p->values[0]), p->position.y,
           p->position.z + kSwirlRadius * angle_cos_f32(p->values[0])};
    const float f = pc_widescreen_factor();
    // A factor below 1 widens the test: 0.75 gives a half width of 213.3, so x may run from about
    // -53 to 373 around the centre at 160. Only the point is tested, not the model's extent.
    const float half = 160.0f * (f < 1.0f ? 1.0f / f : 1.0f);
    Vec3f s;
    if (!(math_world_to_screen_mtx(&play->view_projection[0], at, &s) > 0.0f)) return false;
    return s.x >= 160.0f - half && s.x <= 160.0f + half && s.y >= 0.0f && s.y < 240.0f;
}

void snow_draw(WeatherParticle* p, WeatherActor*, PlayState* play) {
    Vec3f at;
    if (!swirl_point(p, play, &at)) return;
    // Flakes shrink over the last 20 units before they reach 40 above the player's height: with
    // the player at 0, y 60 is full size, 50 half and 40 nothing. snow_move starts to rebase a
    // flake below that same height, when it has shrunk away.
    float near_ground = (p->position.y - player_height(play) - 40.0f) / 20.0f;
    near_ground = near_ground < 0.0f ? 0.0f : (near_ground > 1.0f ? 1.0f : near_ground);
    const float scale = kFlakeScale * near_ground;
    mtxstk_translate(at.x, at.y, at.z, 0);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_scale(scale, scale, scale, kMtxCompose);
    draw_model(play, models_of(kSnow).models[0]);
}

// A petal or leaf turns about x and z by its two turn angles.
void tumbling_draw(WeatherParticle* p, PlayState* play, float scale, const GfxCommand* model) {
    Vec3f at;
    if (!swirl_point(p, play, &at)) return;
    mtxstk_translate(at.x, at.y, at.z, 0);
    mtxstk_rotate_x(p->values[2], kMtxCompose);
    mtxstk_rotate_z(p->values[3], kMtxCompose);
    mtxstk_scale(scale, scale, scale, kMtxCompose);
    draw_model(play, model);
}

void petal_draw(WeatherParticle* p, WeatherActor*, PlayState* play) {
    tumbling_draw(p, play, kPetalScale, models_of(kPetals).models[0]);
}

void leaf_draw(WeatherParticle* p, WeatherActor*, PlayState* play) {
    tumbling_draw(p, play, kLeafScale, models_of(kLeaves).models[p->variant < 3 ? p->variant : 0]);
}

constexpr WeatherKindProcs kRainProcs = {&rain_make, nullptr, &rain_move, &rain_setup, &rain_draw};
constexpr WeatherKindProcs kSnowProcs = {&snow_make, nullptr, &snow_move, &snow_setup, &snow_draw};
constexpr WeatherKindProcs kPetalProcs = {&petal_make, nullptr, &petal_move, &petal_setup, &petal_draw};
constexpr WeatherKindProcs kLeafProcs = {&leaf_make, nullptr, &petal_move, &leaf_setup, &leaf_draw};

// Null without a pool, for kind 0 and for numbers outside the table, so callers have to test it.
// weather_ct asks only after it has made the pool, since an earlier call would give null.
const WeatherKindProcs* procs_of(const WeatherActor* w, int16_t kind) {
    if (w->pool == nullptr || kind < 0 || kind > 4) return nullptr;
    return weather_kind_procs[kind];
}

// Leaves are published as kind 0, though with their level, so code that reads the kind from the
// common block sees no weather while they fall.
void publish(int16_t kind, int16_t level) {
    common_data.rt.weather_kind = kind == kLeaves ? int16_t{0} : kind;
    common_data.rt.weather_level = level;
}

// Runs every live particle's move, then ages it.
void move_particles(WeatherActor* w, PlayState* play) {
    if (w->pool == nullptr) return;
    for (int32_t i = 0; i < kWeatherParticles; i++) {
        WeatherParticle* p = &w->pool[i];
        if (p->in_use == 0) continue;
        const WeatherKindProcs* procs = procs_of(w, p->kind);
        if (procs != nullptr && procs->move != nullptr) procs->move(p, w, play);
        // move may have ended the particle or, for rain, put a splash in the same slot, so in_use
        // and life are read afresh. A life of kWeatherLifeForever does not run down.
        if (p->in_use == 0 || p->life == kWeatherLifeForever) continue;
        p->life -= g_step.factor;
        if (p->life <= 0.0f) p->in_use = 0;
    }
}

void make_particles(WeatherActor* w, PlayState* play, int32_t steps) {
    if (w->level == 0 || w->procs == nullptr || w->procs->make == nullptr) return;
    for (int32_t n = 0; n < steps; n++) w->procs->make(w, play);
}

// ---- Service procedures --------------------------------------------------------------------

void svc_change(Actor* actor, int16_t kind, int16_t level) {
    WeatherActor* w = of(actor);
    if (env_weather_change(w->kind, kind) == 0) return;
    if (kind == w->kind) {
        w->target_level = level;
        return;
    }
    // A new kind only sets targets here: the old weather steps down to level 0 first, then
    // kind_change_step takes over. From rain 3 to snow 2 that means three steps down, a wait for
    // an empty pool, snow at 1 and one step up to 2.
    w->target_kind = kind;
    w->target_level = 0;
    w->pending_level = level;
    w->change_pending = 1;
}

int32_t svc_suspend() {
    WeatherActor* w = current();
    if (w == nullptr || w->suspend_state == 1) return 0;
    if (is_weather_sound(w->sound)) queue_stop(w, w->sound);
    // w->sound keeps its number, but state 1 stops sound_rule from starting anything until
    // svc_resume.
    w->suspend_state = 1;
    return 1;
}

int32_t svc_resume() {
    WeatherActor* w = current();
    if (w == nullptr || w->suspend_state != 1) return 0;
    const int16_t level = packed_level();
    if (packed_kind() == kRain && level >= 1 && level <= 3) {
        w->sound_start = static_cast<int16_t>(6 + level);
        w->sound = w->sound_start;
    }
    // State 2 still holds sound_rule off; weather_move clears it just before the requests are
    // sent, so the start queued above is not replaced in between.
    w->suspend_state = 2;
    return 0;
}

int32_t svc_set(Actor* actor, int16_t kind, int16_t level) {
    WeatherActor* w = of(actor);
    w->kind = w->target_kind = kind;
    w->level = 0;
    w->pending_level = level;
    w->change_pending = 1;
    // While old particles live, their count is returned and w->procs stays as it was, so they are
    // still drawn as what they are. A call that finds the pool empty, or no pool, applies kind and
    // level at once and returns 0.
    const int32_t live = live_particles(w);
    if (live != 0) return live;
    w->procs = procs_of(w, kind);
    publish(kind, level);
    w->target_level = w->level = level;
    w->change_pending = 0;
    return 0;
}

// ---- Frame steps ---------------------------------------------------------------------------

void thunder_step(WeatherActor* w, PlayState* play) {
    const uint8_t month = game_clock().now.month;
    if (w->mode == 1 || quiet_scene(play) || month < 6 || month > 8 || w->kind != kRain || w->level != 3) return;
    const float before = w->thunder_clock;
    w->thunder_clock += g_step.factor;
    const float now_at = w->thunder_clock;
    // True when the clock crosses point, or point plus a multiple of 1000, in this step, so a long
    // frame misses nothing: going from 29 to 31 crosses 30. The strict test against the old value
    // makes each crossing count once.
    const auto passes = [&](float point) {
        for (float p = point; p <= now_at; p += 1000.0f)
            if (before < p) return true;
        return false;
    };
    const bool flash_scene =
        !(play->scene == 36 || play->scene == 37 || play->scene == 39 || (play->scene >= 42 && play->scene <= 45));
    if ((passes(w->thunder_next) || passes(w->thunder_next + 20.0f)) && flash_scene) {
        effect_service_table* fx = service_table_pointers().effect_service;
        if (fx != nullptr && fx->set_light_colour != nullptr) fx->set_light_colour(kLightningColour, 2, 35, 0);
    }
    // The sound follows 65 after the first of two flashes; the first set falls at 30, 50 and 95.
    // It plays also in scenes that get no flash. Then a new mark from 100 to 600 is drawn: 200
    // drawn at clock 465 is already past, so the next flash comes at 1200.
    if (passes(w->thunder_next + 65.0f)) {
        sound_system_se_start(kThunderSound);
        w->thunder_next = 100.0f + random_float01() * 500.0f;
    }
}

void level_step(WeatherActor* w, PlayState* play) {
    if (w->level == w->target_level) return;
    // The timer runs only while the level is off its target; each time it fills, the level moves
    // by 1 and the sound is chosen again.
    w->level_timer += g_step.factor;
    if (w->level_timer < kWeatherLevelStepFrames) return;
    w->level_timer = 0.0f;
    w->level = static_cast<int16_t>(w->level + (w->target_level > w->level ? 1 : -1));
    sound_rule(w, play, w->kind, w->level);
}

void kind_change_step(WeatherActor* w, PlayState* play) {
    if (w->change_pending != 1 || w->level != 0) return;
    if (w->pool == nullptr) {
        w->kind = w->target_kind;
        return;
    }
    if (live_particles(w) != 0) return;
    w->kind = w->target_kind;
    w->procs = procs_of(w, w->kind);
    publish(w->kind, w->pending_level);
    w->target_level = w->pending_level;
    // The new kind starts at level 1 and level_step takes it on to the target, while the common
    // block already holds the final level.
    w->level = 1;
    sound_rule(w, play, w->kind, w->level);
    w->change_pending = 0;
}

void decision_step(WeatherActor* w, PlayState* play) {
    // Clock flag 0 is cleared only further down, so while one of the other conditions holds, the
    // decision is put off and not lost.
    if (pc_override_weather >= 0 || in_title_demo() || quiet_scene(play) ||
        (field_current_block_flags() & kNoWeatherDecision) != 0 || !clock_flag_test(0))
        return;
    int16_t kind = 0, level = 0;
    weather_pick(&kind, &level);
    int16_t forced = -1, forced_level = 3;
    event_weather_override(&forced, &forced_level);
    if (forced >= 0) {
        kind = forced;
        level = forced_level;
    }
    if (event_cur_player_flag_a_or_c() && kind == kRain) {
        kind = 0;
        level = 0;
    }
    clock_flag_clear(0);
    const int16_t stored = packed_kind();
    if ((kind == 0 || kind == kPetals) && (stored == kRain || stored == kSnow)) weather_note_rain_end();
    common_data.save.weather = static_cast<uint8_t>(kind * 16 + level);
    // The save already holds the new weather. In the cases left out here the actor keeps its own
    // until weather_restore_saved or a later decision asks again.
    if (!(event_get_demo_play_no() == -9 && w->suspend_state == 1) && !field_is_special_area())
        svc_change(&w->actor, kind, level);
    common_data.rt.weather_decided = game_clock().now;
}

void mute_step(WeatherActor* w) {
    const int32_t mute = sound_mute_flag();
    // Mute 1 stops the sound, and so does mute 2 when the island's weather differs or an event
    // area is involved. Otherwise mute 2 leaves it playing and notes its number, so that the next
    // weather_ct can take it over.
    if (mute == 1 || (mute == 2 && (weather_island_differs() || w->mode == 1 || w->mode == 2))) {
        if (is_weather_sound(w->sound)) queue_stop(w, w->sound);
        w->sound = kWeatherSoundNone;
        common_data.rt.weather_sound_kept = kWeatherSoundNone;
    } else if (mute == 2) {
        common_data.rt.weather_sound_kept = w->sound;
    }
    send_sounds(w);
}

Vec3f wind_vector() {
    const auto angle = static_cast<int16_t>(wind_state.direction);
    // The factors 100 and 0.01 cancel out, leaving the direction's sine and cosine times the
    // strength: a sine of 32767 and a strength of 2 give 2 units a frame.
    const float scale = wind_strength() * 0.01f;
    return {static_cast<float>(angle_sin_s16(angle)) / 32767.0f * 100.0f * scale, 0.0f,
            static_cast<float>(angle_cos_s16(angle)) / 32767.0f * 100.0f * scale};
}

bool scene_is_event_area(int32_t scene) { return scene >= 42 && scene <= 45; }

} // namespace

const WeatherKindProcs* const weather_kind_procs[5] = {nullptr, &kRainProcs, &kSnowProcs, &kPetalProcs, &kLeafProcs};

bool weather_island_differs(void) {
    const uint32_t kind = camera_field_kind();
    // Only the kinds are compared; the same kind at another level does not count as different.
    return (kind == 3 || kind == 5 || field_place_flag() == 1) && weather_island_kind != packed_kind();
}

int32_t weather_actor_is_changing(void) {
    const WeatherActor* w = current();
    return w != nullptr && w->change_pending == 1 ? 1 : 0;
}

void weather_restore_saved(void) {
    WeatherActor* w = current();
    if (w != nullptr) svc_change(&w->actor, packed_kind(), packed_level());
}

void weather_set_island(void) {
    WeatherActor* w = current();
    if (w != nullptr) svc_change(&w->actor, weather_island_kind, weather_island_level);
}

void weather_ct(Actor* actor, PlayState* play) {
    WeatherActor* w = of(actor);
    w->service = {actor,       &svc_change, &svc_free_particle, &svc_end_particle, &svc_start_particle, &svc_suspend,
                  &svc_resume, &svc_set};
    service_table_pointers().weather_service = &w->service;

    const int32_t demo = event_get_demo_play_no();
    if (demo >= 1 && demo <= 5) {
        w->kind = kTitleDemoWeather[demo - 1].kind;
        w->level = w->target_level = kTitleDemoWeather[demo - 1].level;
    } else if (field_place_flag() == 1) {
        w->kind = weather_island_kind;
        w->level = w->target_level = weather_island_level;
    } else {
        w->kind = packed_kind();
        w->level = packed_level();
        // The target comes from the common block and not from the save; if the two levels differ,
        // level_step closes the gap once the scene runs.
        w->target_level = common_data.rt.weather_level;
    }
    w->target_kind = w->kind;
    w->pending_level = w->target_level;
    if (pc_override_weather >= 0) {
        w->kind = w->target_kind = static_cast<int16_t>(pc_override_weather);
        w->level = w->target_level = w->pending_level = static_cast<int16_t>(pc_override_weather_level);
        publish(w->kind, w->level);
    }

    w->level_timer = 0.0f;
    w->change_pending = 0;
    w->camera_center = play->camera.center;
    w->thunder_clock = 0.0f;
    w->thunder_next = 30.0f;
    w->sound = kWeatherSoundNone;
    w->cover = 0;
    w->camera_angle = 0;
    w->suspend_state = 0;
    w->sound_start = w->sound_stop = 0;
    w->spawn_steps = w->spawn_rate = 0.0f;
    w->wind = wind_vector();
    w->pool = nullptr;
    if (!in_room()) {
        const uint32_t bytes = kWeatherParticles * sizeof(WeatherParticle);
        w->pool = static_cast<WeatherParticle*>(game_arena_alloc(bytes));
        if (w->pool != nullptr) std::memset(w->pool, 0, bytes);
    }

    w->procs = procs_of(w, w->kind);
    // Snow and petals are filled in before the first frame: 40 rounds each make one particle and
    // move all, so the oldest has 40 steps behind it and the newest 1. The centre is lowered by 50
    // so that they start further down; weather_move sets it back to the camera's. Pool, procs and
    // wind have to be ready by now.
    if ((w->kind == kSnow || w->kind == kPetals) && w->procs != nullptr) {
        w->camera_center.y -= 50.0f;
        const WeatherStep saved = g_step;
        g_step = {1.0f, true};
        for (int32_t n = 0; n < 40; n++) {
            make_particles(w, play, 1);
            move_particles(w, play);
        }
        g_step = saved;
    }

    if (scene_is_event_area(play->scene))
        w->mode = 1;
    else if (scene_is_event_area(common_data.rt.previous_scene) && play->transition_type == 6)
        w->mode = 2;
    else
        w->mode = 0;

    // With transition 6 the last scene's sound may still be running; taking over its number
    // without a start request lets it go on unbroken. mode has to be set first, because this test
    // reads it.
    const bool keep = play->transition_type == 6 && !weather_island_differs() && w->mode == 0;
    if (keep) {
        const int16_t kept = common_data.rt.weather_sound_kept;
        w->sound = is_weather_sound(kept) ? kept : kWeatherSoundNone;
    } else {
        w->sound = kWeatherSoundNone;
        sound_rule(w, play, w->kind, w->level);
        send_sounds(w);
    }
}

void weather_dt(Actor* actor, PlayState*) {
    WeatherActor* w = of(actor);
    if (w->pool != nullptr) game_arena_free(w->pool);
    w->pool = nullptr;
    // Another actor may have installed its own table by now; that one stays.
    if (service_table_pointers().weather_service == &w->service) service_table_pointers().weather_service = nullptr;
}

void weather_move(Actor* actor, PlayState* play) {
    WeatherActor* w = of(actor);
    g_step = {math_frame_factor(), false};
    if (common_data.rt.weather_kind == kRain)
        w->camera_angle = vec3_angle_y_to(&play->camera.eye, &play->camera.center);
    // Particles are made and moved round the last frame's centre, since camera_center is refreshed
    // afterwards. kind_change_step follows move_particles so that it sees a pool emptied in this
    // frame, and mute_step comes last because it sends what the steps before it queued.
    thunder_step(w, play);
    make_particles(w, play, graph_frame_steps(&play->state, &w->spawn_steps));
    level_step(w, play);
    move_particles(w, play);
    kind_change_step(w, play);
    w->camera_center = play->camera.center;
    decision_step(w, play);
    if (common_data.rt.weather_kind == kRain) {
        const auto cover = static_cast<int16_t>(player_lib_held_item_cover(play));
        // The sound is chosen again only when the cover changes, as each sound_rule call would
        // restart it.
        if (cover != w->cover) {
            w->cover = cover;
            sound_rule(w, play, w->kind, w->level);
        }
    }
    if (w->suspend_state == 2) w->suspend_state = 0;
    mute_step(w);
}

WeatherKindModels weather_models[5] = {};

void weather_data_tables(void) {
    // The text gives the fields in struct order: one set-up list, then five models, which rain
    // uses as a drop and four splash frames.
    data_type<WeatherKindModels>("WeatherKindModels", "ref:GfxCommand ref:GfxCommand[5]");
    data_table("weather_models", "WeatherKindModels", weather_models);
}

void weather_draw(Actor* actor, PlayState* play) {
    WeatherActor* w = of(actor);
    if (w->procs == nullptr || w->pool == nullptr) return;
    gfx_setup_translucent(play->state.graph);
    if (w->procs->draw_setup != nullptr) w->procs->draw_setup(w, play);
    if (w->procs->draw == nullptr) return;
    for (int32_t i = 0; i < kWeatherParticles; i++)
        if (w->pool[i].in_use != 0) w->procs->draw(&w->pool[i], w, play);
}
