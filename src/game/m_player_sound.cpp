// The player's sounds and rumbles.
#include "game/m_player_sound.h"

#include <cmath>

#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_player.h"
#include "game/m_player_neighbours.h"
#include "game/m_rumble.h"
#include "game/m_sound.h"

// Turns player events into sound and rumble requests. Fixed effects funnel through
// m_player_sound_at, which hands a number and a position to the sound source, while footsteps,
// rolling and system sounds call their own entry points. Sounds that depend on the ground or on
// furniture first get their number from a lookup in player_neighbours. The rumble procedures need
// no player, and the song choosers only return a number.
void m_player_sound_at(const Vec3f* point, uint16_t sound) { sound_source_se_start(sound, point); }
// Passes the address of the actor's own position, not a copy, so p must point to a live actor.
void m_player_sound(PlayerActor* p, uint16_t sound) { m_player_sound_at(&p->actor.world.pos, sound); }

// One procedure a sound number, each playing its sound at the player.
#define PLAYER_SOUND(n)                                                                                                \
    void m_player_sound_##n(PlayerActor* p) { m_player_sound(p, n); }
// The number is both pasted into the procedure name and passed as the sound, so the two cannot
// drift apart. Each number may be listed once, since a repeat would define the same procedure
// twice; the second procedure for 1097 is therefore written by hand after the list.
PLAYER_SOUND(90)
PLAYER_SOUND(1045)
PLAYER_SOUND(1046)
PLAYER_SOUND(1047)
PLAYER_SOUND(105)
PLAYER_SOUND(64)
PLAYER_SOUND(87)
PLAYER_SOUND(1066)
PLAYER_SOUND(1067)
PLAYER_SOUND(266)
PLAYER_SOUND(265)
PLAYER_SOUND(1093)
PLAYER_SOUND(1097)
PLAYER_SOUND(116)
PLAYER_SOUND(117)
PLAYER_SOUND(118)
PLAYER_SOUND(1125)
PLAYER_SOUND(1072)
PLAYER_SOUND(352)
PLAYER_SOUND(1082)
PLAYER_SOUND(329)
PLAYER_SOUND(328)
PLAYER_SOUND(330)
PLAYER_SOUND(286)
PLAYER_SOUND(289)
PLAYER_SOUND(1025)
PLAYER_SOUND(1096)
PLAYER_SOUND(288)
PLAYER_SOUND(16681)
PLAYER_SOUND(359)
PLAYER_SOUND(1074)
PLAYER_SOUND(284)
#undef PLAYER_SOUND
void m_player_sound_1097_b(PlayerActor* p) { m_player_sound(p, 1097); }

// These three sound at the net head's point instead of the player's body position.
void m_player_item_sound_90(PlayerActor* p) { m_player_sound_at(&p->net_head_point, 90); }
void m_player_item_sound_92(PlayerActor* p) { m_player_sound_at(&p->net_head_point, 92); }
void m_player_item_sound_93(PlayerActor* p) { m_player_sound_at(&p->net_head_point, 93); }

// Takes x and z from the point but the height from the player, 20 above the actor's position; the
// point's own y is ignored. With the player at y 40, the sound is placed at y 60.
static void unit_sound(PlayerActor* p, const Vec3f* point, uint16_t sound) {
    const Vec3f raised = {point->x, p->actor.world.pos.y + 20.0f, point->z};
    m_player_sound_at(&raised, sound);
}
void m_player_unit_sound_1053(PlayerActor* p, const Vec3f* point) { unit_sound(p, point, 1053); }
void m_player_unit_sound_1054(PlayerActor* p, const Vec3f* point) { unit_sound(p, point, 1054); }
void m_player_tree_sound_308(const Vec3f* point) { m_player_sound_at(point, 308); }
void m_player_tree_sound_309(const Vec3f* point) { m_player_sound_at(point, 309); }
void m_player_sound_351_at(const Vec3f* point) { m_player_sound_at(point, 351); }

void m_player_sound_344_346(PlayerActor* p) {
    // The null test must come first: without a record the byte is not read and 344 plays, as it
    // does when the byte is zero.
    const uint8_t* record = common_data.rt.player_record;
    m_player_sound(p, record != nullptr && record[0x14] != 0 ? 346 : 344);
}

static int32_t ground_kind_under(PlayerActor* p) {
    // Queries with a local copy, so the collision call gets no pointer to the actor's own
    // position.
    Vec3f at = p->actor.world.pos;
    return static_cast<int32_t>(m_collision_bg_ground_kind_at(&at, nullptr));
}

void m_player_ground_sound(PlayerActor* p) {
    m_player_sound(p, player_neighbours.sound_ground_kind_to_se(ground_kind_under(p)));
}

// A negative lookup result means no sound for this kind, and 1056 plays instead; zero counts as a
// found sound. The second lookup argument is 0 here and 1 for closing.
void m_player_furniture_open_sound(PlayerActor* p, int32_t kind) {
    const int32_t sound = player_neighbours.ftr_sound_of_kind(kind, 0);
    m_player_sound(p, static_cast<uint16_t>(sound >= 0 ? sound : 1056));
}
// Same lookup with 1 as the second argument, falling back to 1059.
void m_player_furniture_close_sound(PlayerActor* p, int32_t kind) {
    const int32_t sound = player_neighbours.ftr_sound_of_kind(kind, 1);
    m_player_sound(p, static_cast<uint16_t>(sound >= 0 ? sound : 1059));
}

void m_player_system_sound_1037(void) { sound_system_se_start(1037); }
void m_player_system_sound_1038(void) { sound_system_se_start(1038); }

void m_player_step_sound(PlayerActor* p, uint16_t sound) {
    const Vec3f& pos = p->actor.world.pos;
    // Overrides whatever sound the caller chose. The marked point is searched for only when the
    // ground kind is 23.
    if (ground_kind_under(p) == 23 && sound_near_marked_point(&pos, 23)) sound = 16906;
    player_neighbours.sound_step_start(sound, &pos);
}

// A negative floor sound means the ground decides; otherwise the floor sound is used, with 255 in
// its place on an upper floor.
void m_player_step_sound_auto(PlayerActor* p) {
    const int32_t floor = player_neighbours.floor_sound();
    const Vec3f& pos = p->actor.world.pos;
    if (floor < 0) {
        // The ground kind is the six bits from bit 15 up, range 0 to 63: flags of 0xB8000 give 23.
        // It comes from the actor's stored flags, whereas m_player_step_sound queries the
        // collision again for its own check.
        const auto kind = static_cast<int32_t>((p->actor.bg.flags >> 15) & 0x3F);
        m_player_step_sound(p, player_neighbours.sound_ground_kind_to_se(kind));
    } else if (player_neighbours.scene_upper_floor(&pos)) {
        player_neighbours.sound_level_step_start(255, &pos);
    } else if (floor < 86) {
        player_neighbours.sound_level_step_start(floor, &pos);
    }
}

// Direction is dropped and the ratio is capped at 1: -22 gives 0.5, 66 gives 1. A zero value
// returns early, leaving the previous ratio alone and starting nothing.
void m_player_roll_sound(PlayerActor* p, float value) {
    float r = std::fabs(value) / 44.0f;
    r = r > 1.0f ? 1.0f : r;
    if (r == 0.0f) return;
    // The ratio is set before the sound is started for this call.
    player_neighbours.sound_set_roll_ratio(r);
    sound_source_level_start(p, 77, &p->actor.world.pos);
}

// Differs from m_player_rumble_net_hit only in the first argument, 90 against 100.
void m_player_rumble_light_hit(void) { rumble_request(90, 1, 1, 1, 2, 4, 0, 0.0f); }
void m_player_rumble_hard_hit(void) { rumble_request(100, 1, 9, 1, 3, 9, 0, 0.0f); }
void m_player_rumble_dig(void) { rumble_request(100, 1, 7, 1, 0, 18, 0, 0.0f); }
void m_player_rumble_dig_end(void) { rumble_request(100, 1, 8, 1, 1, 60, 0, 0.0f); }
void m_player_rumble_fill(void) { rumble_request(80, 1, 8, 1, 6, 60, 0, 0.0f); }
// The only request here with 0 as its second argument and 5 as its fourth.
void m_player_rumble_tree_shake(void) { rumble_request(100, 0, 11, 5, 0, 34, 0, 0.0f); }
void m_player_rumble_trip(void) { rumble_request(100, 1, 12, 1, 3, 14, 0, 0.0f); }
void m_player_rumble_long(void) { rumble_request(100, 1, 10, 1, 3, 36, 0, 0.0f); }
// The only request here whose seventh argument is not zero.
void m_player_rumble_tap(void) { rumble_request(90, 1, 1, 1, 0, 1, 10, 0.0f); }
void m_player_rumble_net_hit(void) { rumble_request(100, 1, 1, 1, 2, 4, 0, 0.0f); }

// Only a special state of exactly 1 selects 73.
int32_t m_player_exit_song(void) { return common_data.rt.player.player_special_state == 1 ? 73 : 74; }

// Kinds outside 0 to 2, negative ones included, get 74.
int32_t m_player_fanfare_song(int32_t kind) {
    switch (kind) {
    case 0: return 73;
    case 1: return 75;
    case 2: return 76;
    default: return 74;
    }
}
