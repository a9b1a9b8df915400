// The seasonal field structures: the basket's raised unit and its palette by kind, the picnic
// mat's two kinds as mirror images, the fortune stand's four units, the ghog inert after its
// first frame with its shadow flag 1, the carp streamer's culling box, loop and palettes, the
// draws that skip everything without a matrix, and which members vanish when the player leaves
// their block; the models a game data file gives.
#include <gtest/gtest.h>

#include "structure_test_support.h"

#include "actor/structure/ac_seasonal.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "port/core/globals.h"
#include "support/game/segment_words.h"

#include <string>

namespace orv::game_test {
namespace {

class Seasonal : public BuildingTest {
protected:
    GfxCommand lists[10][1]{};
    structure_shadow_record shadows[6]{};
    uint8_t palettes[2][32]{};

    void SetUp() override {
        BuildingTest::SetUp();
        for (auto& l : lists) l[0] = {kGfxEndList, 0, 0};
        SeasonalModels& m = seasonal_models;
        m.basket[0] = lists[0];
        m.basket[1] = lists[1];
        m.mat_opaque[0] = lists[2];
        m.mat_opaque[1] = lists[3];
        m.mat_translucent[0] = lists[4];
        m.mat_translucent[1] = lists[5];
        m.ghog[0] = lists[6];
        m.ghog[1] = lists[7];
        m.fortune_stand = lists[8];
        for (auto& s : shadows) s = {4, nullptr, 60.0f, nullptr, lists[9]};
        m.basket_shadow = &shadows[0];
        m.mat_shadow[0] = m.mat_shadow[1] = &shadows[1];
        m.ghog_shadow = &shadows[2];
        m.fortune_stand_shadow = &shadows[3];
        m.carp_shadow = &shadows[4];
        m.carp_skeleton = &world.skeletons[0];
        m.carp_animation = &world.animations[0];
        m.carp_palettes[0] = palettes[0];
        m.carp_palettes[1] = palettes[1];
    }
    void TearDown() override {
        seasonal_models = {};
        pc_wide_view = 0;
    }
    // The ground of the units round (ux, uz): attribute 7, flat at 0.
    void ground(int ux, int uz) {
        for (int z = uz - 3; z <= uz + 3; z++)
            for (int x = ux - 3; x <= ux + 3; x++) world.field().at(x, z) = CollisionField::word(7, 0, 0, 0, 0, 0);
    }
    std::vector<GfxCommand> opaque() { return written_commands(graph_list(world.play()->state.graph, kListOpaque)); }
    static bool calls(const std::vector<GfxCommand>& list, const void* target) {
        for (const GfxCommand& c : list)
            if (c.w0 == kGfxCallList && c.ptr == reinterpret_cast<uintptr_t>(target)) return true;
        return false;
    }
    static std::vector<const void*> segment(const std::vector<GfxCommand>& list, int n) {
        std::vector<const void*> out;
        for (const GfxCommand& c : list)
            if (c.w0 == (kSegmentCommand | static_cast<uint32_t>(n * 4)))
                out.push_back(reinterpret_cast<const void*>(c.ptr));
        return out;
    }
    // Draws once more with no room left in the frame for a matrix: what that draw wrote into the
    // opaque, translucent and shadow lists (the shadow service's calls are in the log).
    std::vector<GfxCommand> written_without_a_matrix(Actor* actor) {
        world.draw(actor);
        GraphContext* graph = world.play()->state.graph;
        TwoEndArena* o = graph_list(graph, kListOpaque);
        o->tail = o->head + sizeof(Q64Mtx) - 16;
        const GraphList targets[3] = {kListOpaque, kListTranslucent, kListShadow};
        uint8_t* heads[3];
        for (int i = 0; i < 3; i++) heads[i] = graph_list(graph, targets[i])->head;
        fakes.log.clear();
        actor->draw(actor, world.play());
        std::vector<GfxCommand> out;
        for (int i = 0; i < 3; i++)
            for (auto* c = reinterpret_cast<const GfxCommand*>(heads[i]);
                 c < reinterpret_cast<const GfxCommand*>(graph_list(graph, targets[i])->head); ++c)
                out.push_back(*c);
        return out;
    }
    bool draws_nothing_without_a_matrix(Actor* actor) {
        return written_without_a_matrix(actor).empty() && fakes.log.starting("draw_shadow(").empty();
    }
};

TEST_F(Seasonal, ABasketStandsOnAUnitRaisedTenWithItsGroundKeptAndDrawsItsKindsPalette) {
    const struct {
        uint16_t item;
        int ux;
        int palette;
    } cases[] = {{0x5836, 10, 76}, {0x5837, 20, 77}};
    for (const auto& c : cases) {
        ground(c.ux, 20);
        world.place_player(at_unit(c.ux, 22).x, at_unit(c.ux, 22).z);
        auto* b = reinterpret_cast<TossBasketActor*>(make(c.item, c.ux, 20));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->actor.profile_id, kTossBasketProfile);
        EXPECT_EQ(world.field().at(c.ux, 20), CollisionField::word(7, 10, 10, 10, 10, 10));
        EXPECT_EQ(world.field().at(c.ux + 1, 20), CollisionField::word(7, 0, 0, 0, 0, 0));
        world.frame();
        EXPECT_EQ(*field_item_ptr_at_unit(c.ux, 20), kTossBasketMarker);
        fakes.log.clear();
        world.draw(&b->actor);
        const std::vector<GfxCommand> list = opaque();
        EXPECT_EQ(segment(list, 8), std::vector<const void*>{StructureWorld::palette(0, c.palette)});
        EXPECT_TRUE(calls(list, lists[c.palette - 76]));
        EXPECT_FALSE(calls(list, lists[77 - c.palette]));
        EXPECT_EQ(fakes.log.count("draw_shadow(0)"), 1);
        EXPECT_TRUE(draws_nothing_without_a_matrix(&b->actor));
    }
}

TEST_F(Seasonal, ThePicnicMatsTwoKindsAreMirrorImages) {
    // Kind 0 at unit (10, 20), kind 1 at unit (30, 20).
    ground(10, 20);
    ground(30, 20);
    ASSERT_NE(make(0x582A, 10, 20), nullptr);
    ASSERT_NE(make(0x582B, 30, 20), nullptr);
    const uint32_t flat = CollisionField::word(7, 0, 0, 0, 0, 0);
    // Corners a and d, b and c change places in the mirror.
    auto mirrored = [](uint32_t w) {
        const uint32_t a = (w >> 6) & 31, b = (w >> 11) & 31, c = (w >> 16) & 31, d = (w >> 21) & 31;
        return (w & ~(0xFFFFFu << 6)) | (d << 6) | (c << 11) | (b << 16) | (a << 21);
    };
    int raised = 0;
    for (int dz = -1; dz <= 1; dz++)
        for (int dx = -1; dx <= 1; dx++) {
            const uint32_t kind0 = world.field().at(10 + dx, 20 + dz), kind1 = world.field().at(30 - dx, 20 + dz);
            EXPECT_EQ(kind0, mirrored(kind1)) << dx << "," << dz;
            raised += kind0 != flat;
        }
    EXPECT_EQ(raised, 7);
    // The flat corners: (x - 40, z - 40) and (x + 40, z + 40) for kind 0, the other two for kind 1.
    EXPECT_EQ(world.field().at(9, 19), flat);
    EXPECT_EQ(world.field().at(11, 21), flat);
    EXPECT_EQ(world.field().at(31, 19), flat);
    EXPECT_EQ(world.field().at(29, 21), flat);
    // The middle is raised 2 on every corner; the unit toward -z slopes to 0 at one corner.
    EXPECT_EQ(world.field().at(10, 20), CollisionField::word(7, 2, 2, 2, 2, 2));
    EXPECT_EQ(world.field().at(10, 19), CollisionField::word(7, 2, 0, 2, 2, 2, true));
    // Each kind draws its own opaque and translucent lists and its shadow.
    Actor* mat1 = world.find(0x582B);
    ASSERT_NE(mat1, nullptr);
    world.draw(mat1);
    EXPECT_TRUE(calls(opaque(), lists[3]));
    EXPECT_TRUE(calls(written_commands(graph_list(world.play()->state.graph, kListTranslucent)), lists[5]));
    EXPECT_FALSE(calls(opaque(), lists[2]));
    // Without a matrix only the set-ups go out: no matrix, no list of the mat and no shadow.
    const std::vector<GfxCommand> bare = written_without_a_matrix(mat1);
    EXPECT_FALSE(bare.empty());
    for (const GfxCommand& c : bare) {
        EXPECT_NE(c.w0, kGfxLoadModelMatrix);
        EXPECT_FALSE(c.w0 == kGfxCallList && (c.ptr == reinterpret_cast<uintptr_t>(lists[3]) ||
                                              c.ptr == reinterpret_cast<uintptr_t>(lists[5])));
    }
    EXPECT_EQ(fakes.log.count("draw_shadow(0)"), 0);
}

TEST_F(Seasonal, TheFortuneStandRaisesItsFourUnitsBehindItsHome) {
    ground(20, 22);
    world.place_player(at_unit(22, 22).x, at_unit(22, 22).z);
    Actor* stand = &make(0x5831, 20, 20)->actor;
    const struct {
        int dx, dz;
        uint32_t word;
    } units[] = {
        {0, 1, CollisionField::word(7, 2, 0, 2, 2, 2, true)},
        {1, 1, CollisionField::word(7, 6, 6, 6, 6, 0, true)},
        {0, 2, CollisionField::word(7, 2, 2, 0, 2, 2, true)},
        {1, 2, CollisionField::word(7, 2, 2, 2, 0, 2, true)},
    };
    for (const auto& u : units) EXPECT_EQ(world.field().at(20 + u.dx, 20 + u.dz), u.word) << u.dx << "," << u.dz;
    EXPECT_EQ(world.field().at(19, 21), CollisionField::word(7, 0, 0, 0, 0, 0));
    EXPECT_EQ(world.field().at(20, 19), CollisionField::word(7, 0, 0, 0, 0, 0));
    world.frame();
    EXPECT_EQ(*field_item_ptr_at_unit(20, 20), kFortuneStandMarker);
    EXPECT_TRUE(draws_nothing_without_a_matrix(stand));
    world.draw(stand);
    EXPECT_TRUE(calls(opaque(), lists[8]));
    EXPECT_EQ(fakes.log.count("draw_shadow(0)"), 1);
}

TEST_F(Seasonal, TheGhogRunsNoCodeAfterItsFirstFrameAndDrawsItsShadowWithFlagOne) {
    ground(20, 20);
    Actor* ghog = &make(0x5845, 20, 20)->actor;
    EXPECT_EQ(world.field().at(20, 20), CollisionField::word(7, 2, 2, 2, 2, 2));
    EXPECT_EQ(world.field().at(21, 20), CollisionField::word(7, 2, 2, 2, 2, 2));
    EXPECT_EQ(world.field().at(19, 20), CollisionField::word(7, 0, 0, 0, 0, 0));
    world.frame();
    EXPECT_EQ(*field_item_ptr_at_unit(20, 20), kGhogMarker);
    EXPECT_EQ(ghog->move, &structure_proc_empty);
    // The marker is not written again.
    *field_item_ptr_at_unit(20, 20) = 0x1234;
    world.frames(3);
    EXPECT_EQ(*field_item_ptr_at_unit(20, 20), 0x1234);
    fakes.log.clear();
    world.draw(ghog);
    EXPECT_TRUE(calls(opaque(), lists[6]));
    EXPECT_TRUE(calls(opaque(), lists[7]));
    EXPECT_EQ(fakes.log.count("draw_shadow(1)"), 1);
    EXPECT_EQ(fakes.log.count("draw_shadow(0)"), 0);
}

TEST_F(Seasonal, ThreeMembersVanishWhenThePlayerLeavesTheirBlockUnlessADemoRuns) {
    const struct {
        uint16_t item;
        bool vanishes;
    } members[] = {{0x5836, true}, {0x582A, true}, {0x5831, true}, {0x5845, false}, {0x583A, false}};
    for (int demo : {0, 1, 5, 16}) {
        for (const auto& m : members) {
            world.place_player(at_unit(8, 8).x, at_unit(8, 8).z);
            Actor* a = &make(m.item, 10, 10)->actor;
            world.frames(2);
            ASSERT_EQ(world.find(m.item), a) << m.item;
            fakes.demo_running_types = {};
            if (demo != 0) fakes.demo_running_types = {demo};
            fakes.demo_running = 0;
            world.place_player(at_unit(24, 8).x, at_unit(24, 8).z); // the next block
            world.frames(2);
            const bool gone = world.find(m.item) == nullptr;
            EXPECT_EQ(gone, m.vanishes && demo == 0) << std::hex << m.item << " demo " << std::dec << demo;
            fakes.demo_running_types = {};
            if (!gone) m_actor_delete(&world.play()->actors, a, world.play());
        }
    }
}

TEST_F(Seasonal, TheCarpStreamerLoopsItsAnimationAndDrawsWithItsThreePalettes) {
    Actor* a = &make(0x583A, 10, 10)->actor;
    auto* s = reinterpret_cast<StructureActor*>(a);
    // Out of the wide view the culling box is taller: 830 and 480.
    EXPECT_FLOAT_EQ(a->cull_down, 830.0f);
    EXPECT_FLOAT_EQ(a->cull_up, 480.0f);
    EXPECT_FLOAT_EQ(s->anime.frame.speed, 0.5f);
    EXPECT_EQ(s->anime.frame.mode, 1);
    // Half a frame a step over the 60 frames: it comes round to frame 1 again.
    fakes.log.clear();
    float highest = 0.0f;
    bool wrapped = false;
    for (int i = 0; i < 130; i++) {
        const float before = s->anime.frame.current;
        world.frame();
        highest = std::max(highest, s->anime.frame.current);
        wrapped |= s->anime.frame.current < before;
    }
    EXPECT_GT(highest, 59.0f);
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(53,").size(), 130u);
    world.draw(a);
    const std::vector<GfxCommand> list = opaque();
    EXPECT_EQ(segment(list, 8), std::vector<const void*>{StructureWorld::palette(0, 80)});
    EXPECT_EQ(segment(list, 9), std::vector<const void*>{palettes[0]});
    EXPECT_EQ(segment(list, 10), std::vector<const void*>{palettes[1]});
    EXPECT_TRUE(calls(list, world.joint_list));
    // In the wide view the default culling box stays.
    m_actor_delete(&world.play()->actors, a, world.play());
    pc_wide_view = 1;
    a = &make(0x583A, 10, 10)->actor;
    EXPECT_FLOAT_EQ(a->cull_down, 700.0f * 1.5f);
    EXPECT_FLOAT_EQ(a->cull_up, 350.0f * 1.5f);
}

TEST_F(Seasonal, TheModelsAGameDataFileGivesAreTheOnesBuiltAndDrawn) {
    seasonal_models = {};
    // The baskets' lists marked 1 and 2, the streamer's five-joint skeleton and palettes.
    GameDataFile file(R"(orvelan-game-data 1
record lists GfxCommand 3
  0xDF000000 1 -   0xDF000000 2 -   0xDF000000 3 -
end
record joints SkeletonJoint 5
  @lists[2] 4 0 0 0 0   @lists[2] 0 0 0 0 0   @lists[2] 0 0 0 0 0   @lists[2] 0 0 0 0 0   @lists[2] 0 0 0 0 0
end
record skeleton Skeleton 1
  5 5 @joints
end
record flags u8 6
  0 0 0 0 0 0
end
record still i16 18
  0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
end
record animation KeyAnimation 1
  @flags - - @still 0 60
end
record palettes u8 2
  0x91 0x92
end
table seasonal_models
  @lists[0] @lists[1] -
  - -   - -   - -
  - - -
  - -
  @skeleton @animation -
  @palettes[0] @palettes[1]
end
)");
    ASSERT_TRUE(file.applied());
    // The white basket (item 0x5837) calls the second list.
    world.place_player(at_unit(20, 22).x, at_unit(20, 22).z);
    auto* basket = reinterpret_cast<TossBasketActor*>(make(0x5837, 20, 20));
    ASSERT_NE(basket, nullptr);
    world.draw(&basket->actor);
    EXPECT_EQ(called_marks(graph_list(world.play()->state.graph, kListOpaque)), std::vector<uint32_t>{2});
    // The streamer is built on the file's skeleton and draws with its palettes.
    auto* streamer = reinterpret_cast<StructureActor*>(make(0x583A, 10, 10));
    ASSERT_NE(streamer, nullptr);
    ASSERT_NE(streamer->anime.skeleton, nullptr);
    EXPECT_EQ(streamer->anime.skeleton, seasonal_models.carp_skeleton);
    EXPECT_EQ(streamer->anime.skeleton->joint_count, 5);
    world.draw(&streamer->actor);
    const std::vector<GfxCommand> list = opaque();
    ASSERT_EQ(segment(list, 9).size(), 1u);
    ASSERT_EQ(segment(list, 10).size(), 1u);
    EXPECT_EQ(*static_cast<const uint8_t*>(segment(list, 9)[0]), 0x91);
    EXPECT_EQ(*static_cast<const uint8_t*>(segment(list, 10)[0]), 0x92);
    m_actor_delete(&world.play()->actors, &streamer->actor, world.play());
    m_actor_delete(&world.play()->actors, &basket->actor, world.play());
}

} // namespace
} // namespace orv::game_test
