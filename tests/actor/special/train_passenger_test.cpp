// The train passenger: both walks through the train interior (the snap to z 130, the train door
// opened at frame 20 of the gesture, the door sounds heard at (140, 0, 350)), its removal in the
// frame its last state ends, and its parent's pointer cleared when it goes.
#include "actor/special/ac_train_passenger.h"
#include "actor/structure/ac_train.h"
#include "game/play.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

struct PassengerRig {
    FakeNeighbours fakes;
    VillagerWorld world{fakes};
    TrainDoor door{};
    Actor parent{};

    PassengerRig() {
        world.start();
        door.s.actor.name_id = kTrainDoorItem;
        m_actor_link(&world.play()->actors, &door.s.actor, kPartObjects);
    }
    ~PassengerRig() { m_actor_unlink(&world.play()->actors, &door.s.actor); }
    // Made as make_npc makes it: the argument is the head value, the actor's own argument -1.
    TrainPassenger* make(int16_t argument) {
        PlayState* p = world.play();
        Actor* a = m_actor_spawn(&p->actors, p, kTrainPassengerProfile, 0.0f, 12.0f, 0.0f, 0, 0, 0, 0, 0, argument,
                                 kTrainPassengerId, -1, 255, -1);
        if (a == nullptr) return nullptr;
        a->parent = &parent;
        parent.child = a;
        return train_passenger_of(a);
    }
    Actor* base(TrainPassenger* t) { return npc_base(&t->npc); }
    // The animation's frame moved from `from` to `to`.
    static void frames(TrainPassenger* t, float from, float to) {
        t->npc.anime[0].frame.previous = from;
        t->npc.anime[0].frame.current = to;
        t->npc.anime[0].frame.speed = 0.5f;
    }
    void step(TrainPassenger* t) { t->step(t, world.play()); }
    std::vector<std::string> door_sounds() {
        std::vector<std::string> out;
        for (const std::string& call : fakes.log.starting("Vx_SourceSeStart(")) out.push_back(call);
        fakes.log.clear();
        return out;
    }
};

// Walking through the car it is never paired with a villager beside it for a chat.
TEST(TrainPassenger, AVillagerBesideItIsNotPairedWithItForAChat) {
    FakeNeighbours fakes;
    VillagerWorld world{fakes};
    world.start();
    npc_actor* v = world.idle(200.0f, 130.0f);
    ASSERT_NE(v, nullptr);
    PlayState* p = world.play();
    Actor* a = m_actor_spawn(&p->actors, p, kTrainPassengerProfile, 0.0f, 12.0f, 0.0f, 0, 0, 0, 0, 0, -1,
                             kTrainPassengerId, 0, 255, -1);
    ASSERT_NE(a, nullptr);
    world.frame();
    npc_base(v)->world.pos = {a->world.pos.x + 30.0f, a->world.pos.y, a->world.pos.z};
    v->chat_cooldown = 0.0f;
    world.frame();
    EXPECT_EQ(train_passenger_of(a)->npc.chat_partner, nullptr);
    EXPECT_NE(v->chat_partner, &train_passenger_of(a)->npc);
}

TEST(TrainPassenger, InFromTheSideThroughTheDoor) {
    PassengerRig rig;
    TrainPassenger* t = rig.make(1);
    ASSERT_NE(t, nullptr);
    Actor* a = rig.base(t);
    EXPECT_EQ(t->state, 0);
    EXPECT_EQ(t->door, &rig.door.s.actor);
    EXPECT_FLOAT_EQ(a->world.pos.x, 100.0f);
    EXPECT_FLOAT_EQ(a->world.pos.z, 48.0f);
    EXPECT_FLOAT_EQ(a->world.pos.y, 12.0f);
    EXPECT_EQ(a->shape_angle.y, 0x4000);
    EXPECT_FLOAT_EQ(t->npc.target_speed, 1.0f);
    rig.step(t);
    EXPECT_EQ(t->state, 0);
    a->world.pos.x = 141.0f;
    rig.step(t);
    EXPECT_EQ(t->state, 1);
    EXPECT_FLOAT_EQ(t->npc.target_speed, 0.0f);
    for (int i = 0; i < 20 && t->state == 1; i++) rig.step(t);
    EXPECT_EQ(t->state, 2);
    EXPECT_EQ(a->shape_angle.y, 0);
    EXPECT_EQ(t->next_state, 3);
    // The gesture's first step snaps it to the door at z 130.
    t->npc.play_state = 0;
    PassengerRig::frames(t, 10.0f, 11.0f);
    rig.step(t);
    EXPECT_FLOAT_EQ(a->world.pos.x, 140.0f);
    EXPECT_FLOAT_EQ(a->world.pos.z, 130.0f);
    EXPECT_EQ(rig.door.open_request, 0);
    PassengerRig::frames(t, 19.5f, 20.0f);
    rig.step(t);
    EXPECT_EQ(rig.door.open_request, 1);
    t->npc.play_state = 1;
    rig.step(t);
    EXPECT_EQ(t->state, 3);
    a->world.pos.z = 351.0f;
    t->npc.play_state = 0;
    rig.step(t);
    EXPECT_EQ(t->state, 4);
    EXPECT_FLOAT_EQ(a->world.pos.z, 350.0f);
    // The door sounds at the fixed point while the last animation runs.
    rig.door_sounds();
    PassengerRig::frames(t, 1.5f, 2.0f);
    rig.step(t);
    PassengerRig::frames(t, 26.5f, 27.0f);
    rig.step(t);
    const std::vector<std::string> heard = rig.door_sounds();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].rfind("Vx_SourceSeStart(1042", 0), 0u);
    EXPECT_EQ(heard[1].rfind("Vx_SourceSeStart(1043", 0), 0u);
    // Its last animation ends: it asks to go in that frame; its parent forgets it.
    t->npc.play_state = 1;
    rig.step(t);
    EXPECT_EQ(t->state, -1);
    m_actor_delete(&rig.world.play()->actors, a, rig.world.play());
    EXPECT_EQ(rig.parent.child, nullptr);
}

TEST(TrainPassenger, OutThroughTheDoorToTheSide) {
    PassengerRig rig;
    TrainPassenger* t = rig.make(0);
    ASSERT_NE(t, nullptr);
    Actor* a = rig.base(t);
    EXPECT_EQ(t->state, 5);
    EXPECT_FLOAT_EQ(a->world.pos.x, 140.0f);
    EXPECT_FLOAT_EQ(a->world.pos.z, 350.0f);
    EXPECT_EQ(static_cast<uint16_t>(a->shape_angle.y), 0x8000);
    t->npc.play_state = 1;
    rig.step(t);
    EXPECT_EQ(t->state, 6);
    a->world.pos.z = 129.0f;
    t->npc.play_state = 0;
    rig.step(t);
    EXPECT_EQ(t->state, 7);
    EXPECT_FLOAT_EQ(a->world.pos.z, 130.0f);
    PassengerRig::frames(t, 19.5f, 20.0f);
    rig.step(t);
    EXPECT_EQ(rig.door.open_request, 1);
    t->npc.play_state = 1;
    rig.step(t);
    EXPECT_EQ(t->state, 8);
    // Placed beside the door facing 0x6000, then turned to 0xC000.
    rig.step(t);
    EXPECT_FLOAT_EQ(a->world.pos.x, 150.0f);
    EXPECT_FLOAT_EQ(a->world.pos.z, 70.0f);
    for (int i = 0; i < 20 && t->state == 8; i++) rig.step(t);
    EXPECT_EQ(t->state, 9);
    EXPECT_EQ(static_cast<uint16_t>(a->shape_angle.y), 0xC000);
    rig.step(t);
    EXPECT_EQ(t->state, 9);
    a->world.pos.x = 99.0f;
    rig.step(t);
    EXPECT_EQ(t->state, -1);
}

} // namespace
