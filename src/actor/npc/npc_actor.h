// The villager actor: the instance every villager file (town villagers, event villagers, special
// characters) builds on, the record a file hands to the constructor, the request argument and the
// constants of the villager framework.
#pragma once

#include <cstdint>

#include "actor/npc/ac_npc_ctrl.h"
#include "game/keyframe.h"
#include "game/m_actor.h"
#include "game/m_collision_obj.h"
#include "game/service_tables.h"

struct NpcEventSlot;
struct NpcGuestSlot;
struct NpcScheduleSlot;
struct NpcAnimation;
struct NpcEffectList;

// The record an actor file hands to npc_service_table::ct.
struct npc_ct_record {
    NpcActorProc move;
    NpcActorProc draw;
    int32_t talk_selector;
    NpcActorProc talk_request;
    int32_t (*talk_start)(Actor* actor, PlayState* play);
    int32_t (*talk_end)(Actor* actor);
};

// The argument of a villager request (12 bytes): for walking actions the target and waypoint
// mode with the arrival distance squared (0 means 72); hand-overs read it as {item, mode}.
struct npc_request_argument {
    uint8_t target_kind;
    uint16_t target_name_id;
    int16_t x;
    int16_t z;
    uint8_t mode;
    uint16_t value;
};
static_assert(sizeof(npc_request_argument) == 12);

// Behaviour flags of a villager.
enum : uint32_t {
    kNpcFlagNoGroundCheck = 0x1,
    kNpcFlagNoVerticalSpeed = 0x4,
    kNpcFlagNoCollider = 0x8,
    kNpcFlagNoBackground = 0x10,
    kNpcFlagNoProbes = 0x20,
    kNpcFlagLookPriority4 = 0x100,
    kNpcFlagNoStructureFront = 0x200,
    kNpcFlagNoEyeChange = 0x400,
    kNpcFlagNoFootsteps = 0x800,
    kNpcFlagStatusIgnored = 0x1000,
    kNpcFlagNoWalkCircle = 0x2002,
    kNpcFlagNoFootEffects = 0x4010,
    kNpcFlagNoRestlessTalk = 0x8000,
};

inline constexpr int32_t kNpcJointSlots = 28; // the root and up to 27 joints
inline constexpr int32_t kNpcNoAnimation = 246;
inline constexpr uint8_t kNpcNone = 255;
inline constexpr float kNpcWalkTimerMax = 18000.0f;

// The running state of an eye or mouth: the machine's state and the one before, the step in its
// sequence, the texture shown, the step's remaining time, the default texture, repeats left, the
// sequence chosen, the direction through it (eyes play there and back) and the wait before it.
struct NpcFaceState {
    uint8_t state;
    uint8_t previous_state;
    uint8_t step;
    uint8_t texture;
    float time;
    uint8_t default_texture;
    uint8_t repeats;
    uint8_t sequence;
    uint8_t backwards;
    float wait;
};

// A matrix a joint hands to an attached actor (umbrella, hand-over item, held tool).
struct NpcAttachMatrix {
    Matrix4f matrix;
};

struct npc_actor {
    NpcActorHead head;
    // Identity and the records the villager was made from.
    uint16_t villager_id;
    uint8_t record_index; // 255 none, 0xF1 the extra villager record
    uint8_t* town_record;
    NpcEventSlot* event_slot;
    NpcGuestSlot* special_slot;
    NpcScheduleSlot* walk_slot;
    int32_t memory_index;
    // The character record's parts.
    uint16_t model_number;
    int16_t bank_id;
    uint8_t look_limit;
    uint8_t part_flag;
    const void* textures[18];
    float shadow_size;
    int16_t voice[2];
    int16_t head_limit_x, head_limit_y;
    // Held and attached actors.
    uint8_t umbrella_index;
    Actor* umbrella_actor;
    Actor* handover_actor;
    Actor* held_tool_actor;
    int16_t held_tool_index;
    int16_t held_tool_attach;
    NpcAttachMatrix umbrella_matrix, handover_matrix, tool_matrix;
    Vec3f umbrella_position, handover_position;
    // Skeletons: main, carry and part players over one skeleton.
    SkeletonAnime anime[3];
    RotAngles joints[3][kNpcJointSlots];
    RotAngles morph[3][kNpcJointSlots];
    ColliderPipe collider;
    // The file's procedures.
    NpcActorProc record_move, record_draw;
    NpcActorProc talk_request;
    int32_t (*talk_start)(Actor* actor, PlayState* play);
    int32_t (*talk_end)(Actor* actor);
    void* own_think;
    void* own_talk;
    // Talk and think.
    uint8_t talk_process;
    uint8_t walk_talk; // the own walking record's talk byte
    int32_t message_no;
    uint8_t message_wait;
    float think_timer;
    uint8_t hand_over_kind;
    // Think processes and schedules: the process, its flags (bit 0 talk while free, 1 restlessness,
    // 2 obstacles, 3 structure front) and done flag; the schedule step; the own walking record's
    // done byte and timer; whether the last step trampled a flower.
    int32_t think_process;
    uint32_t think_flags;
    uint8_t think_done;
    uint8_t schedule_step;
    uint8_t walk_done;
    float walk_record_timer;
    uint8_t flower_trampled;
    // Talks with the player: pending state (0 none, 1 requested, 2 queued, 3 talking), camera mode,
    // conversation state (0 none, 1 starting, 2 talking), conversation action kind,
    // the behaviour flags saved for the conversation, the call-out counter, the facing offset of
    // the talk, the last animation order and the pocket item of a clothing order.
    uint8_t talk_pending;
    int32_t talk_camera;
    uint8_t conversation_state;
    uint8_t conversation_kind;
    uint32_t talk_saved_flags;
    int32_t callout_counter;
    float callout_fraction;
    uint8_t called_once;
    uint8_t asked_talk;
    int16_t facing_offset;
    int32_t remembered_order;
    uint16_t remembered_pocket_item;
    // Actions: the file's own action, the stand loop counter, the reaction timer and the walk
    // allowance of a hand-over, the chat mode and topic, the flags saved by chats and hand-overs.
    void* own_action;
    uint8_t loop_counter;
    float reaction_timer;
    float allowance_timer;
    uint8_t chat_mode;
    uint8_t chat_topic; // 255 none
    uint8_t chat_first; // the first of the pair (it says the topic)
    uint32_t chat_saved_flags;
    uint32_t chat_saved_actor_flags;
    uint32_t action_saved_flags;
    // Hand-overs: request state (4 asked), item and bytes; clothing and umbrella changes.
    uint8_t handover_request;
    uint16_t handover_item;
    uint8_t handover_bytes[2];
    uint8_t clothing_step, umbrella_step;
    uint16_t new_clothing;
    uint8_t new_design;
    uint8_t new_umbrella;
    Actor* previous_umbrella_actor;
    uint8_t umbrella_state, umbrella_wish;
    // Indoors: the villager's own copy of its last path (column, row, direction per entry), the
    // index of the final entry and of the next one, its last target cell and the push-back limit.
    int8_t room_path[20][3];
    uint8_t room_path_length;
    uint8_t room_path_index;
    int8_t room_target_column, room_target_row;
    uint8_t room_push_steps;
    // Request and action.
    uint8_t action_priority;
    uint8_t action_kind;
    uint8_t action_state;
    uint8_t action_sub_kind;
    uint8_t previous_action_kind;
    uint8_t previous_action_state;
    uint8_t target_kind;
    uint16_t target_name_id;
    int16_t target_x, target_z;
    Actor* target_actor;
    float target_lock_timer;
    uint8_t request_priority;
    uint8_t request_kind;
    uint8_t request_sub_kind;
    npc_request_argument request_argument;
    // Look target and head.
    uint8_t look_priority;
    uint8_t look_mode;
    void* look_object;
    Vec3f look_position;
    uint8_t applied_mode;
    void* applied_object;
    Vec3f applied_position;
    int16_t head_x, head_y;
    int16_t head_speed_x, head_speed_y;
    // Walking.
    float goal_x, goal_z;
    float waypoint_x, waypoint_z;
    uint8_t waypoint_mode;
    float walk_timer;
    int16_t target_facing;
    int16_t turn_speed;
    float arrival_sq;
    float target_speed, acceleration, deceleration;
    float home_x, home_z;
    float walk_radius;
    uint8_t inside_circle;
    uint8_t ground_check_mode;
    float ground_check_radius;
    uint8_t blocked;
    uint8_t structure_front;
    uint16_t* unit_item;
    int32_t unit_x, unit_z;
    // Per-frame state.
    uint8_t hidden, requested_hidden;
    // The look held on its own target during talks, and how a talk is taken: 0 the villager turns to
    // the player, 1 it keeps its facing, 2 it keeps its facing and does not look at the player
    // (a villager settled at a spot holds 2).
    uint8_t look_fixed, talk_pose_mode;
    uint32_t flags;
    int16_t restlessness;
    float restless_fraction;
    float status_timer;
    uint8_t status_kind, status_argument; // from the status table
    float chat_cooldown;
    npc_actor* chat_partner;
    uint8_t make_way;
    int16_t make_way_direction;
    int32_t friendship_offset;
    uint8_t umbrella_at_once, umbrella_exempt;
    uint8_t net_hit_count, net_hit_flag;
    int16_t lean;
    uint8_t has_fixed_lean;
    int16_t fixed_lean;
    // The body is drawn under the matrix the draw's caller loaded instead of at the world position.
    uint8_t keep_draw_matrix;
    // Clothing: worn, saved, the design index and the clothing-bank index (0 none, 1-10, 11 own design).
    uint16_t clothing, saved_clothing;
    uint8_t design_index;
    uint8_t clothing_index;
    // Animation.
    int32_t animation;
    uint8_t row;
    int32_t play_state;
    int32_t frame;
    uint8_t frame_changed;
    float speed_factor;
    float play_speed;
    uint8_t has_fixed_play_speed;
    float fixed_play_speed;
    float part_blend, part_weight;
    uint8_t carry_index;
    int16_t override_21, override_20;
    uint8_t status_override;
    const NpcAnimation* current_record;
    NpcFaceState eye, mouth;
    float eye_closed_timer;
    int16_t effect_type, effect_frame;
    const NpcEffectList* effect_list;
    float effect_timer;
    Vec3f feet[2];
    const int16_t* foot_events[2];
    const int16_t* sound_events;
    Vec3f shadow_position;
};
static_assert(sizeof(npc_actor) <= kNpcSlotSize, "a villager must fit an instance slot");

inline npc_actor* npc_of(Actor* actor) { return reinterpret_cast<npc_actor*>(actor); }
inline Actor* npc_base(npc_actor* npc) { return &npc->head.actor; }
inline const Actor* npc_base(const npc_actor* npc) { return &npc->head.actor; }

// Name-id kinds (top four bits).
inline int32_t npc_id_kind(uint16_t name_id) { return name_id >> 12; }

// The villager-record index of a name id into the character records (-1: none).
int32_t npc_character_index(uint16_t name_id);
// The villager's town status kind (0 without a town record).
uint8_t npc_town_status(const npc_actor* npc);
// The villager's friendship with the current player (0 without a memory of the player).
int32_t npc_friendship(const npc_actor* npc);
