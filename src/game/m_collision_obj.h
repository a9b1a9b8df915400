// Object collision: colliders (joint spheres, pipes, triangles) that actors register each frame
// in the play state's check list; the pair check marks touching colliders and pushes their
// owners apart by weight; triangle colliders only detect.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "static/gamemath/geometry.h"

struct Actor;
struct ActorCollisionStatus;
struct PlayState;

enum : uint8_t { kColliderJointSpheres = 0, kColliderPipe = 1, kColliderTriangles = 2, kColliderNone = 3 };

struct ColliderHead {
    Actor* owner;
    Actor* partner;
    uint8_t flags_a; // 0 active, 1 hit, 2 no push, 3-5 kinds, 6 pushes the other
    uint8_t flags_b; // 0 hit by a marking collider, 1 active (triangles), 2 hit (triangles), 3-5 reactions
    uint8_t shape;
};

struct ColliderJointElement {
    uint8_t flags; // 0 active, 1 hit
    uint8_t joint;
    GeomSphere sphere;
    float scale;
};

struct ColliderJointSpheres {
    ColliderHead head;
    int32_t count;
    ColliderJointElement* elements;
};

struct ColliderPipe {
    ColliderHead head;
    uint8_t element_flags;
    GeomCylinder cylinder;
};

struct ColliderPipeData {
    uint8_t flags_a, flags_b, shape, element_flags;
    int16_t radius, height, y_offset, x, y, z;
};

struct ColliderTriangleElement {
    uint8_t flags;
    GeomTriangle triangle;
    Vec3f contact;
};

struct ColliderTriangles {
    ColliderHead head;
    int32_t count;
    ColliderTriangleElement* elements;
};

struct ColliderTriangleElementData {
    uint8_t flags;
    Vec3f vertices[3];
};

struct ColliderTriangleData {
    uint8_t flags_a, flags_b, shape;
    int32_t count;
    const ColliderTriangleElementData* elements;
};

struct ColliderStatusData {
    uint8_t flag;
    int16_t radius, height, y_offset;
    uint8_t weight;
};

inline constexpr int kColliderListLimit = 50;
inline constexpr int kColliderTriangleLimit = 10;
struct ColliderCheckList {
    uint8_t flags; // bit 0: locked
    int32_t count;
    ColliderHead* colliders[kColliderListLimit];
};

int32_t collider_pipe_ct(PlayState* play, ColliderPipe* pipe);
int32_t collider_pipe_dt(PlayState* play, ColliderPipe* pipe);
int32_t collider_pipe_set(PlayState* play, ColliderPipe* pipe, Actor* owner, const ColliderPipeData* data);
int32_t collider_triangles_ct(PlayState* play, ColliderTriangles* tris);
int32_t collider_triangles_dt(PlayState* play, ColliderTriangles* tris);
int32_t collider_triangles_set(PlayState* play, ColliderTriangles* tris, Actor* owner, const ColliderTriangleData* data,
                               ColliderTriangleElement* elements);
void collider_pipe_set_center(Actor* actor, ColliderPipe* pipe);
void collider_pipe_set_dims(ActorCollisionStatus* status, const ColliderStatusData* data);
void collider_status_init(ActorCollisionStatus* status);
void collider_status_clear_push(ActorCollisionStatus* status);
int32_t collider_check_list_add(PlayState* play, ColliderCheckList* list, ColliderHead* collider);
int32_t collider_check_list_add_triangles(PlayState* play, ColliderCheckList* list, ColliderHead* collider);
void collider_check_list_ct(PlayState* play, ColliderCheckList* list);
void collider_check_list_clear(PlayState* play, ColliderCheckList* list);
void collider_check_run(PlayState* play, ColliderCheckList* list);
void collider_check_list_dt(PlayState* play, ColliderCheckList* list);
void collider_triangle_centroid(const ColliderTriangleElement* element, Vec3f* out);
// The triangle list's count (the list itself is static).
int32_t collider_triangle_list_count(void);
