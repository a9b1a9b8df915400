// Object collision: collider set-up, the check lists and the pair and triangle checks.
#include "game/m_collision_obj.h"

#include "game/m_actor.h"
#include "game/play.h"

#include <cmath>
#include <cstring>

namespace {

// One static list serves whichever check list is passed in: the list argument only lends its lock
// bit, while the triangle entries and their count live here.
ColliderHead* g_triangles[kColliderTriangleLimit];
int32_t g_triangle_count = 0;

// Wipes the results of the last check when a collider is registered again: the hit bit on the head
// and on each element, the mark in flags_b and the partner. The other bits are set-up data and
// must survive.
void clear_main(ColliderHead* c) {
    c->flags_a &= ~2u;
    c->flags_b &= ~1u;
    c->partner = nullptr;
    if (c->shape == kColliderJointSpheres) {
        auto* j = reinterpret_cast<ColliderJointSpheres*>(c);
        for (int32_t i = 0; i < j->count; i++) j->elements[i].flags &= ~2u;
    } else if (c->shape == kColliderPipe) {
        reinterpret_cast<ColliderPipe*>(c)->element_flags &= ~2u;
    } else if (c->shape == kColliderTriangles) {
        auto* t = reinterpret_cast<ColliderTriangles*>(c);
        for (int32_t i = 0; i < t->count; i++) t->elements[i].flags &= ~2u;
    }
}

// Triangle sets keep their result in bit 2 of flags_b and in the contact points, so this clears
// those and leaves the element hit bits alone. The caller must have checked the shape, because the
// cast does not.
void clear_triangles(ColliderHead* c) {
    c->flags_b &= ~4u;
    c->partner = nullptr;
    auto* t = reinterpret_cast<ColliderTriangles*>(c);
    for (int32_t i = 0; i < t->count; i++) t->elements[i].contact = {0.0f, 0.0f, 0.0f};
}

bool paused(const PlayState* play) { return play != nullptr && play->pause.paused != 0; }

// The count is passed separately because the triangle list keeps its own outside the check list.
bool full_or_locked(const ColliderCheckList* list, int32_t count, int32_t limit) {
    return count >= limit || (list->flags & 1u) != 0;
}

// Records one side of a touch, so hit calls it twice with the roles swapped. With several touches
// in one run the last partner stays, while the flag bits accumulate.
void mark(ColliderHead* self, uint8_t* element_flags, const ColliderHead* other) {
    self->flags_a |= 2u;
    self->partner = other->owner;
    *element_flags |= 2u;
    // Whether self gets this bit depends on bit 3 of the other collider's flags_b, not on its own.
    if ((other->flags_b & 8u) != 0) self->flags_b |= 1u;
}

enum WeightClass { kNormal, kHeavy, kImmovable };
// Weights 0 to 253 share a push in proportion; 254 and 255 are classes that ignore the exact
// number.
WeightClass weight_class(uint8_t w) { return w == 255 ? kImmovable : (w == 254 ? kHeavy : kNormal); }

// A hit between A (element flags ea) and B (eb): marks, then the push shared by weight.
void hit(ColliderHead* a, uint8_t* ea, ColliderHead* b, uint8_t* eb, const Vec3f& ca, const Vec3f& cb, float depth) {
    // Marking comes before the early return, so colliders without an owner or with the no-push bit
    // still report the touch.
    mark(a, ea, b);
    mark(b, eb, a);
    Actor* oa = a->owner;
    Actor* ob = b->owner;
    if (oa == nullptr || ob == nullptr || (a->flags_a & 4u) != 0 || (b->flags_a & 4u) != 0) return;
    const uint8_t wa = oa->collision.weight, wb = ob->collision.weight;
    const WeightClass ka = weight_class(wa), kb = weight_class(wb);
    // u is the part of the depth that A's owner moves and t the part for B's owner. Two immovable
    // owners leave both at zero.
    float u = 0.0f, t = 0.0f;
    if (ka == kImmovable) {
        if (kb != kImmovable) t = 1.0f;
    } else if (ka == kHeavy) {
        if (kb == kImmovable)
            u = 1.0f;
        else if (kb == kNormal)
            t = 1.0f;
        else
            u = t = 0.5f;
    } else if (kb == kNormal) {
        float sum = static_cast<float>(wa) + static_cast<float>(wb);
        if (sum < kGeomSmall) sum = 2.0f;
        // Each side moves by the other's share of the weight, so the lighter one moves further.
        // Weights 50 for A and 150 for B give u = 150 / 200 = 0.75 and t = 0.25.
        u = static_cast<float>(wb) / sum;
        t = static_cast<float>(wa) / sum;
    } else {
        // A is normal and B is heavy or immovable, so A takes the whole push.
        u = 1.0f;
    }
    // Bit 6 overrides the weights, even an immovable one: the other owner is stopped and takes the
    // full depth. If both colliders carry the bit, A wins because it is tested first.
    if ((a->flags_a & 0x40u) != 0) {
        ob->speed = 0.0f;
        u = 0.0f;
        t = 1.0f;
    } else if ((b->flags_a & 0x40u) != 0) {
        oa->speed = 0.0f;
        u = 1.0f;
        t = 0.0f;
    }
    // The push is horizontal only; a difference in height between the centres does not affect it.
    const float dx = cb.x - ca.x, dz = cb.z - ca.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // Centres that coincide give no direction and would divide by zero below, so the pair is
    // separated along x instead.
    if (d < kGeomSmall) {
        oa->collision.push.x -= u * depth;
        ob->collision.push.x += t * depth;
        return;
    }
    // Pushes are added up, so an owner touched by several colliders gets the sum. With dx 3, dz 4,
    // d 5, depth 10 and u 0.75, A gets -4.5 in x and -6 in z; with t 0.25, B gets +1.5 and +2.
    oa->collision.push.x -= u * depth * dx / d;
    oa->collision.push.z -= u * depth * dz / d;
    ob->collision.push.x += t * depth * dx / d;
    ob->collision.push.z += t * depth * dz / d;
}

Vec3f centre_of(const GeomPoint16& p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

// Tests every active sphere of one against every active sphere of the other without stopping at
// the first overlap, so two overlapping sphere pairs push the owners twice. The active bits of the
// heads are checked by collider_check_run.
void spheres_spheres(ColliderHead* a, ColliderHead* b) {
    auto* ja = reinterpret_cast<ColliderJointSpheres*>(a);
    auto* jb = reinterpret_cast<ColliderJointSpheres*>(b);
    for (int32_t i = 0; i < ja->count; i++) {
        ColliderJointElement* ea = &ja->elements[i];
        if ((ea->flags & 1u) == 0) continue;
        for (int32_t k = 0; k < jb->count; k++) {
            ColliderJointElement* eb = &jb->elements[k];
            if ((eb->flags & 1u) == 0) continue;
            float depth;
            if (geom_sphere_sphere_overlap(&ea->sphere, &eb->sphere, &depth))
                hit(a, &ea->flags, b, &eb->flags, centre_of(ea->sphere.centre), centre_of(eb->sphere.centre), depth);
        }
    }
}

// Handles both list orders. spheres_first hands hit the colliders in their original order, which
// decides who wins when both have bit 6 and which way coinciding centres part.
void spheres_pipe(ColliderHead* s, ColliderHead* p, bool spheres_first) {
    auto* js = reinterpret_cast<ColliderJointSpheres*>(s);
    auto* pipe = reinterpret_cast<ColliderPipe*>(p);
    if ((s->flags_a & 1u) == 0 || (p->flags_a & 1u) == 0 || (pipe->element_flags & 1u) == 0) return;
    for (int32_t i = 0; i < js->count; i++) {
        ColliderJointElement* e = &js->elements[i];
        if ((e->flags & 1u) == 0) continue;
        float depth;
        if (!geom_sphere_cylinder_overlap(&e->sphere, &pipe->cylinder, &depth)) continue;
        const Vec3f cs = centre_of(e->sphere.centre), cp = centre_of(pipe->cylinder.centre);
        if (spheres_first)
            hit(s, &e->flags, p, &pipe->element_flags, cs, cp, depth);
        else
            hit(p, &pipe->element_flags, s, &e->flags, cp, cs, depth);
    }
}

void pipe_pipe(ColliderHead* a, ColliderHead* b) {
    auto* pa = reinterpret_cast<ColliderPipe*>(a);
    auto* pb = reinterpret_cast<ColliderPipe*>(b);
    if ((a->flags_a & 1u) == 0 || (b->flags_a & 1u) == 0 || (pa->element_flags & 1u) == 0 ||
        (pb->element_flags & 1u) == 0)
        return;
    float depth;
    if (geom_cylinder_cylinder_overlap(&pa->cylinder, &pb->cylinder, &depth))
        hit(a, &pa->element_flags, b, &pb->element_flags, centre_of(pa->cylinder.centre),
            centre_of(pb->cylinder.centre), depth);
}

// Only detects: it sets the triangle set's hit bit, partner and contact points, and neither marks
// the other collider nor pushes an owner.
void triangles_against(ColliderHead* t, ColliderHead* c) {
    auto* tris = reinterpret_cast<ColliderTriangles*>(t);
    if (c->shape == kColliderJointSpheres) {
        auto* js = reinterpret_cast<ColliderJointSpheres*>(c);
        for (int32_t i = 0; i < js->count; i++) {
            if ((js->elements[i].flags & 1u) == 0) continue;
            for (int32_t k = 0; k < tris->count; k++) {
                Vec3f contact;
                if (!geom_sphere_triangle_hit(&js->elements[i].sphere, &tris->elements[k].triangle, &contact)) continue;
                t->flags_b |= 4u;
                t->partner = c->owner;
                // There is one contact per triangle, so a later sphere that hits the same triangle
                // replaces the point.
                tris->elements[k].contact = contact;
            }
        }
    } else if (c->shape == kColliderPipe) {
        auto* pipe = reinterpret_cast<ColliderPipe*>(c);
        // A pipe without a positive radius and height has no volume to test.
        if (pipe->cylinder.radius <= 0 || pipe->cylinder.height <= 0 || (pipe->element_flags & 1u) == 0) return;
        for (int32_t k = 0; k < tris->count; k++) {
            Vec3f contact;
            if (!geom_cylinder_triangle_hit(&pipe->cylinder, &tris->elements[k].triangle, &contact)) continue;
            t->flags_b |= 4u;
            t->partner = c->owner;
            tris->elements[k].contact = contact;
            // A pipe stops at the first triangle it hits, unlike the spheres above, so it writes
            // at most one contact in this set.
            return;
        }
    }
}

} // namespace

int32_t collider_pipe_ct(PlayState*, ColliderPipe* pipe) {
    std::memset(pipe, 0, sizeof *pipe);
    // Zeroed memory would read as joint spheres, whose shape value is 0. kColliderNone makes
    // collider_check_list_add refuse the pipe until collider_pipe_set has run.
    pipe->head.shape = kColliderNone;
    return 1;
}

int32_t collider_pipe_dt(PlayState*, ColliderPipe*) { return 1; }

// Gives the pipe its owner, flags, shape and size from a data record. The partner is not touched
// here; registration clears it.
int32_t collider_pipe_set(PlayState*, ColliderPipe* pipe, Actor* owner, const ColliderPipeData* data) {
    pipe->head.owner = owner;
    pipe->head.flags_a = data->flags_a;
    pipe->head.flags_b = data->flags_b;
    pipe->head.shape = data->shape;
    pipe->element_flags = data->element_flags;
    pipe->cylinder = {data->radius, data->height, data->y_offset, {data->x, data->y, data->z}};
    return 1;
}

int32_t collider_triangles_ct(PlayState*, ColliderTriangles* tris) {
    tris->head = ColliderHead{};
    tris->head.shape = kColliderNone;
    tris->count = 0;
    tris->elements = nullptr;
    return 1;
}

// Detaches the element array without freeing it, since it belongs to the caller.
int32_t collider_triangles_dt(PlayState*, ColliderTriangles* tris) {
    tris->count = 0;
    tris->elements = nullptr;
    return 1;
}

// Builds the set in the caller's array, which must hold at least data->count elements and stay
// alive as long as the collider uses it.
int32_t collider_triangles_set(PlayState*, ColliderTriangles* tris, Actor* owner, const ColliderTriangleData* data,
                               ColliderTriangleElement* elements) {
    tris->head.owner = owner;
    tris->head.flags_a = data->flags_a;
    tris->head.flags_b = data->flags_b;
    tris->head.shape = data->shape;
    tris->count = data->count;
    tris->elements = elements;
    for (int32_t i = 0; i < data->count; i++) {
        ColliderTriangleElement* e = &elements[i];
        // Clears the contact point too, which the data record does not supply.
        std::memset(e, 0, sizeof *e);
        e->flags = data->elements[i].flags;
        for (int k = 0; k < 3; k++) e->triangle.vertices[k] = data->elements[i].vertices[k];
        // The plane is derived from the vertices just copied, so code that moves a vertex later
        // must compute it again.
        geom_plane_from_points(&e->triangle.vertices[0], &e->triangle.vertices[1], &e->triangle.vertices[2],
                               &e->triangle.a, &e->triangle.b, &e->triangle.c, &e->triangle.d);
    }
    return 1;
}

// The casts drop the fraction towards zero, so 12.9 becomes 12 and -12.9 becomes -12. The position
// must fit in 16 bits. y_offset stays as it was set.
void collider_pipe_set_center(Actor* actor, ColliderPipe* pipe) {
    pipe->cylinder.centre = {static_cast<int16_t>(actor->world.pos.x), static_cast<int16_t>(actor->world.pos.y),
                             static_cast<int16_t>(actor->world.pos.z)};
}

// Copies the fixed properties only; push and result keep their values.
void collider_pipe_set_dims(ActorCollisionStatus* status, const ColliderStatusData* data) {
    status->flag = data->flag;
    status->radius = data->radius;
    status->height = data->height;
    status->y_offset = data->y_offset;
    status->weight = data->weight;
}

void collider_status_init(ActorCollisionStatus* status) {
    *status = ActorCollisionStatus{};
    status->radius = 10;
    status->height = 10;
    // An ordinary weight, so by default the owner shares pushes in proportion.
    status->weight = 50;
    status->flag = 8;
}

// hit only ever adds to push, so without this reset an old push would be counted again.
void collider_status_clear_push(ActorCollisionStatus* status) {
    status->push = {0.0f, 0.0f, 0.0f};
    status->result = 0;
}

// Returns the index in the list, or -1 if the collider is refused.
int32_t collider_check_list_add(PlayState* play, ColliderCheckList* list, ColliderHead* collider) {
    if (paused(play)) return -1;
    if (collider->shape == kColliderNone || collider->shape > kColliderTriangles) return -1; // never given a shape
    // An owner whose move pointer is null is turned away, but a collider with no owner at all is
    // accepted.
    if (collider->owner != nullptr && collider->owner->move == nullptr) return -1;
    // Clearing comes before the capacity test, so a collider refused by a full or locked list has
    // still lost its old results. The refusals above leave them intact.
    clear_main(collider);
    if (full_or_locked(list, list->count, kColliderListLimit)) return -1;
    list->colliders[list->count] = collider;
    return list->count++;
}

// Registers in the static triangle list and returns the index there; the check list passed in is
// consulted only for its lock.
int32_t collider_check_list_add_triangles(PlayState* play, ColliderCheckList* list, ColliderHead* collider) {
    if (paused(play) || collider->shape != kColliderTriangles) return -1;
    if (collider->owner != nullptr && collider->owner->move == nullptr) return -1;
    clear_triangles(collider);
    if (full_or_locked(list, g_triangle_count, kColliderTriangleLimit)) return -1;
    g_triangles[g_triangle_count] = collider;
    return g_triangle_count++;
}

void collider_check_list_ct(PlayState* play, ColliderCheckList* list) {
    // The lock bit must go first, because collider_check_list_clear does nothing on a locked list.
    list->flags = 0;
    collider_check_list_clear(play, list);
}

// Empties the shared triangle list together with this one, so clearing any unlocked check list
// drops the registered triangles.
void collider_check_list_clear(PlayState*, ColliderCheckList* list) {
    if ((list->flags & 1u) != 0) return;
    list->count = 0;
    for (auto& c : list->colliders) c = nullptr;
    g_triangle_count = 0;
    for (auto& c : g_triangles) c = nullptr;
}

// Runs two passes: first each pair in the main list, which can mark and push, then each registered
// triangle set against the main list, which only detects.
void collider_check_run(PlayState*, ColliderCheckList* list) {
    for (int32_t i = 0; i < list->count; i++) {
        ColliderHead* a = list->colliders[i];
        if (a == nullptr || (a->flags_a & 1u) == 0) continue;
        // Starting at i + 1 visits each pair once and never tests a collider against itself.
        for (int32_t k = i + 1; k < list->count; k++) {
            ColliderHead* b = list->colliders[k];
            // Comparing owners keeps the colliders of one actor apart. Two colliders without an
            // owner also compare equal and are skipped.
            if (b == nullptr || (b->flags_a & 1u) == 0 || a->owner == b->owner) continue;
            // The match must hold both ways: a kind bit of each has to appear among the other's
            // reaction bits. If A has kind 8 and reacts to 0x10, B must have kind 0x10 and react
            // to 8.
            if ((a->flags_a & b->flags_b & 0x38u) == 0 || (a->flags_b & b->flags_a & 0x38u) == 0) continue;
            // Triangle sets in the main list fit none of these cases and are passed over here.
            if (a->shape == kColliderJointSpheres && b->shape == kColliderJointSpheres)
                spheres_spheres(a, b);
            else if (a->shape == kColliderJointSpheres && b->shape == kColliderPipe)
                spheres_pipe(a, b, true);
            else if (a->shape == kColliderPipe && b->shape == kColliderJointSpheres)
                spheres_pipe(b, a, false);
            else if (a->shape == kColliderPipe && b->shape == kColliderPipe)
                pipe_pipe(a, b);
        }
    }
    for (int32_t i = 0; i < g_triangle_count; i++) {
        ColliderHead* t = g_triangles[i];
        // Triangle sets are switched on by bit 1 of flags_b, not by bit 0 of flags_a as in the
        // first pass.
        if (t == nullptr || (t->flags_b & 2u) == 0) continue;
        for (int32_t k = 0; k < list->count; k++) {
            ColliderHead* c = list->colliders[k];
            if (c == nullptr || c->owner == t->owner) continue;
            triangles_against(t, c);
        }
    }
}

void collider_check_list_dt(PlayState*, ColliderCheckList*) {}

// The centroid is the mean of the three corners, taken per axis.
void collider_triangle_centroid(const ColliderTriangleElement* e, Vec3f* out) {
    const Vec3f* v = e->triangle.vertices;
    *out = {(v[0].x + v[1].x + v[2].x) / 3.0f, (v[0].y + v[1].y + v[2].y) / 3.0f, (v[0].z + v[1].z + v[2].z) / 3.0f};
}

int32_t collider_triangle_list_count(void) { return g_triangle_count; }
