// The player's hands-on work with furniture: the edge the player stands at, taking hold, using
// (switches, disc players, storage, the table's window), arming a push or a pull, leaning and
// stepping onto furniture.
#include <cmath>
#include <cstdlib>

#include "actor/furniture/furniture_manager.h"
#include "actor/furniture/furniture_procs.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_environment.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/menu_runtime.h"
#include "game/play.h"

namespace {

constexpr uint16_t kButtonA = 0x8000, kButtonB = 0x4000;
// Keeps the hold counters well below the int16_t limit of 32767 however long the stick is held.
constexpr int16_t kHoldCap = 20000;
constexpr uint16_t kFirstDisc = 0x2A00, kLastDisc = 0x2A36;
constexpr float kDegree = 3.14159265f / 180.0f;

bool settling_or_gone(const FurnitureSlot* s) { return s->state >= 12 && s->state <= 15; }
// Side 2 is the edge whose outward direction equals the furniture's own angle, see side_of.
bool front(const FurnitureContact& c) { return c.side == 2; }

// Turns an index into a slot, or null when it is out of range or the slot isn't in use. Contacts
// store bare indices, so they go through here again before use, as the piece may have gone since.
FurnitureSlot* live_slot(int32_t index) {
    if (index < 0 || index >= furniture_slot_count || !furniture_slot_live[index]) return nullptr;
    return &furniture_slots[index];
}

// Takes any unit; map entries that name no live slot come back as null through live_slot.
FurnitureSlot* live_slot_at(int32_t layer, int32_t u) {
    if (u < 0 || u >= 256) return nullptr;
    return live_slot(furniture_unit_map[layer & 1][u]);
}

// Gives 0, the empty code, for a unit outside the room or a layer that isn't there, so callers
// need no range check.
uint16_t item_at(int32_t layer, int32_t u) {
    const uint16_t* items = field_room_layer(0, 0, layer);
    return items != nullptr && u >= 0 && u < 256 ? items[u] : 0;
}

int32_t unit_index(float x, float z) {
    const int32_t ux = furniture_unit_of(x), uz = furniture_unit_of(z);
    return ux >= 0 && ux < 16 && uz >= 0 && uz < 16 ? ux + 16 * uz : -1;
}

// The unit that furniture_footprint_units counts from. Footprint 5 has its position on the corner
// between units, so 20 is taken off both axes first: 80 becomes 60, which lies inside unit 1.
int32_t anchor_of(const FurnitureSlot* s) {
    const float back = s->footprint == 5 ? 20.0f : 0.0f;
    return unit_index(s->position.x - back, s->position.z - back);
}

// The angle between an edge normal and the reverse of the player's facing, in degrees.
float facing_angle_to(float nx, float nz, int16_t facing) {
    // 0 means the player looks straight at the edge: normal (0, 1) with facing -32768 gives a dot
    // product of 1. The clamp is needed because rounding can push the product just past 1, where
    // acos returns NaN.
    const float a = static_cast<float>(facing) * (3.14159265f / 32768.0f);
    const float rx = -std::sin(a), rz = -std::cos(a);
    float dot = nx * rx + nz * rz;
    dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
    return std::acos(dot) / kDegree;
}

// Numbers the outward normal in the order of stick_direction: 0 is -z, 1 is -x, 2 is +z, 3 is +x.
// furniture_normal_index numbers the same normals differently, so the two must not be mixed.
int32_t dir_of_normal(float nx, float nz) {
    if (nx > 0.707f) return 3;
    if (nx <= -0.707f) return 1;
    if (nz > 0.707f) return 2;
    return 0;
}

// Turns a room direction into a side of the piece by subtracting the piece's angle with 16-bit
// wrap-around. Direction 3 (16384) on a piece turned by 16384 leaves 0, which is side 2, the
// front. A few angle units of slack absorb rounding, and angles between quarters fall back to side
// 0.
int32_t side_of(int32_t dir, int16_t angle) {
    static constexpr int32_t kDirAngle[4] = {-32768, -16384, 0, 16384};
    const auto c = static_cast<int16_t>(kDirAngle[dir & 3] - angle);
    auto off = [&](int32_t v) { return std::abs(static_cast<int16_t>(c - v)); };
    if (off(-32768) <= 4) return 0;
    if (off(-16384) < 5) return 1;
    if (off(0) < 5) return 2;
    if (off(16384) < 5) return 3;
    return 0;
}

// The first of the slot's edges the player stands at, filled into the contact.
bool test_slot(FurnitureContact* c, const FurnitureSlot* s, const Vec3f& p, int16_t facing) {
    // An edge counts when the player's foot point on it lies between its ends, the distance to its
    // line is below 20.5 and the player faces it within 60 degrees. The order of the edges decides
    // when two would fit, as at a corner.
    for (const FurnitureEdge& e : s->edges) {
        const float dx = e.end.x - e.start.x, dz = e.end.z - e.start.z;
        const float len2 = dx * dx + dz * dz;
        // An edge without length would divide by zero below.
        if (len2 <= 0.0f) continue;
        const float px = p.x - e.start.x, pz = p.z - e.start.z;
        const float t = (px * dx + pz * dz) / len2;
        if (t < 0.0f || t > 1.0f) continue;
        if (std::fabs(px * dz - pz * dx) / std::sqrt(len2) >= 20.5f) continue;
        if (facing_angle_to(e.nx, e.nz, facing) >= 60.0f) continue;
        const float fx = e.start.x + t * dx, fz = e.start.z + t * dz;
        c->found = 1;
        c->slot = s->index;
        c->along = std::fabs(dx) > 1e-4f ? (fx - e.start.x) / dx : (fz - e.start.z) / dz;
        // With an end_fraction of 0.25, along 0.1 gives part 1, 0.9 gives part 0 and 0.5 gives
        // part 2, the middle. Grabbing, pushing, pulling and leaning all ask for part 2.
        c->part = c->along < e.end_fraction ? 1 : (c->along > 1.0f - e.end_fraction ? 0 : 2);
        c->dir = dir_of_normal(e.nx, e.nz);
        // Points into the slot's edge rather than copying it; readers use normal[0] as nx and
        // normal[1] as nz, so those two fields must stay next to each other.
        c->normal = &e.nx;
        c->start[0] = e.start.x;
        c->start[1] = e.start.z;
        c->end[0] = e.end.x;
        c->end[1] = e.end.z;
        c->side = side_of(c->dir, s->angle);
        return true;
    }
    return false;
}

// Three passes over one layer: contact kind 0, then bits 0x07, then bits 0x18; later hits win.
void search_layer(FurnitureContact* c, int32_t layer, const Vec3f& p, int16_t facing) {
    // The result of test_slot is ignored on purpose: a hit overwrites the one before, so within a
    // pass the highest slot index wins, and a step-on piece beats the others.
    for (int32_t pass = 0; pass < 3; pass++)
        for (int32_t i = 0; i < furniture_slot_count; i++) {
            const FurnitureSlot* s = live_slot(i);
            if (s == nullptr || s->layer != layer) continue;
            const uint8_t kind = furniture_record(s->furniture)->contact_kind;
            const bool match = pass == 0 ? kind == 0 : (pass == 1 ? (kind & 0x07) != 0 : (kind & 0x18) != 0);
            if (!match || s->collider.position == nullptr || s->player_distance > 100.0f) continue;
            test_slot(c, s, p, facing);
        }
}

// The stick direction 0 up, 1 left, 2 down, 3 right; -1 for none.
int32_t stick_direction(const PlayStick& st) {
    // Both the total strength and one axis have to pass 0.8, so a clean diagonal of about 0.71 on
    // each axis gives -1. The vertical axis is asked first.
    if (st.strength < 0.8f) return -1;
    if (st.y > 0.8f) return 0;
    if (st.x < -0.8f) return 1;
    if (st.y < -0.8f) return 2;
    if (st.x > 0.8f) return 3;
    return -1;
}

// Wider than stick_direction: a cosine of 0.8 accepts about 37 degrees to either side of direction
// d, so a slightly slanted pull still counts.
bool in_pull_cone(const PlayStick& st, int32_t d) {
    static constexpr float kVector[4][2] = {{0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}, {1.0f, 0.0f}};
    const float len = std::sqrt(st.x * st.x + st.y * st.y);
    if (st.strength < 0.8f || len <= 0.0f) return false;
    return (st.x * kVector[d & 3][0] + st.y * kVector[d & 3][1]) / len >= 0.8f;
}

bool stick_released(const PlayStick& st) { return st.strength < 0.1f; }

void clear_holds(FurnitureManager* m) {
    m->pull_hold = m->push_hold = 0;
    m->pull_hold_step = m->push_hold_step = 0.0f;
}

// Both units beside a storage furniture on the player's side are free of furniture.
bool beside_free(const FurnitureSlot* s, int32_t dir) {
    // Index offsets for one unit in direction dir: for dir 2, unit 35 looks at unit 51, one row
    // further along z.
    static constexpr int32_t kStep[4] = {-16, -1, 16, 1};
    int32_t units[4];
    const int32_t anchor = anchor_of(s);
    if (anchor < 0) return false;
    const int32_t n = furniture_footprint_units(s->footprint, anchor, units);
    for (int32_t i = 0; i < n && i < 2; i++) {
        const int32_t u = units[i] + kStep[dir & 3];
        const uint16_t code = item_at(0, u);
        if (furniture_is_code(code) || code == kFurnitureCover) return false;
    }
    return true;
}

// Hands the piece over to its use: next_talk_state names what follows, and using_furniture makes
// furniture_player_interaction stop early from the next frame on. The pull hold is dropped so that
// it can't carry on afterwards.
void use_start(FurnitureManager* m, FurnitureSlot* s, int16_t talk) {
    s->use_state = 1;
    m->use_frames = 0;
    m->next_talk_state = talk;
    m->using_furniture = 1;
    m->use_slot = static_cast<int16_t>(s->index);
    m->pull_hold = 0;
    m->pull_hold_step = 0.0f;
}

// Storage isn't opened on the spot. use_armed outlasts the frame in which A is released, button_a
// restores interaction 8 from it in the next frame, and use_step then does the opening.
void arm_use(FurnitureManager* m) {
    m->interaction = 8;
    m->use_armed = 1;
}

bool own_house() { return common_data.rt.place_kind == 1; }

// The table's window: an item 0x2B00-0x2B0F on one of the table's units near the player.
bool table_window(FurnitureManager* m, PlayState* play, const FurnitureSlot* s, const Vec3f& p) {
    // Applies to lower-layer pieces with top kind 1, in the listed scenes, in a field whose id has
    // 6 as its top digit. The low two bits of that id lead to the house owner that the menu
    // request needs.
    if (furniture_top_kind(s->furniture) != 1 || s->layer != 0) return false;
    if (!((m->scene >= 20 && m->scene <= 22) || (m->scene >= 40 && m->scene <= 45))) return false;
    int32_t units[4];
    const int32_t anchor = anchor_of(s);
    if (anchor < 0) return false;
    const int32_t n = furniture_footprint_units(s->footprint, anchor, units);
    bool near = false;
    for (int32_t i = 0; i < n; i++) {
        const uint16_t item = item_at(1, units[i]);
        if (item < 0x2B00 || item > 0x2B0F) continue;
        const float cx = 40.0f * (units[i] & 15) + 20.0f, cz = 40.0f * (units[i] >> 4) + 20.0f;
        // One axis in line is enough, because the player stands beside the table and so can't be
        // close on both. Unit 35 is column 3, row 2, with its centre at (140, 100): a player at x
        // 130 matches at any z.
        if (std::fabs(cx - p.x) <= 12.0f || std::fabs(cz - p.z) <= 12.0f) near = true;
    }
    if (!near || field_current == nullptr || (field_current_id() >> 12) != 6) return false;
    const int32_t owner = house_find_owner(field_current_id() & 3);
    if (owner < 0) return false;
    m->interaction = 0;
    if (play != nullptr) submenu_set_request(&play->submenu, 28, owner, 0, nullptr, 0);
    return true;
}

// One contact's short-press use; true when it acted.
bool use_contact(FurnitureManager* m, PlayState* play, const FurnitureContact& c, const Vec3f& p) {
    // The checks run from special to general: the table's window, three furniture numbers with
    // talk states of their own, then the flags in a fixed order. A piece with several flags
    // follows the first branch that fits. False tells button_a that the next contact may be tried.
    if (!c.found) return false;
    FurnitureSlot* s = live_slot(c.slot);
    if (s == nullptr) return false;
    const FurnitureRecord* r = furniture_record(s->furniture);
    const uint16_t flags = r->flags;
    if (table_window(m, play, s, p)) return true;
    switch (s->furniture) {
    case 1184:
        if (!furniture_use(m, s)) return false;
        m->next_talk_state = 56;
        return true;
    case 1041:
        if (!furniture_use(m, s)) return false;
        m->next_talk_state = 54;
        sound_source_se_start(358, &s->position);
        return true;
    case 1045:
        if (!furniture_use(m, s)) return false;
        m->next_talk_state = 55;
        return true;
    default: break;
    }
    if (flags & kFurnitureMusicMaker) {
        if (!front(c) || !furniture_use(m, s)) return false;
        m->interaction = 0;
        return true;
    }
    if (flags & kFurnitureDiscPlayer) {
        // In the own house this always leads to talk state 23. Elsewhere, a player that is off and
        // holds something is switched on directly, and any other indoor case goes to the talk;
        // outdoors nothing happens.
        if (!front(c) || s->use_state != 0) return false;
        if (own_house()) {
            use_start(m, s, 23);
            m->use_cooldown = 14;
            return true;
        }
        if (m->outdoor) return false;
        if (!s->switch_on && s->stored_items[0] != 0) {
            if (!furniture_use(m, s)) return false;
            m->interaction = 0;
            return true;
        }
        use_start(m, s, 23);
        m->use_cooldown = 14;
        return true;
    }
    if (flags & (kFurnitureToggle | kFurnitureToggleB)) {
        if (!furniture_use(m, s)) return false;
        m->use_cooldown = 14;
        return true;
    }
    if (flags & (kFurnitureStorageB | kFurnitureStorageC)) {
        if (!front(c) || s->use_state != 0) return false;
        arm_use(m);
        return true;
    }
    // Pieces without a storage flag end up here and are simply switched; what remains below is
    // storage A.
    if (!(flags & kFurnitureStorageA)) {
        if (s->furniture == 1014 && !front(c)) return false;
        if (!furniture_use(m, s)) return false;
        m->interaction = 0;
        // furniture_use has already flipped the switch, so switch_on is the new state: 22 for on,
        // 23 for off.
        if (flags & kFurnitureToggleSound) sound_source_se_start(s->switch_on ? 22 : 23, &s->position);
        return true;
    }
    // Storage A also needs free units in front of it, unless its size kind is 4. use_step asks
    // again, because the room may change before the use begins.
    if (!front(c) || s->use_state != 0 || !(s->size_kind == 4 || beside_free(s, c.dir))) return false;
    arm_use(m);
    return true;
}

// Handles A in three cases: pressed, held and up. Pressing takes hold of the piece, holding counts
// use_cooldown up to 14, and letting go before 14 counts as a short press that uses the piece
// instead of moving it.
void button_a(FurnitureManager* m, PlayState* play, const Vec3f& p) {
    if (m->talk_busy) return;
    // The release below sets interaction back to 0 even when arm_use has just set 8, so the armed
    // use is brought back here one frame later.
    if (m->use_armed) {
        m->interaction = 8;
        return;
    }
    if (m->using_furniture || m->talk_state != 0) return;
    const GamePad& pad = play->state.pads[0];
    const bool b_down = (pad.now.buttons & kButtonB) != 0;
    if ((pad.on.buttons & kButtonA) && !b_down) {
        const FurnitureContact& c = m->contact_a;
        FurnitureSlot* s = c.found ? live_slot(c.slot) : nullptr;
        // Taking hold needs the middle of an edge, no other interaction running and a piece that
        // isn't in states 12 to 15.
        if (s != nullptr && c.part == 2 && m->interaction == 0 && !settling_or_gone(s)) {
            const Vec3f grip = furniture_grip_point(c, p, 1);
            m->grip_position = grip;
            if (player_lib_request_grab_furniture(play, c.slot, furniture_normal_index(c.normal[0], c.normal[1]),
                                                  &grip)) {
                // Set only when the player accepts the request: 1 is the walk to the grip point,
                // which furniture_grip_walk_end turns into 6, holding.
                m->interaction = 1;
                m->use_cooldown = 0;
                m->cooldown_step = 0.0f;
            }
        }
    } else if ((pad.now.buttons & kButtonA) && !b_down) {
        if (m->interaction == 1 || m->interaction == 6) {
            m->use_cooldown =
                static_cast<int16_t>(m->use_cooldown + graph_frame_steps(&play->state, &m->cooldown_step));
            if (m->use_cooldown > 14) m->use_cooldown = 14;
        }
    } else if (!(pad.now.buttons & kButtonA)) {
        m->cooldown_step = 0.0f;
        // With nothing held the counter is parked at 14, so a later release can't pass for a short
        // press. Otherwise the piece on the upper layer is tried first and the one below it only
        // if the upper one did not act.
        if (m->interaction != 1 && m->interaction != 6)
            m->use_cooldown = 14;
        else if (m->use_cooldown < 14 && !use_contact(m, play, m->contact_b, p))
            use_contact(m, play, m->contact_a, p);
        // Letting go of A lets go of the piece, also while the stick arms a push or a pull.
        if (m->interaction == 1 || m->interaction == 6 || m->interaction == 7 || m->interaction == 8)
            m->interaction = 0;
        // A finished or refused pull goes back to plain holding for the moment; the next pass
        // through this branch with A still up then lets go completely. The push below works the
        // same way.
        if (m->pull_done) {
            m->interaction = 6;
            m->pull_done = 0;
        }
        if (m->push_done) {
            m->interaction = 6;
            m->push_done = 0;
        }
    }
    // Without a hold, no count may survive into the next grab.
    if (m->interaction == 0) {
        clear_holds(m);
        m->pull_repeat = m->push_repeat = 0;
    }
}

// Lets arm serve both directions: the pointers go to the manager's pull or push fields, and armed
// is the interaction value of that direction, 8 for pull and 7 for push.
struct ArmSide {
    int16_t* done;
    int16_t* repeat;
    int16_t* hold;
    float* step;
    uint16_t armed;
};

// Moves between holding (6) and armed while the stick points the right way, and counts the steps
// held. The done flag stops the count: it stays set until the stick leaves the direction, so a
// pull or push has to be started afresh after a refusal.
void arm(FurnitureManager* m, PlayState* play, const ArmSide& a, bool in_direction) {
    if (*a.done) {
        if (in_direction) {
            m->interaction = a.armed;
        } else {
            m->interaction = 6;
            *a.done = 0;
            *a.hold = 0;
            *a.step = 0.0f;
        }
    } else if (m->contact_a.found && m->contact_a.part == 2 && live_slot(m->contact_a.slot) != nullptr) {
        if (in_direction) {
            if (m->interaction == 6 && *a.repeat) {
                *a.hold = 0;
                m->interaction = a.armed;
            }
            if (*a.hold == 0 && m->interaction == 6) m->interaction = a.armed;
            if (m->interaction == a.armed) {
                // Summed in 32 bits and capped before it is narrowed, so the int16_t counter can't
                // wrap to a negative value.
                const int32_t n = *a.hold + graph_frame_steps(&play->state, a.step);
                *a.hold = static_cast<int16_t>(n > kHoldCap ? kHoldCap : n);
            }
        } else if (m->interaction == 6) {
            *a.repeat = 0;
        } else if (m->interaction == a.armed) {
            m->interaction = 6;
            *a.hold = 0;
            *a.step = 0.0f;
            *a.repeat = 0;
        }
    }
    // Interactions 1 to 4 drop the count, so it starts from 0 when the player is back to holding.
    if (m->interaction >= 1 && m->interaction <= 4) {
        *a.hold = 0;
        *a.step = 0.0f;
    }
}

// contact_a.dir points from the piece to the player, so the stick along it pulls and the stick
// against it pushes. With dir 2 the player pulls with stick down and pushes with stick up, (2 + 2)
// % 4 = 0. Both share m->interaction; once the pull has set 8, the push no longer finds 6 and
// can't arm as well.
void arm_pull_and_push(FurnitureManager* m, PlayState* play) {
    if (m->pull_hold > kHoldCap) m->pull_hold = kHoldCap;
    if (m->push_hold > kHoldCap) m->push_hold = kHoldCap;
    const int32_t d = m->contact_a.dir;
    arm(m, play, {&m->pull_done, &m->pull_repeat, &m->pull_hold, &m->pull_hold_step, 8}, in_pull_cone(play->stick, d));
    arm(m, play, {&m->push_done, &m->push_repeat, &m->push_hold, &m->push_hold_step, 7},
        stick_direction(play->stick) == (d + 2) % 4);
}

// The use of an armed storage furniture; true while the player is busy with it.
bool use_step(FurnitureManager* m, PlayState* play) {
    // Starts the use that arm_use prepared, provided the player still stands at the middle of an
    // edge and no player event is running.
    const FurnitureContact& c = m->contact_a;
    if (m->use_armed && m->interaction == 8 && !m->using_furniture && c.found && c.part == 2 &&
        !player_lib_event_flag()) {
        FurnitureSlot* s = live_slot(c.slot);
        if (s == nullptr) return m->using_furniture != 0;
        const uint16_t flags = furniture_record(s->furniture)->flags;
        if (front(c) && (flags & (kFurnitureStorageA | kFurnitureStorageB | kFurnitureStorageC)) && s->use_state != 0)
            return m->using_furniture != 0;
        if (front(c) && (flags & (kFurnitureStorageB | kFurnitureStorageC))) {
            use_start(m, s, 1);
            m->use_armed = 0;
            return true;
        }
        if (front(c) && (flags & kFurnitureStorageA)) {
            m->use_armed = 0;
            if (s->size_kind == 4 || beside_free(s, c.dir)) {
                use_start(m, s, 1);
                return true;
            }
            // The units in front are no longer free, so the player gets the refusal instead of the
            // opened storage.
            furniture_refuse(m, play, &m->pull_done);
            return m->using_furniture != 0;
        }
        m->interaction = 6;
        m->pull_hold = 0;
        m->pull_hold_step = 0.0f;
    }
    return m->using_furniture != 0;
}

// The furniture's quarter for the step-on request.
int32_t quarter_of(int16_t angle) {
    // Angles within 2 units of a quarter turn are recognised; everything else, including 0, gives
    // 1.
    auto near = [&](int32_t v) { return std::abs(static_cast<int16_t>(angle - v)) <= 2; };
    if (near(16384)) return 2;
    if (near(-32768)) return 3;
    if (near(-16384)) return 0;
    return 1;
}
int32_t direction_code(int32_t n) {
    static constexpr int32_t kCode[4] = {3, 2, 4, 1};
    return kCode[n & 3];
}

// Turns an offset in the piece's own axes by its angle and adds its position: at 90 degrees the
// offset (0, 40) lands 40 further along x. The height is left as it is.
Vec3f turned(const FurnitureSlot* s, float x, float z) {
    const float a = s->angle_deg * kDegree, sn = std::sin(a), cs = std::cos(a);
    return {s->position.x + z * sn + x * cs, s->position.y, s->position.z + z * cs - x * sn};
}

// Outside the room counts as blocked. A live lower-layer piece decides by its not-solid flag
// alone; the raw item code is asked only where no piece stands.
bool blocks_step(int32_t u) {
    if (u < 0) return true;
    if (const FurnitureSlot* s = live_slot_at(0, u))
        return !(furniture_record(s->furniture)->flags & kFurnitureNotSolid);
    const uint16_t code = item_at(0, u);
    return code == 0xFFFE || code == 0xFE1C || (code >> 12) == 4;
}

// The player stands at an end of a step-on furniture whose far point is blocked.
bool at_blocked_end(const FurnitureSlot* s, const Vec3f& p) {
    const uint8_t kind = furniture_record(s->furniture)->contact_kind;
    const Vec3f& o = s->model_offset;
    Vec3f ends[2], far[2];
    // Each end is paired with the point 40 across the piece from it. Kind 0x08 has its ends 40
    // from the offset point and kind 0x10 has them 60 away; if both bits are set, 0x08 decides.
    if (kind & 0x08) {
        ends[0] = turned(s, o.x, o.z - 40.0f);
        ends[1] = turned(s, o.x, o.z + 40.0f);
        far[0] = turned(s, o.x + 40.0f, o.z - 40.0f);
        far[1] = turned(s, o.x + 40.0f, o.z + 40.0f);
    } else if (kind & 0x10) {
        ends[0] = turned(s, o.x - 20.0f, o.z - 60.0f);
        ends[1] = turned(s, o.x - 20.0f, o.z + 60.0f);
        far[0] = turned(s, o.x + 20.0f, o.z - 60.0f);
        far[1] = turned(s, o.x + 20.0f, o.z + 60.0f);
    } else {
        return false;
    }
    const int32_t own = unit_index(p.x, p.z);
    for (int32_t i = 0; i < 2; i++)
        if (own == unit_index(ends[i].x, ends[i].z) && blocks_step(unit_index(far[i].x, far[i].z))) return true;
    return false;
}

// The stick's direction relative to the player's facing, as an unsigned 16-bit distance.
int32_t stick_off_facing(PlayState* play, int16_t facing) {
    // The 16-bit wrap picks the shorter way round, so a difference of 65535 becomes 1. Widening
    // before abs lets a full half turn come out as 32768.
    const auto v = static_cast<int16_t>(play->stick.angle + play->camera.angles.y - facing - 0x4000);
    return std::abs(static_cast<int32_t>(v));
}

// Two timers run side by side, one for sitting down and one for stepping on. Both grow by the
// frame factor while the stick presses towards the piece and fall back to 0 as soon as a condition
// fails, so walking past triggers nothing. They ask for more than 14, which is the 15th frame at
// factor 1.
void lean_and_touch(FurnitureManager* m, PlayState* play, const Vec3f& p, int16_t facing) {
    const FurnitureContact& c = m->contact_a;
    FurnitureSlot* s = c.found ? live_slot(c.slot) : nullptr;
    const float factor = math_frame_factor();
    const PlayStick& st = play->stick;
    // Includes the null test of s, so the tests after it in the && chains, such as at_blocked_end,
    // may use s.
    const bool base = s != nullptr && !settling_or_gone(s) && c.part == 2 && m->interaction == 0 &&
                      !stick_released(st) && st.strength > 0.6f;
    const int32_t off = stick_off_facing(play, facing);
    const float angle = c.found ? facing_angle_to(c.normal[0], c.normal[1], facing) : 180.0f;
    // 2730 of 65536 angle units is about 15 degrees, the same limit as for the angle to the edge;
    // 6371 below is about 35 degrees.
    m->lean_timer = base && off < 2730 && angle < 15.0f ? m->lean_timer + factor : 0.0f;
    if (m->lean_timer > 14.0f && s != nullptr) {
        const uint8_t kind = furniture_record(s->furniture)->contact_kind;
        // Contact kind bits 0 and 2 can be used from the front only, bit 1 from every side.
        const bool allowed[3] = {c.side == 2, true, c.side == 2};
        for (int32_t bit = 0; bit < 3; bit++) {
            if (!(kind & (1 << bit)) || !allowed[bit]) continue;
            const Vec3f grip = furniture_grip_point(c, p, 2);
            m->grip_position = grip;
            player_lib_request_sit_down(play, furniture_normal_index(c.normal[0], c.normal[1]), &grip, s->furniture);
        }
    }
    const bool touch = base && off < 6371 && angle < 35.0f && !at_blocked_end(s, p);
    m->step_timer = touch ? m->step_timer + factor : 0.0f;
    if (m->step_timer > 14.0f && s != nullptr) {
        const uint8_t kind = furniture_record(s->furniture)->contact_kind;
        // Step-on pieces are entered from side 0 or 2, never from the two sides between them.
        if ((kind & 0x18) && (c.side == 0 || c.side == 2)) {
            const Vec3f grip = furniture_grip_point(c, p, 0);
            m->grip_position = grip;
            const int32_t q = quarter_of(s->angle);
            m->touched_angle = static_cast<int16_t>(q);
            m->touched_slot = static_cast<int16_t>(c.slot);
            player_lib_request_get_in_bed(play, direction_code(furniture_normal_index(c.normal[0], c.normal[1])), &grip,
                                          direction_code(q), s->furniture);
        }
    }
}

} // namespace

void furniture_contact_reset(FurnitureContact* c) {
    *c = FurnitureContact{};
    c->slot = 100;
}

// Blocks furniture_try_moves only; taking hold, using and leaning still work. Without a manager
// this does nothing.
void furniture_handling_off(void) {
    if (FurnitureManager* m = furniture_manager()) m->interaction_off = 1;
}
void furniture_handling_on(void) {
    if (FurnitureManager* m = furniture_manager()) m->interaction_off = 0;
}

// The lower-layer contact; null when there is no manager, and its found field still has to be
// checked.
FurnitureContact* furniture_contact(void) {
    FurnitureManager* m = furniture_manager();
    return m != nullptr ? &m->contact_a : nullptr;
}

// Numbers the normals as 0 for +z, 1 for +x, 2 for -z and 3 for -x, the order direction_code and
// the player requests take. +x is 3 in dir_of_normal.
int32_t furniture_normal_index(float nx, float nz) {
    if (nx > 0.707f) return 1;
    if (nx < -0.707f) return 3;
    if (nz > 0.707f) return 0;
    if (nz < -0.707f) return 2;
    return 0;
}

void furniture_find_contacts(FurnitureManager* m, PlayState* play) {
    furniture_contact_reset(&m->contact_b);
    PlayerActor* player = m_player_of(play);
    if (player == nullptr || furniture_slots == nullptr) return;
    const Vec3f p = player->actor.world.pos;
    // No contact is searched while the player stands on a unit that isn't flat.
    if (!m_collision_bg_unit_is_flat_at(&p)) return;
    const int16_t facing = player->actor.shape_angle.y;
    search_layer(&m->contact_a, 0, p, facing);
    // Pieces on the upper layer are looked for only when a lower one was found, as they stand on
    // top of it.
    if (m->contact_a.found) search_layer(&m->contact_b, 1, p, facing);
}

// Mode 0 gives the point 20 out from the middle of the edge. The other modes keep the player's
// distance from the edge and shift the player along it. Edges are expected to run along x or z;
// for a slanted one the player's own position comes back.
Vec3f furniture_grip_point(const FurnitureContact& c, const Vec3f& player, int32_t mode) {
    Vec3f g = player;
    const float dx = c.end[0] - c.start[0], dz = c.end[1] - c.start[1];
    if (mode == 0) {
        if (std::fabs(dx) < 0.1f) {
            g.z = (c.start[1] + c.end[1]) * 0.5f;
            g.x = c.start[0] + (c.normal[0] >= 0.0f ? 20.0f : -20.0f);
        } else if (std::fabs(dz) < 0.1f) {
            g.x = (c.start[0] + c.end[0]) * 0.5f;
            g.z = c.start[1] + (c.normal[1] >= 0.0f ? 20.0f : -20.0f);
        }
        return g;
    }
    auto middle = [&](float start, float extent, float* out) {
        // On an edge longer than one unit the grip is kept between its quarter points: for 80
        // starting at 40, along 0.1 gives 60, and along 0.5 leaves the player in place. Shorter
        // edges are gripped in the middle.
        if (std::fabs(extent) > 40.0f) {
            if (c.along < 0.25f)
                *out = start + 0.25f * extent;
            else if (c.along > 0.75f)
                *out = start + 0.75f * extent;
        } else {
            *out = start + 0.5f * extent;
        }
    };
    if (std::fabs(dx) < 0.1f)
        middle(c.start[1], dz, &g.z);
    else if (std::fabs(dz) < 0.1f)
        middle(c.start[0], dx, &g.x);
    return g;
}

// Flips the piece's switch in the way its flags ask for: through the manager's switch list,
// through the music code for disc players, or directly on the slot. False comes only from a disc
// player without a playable disc, and callers then change nothing themselves.
bool furniture_use(FurnitureManager* m, FurnitureSlot* s) {
    const uint16_t flags = furniture_record(s->furniture)->flags;
    if (flags & kFurnitureSwitchKept) {
        if (s->switch_on) {
            s->listening = 1;
            s->switch_on = 0;
            for (int32_t i = 0; i < kFurnitureSwitchList; i++)
                if (m->switch_list[i] == s->index) furniture_switch_list_remove(m, i);
        } else {
            furniture_switch_list_add(m, s);
        }
        return true;
    }
    if (flags & kFurnitureDiscPlayer) {
        // Only a real disc plays: the code after the last disc has no song of its own.
        const uint16_t disc = s->stored_items[0];
        if (disc < kFirstDisc || disc > kLastDisc) return false;
        s->listening = 1;
        furniture_music_use_switch(m, s, s->switch_on == 0);
        return true;
    }
    s->listening = 1;
    s->switch_on = s->switch_on ? 0 : 1;
    if ((flags & kFurnitureMusicMaker) && !settling_or_gone(s))
        sound_source_se_start(s->switch_on ? 22 : 23, &s->position);
    return true;
}

// Shows the effect at the player and sets the caller's done flag, which makes arm wait until the
// stick leaves the direction. Without that the refusal would repeat while the stick is held.
void furniture_refuse(FurnitureManager* m, PlayState* play, int16_t* done) {
    PlayerActor* player = m_player_of(play);
    if (player != nullptr) furniture_effect(46, &player->actor.world.pos, 0, 0, 0, play);
    clear_holds(m);
    if (done != nullptr) *done = 1;
}

// The order matters: contacts first, as all later steps read them, then A, which may arm a use,
// then the stick, which must not disturb an armed use. A running use ends the frame before
// furniture can be moved or leaned on.
void furniture_player_interaction(FurnitureManager* m, PlayState* play) {
    furniture_find_contacts(m, play);
    PlayerActor* player = m_player_of(play);
    if (player == nullptr) return;
    if ((m->scene >= 35 && m->scene <= 39) || m->outdoor || m->console_active || m->talk_state != 0 ||
        m->using_furniture)
        return;
    const Vec3f p = player->actor.world.pos;
    button_a(m, play, p);
    if (!m->use_armed) arm_pull_and_push(m, play);
    if (use_step(m, play)) return;
    if (m->may_rearrange && !m->interaction_off) furniture_try_moves(m, play);
    lean_and_touch(m, play, p, player->actor.shape_angle.y);
}

// Compares the coordinates exactly, so the walk has to end on the very x and z stored in
// grip_position. A position that is merely close leaves interaction at 1, and neither pull nor
// push can be armed.
void furniture_grip_walk_end(FurnitureManager* m, PlayState* play) {
    PlayerActor* player = m_player_of(play);
    if (player == nullptr || m->interaction != 1) return;
    if (player->actor.world.pos.x == m->grip_position.x && player->actor.world.pos.z == m->grip_position.z)
        m->interaction = 6;
}

// Only ever sets the flag; whoever uses it has to clear it.
void furniture_stick_release_update(FurnitureManager* m, PlayState* play) {
    if (std::fabs(play->stick.x) <= 0.086f && std::fabs(play->stick.y) <= 0.086f) m->stick_released = 1;
}

namespace {

// The hooks take a const slot while furniture_carrier doesn't, hence the cast. Without a manager
// there is no carrier.
FurnitureSlot* hooked_carrier(const FurnitureSlot* slot, FurnitureManager* manager) {
    return manager != nullptr ? furniture_carrier(const_cast<FurnitureSlot*>(slot), manager) : nullptr;
}

// The argument serves as a null check only; the contact itself comes from the global manager. -1
// stands for no contact, since 0 is a real side.
int32_t hooked_contact_side(FurnitureManager* manager) {
    const FurnitureContact* c = manager != nullptr ? furniture_contact() : nullptr;
    return c != nullptr && c->found ? c->side : -1;
}

uint16_t hooked_carried_turn(const FurnitureSlot* slot, FurnitureManager* manager) {
    return manager != nullptr ? furniture_carried_turn(const_cast<FurnitureSlot*>(slot), manager) : 0;
}

// Filled by position, so the order must follow the members of FurnitureProcHooks. The table has
// static lifetime, so its address stays valid after the install call.
constexpr FurnitureProcHooks kContactHooks = {&hooked_carrier, &hooked_contact_side, &least::env_value_reached,
                                              &hooked_carried_turn};

} // namespace

void furniture_contact_hooks_install(void) { furniture_procs_set_hooks(&kContactHooks); }
