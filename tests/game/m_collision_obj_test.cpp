// Object collision: which pairs are tested, hit marks, the push shared by weight classes, the
// registration limits and the triangle colliders.
#include "support/game/game_harness.h"

#include "game/m_actor.h"
#include "game/m_collision_obj.h"
#include "game/play.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace orv::game_test;

// Registers colliders in a check list, runs the pair check and reads back hit marks, partners and
// pushes. An Owner joins an actor, whose status collects the push, with one pipe. The usual path
// is to set the shapes, clear the list, add each collider and run the check, and the fixture's run
// does the last three for two pipes. Marks land in the collider's flags, while the push lands in
// the owning actor's status. This empty function gives each actor a non-null move, because an
// actor without one counts as deleted and its collider is refused.
void no_move(Actor*, PlayState*) {}

struct Owner {
    Actor actor{};
    ColliderPipe pipe{};
    explicit Owner(uint8_t weight = 50) {
        // Must come before the weight is set, since it resets the weight to 50.
        collider_status_init(&actor.collision);
        actor.collision.weight = weight;
        actor.move = no_move;
        // A non-zero start value, so that a test can tell when a collision has stopped the actor.
        actor.speed = 3.0f;
    }
    // A pipe of radius 10, height 30, at (x, y, z); kinds and reactions both bit 3 by default.
    void set_pipe(int16_t x, int16_t y, int16_t z, uint8_t flags_a = 0x09, uint8_t flags_b = 0x08) {
        collider_pipe_ct(nullptr, &pipe);
        // Bit 0 of flags_a makes the pipe active, so 0x09 is active plus kind bit 3; with 0x08
        // alone the pipe starts no hit.
        const ColliderPipeData data = {flags_a, flags_b, kColliderPipe, 1, 10, 30, 0, x, y, z};
        collider_pipe_set(nullptr, &pipe, &actor, &data);
    }
};

class ObjCollisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        play_ = std::make_unique<PlayState>();
        collider_check_list_ct(play_.get(), list());
    }
    ColliderCheckList* list() { return &play_->collision_check; }
    // An ASSERT that fails here leaves this helper, not the calling test, whose own checks still
    // run.
    void run(Owner& a, Owner& b) {
        collider_check_list_clear(play_.get(), list());
        ASSERT_EQ(collider_check_list_add(play_.get(), list(), &a.pipe.head), 0);
        ASSERT_EQ(collider_check_list_add(play_.get(), list(), &b.pipe.head), 1);
        collider_check_run(play_.get(), list());
    }
    std::unique_ptr<PlayState> play_;
};

TEST_F(ObjCollisionTest, StatusStartsAtItsDefaults) {
    ActorCollisionStatus s;
    s.push = {1, 2, 3};
    s.result = 7;
    collider_status_init(&s);
    EXPECT_EQ(s.radius, 10);
    EXPECT_EQ(s.height, 10);
    EXPECT_EQ(s.y_offset, 0);
    EXPECT_EQ(s.weight, 50);
    EXPECT_EQ(s.flag, 8);
    EXPECT_FLOAT_EQ(s.push.x, 0.0f);
    EXPECT_EQ(s.result, 0u);
    const ColliderStatusData dims = {3, 13, 30, -10, 254};
    // Setting the dimensions must leave a push already collected alone, so 4 has to survive.
    s.push = {4, 4, 4};
    collider_pipe_set_dims(&s, &dims);
    EXPECT_EQ(s.weight, 254);
    EXPECT_EQ(s.y_offset, -10);
    EXPECT_FLOAT_EQ(s.push.x, 4.0f);
}

TEST_F(ObjCollisionTest, WeightClassesShareThePush) {
    // Pipes of radius 10 with centres 16 apart along x overlap by 4.
    const struct {
        // Below 254, each side moves by the other's share of the total weight: for 50 and 150, A
        // moves 4 * 150 / 200 = 3 and B moves 1. 254 yields only to 254, at half each, and to 255,
        // which never moves. Two zero weights give no push, where the share would divide by zero.
        uint8_t wa, wb;
        float pa, pb;
    } cases[] = {{50, 150, -3, 1}, {150, 50, -1, 3},  {255, 255, 0, 0}, {255, 50, 0, 4},  {254, 255, -4, 0},
                 {254, 50, 0, 4},  {254, 254, -2, 2}, {50, 254, -4, 0}, {50, 255, -4, 0}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        // New owners for each row, so no push carries over from the row before.
        Owner a(c.wa), b(c.wb);
        a.set_pipe(0, 0, 0);
        b.set_pipe(16, 0, 0);
        run(a, b);
        EXPECT_FLOAT_EQ(a.actor.collision.push.x, c.pa) << int(c.wa) << "/" << int(c.wb);
        EXPECT_FLOAT_EQ(b.actor.collision.push.x, c.pb) << int(c.wa) << "/" << int(c.wb);
        // Marked either way, even when nobody moves.
        EXPECT_TRUE(a.pipe.head.flags_a & 2);
        EXPECT_TRUE(b.pipe.element_flags & 2);
        EXPECT_EQ(a.pipe.head.partner, &b.actor);
        EXPECT_EQ(b.pipe.head.partner, &a.actor);
    }
}

TEST_F(ObjCollisionTest, VerticalCentresPushAlongXAndTheOverridePushesTheOther) {
    Owner a, b;
    a.set_pipe(5, 0, 5);
    // The centres share x and z, so there is no horizontal direction to push along and the x axis
    // stands in. The heights 0 to 30 and 10 to 40 overlap.
    b.set_pipe(5, 10, 5);
    run(a, b);
    // Overlap 20 shared 50/50 along x, A toward -x.
    EXPECT_FLOAT_EQ(a.actor.collision.push.x, -10.0f);
    EXPECT_FLOAT_EQ(b.actor.collision.push.x, 10.0f);
    EXPECT_FLOAT_EQ(a.actor.collision.push.z, 0.0f);

    Owner c(255), d;
    c.set_pipe(0, 0, 0, 0x49); // bit 6: pushes the other whatever the weights
    d.set_pipe(0, 0, 16);
    // The pipes overlap by 20 - 16 = 4 along z, and d takes all of it.
    run(c, d);
    EXPECT_FLOAT_EQ(d.actor.collision.push.z, 4.0f);
    EXPECT_FLOAT_EQ(c.actor.collision.push.z, 0.0f);
    // The pushed actor also loses its speed of 3, while the one pushing keeps it.
    EXPECT_FLOAT_EQ(d.actor.speed, 0.0f);
    EXPECT_FLOAT_EQ(c.actor.speed, 3.0f);
}

TEST_F(ObjCollisionTest, PairsThatAreNeverTested) {
    const struct {
        bool same_owner;
        // A pair counts only when each side reacts to the other's kind. In the fourth row A is
        // kind 4 and reacts to 3 while B is kind 3 and reacts to 4, so it hits. 0x0D adds bit 2,
        // which keeps the mark but drops the push.
        uint8_t a_kinds, a_reacts, b_kinds, b_reacts;
        bool no_push;
        bool hit;
    } cases[] = {
        {false, 0x09, 0x08, 0x09, 0x08, false, true},  {true, 0x09, 0x08, 0x09, 0x08, false, false}, // one owner
        {false, 0x09, 0x10, 0x09, 0x08, false, false}, // A reacts to kind 4, B is kind 3: one way only
        {false, 0x11, 0x08, 0x09, 0x10, false, true},  {false, 0x08, 0x08, 0x09, 0x08, false, false}, // A not active
        {false, 0x0D, 0x08, 0x09, 0x08, true, true}, // no push: marked, unmoved
    };
    for (const auto& c : cases) {
        Owner a, b;
        a.set_pipe(0, 0, 0, c.a_kinds, c.a_reacts);
        b.set_pipe(16, 0, 0, c.b_kinds, c.b_reacts);
        // Has to follow set_pipe, which writes the owner itself.
        if (c.same_owner) b.pipe.head.owner = &a.actor;
        run(a, b);
        EXPECT_EQ((a.pipe.head.flags_a & 2) != 0, c.hit) << int(c.a_kinds) << "/" << int(c.a_reacts);
        const bool pushed = a.actor.collision.push.x != 0.0f;
        EXPECT_EQ(pushed, c.hit && !c.no_push) << int(c.a_kinds);
    }
}

TEST_F(ObjCollisionTest, RegistrationLimitsPauseAndShapes) {
    // Held by pointer because the list and the pipes keep addresses, which must not change as the
    // vector grows.
    std::vector<std::unique_ptr<Owner>> owners;
    for (int i = 0; i < 51; i++) {
        owners.push_back(std::make_unique<Owner>());
        owners.back()->set_pipe(static_cast<int16_t>(i * 100), 0, 0);
    }
    for (int i = 0; i < 50; i++) EXPECT_EQ(collider_check_list_add(play_.get(), list(), &owners[i]->pipe.head), i);
    // Plants an old hit mark to show that adding wipes it even when the list is full.
    owners[50]->pipe.head.flags_a |= 2;
    EXPECT_EQ(collider_check_list_add(play_.get(), list(), &owners[50]->pipe.head), -1);
    EXPECT_EQ(list()->count, 50);
    EXPECT_FALSE(owners[50]->pipe.head.flags_a & 2); // cleared before the refusal
    // Locked: clearing does nothing and adding fails.
    list()->flags = 1;
    collider_check_list_clear(play_.get(), list());
    EXPECT_EQ(list()->count, 50);
    list()->flags = 0;
    collider_check_list_clear(play_.get(), list());
    EXPECT_EQ(list()->count, 0);
    // Paused, a deleted owner or a collider without shape: refused.
    play_->pause.paused = 1;
    EXPECT_EQ(collider_check_list_add(play_.get(), list(), &owners[0]->pipe.head), -1);
    play_->pause.paused = 0;
    // A null move is how a deleted actor is recognised.
    owners[1]->actor.move = nullptr;
    EXPECT_EQ(collider_check_list_add(play_.get(), list(), &owners[1]->pipe.head), -1);
    ColliderPipe empty;
    collider_pipe_ct(nullptr, &empty);
    // The owner is a live actor, so the refusal can come only from the missing shape.
    empty.head.owner = &owners[2]->actor;
    EXPECT_EQ(collider_check_list_add(play_.get(), list(), &empty.head), -1);
    EXPECT_EQ(list()->count, 0);
}

TEST_F(ObjCollisionTest, JointSpheresAgainstSpheresAndPipes) {
    Owner body, pipe_owner, other;
    pipe_owner.set_pipe(0, 0, 0); // radius 10, y 0 to 30
    ColliderJointElement elements[2] = {};
    // Bit 0 switches an element on and bit 1 is its hit mark, so the check writes its results into
    // this array.
    elements[0].flags = 1;
    elements[0].sphere = {{15, 10, 0}, 8}; // reaches the pipe: 15 < 10 + 8
    elements[1].flags = 0;                 // inactive, though overlapping
    elements[1].sphere = {{5, 10, 0}, 8};
    ColliderJointSpheres spheres{};
    spheres.head = {&body.actor, nullptr, 0x09, 0x08, kColliderJointSpheres};
    spheres.count = 2;
    spheres.elements = elements;
    ColliderJointElement far_elements[1] = {};
    far_elements[0].flags = 1;
    // It is 23 from element 1 and 28 from the pipe, out of reach of both, so the pipe must not get
    // this owner as partner.
    far_elements[0].sphere = {{28, 10, 0}, 6}; // meets element 0 only (13 < 14)
    ColliderJointSpheres far_spheres{};
    far_spheres.head = {&other.actor, nullptr, 0x09, 0x08, kColliderJointSpheres};
    far_spheres.count = 1;
    far_spheres.elements = far_elements;

    EXPECT_EQ(collider_check_list_add(play_.get(), list(), &spheres.head), 0);
    EXPECT_EQ(collider_check_list_add(play_.get(), list(), &pipe_owner.pipe.head), 1);
    EXPECT_EQ(collider_check_list_add(play_.get(), list(), &far_spheres.head), 2);
    collider_check_run(play_.get(), list());
    EXPECT_TRUE(elements[0].flags & 2);
    EXPECT_FALSE(elements[1].flags & 2);
    EXPECT_TRUE(pipe_owner.pipe.element_flags & 2);
    EXPECT_TRUE(far_elements[0].flags & 2);
    EXPECT_FALSE(pipe_owner.pipe.head.partner == &other.actor);
    // The sphere at x 15 and the pipe at x 0 share a push of 3 (50/50): the body toward +x.
    EXPECT_GT(body.actor.collision.push.x, 0.0f);
    // Only the signs are tested, because the body also overlaps the far sphere, by 14 - 13 = 1.
    EXPECT_LT(pipe_owner.actor.collision.push.x, 0.0f);
}

TEST_F(ObjCollisionTest, TrianglesDetectWithoutPushing) {
    Owner tool_owner, target;
    target.set_pipe(0, 0, 0);
    // A vertical triangle across the pipe at x = 5.
    const ColliderTriangleElementData tri[1] = {{1, {{5, -10, -20}, {5, 40, 0}, {5, -10, 20}}}};
    const ColliderTriangleData data = {0x00, 0x02, kColliderTriangles, 1, tri};
    ColliderTriangles tris;
    ColliderTriangleElement elements[1];
    collider_triangles_ct(nullptr, &tris);
    // The caller supplies the element storage, which has to outlive the registration.
    collider_triangles_set(nullptr, &tris, &tool_owner.actor, &data, elements);
    // The triangle lies in the plane x = 5, so its normal is along x; the sign depends on the
    // corner order, hence fabs.
    EXPECT_NEAR(std::fabs(elements[0].triangle.a), 1.0f, 1e-5);
    Vec3f centroid;
    collider_triangle_centroid(&elements[0], &centroid);
    EXPECT_FLOAT_EQ(centroid.x, 5.0f);
    // The mean of the corner heights: (-10 + 40 - 10) / 3.
    EXPECT_FLOAT_EQ(centroid.y, 20.0f / 3.0f);

    EXPECT_EQ(collider_check_list_add(play_.get(), list(), &target.pipe.head), 0);
    // Triangles have a list of their own, so this is index 0 again, and a pipe offered to that
    // list is refused.
    EXPECT_EQ(collider_check_list_add_triangles(play_.get(), list(), &tris.head), 0);
    EXPECT_EQ(collider_check_list_add_triangles(play_.get(), list(), &target.pipe.head), -1);
    collider_check_run(play_.get(), list());
    // Triangles report a hit through bit 2 of flags_b, and the target is neither marked nor
    // pushed.
    EXPECT_TRUE(tris.head.flags_b & 4);
    EXPECT_EQ(tris.head.partner, &target.actor);
    EXPECT_FALSE(target.pipe.head.flags_a & 2);
    EXPECT_FLOAT_EQ(target.actor.collision.push.x, 0.0f);
    EXPECT_EQ(collider_triangle_list_count(), 1);
    // One clear empties the triangle list too.
    collider_check_list_clear(play_.get(), list());
    EXPECT_EQ(collider_triangle_list_count(), 0);
}

} // namespace
