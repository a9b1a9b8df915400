// The controller's per-frame work: tokens, attention events, chat pairing, the conversation
// circle and the extra villager's placement.
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/npc_procs.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Drives the single villager controller, partly through whole frames for the cool-downs and
// attention events, partly by calling the pairing and circle functions on villagers set at exact
// places. world.start() has to run before the controller is used, and random values have to be
// queued before the frame that draws them. The weather, the demo number and the running
// conversation are global, so tests that change them set them back.
npc_controller* controller() { return npc_controller_instance; }

TEST(NpcTokens, CoolDownsAreDrawnAtResetAndAFullDoorCoolDownIsDrawnAgain) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    world.start();
    // The first move finds both cool-downs at 0: door 60 x (1 + r * 3), umbrella 30 + r * 30.
    random.queue({0.9f, 0.5f});
    world.frame();
    // The product r * 3 is cut to a whole number: 0.9 gives 2.7, then 2, so the door waits 60 x 3
    // = 180 frames. The umbrella keeps its fraction: 30 + 0.5 x 30 = 45.
    EXPECT_EQ(controller()->door.cooldown, 180.0f);
    EXPECT_EQ(controller()->umbrella.cooldown, 45.0f);
    // 180 is not inside (0, 180): drawn again on the next frame; the umbrella counts down.
    random.queue({0.0f});
    world.frame();
    EXPECT_EQ(controller()->door.cooldown, 60.0f);
    EXPECT_EQ(controller()->umbrella.cooldown, 44.0f);
    world.frame();
    EXPECT_EQ(controller()->door.cooldown, 59.0f);
    // A block change resets both, then this frame counts them down.
    field_current->actor_block_assigned = 1;
    // 0.4 x 3 is cut to 1, so the door is drawn as 120 and the umbrella as 30. Both lose 1 in the
    // same frame, unlike on the first frame, which left the drawn values whole.
    random.queue({0.4f, 0.0f});
    world.frame();
    field_current->actor_block_assigned = 0;
    EXPECT_EQ(controller()->door.cooldown, 119.0f);
    EXPECT_EQ(controller()->umbrella.cooldown, 29.0f);
}

TEST(NpcTokens, TheUmbrellaIsFreeOnlyInTheFrameItsCoolDownReachedZero) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    world.start();
    world.town.put(0, 3, 1, 1, 4, 5);
    Actor* v = world.make(0xE003, 0, 1, 1, 6, 6);
    ASSERT_NE(v, nullptr);
    common_data.rt.weather_kind = 1;
    // No holder and two frames to go: the token is refused at 2 and at 1, and given once the count
    // stands at 0.
    controller()->umbrella = {nullptr, 2.0f};
    EXPECT_FALSE(npc_umbrella_token_take(npc_of(v)));
    world.frame(); // 1 left
    EXPECT_FALSE(npc_umbrella_token_take(npc_of(v)));
    world.frame(); // reached 0
    EXPECT_TRUE(npc_umbrella_token_take(npc_of(v)));
    EXPECT_EQ(controller()->umbrella.holder, v);
    random.queue({0.0f});
    // Finding the count at 0 when a frame starts makes the controller draw again, so a villager
    // can take the umbrella only between the frame that reached 0 and this one. A draw of 0.0
    // gives the shortest wait, 30.
    world.frame(); // the controller's reset clears the holder
    EXPECT_EQ(controller()->umbrella.holder, nullptr);
    EXPECT_EQ(controller()->umbrella.cooldown, 30.0f);
    // Without rain nobody takes it.
    common_data.rt.weather_kind = 0;
    // No holder and a count of 0 are the conditions that allowed the take above, so the missing
    // rain is the only thing left to refuse it.
    controller()->umbrella = {nullptr, 0.0f};
    EXPECT_FALSE(npc_umbrella_token_take(npc_of(v)));
}

TEST(NpcAttention, TheLastEventPostedInAFrameIsSeenOnTheNext) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    npc_service_table* t = service_table_pointers().npc;
    int first_object = 0;
    const Vec3f first{1, 2, 3}, second{40, 50, 60};
    t->post_attention(1, &first_object, &first);
    t->post_attention(2, nullptr, &second);
    // Posting does not touch the event that villagers read; the next frame moves it there. All of
    // them thus see the same event, whatever their order in the frame.
    EXPECT_EQ(t->attention.kind, 0);
    world.frame();
    EXPECT_EQ(t->attention.kind, 2);
    EXPECT_EQ(t->attention.object, nullptr);
    EXPECT_EQ(t->attention.position.z, 60.0f);
    // An event lasts one frame: with nothing new posted, the kind goes back to 0.
    world.frame();
    EXPECT_EQ(t->attention.kind, 0);
}

// Villagers shown and ready to chat, at the given positions.
std::vector<npc_actor*> chatters(VillagerWorld& world, std::initializer_list<Vec3f> at) {
    std::vector<npc_actor*> out;
    int n = 0;
    for (const Vec3f& p : at) {
        world.town.put(n, 20 + n, 1, 1, 2 + n, 2);
        // 0xE014 is 0xE000 + 20, so actor n matches the record of villager 20 + n put into town
        // slot n just before.
        Actor* v = world.make(static_cast<uint16_t>(0xE014 + n), n, 1, 1, 2 + n, 8);
        v->world.pos = p;
        // Pairing passes over hidden villagers, so both the state and the request are cleared
        // here.
        npc_of(v)->hidden = npc_of(v)->requested_hidden = 0;
        out.push_back(npc_of(v));
        n++;
    }
    return out;
}

TEST(NpcChat, PairsAreCloserThan80UnitsAndLessThan40UnitsApartInHeight) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    // Both limits are exclusive, as the height shows: 39.5 pairs and 40 does not. In the last row
    // the two stand 10 apart, and the cool-down of one of them is enough to prevent the pair.
    const struct {
        float dx, dy;
        float cooldown;
        bool paired;
    } rows[] = {{79, 0, 0, true}, {81, 0, 0, false}, {10, 39.5f, 0, true}, {10, 40, 0, false}, {10, 0, 0.5f, false}};
    for (const auto& row : rows) {
        std::vector<npc_actor*> v = chatters(world, {{700, 0, 700}, {700 + row.dx, row.dy, 700}});
        v[1]->chat_cooldown = row.cooldown;
        npc_pair_chatters(world.play());
        EXPECT_EQ(v[0]->chat_partner != nullptr, row.paired) << row.dx << " " << row.dy;
        if (row.paired) {
            EXPECT_EQ(v[0]->chat_partner, v[1]);
            EXPECT_EQ(v[1]->chat_partner, v[0]);
        }
        world.delete_actors();
        // The world starts afresh, so partners and cool-downs of one row do not reach the next.
        world.start();
    }
}

TEST(NpcChat, ATakenVillagerPairsNoMoreAndHiddenOrBusyOnesNever) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    std::vector<npc_actor*> v = chatters(world, {{700, 0, 700}, {710, 0, 700}, {720, 0, 700}});
    // The list runs from the last made: the last made and the middle one pair; the first made,
    // last in the list, is never the first of a pair and finds nobody free after it.
    npc_pair_chatters(world.play());
    EXPECT_EQ(v[2]->chat_partner, v[1]);
    EXPECT_EQ(v[0]->chat_partner, nullptr);
    v[1]->chat_partner = v[2]->chat_partner = nullptr;
    v[1]->hidden = 1;
    // Record 2 belongs to v[2], which status 3 makes busy. With v[1] hidden, v[0] is the only one
    // ready and has nobody to pair with.
    common_data.save.villagers[2][kVrTalkState] = 3;
    npc_pair_chatters(world.play());
    for (npc_actor* npc : v) EXPECT_EQ(npc->chat_partner, nullptr);
}

TEST(NpcChat, ChatCoolDownsCountDownOnlyOutsideTheTitleDemo) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    std::vector<npc_actor*> v = chatters(world, {{700, 0, 700}});
    v[0]->chat_cooldown = 1.5f;
    world.frame();
    EXPECT_EQ(v[0]->chat_cooldown, 0.5f);
    fakes.demo_play_no = 2;
    world.frame();
    EXPECT_EQ(v[0]->chat_cooldown, 0.5f);
    fakes.demo_play_no = 0;
    world.frame();
    // 0.5 less 1 stops at 0 and does not go negative.
    EXPECT_EQ(v[0]->chat_cooldown, 0.0f);
}

TEST(NpcChat, VillagersFacingThePlayersConversationMakeWay) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    std::vector<npc_actor*> v = chatters(world, {{700, 0, 700}, {700, 0, 760}, {700, 0, 790}});
    world.player()->world.pos = {700, 0, 660};
    demo_record.running = {npc_base(v[0]), 7, nullptr, 0.0f};
    // Centre (700, 680), radius squared 40 x 40 / 4 + 3,600 = 4,000 (63.2 units).
    npc_base(v[1])->shape_angle.y = static_cast<int16_t>(0x8000); // facing the centre, 80 away: outside
    npc_base(v[2])->shape_angle.y = static_cast<int16_t>(0x8000);
    // 60 squared is 3,600, inside the 4,000 of the circle; at its first place, 80 away, it would
    // have been 6,400.
    npc_base(v[1])->world.pos.z = 740; // 60 away, facing it
    for (npc_actor* npc : v) npc_conversation_circle(npc, world.play());
    EXPECT_EQ(controller()->circle_radius_sq, 4000.0f);
    EXPECT_EQ(v[0]->make_way, 0);
    EXPECT_EQ(v[1]->make_way, 1);
    EXPECT_EQ(v[1]->make_way_direction, 0); // from the centre towards +z
    // It faces the centre too, but at 110 units away, or 12,100 squared, it is outside the circle.
    EXPECT_EQ(v[2]->make_way, 0);
    // Facing away, it does not see the talk.
    v[1]->make_way = 0;
    npc_base(v[1])->shape_angle.y = 0;
    world.play()->frame_counter++;
    npc_conversation_circle(v[1], world.play());
    EXPECT_EQ(v[1]->make_way, 0);
    // The record points at a villager of this world, so it is emptied before that actor goes.
    demo_record.running = {};
}

TEST(NpcExtraVillager, APlayerOnRow8PlacesTheExtraVillagerAtItsHome) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes, 3, 9);
    uint8_t* extra = npc_island_record();
    npc_record_clear(extra);
    set_u16(extra + kVrId, 0xE011);
    extra[kVidKind] = 2;
    extra[kVrHomeBlockX] = 1;
    extra[kVrHomeBlockZ] = 8;
    extra[kVrHomeUnitX] = 6;
    extra[kVrHomeUnitZ] = 9;
    // Set before world.start(), because the placement happens during the start and depends on the
    // player's row.
    world.play()->player_block_z = 8;
    world.start();
    const field_block* b = field_block_at(1, 8);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->records[0].code, 0xE011);
    EXPECT_EQ(b->records[0].ux, 6);
    EXPECT_EQ(b->records[0].uz, 9);
    EXPECT_EQ(b->records[0].argument, kNpcExtraRecord);
    EXPECT_EQ(npc_runtime().homes[kNpcIslandPosition].villager_id, 0xE011);
    // The schedule slot points at the extra villager's own record and not at a copy.
    EXPECT_EQ(npc_runtime().schedule[kNpcExtraScheduleSlot].record, extra);
}

TEST(NpcExtraVillager, AStoredPlaceIsKeptWhenItsUnitIsStandable) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes, 3, 9);
    uint8_t* extra = npc_island_record();
    npc_record_clear(extra);
    set_u16(extra + kVrId, 0xE011);
    extra[kVrHomeBlockX] = 1;
    extra[kVrHomeBlockZ] = 8;
    NpcHomePosition& place = npc_runtime().homes[kNpcIslandPosition];
    place.villager_id = 0xE011;
    // Units are 40 wide and blocks 640, and the 20 aims at the middle of a unit: x is 780, block 1
    // unit 3, and z on the next line is 5,300, block 8 unit 4. No home unit is set in this test,
    // so the expected 3 and 4 come from the stored place.
    place.current[0] = 640 + 40 * 3 + 20;
    place.current[2] = 8 * 640 + 40 * 4 + 20;
    world.play()->player_block_z = 8;
    world.start();
    const field_block* b = field_block_at(1, 8);
    EXPECT_EQ(b->records[0].ux, 3);
    EXPECT_EQ(b->records[0].uz, 4);
}

} // namespace
