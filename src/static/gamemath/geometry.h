// Vector helpers, planes and the contact tests between upright cylinders, spheres, segments
// and triangles that the game's collision code uses. Results follow the game's thresholds:
// lengths below kGeomSmall count as zero.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

constexpr float kGeomSmall = 0.008f;

struct GeomPoint16 {
    int16_t x, y, z;
};
// Upright cylinder: bottom face at centre.y + y_offset, top face at bottom + height.
struct GeomCylinder {
    int16_t radius, height, y_offset;
    GeomPoint16 centre;
};
struct GeomSphere {
    GeomPoint16 centre;
    int16_t radius;
};
// The vertices and the plane a x + b y + c z + d = 0 with its unit normal (a, b, c).
struct GeomTriangle {
    Vec3f vertices[3];
    float a, b, c, d;
};

float vec3_length(const Vec3f* v);
float vec3_length_sq(const Vec3f* v);
float vec2_length(float a, float b);
float vec2_length_sq(float a, float b);
float vec2_distance(float x1, float y1, float x2, float y2);
float vec2_distance_sq(float x1, float y1, float x2, float y2);
float vec3_distance_sq(const Vec3f* a, const Vec3f* b);
float math_vec3_distance(const Vec3f* a, const Vec3f* b);
float vec3_add_scaled(const Vec3f* base, const Vec3f* direction, float t, Vec3f* out);
void vec3_lerp(const Vec3f* p, const Vec3f* q, Vec3f* out, float t);
void vec3_cross(const Vec3f* a, const Vec3f* b, Vec3f* out);
// Returns the former length; a vector shorter than kGeomSmall is left alone and 0 returned.
float vec3_normalize(Vec3f* v);
float vec3_rotate_x_radians(Vec3f* v, float radians);
float vec3_rotate_y_radians(Vec3f* v, float radians);
float vec3_rotate_z_radians(Vec3f* v, float radians);

void geom_triangle_normal_raw(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, Vec3f* out);
void geom_plane_from_points(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float* a, float* b, float* c, float* d);
float geom_plane_eval(float a, float b, float c, float d, const Vec3f* p);
float geom_point_plane_distance(float a, float b, float c, float d, const Vec3f* p);
float geom_point_plane_distance_abs(float a, float b, float c, float d, const Vec3f* p);

int32_t geom_cylinder_cylinder_overlap(const GeomCylinder* c1, const GeomCylinder* c2, float* depth);
int32_t geom_cylinder_cylinder_overlap_dist(const GeomCylinder* c1, const GeomCylinder* c2, float* depth,
                                            float* distance);
int32_t geom_sphere_sphere_overlap(const GeomSphere* s1, const GeomSphere* s2, float* depth);
int32_t geom_sphere_sphere_overlap_dist(const GeomSphere* s1, const GeomSphere* s2, float* depth, float* distance);
int32_t geom_sphere_cylinder_overlap(const GeomSphere* s, const GeomCylinder* c, float* depth);
int32_t geom_sphere_cylinder_overlap_dist(const GeomSphere* s, const GeomCylinder* c, float* depth, float* distance);
int32_t geom_point_in_cylinder(const GeomCylinder* c, const Vec3f* p);
int32_t geom_point_in_sphere(const GeomSphere* s, const Vec3f* p);
float geom_sphere_point_distance(const GeomSphere* s, const Vec3f* p);
// 0 no crossing, 1 crossings in first (and second), 2 both ends inside (first = start, second = end).
int32_t geom_cylinder_segment_hit(const GeomCylinder* c, const Vec3f* start, const Vec3f* end, Vec3f* first,
                                  Vec3f* second);
int32_t geom_cylinder_triangle_hit(const GeomCylinder* c, const GeomTriangle* t, Vec3f* contact);
int32_t geom_sphere_segment_hit(const GeomSphere* s, const Vec3f segment[2]);
int32_t geom_sphere_triangle_hit(const GeomSphere* s, const GeomTriangle* t, Vec3f* contact);
void geom_sphere_contact_point(const GeomSphere* s, const Vec3f pq[2], Vec3f* out);
int32_t geom_tri_bounds_contain(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, const Vec3f* p, float margin);
int32_t geom_tri2_bounds_contain(float u0, float v0, float u1, float v1, float u2, float v2, float pu, float pv,
                                 float margin);
int32_t geom_point_segment_distance2d(float pu, float pv, float su, float sv, float eu, float ev, float* distance_sq);
int32_t geom_point_in_triangle_yz(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float pu, float pv,
                                  float tolerance, float normal);
int32_t geom_point_in_triangle_xz(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float pu, float pv,
                                  float tolerance, float normal);
int32_t geom_point_in_triangle_xy(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float pu, float pv,
                                  float tolerance, float normal);
int32_t geom_point_in_triangle_yz_r(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float pu, float pv,
                                    float tolerance, float normal, float radius);
int32_t geom_point_in_triangle_xz_r(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float pu, float pv,
                                    float tolerance, float normal, float radius);
int32_t geom_point_in_triangle_xy_r(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float pu, float pv,
                                    float tolerance, float normal, float radius);
// The vertical segment (x, y0, z)-(x, y1, z) against a triangle; out_y is the crossing height.
int32_t geom_vertical_segment_triangle_cross(const Vec3f vertices[3], float a, float b, float c, float d, float z,
                                             float x, float* out_y, float y0, float y1);
