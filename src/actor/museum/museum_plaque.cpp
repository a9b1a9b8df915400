/*
 * Gives the plaque exhibits their common talk steps: the talk is set up, names are put into the
 * window, and a step repeated while the talk runs turns the player and feeds the next message at
 * each continue. The turning goes through a pose override in the player's service table, not by
 * writing to the player actor. A separate test tells whether the player stands near a spot and
 * faces it.
 */
#include "actor/museum/museum_plaque.h"

#include "game/m_demo.h"
#include "game/m_event_talk.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

// Sixteen sectors of 0x1000 each. A direction owns the two sectors around its axis and the
// diagonals have -1: angle 0x8000 falls in sector 8, code 0, and angle 0 in sector 0, code 2.
const int32_t museum_facing_codes[16] = {2, -1, -1, 3, 3, -1, -1, 0, 0, -1, -1, 1, 1, -1, -1, 2};

void museum_plaque_talk_setup(int32_t message) {
    // Static, so the address passed below stays valid after the return.
    static constexpr uint32_t kColour = kMuseumPlaqueColour;
    demo_set_talk_message(message);
    demo_set_talk_window_colour(&kColour);
    demo_set_talk_voiced(0);
    demo_set_talker_ready();
    demo_set_talk_camera(1);
    demo_set_talk_sounds(1);
}

void museum_plaque_name_item(uint16_t item) { event_item_to_window(item, 0); }

void museum_plaque_name_donor(int32_t donor) {
    if (donor < 1 || donor > 4) return;
    const uint8_t* record = player_record(donor - 1);
    if (record != nullptr) mMsg_set_insert_word(0, record + kPrName, 8);
}

void m_player_force_pose(PlayState* play, const Vec3f* position, const RotAngles* angles, uint8_t mask) {
    PlayerActor* player = m_player_of(play);
    // The override is an optional entry; without it, or without a player, the pose stays as it is.
    if (player != nullptr && player->service_table.set_place_override != nullptr)
        player->service_table.set_place_override(play, position, angles, mask);
}

void museum_turn_player(PlayState* play, int16_t goal, float fraction, int16_t largest) {
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return;
    // A copy is eased. Mask 0x20 then applies the y angle alone, which is why the position can be
    // null.
    RotAngles angles = player->shape_angle;
    math_ease_angle(&angles.y, goal, fraction, largest, 0);
    m_player_force_pose(play, nullptr, &angles, 0x20);
}

bool room_player_faces_spot(int16_t* angle, const Vec3f* point, int32_t code, float distance, PlayState* play) {
    *angle = 0;
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return false;
    // The unsigned cast keeps the index in 0 to 15 for negative angles. A -1 sector never matches,
    // since code & 3 is 0 to 3.
    if (museum_facing_codes[static_cast<uint16_t>(player->shape_angle.y) >> 12] != (code & 3)) return false;
    const float dx = point->x - player->world.pos.x, dz = point->z - player->world.pos.z;
    *angle = static_cast<int16_t>(angle_atan2_s16(dz, dx));
    // Compares squares, so no root is needed; a point exactly at the distance fails. The angle is
    // already stored, even when this returns false.
    return dx * dx + dz * dz < distance * distance;
}

bool museum_plaque_talk_continue(Actor* exhibit, PlayState* play, int32_t* next, int32_t count,
                                 int32_t (*message)(Actor* exhibit)) {
    if (!demo_is_running(8, exhibit)) return false;
    museum_turn_player(play, static_cast<int16_t>(0x8000), 0.3f, 0x1000);
    message_window* w = mMsg_get_window();
    if (w == nullptr || !mMsg_is_waiting_at_continue(w)) return true;
    const int32_t answer = choice_selected_answer(choice_get_window());
    // No answer yet: the talk is still running, so the result is true.
    if (answer == -1) return true;
    // Past the last entry there is nothing more to name: the window holds.
    if (answer == 0 && *next < count) {
        // The message is asked for before *next advances, so a callback reading the same counter
        // sees the entry now being named.
        mMsg_set_next_message(w, message(exhibit));
        (*next)++;
    } else {
        mMsg_hold_at_continue(w);
    }
    mMsg_unlock_advance(w);
    return true;
}
