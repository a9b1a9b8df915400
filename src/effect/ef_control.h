// The effect controller: the control actor of profile 33 that every play scene builds, its static
// pool of 100 effect instances with their slot bytes, the step loop, the draw walk and the light
// that follows the light-colour request.
#pragma once

#include <cstdint>

#include "effect/ef_effect.h"
#include "effect/ef_service.h"
#include "game/m_actor.h"
#include "game/m_light.h"

inline constexpr int16_t kEffectControlProfile = 33;

// The controller's instance: the actor head, then the service table it publishes.
struct EffectControlActor {
    Actor actor;
    effect_service_table service;
};

extern const ActorProfile effect_control_profile;
// Registers profile 33 in the actor profile table.
void effect_control_install(void);

void effect_control_ct(Actor* actor, PlayState* play);
void effect_control_dt(Actor* actor, PlayState* play);
void effect_control_move(Actor* actor, PlayState* play);
void effect_control_draw(Actor* actor, PlayState* play);

// The pool, in static storage: it outlives scenes; construction resets only the slot bytes and
// the ring position.
extern effect_instance effect_pool[kEffectPoolSize];
extern uint8_t effect_active[kEffectPoolSize]; // 0 free, else the live instance's priority
extern int32_t effect_ring_position;           // the slot after the last spawn
extern float effect_step_fraction;             // not reset by construction
// The point-light handle of APPEAR_LIGHT (-1 none).
extern int32_t effect_appear_light_handle;

// The light-colour request; colours are red, green, blue.
struct EffectLightRequest {
    int16_t counter;
    uint8_t start[3];
    uint8_t target[3];
    int16_t rise;
    int16_t end;
    int32_t status; // 1 rising, 2 at the rise frame, 3 falling, 0 in the frame of the reset
    int32_t user;
    float fraction;
};
extern EffectLightRequest effect_light_request;
extern PointLight effect_light;
extern LightNode* effect_light_node;

// Pool operations.
void effect_pool_clear(void);
// The slot for a request of priority p, -1 when none can be had.
int32_t effect_pick_slot(int32_t priority);
effect_instance* ef_spawn_instance(int16_t type, const Vec3f* position, const Vec3f* offset, PlayState* play,
                                   const void* ct_arg, uint16_t argument, uint8_t priority, int16_t param_a,
                                   int16_t param_b);
int32_t ef_make(int32_t type, const Vec3f* position, int32_t priority, int16_t angle, PlayState* play,
                uint16_t argument, int16_t param_a, int16_t param_b);
void ef_kill(int32_t type, uint16_t argument);
void ef_kill_by_owner(uint16_t argument);
void ef_renew_timer(effect_instance* effect, int16_t frames);
// Slot + 1 of an instance of the pool, 0 for null.
int32_t effect_handle(const effect_instance* effect);
// Ends an instance: its slot is free and both timers 0.
void effect_end(effect_instance* effect);
bool effect_time_is_up(const effect_instance* effect);
bool effect_is_culled(const effect_instance* effect, PlayState* play);
void effect_step_all(PlayState* play);

// The light and its request.
void effect_light_create(PlayState* play);
void effect_light_reset(void);
void effect_light_step(PlayState* play);
int32_t ef_set_light_colour(uint32_t colour, int16_t rise, int16_t end, int32_t user);
int32_t ef_get_light_colour(uint8_t out[4], int32_t* user);

// Fills the 18 slots.
void effect_service_install(effect_service_table* table);
