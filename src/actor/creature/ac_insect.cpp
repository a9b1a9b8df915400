// The insect manager's frame: the nine records through the shared steps (movement, distance to
// the player, background check, fear, life and fade, behaviour, net offer), culling and ending,
// the pending ant, the disturbance of the frame, and the draw of every visible record.
#include "actor/creature/ac_insect.h"

#include "actor/creature/ac_creature_lib.h"
#include <cmath>
#include <cstring>

#include "assets/data_tables.h"
#include "game/camera.h"
#include "game/game.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_shadow.h"
#include "game/play.h"
#include "game/service_tables.h"

// Owns the pool of insect records and runs them from a single manager actor. insect_make fills a
// free record whose first behaviour call is its type's init routine, which then installs the
// routine for later frames. insect_manager_move takes each record through movement, collision,
// fear, life and behaviour, and insect_cull frees it; insect_manager_draw emits the models. Other
// code gets in through insect_table, published in the service pointers, or through the player
// functions, which find a record by its actor's address. The constructor must run first, since the
// pool is reached through this pointer.
InsectManager* insect_manager_current = nullptr;

namespace {

void proc_none(Actor*, PlayState*) {}
void insect_action_none(InsectRecord*, PlayState*) {}

// One static table serves whichever manager is alive. Besides the procedures it holds the single
// waiting ant request and the disturbance of the current frame.
insect_service_table insect_table;
ActorProfileSlot insect_record_slot = {0, nullptr, &insect_record_profile, 0, 0, {0, 0}};

float frame_factor() { return static_cast<float>(graph_context()->frame_factor); }

// The thing the player's net holds (null when none or no player).
Actor* net_catch(PlayState* play) { return creature_player(play) != nullptr ? player_lib_net_target(play) : nullptr; }

// An empty net gives null, which cannot equal the address of an actor inside a record, so no extra
// test is needed.
bool is_net_catch(const InsectRecord* insect, PlayState* play) { return net_catch(play) == &insect->actor; }

// The height difference is positive when the player is above the insect. With no player all
// distances become 0, which reads as very close, so code that needs a real player must check for
// one itself.
void distance_to_player(InsectRecord* insect, PlayState* play) {
    Actor& a = insect->actor;
    const Actor* player = play->actors.lists[kPartPlayer].head;
    if (player == nullptr) {
        a.player_dist_xz = a.player_height_diff = a.player_dist_sq = 0.0f;
        a.angle_to_player = 0;
        return;
    }
    const float dx = player->world.pos.x - a.world.pos.x, dy = player->world.pos.y - a.world.pos.y,
                dz = player->world.pos.z - a.world.pos.z;
    a.player_dist_xz = std::sqrt(dx * dx + dz * dz);
    a.player_height_diff = dy;
    a.player_dist_sq = dx * dx + dy * dy + dz * dz;
    a.angle_to_player = static_cast<int16_t>(angle_atan2_s16(dz, dx));
}

// Modes 1 and 2, like 3 and 4, differ in one argument of the check; 3 and 4 also pass the record's
// own unit. Any other mode, including the 0 of a new record, skips the check but can still be kept
// in its block.
void collision_step(InsectRecord* insect) {
    Actor& a = insect->actor;
    Vec3f push{};
    switch (insect->collision_mode) {
    case 1: m_collision_bg_check_actor(&push, &a, insect->collision_radius, insect->collision_height, 1, 0, 1); break;
    case 2: m_collision_bg_check_actor(&push, &a, insect->collision_radius, insect->collision_height, 0, 0, 1); break;
    case 3:
    case 4:
        m_collision_bg_check_actor_full(&push, &a, insect->collision_radius, insect->collision_height,
                                        insect->collision_mode == 3 ? 1 : 0, 0, 1, insect->unit_x, insect->unit_z);
        break;
    default: break;
    }
    if ((insect->insect_flags & kInsectKeepInBlock) != 0 && (insect->insect_flags & kInsectFreeOfBlock) == 0)
        m_collision_bg_keep_in_block(&push, &a, insect->collision_radius, insect->collision_height);
}

void end_record(InsectRecord* insect, PlayState* play) { insect_release(insect, play); }

void serve_ant_request(PlayState* play) {
    insect_service_table& t = insect_table;
    // The request is cleared only when the spawn succeeds, so a failed one is tried again on the
    // next frame.
    if (t.ant_pending != 1) return;
    const Vec3f& p = t.ant_request.position;
    if (m_actor_spawn(&play->actors, play, kAntProfile, p.x, p.y, p.z, 0, 0, 0, t.ant_block_x, t.ant_block_z, -1, 0, -1,
                      0, -1) != nullptr)
        t.ant_pending = 0;
}

void emit_part(InsectRecord* insect, PlayState* play, int32_t frame, int32_t alpha) {
    GraphContext* graph = play->state.graph;
    Actor& a = insect->actor;
    const int32_t kind = insect->kind;
    // A held insect takes its place from held_matrix, which is written back to world.pos, and gets
    // a fixed pose for its kind instead of its own shape angles.
    if (insect->held != 0) {
        mtxstk_load(&insect->held_matrix);
        mtxstk_translation(&a.world.pos);
        mtxstk_translate(a.world.pos.x, a.world.pos.y + 2.0f, a.world.pos.z, 0);
        if (kind == 13 || kind == 14 || kind == 16) {
            mtxstk_rotate_x(0, kMtxCompose);
            mtxstk_rotate_y(static_cast<int16_t>(0xC000), kMtxCompose);
        } else if (kind == 37) {
            mtxstk_rotate_x(0x4000, kMtxCompose);
            mtxstk_rotate_y(0, kMtxCompose);
        } else if (kind != 27 && kind != 40) {
            mtxstk_rotate_x(0x4000, kMtxCompose);
            mtxstk_rotate_y(static_cast<int16_t>(0x8000), kMtxCompose);
        }
    } else {
        mtxstk_translate(a.world.pos.x, a.world.pos.y + 2.0f, a.world.pos.z, 0);
        const RotAngles& s = a.shape_angle;
        // Rotations do not commute, so kind 33, which turns about y before x, ends up in a
        // different pose from the other kinds given the same angles.
        if (kind == 33) {
            mtxstk_rotate_y(s.y, kMtxCompose);
            mtxstk_rotate_x(s.x, kMtxCompose);
        } else if (kind == 37) {
            mtxstk_rotate_x(s.x, kMtxCompose);
            if (frame != 2) mtxstk_rotate_y(s.y, kMtxCompose);
        } else {
            mtxstk_rotate_x(s.x, kMtxCompose);
            mtxstk_rotate_y(s.y, kMtxCompose);
        }
        mtxstk_rotate_z(s.z, kMtxCompose);
    }
    mtxstk_scale(a.scale.x, a.scale.y, a.scale.z, kMtxCompose);
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    gfx_list_append(list, 0xDA380003u, 0, mtxstk_alloc_fixed(graph));
    // Kinds 27 and 40 take their facing from the billboard matrix, which is why the held branch
    // gives them no rotation.
    if (kind == 27 || kind == 40) gfx_list_append(list, 0xDA380001u, 0, play->billboard_fixed);
    const auto a8 = static_cast<uint32_t>(alpha) & 0xFFu;
    // The word is packed as red, green, blue, alpha. Kind 27 with alpha 128 gives 0x00FF9B80; the
    // other kinds are white with the same alpha byte.
    const uint32_t colour = kind == 27 ? (0u << 24 | 255u << 16 | 155u << 8 | a8) : (0xFFFFFF00u | a8);
    gfx_list_append(list, 0xFB000000u, colour, nullptr);
    // A frame outside the table or an empty entry draws nothing, so a kind may have fewer models
    // than the table has room for.
    const GfxCommand* model = frame >= 0 && frame < kInsectModelFrames ? insect_model_table[kind][frame] : nullptr;
    if (model != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(model), model);
}

} // namespace

const ActorProfile insect_manager_profile = {kInsectManagerProfile,
                                             kPartControllers,
                                             0x30,
                                             0,
                                             3,
                                             sizeof(InsectManager),
                                             &insect_manager_ct,
                                             &insect_manager_dt,
                                             &insect_manager_move,
                                             &insect_manager_draw,
                                             nullptr};
// The procedures are empty because the manager moves and draws the records itself; insect_make
// passes this profile on through insect_record_slot to set up the embedded actor.
const ActorProfile insect_record_profile = {kInsectManagerProfile,
                                            kPartObjects,
                                            0x30,
                                            0,
                                            3,
                                            sizeof(Actor),
                                            &proc_none,
                                            &proc_none,
                                            &proc_none,
                                            &proc_none,
                                            nullptr};

// Gives each kind its index into insect_type_init_table, so the two must change together. Kind 28
// holds 7, which is insect_perching_init, and kind 39 holds 10, which is insect_mosquito_init.
const int32_t insect_kind_type_table[kInsectKinds] = {
    0, 0, 0, 0, 5, 5, 5, 5, 5, 2, 2, 2, 2,  1, 1,  1,  1,  1,  1,  6, 6,
    6, 6, 6, 3, 3, 3, 4, 7, 6, 6, 6, 3, 12, 9, 13, 11, 13, 11, 10, 8,
};

// Added to the base range of 120 in insect_update_fear: kind 14 notices movement within 140 units,
// kind 15 within 100.
const float insect_scare_range_bonus[kInsectKinds] = {
    0,   0, 0, 0,   10,  10,  10, 0, 10, 0, 0, 0, 0, 0, 20, -20, -20, -20, -20, -20, -20,
    -20, 0, 0, -20, -20, -20, 0,  0, 0,  0, 0, 0, 0, 0, 0,  0,   0,   0,   0,   0,
};

// Indexed by nearness, with 0 at the edge of the range and 4 closest, so the same movement
// frightens up to about 33 times more when it is near.
const float insect_scare_factor_table[5] = {0.3f, 1.0f, 2.0f, 5.0f, 10.0f};

const GfxCommand* insect_model_table[kInsectKinds][kInsectModelFrames] = {};

float insect_shadow_size(int32_t kind) {
    if (kind >= 2 && kind <= 12) return 8.0f;
    if (kind == 35 || kind == 36 || kind == 37 || kind == 39) return 4.0f;
    if (kind == 38) return 2.0f;
    return 6.0f;
}

// ---- Manager procedures ----------------------------------------------------------------------
void insect_manager_ct(Actor* actor, PlayState*) {
    auto* m = reinterpret_cast<InsectManager*>(actor);
    insect_manager_current = m;
    // Resetting the whole table first drops an ant request or disturbance left by an earlier
    // manager.
    insect_table = insect_service_table{};
    insect_table.make_insect = &insect_make;
    insect_table.request_ant = &insect_request_ant;
    insect_table.release_insect = &insect_release;
    insect_table.make_insect_at = &insect_make_at;
    insect_table.set_disturbance = &insect_set_disturbance;
    insect_table.insect_in_block = &insect_in_block;
    insect_table.nearest_insect = &insect_nearest;
    insect_table.disturbance_unit_x = insect_table.disturbance_unit_z = -1;
    insect_table.common_move = &insect_common_move;
    service_table_pointers().insect = &insect_table;
    // Clearing in_use is enough, because insect_make zeroes a record before it is used again.
    for (InsectRecord& r : m->records) r.in_use = 0;
}

void insect_manager_dt(Actor* actor, PlayState*) {
    service_table_pointers().insect = nullptr;
    if (insect_manager_current == reinterpret_cast<InsectManager*>(actor)) insect_manager_current = nullptr;
}

// The order of the steps matters: behaviours rely on the distance, collision flags and fear worked
// out just before them in the same frame, and the net offer and the cull come after so that they
// see the position and flags the behaviour has left.
void insect_manager_move(Actor* actor, PlayState* play) {
    auto* m = reinterpret_cast<InsectManager*>(actor);
    for (InsectRecord& r : m->records) {
        if (r.in_use != 1) continue;
        Actor& a = r.actor;
        a.flags &= ~kActorMovedBit;
        if ((a.flags & 0x50u) != 0) {
            // A held insect is positioned by insect_player_place, so its own movement is left out.
            if (r.held == 0 && r.common_move != nullptr) r.common_move(&r);
            distance_to_player(&r, play);
            collision_step(&r);
            insect_update_fear(&r, play);
            r.life_timer -= frame_factor();
            if (r.life_timer <= 0.0f) {
                // Clamped to exactly 0 because insect_fade tests for that value.
                r.life_timer = 0.0f;
                r.insect_flags |= kInsectLifeOver;
            }
            insect_fade(&r);
            if (r.behaviour != nullptr) r.behaviour(&r, play);
            m_actor_set_eye(&a, 0.0f);
            insect_offer_to_net(&r, play);
        }
        // Runs even when the steps above are skipped, since it also refreshes the in-view flag and
        // can free the record.
        insect_cull(&r, play);
    }
    serve_ant_request(play);
    // Cleared after all records have run, so a disturbance set before this move is seen by every
    // insect that ran its behaviour, and for one pass only.
    insect_table.disturbance_kind = 0;
    insect_table.disturbance_unit_x = insect_table.disturbance_unit_z = -1;
}

void insect_manager_draw(Actor* actor, PlayState* play) {
    auto* m = reinterpret_cast<InsectManager*>(actor);
    mtxstk_push();
    gfx_setup_translucent(play->state.graph);
    for (InsectRecord& r : m->records) {
        Actor& a = r.actor;
        if (r.in_use == 0 || a.drawn == 0 || !m_actor_drawn_in_view(&a)) continue;
        // Models come in pairs, two for each animation frame: an anime_frame of 1.4 draws entries
        // 2 and 3. Kind 27 replaces this below with single entries, a body and a glow that are
        // animated separately.
        int32_t frame = 2 * static_cast<int32_t>(std::floor(r.anime_frame));
        if (r.held != 0 && r.kind != 40) frame = 0;
        int32_t alpha = r.alpha;
        if (r.kind == 27) {
            // insect_fade leaves both alphas of kind 27 alone until its end and raises glow_fade
            // instead, which is taken off here and again for the glow, with 0 as the floor.
            alpha = r.alpha - r.glow_fade > 0 ? r.alpha - r.glow_fade : 0;
            frame = static_cast<int32_t>(std::floor(r.anime_frame));
        } else if (!is_net_catch(&r, play) && camera_mode_settled() &&
                   camera_height_in_focus_range(a.world.pos.x, a.world.pos.z, 60.0f)) {
            // Hides an insect close to the focus of a settled camera. The one in the net is exempt
            // and stays visible, and kind 27 does not reach this test.
            alpha = 0;
        }
        emit_part(&r, play, frame, alpha);
        if (r.kind == 27) {
            const int32_t glow = r.glow_alpha - r.glow_fade > 0 ? r.glow_alpha - r.glow_fade : 0;
            emit_part(&r, play, static_cast<int32_t>(std::floor(r.anime_frame2)), glow);
        } else if (r.kind != 40) {
            emit_part(&r, play, frame + 1, alpha);
        }
        shadow_circle_range(&a, play, 1.0f);
        // Let go only by a draw of the game's own view (not one in a wider window's margins).
        if ((a.flags & kActorInView) != 0) r.held = 0;
    }
    mtxstk_pop();
}

// ---- Service procedures --------------------------------------------------------------------------
InsectRecord* insect_make(const InsectSpawnRecord* spawn, int32_t mode) {
    InsectManager* m = insect_manager_current;
    if (m == nullptr || spawn == nullptr) return nullptr;
    InsectRecord* r = nullptr;
    // Mode 0 takes the first free record of the pool. Any other mode uses the one extra record
    // behind it, so a full pool cannot block it, but only one such insect exists at a time. When
    // nothing is free the result is null and no insect is replaced.
    if (mode == 0) {
        for (int i = 0; i < kInsectPool && r == nullptr; ++i)
            if (m->records[i].in_use == 0) r = &m->records[i];
    } else if (m->records[kInsectPool].in_use == 0) {
        r = &m->records[kInsectPool];
    }
    if (r == nullptr) return nullptr;
    // Wipes fear, timers, flags and the work area left by the last user, so defaults must be set
    // after this line.
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    r->in_use = 1;
    r->insect_flags |= kInsectKeepInBlock;
    r->kind = spawn->kind;
    r->life_timer = kInsectLife;
    r->action_proc = &insect_action_none;
    r->alpha = 255;
    r->collision_radius = 12.0f;
    r->unit_x = r->unit_z = -1;
    PlayState* play = spawn->play;
    Actor& a = r->actor;
    // The block comes from the player, not from the spawn position; without a play state it is 0,
    // 0.
    const uint8_t bx = play != nullptr ? static_cast<uint8_t>(play->player_block_x) : 0;
    const uint8_t bz = play != nullptr ? static_cast<uint8_t>(play->player_block_z) : 0;
    m_actor_init_common(&a, &insect_record_slot, play, spawn->position.x, spawn->position.y, spawn->position.z, 0, 0, 0,
                        bx, bz, -1, 0, spawn->extra, -1);
    a.world = a.home;
    a.shape_angle = a.world.angle;
    m_actor_set_eye(&a, 0.0f);
    a.last_pos = a.world.pos;
    a.scale = {0.01f, 0.01f, 0.01f};
    a.cull_width = 350.0f;
    a.cull_down = 700.0f;
    a.cull_forward = 1000.0f;
    a.cull_up = 350.0f;
    const float size = insect_shadow_size(r->kind);
    m_actor_shape_init(&a, 0.0f, &shadow_circle, size, size);
    a.shadow_alpha_scale = 0.4f;
    a.drawn = 1;
    const int32_t kind = r->kind >= 0 && r->kind < kInsectKinds ? r->kind : 0;
    // The first behaviour call is the init routine of the type, which then puts its own per-frame
    // routine here. Until it sets an action, action_proc stays the empty one.
    r->behaviour = insect_type_init_table[insect_kind_type_table[kind]];
    r->common_move = &insect_common_move;
    return r;
}

// Copies the spawn data, so the caller's record need not outlive the call. There is one slot: a
// second request before the spawn replaces the first. insect_manager_move serves it at the end of
// its pass.
insect_service_table* insect_request_ant(const InsectSpawnRecord* spawn, uint8_t block_x, uint8_t block_z) {
    insect_table.ant_pending = 1;
    insect_table.ant_request = *spawn;
    insect_table.ant_block_x = block_x;
    insect_table.ant_block_z = block_z;
    return &insect_table;
}

void insect_release(InsectRecord* insect, PlayState* play) {
    if (insect == nullptr) return;
    const bool caught = play != nullptr && is_net_catch(insect, play);
    // A kind 40 insect that ends without being caught is given a new place before its record is
    // freed.
    if (insect->kind == 40 && !caught) insect_spirit_new_place(insect, play);
    // light_state shows whether a light is still linked; clearing it keeps a second release from
    // removing the same node twice.
    if ((insect->kind == 27 || insect->kind == 40) && insect->light_state != 0) {
        if (play != nullptr) light_list_remove(&play->lights.list, insect->light_node);
        insect->light_state = 0;
    }
    insect->in_use = 0;
}

// Uses the extra record, so these insects are not seen by insect_in_block or insect_nearest, which
// search the pool alone.
InsectRecord* insect_make_at(PlayState* play, int32_t kind, const Vec3f* position) {
    const InsectSpawnRecord spawn = {kind, *position, 1, play};
    return insect_make(&spawn, 1);
}

insect_service_table* insect_set_disturbance(int32_t kind, int32_t unit_x, int32_t unit_z) {
    insect_table.disturbance_kind = kind;
    insect_table.disturbance_unit_x = unit_x;
    insect_table.disturbance_unit_z = unit_z;
    return &insect_table;
}

int32_t insect_in_block(int32_t block_x, int32_t block_z, PlayState* play) {
    // Ants are actors with a profile of their own, outside the pool, so they are looked up in the
    // object list first. Without a play state just the pool is searched.
    if (play != nullptr)
        for (Actor* a = play->actors.lists[kPartObjects].head; a != nullptr; a = a->next)
            if (a->profile_id == kAntProfile && a->block_x == block_x && a->block_z == block_z) return 1;
    InsectManager* m = insect_manager_current;
    if (m == nullptr) return 0;
    for (int i = 0; i < kInsectPool; ++i) {
        const InsectRecord& r = m->records[i];
        if (r.in_use != 0 && r.actor.block_x == block_x && r.actor.block_z == block_z) return 1;
    }
    return 0;
}

Actor* insect_nearest(float x, float z, PlayState* play) {
    Actor* best = nullptr;
    // Squared limit, about 905 units; when nothing is nearer the result is null. Height is
    // ignored, and on a tie the one considered first wins, so an ant comes before a record.
    float best_d = 819200.0f;
    auto consider = [&](Actor* a) {
        const float dx = a->world.pos.x - x, dz = a->world.pos.z - z;
        const float d = dx * dx + dz * dz;
        if (d < best_d) {
            best_d = d;
            best = a;
        }
    };
    if (play != nullptr)
        for (Actor* a = play->actors.lists[kPartObjects].head; a != nullptr; a = a->next)
            if (a->profile_id == kAntProfile) consider(a);
    if (InsectManager* m = insect_manager_current)
        for (int i = 0; i < kInsectPool; ++i)
            if (m->records[i].in_use != 0) consider(&m->records[i].actor);
    return best;
}

void insect_common_move(InsectRecord* insect) {
    Actor& a = insect->actor;
    const float k = frame_factor();
    // Saved before the step, so the difference from world.pos is this frame's movement.
    a.last_pos = a.world.pos;
    // Speed moves toward target_speed by a limited step, so a behaviour that wants an instant stop
    // has to clear speed, step and target together, as biting_setup does.
    math_chase_f32(&a.speed, insect->target_speed, insect->speed_step * 0.5f * k);
    a.velocity.x = a.speed * angle_sin_f32(a.world.angle.y);
    a.velocity.z = a.speed * angle_cos_f32(a.world.angle.y);
    const int32_t kind = insect->kind;
    // These kinds get no pull toward max_fall here; the mosquito does the same chase on its own
    // drift value in bob.
    if (!(kind <= 3 || kind == 27 || kind == 39 || kind == 40))
        math_chase_f32(&a.velocity.y, a.max_fall, a.gravity * 0.5f * k);
    m_actor_position_step(&a, play_running);
}

// ---- Frame steps -----------------------------------------------------------------------------------
void insect_update_fear(InsectRecord* insect, PlayState* play) {
    const Actor& me = insect->actor;
    const int32_t kind = insect->kind >= 0 && insect->kind < kInsectKinds ? insect->kind : 0;
    const float range = 120.0f + insect_scare_range_bonus[kind];
    float scare = 0.0f;
    for (int part = kPartUnused; part <= kPartObjects; ++part) {
        for (Actor* a = play->actors.lists[part].head; a != nullptr; a = a->next) {
            const float dx = a->world.pos.x - me.world.pos.x, dy = a->world.pos.y - me.world.pos.y,
                        dz = a->world.pos.z - me.world.pos.z;
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (!(distance < range)) continue;
            const float mx = a->world.pos.x - a->last_pos.x, mz = a->world.pos.z - a->last_pos.z;
            const float speed = std::sqrt(mx * mx + mz * mz);
            const float over = distance - 40.0f > 0.0f ? distance - 40.0f : 0.0f;
            // With a range of 120, an actor 75 units away is 35 past the inner 40, so (80 - 35) /
            // 20 gives step 2 and factor 2; moving at 4 it scares by 8 and adds 4 to fear. With a
            // range of 100 the step cannot exceed 3.
            int32_t step = static_cast<int32_t>(std::floor((range - 40.0f - over) / 20.0f));
            if (step > 4) step = 4;
            if (step < 0) step = 0;
            const float v = speed * insect_scare_factor_table[step];
            if (v > scare) scare = v;
        }
    }
    if (std::fabs(scare) < 0.008f) {
        insect->fear -= frame_factor() * 0.5f;
        if (insect->fear < 0.0f) insect->fear = 0.0f;
    } else {
        insect->fear += scare * 0.5f;
        if (insect->fear > 100.0f) insect->fear = 100.0f;
    }
}

void insect_fade(InsectRecord* insect) {
    // Fading needs both an ended life and a fade_timer that has been set; a new record has 0 there
    // and does not fade by itself.
    if (insect->life_timer != 0.0f || !(insect->fade_timer > 0.0f)) return;
    insect->fade_timer -= frame_factor();
    const float left = 24.0f - insect->fade_timer;
    if (!(left > 0.0f)) return;
    // The alpha falls by 11 per unit of time below 24: 10 units in, 110 is taken off and 145
    // remains. By 24 units the loss is 264, so the alpha is 0 and the record is flagged to end.
    const auto v = static_cast<int32_t>(left * 11.0f);
    if (insect->kind != 27) {
        if (255 - v > 0) {
            insect->alpha = 255 - v;
        } else {
            insect->alpha = 0;
            insect->insect_flags |= kInsectEnd;
        }
        return;
    }
    insect->glow_fade = v;
    if (v >= 255) {
        insect->insect_flags |= kInsectEnd;
        insect->alpha = insect->glow_alpha = 0;
        insect->glow_fade = 255;
    }
}

float insect_net_radius(const InsectRecord* insect) {
    const int32_t k = insect->kind;
    if (k == 0 || k == 1) return 24.0f;
    // These kinds can be netted only while the player is within a quarter turn of their heading;
    // kind 28 joins them on a tree and otherwise keeps the radius of 8.
    const bool facing_kind = (k >= 4 && k <= 8) || (k >= 19 && k <= 23) || (k >= 29 && k <= 31) ||
                             (k == 28 && insect_perch_stage(insect) == 4);
    if (!facing_kind) return 8.0f;
    // The cast wraps the difference: heading 0xF000 and player angle 0x1000 give -0x2000, which is
    // inside the quarter turn, so the radius is 24.
    const auto diff = static_cast<int16_t>(insect->actor.world.angle.y - insect->actor.angle_to_player);
    return std::abs(static_cast<int32_t>(diff)) <= 0x4000 ? 24.0f : 0.0f;
}

void insect_offer_to_net(InsectRecord* insect, PlayState* play) {
    if ((insect->insect_flags & kInsectNotNetted) != 0) return;
    const float radius = insect_net_radius(insect);
    // A radius of 0 means the insect cannot be netted from this side, so it is not offered at all.
    if (std::fabs(radius) < 0.008f) return;
    PlayerActor* p = creature_player(play);
    if (p == nullptr || p->service_table.net_add_candidate == nullptr) return;
    p->service_table.net_add_candidate(p, play, &insect->actor, 0, &insect->actor.world.pos, radius);
}

// Returns 1 when the record was freed, and the caller must then stop using it. An insect in the
// net is not ended by any of the tests, not even by kInsectEnd, so the player's pointer to it
// stays valid.
int32_t insect_cull(InsectRecord* insect, PlayState* play) {
    Actor& a = insect->actor;
    mtx_transform_point_w(&play->view_projection[0], &a.world.pos, &a.projected, &a.projected_w);
    a.in_wide_view = m_actor_in_wide_view(&a, &a.projected, a.projected_w) != 0 ? 1 : 0;
    const bool caught = is_net_catch(insect, play);
    if ((insect->insect_flags & kInsectEnd) != 0 && !caught) {
        end_record(insect, play);
        return 1;
    }
    if (m_actor_in_view(&a, &a.projected, a.projected_w)) {
        a.flags |= kActorInView;
        return 0;
    }
    // With argument 1 the insect ends as soon as it is out of view, whatever its distance.
    if (a.argument == 1) {
        if (caught) return 0;
        end_record(insect, play);
        return 1;
    }
    if (caught) return 0;
    a.flags &= ~kActorInView;
    // Both conditions are needed: far away but in the player's block, or in another block but
    // within 600 units, the insect lives on.
    if (a.player_dist_xz > 600.0f && (a.block_x != play->player_block_x || a.block_z != play->player_block_z)) {
        end_record(insect, play);
        return 1;
    }
    return 0;
}

// ---- The player's side ----------------------------------------------------------------------------
InsectRecord* insect_record_of(Actor* actor) {
    // Looks through the whole array, including the extra record. An actor that is not a record
    // gives null, which turns the player functions below into no-ops or default results.
    InsectManager* m = insect_manager_current;
    if (m == nullptr || actor == nullptr) return nullptr;
    for (InsectRecord& r : m->records)
        if (&r.actor == actor) return &r;
    return nullptr;
}

// Setting held stops the insect's own movement and makes the draw use this matrix. A draw in view
// clears it again, so the player has to place the insect anew for each frame it is held.
void insect_player_place(Actor* actor, int32_t held, const Vec3f* point) {
    InsectRecord* r = insect_record_of(actor);
    if (r == nullptr) return;
    mtxf_translate(&r->held_matrix, point->x, point->y, point->z);
    r->held = 1;
    r->actor.world.pos = *point;
    (void)held;
}

// Multiplies the present scale, so calls build up: factor 0.5 twice takes 0.01 to 0.0025.
void insect_player_scale(Actor* actor, float factor) {
    InsectRecord* r = insect_record_of(actor);
    if (r == nullptr) return;
    r->actor.scale.x *= factor;
    r->actor.scale.y *= factor;
    r->actor.scale.z *= factor;
}

void insect_player_set_free(Actor* actor, float speed) {
    InsectRecord* r = insect_record_of(actor);
    if (r == nullptr) return;
    r->held = 0;
    r->actor.drawn = 1;
    // Only a starting value: insect_common_move then brings it toward target_speed.
    r->actor.speed = speed;
}

// Returns -1 for an actor that is not a record, because 0 is a valid kind.
int32_t insect_player_number(Actor* actor) {
    InsectRecord* r = insect_record_of(actor);
    return r != nullptr ? r->kind : -1;
}

uint16_t insect_player_item(Actor* actor) {
    InsectRecord* r = insect_record_of(actor);
    return r != nullptr ? static_cast<uint16_t>(r->item) : 0;
}

// The order is fixed by the numbers in insect_kind_type_table; a new type belongs at the end, so
// that the existing indices stay right.
InsectProc insect_type_init_table[kInsectModules] = {
    &insect_butterfly_init,    &insect_grasshopper_init, &insect_dragonfly_init, &insect_crawler_init,
    &insect_firefly_init,      &insect_cicada_init,      &insect_beetle_init,    &insect_perching_init,
    &insect_spirit_init,       &insect_skater_init,      &insect_mosquito_init,  &insect_walker_init,
    &insect_mole_cricket_init, &insect_hanging_init,
};

void insect_data_tables(void) {
    // The table is all null as defined above, and until entries are filled in emit_part draws no
    // model for them.
    data_table_declare("insect_model_table", "ref:GfxCommand", insect_model_table, kInsectKinds * kInsectModelFrames,
                       nullptr);
}
