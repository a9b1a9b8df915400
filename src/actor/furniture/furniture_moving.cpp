// Pushing, pulling and turning furniture held by the player, the motion that carries a pushed or
// pulled piece, the move sounds, and the items and small furniture carried on a moving table.
#include <cmath>
#include <cstdlib>

#include "actor/furniture/ac_room_item.h"
#include "actor/furniture/furniture_manager.h"
#include "assets/data_tables.h"
#include "game/file_models.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_room_rating.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"

namespace {

// The skeleton and three key animations that move a pushed or pulled piece. They are held as plain
// pointers, so the data behind them has to stay alive while a motion plays.
struct MotionData {
    const Skeleton* skeleton;
    const KeyAnimation* base;
    const KeyAnimation* push;
    const KeyAnimation* pull;
};
MotionData g_motion{};

constexpr int32_t kStep[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}}; // directions 0 -z, 1 -x, 2 +z, 3 +x
constexpr float kDegree = 3.14159265f / 180.0f;

// Callers pass raw unit map bytes and carried slot numbers, -1 among them, so the range is tested
// before either array is read. A dead slot gives null just as a bad index does.
FurnitureSlot* live_slot(int32_t index) {
    if (index < 0 || index >= furniture_slot_count || !furniture_slot_live[index]) return nullptr;
    return &furniture_slots[index];
}

uint16_t* layer_items(int32_t layer) { return field_room_layer(0, 0, layer); }
// A missing layer or a unit outside the 256 reads as 0, the same value as an empty unit.
uint16_t item_at(int32_t layer, int32_t u) {
    const uint16_t* items = layer_items(layer);
    return items != nullptr && u >= 0 && u < 256 ? items[u] : 0;
}
void set_item(int32_t layer, int32_t u, uint16_t code) {
    uint16_t* items = layer_items(layer);
    if (items != nullptr && u >= 0 && u < 256) items[u] = code;
}

// Packs a position into x + 16 * z on the 16 by 16 grid, or -1 outside it. With units of 40, x 100
// and z 60 fall in unit 2 of row 1, index 18.
int32_t unit_index(float x, float z) {
    const int32_t ux = furniture_unit_of(x), uz = furniture_unit_of(z);
    return ux >= 0 && ux < 16 && uz >= 0 && uz < 16 ? ux + 16 * uz : -1;
}
// Footprint 5 has its position 20 beyond the centre of its anchor unit on both axes. At x 120 the
// step back gives 100, which is unit 2 and not unit 3.
int32_t anchor_of(const FurnitureSlot* s) {
    const float back = s->footprint == 5 ? 20.0f : 0.0f;
    return unit_index(s->position.x - back, s->position.z - back);
}
// Splits the index before stepping so that a move cannot wrap into the next row: unit 15 moved in
// direction 3 gives x 16 and returns -1, not unit 16.
int32_t moved_unit(int32_t u, int32_t dir) {
    const int32_t x = (u & 15) + kStep[dir & 3][0], z = (u >> 4) + kStep[dir & 3][1];
    return x >= 0 && x < 16 && z >= 0 && z < 16 ? x + 16 * z : -1;
}

PlayerActor* player_of(PlayState* play) { return m_player_of(play); }
int32_t player_unit(PlayState* play) {
    PlayerActor* p = player_of(play);
    return p != nullptr ? unit_index(p->actor.world.pos.x, p->actor.world.pos.z) : -1;
}

// Blocks the player's walk or a piece's step: a wall, 0xFE1C, a code of top nibble 4 or a solid
// live furniture.
bool blocked_unit(int32_t u) {
    if (u < 0) return true;
    const uint16_t code = item_at(0, u);
    if (code == 0xFFFE || code == 0xFE1C || (code >> 12) == 4) return true;
    if (const FurnitureSlot* s = live_slot(furniture_unit_map[0][u]))
        return !(furniture_record(s->furniture)->flags & kFurnitureNotSolid);
    return false;
}

// The slot's units out of the map and the item codes, and back.
void lift(FurnitureSlot* s) {
    // Call this while the slot still has the position and footprint it was marked with. Changes to
    // either come afterwards, and mark() then enters the new units.
    furniture_grid_write(s, false);
    furniture_unit_map_clear_slot(s);
}
// Works from the slot's current position and footprint, so both must already describe the units to
// be claimed.
void mark(FurnitureSlot* s) {
    int32_t units[4];
    const int32_t anchor = anchor_of(s);
    const int32_t n = anchor >= 0 ? furniture_footprint_units(s->footprint, anchor, units) : 0;
    for (int32_t i = 0; i < n; i++)
        if (units[i] >= 0 && units[i] < 256)
            furniture_unit_map[s->layer & 1][units[i]] = static_cast<uint8_t>(s->index);
    furniture_grid_write(s, true);
}

// The piece has to be lifted first. A two-unit piece moved one unit along its length overlaps its
// old place and would otherwise be stopped by its own entries.
bool fits(int32_t footprint, int32_t anchor) {
    if (anchor < 0) return false;
    int32_t units[4];
    const int32_t n = furniture_footprint_units(footprint, anchor, units);
    for (int32_t i = 0; i < n; i++) {
        const int32_t u = units[i];
        if (u < 0 || u >= 256 || furniture_unit_map[0][u] != kUnitFree || item_at(0, u) != 0) return false;
    }
    return true;
}

// ---- Carrying -------------------------------------------------------------------------------
room_item_service_table* room_items() { return service_table_pointers().room_item_service; }

int16_t upper_angle(int32_t u) {
    room_item_service_table* t = room_items();
    return t != nullptr && t->upper_angle != nullptr ? t->upper_angle(u & 15, u >> 4, 1) : 0;
}
void set_upper_angle(int32_t u, int16_t angle) {
    room_item_service_table* t = room_items();
    if (t != nullptr && t->set_upper_angle != nullptr) t->set_upper_angle(u & 15, u >> 4, 1, angle);
}

// A full turn is 65536, and a positive angle turns +z towards +x: (0, 0, 1) turned by 16384
// becomes (1, 0, 0).
Vec3f turn_xz(const Vec3f& v, int16_t angle) {
    const float a = static_cast<float>(angle) * (3.14159265f / 32768.0f);
    const float sn = std::sin(a), cs = std::cos(a);
    return {v.z * sn + v.x * cs, v.y, v.z * cs - v.x * sn};
}

// Takes what stands on layer 1 above the piece off the room and records it relative to the piece,
// one entry per footprint unit. From then until put_down() these things exist only in m->carried,
// so call it only once the move or turn is known to fit.
bool carry_set_up(FurnitureManager* m, FurnitureSlot* s) {
    // One carry runs at a time; -1 marks it as free, and put_down() sets that again.
    if (m->carry_slot != -1) return false;
    for (FurnitureCarried& c : m->carried) c = FurnitureCarried{0, {}, -1, 0, 0, {}};
    m->carry_slot = s->index;
    // Offsets are taken at this angle, so later turns are measured as the difference from it.
    m->carry_angle = s->angle;
    int32_t units[4];
    const int32_t anchor = anchor_of(s);
    const int32_t n = anchor >= 0 ? furniture_footprint_units(s->footprint, anchor, units) : 0;
    const float top = furniture_record(s->furniture)->top_height;
    for (int32_t i = 0; i < n && i < kFurnitureCarried; i++) {
        const int32_t u = units[i];
        const uint16_t code = item_at(1, u);
        if (code == 0 || code == kFurnitureCover) continue;
        FurnitureCarried& c = m->carried[i];
        FurnitureSlot* small = live_slot(furniture_unit_map[1][u]);
        if (furniture_is_code(code) && small != nullptr) {
            // The model offset is subtracted here and added back in furniture_carry_follow()
            // before the turn, so with no turn the small piece lands exactly where it stood.
            c.offset = {small->position.x - s->position.x - s->model_offset.x,
                        small->position.y - s->position.y - s->model_offset.y,
                        small->position.z - s->position.z - s->model_offset.z};
            c.slot = small->index;
            set_upper_angle(u, 0);
            lift(small);
        } else {
            // The angle must be read before the next call zeroes it; put_down() adds the table's
            // turn to it.
            c.angle = upper_angle(u);
            set_upper_angle(u, 0);
            // A plain item has no slot and so no position of its own. The centre of its unit at
            // the table's top height stands in for one: unit 18 gives x 100 and z 60.
            const float cx = 40.0f * (u & 15) + 20.0f, cz = 40.0f * (u >> 4) + 20.0f;
            c.offset = {cx - s->position.x - s->model_offset.x, top - s->model_offset.y,
                        cz - s->position.z - s->model_offset.z};
            c.item = code;
            set_item(1, u, 0);
        }
        c.active = 1;
    }
    return n > 0;
}

// Returns carried things to layer 1 at the units under their c.world points. Those points come
// from furniture_carry_follow(), which must run with the table's final position and angle just
// before this.
void put_down(FurnitureManager* m) {
    FurnitureSlot* table = live_slot(m->carry_slot);
    // The 16-bit difference stays right across the wrap: from -16384 to -32768 is -16384, a
    // quarter turn back. After a push or pull it is 0.
    const auto turn = static_cast<int16_t>(table != nullptr ? table->angle - m->carry_angle : 0);
    for (FurnitureCarried& c : m->carried) {
        if (!c.active) continue;
        const int32_t u = unit_index(c.world.x, c.world.z);
        if (c.slot >= 0) {
            FurnitureSlot* small = live_slot(c.slot);
            if (small != nullptr && u >= 0) {
                // Snapping to the unit centre removes the rounding left by the sine and cosine, so
                // a small piece does not drift over repeated turns.
                small->position.x = 40.0f * (u & 15) + 20.0f;
                small->position.z = 40.0f * (u >> 4) + 20.0f;
                small->angle_deg += static_cast<float>(turn) * (360.0f / 65536.0f);
                small->target_angle_deg = small->angle_deg;
                small->angle = furniture_angle_of_degrees(small->angle_deg);
                mark(small);
            }
        } else if (u >= 0) {
            set_item(1, u, c.item);
            set_upper_angle(u, static_cast<int16_t>(c.angle + turn));
        }
        c.active = 0;
    }
    m->carry_slot = -1;
}

// ---- Motion ---------------------------------------------------------------------------------
void motion_start(FurnitureManager* m, FurnitureSlot* s, bool push) {
    // Each angle turns +z onto the kStep direction of the same number: index 1 is -16384, which
    // takes +z to -x.
    static constexpr int16_t kAngle[4] = {-32768, -16384, 0, 16384};
    const FurnitureContact& c = m->contact_a;
    m->motion_angle = kAngle[furniture_normal_index(c.normal[0], c.normal[1]) & 3];
    m->motion_start = s->position;
    // The angle and start position are set even without a skeleton. In that case
    // furniture_motion_follow() finishes the move on its first call.
    if (m->motion.skeleton == nullptr) return;
    keyframe_set_animation_once(&m->motion, g_motion.base, nullptr);
    keyframe_play(&m->motion);
    if (push)
        keyframe_set_animation_once(&m->motion, g_motion.push, nullptr);
    else
        keyframe_set_animation(&m->motion, g_motion.pull, nullptr, 1.0f, 0.5f, -3.0f, 0);
    keyframe_play(&m->motion);
}

// Reads s->state, so try_move() sets the state before calling it. Furniture 1256 on the two listed
// floors sounds only when pushed from side 0 and is otherwise silent, without falling back to the
// scrape.
void move_sound(FurnitureManager* m, FurnitureSlot* s) {
    const int32_t side = m->contact_a.side;
    if (s->furniture == 1030) {
        if (s->state >= 1 && s->state <= 7) sound_source_se_start(side == 1 || side == 3 ? 125 : 126, &s->position);
        return;
    }
    if (s->furniture == 1256 && (field_floor_of_scene == 26 || field_floor_of_scene == 48)) {
        if (s->state >= 1 && s->state <= 4 && side == 0) sound_source_se_start(375, &s->position);
        return;
    }
    // The scrape of the room's floor kind, at the furniture.
    sound_se_start_by_kind(field_floor_of_scene, &s->position);
}

// A push (away from the player) or a pull (towards); false when refused.
bool try_move(FurnitureManager* m, PlayState* play, FurnitureSlot* s, bool push) {
    const FurnitureContact& c = m->contact_a;
    const int32_t d = c.dir;
    // The contact direction points from the piece to the player, so a pull follows it and a push
    // takes the opposite one. With d 0 a push goes in direction 2, which adds 40 to z.
    const int32_t dir = push ? (d + 2) % 4 : d;
    const Vec3f before = s->position;
    lift(s);
    const int32_t anchor = moved_unit(anchor_of(s), dir);
    // The fit is tested first because carry_set_up() already takes things off the table. On
    // refusal the position has not changed, so mark() restores the old units.
    bool ok = fits(s->footprint, anchor) && carry_set_up(m, s);
    if (!ok) {
        mark(s);
        return false;
    }
    m->interaction = push ? 2 : 3;
    s->state = push ? 1 : 5;
    s->move_dir = dir;
    s->move_target = {before.x + 40.0f * kStep[dir][0], before.y, before.z + 40.0f * kStep[dir][1]};
    // The position is put at the target only while mark() runs, so the destination is claimed
    // before the piece starts to slide. It then goes back, since the motion starts from the old
    // place.
    s->position = s->move_target;
    mark(s);
    s->position = before;
    motion_start(m, s, push);
    move_sound(m, s);
    house_mark_visit();
    if (PlayerActor* p = player_of(play))
        furniture_roach_release(m, play, furniture_roach_point(s, p->actor.world.pos, push));
    if (push) {
        // With the hold count back at 0, another push has to build it past 16 again.
        m->push_hold = 0;
        m->push_hold_step = 0.0f;
        m->push_repeat = 1;
    } else {
        m->pull_hold = 0;
        m->pull_hold_step = 0.0f;
        m->pull_repeat = 1;
    }
    return true;
}

// The player's walk back for a pull: the unit behind, and for a long piece held at its front or
// back the points beside the walk point; false when blocked.
bool pull_walk(FurnitureManager* m, PlayState* play, const FurnitureSlot* s) {
    PlayerActor* p = player_of(play);
    if (p == nullptr) return false;
    const int32_t d = m->contact_a.dir;
    const Vec3f at = p->actor.world.pos;
    Vec3f b = {at.x + 40.0f * kStep[d][0], at.y, at.z + 40.0f * kStep[d][1]};
    if (blocked_unit(unit_index(b.x, b.z))) return false;
    const bool long_piece = s->footprint != 4;
    if (long_piece && (m->contact_a.side == 0 || m->contact_a.side == 2)) {
        // These give the axis across the pull: for d 0 or 2 only px is non-zero, for d 1 or 3 only
        // pz. The sign does not matter because both sides are tested.
        const float px = static_cast<float>(kStep[d][1]), pz = static_cast<float>(kStep[d][0]);
        auto side_blocked = [&](float reach) {
            return blocked_unit(unit_index(b.x + px * reach, b.z + pz * reach)) ||
                   blocked_unit(unit_index(b.x - px * reach, b.z - pz * reach));
        };
        // A walk point too near a blocked neighbour is moved to its unit's centre. At b.x 75 a
        // reach of 18 enters unit 2 at 93, but 0.5 stays in unit 1, so b.x becomes 60 and its
        // reach is 42 to 78. A point within 0.5 of a blocked unit is refused.
        if (side_blocked(18.0f)) {
            if (side_blocked(0.5f)) return false;
            if (px != 0.0f)
                b.x = 40.0f * furniture_unit_of(b.x) + 20.0f;
            else
                b.z = 40.0f * furniture_unit_of(b.z) + 20.0f;
        }
    }
    m->walk_target_a = at;
    m->walk_target_b = b;
    return true;
}

// Fills out only when it returns true, so callers must not read their slot pointer after a false.
// State 0 means that no move or turn is running on the piece.
bool slot_ready(FurnitureManager* m, PlayState* play, FurnitureSlot** out) {
    const FurnitureContact& c = m->contact_a;
    FurnitureSlot* s = c.found ? live_slot(c.slot) : nullptr;
    if (s == nullptr || s->state != 0 || player_lib_in_furniture_move(play)) return false;
    *out = s;
    return true;
}

// Returns the same direction numbers as kStep, with stick up as 0. One axis must pass 0.8 by
// itself, so a full diagonal of about 0.7 on each axis gives -1 and starts nothing.
int32_t stick_direction(const PlayStick& st) {
    if (st.strength < 0.8f) return -1;
    if (st.y > 0.8f) return 0;
    if (st.x < -0.8f) return 1;
    if (st.y < -0.8f) return 2;
    if (st.x > 0.8f) return 3;
    return -1;
}

void try_push(FurnitureManager* m, PlayState* play) {
    FurnitureSlot* s;
    if (m->interaction != 7 || m->push_hold <= 16 || !slot_ready(m, play, &s)) return;
    if (stick_direction(play->stick) != (m->contact_a.dir + 2) % 4) return;
    if (!try_move(m, play, s, true)) furniture_refuse(m, play, &m->push_done);
}

void try_pull(FurnitureManager* m, PlayState* play) {
    FurnitureSlot* s;
    if (m->interaction != 8 || m->pull_hold <= 16 || !slot_ready(m, play, &s)) return;
    if (stick_direction(play->stick) != m->contact_a.dir) return;
    // The walk is checked before try_move(), which once it succeeds has claimed units and lifted
    // the carried things.
    if (!pull_walk(m, play, s) || !try_move(m, play, s, false)) furniture_refuse(m, play, &m->pull_done);
}

// ---- Turning --------------------------------------------------------------------------------
struct AnchorChange {
    int8_t footprint; // -1 none
    int8_t dx, dz;    // the anchor's shift in units
};
// By footprint x 4 + contact direction, then the half held (along below 0.5, at least 0.5).
constexpr AnchorChange kAnchorChange[16][2] = {
    {{2, 0, -1}, {2, 0, -1}}, {{0, 0, 0}, {2, 0, -1}},  {{0, 0, 0}, {0, 0, 0}},  {{2, 0, -1}, {0, 0, 0}},
    {{3, -1, 0}, {1, 0, 0}},  {{3, -1, 0}, {3, -1, 0}}, {{1, 0, 0}, {3, -1, 0}}, {{1, 0, 0}, {1, 0, 0}},
    {{2, 0, 0}, {2, 0, 0}},   {{0, 0, 1}, {2, 0, 0}},   {{0, 0, 1}, {0, 0, 1}},  {{2, 0, 0}, {0, 0, 1}},
    {{3, 0, 0}, {1, 1, 0}},   {{3, 0, 0}, {3, 0, 0}},   {{1, 1, 0}, {3, 0, 0}},  {{1, 1, 0}, {1, 1, 0}},
};
// The two units a turn sweeps from the anchor, by footprint, for +90 (state 8) and -90 (state 10).
constexpr int8_t kSwept[4][2][2][2] = {
    {{{-1, -1}, {-1, 0}}, {{1, -1}, {1, 0}}},
    {{{-1, 1}, {0, 1}}, {{-1, -1}, {0, -1}}},
    {{{1, 0}, {1, 1}}, {{-1, 0}, {-1, 1}}},
    {{{0, -1}, {1, -1}}, {{0, 1}, {1, 1}}},
};

// Looks at the four side neighbours of u, not the diagonals, and leaves out the turning piece
// itself.
bool tall_beside(const FurnitureSlot* s, int32_t u) {
    for (int32_t dir = 0; dir < 4; dir++) {
        const int32_t v = moved_unit(u, dir);
        const FurnitureSlot* other = v >= 0 ? live_slot(furniture_unit_map[0][v]) : nullptr;
        if (other != nullptr && other != s && furniture_record(other->furniture)->tall) return true;
    }
    return false;
}

// Expects the piece to be lifted and already re-anchored, since the swept units are counted from
// the current anchor and footprint. The player's own unit counts as taken.
bool sweep_free(PlayState* play, const FurnitureSlot* s, bool plus) {
    const int32_t anchor = anchor_of(s);
    if (anchor < 0 || s->footprint > 3) return false;
    const int32_t own = player_unit(play);
    for (const auto& step : kSwept[s->footprint][plus ? 0 : 1]) {
        const int32_t x = (anchor & 15) + step[0], z = (anchor >> 4) + step[1];
        if (x < 0 || x > 15 || z < 0 || z > 15) return false;
        const int32_t u = x + 16 * z;
        if (furniture_unit_map[0][u] != kUnitFree || item_at(0, u) != 0 || u == own || tall_beside(s, u)) return false;
    }
    return true;
}

void start_turn(FurnitureManager* m, PlayState* play, FurnitureSlot* s, bool plus) {
    s->state = plus ? 8 : 10;
    m->interaction = 4;
    s->target_angle_deg = s->angle_deg + (plus ? 90.0f : -90.0f);
    // Adding 3 and masking steps back by one without going negative: footprint 0 becomes 3 for a
    // -90 turn. This comes before mark() so that the landing units are claimed at the start of the
    // turn.
    if (s->footprint <= 3) s->footprint = static_cast<uint8_t>((s->footprint + (plus ? 1 : 3)) & 3);
    mark(s);
    if (field_current != nullptr && (field_current_id() >> 12) == 6) sound_source_se_start(1050, &s->position);
    house_mark_visit();
    PlayerActor* p = player_of(play);
    if (s->size_kind == 3 && p != nullptr)
        furniture_roach_release(m, play, furniture_roach_point(s, p->actor.world.pos, false));
}

void try_turn(FurnitureManager* m, PlayState* play) {
    const FurnitureContact& c = m->contact_a;
    FurnitureSlot* s = c.found ? live_slot(c.slot) : nullptr;
    if (m->interaction != 6 || !m->stick_released || s == nullptr || c.part != 2 || s->state != 0) return;
    // The stick must point across the contact direction. For d 0, stick direction 1 turns by +90
    // and direction 3 by -90, while 0 and 2 are left to pulling and pushing.
    static constexpr int8_t kPlus[4] = {1, 2, 3, 0}, kMinus[4] = {3, 0, 1, 2};
    const int32_t stick = stick_direction(play->stick);
    const int32_t d = c.dir & 3;
    if (stick != kPlus[d] && stick != kMinus[d]) return;
    const bool plus = stick == kPlus[d];
    // Used up even when the turn is refused, so the stick has to be released again before another
    // attempt.
    m->stick_released = 0;
    s->turn_wait = 3;
    s->turn_timer = 0.0f;
    // Footprints above 3 keep their units through a turn, so there is no sweep to test and no
    // pivot to choose.
    if (s->footprint > 3) {
        lift(s);
        if (carry_set_up(m, s)) {
            start_turn(m, play, s, plus);
        } else {
            mark(s);
            furniture_refuse(m, play, nullptr);
        }
        return;
    }
    const Vec3f position = s->position, offset = s->model_offset;
    const uint8_t footprint = s->footprint;
    // The old position, offset and footprint are saved above because the pivot is changed before
    // the sweep is tested. A refusal has to put all three back before mark(), or the piece would
    // claim the wrong units.
    lift(s);
    const AnchorChange& change = kAnchorChange[footprint * 4 + d][c.along < 0.5f ? 0 : 1];
    if (change.footprint != footprint) {
        s->footprint = static_cast<uint8_t>(change.footprint);
        s->position.x += 40.0f * change.dx;
        s->position.z += 40.0f * change.dz;
        // Changing ends shifts the position by one unit, and the model offset switches between 0
        // and -40 along with it.
        s->model_offset.x = s->model_offset.x == 0.0f ? -40.0f : 0.0f;
    }
    if (sweep_free(play, s, plus) && carry_set_up(m, s)) {
        start_turn(m, play, s, plus);
        return;
    }
    s->position = position;
    s->model_offset = offset;
    s->footprint = footprint;
    mark(s);
    furniture_refuse(m, play, nullptr);
}

// Ends a push or pull. The state is read before it is cleared, and the piece gets its exact target
// before the carried things follow and are put down, because their final units depend on it.
void finish_move(FurnitureManager* m, FurnitureSlot* s) {
    // The player now stands at the moved edge: the next push starts from there, not from where
    // the hold began.
    if (s->state == 7) {
        m->grip_position = m->walk_target_b;
    } else {
        m->grip_position.x += 40.0f * kStep[s->move_dir & 3][0];
        m->grip_position.z += 40.0f * kStep[s->move_dir & 3][1];
    }
    s->position = s->move_target;
    s->state = 0;
    // furniture_motion_follow() set the speed to 0 at the end of the animation.
    m->motion.frame.speed = 0.5f;
    furniture_carry_follow(m, s);
    put_down(m);
    // Back to the plain hold, the only interaction from which try_turn() acts.
    m->interaction = 6;
}

} // namespace

void furniture_motion_install(const Skeleton* skeleton, const KeyAnimation* base, const KeyAnimation* push,
                              const KeyAnimation* pull) {
    g_motion = {skeleton, base, push, pull};
}

// When data is missing or the skeleton has too many joints for the manager's arrays, the motion
// keeps a null skeleton. Moves still work then, but the piece goes to its target without sliding.
void furniture_motion_ct(FurnitureManager* m) {
    m->motion = SkeletonAnime{};
    if (g_motion.skeleton == nullptr || g_motion.base == nullptr || g_motion.push == nullptr ||
        g_motion.pull == nullptr || g_motion.skeleton->joint_count >= kFurnitureJoints)
        return;
    keyframe_skeleton_ct(&m->motion, g_motion.skeleton, g_motion.base, m->motion_joints, m->motion_morph);
}

// The three need interaction 7, 8 and 6 in turn. A push or pull that starts changes the
// interaction to 2 or 3, so the later calls do nothing in the same pass.
void furniture_try_moves(FurnitureManager* m, PlayState* play) {
    try_push(m, play);
    try_pull(m, play);
    try_turn(m, play);
}

void furniture_motion_follow(FurnitureManager* m, FurnitureSlot* s) {
    if (m->motion.skeleton == nullptr) {
        finish_move(m, s);
        return;
    }
    // Read before playing, so that the end is handled in two calls: the first stops the animation
    // on its last pose, and a later one that again reports the end finishes the move.
    const bool stopped = m->motion.frame.speed == 0.0f;
    const bool end = keyframe_play(&m->motion) != 0;
    const RotAngles& root = m->motion_joints[0];
    // The root joint is in hundredths of a world unit, so a root z of 4000 moves the piece 40, one
    // grid unit. The offset is added to the start position each time, not to the last one, so
    // errors do not build up.
    const Vec3f moved = turn_xz({root.x * 0.01f, 0.0f, root.z * 0.01f}, m->motion_angle);
    s->position.x = m->motion_start.x + moved.x;
    s->position.z = m->motion_start.z + moved.z;
    if (!end) return;
    if (stopped)
        finish_move(m, s);
    else
        m->motion.frame.speed = 0.0f;
}

bool furniture_motion_past_middle(const FurnitureManager* m) {
    const FrameControl& f = m->motion.frame;
    return m->motion.skeleton != nullptr && f.current >= (f.start + f.end) * 0.5f;
}

// One step of a turn, following a quarter-circle speed curve. With factor 1 it moves 5.6 degrees
// when 90 remain, about 4.85 at 45 and about 2.6 at 10.
void furniture_turn_step(FurnitureManager* m, FurnitureSlot* s, float factor) {
    const float r = std::fabs(s->angle_deg - s->target_angle_deg);
    const float q = (r - 90.0f) / 90.0f;
    const float root = 1.0f - q * q > 0.0f ? std::sqrt(1.0f - q * q) : 0.0f;
    const float step = root < 0.008f ? 0.0f : 5.6f * root * factor;
    // The extra degree ends the slow tail: with 2 degrees left the step is about 1.2, and 2.2
    // covers the rest, so the angle is set exactly to the target.
    if (step + 1.0f >= r) {
        s->angle_deg = s->target_angle_deg;
        s->state = 0;
        if (m->interaction == 4) m->interaction = 6;
        // Must be updated before the two calls below, which take the carried things' turn from
        // s->angle and not from the degrees.
        s->angle = furniture_angle_of_degrees(s->angle_deg);
        furniture_carry_follow(m, s);
        put_down(m);
        return;
    }
    s->angle_deg += s->target_angle_deg > s->angle_deg ? step : -step;
}

// Does nothing unless s is the piece being carried on. It moves the carried things but leaves a
// small piece's own angle alone until put_down(); meanwhile furniture_carried_turn() gives the
// extra turn.
void furniture_carry_follow(FurnitureManager* m, FurnitureSlot* s) {
    if (m->carry_slot != s->index) return;
    const auto turn = static_cast<int16_t>(s->angle - m->carry_angle);
    for (FurnitureCarried& c : m->carried) {
        if (!c.active) continue;
        const Vec3f local = {s->model_offset.x + c.offset.x, s->model_offset.y + c.offset.y,
                             s->model_offset.z + c.offset.z};
        const Vec3f t = turn_xz(local, turn);
        c.world = {s->position.x + t.x, s->position.y + t.y, s->position.z + t.z};
        if (FurnitureSlot* small = c.slot >= 0 ? live_slot(c.slot) : nullptr) small->position = c.world;
    }
}

FurnitureSlot* furniture_carrier(FurnitureSlot* slot, FurnitureManager* m) {
    if (m == nullptr || slot == nullptr || m->carry_slot < 0) return nullptr;
    for (const FurnitureCarried& c : m->carried)
        if (c.active && c.slot == slot->index) return live_slot(m->carry_slot);
    return nullptr;
}

// The turn made so far since the carry began, as an unsigned 16-bit angle: a quarter turn back
// reads as 49152. It is 0 for a piece that is not being carried.
uint16_t furniture_carried_turn(FurnitureSlot* slot, FurnitureManager* m) {
    FurnitureSlot* table = furniture_carrier(slot, m);
    return table != nullptr ? static_cast<uint16_t>(table->angle - m->carry_angle) : 0;
}

namespace {

FileModels<MotionData> furniture_motion;

// Null clears all four pointers, and furniture_motion_ct() then sets up no skeleton.
void install_motion(const MotionData* given) {
    if (given != nullptr)
        furniture_motion_install(given->skeleton, given->base, given->push, given->pull);
    else
        furniture_motion_install(nullptr, nullptr, nullptr, nullptr);
}

void furniture_motion_loaded() { file_models_loaded(furniture_motion, g_motion, &install_motion); }

} // namespace

void furniture_motion_data_tables(void) {
    // The references are listed in the order of MotionData's fields: skeleton, base, push, pull.
    // Change both together, since three of them share a type and a swap would not show as a type
    // error.
    data_type<MotionData>("FurnitureMotion", "ref:Skeleton ref:KeyAnimation ref:KeyAnimation ref:KeyAnimation");
    data_table("furniture_motion", "FurnitureMotion", furniture_motion.file, &furniture_motion_loaded);
}
