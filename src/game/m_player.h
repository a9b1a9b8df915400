// The player actor: its record, profile, construction, one move frame, the draw procedure, the
// numbered actions with their per-action tables, the request procedures and the 71-slot service
// table through which the rest of the game reaches it.
#pragma once

#include <cstdint>
#include <cstring>

#include "console/mtx/mtx.h"
#include "game/keyframe.h"
#include "game/m_actor.h"
#include "game/m_collision_obj.h"
#include "static/gamemath/gamemath.h"

// Only pointers to the play state pass through this header, so the forward declaration is enough.
// The player's needs to stand ahead of the service table, because slot signatures name PlayerActor
// while the full record, which embeds that table by value, can be defined only after it.
struct PlayState;
struct PlayerActor;

// Action numbers run from 0 to 120. The count sizes the five per-action procedure tables below, so
// a new action needs this raised and an entry in those tables, and a number of 121 or more indexes
// past their ends.
inline constexpr int32_t kPlayerActions = 121;
inline constexpr int32_t kPlayerAnimations = 157;
// Counts the comparison in slot 35 as well as the requests and queries: 35 + 1 + 35 = 71. The
// assertion after the table ties this number to the struct.
inline constexpr int32_t kPlayerServiceSlots = 71;

using PlayerActionProc = void (*)(PlayerActor* player, PlayState* play);

// The player's service table: slots 0-34 request procedures (play state first, priority last),
// 35 the priority comparison, 36-70 queries and small services.
struct PlayerServiceTable {
    // Field order is the slot number, so a field inserted here moves the later ones along by one,
    // and code that reaches the table by position would then call the wrong procedure. Keep the
    // trailing numbers in step with any change.
    int32_t (*request_demo_stand_bool)(PlayState* play, int32_t priority);                                     // 0
    int32_t (*request_hold)(PlayState* play, int32_t priority);                                                // 1
    int32_t (*request_wait_timed)(PlayState* play, int32_t next, float frames, int32_t priority);              // 2
    int32_t (*request_stand)(PlayState* play, float blend, float value, int32_t flags, int32_t pri);           // 3
    int32_t (*request_talk_hold)(PlayState* play, Actor* partner, int32_t a, float b, int32_t c, int32_t pri); // 4
    int32_t (*request_grab_furniture)(PlayState* play, int32_t value, int32_t direction, const Vec3f* pos, float f,
                                      int32_t i, int32_t priority); // 5
    int32_t (*request_exchange_wait)(PlayState* play, Actor* partner, int32_t value, int32_t return_action,
                                     uint16_t item, int32_t extra, int32_t priority); // 6
    int32_t (*request_exchange_give)(PlayState* play, Actor* partner, int32_t value, int32_t return_action,
                                     uint16_t item, int32_t a, int32_t b, int32_t c, int32_t priority); // 7
    int32_t (*request_sit_down)(PlayState* play, int32_t direction, const Vec3f* pos, int32_t value,
                                int32_t priority);                         // 8
    int32_t (*request_close_furniture)(PlayState* play, int32_t priority); // 9
    int32_t (*request_get_in_bed)(PlayState* play, int32_t direction, const Vec3f* pos, int32_t a, int32_t b,
                                  int32_t priority);                   // 10
    int32_t (*request_freeze)(PlayState* play, int32_t priority);      // 11
    int32_t (*request_stand_still)(PlayState* play, int32_t priority); // 12
    // The door pointer outlives the call: slot 36 hands the door actor back while the door entry,
    // action 16, is running. The actor therefore has to stay alive until that action ends.
    int32_t (*request_enter_door)(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t kind, Actor* door,
                                  int32_t priority);                                       // 13
    int32_t (*request_exit_door)(PlayState* play, int32_t a, int32_t b, int32_t priority); // 14
    int32_t (*request_carried)(PlayState* play, const Vec3f* a, const Vec3f* b, uint16_t v, uint64_t w,
                               int32_t priority); // 15
    int32_t (*request_go_and_talk)(PlayState* play, Actor* partner, int32_t value, int32_t return_action,
                                   const Vec3f* pos, uint16_t angle, int32_t priority);                     // 16
    int32_t (*request_house_enter_scene)(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t pri);   // 17
    int32_t (*request_house_scene)(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);    // 18
    int32_t (*request_open_mailbox)(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);   // 19
    int32_t (*request_talk)(PlayState* play, int32_t value, void* pointer, int32_t priority);               // 20
    int32_t (*request_demo_walk)(PlayState* play, float x, float y, float z, int32_t value, int32_t pri);   // 21
    int32_t (*request_demo_go_to_spot)(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t pri);     // 22
    int32_t (*request_demo_go_and_talk)(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t pri);    // 23
    int32_t (*request_demo_wait)(PlayState* play, int32_t priority);                                        // 24
    int32_t (*request_stung)(PlayState* play, int32_t priority);                                            // 25
    int32_t (*request_watch_bees)(PlayState* play, float f, uint16_t v, uint8_t b, int32_t i, int32_t pri); // 26
    // The one slot among the requests whose last argument is not a priority. The final integer
    // here is a plain value, so a caller used to the pattern of the neighbouring slots must not
    // put a priority there.
    int32_t (*request_npc_reaction_in_talk)(PlayState* play, uint16_t a, uint16_t b, int32_t value);        // 27
    int32_t (*request_push_snowball)(PlayState* play, Actor* snowball, int32_t value, int32_t priority);    // 28
    int32_t (*request_hit_start)(PlayState* play, void* pointer, int32_t priority);                         // 29
    int32_t (*request_press_switch)(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);   // 30
    int32_t (*request_scene_move_a)(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);   // 31
    int32_t (*request_scene_turn_a)(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);   // 32
    int32_t (*request_fanfare_req)(PlayState* play, int32_t value, int32_t priority);                       // 33
    int32_t (*request_demo_timer)(PlayState* play, int32_t priority);                                       // 34
    int32_t (*request_priority_diff)(PlayState* play, int32_t priority);                                    // 35
    // Gives null outside a running door entry, so test the result before using it.
    Actor* (*get_door_actor)(PlayState* play);                                                              // 36
    // The last four arguments line up with the parallel net_candidate arrays of the player record:
    // actor, kind, position and one float. Those arrays have eight places.
    int32_t (*net_add_candidate)(PlayerActor* player, PlayState* play, Actor* creature, uint8_t kind, const Vec3f* pos,
                                 float value);                                                            // 37
    float (*ask_swing_timer)(PlayerActor* player, PlayState* play);                                       // 38
    int32_t (*net_claim_catch)(PlayerActor* player, PlayState* play, Actor* creature, int32_t kind);      // 39
    // Takes the same three things that PlayerPlaceOverride stores: a position, a set of angles and
    // a mask.
    void (*set_place_override)(PlayState* play, const Vec3f* pos, const RotAngles* angles, uint8_t mask); // 40
    // Both pointers are outputs, unlike the const inputs of the slot before. The return is a small
    // unsigned number of the same type as the override's mask, not a pointer or a signed status.
    uint8_t (*forced_placement)(PlayState* play, Vec3f* pos, RotAngles* angles);                          // 41
    // The position comes back through the pointer and the return value is a separate answer, so
    // look at the answer before relying on the vector. The other slots with an out parameter have
    // the same shape.
    int32_t (*ask_position)(PlayState* play, Vec3f* out);                                                 // 42
    int32_t (*ask_pushing)(PlayState* play, Actor* actor);                                                // 43
    int32_t (*snowball_place)(PlayState* play, const Vec3f* pos, int16_t angle, float speed);             // 44
    int32_t (*pending_request_is_plain)(PlayState* play);                                                 // 45
    int32_t (*ask_free_action)(PlayerActor* player);                                                      // 46
    int32_t (*ask_held_is)(PlayState* play, const void* pointer);                                         // 47
    // Receives an action number and neither the play state nor the player, so the answer is about
    // the action in general and not about what the player is doing now.
    int32_t (*request_event_refusal)(int32_t action);                                                     // 48
    Actor* (*ask_net_target)(PlayerActor* player);                                                        // 49
    // Target and kind are passed together because the record keeps them as a pair, net_target and
    // net_target_kind. Changing one without the other would leave the kind describing a different
    // creature.
    int32_t (*set_net_target)(PlayerActor* player, Actor* actor, int32_t kind);                           // 50
    int32_t (*ask_net_head)(PlayerActor* player, Vec3f* out);                                             // 51
    int32_t (*ask_axe_point)(PlayerActor* player, Vec3f* out);                                            // 52
    int32_t (*ask_axe_at)(PlayerActor* player, const Vec3f* pos);                                         // 53
    int32_t (*ask_shovel_point)(PlayerActor* player, Vec3f* out);                                         // 54
    int32_t (*ask_shovel_target)(PlayerActor* player, Vec3f* out);                                        // 55
    int32_t (*move_action_to_refresh)(PlayState* play);                                                   // 56
    int32_t (*ask_talk_close)(PlayState* play);                                                           // 57
    int32_t (*ask_not_stung)(PlayerActor* player);                                                        // 58
    int32_t (*ask_action_flag)(PlayerActor* player);                                                      // 59
    // Has the same signature as the queue_exit_walk hook in PlayerFrameHooks, so the two have to
    // be changed together if the exit walk ever needs another argument.
    int32_t (*queue_exit_walk)(PlayerActor* player, int32_t value, const Vec3f* pos);                     // 60
    int32_t (*ask_hit_at)(PlayerActor* player, const Vec3f* pos);                                         // 61
    int32_t (*ask_shovel_hit_at)(PlayerActor* player, const Vec3f* pos);                                  // 62
    int32_t (*ask_axe_hit_at)(PlayerActor* player, const Vec3f* pos);                                     // 63
    int32_t (*ask_carrier)(PlayState* play, Actor* actor);                                                // 64
    int32_t (*ask_carry_point)(PlayerActor* player, Vec3f* out);                                          // 65
    int32_t (*ask_edge_push)(PlayState* play, const Vec3f* pos, uint16_t stick_angle);                    // 66
    uint16_t (*ask_item_ahead)(PlayerActor* player);                                                      // 67
    int32_t (*action_table_query)(PlayState* play);                                                       // 68
    int32_t (*ask_scene_allows)();                                                                        // 69
    int32_t (*ask_hit_by)(PlayState* play, const void* pointer);                                          // 70
};
// Fails the build when a slot is added or dropped without changing the count, or when a member of
// another size slips in. It cannot notice two slots that have changed places, since the total size
// stays the same.
static_assert(sizeof(PlayerServiceTable) == kPlayerServiceSlots * sizeof(void*));

// Where values handed over with a request live: one layout per request from the start, and the
// return record of the interposed actions (72, 73, 100) behind every other layout.
inline constexpr uint32_t kRequestDataBytes = 64;
// Holds what is needed to resume after an interposed action: the action to go back to and the
// place and facing to take up there.
struct PlayerReturnRecord {
    int32_t action;
    Vec3f position;
    uint16_t angle;
};
// The raw bytes come first, so a request layout starts at offset 0 and the return record at offset
// 64. A layout must fit in those 64 bytes or it would run into ret. The carried request's values,
// two three-float vectors, a 16-bit and a 64-bit number, need 24 + 2, padded to 32, + 8 = 40.
struct PlayerRequestData {
    uint8_t bytes[kRequestDataBytes];
    PlayerReturnRecord ret;
};

// Position and angles are held by value, so the override does not depend on the vectors a caller
// passed in still existing when it is applied.
struct PlayerPlaceOverride {
    Vec3f position;
    RotAngles angles;
    uint8_t mask;
};

// One record per player, holding the state shared by the move frame, the draw and the requests.
// Much of it is parallel arrays and paired fields that must be updated together.
struct PlayerActor {
    // Must remain the first member. The entry points receive an Actor pointer, and with the actor
    // at offset 0 that same address is the address of the whole player record.
    Actor actor;
    // Two animations work on one body, each with its own number in anime_main_index and
    // anime_part_index. joint_split_kind and joint_split_table belong to the division of the
    // joints between them.
    SkeletonAnime anime_main;
    SkeletonAnime anime_part;
    // The 27 entries here, in morph_table and in joint_split_table go together, so a change to the
    // joint count has to be made in the three arrays at once.
    RotAngles joint_table[27];
    RotAngles morph_table[27];
    Q64Mtx joint_matrices[2][13];
    SkeletonAnime item_anime;
    // Room for eight rotations in each table, which caps the item skeletons that can be posed
    // here. A tool whose skeleton needs a ninth entry would write into the following table or
    // field.
    RotAngles item_joint_table[8], item_morph_table[8], item_joint_table_b[8];
    int16_t eye_frame;
    float blink_timer;
    int32_t blink_count;
    int32_t eye_texture;
    int32_t mouth_texture;
    // Index into the per-action tables and the attributes, so it has to be within 0 to 120
    // whenever one of those tables is read through it.
    int32_t action;
    int32_t previous_action;
    int32_t changed_this_frame;
    int32_t item_state;
    // These four words describe the request that is waiting, while its arguments sit in
    // request_data. They are separate from action, so a request can be recorded without disturbing
    // the action in progress.
    int32_t requested_action;
    int32_t request_priority;
    int32_t request_pending;
    int32_t request_priority_lowered;
    // Untyped storage reused from one action to the next. Nothing here records which type was
    // stored last, so a reader must ask for the same record type that the running action wrote.
    // Use the two templates below instead of casting the address.
    alignas(8) uint8_t action_work[72];
    // Aligned to 8 because request values include actor pointers and a 64-bit number. It follows
    // the 72 work bytes directly, since 72 is a multiple of 8, so an overrun of the work record
    // would land here.
    alignas(8) PlayerRequestData request_data;
    int32_t anime_main_index, anime_part_index;
    int32_t joint_split_kind;
    int32_t item_anime_ring[5];
    float item_scale;
    float pitch_delta, turn_value, roll_delta;
    float world_angle_delta[3];
    RotAngles previous_shape_angles, previous_world_angles;
    Vec3f shadow_position;
    Vec3f axe_tip, net_head_point;
    Vec3f net_swing_points[2];
    int16_t net_joint_angles[3];
    Actor* umbrella_actor;
    int32_t umbrella_state;
    uint8_t tool_hidden;
    uint8_t tool_forced;
    // The pointer and the kind and lock on the next line describe one creature and should be set
    // or cleared together.
    Actor* net_target;
    uint8_t net_target_kind, net_target_locked;
    // Four parallel arrays: index i in the actor, kind, position and radius arrays refers to the
    // same candidate. Removing or reordering one means moving the entry in the four of them.
    Actor* net_candidates[8];
    uint8_t net_candidate_kind[8];
    Vec3f net_candidate_position[8];
    float net_candidate_radius[8];
    // Number of filled places, counted from index 0. It must not pass 8, or the next candidate
    // would be written beyond the ends of the arrays above.
    int32_t net_candidate_count;
    Actor* net_override;
    uint8_t net_override_kind;
    int32_t net_target_id;
    Actor* float_actor;
    Vec3f rod_line_point, rod_tip;
    int32_t rod_tip_valid;
    int16_t rod_roll;
    ColliderTriangles tris_collider_front;
    // Storage for a single triangle of the collider just above it, so that collider must not be
    // set up with a larger element count. The net collider is paired with its own element in the
    // same way.
    ColliderTriangleElement tris_front_element;
    ColliderTriangles tris_collider_net;
    ColliderTriangleElement tris_net_element;
    Vec3f shovel_tip;
    ColliderPipe collider_body;
    Vec3f chest_position, head_position, hand_position, hand_velocity, other_hand_position;
    Matrix4f hand_matrix, other_hand_matrix;
    Vec3f foot_a_position, foot_b_position;
    RotAngles foot_a_angle, foot_b_angle;
    int32_t head_effect;
    uint8_t joint_split_table[27];
    int8_t tool_kind_set;
    int32_t handover_attach;
    Vec3f net_handle_points[2];
    // Plain bytes without the alignas that action_work has, so copy a typed record in and out
    // instead of pointing one at this address.
    uint8_t balloon[32];
    int32_t item_drawn;
    Actor* balloon_actor;
    float item_posed_frame;
    uint8_t clock_mode;
    int16_t look_angles[2];
    PlayerPlaceOverride place_override;
    // Index i here goes with index i of the unit and bump arrays on the next line. The timer
    // decides whether a touched unit still blocks: an entry at 12 blocks under a limit of 10, but
    // not under a limit of 12, because it has to be above the limit.
    float touch_timers[3];
    int32_t touch_unit_x[3], touch_unit_z[3], touch_bumped[3];
    Vec3f item_effect_position;
    int32_t item_effect_pending;
    float foot_effect_timer;
    uint8_t foot_effect_side;
    int8_t music_tool_state;
    int32_t snowball_flag;
    // Together with auto_walk_value this matches the position and value that queue_exit_walk
    // takes. The point is a copy, so it does not rely on the caller's vector.
    Vec3f auto_walk_point;
    int32_t auto_walk_value;
    // The one-frame signal an area edge or an exit walk raises in the library's demo mode: the
    // move-in's house character takes it for a door that does not open, the staying house
    // visitor for the player's talk-pending word.
    uint16_t signal_stamp;
    int32_t signal_flag;
    float auto_walk_speed;
    // Wraps from 65535 to 0, so test stamps for equality or by a difference cast back to 16 bits,
    // not by which is larger. From a stamp of 65534 to a count of 2, the difference cast to
    // uint16_t is 4.
    uint16_t frame_count;
    uint8_t bee_music_on;
    uint8_t action_flag_b;
    void* held_pointer;
    int32_t sun_reached, sun_fade_pending;
    int8_t gesture_inputs[8];
    uint8_t gesture_hold;
    int32_t gesture_pos;
    int32_t gesture_next;
    float gesture_delay;
    uint32_t sound_stamp;
    int16_t ride_angle;
    int32_t glow_request, glow_active;
    float glow_timer;
    // Three colour components and the two values of the fog range, written as a set so that the
    // colour and the fog belong to the same phase of the glow.
    int32_t glow_colour[3], glow_fog[2];
    int32_t demo_talk_kind;
    // Embedded by value, so a pointer to the table is valid just as long as the player record is.
    // It has to be filled by m_player_fill_service_table before a slot is called.
    PlayerServiceTable service_table;
    int32_t action_button_pressed;
    int32_t menu_opened;
    uint16_t front_item;
    float front_position[3];
    uint8_t scene_change_started;
    float sun_step_fraction;
    // The sound wrapper's beat counter as the music step last saw it.
    int32_t music_beat_seen;
};

// An action's work record, kept in the player's action work bytes.
template <class W>
W player_action_work(const PlayerActor* p) {
    // A record too large for the 72 work bytes stops the build instead of reading beyond them.
    // Eighteen 4-byte fields just fit at 72, and a nineteenth makes 76 and is rejected.
    static_assert(sizeof(W) <= sizeof p->action_work);
    // The type must be default constructible, and it must also be trivially copyable for the byte
    // copy to be valid. The second condition is not checked here, so keep work records to plain
    // data.
    W w;
    // Copying the bytes avoids reading the array through an unrelated type. The caller gets its
    // own copy, so changes made to it are lost unless they are stored with player_set_action_work.
    std::memcpy(&w, p->action_work, sizeof w);
    return w;
}
template <class W>
void player_set_action_work(PlayerActor* p, const W& w) {
    // The same limit matters more on the write side, where an oversized record would overwrite the
    // request data that follows the work bytes.
    static_assert(sizeof(W) <= sizeof p->action_work);
    // Replaces just the first sizeof w bytes. After a 12-byte record is stored, bytes 12 to 71
    // still hold what an earlier action left, so a larger record must be fully written before it
    // is read.
    std::memcpy(p->action_work, &w, sizeof w);
}

// ---- Actor entry points and the record's life ---------------------------------------------
extern ActorProfile m_player_profile;
// These are variables holding procedures, not the procedures themselves, so they need their
// targets before anything calls through them. The entry functions below cover the same four
// stages.
extern ActorProc m_player_proc_ct, m_player_proc_dt, m_player_proc_move, m_player_proc_draw;
// The three sponge arrays are writable, and their sizes are part of the declaration, so the
// definitions have to agree with them and sizeof works wherever this header is included.
extern uint8_t sponge_model_vertices[160];
extern uint8_t sponge_model_palette[32];
extern uint8_t sponge_model_texture[128];

// The entry points share the plain signature of actor and play state that actor procedures use,
// and they get at player fields by treating the actor as the first member of PlayerActor.
void m_player_ct_entry(Actor* actor, PlayState* play);
void m_player_dt_entry(Actor* actor, PlayState* play);
void m_player_move_entry(Actor* actor, PlayState* play);
void m_player_draw_entry(Actor* actor, PlayState* play);
void m_player_overlay_bind(PlayState* play);
void m_player_ct(Actor* actor, PlayState* play);
void m_player_setup(Actor* actor, PlayState* play);
void m_player_dt(Actor* actor, PlayState* play);
void m_player_move(Actor* actor, PlayState* play);
// This and m_player_move_end take the player record itself, while m_player_move takes the bare
// actor, so the conversion has to happen before either is called.
void m_player_move_begin(PlayerActor* player, PlayState* play);
void m_player_move_end(PlayerActor* player, PlayState* play);
void m_player_draw(Actor* actor, PlayState* play);
void m_player_front_colliders(PlayerActor* player, PlayState* play);
void m_player_eye_blink(PlayerActor* player);
void m_player_set_eye_texture(PlayerActor* player, int32_t index);
void m_player_set_mouth_texture(PlayerActor* player, int32_t index);
void m_player_face_track(PlayerActor* player);
void m_player_load_sponge_model(void);
// The face procedure that ends each action's main frame: the face track, the blink or a fixed
// face by the action, its flag and the main animation.
void m_player_face_step(PlayerActor* player, bool flag);
void m_player_spawn_ambient(PlayerActor* player, PlayState* play);

// ---- Per-action tables ---------------------------------------------------------------------
extern PlayerActionProc m_player_action_setup_table[kPlayerActions];
// Indexed by the same action number as the other four tables. An initializer with too few entries
// still compiles and leaves null pointers at the end, so check the rows whenever an action is
// added.
extern PlayerActionProc m_player_action_main_table[kPlayerActions];
extern PlayerActionProc m_player_action_settle_table[kPlayerActions];
extern PlayerActionProc m_player_action_leave_table[kPlayerActions];
extern PlayerActionProc m_player_action_deferred_table[kPlayerActions];
// The draw kind of an action: 0 no body, 1 the body draw.
uint8_t m_player_draw_kind(int32_t action);

// Seventeen columns of one type, which means that two swapped values in a positional row compile
// without complaint. Count the columns when editing a row. The lookup below gives null for numbers
// above 120, so its result needs a test before a column is read.
struct PlayerActionAttributes {
    int8_t busy, clock_mode, shadow_mode, keep_speed, face_reset, push_weight, flag_b, keeps_item_flags;
    // Priorities are stored here in 8 bits, from -128 to 127, while request procedures take 32-bit
    // ones. A base or follow priority beyond 127 would not fit in its column.
    int8_t music_group, menu_drop, leave_effect, base_priority, follow_priority, event_refusal, visit_refusal;
    int8_t plain_request, free_action;
};
// The attributes of an action, or null above 120.
const PlayerActionAttributes* m_player_action_attributes(int32_t action);

// ---- Action dispatch and change ------------------------------------------------------------
int32_t m_player_take_request(PlayerActor* player, PlayState* play);
// Has no action argument, so the target has to come from the request words in the record.
// m_player_change_action_to is the form for a caller that names the action itself.
void m_player_change_action(PlayerActor* player, PlayState* play);
void m_player_change_action_to(PlayerActor* player, PlayState* play, int32_t action);
void m_player_lower_priority(PlayerActor* player);
// Passes on an action number and a priority and nothing else. A request with arguments uses the
// returned player record to store them in request_data.
PlayerActor* m_player_request_action(PlayState* play, int32_t action, int32_t priority);

// ---- Requests ------------------------------------------------------------------------------
int32_t m_player_request_allowed(PlayState* play, int32_t action, int32_t priority);
// The door actor of the running door entry (action 16), else null.
Actor* m_player_get_door_actor(PlayState* play);
int32_t m_player_request_priority_diff(PlayState* play, int32_t priority);
// This and the two visit tests below judge an action by its number alone. The event and visit
// refusals also appear as columns of PlayerActionAttributes.
int32_t m_player_request_event_refusal(int32_t action);
int32_t m_player_request_visit_refusal(int32_t action);
int32_t m_player_request_visit_table(int32_t action);
// The general form for a request that carries one integer. Procedures such as
// m_player_request_net_show and m_player_request_toy_use have the same arguments without the
// action number, because their names already fix the action.
int32_t m_player_request_with_value(PlayState* play, int32_t action, int32_t value, int32_t priority);
// Writes into storage the caller owns, such as the table inside the player record. Assigning by
// field name makes the compiler compare each signature with its slot, which also catches many
// misplaced procedures.
void m_player_fill_service_table(PlayerServiceTable* table);
void m_player_apply_place_override(PlayerActor* player, PlayState* play);

// A request that also has a service slot must keep the same signature in both places, or the
// function no longer converts to the slot's pointer type. Others, such as the walk and tool
// requests, have no slot and are called by name.
int32_t m_player_request_start(PlayState* play, int32_t priority);
int32_t m_player_request_intro(PlayState* play, int32_t priority);
int32_t m_player_request_intro_alt(PlayState* play, int32_t priority);
int32_t m_player_request_hold(PlayState* play, int32_t priority);
int32_t m_player_request_wait_msg(PlayState* play, int32_t priority);
int32_t m_player_request_wait_timed(PlayState* play, int32_t next, float frames, int32_t priority);
int32_t m_player_request_stand(PlayState* play, float blend, float value, int32_t flags, int32_t priority);
int32_t m_player_request_walk(PlayState* play, const Vec3f* pos, float blend, int32_t flags, int32_t priority);
int32_t m_player_request_run(PlayState* play, float blend, int32_t flags, int32_t priority);
int32_t m_player_request_dash(PlayState* play, float blend, int32_t flags, int32_t priority);
int32_t m_player_request_trip(PlayState* play, int32_t priority);
int32_t m_player_request_get_up(PlayState* play, int32_t priority);
int32_t m_player_request_auto_walk(PlayState* play, int32_t value, int32_t priority);
int32_t m_player_request_enter_door(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t kind, Actor* door,
                                    int32_t priority);
int32_t m_player_request_exit_door(PlayState* play, int32_t a, int32_t b, int32_t priority);
int32_t m_player_request_demo_stand(PlayState* play, int32_t priority);
int32_t m_player_request_demo_stand_bool(PlayState* play, int32_t priority);
int32_t m_player_request_grab_furniture(PlayState* play, int32_t value, int32_t direction, const Vec3f* pos, float f,
                                        int32_t i, int32_t priority);
int32_t m_player_request_push_furniture(PlayState* play, int32_t value, uint16_t angle, const Vec3f* pos,
                                        int32_t priority);
int32_t m_player_request_close_furniture(PlayState* play, int32_t priority);
int32_t m_player_request_get_in_bed(PlayState* play, int32_t direction, const Vec3f* pos, int32_t a, int32_t b,
                                    int32_t priority);
int32_t m_player_request_lie_in_bed(PlayState* play, int32_t priority);
int32_t m_player_request_turn_in_bed(PlayState* play, int32_t side, int32_t priority);
int32_t m_player_request_get_out_bed(PlayState* play, int32_t side, int32_t priority);
// There is no priority argument here. The call ends with a slot and a mark, so a priority added
// out of habit would be taken for one of those.
int32_t m_player_request_pick_up(PlayState* play, uint16_t item, const Vec3f* a, const Vec3f* b, int32_t slot,
                                 int32_t mark);
int32_t m_player_request_sit_down(PlayState* play, int32_t direction, const Vec3f* pos, int32_t value,
                                  int32_t priority);
int32_t m_player_request_stand_up(PlayState* play, int32_t value, int32_t priority);
int32_t m_player_request_bury(PlayState* play, const Vec3f* pos, uint16_t item, int32_t flag, int32_t priority);
int32_t m_player_request_talk_hold(PlayState* play, Actor* partner, int32_t a, float b, int32_t c, int32_t priority);
// return_action is itself an action number to go back to later, so it must be in the range 0 to
// 120 like the action being requested.
int32_t m_player_request_exchange_wait(PlayState* play, Actor* partner, int32_t value, int32_t return_action,
                                       uint16_t item, int32_t extra, int32_t priority);
// The first five arguments match m_player_request_exchange_wait, from the play state to the item.
// After that the lists differ, so the calls cannot be swapped by changing the name alone.
int32_t m_player_request_exchange_give(PlayState* play, Actor* partner, int32_t value, int32_t return_action,
                                       uint16_t item, int32_t a, int32_t b, int32_t c, int32_t priority);
int32_t m_player_request_take_out_tool(PlayState* play, int32_t priority);
int32_t m_player_request_put_away_tool(PlayState* play, int32_t priority);
int32_t m_player_request_talk(PlayState* play, int32_t value, void* pointer, int32_t priority);
int32_t m_player_request_demo_walk(PlayState* play, float x, float y, float z, int32_t value, int32_t priority);
int32_t m_player_request_demo_go_to_spot(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);
int32_t m_player_request_demo_go_and_talk(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);
int32_t m_player_request_demo_wait(PlayState* play, int32_t priority);
int32_t m_player_request_freeze(PlayState* play, int32_t priority);
int32_t m_player_request_stand_still(PlayState* play, int32_t priority);
// The block arrives as a bare byte pointer with no length, so caller and procedure have to agree
// on its size, and the bytes must be readable for that whole size.
int32_t m_player_request_show_item(PlayState* play, int32_t a, int32_t b, const uint8_t* block, void* pointer,
                                   int32_t priority);
int32_t m_player_request_carried(PlayState* play, const Vec3f* a, const Vec3f* b, uint16_t v, uint64_t w,
                                 int32_t priority);
int32_t m_player_request_carried_end(PlayState* play, int32_t priority);
int32_t m_player_request_go_and_talk(PlayState* play, Actor* partner, int32_t value, int32_t return_action,
                                     const Vec3f* pos, uint16_t angle, int32_t priority);
int32_t m_player_request_house_enter_scene(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);
int32_t m_player_request_house_scene(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);
int32_t m_player_request_open_mailbox(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);
int32_t m_player_request_close_mailbox(PlayState* play, int32_t priority);
int32_t m_player_request_stung(PlayState* play, int32_t priority);
int32_t m_player_request_watch_bees(PlayState* play, float f, uint16_t v, uint8_t b, int32_t i, int32_t priority);
int32_t m_player_request_knock(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);
int32_t m_player_request_npc_reaction(PlayState* play, Actor* partner, int32_t value, int32_t return_action, uint16_t a,
                                      uint16_t b, int32_t c, int32_t priority);
// Unlike m_player_request_npc_reaction, this takes no partner, no return action and no priority:
// it applies within a talk that already has them.
int32_t m_player_request_npc_reaction_in_talk(PlayState* play, uint16_t a, uint16_t b, int32_t value);
int32_t m_player_request_push_snowball(PlayState* play, Actor* snowball, int32_t value, int32_t priority);
int32_t m_player_request_auto_walk_snowball(PlayState* play, int32_t value, const Vec3f* pos, int32_t priority);
int32_t m_player_request_hit_start(PlayState* play, void* pointer, int32_t priority);
int32_t m_player_request_press_switch(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);
int32_t m_player_request_scene_move_a(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);
int32_t m_player_request_scene_turn_a(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority);
int32_t m_player_request_fanfare(PlayState* play, int32_t value, int32_t priority);
int32_t m_player_request_fanfare_req(PlayState* play, int32_t value, int32_t priority);
int32_t m_player_request_demo_timer(PlayState* play, int32_t priority);
// Tool actions.
int32_t m_player_request_axe_hit_tree(PlayState* play, const Vec3f* pos, uint16_t item, uint16_t worn, int32_t ux,
                                      int32_t uz, int32_t priority);
int32_t m_player_request_swing_axe(PlayState* play, int32_t priority);
int32_t m_player_request_axe_hit_hard(PlayState* play, const Vec3f* pos, uint16_t item, uint16_t worn, Actor* actor,
                                      int32_t priority);
// The two break requests differ in what was struck: this one names an actor, while
// m_player_request_axe_break_field has no actor and takes a pair of integers for the field unit
// instead.
int32_t m_player_request_axe_break_actor(PlayState* play, const Vec3f* pos, uint16_t item, Actor* actor,
                                         int32_t priority);
int32_t m_player_request_axe_break_field(PlayState* play, const Vec3f* pos, uint16_t item, int32_t ux, int32_t uz,
                                         int32_t priority);
int32_t m_player_request_ready_net_dash(PlayState* play, int32_t priority);
int32_t m_player_request_ready_net(PlayState* play, int32_t priority);
int32_t m_player_request_walk_net(PlayState* play, int32_t priority);
int32_t m_player_request_swing_net(PlayState* play, int32_t priority);
int32_t m_player_request_net_catch(PlayState* play, int32_t priority);
int32_t m_player_request_net_miss(PlayState* play, int32_t priority);
int32_t m_player_request_net_show(PlayState* play, int32_t value, int32_t priority);
int32_t m_player_request_net_message(PlayState* play, int32_t value, int32_t priority);
int32_t m_player_request_ready_rod(PlayState* play, int32_t priority);
int32_t m_player_request_cast_rod(PlayState* play, const Vec3f* pos, int32_t priority);
int32_t m_player_request_cast_rod_dry(PlayState* play, int32_t priority);
int32_t m_player_request_fish_wait(PlayState* play, int32_t priority);
int32_t m_player_request_fish_reel_empty(PlayState* play, int32_t priority);
int32_t m_player_request_fish_hooked(PlayState* play, int32_t priority);
int32_t m_player_request_fish_pull_out(PlayState* play, int32_t priority);
// facing is signed, whereas the angle of a door or mailbox request is unsigned. The bit pattern
// 0xC000 is -16384 here and 49152 there, so bring both to one type before comparing them.
int32_t m_player_request_fish_catch(PlayState* play, int16_t facing, int32_t priority);
int32_t m_player_request_fish_show(PlayState* play, int16_t facing, int32_t exchange, int32_t priority);
int32_t m_player_request_dig_hole(PlayState* play, const Vec3f* pos, uint16_t item, int32_t priority);
int32_t m_player_request_fill_hole(PlayState* play, const Vec3f* pos, int32_t priority);
int32_t m_player_request_shovel_hit(PlayState* play, const Vec3f* pos, uint16_t item, void* pointer, int32_t priority);
int32_t m_player_request_shovel_fail(PlayState* play, int32_t priority);
int32_t m_player_request_dig_up(PlayState* play, const Vec3f* pos, uint16_t item, int32_t priority);
int32_t m_player_request_dig_up_show(PlayState* play, const Vec3f* pos, uint16_t item, int32_t value, int32_t priority);
int32_t m_player_request_umbrella_spin(PlayState* play, int32_t priority);
int32_t m_player_request_hit_end(PlayState* play, void* pointer, int32_t priority);
int32_t m_player_request_toy_use(PlayState* play, int32_t value, int32_t priority);
int32_t m_player_request_gesture(PlayState* play, int32_t gesture, float speed, int32_t priority);

// ---- Hooks of the frame services, cues and the held item -------------------------------------
// The least forms answer the no-tool form; the actions' install puts the real procedures in place;
// tests record through them.
struct PlayerFrameHooks {
    // A hook is a bare function pointer, so an unset one has nothing to call. Start from the set
    // that player_frame_hooks_least returns and replace single fields, so that a hook added later
    // still has a least form behind it.
    void (*sun_level_start)(PlayerActor* player, PlayState* play);
    void (*sun_level_end)(PlayerActor* player, PlayState* play);
    void (*sun_fix_date)(PlayerActor* player, PlayState* play);
    void (*sun_level_step)(PlayerActor* player, PlayState* play);
    void (*glow_step)(PlayerActor* player, PlayState* play);
    void (*camera_buttons)(PlayerActor* player, PlayState* play);
    void (*front_probe)(PlayerActor* player, PlayState* play);
    void (*tree_bump)(PlayerActor* player, PlayState* play);
    void (*item_effects)(PlayerActor* player, PlayState* play);
    void (*foot_effect)(PlayerActor* player, PlayState* play);
    void (*tool_switch)(PlayerActor* player, PlayState* play);
    void (*draw_held_item)(PlayerActor* player, PlayState* play);
    // The tool kind an action shows (negative: none) and the tool change filter of a request.
    int32_t (*tool_kind)(PlayerActor* player, int32_t action);
    // Its arguments are the same as those of m_player_tool_change_filter below, as tool_kind's are
    // of m_player_tool_kind, so each pair has to change together.
    int32_t (*tool_change_filter)(PlayerActor* player, PlayState* play, int32_t action);
    // The knock rule of a door entry.
    int32_t (*door_wants_knock)(PlayerActor* player, PlayState* play);
    // The gesture place, the item code ahead, the exit-walk queue and the field's placement state
    // (the field's own field_place_state).
    int32_t (*gesture_place)(PlayerActor* player);
    // Returns an item code in the same 16-bit type as front_item and service slot 67, so a code
    // can pass between them without being narrowed.
    uint16_t (*item_ahead)(PlayerActor* player);
    int32_t (*queue_exit_walk)(PlayerActor* player, int32_t value, const Vec3f* pos);
    int32_t (*placement_state)();
    // The item skeleton of a tool kind (negative: none).
    int32_t (*tool_skeleton)(int32_t tool_kind);
};
// One global set serves the whole program and is not kept per player. A test that replaces hooks
// changes them for whatever runs next, so it should save the set first and put it back afterwards.
extern PlayerFrameHooks player_frame_hooks;
// Returns a fresh copy, so changing the result has no effect until it is assigned to
// player_frame_hooks.
PlayerFrameHooks player_frame_hooks_least(void);
int32_t m_player_tool_kind(PlayerActor* player, int32_t action);
int32_t m_player_tool_change_filter(PlayerActor* player, PlayState* play, int32_t action);

// ---- Action-class tests of the request procedures and the held-item checks -----------------
bool m_player_in_walk_or_furniture(const PlayerActor* player);
// The class tests take a const record, so asking one does not alter the player and the order in
// which they are asked does not matter.
bool m_player_in_walk(const PlayerActor* player);
bool m_player_in_lie(const PlayerActor* player);
bool m_player_in_bed_move(const PlayerActor* player);
// False in actions 8-10 while the main animation plays at 0.5 or faster.
bool m_player_walk_slow(const PlayerActor* player);
// A unit is free unless a coordinate is negative or a touched-unit entry holding it has a timer
// above the limit (with any_match every entry holding it blocks it).
bool m_player_touched_unit_free(const PlayerActor* player, int32_t ux, int32_t uz, float limit, bool any_match);

// The border position others see while the field's placement state is 1 in border mode.
extern Vec3f player_border_position;

// The record of a play state's player, or null.
PlayerActor* m_player_of(PlayState* play);

// ---- Collision, drawing and placement used across the module -------------------------------
void m_player_collider_update(PlayerActor* player, PlayState* play);
// This is the drawing meant by draw kind 1 of m_player_draw_kind. Actions of kind 0 show no body.
void m_player_body_draw(PlayerActor* player, PlayState* play);
// The body's face and clothing textures on segments 8-12 of a list: the eyes and the mouth of
// those indices, the worn cloth and its palette and the face palette (the body's lists read them
// there, in the world and in the pockets' picture).
void m_player_bind_body_segments(PlayState* play, TwoEndArena* list, int32_t eye, int32_t mouth);
// The glow's colour and fog range of this frame by the glow timer's phase and the camera.
uint8_t m_player_forced_placement(PlayState* play, Vec3f* pos, RotAngles* angles);
// Position and angle are both outputs, in the types that the door request takes, so they can be
// handed straight to m_player_request_enter_door.
void m_player_door_request_point(PlayerActor* player, Vec3f* pos, uint16_t* angle);
// Expects the radius already squared, which lets distances be compared without a square root. For
// a reach of 50 pass 2500, since passing 50 would shrink the reach to about 7.
int32_t m_player_npc_within(PlayState* play, const Vec3f* point, float radius_sq);
