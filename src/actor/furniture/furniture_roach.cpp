// House roaches: the roaches hiding in a house come out when a room is entered and from under
// furniture that is picked up or moved; the ones still out go back into hiding when the room is
// left.
#include <cmath>

#include "actor/creature/ac_small_creatures.h"
#include "actor/furniture/furniture_manager.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/play.h"

namespace {

// One startle a game day: the town's saved day flag, which the game clock clears when it takes a
// new day.
bool startled_today() { return common_data.save.roach_day_flag != 0; }
void mark_startled() { common_data.save.roach_day_flag = 1; }

// Furniture, the units it covers and three special codes block a roach; an empty unit or an item
// lying on the floor does not. A room without a floor layer has no open unit.
bool open_for_roach(int32_t u) {
    const uint16_t* items = field_room_layer(0, 0, 0);
    if (items == nullptr || u < 0 || u >= 256) return false;
    const uint16_t code = items[u];
    return !furniture_is_code(code) && code != 0xFE1B && code != kFurnitureCover && code != 0xFFFE && code != 0xFFFF;
}

int32_t square_side(int32_t scene) {
    switch (scene) {
    case 20: return 4;
    case 21:
    case 41:
    case 42:
    case 43:
    case 44:
    case 45: return 6;
    case 22:
    case 40: return 8;
    default: return 0;
    }
}

// Leaves out scene 41 although square_side gives it 6: there the first roach of an entry is not
// placed, and only the second and third can come out.
bool near_player_scene(int32_t scene) {
    return scene == 20 || scene == 21 || scene == 22 || (scene >= 40 && scene <= 45 && scene != 41);
}

// False when nothing was spawned, so callers count only roaches that exist. The argument is 0 at
// room entry and 1 from under furniture.
bool make_roach(PlayState* play, const Vec3f& at, int16_t argument) {
    if (play == nullptr) return false;
    return m_actor_spawn(&play->actors, play, kHouseRoachProfile, at.x, at.y, at.z, 0, 0, 0, 255, 255, -1, 0, argument,
                         255, -1) != nullptr;
}

// The frame counter picks the side: a player at x 100 with counter 6 uses entry 2 and gets x 115.
// Both unit coordinates are checked before they are combined, since x 16 would otherwise read as x
// 0 of the next row.
bool try_near_player(FurnitureManager* m, PlayState* play) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !near_player_scene(m->scene)) return false;
    static constexpr float kOffsets[4] = {10.0f, -10.0f, 15.0f, -15.0f};
    Vec3f at = {p->actor.world.pos.x + kOffsets[play->state.frame_counter % 4], 0.0f, p->actor.world.pos.z - 10.0f};
    const int32_t ux = furniture_unit_of(at.x), uz = furniture_unit_of(at.z);
    if (ux < 0 || ux > 15 || uz < 0 || uz > 15 || !open_for_roach(ux + 16 * uz)) return false;
    at.y = m_collision_bg_ground_height_flat(&at, 0.0f);
    return make_roach(play, at, 0);
}

// Counts the open units, draws one of them, then walks the same order again to reach it. With 7
// open and a draw of 0.5, k is 3 and the fourth open unit is taken.
bool try_random_unit(FurnitureManager* m, PlayState* play) {
    const int32_t side = square_side(m->scene);
    int32_t open = 0;
    for (int32_t z = 1; z <= side; z++)
        for (int32_t x = 1; x <= side; x++) open += open_for_roach(x + 16 * z) ? 1 : 0;
    if (open == 0) return false;
    int32_t k = static_cast<int32_t>(random_float01() * static_cast<float>(open));
    for (int32_t z = 1; z <= side; z++)
        for (int32_t x = 1; x <= side; x++) {
            // k counts down only on open units, because the first test skips the second for
            // blocked ones.
            if (!open_for_roach(x + 16 * z) || k-- > 0) continue;
            Vec3f at = {40.0f * x + 20.0f, 0.0f, 40.0f * z + 20.0f};
            at.y = m_collision_bg_ground_height_corner(&at, 0.0f);
            return make_roach(play, at, 0);
        }
    return false;
}

void empty_first_frame(FurnitureManager*, PlayState*) {}

} // namespace

// Each roach that appears moves one from the hidden level to the counter of those out, at most
// three. A failed try is not repeated and its roach stays hidden.
void furniture_roach_setup(FurnitureManager* m, PlayState* play) {
    m->first_frame_proc = &empty_first_frame;
    const int32_t hidden = pest_level_get();
    pest_counter_reset();
    const int32_t n = hidden < 3 ? hidden : 3;
    for (int32_t i = 0; i < n; i++) {
        if (!(i == 0 ? try_near_player(m, play) : try_random_unit(m, play))) continue;
        pest_counter_add(1);
        pest_level_reduce(1, m->scene);
        if (!startled_today() && common_data.rt.place_kind == 1) {
            furniture_request_startle(m, static_cast<int16_t>(0x8000));
            mark_startled();
        }
    }
}

void furniture_roach_release(FurnitureManager* m, PlayState* play, const Vec3f& at) {
    if (pest_level_get() <= 0 || pest_counter_get() >= 3) return;
    if (!make_roach(play, at, 1)) return;
    pest_counter_add(1);
    pest_level_reduce(1, m->scene);
}

// Edge starts serve as the corners. The point is halfway between corner c and the middle of the
// nearest corner and its neighbour that is not second nearest. With corner 0 nearest and 1 second,
// that middle lies between 0 and 3, and c is corner 1 for a push, else the opposite corner 2.
Vec3f furniture_roach_point(const FurnitureSlot* s, const Vec3f& player, bool push) {
    if (s->size_kind == 4) return s->position;
    float d[4];
    for (int32_t i = 0; i < 4; i++) {
        const float dx = s->edges[i].start.x - player.x, dz = s->edges[i].start.z - player.z;
        d[i] = dx * dx + dz * dz;
    }
    int32_t n = 0;
    for (int32_t i = 1; i < 4; i++)
        if (d[i] < d[n]) n = i;
    int32_t second = -1;
    for (int32_t i = 0; i < 4; i++)
        if (i != n && (second < 0 || d[i] < d[second])) second = i;
    const int32_t m = ((n + 1) & 3) != second ? ((n + 1) & 3) : ((n + 3) & 3);
    const int32_t o = (n + 2) & 3;
    const Vec3f& a = s->edges[n].start;
    const Vec3f& b = s->edges[m].start;
    const Vec3f& c = s->edges[push ? second : o].start;
    const float mx = (a.x + b.x) * 0.5f, mz = (a.z + b.z) * 0.5f;
    return {(mx + c.x) * 0.5f, a.y, (mz + c.z) * 0.5f};
}

// Adds the roaches still out back to the hidden level. The counter itself is reset by the next
// furniture_roach_setup.
void furniture_roach_return(FurnitureManager* m) {
    const int32_t out = pest_counter_get();
    if (out > 0) pest_level_raise(out, m->scene);
}
