// Background collision: moving collision objects (boxes tied to their owners' positions and
// facings, with riders and hits), the two boat objects, and the three temporary obstacles.
#include "game/m_collision_bg.h"

#include <cmath>
#include <cstring>

namespace {

// Keeps a table of registered moving boxes and answers ground and wall queries from it, beside a
// second table of round obstacles whose radius changes over time. A box is added once with
// pointers to its owner's position and facing; queries read through those pointers, so the box
// follows its owner without an update call, and the record and those values must outlive the
// registration. The boats use the same table with records held here. Temporary obstacles instead
// copy their position and need m_collision_bg_update_temp_obstacles called regularly to change
// radius and expire. Both tables pair their slots with a count that must change together.
BgMovingObject* g_slots[kBgMovingSlots];
int32_t g_slot_count = 0;

// The owner pointer is only compared, to find the boat again on removal. A slot of -1 marks the
// record as free.
struct BoatRecord {
    void* owner;
    int32_t slot;
    BgMovingObject record;
};
BoatRecord g_boats[2] = {{nullptr, -1, {}}, {nullptr, -1, {}}};
// Extents run in the order +x, -x, -z, +z from the owner's position, so a boat is 40 wide and 80
// long before turning.
const float kBoatShape[4] = {20.0f, 20.0f, 40.0f, 40.0f};

BgTempObstacle g_temp[kBgTempObstacles];
// Active temporary obstacles. It goes up on add and down on expiry or removal, and
// m_collision_bg_add_temp_obstacle trusts it to refuse early.
int32_t g_temp_count = 0;

// Same extent order as the boat shape. Entry 1 reaches 60 towards +x and 20 the other three ways,
// a box of 80 by 40.
const float kShapes[6][4] = {{20, 20, 20, 20}, {60, 20, 20, 20}, {20, 60, 20, 20},
                             {20, 20, 20, 60}, {20, 20, 60, 20}, {40, 40, 40, 40}};

// Angle 0 faces +z and 0x4000 faces +x: with sine 1 and cosine 0, the point (0, 1) becomes (1, 0).
// Both new values are worked out before either is stored, since each needs the old pair.
void turn(float* x, float* z, int16_t angle) {
    const float s = angle_sin_f32(angle), c = angle_cos_f32(angle);
    const float nx = *x * c + *z * s, nz = *z * c - *x * s;
    *x = nx;
    *z = nz;
}

void extents(const BgMovingObject* o, float e[4]) {
    // The scale is read through the pointer on each call, so an owner can resize its box while it
    // is registered.
    const float k = o->scale != nullptr ? *o->scale : 1.0f;
    for (int i = 0; i < 4; i++) e[i] = o->shape[i] * k;
}

void temp_update(BgTempObstacle* t) {
    // The frame count drops after the radius is set, so the call made on adding sees 0 elapsed. A
    // 10-frame obstacle growing from 0 to 20 then has radius 2 after the next update, and the
    // tenth update frees it.
    const int32_t elapsed = t->duration - t->frames_left;
    if (elapsed <= 0 || t->duration == 0)
        t->radius = t->start_radius;
    else if (elapsed >= t->duration)
        t->radius = t->end_radius;
    else
        t->radius = t->start_radius +
                    (t->end_radius - t->start_radius) * static_cast<float>(elapsed) / static_cast<float>(t->duration);
    // Both height entries are position.y because a kind 1 obstacle skips the height test in
    // m_collision_bg_push_obstacles. The last two entries are the unit numbers, at 40 to a unit.
    t->obstacle = {t->position.x,
                   t->position.y,
                   t->position.z,
                   t->position.y,
                   t->radius,
                   1,
                   static_cast<int32_t>(t->position.x / 40.0f),
                   static_cast<int32_t>(t->position.z / 40.0f)};
    t->frames_left--;
    if (t->frames_left < 0) {
        t->active = 0;
        g_temp_count--;
    }
}

} // namespace

// Fills the caller's record and puts it in the lowest free slot. The pointers are stored, not what
// they point to. A full table returns -1 and leaves the record untouched.
int32_t m_collision_bg_move_add(BgMovingObject* record, Vec3f* position, Vec3f* previous, int16_t* facing, float height,
                                const float* shape, float* scale, BgMovingHits* hits, Vec3f* offset,
                                int32_t shape_index, int32_t attribute, float range) {
    int32_t slot = -1;
    for (int32_t i = 0; i < kBgMovingSlots && slot < 0; i++)
        if (g_slots[i] == nullptr) slot = i;
    if (slot < 0 || g_slot_count >= kBgMovingSlots) return -1;
    record->position = position;
    record->previous = previous;
    record->facing = facing;
    record->hits = hits;
    // Indexes 0 to 5 pick a built-in shape; other values use the caller's array, which must then
    // stay alive as long as the record is registered.
    record->shape = (shape_index >= 0 && shape_index <= 5) ? kShapes[shape_index] : shape;
    record->offset = offset;
    record->height = height;
    record->attribute = attribute;
    record->range = range;
    record->scale = scale;
    if (hits != nullptr) std::memset(hits, 0, sizeof *hits);
    g_slots[slot] = record;
    g_slot_count++;
    return slot;
}

void m_collision_bg_move_remove(int32_t slot) {
    if (slot < 0 || slot >= kBgMovingSlots || g_slot_count == 0 || g_slots[slot] == nullptr) return;
    // The owner's record is wiped as well, so it must still exist at this point. This has to come
    // before the slot is cleared, because the slot holds its address.
    std::memset(static_cast<void*>(g_slots[slot]), 0, sizeof *g_slots[slot]);
    g_slots[slot] = nullptr;
    g_slot_count--;
}

BgMovingObject* m_collision_bg_move_record(int32_t slot) {
    if (slot < 0 || slot >= kBgMovingSlots || g_slot_count == 0) return nullptr;
    return g_slots[slot];
}

int32_t m_collision_bg_boat_add(void* owner, Vec3f* position, int16_t* facing) {
    for (BoatRecord& b : g_boats) {
        if (b.slot != -1) continue;
        b.owner = owner;
        // Shape index 6 lies outside the built-in table, which makes kBoatShape count. If the
        // table is full, the -1 stored here leaves the boat record free for a later try.
        b.slot = m_collision_bg_move_add(&b.record, position, position, facing, 30.0f, kBoatShape, nullptr, nullptr,
                                         nullptr, 6, 22, 120.0f);
        return b.slot;
    }
    return -1; // both boat records in use
}

// Returns 0 when the owner's boat was found and removed, 1 when it has none.
int32_t m_collision_bg_boat_remove(void* owner) {
    for (BoatRecord& b : g_boats) {
        if (b.slot == -1 || b.owner != owner) continue;
        m_collision_bg_move_remove(b.slot);
        b.slot = -1;
        b.owner = nullptr;
        return 0;
    }
    return 1;
}

// The boats' slot numbers go too: after the reset those slots can be given to other objects, and a
// kept number would let m_collision_bg_boat_remove take one of them out.
void m_collision_bg_move_clear_all(void) {
    for (BoatRecord& b : g_boats) {
        b.slot = -1;
        b.owner = nullptr;
    }
    m_collision_bg_move_reset();
}

void m_collision_bg_move_reset(void) {
    // The records themselves are not written to, unlike in m_collision_bg_move_remove, so they
    // need not exist any more.
    for (auto& s : g_slots) s = nullptr;
    g_slot_count = 0;
}

void m_collision_bg_move_corners(const BgMovingObject* o, float out[4][2]) {
    float e[4];
    extents(o, e);
    // Neighbouring entries share an edge, the first along z and the second along x.
    // m_collision_bg_move_ground depends on this order.
    const float local[4][2] = {{-e[1], -e[2]}, {-e[1], e[3]}, {e[0], e[3]}, {e[0], -e[2]}};
    const int16_t facing = o->facing != nullptr ? *o->facing : 0;
    for (int i = 0; i < 4; i++) {
        float x = local[i][0], z = local[i][1];
        // Added before the turn, so the offset is in the object's own axes and swings round with
        // its facing.
        if (o->offset != nullptr) {
            x += o->offset->x;
            z += o->offset->z;
        }
        if (facing != 0) turn(&x, &z, facing);
        out[i][0] = x + o->position->x;
        out[i][1] = z + o->position->z;
    }
}

int32_t m_collision_bg_move_ground(float* top_out, const Vec3f* point) {
    *top_out = -500.0f;
    int32_t found = -1;
    for (int32_t i = 0; i < kBgMovingSlots; i++) {
        const BgMovingObject* o = g_slots[i];
        if (o == nullptr) continue;
        if (!(std::fabs(point->x - o->position->x) < o->range && std::fabs(point->z - o->position->z) < o->range))
            continue;
        float c[4][2];
        m_collision_bg_move_corners(o, c);
        // A point inside the spans of two edges that meet at a right angle is inside the box,
        // whatever way it is turned.
        if (!bg_plane_in_span(point->x, point->z, c[0][0], c[0][1], c[1][0], c[1][1]) ||
            !bg_plane_in_span(point->x, point->z, c[1][0], c[1][1], c[2][0], c[2][1]))
            continue;
        *top_out = o->position->y + o->height;
        // The loop goes on, so where boxes overlap the highest slot number wins, not the highest
        // top.
        found = i;
    }
    return found;
}

void m_collision_bg_move_walls(BgWallList* list, const Vec3f* actor_position, int32_t option) {
    const float g = option == 0 ? 5.0f : 0.000001f;
    for (int32_t i = 0; i < kBgMovingSlots; i++) {
        BgMovingObject* o = g_slots[i];
        if (o == nullptr) continue;
        const float dx = actor_position->x - o->position->x, dz = actor_position->z - o->position->z;
        if (!(std::sqrt(dx * dx + dz * dz) < o->range)) continue;
        float e[4];
        extents(o, e);
        const float px = e[0], mx = e[1], mz = e[2], pz = e[3];
        struct Side {
            float sx, sz, ex, ez, nx, nz;
            uint16_t angle;
        };
        // Both ends of each side reach g further. For a boat with g at 5, the -z side runs from x
        // -25 to 25 at z -40.
        const Side sides[4] = {{-g - mx, -mz, px + g, -mz, 0, -1, 0x8000},
                               {-mx, pz + g, -mx, -g - mz, -1, 0, 0xC000},
                               {px + g, pz, -g - mx, pz, 0, 1, 0x0000},
                               {px, -g - mz, px, pz + g, 1, 0, 0x4000}};
        const int16_t facing = o->facing != nullptr ? *o->facing : 0;
        // A facing of 9 is about 0.049 degrees and skips the turn; 10 is about 0.055 and takes it.
        const bool turned = std::fabs(static_cast<float>(facing) * (360.0f / 65536.0f)) >= 0.05f;
        for (int k = 0; k < 4; k++) {
            BgWall* w = m_collision_bg_wall_add(list);
            if (w == nullptr) continue;
            Side s = sides[k];
            if (o->offset != nullptr) {
                s.sx += o->offset->x, s.ex += o->offset->x;
                s.sz += o->offset->z, s.ez += o->offset->z;
            }
            if (turned) {
                turn(&s.sx, &s.sz, facing);
                turn(&s.ex, &s.ez, facing);
                turn(&s.nx, &s.nz, facing);
            }
            w->sx = s.sx + o->position->x;
            w->sz = s.sz + o->position->z;
            w->ex = s.ex + o->position->x;
            w->ez = s.ez + o->position->z;
            w->nx = s.nx;
            w->nz = s.nz;
            // Adding the facing matches what the turn does to the normal: the side at 0x0000 with
            // facing 0x4000 ends at 0x4000, normal (1, 0). The unsigned sum wraps past a full
            // circle.
            w->angle = static_cast<int16_t>(static_cast<uint16_t>(s.angle + static_cast<uint16_t>(facing)));
            // The side number here, in the order m_collision_bg_side_direction uses.
            // m_collision_bg_wall_height_at checks the owner before it reads the kind.
            w->kind = static_cast<uint8_t>(k);
            w->start_top = w->end_top = o->position->y + o->height;
            w->start_bottom = w->end_bottom = o->position->y;
            w->owner = o;
            w->attr_wall = 0;
        }
    }
}

void m_collision_bg_side_direction(float out[2], int32_t side) {
    static constexpr float kSides[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    // The mask keeps the index in the table: side 5 reads entry 1 and side -1 reads entry 3.
    out[0] = kSides[side & 3][0];
    out[1] = kSides[side & 3][1];
}

void m_collision_bg_move_add_rider(BgMovingObject* o, int16_t profile) {
    // The list holds five; later riders are dropped, and an object without a hits block ignores
    // the call.
    if (o == nullptr || o->hits == nullptr || o->hits->rider_count >= 5) return;
    o->hits->riders[o->hits->rider_count++] = profile;
}

void m_collision_bg_move_add_hit(BgMovingObject* o, int16_t profile, int16_t angle) {
    if (o == nullptr || o->hits == nullptr || o->hits->hit_count >= 5) return;
    o->hits->hits[o->hits->hit_count].profile = profile;
    o->hits->hits[o->hits->hit_count].angle = angle;
    o->hits->hit_count++;
}

// ---- Temporary obstacles ---------------------------------------------------------------------

int32_t m_collision_bg_add_temp_obstacle(const Vec3f* position, float start_radius, float end_radius, int16_t frames) {
    if (g_temp_count >= kBgTempObstacles) return -1;
    for (int32_t i = 0; i < kBgTempObstacles; i++) {
        BgTempObstacle* t = &g_temp[i];
        if (t->active) continue;
        *t = BgTempObstacle{};
        t->position = *position;
        t->active = 1;
        t->start_radius = start_radius;
        t->end_radius = end_radius;
        t->radius = start_radius;
        t->duration = frames;
        t->frames_left = frames;
        // Must come before the first update: a duration of 0 expires inside it, which lowers the
        // count again.
        g_temp_count++;
        // A duration of -100 is not counted down, so the slot stays taken until it is removed or
        // cleared.
        if (t->duration != -100) temp_update(t);
        return i;
    }
    return -1;
}

void m_collision_bg_update_temp_obstacles(void) {
    if (g_temp_count <= 0) return;
    for (BgTempObstacle& t : g_temp)
        if (t.active && t.duration != -100) temp_update(&t);
}

void m_collision_bg_clear_temp_obstacles(void) {
    for (BgTempObstacle& t : g_temp) t = BgTempObstacle{};
    g_temp_count = 0;
}

void m_collision_bg_remove_temp_obstacle(int32_t slot) {
    if (slot < 0 || slot >= kBgTempObstacles) return;
    // Read before the wipe. An expired slot has already been taken off the count and must not be
    // subtracted twice.
    const bool was_active = g_temp[slot].active != 0;
    g_temp[slot] = BgTempObstacle{};
    if (was_active) g_temp_count--;
}

const BgTempObstacle* m_collision_bg_temp_obstacle(int32_t slot) {
    // An inactive slot gives a pointer as well, so the caller has to look at its active field.
    return (slot >= 0 && slot < kBgTempObstacles) ? &g_temp[slot] : nullptr;
}

int32_t m_collision_bg_temp_obstacle_list(BgObstacle out[kBgTempObstacles]) {
    int32_t n = 0;
    // A frozen slot never gets a radius and blocks nothing.
    for (const BgTempObstacle& t : g_temp)
        if (t.active && t.duration != -100) out[n++] = t.obstacle;
    return n;
}
