// The tool uses of the free actions: the axe with its target search and wear, the shovel, the
// umbrella and the toys.
#include "game/m_player_item.h"
#include "game/m_player_act.h"

#include <cmath>
#include <cstring>

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_player.h"
#include "game/m_player_anime.h"
#include "game/m_player_neighbours.h"
#include "game/play.h"

namespace {

// The cast takes the short way round the circle: 0x7000 against 0x9000 differs by 0x2000, not by
// the plain result's size plus a turn.
int32_t angle_difference(int32_t a, int32_t b) {
    const int32_t d = static_cast<int16_t>(a - b);
    return d < 0 ? -d : d;
}

// One ground unit around the player. Units that fail to snap stay zeroed, and a zero difference
// would win the comparison, so valid must be tested before the rest. Marked means that it also
// holds an axe target within reach.
struct Candidate {
    Vec3f centre;
    float distance;
    int32_t difference;
    uint16_t code;
    bool marked;
    bool valid;
};

} // namespace

// ---- Axe target --------------------------------------------------------------------------------
bool m_player_axe_target_code(uint16_t c) {
    if (c >= 0x801 && c <= 0x82C) return c != 0x805 && c != 0x80D && c != 0x815 && c != 0x81D && c != 0x825;
    return act_code_in_runs(c, {{0x82E, 0x831},
                                {0x833, 0x836},
                                {0x838, 0x83B},
                                {0x850, 0x853},
                                {0x855, 0x85B},
                                {0x85E, 0x861},
                                {0x864, 0x868},
                                {0x5E, 0x61},
                                {0x63, 0x67},
                                {0x69, 0x6F},
                                {0x78, 0x7A},
                                {0x7F, 0x82}});
}

// Narrows the axe targets to those reported as 2 by m_player_axe_target. Code 0x63 is a target but
// not in this group, so it is struck as a hard object.
bool m_player_axe_tree_code(uint16_t c) {
    return m_player_axe_target_code(c) && !act_code_in_runs(c, {{0x63, 0x67}, {0x6A, 0x6F}});
}

// Returns 0 for nothing to hit, 1 for an actor, hard object or raised ground, and 2 for a tree
// code. The unit coordinates are written only when a marked unit is chosen, so they are meaningful
// for result 2.
int32_t m_player_axe_target(PlayerActor* p, Vec3f* out, uint16_t* item, Actor** actor, int32_t* unit_x,
                            int32_t* unit_z) {
    *item = 0;
    *actor = nullptr;
    const ColliderHead& head = p->tris_collider_front.head;
    // An actor touching the front collider is preferred to the ground search.
    if ((head.flags_a & 2) != 0 && head.partner != nullptr) {
        Actor* hit = head.partner;
        // An actor of profile 9 is passed over while it moves, and the search goes on with the
        // ground units.
        if (!(hit->profile_id == 9 && hit->speed != 0.0f)) {
            *out = p->tris_front_element.contact;
            *actor = hit;
            return 1;
        }
    }
    const Vec3f& pos = p->actor.world.pos;
    // Units are 40 wide. On a boundary the neighbours' centres lie 20 to each side: at x = 80 the
    // offsets reach 60 and 100. On a corner, where both coordinates are boundaries, no unit is
    // searched.
    const bool x_line = std::fmod(pos.x, 40.0f) == 0.0f, z_line = std::fmod(pos.z, 40.0f) == 0.0f;
    if (x_line && z_line) return 0;
    // Offsets from the player; in the eight-unit case the preferred four come first.
    struct Offset {
        float dx, dz;
    };
    Offset offsets[8];
    int32_t count = 0, preferred = 0;
    if (x_line) {
        for (float dz : {-40.0f, 40.0f})
            for (float dx : {-20.0f, 20.0f}) offsets[count++] = {dx, dz};
    } else if (z_line) {
        for (float dz : {-20.0f, 20.0f})
            for (float dx : {-40.0f, 40.0f}) offsets[count++] = {dx, dz};
    } else {
        for (Offset o : {Offset{-40, 0}, Offset{40, 0}, Offset{0, -40}, Offset{0, 40}, Offset{-40, -40},
                         Offset{40, -40}, Offset{-40, 40}, Offset{40, 40}})
            offsets[count++] = o;
        // Straight neighbours occupy the first four places and are tried alone first. On a
        // boundary this stays 0, so one pass covers the candidates.
        preferred = 4;
    }
    Candidate c[8] = {};
    const float own_height = pos.y;
    for (int32_t i = 0; i < count; ++i) {
        Vec3f centre = {pos.x + offsets[i].dx, pos.y, pos.z + offsets[i].dz};
        if (!field_snap_to_unit_center(&centre)) continue;
        Candidate& k = c[i];
        k.valid = true;
        k.centre = centre;
        const float dx = centre.x - pos.x, dz = centre.z - pos.z;
        k.distance = std::sqrt(dx * dx + dz * dz);
        // How far the player would have to turn to face the unit's centre.
        k.difference = angle_difference(angle_atan2_s16(dz, dx), p->actor.shape_angle.y);
        const uint16_t* unit = field_item_ptr_at_pos(&centre);
        k.code = unit != nullptr ? *unit : 0;
        // Needs a target code, ground within 20 of the player's height, a centre at most 60 away
        // and a bearing within 0x3555, about 75 degrees. From the middle of a unit a diagonal
        // neighbour is 56.6 away and still counts.
        if (m_player_axe_target_code(k.code) &&
            std::fabs(m_collision_bg_ground_height_flat(&centre, 0.0f) - own_height) <= 20.0f && k.distance <= 60.0f &&
            k.difference <= 0x3555)
            k.marked = true;
    }
    int32_t best = -1;
    for (int32_t i = 0; i < preferred; ++i)
        if (c[i].valid && c[i].marked && (best < 0 || c[i].difference < c[best].difference)) best = i;
    // Diagonals get their chance only when no straight neighbour was marked. The strict comparison
    // lets the earlier entry win a tie.
    if (best < 0)
        for (int32_t i = 0; i < count; ++i)
            if (c[i].valid && c[i].marked && (best < 0 || c[i].difference < c[best].difference)) best = i;
    if (best >= 0) {
        *out = {c[best].centre.x, own_height, c[best].centre.z};
        *item = c[best].code;
        if (unit_x != nullptr && unit_z != nullptr) field_pos_to_unit(unit_x, unit_z, &c[best].centre);
        return m_player_axe_tree_code(c[best].code) ? 2 : 1;
    }
    // With no item to hit, looks for raised ground: first the unit nearest the facing direction,
    // whatever it holds.
    for (int32_t i = 0; i < count; ++i)
        if (c[i].valid && c[i].distance < 60.0f && c[i].difference <= 0x3555 &&
            (best < 0 || c[i].difference < c[best].difference))
            best = i;
    if (best < 0) return 0;
    // Only that one unit is checked. With the player at height 100, ground at 130 gives 0 and
    // ground at 131 counts as a hit, with the item code still 0.
    if (m_collision_bg_ground_height_flat(&c[best].centre, 0.0f) - own_height < 31.0f) return 0;
    *out = c[best].centre;
    return 1;
}

// ---- Axe wear ----------------------------------------------------------------------------------
int8_t& m_player_axe_wear_counter(void) { return common_data.rt.player.axe_wear; }

// Counts one blow and returns the item the axe should become, without equipping it: the same code,
// the next stage, or 0 once it breaks.
uint16_t m_player_axe_wear(uint16_t item, bool hard) {
    // Demo playback leaves both the counter and the axe as they are.
    if (act_demo_playback()) return item;
    int8_t& counter = m_player_axe_wear_counter();
    const int32_t grown = counter + (hard ? 3 : 1);
    // Held at 127 so the 8-bit counter cannot turn negative and fall back below the limit.
    counter = static_cast<int8_t>(grown > 127 ? 127 : grown);
    static constexpr uint16_t kChain[] = {0x2201, 0x223D, 0x223E, 0x223F, 0x2240, 0x2241, 0x2242, 0x2243, 0};
    // From zero, hard blows count 3, 6, 9, so the third moves to the next stage; light blows need
    // nine. After 0x2243 the next entry is the closing 0. An item outside the chain comes back
    // unchanged.
    for (int i = 0; i < 8; ++i)
        if (kChain[i] == item) return counter >= 9 ? kChain[i + 1] : item;
    return item;
}

void m_player_axe_stage_change(PlayerActor* p, uint16_t new_item) {
    // The same item means no new stage, so the counter keeps its blows; it returns to zero only
    // after a change.
    if (new_item == m_player_tool_equipped_item()) return;
    m_player_set_equipped_item(new_item);
    m_player_axe_wear_counter() = 0;
    // Looked up after the new item is equipped, because the animation, item state and stored kind
    // below must all match it.
    const int32_t k = m_player_tool_kind(p, p->action);
    // A negative kind means no tool is left: the item animation is set to none and the state to 0.
    if (k < 0) {
        m_player_item_anime_set(p, k, -1, 0.5f, 0.0f, -1.0f, 1);
        m_player_item_state_change(p, 0);
    } else {
        m_player_item_anime_set(p, k, player_lib_idle_item_anime(k), 0.5f, 0.0f, -1.0f, 1);
        m_player_item_state_change(p, m_player_tool_item_state[k]);
    }
    p->tool_kind_set = static_cast<int8_t>(k);
    // Only breaking and the steps to 0x223E and 0x2241 have a sound; the stages between them
    // change silently.
    if (new_item == 0)
        player_neighbours.axe_stage_sound(p, 0);
    else if (new_item == 0x223E)
        player_neighbours.axe_stage_sound(p, 1);
    else if (new_item == 0x2241)
        player_neighbours.axe_stage_sound(p, 2);
}

// ---- Tool uses ---------------------------------------------------------------------------------
int32_t m_player_axe_use(PlayState* play, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_axe_button(play)) return 0;
    Vec3f target{};
    uint16_t code = 0;
    Actor* actor = nullptr;
    int32_t ux = -1, uz = -1;
    const int32_t r = m_player_axe_target(p, &target, &code, &actor, &ux, &uz);
    const uint16_t equipped = m_player_tool_equipped_item();
    // A swing that meets nothing costs no wear.
    if (r == 0) return m_player_request_swing_axe(play, priority);
    if (r == 1) {
        const uint16_t worn = m_player_axe_wear(equipped, true);
        // A result of 0 from the wear means this blow breaks the axe, so the break request
        // replaces the hit.
        if (worn == 0) return m_player_request_axe_break_actor(play, &target, code, actor, priority);
        return m_player_request_axe_hit_hard(play, &target, code, worn, actor, priority);
    }
    Vec3f unit_centre;
    // The unit is checked before the wear is counted, so a failed conversion costs the axe
    // nothing.
    if (!field_unit_to_pos(&unit_centre, ux, uz)) return 0;
    const uint16_t worn = m_player_axe_wear(equipped, false);
    if (worn == 0) return m_player_request_axe_break_field(play, &target, code, ux, uz, priority);
    return m_player_request_axe_hit_tree(play, &target, code, worn, ux, uz, priority);
}

int32_t m_player_shovel_use(PlayState* play, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_shovel_button(play)) return 0;
    Vec3f target{};
    uint16_t item = 0;
    Actor* actor = nullptr;
    // The decision fills the target, item and actor and returns a number from 58 to 62 naming the
    // request; any other number asks for nothing. It is also told whether the tool kind last set
    // was 54.
    switch (m_player_shovel_decision(p, play, p->tool_kind_set == 54, &target, &item, &actor)) {
    case 58: return m_player_request_dig_hole(play, &target, item, priority);
    case 59: return m_player_request_fill_hole(play, &target, priority);
    case 60: return m_player_request_shovel_hit(play, &target, item, actor, priority);
    case 61: return m_player_request_shovel_fail(play, priority);
    case 62: return m_player_request_dig_up(play, &target, item, priority);
    default: return 0;
    }
}

int32_t m_player_umbrella_use(PlayState* play, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    // The null test comes first because the slow-walk test needs the player. The spin is refused
    // unless both the button and the walking speed allow it.
    if (p == nullptr || !m_player_umbrella_button(play) || !m_player_walk_slow(p)) return 0;
    return m_player_request_umbrella_spin(play, priority);
}

// Here a only selects which button test applies, while b goes unchanged into the request.
int32_t m_player_toy_use(PlayState* play, int32_t a, int32_t b, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_toy_button(play, a != 0) || !m_player_walk_slow(p)) return 0;
    return m_player_request_toy_use(play, b, priority);
}
