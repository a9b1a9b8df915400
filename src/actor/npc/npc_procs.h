// The villager procedures of npc_service_table and the steps they are made of.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

// Construction, destruction, save and character data.
int32_t npc_ct_begin(Actor* actor, PlayState* play);
void npc_ct(Actor* actor, PlayState* play, const npc_ct_record* record);
void npc_dt(Actor* actor, PlayState* play);
void npc_save(Actor* actor, PlayState* play);
void npc_get_character_data(NpcCharacterData* out, uint16_t name_id);
void npc_load_status(Actor* actor);
// The character record of a name id, null when its index lies outside the table.
const NpcCharacterData* npc_character_record(uint16_t name_id);
// Binds a villager actor to the records it is made from (record index 255 none, 0xF1 the extra
// villager); other actors are left alone.
void npc_bind_record(Actor* actor, int32_t record_index);

// The first move and the standard step.
void npc_first_move(Actor* actor, PlayState* play);
void npc_main_move(Actor* actor, PlayState* play);
void npc_behaviour_begin(Actor* actor, PlayState* play);
void npc_behaviour_end(Actor* actor, PlayState* play);

// The indoor controller's villager procedures.
void npc_room_villager_ct(Actor* actor, PlayState* play, const npc_ct_record* record);
void npc_room_villager_save(Actor* actor, PlayState* play);
void npc_room_main_move(Actor* actor, PlayState* play);
void npc_room_behaviour_begin(Actor* actor, PlayState* play);
void npc_room_set_walk_target(Actor* actor, float x, float z);

// Requests and targets.
int32_t npc_set_request(Actor* actor, uint8_t priority, uint8_t kind, uint8_t sub_kind,
                        const npc_request_argument* argument);
int32_t npc_set_target(Actor* actor, uint8_t mode, uint8_t priority, void* object, const Vec3f* position);
void npc_set_walk_target(Actor* actor, float x, float z);
// The action step: the pending request committed, the action run.
void npc_action_step(npc_actor* npc, PlayState* play);
// The actor of a target kind and name id (null for kinds without an actor).
Actor* npc_resolve_target(npc_actor* npc, PlayState* play, uint8_t kind, uint16_t name_id);

// Walking.
// True when the villager has reached its goal; at a waypoint the goal becomes the next waypoint.
bool npc_walk_arrived(npc_actor* npc);
// The think step's reaction to the blocked bits.
void npc_obstacle_reaction(npc_actor* npc, PlayState* play);
void npc_detour_search(npc_actor* npc, int32_t side);
bool npc_may_enter(const npc_actor* npc, float x, float z);
void npc_walk_circle(npc_actor* npc);
void npc_side_probes(npc_actor* npc, PlayState* play);
uint8_t npc_structure_front(const npc_actor* npc);

// Animation, expressions, head.
void npc_set_animation(Actor* actor, int32_t animation, int32_t mode);
void npc_set_row(npc_actor* npc, int32_t row);
void npc_anime_update(npc_actor* npc, PlayState* play);
void npc_anime_effects(npc_actor* npc, PlayState* play);
void npc_face_update(npc_actor* npc, PlayState* play);
void npc_look_select(npc_actor* npc, PlayState* play);
void npc_head_turn(npc_actor* npc, PlayState* play);
// The joint mask of the merge by carry index and part flag (one byte per pose entry).
const uint8_t* npc_joint_mask(uint8_t carry_index, uint8_t part_flag);

// Drawing.
void npc_main_draw(Actor* actor, PlayState* play);
