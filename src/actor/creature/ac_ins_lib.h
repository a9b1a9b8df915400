// What the insect behaviour modules share: the action tables and the set-action step, the frame
// factor and whole-frame counting, the player's queries as the insects ask them, and the common
// flights, turns, edge tests and the drowning.
#pragma once

#include <cstdint>

#include "actor/creature/ac_insect.h"
#include "game/m_lib.h"

struct PlayerActor;

// One entry of a module's action table: the set-up run once on entering, the move run each frame.
struct InsectAction {
    InsectProc setup;
    InsectProc move;
};

// Stores the action and its move procedure and runs its set-up once.
void insect_set_action(InsectRecord* insect, PlayState* play, const InsectAction* table, int32_t action);

// The module's own work fields over the record's work area.
template <typename W>
W& insect_work(InsectRecord* insect) {
    static_assert(sizeof(W) <= sizeof(insect->work));
    return *reinterpret_cast<W*>(&insect->work);
}

float ins_factor();
// max(1, k x frame factor) as an angle step (held below a half turn).
int16_t ins_step(float k);
// Counts a whole-frame counter down by the whole frames elapsed, carrying the fraction.
void ins_count_down(int32_t* counter, float* fraction);
// Moves an angle toward a target by at most max(1, k x frame factor).
void ins_turn_toward(int16_t* angle, int16_t target, float k);
// The animation frame advanced by step x frame factor, wrapping at 2.
void ins_animate(InsectRecord* insect, float step);

// The player as the insects see it (null when there is none).
PlayerActor* ins_player(PlayState* play);
int16_t ins_player_facing(PlayState* play);
// The player's action (-1 without a player).
int32_t ins_player_action(PlayState* play);
bool ins_is_net_catch(const InsectRecord* insect, PlayState* play);
bool ins_net_swing(PlayState* play, Vec3f* out);
bool ins_work_position(PlayState* play, Vec3f* out);
bool ins_ground_target(PlayState* play, Vec3f* out);
bool ins_ground_target_on_unit(PlayState* play, const Vec3f* position);
bool ins_hits_unit_of(PlayState* play, const Vec3f* position);
bool ins_request_bitten(PlayState* play, void* data);
bool ins_is_bitten_by(PlayState* play, const void* data);
float ins_distance_xz(const Vec3f& a, const Vec3f& b);
// A point within `range` (horizontal) of the insect.
bool ins_near(const InsectRecord* insect, const Vec3f& point, float range);
bool ins_ball_near(const InsectRecord* insect, float range);

// The insect's field unit and its unit inside its block.
void ins_unit_of(const Vec3f& position, int32_t* ux, int32_t* uz);
bool ins_same_unit(const Vec3f& a, const Vec3f& b);
// The origin of the insect's block + (320, 320).
void ins_block_centre(const InsectRecord* insect, float* x, float* z);
// A hidden insect's home: the centre of its block, and the unit it hides in.
void ins_hide_here(InsectRecord* insect, float* home_x, float* home_z);
// The item cell of a position's unit (null when none).
uint16_t* ins_item_cell(const Vec3f& position);
int32_t ins_weather();

// Facing and shape facing both.
void ins_face(InsectRecord* insect, int16_t facing);
// The player's facing + (r - 0.5) x 21845 (r drawn only with a player); false without a player.
bool ins_leave_heading(InsectRecord* insect, PlayState* play, int16_t* out);
// r x 16384 - 8192 -/+ 4096 (below or above r = 0.5).
int16_t ins_flee_heading();
// gravity = min(12, gravity x 1.1 ^ frame factor).
void ins_climb(InsectRecord* insect);
// The leaving marks: life timer 0, fade timer 80.
void ins_start_leaving(InsectRecord* insect);
// Wall contact (collision bit 7, the wall count in bits 11 to 13) and its turn: the facing becomes
// the angle of the first wall record whose second value is 0, plus 0x4000.
bool ins_wall_contact(const InsectRecord* insect, uint32_t bit = 1u << 7);
bool ins_first_wall_angle(const InsectRecord* insect, int16_t* angle);
void ins_wall_turn(InsectRecord* insect, uint32_t bit = 1u << 7);
// On the ground, water ahead along the facing at collision radius + speed.
bool ins_water_ahead(const InsectRecord* insect);
// The drowning: the splash (type 70) at the water surface, sound 1080, the end requested.
void ins_drown(InsectRecord* insect, PlayState* play);
// This frame's disturbance of a kind on the unit of a position.
bool ins_disturbed(int32_t kind, const Vec3f& position);
void ins_effect(int32_t type, const Vec3f& at, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                int16_t a, int16_t b);
// The turn-back angle by the walls crossed of a 30 x 30 square (bits 1, 2 x; 4, 8 z).
int16_t ins_turn_back_angle(uint32_t bits);
// Keeps the insect inside 15 units of its home on each axis; the walls crossed.
uint32_t ins_keep_in_square(InsectRecord* insect);
// The spirit's and the firefly's point light, run while netted or leaving.
void ins_update_light(InsectRecord* insect, PlayState* play);
// The tree insects: the trunk placement (30 above the flat ground and z + 8 on the tree items 120,
// 121, 122, 130 and 2145, else 35 and z - 2), and the scare test that sets the fear level to 100
// (the player's tool on its unit, the ground target on its unit with the player nearer than 150,
// the ball within 60, the net swing within 70, the work position within 30). The net swing of the
// insect's own catch sets *netted instead (with no latch it is ignored).
void ins_place_on_trunk(InsectRecord* insect);
void ins_tree_scare(InsectRecord* insect, PlayState* play, int32_t* netted);
// The flights away: life over, fading, climbing ever faster at speed 4; ins_fly_away also takes
// the heading from the player's facing and frees the insect from the net and its block.
void ins_flight_setup(InsectRecord* insect);
void ins_fly_away(InsectRecord* insect, PlayState* play);
// The life is over while the insect is still bound to its block.
bool ins_life_over_in_block(const InsectRecord* insect);
// The usual dispatch: the player's net catch (opaque again when `opaque`) and, with `life`, an
// insect whose life is over while bound to its block take the action `leave`; any other runs its
// action. True when it was sent to `leave`.
bool ins_dispatch(InsectRecord* insect, PlayState* play, const InsectAction* table, int32_t leave, bool opaque,
                  bool life = true);
