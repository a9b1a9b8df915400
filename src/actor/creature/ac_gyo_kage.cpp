// The fish shadow and the released fish.
#include "actor/creature/ac_gyo_kage.h"

#include "actor/prop/ac_released_balloon.h"

#include <cmath>

#include "actor/creature/ac_creature_lib.h"
#include "actor/creature/ac_gyo_behaviour.h"
#include "actor/creature/ac_insect.h"
#include "game/game.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/m_shadow.h"
#include "game/m_sound.h"
#include "game/play.h"

// Runs two short-lived actors: a fish thrown towards the water and a shadow that swims off and
// fades. The thrown fish is launched by its constructor, falls under its move procedure and, on
// meeting the water surface, spawns the shadow with its own size class and deletes itself; if it
// meets none in time it shrinks away. Each also goes when its block is no longer the player's. At
// the end, creature_shown_done answers whether a creature on show has gone. These factors size
// both the swimming shadow and the one under the falling fish.
const float fish_shadow_scale_factor[8] = {0.3f, 0.4f, 0.5f, 0.5f, 0.6f, 0.8f, 1.2f, 10.0f};

namespace {

constexpr float kShadowExtraX[8] = {0, 0, 0, 0, 0, 1.5f, 3, 2.5f};
constexpr float kShadowExtraZ[8] = {3, 2.5f, 2.5f, 2.5f, 2.5f, 7, 0, 0};

// The class may come from a spawn argument, so it is forced into the range of the eight-entry
// tables.
int32_t size_class_of(int32_t v) { return v < 0 ? 0 : (v > 7 ? 7 : v); }
float frame_factor() { return static_cast<float>(graph_context()->frame_factor); }
bool over_water(const Vec3f& p) { return m_collision_bg_attr_is_water(m_collision_bg_attr_at(&p)) != 0; }

bool left_block(const Actor* a, PlayState* play) {
    return a->block_x != play->player_block_x || a->block_z != play->player_block_z;
}

// Passes the size class as the spawn argument, which fish_shadow_ct reads back, and the facing, so
// the shadow swims on the way the fish was flying. It gets the player's block because a shadow in
// another one is deleted on its first move.
void spawn_shadow_at(Actor* from, PlayState* play, int16_t size_class) {
    const Vec3f& p = from->world.pos;
    m_actor_spawn(&play->actors, play, kFishShadowProfile, p.x, p.y, p.z, 0, from->world.angle.y, 0,
                  static_cast<uint8_t>(play->player_block_x), static_cast<uint8_t>(play->player_block_z), -1, 0,
                  size_class, 0, -1);
}

} // namespace

const ActorProfile fish_shadow_profile = {
    kFishShadowProfile, kPartObjects,      0x30,   0, 3, sizeof(FishShadow), &fish_shadow_ct, &fish_shadow_dt,
    &fish_shadow_move,  &fish_shadow_draw, nullptr};
const ActorProfile released_fish_profile = {
    kReleasedFishProfile, kPartObjects,        0x30,   0, 3, sizeof(ReleasedFish), &released_fish_ct, &released_fish_dt,
    &released_fish_move,  &released_fish_draw, nullptr};

// ---- Fish shadow ------------------------------------------------------------------------------------
int32_t fish_shadow_ripple_variant(int32_t size_class) {
    // The ripple variant for a size class; -1, for classes 6 and 7, means no ripple.
    switch (size_class) {
    case 0:
    case 1: return 2;
    case 3: return 1;
    case 2:
    case 4:
    case 5: return 0;
    default: return -1;
    }
}

// The argument is the size class: class 0 gives a scale of 0.3 * 0.02 = 0.006. The starting speed
// of 2.0 is what the slowdown of 0.02 takes away over the 100 counts of the fade timer, so the
// shadow comes to rest as it ends.
void fish_shadow_ct(Actor* actor, PlayState*) {
    auto* s = reinterpret_cast<FishShadow*>(actor);
    actor->shape_angle.y = actor->world.angle.y;
    const float k = fish_shadow_scale_factor[size_class_of(actor->argument)] * 0.02f;
    actor->scale = {k, k, k};
    actor->speed = 2.0f;
    s->fade_timer = 100.0f;
    s->shadow_timer = 38.0f;
    s->rippled = 0;
    if (m_collision_bg_attr_is_water(m_collision_bg_attr_at(&actor->world.pos)) != 0)
        actor->world.pos.y = m_collision_bg_water_height(&actor->world.pos) - 8.0f;
}

void fish_shadow_dt(Actor*, PlayState*) {}

void fish_shadow_move(Actor* actor, PlayState* play) {
    if ((actor->flags & kActorMoveAlways) == 0) return;
    auto* s = reinterpret_cast<FishShadow*>(actor);
    const float k = frame_factor();
    actor->last_pos = actor->world.pos;
    // The loop rather than a single addition brings the timer back above 0 even after a very long
    // frame.
    s->shadow_timer -= k;
    while (s->shadow_timer <= 0.0f) s->shadow_timer += 38.0f;
    m_actor_move_by_speed(actor, play);
    // Puts the shadow back 8 units under the surface after each move, so it follows the water's
    // height. The ripple below adds the same 8 to appear on the surface.
    actor->world.pos.y = m_collision_bg_water_height(&actor->world.pos) - 8.0f;
    Vec3f push{};
    // Has to follow the move and precede the turn below, which reads the walls found here.
    m_collision_bg_check_actor(&push, actor, 40.0f, 0.0f, 1, 0, 1);
    s->fade_timer -= k;
    // The ripple comes once, 4 counts after the start (100 down to 96), when the shadow has
    // already moved a little.
    if (s->fade_timer <= 96.0f && s->rippled == 0) {
        s->rippled = 1;
        const int32_t variant = fish_shadow_ripple_variant(size_class_of(actor->argument));
        Vec3f surface = actor->world.pos;
        surface.y += 8.0f;
        if (variant >= 0) creature_effect(69, &surface, 0, play, variant);
    }
    if (s->fade_timer <= 0.0f) {
        m_actor_delete_request(actor);
        return;
    }
    const uint32_t flags = actor->bg.flags;
    const uint32_t count = (flags >> 11) & 7u;
    if ((flags & 0x80u) != 0 && count != 0) {
        for (uint32_t i = 0; i < count && i < 2; ++i) {
            if (actor->bg.walls[i].kind != 0) continue;
            // Of the two quarter turns this picks the one that ends nearer the wall's angle.
            // Facing 0 with a wall angle of 0x7000, rel is negative and the shadow turns by
            // +0x4000; with 0x9000 it is positive and the turn is -0x4000. Stopping after the
            // first wall of kind 0 prevents a second turn in the same move.
            const auto rel = static_cast<int16_t>(actor->bg.walls[i].angle - actor->world.angle.y + 0x8000);
            actor->world.angle.y = static_cast<int16_t>(actor->world.angle.y + (rel < 0 ? 0x4000 : -0x4000));
            actor->shape_angle.y = actor->world.angle.y;
            break;
        }
    }
    math_chase_f32(&actor->speed, 0.0f, 0.02f * k);
    if (left_block(actor, play)) m_actor_delete_request(actor);
}

void fish_shadow_draw(Actor* actor, PlayState* play) {
    auto* s = reinterpret_cast<FishShadow*>(actor);
    int32_t i = static_cast<int32_t>(s->shadow_timer * 0.5f);
    i = i < 0 ? 0 : (i > 19 ? 19 : i);
    // A fade timer of 100 gives alpha 240, and below 22 it gives 0, so the shadow is already
    // invisible for the last counts before it is deleted.
    const int32_t alpha = 6 * static_cast<int32_t>(s->fade_timer / 2.0f) - 60;
    s->shadow_alpha = alpha > 0 ? alpha : 0;
    mtxstk_push();
    fish_shadow_emit(actor, play, i, s->shadow_alpha);
    mtxstk_pop();
}

// ---- Released fish ------------------------------------------------------------------------------------
void released_fish_launch(ReleasedFish* fish, PlayState* play) {
    // Needs the actor's position and the release position to be set. The water height is taken at
    // the target, not at the fish.
    Actor& a = fish->actor;
    const Vec3f target = play->submenu.release_position;
    const float w = m_collision_bg_water_height(&target);
    const float g = creature_distance_xz(a.world.pos, target);
    float up, along;
    if (g > 40.0f) {
        // The 450 is half of 0.25 * 60 * 60, matching the pull applied in released_fish_move over
        // 60 counts. For a target 300 units off with its water level with the fish, up is 7.5 and
        // along is 10. A target more than 450 below gets no upward speed.
        up = (w - a.world.pos.y + 450.0f) / 60.0f;
        if (up < 0.0f) up = 0.0f;
        along = g / 60.0f * 2.0f;
    } else {
        // Close targets get a small hop instead: at 20 units up is 3.6, while the forward speed is
        // fixed.
        up = std::fabs(g) * 0.18f;
        along = 2.5f;
    }
    // The arguments are z, then x, because angle 0 points along positive z, as the sine and cosine
    // in the velocity show.
    a.world.angle.y = static_cast<int16_t>(angle_atan2_s16(target.z - a.world.pos.z, target.x - a.world.pos.x));
    a.shape_angle.y = a.world.angle.y;
    a.velocity = {angle_sin_f32(a.world.angle.y) * along, up, angle_cos_f32(a.world.angle.y) * along};
    a.speed = along;
}

void released_fish_ct(Actor* actor, PlayState* play) {
    auto* f = reinterpret_cast<ReleasedFish*>(actor);
    // The argument is an item number. One outside the fish run, such as 0x250E, gives a kind too
    // large for the tables, so lookups here and in the draw fall back to kind 0 while the field
    // keeps the raw value.
    f->kind = actor->argument - static_cast<int32_t>(kFishItemBase);
    const int32_t kind = f->kind >= 0 && f->kind < kFishKinds ? f->kind : 0;
    f->size_class = fish_kind_table[kind].size_class;
    actor->scale = {0.0126f, 0.0126f, 0.0126f};
    // The draw procedure draws the round shadow itself (after the model), so the draw walk does not.
    m_actor_shape_init(actor, 0.0f, nullptr, 0.0f, 0.0f);
    actor->shadow_alpha_scale = 0.5f;
    released_fish_launch(f, play);
    f->tilt = 0;
    f->age = 0.0f;
    f->fade_factor = 1.0f;
    f->was_over_water = 0;
}

void released_fish_dt(Actor*, PlayState*) {}

void released_fish_move(Actor* actor, PlayState* play) {
    if ((actor->flags & kActorMoveAlways) == 0) return;
    auto* f = reinterpret_cast<ReleasedFish*>(actor);
    const float k = frame_factor();
    actor->last_pos = actor->world.pos;
    actor->velocity.y -= 0.25f * k;
    m_actor_position_step(actor, play);
    if (f->shore_timer > 0.0f) {
        f->shore_timer -= k;
        if (f->shore_timer < 0.0f) f->shore_timer = 0.0f;
    }
    const bool water = over_water(actor->world.pos);
    if (water && f->was_over_water == 0) {
        f->was_over_water = 1;
        // For 3 counts after first reaching water the fish may still pass over land. After that a
        // step off the water has its x and z undone, so it comes down inside the edge.
        f->shore_timer = 3.0f;
    } else if (!water && f->was_over_water != 0 && f->shore_timer <= 0.0f) {
        actor->world.pos.x = actor->last_pos.x;
        actor->world.pos.z = actor->last_pos.z;
    }
    // A quarter turn at 2048 a count takes 8 counts. The minimum of 1 keeps the tilt moving when
    // the frame is very short.
    int32_t step = static_cast<int32_t>(2048.0f * k);
    math_chase_angle(&f->tilt, 0x4000, static_cast<int16_t>(step < 1 ? 1 : step));
    f->age += k;
    const int32_t size = size_class_of(f->size_class);
    if (f->age > 140.0f) {
        // Raising to the power k makes the shrinking independent of the frame rate. From 0.0126
        // the scale drops below 0.006 after 7 counts at 0.89, then goes on more slowly at 0.98.
        const float shrink = std::pow(actor->scale.x > 0.006f ? 0.89f : 0.98f, k);
        actor->scale.x *= shrink;
        actor->scale.y *= shrink;
        actor->scale.z *= shrink;
        f->fade_factor *= shrink;
    }
    // A fish that has found no water by now goes without splash, sound or shadow.
    if (f->age > 160.0f) {
        m_actor_delete_request(actor);
        return;
    }
    if (water && m_collision_bg_water_height(&actor->world.pos) >= actor->world.pos.y) {
        Vec3f surface = actor->world.pos;
        surface.y = m_collision_bg_water_height(&actor->world.pos);
        creature_effect(69, &surface, 0, play, 3);
        sound_source_se_start(1079, &actor->world.pos);
        // Must come before the delete request, as the shadow takes its position and facing from
        // this actor.
        spawn_shadow_at(actor, play, f->size_class);
        m_actor_delete_request(actor);
        return;
    }
    const float h = actor->world.pos.y - m_collision_bg_ground_height_at(&actor->world.pos);
    // The ground shadow shrinks with height: 20 on the ground, 10 at 50 units, before the class
    // factor. A class 2 fish on the ground gets 20 * 0.5 = 10, so 10 in x and 10 - 2.5 = 7.5 in z.
    const float base = (h < 0.0f ? 0.0f : (50.0f - h) * 0.2f + 10.0f) * fish_shadow_scale_factor[size] * f->fade_factor;
    const float extra_x = f->kind == 26 ? 9.0f : kShadowExtraX[size];
    const float extra_z = f->kind == 26 ? 3.5f : kShadowExtraZ[size];
    actor->shadow_size_x = base + extra_x;
    actor->shadow_size_z = base - extra_z;
    if (left_block(actor, play)) m_actor_delete_request(actor);
}

void released_fish_draw(Actor* actor, PlayState* play) {
    auto* f = reinterpret_cast<ReleasedFish*>(actor);
    GraphContext* graph = play->state.graph;
    const int32_t kind = f->kind >= 0 && f->kind < kFishKinds ? f->kind : 0;
    mtxstk_push();
    mtxstk_translate(actor->world.pos.x, actor->world.pos.y, actor->world.pos.z, 0);
    mtxstk_rotate_x(static_cast<int16_t>(-f->tilt), kMtxCompose);
    mtxstk_rotate_z(f->tilt, kMtxCompose);
    mtxstk_scale(actor->scale.x * 1.2f, actor->scale.y, actor->scale.z, kMtxCompose);
    const int32_t type = fish_swim_type[kind];
    if ((actor->bg.flags & 1u) == 0 && type != 0) {
        // Counting whole steps keeps the swim speed the same at every frame rate, and the
        // remainder wraps the cycle: step 7 plus 2 in an eight-step cycle is step 1.
        const int32_t steps = graph_frame_steps(&play->state, &f->step_accumulator);
        f->cycle_step = (f->cycle_step + steps) % fish_cycle_length(type);
    }
    const int32_t frame = fish_cycle_frame(type, f->cycle_step);
    TwoEndArena* list = graph_list(graph, kListOpaque);
    gfx_list_append(list, 0xDA380003u, 0, mtxstk_alloc_fixed(graph));
    const GfxCommand* model = fish_kind_models[kind][static_cast<int32_t>(static_cast<float>(frame) * 0.5f)];
    if (model != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(model), model);
    mtxstk_pop();
    // Uses the shadow sizes worked out by the last released_fish_move.
    shadow_circle_range(actor, play, 1.0f);
}

// ---- The player's shown actors ----------------------------------------------------------------------
Actor* released_fish_spawn_shown(PlayState* play, uint16_t item, uint16_t, const Vec3f* point) {
    // The point is only where the fish starts; where it flies comes from the submenu's release
    // position, which must be set before this call. The item goes in as the argument from which
    // the constructor gets the kind.
    return m_actor_spawn(&play->actors, play, kReleasedFishProfile, point->x, point->y, point->z, 0, 0, 0,
                         static_cast<uint8_t>(play->player_block_x), static_cast<uint8_t>(play->player_block_z), -1, 0,
                         static_cast<int16_t>(item), 0, -1);
}

namespace {
// Compares addresses without reading through the actor pointer, so it may be asked about an actor
// that has already been deleted.
bool in_list(PlayState* play, const Actor* actor) {
    for (Actor* a = play->actors.lists[kPartObjects].head; a != nullptr; a = a->next)
        if (a == actor) return true;
    return false;
}
} // namespace

// Returns 1 once the creature on show is gone. Form 0 is an insect, which also counts as done when
// it leaves the view; form 1 is a fish; other forms are passed on to the balloon's check.
int32_t creature_shown_done(Actor* actor, int32_t form) {
    if (form == 0) {
        const InsectRecord* r = insect_record_of(actor);
        return r == nullptr || r->in_use == 0 || (actor->flags & kActorInView) == 0 ? 1 : 0;
    }
    if (form == 1) {
        // A pool fish is looked for first, since its actor lives inside the control's records and
        // its live flag gives the answer. Otherwise the list is searched before actor->move is
        // read, because the pointer may no longer be valid.
        if (FishControl* c = fish_control_current)
            for (const FishRecord& r : c->records)
                if (&r.actor == actor) return r.live == 0 ? 1 : 0;
        // A released fish is done once it has gone (landed as a shadow or faded).
        return play_running == nullptr || !in_list(play_running, actor) || actor->move == nullptr ? 1 : 0;
    }
    return balloon_shown_done(actor);
}
