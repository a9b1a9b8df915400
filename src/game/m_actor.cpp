/*
 * Runs the life of the game's actors, from spawning by registered profile to teardown. A spawn
 * picks storage by name class, records it in the allocation registry, fills the common fields,
 * links the actor at the head of its part's list and runs its constructor. m_actor_move_all works
 * through the lists, and m_actor_draw_all refreshes the view flags and the drawn mark, which the
 * next move pass reads to decide when a deletion may finish. Deletion writes field items back,
 * runs save and destroy, unlinks the actor and frees it by its recorded kind. Actors of one
 * profile share their slot's data and live count.
 */
#include "game/m_actor.h"
#include "game/m_light.h"

#include "assets/data_file.h"
#include "console/os/system_calls.h"
#include "framework/log/log.h"
#include "console/widescreen/widescreen.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_field_near.h"
#include "game/m_lib.h"
#include "game/module_entry_points.h"
#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_collision_obj.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "port/core/globals.h"
#include "static/gamemath/matrix.h"

#include <cfloat>
#include <cmath>
#include <cstring>

ActorProfileSlot actor_profile_table[kProfileSlots];
ActorAllocRecord actor_alloc_registry[kActorRegistrySize];

static void field_item_write(uint16_t item, const Vec3f* pos) { field_set_item_at_pos(item, pos, 0); }
// Searches from a copy, as the search may change its argument; out is written only on success, so
// a failed search leaves the caller's unit as it was.
static int32_t field_empty_unit(const Vec3f* pos, Vec3f* out) {
    Vec3f p = *pos;
    if (!field_find_code_around(&p, 0)) return 0;
    *out = p;
    return 1;
}
static float ground_flat(const Vec3f* pos) { return m_collision_bg_ground_height_flat(pos, 0.0f); }
static void field_actor_block(PlayState* play, const Vec3f* pos) { field_set_actor_block(play, pos, 0); }

// The lists whose actors write their items back into the field.
static constexpr uint8_t kWriteBackSwitch[kActorParts] = {1, 1, 0, 0, 0, 0, 0, 0};

// The top four bits choose the class: 0x5012 gives 5, 0xD003 gives 13 and 0xE003 gives 14.
static int name_class(uint16_t name_id) { return name_id >> 12; }

void m_actor_registry_add(void* storage, int32_t kind) {
    int32_t free = -1;
    // The scan goes on past the first free record, because a live record of the same storage may
    // stand further along and must be caught before the storage is entered twice.
    for (int32_t i = 0; i < kActorRegistrySize; i++) {
        if (actor_alloc_registry[i].storage == storage)
            OSPanic(__FILE__, __LINE__, "PC actor storage allocated while still live");
        if (free < 0 && actor_alloc_registry[i].storage == nullptr) free = i;
    }
    if (free < 0) OSPanic(__FILE__, __LINE__, "PC actor allocation registry is full");
    actor_alloc_registry[free] = {storage, kind};
}

int32_t m_actor_registry_take(void* storage) {
    for (ActorAllocRecord& r : actor_alloc_registry) {
        if (r.storage == storage) {
            const int32_t kind = r.kind;
            r = {};
            return kind;
        }
    }
    return 0;
}

// Storage by name-id class: structures and villagers from their services' pools when installed.
void* m_actor_alloc(const ActorProfile* p, ActorProfileSlot* slot, uint16_t name_id, int32_t* kind) {
    const uint32_t size = static_cast<uint32_t>(p->instance_size);
    const int cls = name_class(name_id);
    ServiceTablePointers& services = service_table_pointers();
    // Without its service a class falls through to the arena and kind 1. The kind must match the
    // allocator, as m_actor_delete picks the way to free by it.
    if (cls == 5 && services.structure != nullptr) {
        if (size > 1024) OSPanic(__FILE__, __LINE__, "Structure actor exceeds the PC pool slot");
        *kind = 3;
        return services.structure->alloc_actor_slot(size, p, slot, "");
    }
    if ((cls == 13 || cls == 14) && services.npc != nullptr) {
        *kind = 2;
        return services.npc->alloc_actor_slot(size, "", 1);
    }
    *kind = 1;
    return game_arena_alloc(size);
}

static float cull_scale() { return pc_wide_view ? 1.5f : 1.0f; }

// The culling box an actor starts with (the side margin and the forward reach).
constexpr float kCullWidth = 350.0f;
constexpr float kCullForward = 1000.0f;
constexpr float kConsoleAspect = 4.0f / 3.0f;

void m_actor_init_common(Actor* a, ActorProfileSlot* slot, PlayState* play, float x, float y, float z, int16_t ax,
                         int16_t ay, int16_t az, uint8_t block_x, uint8_t block_z, int16_t spawn_word, uint16_t name_id,
                         int16_t argument, int32_t bank_slot) {
    const ActorProfile* p = slot->profile;
    std::memset(a, 0, p->instance_size);
    a->slot = slot;
    a->profile_id = p->id;
    a->flags = p->flags;
    a->bank_slot = static_cast<int16_t>(bank_slot);
    a->construct = p->construct;
    a->destroy = p->destroy;
    a->move = p->move;
    a->draw = p->draw;
    a->save = p->save;
    a->argument = argument;
    a->scene = play != nullptr ? play->scene : 0;
    a->home.angle = {ax, ay, az};
    // A block of 255 turns into -1 in the signed field and marks an actor without a block: it is
    // neither written back to the field nor dropped for being out of range.
    a->block_x = static_cast<int8_t>(block_x);
    a->block_z = static_cast<int8_t>(block_z);
    a->spawn_word = spawn_word;
    a->home.pos = {x, y, z};
    a->name_id = name_id;
}

void m_actor_ct(Actor* a, PlayState* play) {
    // A villager keeps the bank-list slot of its model's bank (-1 when the scene holds none).
    npc_service_table* npc = service_table_pointers().npc;
    if (a->part == kPartVillagers && npc != nullptr && play != nullptr) {
        NpcCharacterData data{};
        npc->get_character_data(&data, a->name_id);
        reinterpret_cast<NpcActorHead*>(a)->model_bank_slot =
            static_cast<int16_t>(scene_ftr_find(&play->bank_list, data.bank_id));
    }
    a->world = a->home;
    a->shape_angle = a->world.angle;
    m_actor_set_eye(a, 0.0f);
    a->last_pos = a->world.pos;
    a->scale = {0.01f, 0.01f, 0.01f};
    a->max_fall = -20.0f;
    a->player_dist_sq = FLT_MAX;
    const float s = cull_scale();
    a->cull_width = kCullWidth * s;
    a->cull_down = 700.0f * s;
    a->cull_forward = kCullForward;
    a->cull_up = 350.0f * s;
    a->cull_extra = 55.0f;
    collider_status_init(&a->collision);
    m_actor_shape_init(a, 0.0f, nullptr, 0.0f, 0.0f);
    // The defaults above are in place before the constructor runs, so it can override them. The
    // pointer is cleared afterwards, or m_actor_move_all would construct a second time and
    // m_actor_draw_all would skip the actor.
    if (a->construct != nullptr) {
        ActorProc proc = a->construct;
        proc(a, play);
        a->construct = nullptr;
    }
}

static void draw_mode(GraphContext* g, uint32_t texel, uint32_t edge) {
    for (GraphList list : {kListOpaque, kListShadow, kListTranslucent})
        gfx_list_append(graph_list(g, list), 0xD5020000u | texel, 0, nullptr);
    for (GraphList list : {kListOpaque, kListShadow, kListTranslucent})
        gfx_list_append(graph_list(g, list), 0xCE000000u, edge, nullptr);
}

void m_actor_draw_one(Actor* a, PlayState* play) {
    GraphContext* g = play->state.graph;
    LightsRecord* lights = light_emit_ambient(play->lights.ambient, g);
    if (lights != nullptr) {
        light_collect(lights, play->lights.list, (a->flags & kActorLightsAnywhere) ? nullptr : &a->world.pos);
        light_emit(lights, g);
    }
    // The offset is in model units and so takes the actor's scale: 100 at a scale of 0.01 raises
    // the figure by 1.
    mtxstk_set_translate_rotate_yxz(&a->shape_angle, a->world.pos.x, a->world.pos.y + a->shape_y_offset * a->scale.y,
                                    a->world.pos.z);
    mtxstk_scale(a->scale.x, a->scale.y, a->scale.z, kMtxCompose);
    if (a->flags & kActorDrawMode) draw_mode(g, 1, 127);
    a->draw(a, play);
    if (a->flags & kActorDrawMode) draw_mode(g, 0, 144);
    // Runs after the draw mode is set back, so the shadow is drawn without it. The lights may be
    // null here.
    if (a->shadow_proc != nullptr) a->shadow_proc(a, lights, play);
}

static Actor* spawn_plain(ActorListSet* set, PlayState* play, int16_t profile, const Vec3f& pos, const RotAngles& angle,
                          int16_t argument) {
    return m_actor_spawn(set, play, profile, pos.x, pos.y, pos.z, angle.x, angle.y, angle.z, 255, 255, -1, 0, argument,
                         255, -1);
}

static Actor* spawn_entry(ActorListSet* set, PlayState* play, const SceneActorEntry& e) {
    return spawn_plain(set, play, e.profile, {float(e.x), float(e.y), float(e.z)}, {e.angle_x, e.angle_y, e.angle_z},
                       e.argument);
}

Matrix4f gfx_model_matrix;

ActorProfileCensus actor_profile_census;

ActorFieldCalls actor_field_calls = {field_item_write, field_empty_unit, field_move, ground_flat, field_actor_block};

void m_actor_register_profile(int32_t slot, const ActorProfile* profile) {
    if (slot >= 0 && slot < kProfileSlots) actor_profile_table[slot].profile = profile;
}

void m_actor_profiles_clear(void) { std::memset(actor_profile_table, 0, sizeof actor_profile_table); }

Actor* m_actor_spawn(ActorListSet* set, PlayState* play, int16_t profile, float x, float y, float z, int16_t ax,
                     int16_t ay, int16_t az, uint8_t block_x, uint8_t block_z, int16_t spawn_word, uint16_t name_id,
                     int16_t argument, uint8_t villager_slot, int32_t bank_slot) {
    if (set->total > kActorLimit) return nullptr;
    if (profile < 0 || profile >= kProfileSlots) return nullptr;
    ActorProfileSlot* slot = &actor_profile_table[profile];
    const ActorProfile* p = slot->profile;
    if (p == nullptr || p->instance_size < 1 || p->instance_size > 0x100000) return nullptr;
    int32_t kind = 0;
    void* storage = m_actor_alloc(p, slot, name_id, &kind);
    // The slot's data may be loaded although this instance got no storage. It is let go here if no
    // other actor of the profile is alive.
    if (storage == nullptr) {
        m_actor_slot_data_release(slot, name_id);
        return nullptr;
    }
    m_actor_registry_add(storage, kind);
    // Counted before the constructor runs, so that a failed spawn of the same profile from inside
    // it cannot release the data this actor uses.
    slot->live++;
    Actor* a = static_cast<Actor*>(storage);
    m_actor_init_common(a, slot, play, x, y, z, ax, ay, az, block_x, block_z, spawn_word, name_id, argument, bank_slot);
    m_actor_link(set, a, p->part);
    npc_record_binder(a, villager_slot);
    actor_profile_census.constructed[profile]++;
    m_actor_ct(a, play);
    return a;
}

Actor* m_actor_spawn_child(ActorListSet* set, Actor* parent, PlayState* play, int16_t profile, float x, float y,
                           float z, int16_t ax, int16_t ay, int16_t az, int16_t spawn_word, uint16_t name_id,
                           int16_t argument, int32_t bank_slot) {
    Actor* a =
        m_actor_spawn(set, play, profile, x, y, z, ax, ay, az, 255, 255, spawn_word, name_id, argument, 255, bank_slot);
    if (a == nullptr) return nullptr;
    parent->child = a;
    a->parent = parent;
    return a;
}

// Only marks the actor. With draw null the next draw pass leaves drawn at 0, and a move pass that
// finds move null and drawn 0 deletes it. The storage stays valid until then.
void m_actor_delete_request(Actor* actor) {
    if (actor == nullptr) return;
    actor->move = nullptr;
    actor->draw = nullptr;
}

Actor* m_actor_find_name_from(Actor* actor, uint16_t name_id) {
    for (; actor != nullptr; actor = actor->next)
        if (actor->name_id == name_id) return actor;
    return nullptr;
}
Actor* m_actor_find_name(ActorListSet* set, uint16_t name_id, int32_t part) {
    return m_actor_find_name_from(set->lists[part].head, name_id);
}
Actor* m_actor_find_profile_from(Actor* actor, int16_t profile) {
    for (; actor != nullptr; actor = actor->next)
        if (actor->profile_id == profile) return actor;
    return nullptr;
}
Actor* m_actor_find_profile(ActorListSet* set, int16_t profile, int32_t part) {
    return m_actor_find_profile_from(set->lists[part].head, profile);
}

void m_actor_link(ActorListSet* set, Actor* actor, int32_t part) {
    ActorList& list = set->lists[part];
    actor->part = static_cast<uint8_t>(part);
    set->total++;
    list.count++;
    actor->prev = nullptr;
    // New actors go to the head. One spawned into the list that a pass is working through stands
    // behind the pass and waits for the next one; one spawned into a later list is still reached
    // in the same pass.
    actor->next = list.head;
    if (list.head != nullptr) list.head->prev = actor;
    list.head = actor;
}

// Needs the part that m_actor_link stored. Returns the follower so that a caller can go on, since
// the actor's own links are cleared and its next can't be used afterwards.
Actor* m_actor_unlink(ActorListSet* set, Actor* actor) {
    ActorList& list = set->lists[actor->part];
    set->total--;
    list.count--;
    Actor* next = actor->next;
    if (actor->prev != nullptr) {
        actor->prev->next = next;
    } else {
        list.head = next;
    }
    if (next != nullptr) next->prev = actor->prev;
    actor->prev = nullptr;
    actor->next = nullptr;
    return next;
}

// May run twice for one actor, first while it is still marked as drawn and again in
// m_actor_delete. Each pointer is cleared after its call, so save and destroy are not repeated.
void m_actor_dt(Actor* actor, PlayState* play) {
    if (actor->save != nullptr) {
        ActorProc proc = actor->save;
        proc(actor, play);
        actor->save = nullptr;
    }
    if (actor->destroy != nullptr) {
        ActorProc proc = actor->destroy;
        proc(actor, play);
        actor->destroy = nullptr;
    }
    // The links are cut only if they still point back here: when a second child has replaced this
    // one in the parent, deleting this one must leave the newer link alone.
    if (actor->child != nullptr && actor->child->parent == actor) actor->child->parent = nullptr;
    if (actor->parent != nullptr && actor->parent->child == actor) actor->parent->child = nullptr;
}

void m_actor_restore_on_delete(Actor* actor) {
    if (kWriteBackSwitch[actor->part] || actor->write_back) m_actor_restore_field_item(actor);
}

Actor* m_actor_delete(ActorListSet* set, Actor* actor, PlayState* play) {
    const int32_t kind = m_actor_registry_take(actor);
    m_actor_restore_on_delete(actor);
    m_actor_dt(actor, play);
    Actor* next = m_actor_unlink(set, actor);
    // Read before the storage is freed, because the live count and the data release below still
    // need them.
    ActorProfileSlot* slot = actor->slot;
    const uint16_t name_id = actor->name_id;
    switch (kind) {
    case 1: game_arena_free(actor); break;
    case 2:
        if (service_table_pointers().npc != nullptr) service_table_pointers().npc->free_actor_slot(actor, actor);
        break;
    case 3:
        if (service_table_pointers().structure != nullptr)
            service_table_pointers().structure->free_actor_slot(actor, actor);
        break;
    default: OSPanic(__FILE__, __LINE__, "Missing PC actor allocation record");
    }
    slot->live--;
    if (slot->buffer_present) m_actor_slot_data_release(slot, name_id);
    return next;
}

void m_actor_delete_all(ActorListSet* set, PlayState* play) {
    // Takes the head anew each time, since a destroy procedure may change the list.
    for (ActorList& list : set->lists)
        while (list.head != nullptr) m_actor_delete(set, list.head, play);
}

void m_actor_save_all(PlayState* play) {
    for (ActorList& list : play->actors.lists) {
        for (Actor* a = list.head; a != nullptr; a = a->next) {
            if (a->save == nullptr) continue;
            ActorProc proc = a->save;
            proc(a, play);
            // Cleared so that m_actor_dt does not save the same actor again when it is deleted
            // later.
            a->save = nullptr;
        }
    }
    m_actor_restore_field_items(play);
}

void m_actor_restore_field_items(PlayState* play) {
    for (int32_t part = 0; part < kActorParts; part++)
        for (Actor* a = play->actors.lists[part].head; a != nullptr; a = a->next)
            if (kWriteBackSwitch[part] || a->write_back) m_actor_restore_field_item(a);
}

void m_actor_restore_field_item(Actor* actor) {
    // Write-back needs a name id, a spawn word of -1 and a block that is not negative. Actors from
    // spawn_plain start with name id 0 and so leave the field as it is.
    if (actor->name_id == 0 || actor->spawn_word != -1 || actor->block_x < 0 || actor->block_z < 0) return;
    if (name_class(actor->name_id) != 8) {
        actor_field_calls.set_item_at_pos(actor->name_id, &actor->home.pos);
        return;
    }
    // A class-8 item goes to the unit its first write-back chose, so a second write-back (at the
    // scene change and again at deletion) never places a second copy.
    if (!actor->unit_written) {
        // If no empty unit is found, nothing is written and unit_written stays 0, so the next
        // write-back searches again.
        if (!actor_field_calls.find_empty_unit_around(&actor->home.pos, &actor->written_unit)) return;
        actor->unit_written = 1;
    }
    actor_field_calls.set_item_at_pos(actor->name_id, &actor->written_unit);
}

void* m_actor_slot_data_alloc(ActorProfileSlot* slot, int32_t, uint32_t size) {
    slot->data = (slot->data_flags & 2) ? game_arena_alloc_top(size) : game_arena_alloc(size);
    return slot->data;
}

// Flag 2 data, taken from the top of the arena, stays where it is with its pointer. Flag 1 drops
// the pointer without freeing. With neither flag the data goes back to the arena.
void m_actor_slot_data_free(ActorProfileSlot* slot) {
    if (slot->data_flags & 2) return;
    if (!(slot->data_flags & 1) && slot->data != nullptr) game_arena_free(slot->data);
    slot->data = nullptr;
}

void m_actor_slot_data_release(ActorProfileSlot* slot, uint16_t name_id) {
    // Shared data goes when the profile's last live actor is gone, so live must be lowered before
    // the call.
    if (slot->live > 0 || slot->data == nullptr) return;
    const int cls = name_class(name_id);
    ServiceTablePointers& services = service_table_pointers();
    if (cls == 5) {
        if (services.structure != nullptr) services.structure->release_bank(slot, 0);
    } else if (cls == 13 || cls == 14) {
        if (services.npc != nullptr) services.npc->release_bank(slot, cls - 13);
    } else {
        m_actor_slot_data_free(slot);
    }
}

void m_actor_lists_ct(PlayState* play, ActorListSet* set, const SceneActorEntry* player_entry) {
    std::memset(set, 0, sizeof *set);
    mtxf_identity(&play->view_projection[0]);
    mtxf_identity(&play->view_projection[1]);
    // Forgets data and counts without freeing or deleting anything, so actors of a former scene
    // must be gone by now. The profiles themselves stay registered.
    for (ActorProfileSlot& slot : actor_profile_table) {
        slot.data = nullptr;
        slot.live = 0;
    }
    if (event_player_flag_a() == 1) common_data.rt.pending_extra_actor[0] = 91;
    for (uint16_t& pending : common_data.rt.pending_extra_actor) {
        if (pending != kNoProfile) spawn_plain(set, play, static_cast<int16_t>(pending), {}, {}, -1);
        pending = kNoProfile;
    }
    // A scene without a player entry spawns no player.
    if (player_entry != nullptr) {
        if (Actor* player = spawn_entry(set, play, *player_entry)) {
            // The constructor has already run with the entry's own height; the ground height is
            // put in afterwards, and the block is set from the corrected position.
            player->world.pos.y = actor_field_calls.ground_height(&player->world.pos);
            actor_field_calls.set_actor_block(play, &player->world.pos);
        }
    }
    if (common_data.rt.extra_actor_profile != 0)
        spawn_plain(set, play, static_cast<int16_t>(common_data.rt.extra_actor_profile), {}, {}, -1);
    ActorPlacement& placement = play->placement;
    for (int32_t i = 0; i < placement.control_count; i++) {
        const int16_t* profile = &placement.control_profiles[i];
        if (*profile >= 0 && *profile < kProfileSlots) {
            spawn_plain(set, play, *profile, {}, {}, -1);
            continue;
        }
        static const char kProfilePast = 0;
        if (data_file_first_notice(profile, &kProfilePast))
            nimbrel::log::log("hmts::data", nimbrel::log::Level::warning,
                              "The scene's control actor {} ({}) names profile {}, outside the {} profiles; it is not "
                              "spawned",
                              i, static_cast<const void*>(profile), *profile, kProfileSlots);
    }
    // Both counts are zeroed once used, so building the lists again without new placement data
    // adds no second set.
    placement.control_count = 0;
    for (int32_t i = 0; i < placement.entry_count; i++) spawn_entry(set, play, placement.entries[i]);
    placement.entry_count = 0;
}

void m_actor_move_all(PlayState* play, ActorListSet* set) {
    uint16_t& progress = play->state.debug_progress;
    Actor* player = player_lib_get_actor(play);
    // Without a player the field step waits.
    if (player != nullptr) actor_field_calls.field_move(&player->world.pos);
    clock_follow_season_term(play);
    if (field_item_layer_swap != nullptr) field_item_layer_swap();
    for (int32_t part = 0; part < kActorParts; part++) {
        Actor* a = set->lists[part].head;
        while (a != nullptr) {
            const uint16_t id_byte = static_cast<uint16_t>((a->profile_id & 0xFF) << 8);
            // The low byte of the profile goes into the high byte and the step into the low one:
            // profile 18 at step 151 gives 0x1297, which names the actor and the step if the pass
            // stops there.
            const auto stage = [&](uint16_t code) { progress = static_cast<uint16_t>(id_byte | code); };
            stage(151);
            if (a->world.pos.y < -25000.0f) a->world.pos.y = -25000.0f;
            // m_actor_ct has cleared construct by now, so this branch is for an actor that was
            // given a new one after its spawn. It does not move in that pass.
            if (a->construct != nullptr) {
                stage(152);
                ActorProc proc = a->construct;
                proc(a, play);
                a->construct = nullptr;
                stage(153);
            } else if (a->move == nullptr) {
                // A request on a drawn actor takes two move passes: the first runs save and
                // destroy and keeps the storage, the draw pass then clears drawn, and the second
                // removes the actor. m_actor_delete returns the follower, hence the continue;
                // stepping on again would skip an actor.
                if (!a->drawn) {
                    stage(156);
                    a = m_actor_delete(set, a, play);
                    stage(157);
                    continue;
                }
                stage(158);
                m_actor_dt(a, play);
                stage(159);
            } else {
                stage(160);
                a->last_pos = a->world.pos;
                if (player != nullptr) {
                    a->player_dist_xz = vec3_distance_xz(&a->world.pos, &player->world.pos);
                    a->player_height_diff = player->world.pos.y - a->world.pos.y;
                    // The squared distance with height included: 40 across and 30 up give 2500.
                    // Without a player the old values stay, starting with FLT_MAX from m_actor_ct.
                    a->player_dist_sq =
                        a->player_height_diff * a->player_height_diff + a->player_dist_xz * a->player_dist_xz;
                    a->angle_to_player = vec3_angle_y_to(&a->world.pos, &player->world.pos);
                }
                a->flags &= ~kActorMovedBit;
                // Actors out of the game's view stand still unless flagged or villagers. The view
                // flag is the one the last draw pass set.
                if ((a->flags & (kActorMoveAlways | kActorInView)) || a->part == kPartVillagers) {
                    stage(161);
                    if (a->slot >= actor_profile_table && a->slot < actor_profile_table + kProfileSlots)
                        actor_profile_census.moved[a->slot - actor_profile_table]++;
                    a->move(a, play);
                    stage(162);
                }
                // A push lasts for one pass: m_actor_position_step adds it during move, and it is
                // dropped here even when the actor did not move.
                collider_status_clear_push(&a->collision);
            }
            // The link is read after the procedures have run, so an actor must not unlink itself
            // from its own move; m_actor_delete_request is the way to end it.
            a = a->next;
        }
    }
    progress = 163;
}

// The culling box test with a horizontal limit: 1 for the game's 4:3 view, wider for a wider picture.
static int32_t in_view_within(const Actor* actor, const Vec3f* p, float w, float limit) {
    if (!(-actor->cull_up < p->z && p->z < actor->cull_forward + actor->cull_up)) return 0;
    // Below a depth of 1 the scale stays at 1, which avoids dividing by zero or by a negative w.
    // At w = 1000 with a width of 350 and a limit of 1, x = 1349 gives 0.999 and is inside, while
    // 1350 gives 1 and is out.
    const float s = w < 1.0f ? 1.0f : 1.0f / w;
    return (std::fabs(p->x) - actor->cull_width) * s < limit && (p->y + actor->cull_down) * s > -1.0f &&
           (p->y - actor->cull_up) * s < 1.0f;
}

// The game's state (what moves, what is let go, what a villager sees) follows the console's 4:3 view
// on every window; a wider window only draws more.
int32_t m_actor_in_view(const Actor* actor, const Vec3f* p, float w) { return in_view_within(actor, p, w, 1.0f); }

int32_t m_actor_in_wide_view(const Actor* actor, const Vec3f* p, float w) {
    // A factor of 0.75 raises the limit to about 1.33, so at w = 1000 a width of 350 reaches to
    // about x = 1683 instead of 1350. A factor of 1 or more gives the same answer as the game's
    // view.
    const float f = pc_widescreen_factor();
    return in_view_within(actor, p, w, f < 1.0f ? 1.0f / f : 1.0f);
}

// At a depth w the game's view reaches x = w + width; the picture's edge, x = w x (aspect / (4/3)),
// stays inside it up to w = forward while aspect / (4/3) <= 1 + width / forward. Actors that
// narrow their box keep the default width or more.
float m_actor_widest_view_aspect(void) { return kConsoleAspect * (1.0f + kCullWidth / kCullForward); }

// Unlike in m_actor_in_game_view, the draw-always flag alone is not enough: the actor must also
// stand in the game's view or the wider picture.
bool m_actor_drawn_in_view(const Actor* actor) {
    return (actor->flags & kActorDrawAlways) != 0 && ((actor->flags & kActorInView) != 0 || actor->in_wide_view != 0);
}

bool m_actor_in_game_view(const Actor* actor) { return (actor->flags & (kActorDrawAlways | kActorInView)) != 0; }

void m_actor_out_of_range(Actor* actor, PlayState* play) {
    if (actor->flags & (kActorMoveAlways | kActorDrawAlways | kActorInView)) return;
    if (actor->name_id == 0 || actor->block_x < 0 || actor->block_z < 0) return;
    // With the player in block 3, the wide view keeps blocks 2 to 4 on each axis and the narrow
    // one just block 3.
    const int reach = pc_wide_view ? 1 : 0;
    if (std::abs(actor->block_x - play->player_block_x) > reach ||
        std::abs(actor->block_z - play->player_block_z) > reach)
        m_actor_delete_request(actor);
}

void m_actor_draw_all(PlayState* play, ActorListSet* set) {
    for (ActorList& list : set->lists) {
        for (Actor* a = list.head; a != nullptr; a = a->next) {
            mtx_transform_point_w(&play->view_projection[0], &a->world.pos, &a->projected, &a->projected_w);
            m_actor_update_in_view(a);
            const int32_t filtered = play->draw_filter != nullptr ? play->draw_filter(a, play) : 0;
            // Reset before the skips below, because an actor without a move must read as undrawn
            // for m_actor_move_all to free it.
            a->drawn = 0;
            if (filtered != 0 || a->construct != nullptr || a->draw == nullptr) continue;
            if (!(a->flags & (kActorDrawAlways | kActorInView))) {
                m_actor_out_of_range(a, play);
                // Seen only in a wider window's margins: drawn while it lives on, and never kept
                // for a frame more than the game's own view would keep it.
                if (a->in_wide_view == 0 || a->move == nullptr || a->draw == nullptr) continue;
            }
            if (!(a->flags & kActorNeverDrawn) && a->hide_a == 0 && a->hide_b == 0) {
                m_actor_draw_one(a, play);
                a->drawn = 1;
            }
        }
    }
    light_draw_halos(play);
}

void m_actor_update_in_view(Actor* actor) {
    if (m_actor_in_view(actor, &actor->projected, actor->projected_w)) {
        actor->flags |= kActorInView;
    } else {
        actor->flags &= ~kActorInView;
    }
    actor->in_wide_view = m_actor_in_wide_view(actor, &actor->projected, actor->projected_w) != 0 ? 1 : 0;
}

// Horizontal velocity is set afresh from heading and speed, so a value written elsewhere is lost.
// The vertical one builds up instead: it goes toward max_fall by a step of gravity x 0.5 x
// frame_factor, which is the full gravity at factor 2.
void m_actor_velocity_from_speed(Actor* actor) {
    actor->velocity.x = angle_sin_f32(actor->world.angle.y) * actor->speed;
    actor->velocity.z = angle_cos_f32(actor->world.angle.y) * actor->speed;
    math_chase_f32(&actor->velocity.y, actor->max_fall,
                   actor->gravity * 0.5f * static_cast<float>(graph_context()->frame_factor));
}

void m_actor_position_step(Actor* actor, PlayState* play) {
    if (play != nullptr && play->position_hook != nullptr) play->position_hook(actor, play);
    // A frame factor of 2 moves by the whole velocity, 1 by half of it. The push is added
    // unscaled, as a distance and not a speed. The sums are made in double and rounded once.
    const double k = graph_context()->frame_factor * 0.5;
    Vec3f& p = actor->world.pos;
    const Vec3f& v = actor->velocity;
    const Vec3f& push = actor->collision.push;
    p.x = static_cast<float>(double(p.x) + double(v.x) * k + double(push.x));
    p.y = static_cast<float>(double(p.y) + double(v.y) * k + double(push.y));
    p.z = static_cast<float>(double(p.z) + double(v.z) * k + double(push.z));
}

void m_actor_move_by_speed(Actor* actor, PlayState* play) {
    m_actor_velocity_from_speed(actor);
    m_actor_position_step(actor, play);
}

void m_actor_set_eye(Actor* actor, float height) {
    actor->eye.pos = actor->world.pos;
    actor->eye.pos.y += height;
    actor->eye.angle = actor->world.angle;
}

void m_actor_shape_init(Actor* actor, float y_offset, ActorShadowProc shadow, float size_x, float size_z) {
    actor->shadow_size_z = size_z;
    // Points into the actor itself, so a raw copy of the actor would still take its shadow's place
    // from the first one.
    actor->shadow_pos = &actor->world.pos;
    actor->shape_y_offset = y_offset;
    actor->shadow_size_x = size_x;
    actor->shadow_proc = shadow;
    actor->shadow_on = 1;
    actor->shadow_size_scale = 1.0f;
    actor->shadow_alpha_scale = 1.0f;
    actor->shadow_texture_offset = 0;
    actor->shadow_pos_mode = 0;
    actor->moving_ground_slot = -1;
}

int32_t m_actor_angle_to_player_within(const Actor* actor, int16_t angle, PlayState* play) {
    const Actor* player = play->actors.lists[kPartPlayer].head;
    if (player == nullptr) return 0;
    // Half a turn off the angle to the player gives the direction from the player back to the
    // actor; less the player's facing, it says how far the player is turned away from the actor.
    // The cast wraps it to within half a turn: 0x4000 - 0x8000 - (-0x4000) is 0, a player looking
    // straight at it. A difference equal to the limit is outside.
    const int16_t diff = static_cast<int16_t>(actor->angle_to_player - 0x8000 - player->shape_angle.y);
    return std::abs(static_cast<int32_t>(diff)) < angle;
}

namespace {
Q64Mtx look_at_scratch;
} // namespace

HighlightRect* m_actor_lights_build(GfxCommand** cursor, const Vec3f* position, const Vec3f* eye,
                                    const Vec3f* light_direction, GraphContext* graph) {
    // The highlight takes the first 16 of the 48 bytes and the look-at lights the 32 behind. The
    // block comes from the opaque list's arena even when the commands go into another list.
    auto* block = static_cast<uint8_t*>(two_end_arena_alloc_tail(graph_list(graph, kListOpaque), 48));
    auto* highlight = reinterpret_cast<HighlightRect*>(block);
    auto* look_at = reinterpret_cast<LookAtLights*>(block + 16);
    Vec3f from = *eye;
    // Straight above or below, the view direction would be parallel to the up vector (0, 1, 0) and
    // no side direction could be found; the small shift keeps them apart.
    if (from.x == position->x && from.z == position->z) from.x += 0.001f;
    const Vec3f& l = *light_direction;
    fmtx_look_at_lights(&look_at_scratch, look_at, highlight, from.x, from.y, from.z, position->x, position->y,
                        position->z, 0.0f, 1.0f, 0.0f, l.x, l.y, l.z, l.x, l.y, l.z, 16, 16);
    // Corners are kept to 12 bits, and the far corner below wraps as well: x = 4090 gives 4150 &
    // 0xFFF = 54.
    const auto x = static_cast<uint32_t>(highlight->x1) & 0xFFF, y = static_cast<uint32_t>(highlight->y1) & 0xFFF;
    GfxCommand*& c = *cursor;
    *c++ = gfx_command(0xDC08000Au, 0, look_at->bytes);
    *c++ = gfx_command(0xDC08030Au, 0, look_at->bytes + 16);
    *c++ = gfx_command(0xE7000000u, 0, nullptr);
    *c++ = gfx_command(0xF2000000u | x << 12 | y, 1u << 24 | ((x + 60) & 0xFFF) << 12 | ((y + 60) & 0xFFF), nullptr);
    return highlight;
}

namespace {
HighlightRect* lights_in_list(GraphList list, const Vec3f* position, const Vec3f* eye, const Vec3f* direction,
                              GraphContext* graph) {
    auto* cursor = reinterpret_cast<GfxCommand*>(graph_list(graph, list)->head);
    HighlightRect* h = m_actor_lights_build(&cursor, position, eye, direction, graph);
    // The build advanced a local cursor by four commands; without storing it as the new head, the
    // next append would overwrite them.
    graph_list(graph, list)->head = reinterpret_cast<uint8_t*>(cursor);
    return h;
}
Vec3f play_light_direction(const PlayState* play) {
    return {float(play->light_direction[0]), float(play->light_direction[1]), float(play->light_direction[2])};
}
} // namespace

HighlightRect* m_actor_lights_opaque_at(const Vec3f* position, const Vec3f* eye, const Vec3f* light_direction,
                                        GraphContext* graph) {
    return lights_in_list(kListOpaque, position, eye, light_direction, graph);
}
HighlightRect* m_actor_lights_translucent_at(const Vec3f* position, const Vec3f* eye, const Vec3f* light_direction,
                                             GraphContext* graph) {
    return lights_in_list(kListTranslucent, position, eye, light_direction, graph);
}
// Takes the eye from the play state's camera and the direction from its light, for callers that
// bring neither.
HighlightRect* m_actor_lights_opaque(const Vec3f* position, PlayState* play) {
    const Vec3f direction = play_light_direction(play);
    return m_actor_lights_opaque_at(position, &play->camera_eye, &direction, play->state.graph);
}
HighlightRect* m_actor_lights_translucent(const Vec3f* position, PlayState* play) {
    const Vec3f direction = play_light_direction(play);
    return m_actor_lights_translucent_at(position, &play->camera_eye, &direction, play->state.graph);
}
