// Vectors, planes and contact tests on hand-computed cases.
#include <gtest/gtest.h>

#include <cmath>

#include "static/gamemath/geometry.h"

namespace {

void expect_vec(const Vec3f& got, const Vec3f& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(Vectors, LengthsDistancesAndArithmetic) {
    const Vec3f v{2, 3, 6}, a{1, 2, 3}, b{4, 6, 3};
    EXPECT_EQ(vec3_length(&v), 7);
    EXPECT_EQ(vec3_length_sq(&v), 49);
    EXPECT_EQ(vec2_length(3, 4), 5);
    EXPECT_EQ(vec2_length_sq(3, 4), 25);
    EXPECT_EQ(vec2_distance(1, 1, 4, 5), 5);
    EXPECT_EQ(vec2_distance_sq(1, 1, 4, 5), 25);
    EXPECT_EQ(vec3_distance_sq(&a, &b), 25);
    EXPECT_EQ(math_vec3_distance(&a, &b), 5);

    Vec3f out;
    const Vec3f dir{1, 0, -1};
    EXPECT_EQ(vec3_add_scaled(&a, &dir, 2, &out), 3);
    expect_vec(out, {3, 2, 1}, 0);
    const Vec3f zero{0, 0, 0}, far{10, 20, -10};
    vec3_lerp(&zero, &far, &out, 0.25f);
    expect_vec(out, {2.5f, 5, -2.5f}, 0);

    const struct {
        Vec3f a, b, cross;
    } crosses[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                   {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                   {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                   {{2, 4, 6}, {1, 2, 3}, {0, 0, 0}}, // parallel
                   {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}}};
    for (const auto& c : crosses) {
        vec3_cross(&c.a, &c.b, &out);
        expect_vec(out, c.cross, 0);
    }
}

TEST(Vectors, NormalizeKeepsTinyVectors) {
    const struct {
        Vec3f in;
        float length;
        Vec3f out;
    } cases[] = {{{3, 0, 4}, 5, {0.6f, 0, 0.8f}},
                 {{0, 0, 0.005f}, 0, {0, 0, 0.005f}},
                 {{0, 0, 0}, 0, {0, 0, 0}},
                 {{0, -0.01f, 0}, 0.01f, {0, -1, 0}}};
    for (const auto& c : cases) {
        Vec3f v = c.in;
        EXPECT_FLOAT_EQ(vec3_normalize(&v), c.length);
        expect_vec(v, c.out);
    }
}

// A quarter turn: pi/2 reads table entry 1023 for the sine (1 exactly) and entry 0 for the cosine.
TEST(Vectors, RotationsFollowTheRightHand) {
    const float quarter = 1.5707964f;
    const struct {
        float (*rotate)(Vec3f*, float);
        Vec3f in, out;
    } cases[] = {{vec3_rotate_x_radians, {0, 1, 0}, {0, 0, 1}},
                 {vec3_rotate_y_radians, {1, 0, 0}, {0, 0, -1}},
                 {vec3_rotate_y_radians, {0, 0, 1}, {1, 0, 0}},
                 {vec3_rotate_z_radians, {1, 0, 0}, {0, 1, 0}},
                 {vec3_rotate_z_radians, {0, 2, 0}, {-2, 0, 0}}};
    for (const auto& c : cases) {
        Vec3f v = c.in;
        EXPECT_EQ(c.rotate(&v, quarter), 1.0f);
        expect_vec(v, c.out, 0);
    }
    Vec3f v{1, 0, 0};
    vec3_rotate_z_radians(&v, 0.5f);
    expect_vec(v, {std::cos(0.5f), std::sin(0.5f), 0}, 2e-3f); // table resolution
}

TEST(Planes, FromPointsAndDistances) {
    const float s3 = std::sqrt(3.0f);
    const struct {
        Vec3f p0, p1, p2;
        float a, b, c, d;
    } cases[] = {
        {{0, 2, 0}, {0, 2, 1}, {1, 2, 0}, 0, 1, 0, -2},
        {{0, 2, 0}, {1, 2, 0}, {0, 2, 1}, 0, -1, 0, 2}, // the other winding flips the normal
        {{3, 0, 0}, {0, 3, 0}, {0, 0, 3}, 1 / s3, 1 / s3, 1 / s3, -s3},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 0, 0, 0, 0},         // collinear
        {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, 0, 0, 0, 0},         // one point
        {{0, 0, 0}, {0.05f, 0, 0}, {0, 0, 0.05f}, 0, 0, 0, 0}, // raw normal below the threshold
    };
    for (const auto& c : cases) {
        float a = 9, b = 9, cc = 9, d = 9;
        geom_plane_from_points(&c.p0, &c.p1, &c.p2, &a, &b, &cc, &d);
        EXPECT_NEAR(a, c.a, 1e-6);
        EXPECT_NEAR(b, c.b, 1e-6);
        EXPECT_NEAR(cc, c.c, 1e-6);
        EXPECT_NEAR(d, c.d, 1e-6);
    }
    Vec3f raw;
    const Vec3f p0{0, 2, 0}, p1{0, 2, 1}, p2{1, 2, 0};
    geom_triangle_normal_raw(&p0, &p1, &p2, &raw);
    expect_vec(raw, {0, 1, 0}, 0);

    const Vec3f up{5, 7, 5}, below{0, -1, 0}, origin{0, 0, 0};
    EXPECT_EQ(geom_plane_eval(0, 1, 0, -2, &up), 5);
    EXPECT_EQ(geom_point_plane_distance(0, 1, 0, -2, &below), -3);
    EXPECT_EQ(geom_point_plane_distance_abs(0, 1, 0, -2, &below), 3);
    EXPECT_EQ(geom_point_plane_distance(0, 2, 0, -4, &up), 5); // divided by the normal's length
    EXPECT_NEAR(geom_point_plane_distance(1 / s3, 1 / s3, 1 / s3, -s3, &origin), -s3, 1e-6);
    EXPECT_EQ(geom_point_plane_distance(0, 0, 0, 0, &up), 0); // degenerate plane
    EXPECT_EQ(geom_point_plane_distance(0, 0.001f, 0, 5, &up), 0);
}

GeomCylinder cylinder(int16_t r, int16_t h, int16_t offset, int16_t x, int16_t y, int16_t z) {
    return {r, h, offset, {x, y, z}};
}

TEST(Contacts, CylindersAndSpheres) {
    const GeomCylinder c1 = cylinder(10, 20, 0, 0, 0, 0);
    const struct {
        GeomCylinder other;
        int32_t hit;
        float depth, distance;
    } cylinders[] = {
        {cylinder(5, 10, 0, 12, 0, 0), 1, 3, 12},
        {cylinder(5, 10, 0, 9, 0, 12), 1, 0, 15}, // sides just touch: contact with depth 0
        {cylinder(5, 10, 0, 16, 0, 0), 0, -1, 16},
        {cylinder(5, 10, 0, 10, 25, 0), 0, -1, 10}, // above the top
        {cylinder(5, 10, -5, 10, 25, 0), 1, 5, 10}, // the offset brings it down to touch at 20
        {cylinder(5, 10, 0, 0, -10, 0), 1, 15, 0},  // its top meets the bottom
        {cylinder(5, 10, 0, 0, -11, 0), 0, -1, 0},
    };
    for (const auto& c : cylinders) {
        float depth = -1, distance = -1;
        EXPECT_EQ(geom_cylinder_cylinder_overlap_dist(&c1, &c.other, &depth, &distance), c.hit) << c.other.centre.x;
        EXPECT_EQ(depth, c.depth);
        EXPECT_EQ(distance, c.distance);
        EXPECT_EQ(geom_cylinder_cylinder_overlap_dist(&c.other, &c1, &depth, &distance), c.hit);
        float depth_only = -1;
        EXPECT_EQ(geom_cylinder_cylinder_overlap(&c1, &c.other, &depth_only), c.hit);
    }

    const GeomSphere s1{{0, 0, 0}, 10};
    const struct {
        GeomSphere other;
        int32_t hit;
        float depth;
    } spheres[] = {
        {{{12, 0, 0}, 5}, 1, 3},
        {{{15, 0, 0}, 5}, 0, 0}, // touching is no contact
        {{{0, 0, 30}, 5}, 0, 0}, // apart: depth overwritten with 0
        {{{0, 0, 0}, 1}, 1, 11},
    };
    for (const auto& c : spheres) {
        float depth = -1;
        EXPECT_EQ(geom_sphere_sphere_overlap(&s1, &c.other, &depth), c.hit);
        EXPECT_EQ(depth, c.depth);
    }
    // Overlapping by 0.0058 (below the 0.008 threshold): no contact, depth 0.
    const GeomSphere a{{0, 0, 0}, 43}, b{{1, 13, 85}, 43};
    float depth = -1, distance = -1;
    EXPECT_EQ(geom_sphere_sphere_overlap_dist(&a, &b, &depth, &distance), 0);
    EXPECT_EQ(depth, 0);
    EXPECT_NEAR(distance, 85.99419f, 1e-4);

    const struct {
        GeomSphere s;
        GeomCylinder c;
        int32_t hit;
        float depth;
    } mixed[] = {
        {{{0, 24, 0}, 5}, c1, 1, 15},
        {{{0, 30, 0}, 5}, c1, 0, -1}, // 5 above the top
        {{{0, 25, 0}, 5}, c1, 1, 15}, // resting on the top
        {{{15, 10, 0}, 5}, c1, 1, 0}, // touching the side
        {{{16, 10, 0}, 5}, c1, 0, -1},
        {{{0, -5, 0}, 5}, c1, 1, 15},
        {{{0, 10, 0}, 0}, c1, 0, -1}, // no radius
        {{{0, 10, 0}, 5}, cylinder(0, 20, 0, 0, 0, 0), 0, -1},
    };
    for (const auto& c : mixed) {
        float d = -1;
        EXPECT_EQ(geom_sphere_cylinder_overlap(&c.s, &c.c, &d), c.hit) << c.s.centre.x << "," << c.s.centre.y;
        EXPECT_EQ(d, c.depth);
    }
}

TEST(Contacts, PointsInside) {
    const GeomCylinder c = cylinder(10, 20, -5, 0, 5, 0); // from y 0 to 20
    const struct {
        Vec3f p;
        int32_t in;
    } points[] = {{{1, 10, 1}, 1}, {{0, 20, 0}, 0}, {{0, 0, 0}, 0}, {{10, 10, 0}, 0}, {{7, 19.9f, 7}, 1}};
    for (const auto& p : points) EXPECT_EQ(geom_point_in_cylinder(&c, &p.p), p.in) << p.p.x << "," << p.p.y;
    const GeomSphere s{{1, 1, 1}, 10};
    const Vec3f edge{11, 1, 1}, inside{10.9f, 1, 1}, off{4, 5, 1};
    EXPECT_EQ(geom_point_in_sphere(&s, &edge), 0);
    EXPECT_EQ(geom_point_in_sphere(&s, &inside), 1);
    EXPECT_EQ(geom_sphere_point_distance(&s, &off), 5);
}

TEST(Contacts, SphereAgainstSegments) {
    const GeomSphere s{{0, 0, 0}, 5};
    const struct {
        Vec3f seg[2];
        int32_t hit;
    } cases[] = {
        {{{-10, 3, 0}, {10, 3, 0}}, 1}, {{{-10, 5, 0}, {10, 5, 0}}, 1}, // tangent
        {{{-10, 6, 0}, {10, 6, 0}}, 0}, {{{6, 0, 0}, {20, 0, 0}}, 0},   // points away
        {{{1, 0, 0}, {50, 50, 50}}, 1},                                 // starts inside
        {{{10, 0, 0}, {10, 0, 0}}, 0},                                  // no length
    };
    for (const auto& c : cases) EXPECT_EQ(geom_sphere_segment_hit(&s, c.seg), c.hit) << c.seg[0].y;

    const GeomSphere big{{0, 0, 0}, 10};
    Vec3f out;
    const Vec3f pq[2] = {{20, 0, 0}, {20, 40, 0}};
    geom_sphere_contact_point(&big, pq, &out);
    expect_vec(out, {10 / std::sqrt(2.0f), 10 / std::sqrt(2.0f), 0});
    const Vec3f around[2] = {{-1, 0, 0}, {1, 0, 0}};
    geom_sphere_contact_point(&big, around, &out);
    expect_vec(out, {0, 0, 0}, 0);
}

TEST(Contacts, TwoDimensionalHelpers) {
    const Vec3f p0{0, 0, 0}, p1{10, 5, 0}, p2{0, -5, 10};
    const Vec3f in{5, 0, 5}, out_x{11, 0, 5}, edge{-1, 6, 11};
    EXPECT_EQ(geom_tri_bounds_contain(&p0, &p1, &p2, &in, 0), 1);
    EXPECT_EQ(geom_tri_bounds_contain(&p0, &p1, &p2, &out_x, 0), 0);
    EXPECT_EQ(geom_tri_bounds_contain(&p0, &p1, &p2, &out_x, 1), 1); // margins are inclusive
    EXPECT_EQ(geom_tri_bounds_contain(&p0, &p1, &p2, &edge, 1), 1);
    EXPECT_EQ(geom_tri2_bounds_contain(0, 0, 4, 0, 0, 4, 5, 2, 1), 1);
    EXPECT_EQ(geom_tri2_bounds_contain(0, 0, 4, 0, 0, 4, 5.5f, 2, 1), 0);

    const struct {
        float pu, pv, su, sv, eu, ev;
        int32_t within;
        float d2;
    } segments[] = {
        {1, 1, 0, 0, 2, 0, 1, 1},  {3, 1, 0, 0, 2, 0, 0, 1}, // beyond the end: the distance is to the line, not clamped
        {-1, 0, 0, 0, 2, 0, 0, 0}, {0, 3, 0, 0, 0, 4, 1, 0}, {1, 1, 5, 5, 5, 5, 0, 0}, // a segment of no length
        {2, 0, 0, 0, 2, 2, 1, 2},
    };
    for (const auto& s : segments) {
        float d2 = -1;
        EXPECT_EQ(geom_point_segment_distance2d(s.pu, s.pv, s.su, s.sv, s.eu, s.ev, &d2), s.within)
            << s.pu << "," << s.pv;
        EXPECT_NEAR(d2, s.d2, 1e-6);
    }
}

// The triangle (0,0,0), (10,0,0), (0,0,10) seen from above: (u, v) = (z, x).
TEST(Contacts, PointInTriangleProjections) {
    const Vec3f p0{0, 0, 0}, p1{10, 0, 0}, p2{0, 0, 10};
    const struct {
        float u, v, tolerance, normal, radius;
        int32_t in;
    } cases[] = {
        {2, 2, 0, 1, 1, 1},          {20, 20, 0, 1, 1, 0}, // outside the box
        {5.2f, 5.2f, 0, 1, 1, 1},                          // just outside the far edge: within the edge radius
        {5.2f, 5.2f, 0, 0.3f, 1, 0},                       // but a steep triangle takes no edge radius
        {6, 6, 0, 1, 1, 0},          {6, 6, 0, 1, 2, 1},   // a larger radius
        {-0.5f, -0.5f, 0, 0, 1, 1},                        // near a vertex
        {5.2f, 5.2f, 5, 0.3f, 1, 1},                       // the tolerance admits it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geom_point_in_triangle_xz_r(&p0, &p1, &p2, c.u, c.v, c.tolerance, c.normal, c.radius), c.in)
            << c.u << "," << c.v << " r " << c.radius;
    }
    EXPECT_EQ(geom_point_in_triangle_xz(&p0, &p1, &p2, 6, 6, 0, 1), 0);
    // The same triangle stood up in the other projections.
    const Vec3f q0{0, 0, 0}, q1{0, 0, 10}, q2{0, 10, 0}; // (y, z) plane
    EXPECT_EQ(geom_point_in_triangle_yz(&q0, &q1, &q2, 2, 2, 0, 1), 1);
    EXPECT_EQ(geom_point_in_triangle_yz(&q0, &q1, &q2, 6, 6, 0, 1), 0);
    const Vec3f r0{0, 0, 0}, r1{10, 0, 0}, r2{0, 10, 0}; // (x, y) plane
    EXPECT_EQ(geom_point_in_triangle_xy(&r0, &r1, &r2, 2, 2, 0, 1), 1);
    EXPECT_EQ(geom_point_in_triangle_xy(&r0, &r1, &r2, 6, 6, 0, 1), 0);
}

GeomTriangle triangle(Vec3f p0, Vec3f p1, Vec3f p2) {
    GeomTriangle t{{p0, p1, p2}, 0, 0, 0, 0};
    geom_plane_from_points(&p0, &p1, &p2, &t.a, &t.b, &t.c, &t.d);
    return t;
}

TEST(Contacts, VerticalSegmentAgainstTriangles) {
    const GeomTriangle flat = triangle({-100, 0, -100}, {0, 0, 100}, {100, 0, -100});
    const GeomTriangle slope = triangle({0, 0, 0}, {0, 0, 10}, {10, 5, 0}); // y = x / 2
    const GeomTriangle wall = triangle({0, 0, 0}, {0, 10, 0}, {0, 0, 10});
    const struct {
        const GeomTriangle* t;
        float x, z, y0, y1;
        int32_t hit;
        float y;
    } cases[] = {
        {&flat, 0, 0, -5, 5, 1, 0},   {&flat, 0, 0, 1, 5, 0, 0},     {&flat, 0, 0, -5, -1, 0, 0},
        {&flat, 0, 150, -5, 5, 0, 0}, {&slope, 2, 2, -10, 10, 1, 1}, {&slope, 2, 2, 10, -10, 1, 1},
        {&wall, 0, 1, -10, 10, 0, 0}, // no vertical component: never crossed
    };
    for (const auto& c : cases) {
        float y = 0;
        EXPECT_EQ(geom_vertical_segment_triangle_cross(c.t->vertices, c.t->a, c.t->b, c.t->c, c.t->d, c.z, c.x, &y,
                                                       c.y0, c.y1),
                  c.hit)
            << c.x << "," << c.z << " " << c.y0 << ".." << c.y1;
        if (c.hit) {
            EXPECT_NEAR(y, c.y, 1e-5);
        }
    }
}

// The point on the sphere toward the midpoint of the triangle's first edge.
Vec3f toward(const GeomSphere& s, const Vec3f& a, const Vec3f& b) {
    const double mx = (a.x + b.x) / 2.0 - s.centre.x, my = (a.y + b.y) / 2.0 - s.centre.y,
                 mz = (a.z + b.z) / 2.0 - s.centre.z;
    const double k = s.radius / std::sqrt(mx * mx + my * my + mz * mz);
    return {static_cast<float>(s.centre.x + mx * k), static_cast<float>(s.centre.y + my * k),
            static_cast<float>(s.centre.z + mz * k)};
}

TEST(Contacts, SphereAgainstTriangles) {
    const GeomTriangle ground = triangle({-100, 0, -100}, {0, 0, 100}, {100, 0, -100});
    const struct {
        GeomSphere s;
        int32_t hit;
    } cases[] = {
        {{{0, 5, 0}, 10}, 1},    // resting on the face away from its edges
        {{{0, -5, 0}, 10}, 1},   // from below
        {{{0, 15, 0}, 10}, 0},   // above the reach
        {{{0, 5, -103}, 10}, 1}, // beyond the face, touching the edge
        {{{0, 5, -115}, 10}, 0}, // outside the grown box
        {{{90, 5, 50}, 10}, 0},  // over the box but off the face
    };
    for (const auto& c : cases) {
        Vec3f contact{-1, -1, -1};
        EXPECT_EQ(geom_sphere_triangle_hit(&c.s, &ground, &contact), c.hit) << c.s.centre.y << "," << c.s.centre.z;
        if (c.hit) expect_vec(contact, toward(c.s, ground.vertices[0], ground.vertices[1]), 1e-4f);
    }
}

TEST(Contacts, CylinderAgainstSegments) {
    const GeomCylinder c = cylinder(10, 20, 0, 0, 0, 0);
    const GeomCylinder moved = cylinder(10, 20, -5, 100, 50, -100);
    const struct {
        const GeomCylinder* c;
        Vec3f s, e;
        int32_t hit;
        Vec3f first, second;
    } cases[] = {
        {&c, {1, 5, 1}, {2, 6, 2}, 2, {1, 5, 1}, {2, 6, 2}},           // both ends inside
        {&c, {-20, 10, 0}, {20, 10, 0}, 1, {-10, 10, 0}, {10, 10, 0}}, // through both sides
        {&c, {20, 10, 0}, {-20, 10, 0}, 1, {10, 10, 0}, {-10, 10, 0}},
        {&c, {0, 30, 0}, {12, 0, 0}, 1, {4, 20, 0}, {10, 5, 0}}, // in through the top, out the side
        {&c, {0, 30, 0}, {0, 10, 0}, 0, {}, {}},                 // only the top face: no contact
        {&c, {-20, 10, 15}, {20, 10, 15}, 0, {}, {}},            // passes beside
        {&c, {-20, 30, 0}, {20, 30, 0}, 0, {}, {}},              // passes above
        {&c, {-20, 10, 0}, {-15, 10, 0}, 0, {}, {}},             // stops short
        {&moved, {80, 55, -100}, {120, 55, -100}, 1, {90, 55, -100}, {110, 55, -100}},
    };
    for (const auto& k : cases) {
        Vec3f first{-1, -1, -1}, second{-1, -1, -1};
        const int32_t hit = geom_cylinder_segment_hit(k.c, &k.s, &k.e, &first, &second);
        EXPECT_EQ(hit, k.hit) << k.s.x << "," << k.s.y << "," << k.s.z;
        if (hit) {
            expect_vec(first, k.first, 1e-4f);
            expect_vec(second, k.second, 1e-4f);
        }
    }
    // One side crossing: only the first point is written.
    Vec3f first, second{-1, -1, -1};
    const Vec3f s{0, 10, 0}, e{20, 10, 0};
    EXPECT_EQ(geom_cylinder_segment_hit(&c, &s, &e, &first, &second), 1);
    expect_vec(first, {10, 10, 0});
    expect_vec(second, {-1, -1, -1}, 0);
}

TEST(Contacts, CylinderAgainstTriangles) {
    const GeomCylinder c = cylinder(10, 20, 0, 0, 0, 0);
    const struct {
        GeomTriangle t;
        int32_t hit;
        Vec3f contact;
    } cases[] = {
        // An edge crosses the side: the crossing nearest the edge's start.
        {triangle({-20, 10, 0}, {20, 10, 0}, {0, 10, 40}), 1, {-10, 10, 0}},
        // Edges all outside, the axis pierces the face at y 10: toward the first edge's midpoint.
        {triangle({-100, 10, -100}, {0, 10, 100}, {100, 10, -100}), 1, {-10, 10, 0}},
        // A small triangle inside: its first edge lies inside, the contact is its start.
        {triangle({-1, 10, -1}, {0, 10, 1}, {1, 10, -1}), 1, {-1, 10, -1}},
        // A slope over the top, reached only by the top's sphere.
        {triangle({-30, 10, -30}, {-30, 10, 30}, {30, 40, 0}),
         1,
         {-30 / std::sqrt(10.0f), 20 - 10 / std::sqrt(10.0f), 0}},
        {triangle({-100, -5, -100}, {0, -5, 100}, {100, -5, -100}), 0, {}}, // wholly below
        {triangle({-100, 45, -100}, {0, 45, 100}, {100, 45, -100}), 0, {}}, // wholly above
        {triangle({50, 0, 0}, {50, 20, 0}, {50, 0, 20}), 0, {}},            // beside
    };
    for (const auto& k : cases) {
        Vec3f contact{-1, -1, -1};
        EXPECT_EQ(geom_cylinder_triangle_hit(&c, &k.t, &contact), k.hit)
            << k.t.vertices[0].x << "," << k.t.vertices[0].y;
        if (k.hit) expect_vec(contact, k.contact, 1e-4f);
    }
}

} // namespace
