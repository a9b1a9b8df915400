// The dump and the house talk spot: the dump's fenced yard raised on its fence units only, the
// front-only talk within an eighth of a turn (8,191 in, 8,192 out, never from behind), the talk
// set-ups, the dump's winter model kept for its life with the model's origin at the yard's
// centre; the talk spot naming the villager whose door unit lies beside it, or eight spaces.
#include <gtest/gtest.h>

#include "structure_test_support.h"

#include "actor/structure/ac_dump.h"
#include "actor/structure/ac_house_talk_spot.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_island.h"
#include "game/m_npc_pop.h"
#include "game/m_npc_record.h"
#include "game/m_player_lib.h"
#include "game/villager_record.h"
#include "support/game/segment_words.h"

#include <algorithm>
#include <map>
#include <string>

namespace orv::game_test {
namespace {

// The talk set-up words a start procedure gives the demo manager.
std::map<std::string, int32_t> g_words;

class DumpTest : public BuildingTest {
protected:
    void TearDown() override {
        demo_talk_observer = nullptr;
        demo_record.running = {};
    }
    std::map<std::string, int32_t> run_start(void (*start)(Actor*, PlayState*), Actor* actor) {
        g_words.clear();
        demo_talk_observer = [](const char* name, int32_t value) { g_words[name] = value; };
        start(actor, world.play());
        demo_talk_observer = nullptr;
        return g_words;
    }
    // One talk check with the player at dz from the actor and the angle the actor manager gave.
    bool queues(Actor* actor, float dz, int16_t angle) {
        world.place_player(actor->world.pos.x, actor->world.pos.z + dz);
        actor->angle_to_player = angle;
        fakes.log.clear();
        actor->move(actor, world.play());
        return fakes.log.has("demo_queue_request(7)");
    }
    Actor* make_spot(int ux, int uz) {
        const Vec3f at = at_unit(ux, uz);
        PlayState* play = world.play();
        return m_actor_spawn(&play->actors, play, kHouseTalkSpotProfile, at.x, 0.0f, at.z, 0, 0, 0, 255, 255, -1,
                             kHouseTalkSpotItem, 0, 255, -1);
    }
    static void home(int slot, uint16_t id, int ux, int uz) {
        uint8_t* r = villager_rec(slot);
        r[kVrId] = static_cast<uint8_t>(id & 0xFF);
        r[kVrId + 1] = static_cast<uint8_t>(id >> 8);
        r[kVrHomeBlockX] = static_cast<uint8_t>(ux / 16);
        r[kVrHomeBlockZ] = static_cast<uint8_t>(uz / 16);
        r[kVrHomeUnitX] = static_cast<uint8_t>(ux % 16);
        r[kVrHomeUnitZ] = static_cast<uint8_t>(uz % 16);
    }
};

TEST_F(DumpTest, TheFenceUnitsStandFourAboveTheGroundAndTheYardInsideIsUntouched) {
    // The yard runs from the home unit (20, 20) five units toward -x and -z.
    const uint32_t ground = CollisionField::word(7, 0, 0, 0, 0, 0);
    for (int uz = 14; uz <= 21; uz++)
        for (int ux = 14; ux <= 21; ux++) world.field().at(ux, uz) = ground;
    DumpActor* dump = reinterpret_cast<DumpActor*>(make(kDumpItem, 20, 20));
    ASSERT_NE(dump, nullptr);
    const uint32_t fence = CollisionField::word(7, 4, 4, 4, 4, 4);
    // Row b (z - b), column a (x - a): rows 0 and 5 are the fronts with the entrance at a = 2, 3
    // of row 0; rows 1-4 hold only their two sides.
    const char* rows[6] = {"FF..FF", "F....F", "F....F", "F....F", "F....F", "FFFFFF"};
    int raised = 0;
    for (int b = 0; b < 6; b++)
        for (int a = 0; a < 6; a++) {
            const bool is_fence = rows[b][a] == 'F';
            raised += is_fence;
            EXPECT_EQ(world.field().at(20 - a, 20 - b), is_fence ? fence : ground) << "a " << a << " b " << b;
        }
    EXPECT_EQ(raised, 18);
    // Outside the yard nothing changes.
    for (int i = 14; i <= 21; i++) {
        EXPECT_EQ(world.field().at(21, i), ground);
        EXPECT_EQ(world.field().at(i, 21), ground);
        EXPECT_EQ(world.field().at(14, i), ground);
    }
    // Drawn 40 toward -x of its home; the door marker goes into the home unit on the first move.
    EXPECT_FLOAT_EQ(dump->actor.world.pos.x, dump->actor.home.pos.x - 40.0f);
    world.frame();
    EXPECT_EQ(*field_item_ptr_at_unit(20, 20), kDumpMarker);
    EXPECT_EQ(dump->actor.move, &dump_move);
}

TEST_F(DumpTest, TheDumpTalksOnlyToAPlayerInFrontWithinAnEighthOfATurn) {
    Actor* dump = &reinterpret_cast<DumpActor*>(make(kDumpItem, 20, 20))->actor;
    world.frame();
    const struct {
        float dz;
        int16_t angle;
        bool talk;
    } cases[] = {
        {0.0f, 8191, true},    {0.0f, 8192, false},  {0.0f, -8191, true},
        {0.0f, -8192, false},  {60.0f, 0, true},     {-1.0f, 0, false}, // behind: never
        {-80.0f, 2000, false}, {-0.5f, -100, false},
    };
    for (const auto& c : cases) EXPECT_EQ(queues(dump, c.dz, c.angle), c.talk) << c.dz << " " << c.angle;
    EXPECT_EQ(fakes.demo_actor, dump);

    // Its own talk running, another actor's talk running, or no player: nothing.
    fakes.demo_running = 1;
    EXPECT_FALSE(queues(dump, 40.0f, 0));
    fakes.demo_running = 0;
    Actor other{};
    demo_record.running.actor = &other;
    demo_record.running.type = 8;
    EXPECT_FALSE(queues(dump, 40.0f, 0));
    demo_record.running = {};
    PlayState* play = world.play();
    play->actors.lists[kPartPlayer].head = nullptr;
    fakes.log.clear();
    dump->move(dump, play);
    EXPECT_FALSE(fakes.log.has("demo_queue_request(7)"));
    play->actors.lists[kPartPlayer].head = world.player_actor();
}

TEST_F(DumpTest, TheTalkStartsSetTheirMessagesColoursAndThePlayersStatusByte) {
    Actor* dump = &reinterpret_cast<DumpActor*>(make(kDumpItem, 20, 20))->actor;
    auto words = run_start(&dump_talk_start, dump);
    EXPECT_EQ(words["demo_set_talk_message"], 4970);
    EXPECT_EQ(words["demo_set_talk_voiced"], 0);
    EXPECT_EQ(words["demo_set_talk_camera"], 1);
    EXPECT_EQ(talk_window_rgba(words), (WindowRgba{185, 60, 40, 255}));
    EXPECT_EQ(player_lib_status_byte(world.play()), 1);

    player_lib_set_status_byte(world.play(), 0);
    Actor* spot = make_spot(10, 10);
    ASSERT_NE(spot, nullptr);
    words = run_start(&house_talk_spot_talk_start, spot);
    EXPECT_EQ(words["demo_set_talk_message"], 4969);
    EXPECT_EQ(words["demo_set_talk_voiced"], 0);
    EXPECT_EQ(words["demo_set_talk_camera"], 1);
    EXPECT_EQ(talk_window_rgba(words), (WindowRgba{205, 120, 0, 255}));
    EXPECT_EQ(player_lib_status_byte(world.play()), 1);
}

TEST_F(DumpTest, TheTalkSpotNamesTheVillagerWhoseDoorIsTheUnitRightOfIt) {
    home(0, 0xE012, 11, 10); // the door unit beside the spot at (10, 10)
    home(1, 0xE034, 12, 10); // one column on: the spot at (11, 10)
    home(2, 0xE056, 32, 15); // beside the spot at (31, 15), across the block edge
    home(3, 0xE078, 5, 10);  // on the spot's own unit (5, 10)
    const struct {
        int ux, uz;
        const char* name;
    } cases[] = {
        {10, 10, "VE012   "}, {11, 10, "VE034   "},
        {31, 15, "VE056   "}, {5, 10, "        "},  // no door beside it: eight spaces, not stale text
        {4, 10, "VE078   "},  {10, 11, "        "}, // a row off: nobody
    };
    for (const auto& c : cases) {
        fakes.insert_words[0] = "STALE!!!";
        Actor* spot = make_spot(c.ux, c.uz);
        ASSERT_NE(spot, nullptr);
        run_start(&house_talk_spot_talk_start, spot);
        EXPECT_EQ(fakes.insert_words[0], c.name) << c.ux << "," << c.uz;
        m_actor_delete(&world.play()->actors, spot, world.play());
    }
    // On an island block the island's resident is named, wherever the spot stands.
    world.field().kind_flags(2, 2, 0x200000);
    uint8_t* resident = common_data.save.island + kIslVillager;
    resident[kVrId] = 0x9A;
    resident[kVrId + 1] = 0xE0;
    Actor* spot = make_spot(40, 40);
    run_start(&house_talk_spot_talk_start, spot);
    EXPECT_EQ(fakes.insert_words[0], "VE09A   ");
}

// The day's house placement records the villager's door unit as its home and puts the talk spot
// one column left of it; the spot the block spawner makes from that unit names the villager.
TEST_F(DumpTest, TheSpotBesideAPlacedHouseNamesItsVillager) {
    npc_record_clear_n(villager_rec(0), kTownVillagers);
    npc_record_fill(villager_rec(0), 0xE021);
    uint16_t* block = town_block(1, 1);
    std::fill(block, block + 256, uint16_t{0});
    block[6 * 16 + 5] = 0x5810; // a house site at unit (5, 6)
    npc_place_houses();
    // The field's block (1, 1) laid from the town's, as the field make lays it.
    int spot_ux = -1, spot_uz = -1;
    for (int u = 0; u < 256; u++) {
        world.field().item(16 + (u & 15), 16 + (u >> 4), block[u]);
        if (block[u] == kHouseTalkSpotItem) spot_ux = 16 + (u & 15), spot_uz = 16 + (u >> 4);
    }
    ASSERT_GE(spot_ux, 0);
    fakes.insert_words[0] = "STALE!!!";
    Actor* spot = make_spot(spot_ux, spot_uz);
    ASSERT_NE(spot, nullptr);
    run_start(&house_talk_spot_talk_start, spot);
    EXPECT_EQ(fakes.insert_words[0], "VE021   ");
}

TEST_F(DumpTest, TheTalkSpotAsksEvenWhileAnotherTalkRunsButNotDuringItsOwn) {
    Actor* spot = make_spot(10, 10);
    world.frame();
    EXPECT_EQ(*field_item_ptr_at_unit(10, 10), kHouseTalkSpotMarker);
    const struct {
        float dz;
        int16_t angle;
        bool talk;
    } cases[] = {{0.0f, 8191, true}, {0.0f, -8192, false}, {-1.0f, 0, false}, {100.0f, 0, true}};
    for (const auto& c : cases) EXPECT_EQ(queues(spot, c.dz, c.angle), c.talk) << c.dz << " " << c.angle;
    // Another actor's talk: the request still goes to the demo manager, which decides.
    Actor other{};
    demo_record.running.actor = &other;
    demo_record.running.type = 8;
    EXPECT_TRUE(queues(spot, 40.0f, 0));
    demo_record.running = {};
    // Its own talk of type 7 or 8 running: nothing.
    for (int type : {7, 8}) {
        fakes.demo_running_types = {type};
        EXPECT_FALSE(queues(spot, 40.0f, 0)) << type;
    }
    fakes.demo_running_types = {5};
    EXPECT_TRUE(queues(spot, 40.0f, 0));
}

TEST_F(DumpTest, ADumpMadeInWinterKeepsItsWinterModelWithTheOriginAtTheYardsCentre) {
    structure_models[kDumpProfile] = &world.models;
    game_clock().season = 3;
    DumpActor* dump = reinterpret_cast<DumpActor*>(make(kDumpItem, 20, 20));
    ASSERT_NE(dump, nullptr);
    game_clock().season = 1;
    world.draw_scaled(&dump->actor);
    PlayState* play = world.play();
    const std::vector<GfxCommand> opaque = written_commands(graph_list(play->state.graph, kListOpaque));
    std::vector<const void*> calls, segments;
    for (const GfxCommand& c : opaque) {
        if (c.w0 == kGfxCallList) calls.push_back(reinterpret_cast<const void*>(c.ptr));
        if (c.w0 == (kSegmentCommand | 32)) segments.push_back(reinterpret_cast<const void*>(c.ptr));
    }
    EXPECT_NE(std::find(calls.begin(), calls.end(), world.model_lists[1]), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), world.model_lists[0]), calls.end());
    EXPECT_EQ(segments, std::vector<const void*>{StructureWorld::palette(0, 81)});
    EXPECT_EQ(fakes.log.count("draw_shadow(0)"), 1);
    // The model's origin: home x - 100 and home z - 100 (the drawn place is home x - 40).
    const Matrix4f* m = mtxstk_current();
    EXPECT_NEAR(m->m[3][0], dump->actor.home.pos.x - 100.0f, 1e-3f);
    EXPECT_NEAR(m->m[3][2], dump->actor.home.pos.z - 100.0f, 1e-3f);
    // With no room for its matrix the palette, matrix and model are left out; the shadow is not.
    TwoEndArena* o = graph_list(play->state.graph, kListOpaque);
    o->tail = o->head + sizeof(Q64Mtx) - 16;
    uint8_t* const head = o->head;
    fakes.log.clear();
    dump->actor.draw(&dump->actor, play);
    for (auto* c = reinterpret_cast<const GfxCommand*>(head); c < reinterpret_cast<const GfxCommand*>(o->head); ++c) {
        EXPECT_NE(c->w0, kGfxLoadModelMatrix);
        EXPECT_FALSE(c->w0 == kGfxCallList && (c->ptr == reinterpret_cast<uintptr_t>(world.model_lists[0]) ||
                                               c->ptr == reinterpret_cast<uintptr_t>(world.model_lists[1])));
        EXPECT_NE(c->w0, kSegmentCommand | 32);
    }
    EXPECT_EQ(fakes.log.count("draw_shadow(0)"), 1);
    structure_models[kDumpProfile] = nullptr;
}

} // namespace
} // namespace orv::game_test
