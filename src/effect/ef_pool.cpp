// The pool: slot choice by priority around the ring position, spawning, the kills and renewal,
// and the end tests of the step loop.
#include "effect/ef_control.h"

#include "game/play.h"
#include "game/svc_player.h"

#include <cmath>
#include <cstring>

// Slot i of this array belongs to byte i of effect_active. An instance's contents mean something
// only while that byte is not 0.
effect_instance effect_pool[kEffectPoolSize];
// The priority of the slot's instance, with 0 for a free slot. A spawn therefore needs a priority
// other than 0, or its slot would count as free at once.
uint8_t effect_active[kEffectPoolSize];
// One past the slot filled last, so it ranges from 0 to kEffectPoolSize inclusive.
int32_t effect_ring_position;
float effect_step_fraction;
// -1 cannot be mistaken for a result of effect_handle, which gives 0 for null and slot + 1
// otherwise.
int32_t effect_appear_light_handle = -1;

// Frees the slots without touching the instances; their old contents stay until a spawn writes
// over them.
void effect_pool_clear(void) {
    std::memset(effect_active, 0, sizeof effect_active);
    effect_ring_position = 0;
}

// Looks for a free slot from the ring position r to the end, then before it, and after that for
// one to take over in the same order. The slot just before r, filled last, is outside all four
// scans: with r = 5 they cover 5 to the end and 0 to 3, not 4. With r = 0 the scans before the
// ring are empty.
int32_t effect_pick_slot(int32_t priority) {
    const int32_t r = effect_ring_position;
    for (int32_t i = r; i < kEffectPoolSize; i++)
        if (effect_active[i] == 0) return i;
    for (int32_t i = 0; i <= r - 2; i++)
        if (effect_active[i] == 0) return i;
    // From the ring on, only a strictly lower priority gives way, so equals keep their slots here.
    // The instance that loses its slot gets no call; it is simply overwritten.
    for (int32_t i = r; i < kEffectPoolSize; i++)
        if (effect_active[i] < priority) return i;
    // Before the ring only slots of priority 1 or 3 are taken, and none above the request's own:
    // a long-lived priority-3 effect is never lost to a priority-1 request.
    for (int32_t i = 0; i <= r - 2; i++)
        if (effect_active[i] != 2 && effect_active[i] <= priority) return i;
    // Nothing gives way: the spawn returns null and the effect is dropped.
    return -1;
}

// Handles count from 1 so that 0 can stand for no instance. A handle names the slot, not the
// instance, and stays the same when the slot is reused.
int32_t effect_handle(const effect_instance* effect) {
    return effect == nullptr ? 0 : static_cast<int32_t>(effect - effect_pool) + 1;
}

// Sets defaults first and then runs the type's constructor, which may replace them. The type is
// used as an index without a test, so callers must pass a valid one.
effect_instance* ef_spawn_instance(int16_t type, const Vec3f* position, const Vec3f* offset, PlayState* play,
                                   const void* ct_arg, uint16_t argument, uint8_t priority, int16_t param_a,
                                   int16_t param_b) {
    const int32_t slot = effect_pick_slot(priority);
    if (slot < 0) return nullptr;
    effect_instance* e = &effect_pool[slot];
    // Marked before the constructor runs, so a spawn made from inside it does not find this slot
    // free.
    effect_active[slot] = priority;
    e->pos = *position;
    e->type = type;
    e->argument = argument;
    e->priority = priority;
    e->state = kEffectRunning;
    e->offset = offset != nullptr ? *offset : Vec3f{};
    e->velocity = {};
    e->accel = {};
    e->scale = {0.01f, 0.01f, 0.01f};
    e->param_a = param_a;
    e->param_b = param_b;
    e->timer = 10;
    // A reused slot would hand the new instance its last user's working values.
    std::memset(e->work, 0, sizeof e->work);
    effect_profile_table[type]->ct(e, play, ct_arg);
    // Must follow the constructor, which sets the life in timer. MUSIC_NOTE writes 72 there, and
    // both counters then start at 72.
    e->time_left = static_cast<float>(e->timer);
    effect_ring_position = slot + 1;
    return e;
}

// Checks the request and hands it to the type's make method. It returns 0 for a type out of range
// or a refused duplicate.
int32_t ef_make(int32_t type, const Vec3f* position, int32_t priority, int16_t angle, PlayState* play,
                uint16_t argument, int16_t param_a, int16_t param_b) {
    if (type < 0 || type >= kEffectTypes) return 0;
    // A duplicate has the same type and the same argument, so different owners can each have one.
    // An instance that is still ending counts as well and blocks a new one until its slot is free.
    if (effect_single_instance_flags[type]) {
        for (int32_t i = 0; i < kEffectPoolSize; i++)
            if (effect_active[i] != 0 && effect_pool[i].type == type && effect_pool[i].argument == argument) return 0;
    }
    // The make methods take a pointer they may write through, as POP_UP_HOLE does when it raises y
    // by 1. The copy keeps the caller's position unchanged.
    Vec3f copy = *position;
    return effect_profile_table[type]->make(&copy, priority, angle, play, argument, param_a, param_b);
}

// The slot number comes from pointer subtraction, so the instance must lie in effect_pool.
// Clearing both counters also makes the end test true for code still holding the pointer.
void effect_end(effect_instance* effect) {
    effect_active[effect - effect_pool] = 0;
    effect->timer = 0;
    effect->time_left = 0.0f;
}

// Ends the instances of one type and owner as the profile's kill timer says. A value such as
// POP_UP_HOLE's 24 leaves them that many frames in the ending state to play out their close.
void ef_kill(int32_t type, uint16_t argument) {
    if (type < 0 || type >= kEffectTypes) return;
    const effect_profile* profile = effect_profile_table[type];
    for (int32_t i = 0; i < kEffectPoolSize; i++) {
        effect_instance* e = &effect_pool[i];
        if (effect_active[i] == 0 || e->type != type || e->argument != argument) continue;
        // -2 means the type runs out by itself; the skip also passes over the chained type below.
        if (profile->kill_timer == -2) continue;
        if (profile->kill_timer == -1) {
            effect_end(e);
        } else {
            e->timer = profile->kill_timer;
            e->time_left = static_cast<float>(profile->kill_timer);
            e->state = kEffectEnding;
        }
        // Reached once for each instance ended above. A chain must not lead back to a type with a
        // kill timer of 0 or more, as such instances stay active and the recursion would not stop.
        if (profile->chained_type != kEffectNoChain) ef_kill(profile->chained_type, argument);
    }
}

// Ends everything of one owner regardless of type. Unlike ef_kill it also stops types with kill
// timer -2 and gives no closing frames: those not freed at once get 0 time left. Chains are not
// followed.
void ef_kill_by_owner(uint16_t argument) {
    for (int32_t i = 0; i < kEffectPoolSize; i++) {
        effect_instance* e = &effect_pool[i];
        if (effect_active[i] == 0 || e->argument != argument) continue;
        if (effect_profile_table[e->type]->kill_timer == -1) {
            effect_end(e);
        } else {
            e->timer = 0;
            e->time_left = 0.0f;
            e->state = kEffectEnding;
        }
    }
}

// Extends a life that is about to run out, so it can be called every step: with 16 frames left a
// request for 120 changes nothing, with 1 left it sets 120. An ending instance is refused, or a
// kill could be undone.
void ef_renew_timer(effect_instance* effect, int16_t frames) {
    if (effect->state != kEffectRunning && effect->state != kEffectRenewed) return;
    if (effect->timer > 1 && effect->time_left > 1.0f) return;
    effect->timer = frames;
    effect->time_left = static_cast<float>(frames);
    // The separate state lets a move method tell its first life from the renewed one; POP_UP_HOLE
    // opens only while running.
    effect->state = kEffectRenewed;
}

// Either counter at 0 is enough, so clearing one of them ends the instance.
bool effect_time_is_up(const effect_instance* effect) { return effect->time_left <= 0.0f || effect->timer <= 0; }

bool effect_is_culled(const effect_instance* effect, PlayState* play) {
    const float d = effect_profile_table[effect->type]->cull_distance;
    // The marker is compared by its bits, which matches that exact pattern without relying on
    // float comparison.
    if (std::bit_cast<uint32_t>(d) == kEffectNeverCulledBits) return false;
    // Without a player there is nothing to measure from: the instance stays.
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return false;
    const Vec3f& p = player->world.pos;
    // Each axis is tested alone, so the limit is a box around the player and not a sphere. With
    // 800, an instance 700 away in both x and z stays although it is about 990 away in a straight
    // line; one at exactly 800 stays too.
    return std::fabs(p.x - effect->pos.x) > d || std::fabs(p.z - effect->pos.z) > d ||
           std::fabs(p.y - effect->pos.y) > d;
}

// These two fill table entries with no work to do, so the table can be called without testing for
// null.
void effect_ct_none(effect_instance*, PlayState*, const void*) {}
void effect_proc_none(effect_instance*, PlayState*) {}
