// Actor management: the common actor head, the 246-slot profile table, the eight actor lists
// of the play state, spawning with its limits, storage with the allocation registry, the move
// and draw walks with culling and the range rule, two-step deletion and the field write-back.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

struct Actor;
struct GfxCommand;
struct GraphContext;
struct PlayState;

using ActorProc = void (*)(Actor* actor, PlayState* play);
using ActorShadowProc = void (*)(Actor* actor, void* lights, PlayState* play);

struct PosRot {
    Vec3f pos;
    RotAngles angle;
};

struct BgCheckResult {
    uint8_t leading[8];
    uint32_t flags;
    float contact_top;
    float contact_bottom;
    float ground_y;
    struct {
        int16_t angle, kind;
    } walls[2];
    int16_t front_wall_angle;
};

// The object collision's status of an actor: the push its position step adds, the pipe size,
// the weight (255 immovable, 254 heavy) and the word cleared with the push.
struct ActorCollisionStatus {
    Vec3f push;
    int16_t radius, height, y_offset;
    uint8_t weight;
    uint8_t flag;
    uint32_t result;
};
static_assert(sizeof(ActorCollisionStatus) == 24);

struct ActorProfile {
    int16_t id;
    uint8_t part;
    uint32_t flags;
    int16_t name_id;
    int16_t bank_id;
    uint64_t instance_size;
    ActorProc construct, destroy, move, draw, save;
};

struct ActorProfileSlot {
    uint32_t buffer_present;
    void* data;
    const ActorProfile* profile;
    uint16_t data_flags; // bit 0: not owned, bit 1: kept
    uint8_t live;
    uint32_t spare[2];
};

enum ActorPart : uint8_t {
    kPartScenery,
    kPartStructures,
    kPartUnused,
    kPartPlayer,
    kPartVillagers,
    kPartObjects,
    kPartLights,
    kPartControllers,
    kActorParts
};

enum : uint32_t {
    kActorMoveAlways = 0x10,
    kActorDrawAlways = 0x20,
    kActorInView = 0x40,
    kActorNeverDrawn = 0x80,
    kActorDrawMode = 0x800,
    kActorLightsAnywhere = 0x400000,
    kActorMovedBit = 0x1000000,
};

struct Actor {
    int16_t profile_id;
    uint8_t part;
    uint8_t write_back;
    int16_t scene;
    uint16_t name_id;
    int8_t block_x, block_z;
    int16_t spawn_word;
    PosRot home;
    uint32_t flags;
    int16_t argument;
    int16_t bank_slot;
    PosRot world;
    Vec3f last_pos;
    PosRot eye;
    Vec3f scale;
    Vec3f velocity;
    float speed;
    float gravity;
    float max_fall;
    BgCheckResult bg;
    uint8_t drawn;
    // In a wider window's picture though perhaps outside the game's own view: drawing only.
    uint8_t in_wide_view;
    int16_t angle_to_player;
    float player_dist_sq;
    float player_dist_xz;
    float player_height_diff;
    ActorCollisionStatus collision;
    RotAngles shape_angle;
    float shape_y_offset;
    ActorShadowProc shadow_proc;
    float shadow_size_x, shadow_size_z;
    float shadow_size_scale, shadow_alpha_scale;
    int32_t shadow_texture_offset;
    Vec3f* shadow_pos;
    int32_t moving_ground_slot;
    int16_t shadow_on;
    uint8_t shadow_pos_mode;
    Vec3f projected;
    float projected_w;
    float cull_width, cull_down, cull_forward, cull_up;
    // The head's last culling value is the distance within which a talker may be spoken to
    // (55 from construction on); culling itself never reads it.
    union {
        float cull_extra;
        float talk_range;
    };
    uint8_t hide_a, hide_b;
    Actor* parent;
    Actor* child;
    Actor* prev;
    Actor* next;
    ActorProc construct, destroy, move, draw, save;
    ActorProfileSlot* slot;
    // The unit a class-8 write-back chose; later write-backs reuse it.
    uint8_t unit_written;
    Vec3f written_unit;
};

// A villager's record begins with the head and the bank-list slot of its model's bank.
struct NpcActorHead {
    Actor actor;
    int16_t model_bank_slot;
};

struct ActorList {
    int32_t count;
    Actor* head;
};

struct ActorListSet {
    int32_t total;
    ActorList lists[kActorParts];
};

// 16 bytes in scene data.
struct SceneActorEntry {
    int16_t profile, x, y, z, angle_x, angle_y, angle_z, argument;
};
static_assert(sizeof(SceneActorEntry) == 16);

inline constexpr int kProfileSlots = 246;
inline constexpr int16_t kNoProfile = 246;
inline constexpr int kActorRegistrySize = 201;
inline constexpr int32_t kActorLimit = 200;

extern ActorProfileSlot actor_profile_table[kProfileSlots];

struct ActorAllocRecord {
    void* storage;
    int32_t kind; // 1 game arena, 2 villager pool, 3 structure pool
};
extern ActorAllocRecord actor_alloc_registry[kActorRegistrySize];

// The field's write-back calls; tests replace them.
struct ActorFieldCalls {
    void (*set_item_at_pos)(uint16_t item, const Vec3f* pos);
    // The first empty unit of the nine around a position; 0 when none.
    int32_t (*find_empty_unit_around)(const Vec3f* pos, Vec3f* out);
    // Runs the field's per-frame step with the player's position.
    void (*field_move)(const Vec3f* player_pos);
    // The ground under a position and the block the player stands in.
    float (*ground_height)(const Vec3f* pos);
    void (*set_actor_block)(PlayState* play, const Vec3f* pos);
};
extern ActorFieldCalls actor_field_calls;

// How often each profile was constructed and moved since start-up (or the last reset), by the
// profile table slot the actor was spawned from (a profile's own id may differ from its slot):
// the program reports them at exit.
struct ActorProfileCensus {
    uint32_t constructed[kProfileSlots];
    uint32_t moved[kProfileSlots];
};
extern ActorProfileCensus actor_profile_census;

// Profiles are game data: each kind's module registers its own; null empties the slot.
void m_actor_register_profile(int32_t slot, const ActorProfile* profile);
void m_actor_profiles_clear(void);

Actor* m_actor_spawn(ActorListSet* set, PlayState* play, int16_t profile, float x, float y, float z, int16_t ax,
                     int16_t ay, int16_t az, uint8_t block_x, uint8_t block_z, int16_t spawn_word, uint16_t name_id,
                     int16_t argument, uint8_t villager_slot, int32_t bank_slot);
Actor* m_actor_spawn_child(ActorListSet* set, Actor* parent, PlayState* play, int16_t profile, float x, float y,
                           float z, int16_t ax, int16_t ay, int16_t az, int16_t spawn_word, uint16_t name_id,
                           int16_t argument, int32_t bank_slot);
void m_actor_delete_request(Actor* actor);
// The steps of spawning and deleting: storage by name-id class with its registry kind, the
// registry, the common set-up, construction, drawing one actor and the write-back at deletion.
void* m_actor_alloc(const ActorProfile* profile, ActorProfileSlot* slot, uint16_t name_id, int32_t* kind);
void m_actor_registry_add(void* storage, int32_t kind);
int32_t m_actor_registry_take(void* storage);
void m_actor_init_common(Actor* actor, ActorProfileSlot* slot, PlayState* play, float x, float y, float z, int16_t ax,
                         int16_t ay, int16_t az, uint8_t block_x, uint8_t block_z, int16_t spawn_word, uint16_t name_id,
                         int16_t argument, int32_t bank_slot);
void m_actor_ct(Actor* actor, PlayState* play);
void m_actor_draw_one(Actor* actor, PlayState* play);
void m_actor_restore_on_delete(Actor* actor);
Actor* m_actor_find_name(ActorListSet* set, uint16_t name_id, int32_t part);
Actor* m_actor_find_name_from(Actor* actor, uint16_t name_id);
Actor* m_actor_find_profile(ActorListSet* set, int16_t profile, int32_t part);
Actor* m_actor_find_profile_from(Actor* actor, int16_t profile);
void m_actor_link(ActorListSet* set, Actor* actor, int32_t part);
Actor* m_actor_unlink(ActorListSet* set, Actor* actor);
void m_actor_lists_ct(PlayState* play, ActorListSet* set, const SceneActorEntry* player_entry);
void m_actor_move_all(PlayState* play, ActorListSet* set);
void m_actor_draw_all(PlayState* play, ActorListSet* set);
Actor* m_actor_delete(ActorListSet* set, Actor* actor, PlayState* play);
void m_actor_delete_all(ActorListSet* set, PlayState* play);
void m_actor_dt(Actor* actor, PlayState* play);
void m_actor_save_all(PlayState* play);
void m_actor_restore_field_items(PlayState* play);
void m_actor_restore_field_item(Actor* actor);
void* m_actor_slot_data_alloc(ActorProfileSlot* slot, int32_t ignored, uint32_t size);
void m_actor_slot_data_free(ActorProfileSlot* slot);
void m_actor_slot_data_release(ActorProfileSlot* slot, uint16_t name_id);
// The culling test of the game's own 4:3 view: what the game's state reads (flag 0x40).
int32_t m_actor_in_view(const Actor* actor, const Vec3f* p, float w);
// The same test widened to a wider window's picture: decides only what is drawn.
int32_t m_actor_in_wide_view(const Actor* actor, const Vec3f* p, float w);
// The widest picture (width / height) in which every actor position lies in the game's view up to
// the culling box's forward reach: the 4:3 view widened there by the box's side margin, 4/3 x (1 +
// 350 / 1000) = 1.8. A wider window shows the picture at this width, barred at the sides.
float m_actor_widest_view_aspect(void);
// Flag 0x40 from the game's view and the wide-view mark from the window's.
void m_actor_update_in_view(Actor* actor);
// Drawn by its owner's own draw: flag 0x20 with the game's view or the wide view.
bool m_actor_drawn_in_view(const Actor* actor);
// Whether the game's own 4:3 view draws this actor of the actor lists (drawn always, or flag
// 0x40). A draw changes the game's state (effects, random numbers, timers, places the game reads)
// only then: an actor drawn only in a wider window's margins is drawn as it stands.
bool m_actor_in_game_view(const Actor* actor);
void m_actor_out_of_range(Actor* actor, PlayState* play);

// Helpers for actor classes.
void m_actor_velocity_from_speed(Actor* actor);
void m_actor_position_step(Actor* actor, PlayState* play);
void m_actor_move_by_speed(Actor* actor, PlayState* play);
void m_actor_set_eye(Actor* actor, float height);
void m_actor_shape_init(Actor* actor, float y_offset, ActorShadowProc shadow, float size_x, float size_z);
int32_t m_actor_angle_to_player_within(const Actor* actor, int16_t angle, PlayState* play);

// Look-at highlight set-up: 48 bytes from the opaque list's tail, four commands into a list.
HighlightRect* m_actor_lights_build(GfxCommand** cursor, const Vec3f* position, const Vec3f* eye,
                                    const Vec3f* light_direction, GraphContext* graph);
HighlightRect* m_actor_lights_opaque_at(const Vec3f* position, const Vec3f* eye, const Vec3f* light_direction,
                                        GraphContext* graph);
HighlightRect* m_actor_lights_translucent_at(const Vec3f* position, const Vec3f* eye, const Vec3f* light_direction,
                                             GraphContext* graph);
HighlightRect* m_actor_lights_opaque(const Vec3f* position, PlayState* play);
HighlightRect* m_actor_lights_translucent(const Vec3f* position, PlayState* play);
