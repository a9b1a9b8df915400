// The post office, the tailor and the police box: their lights at the turn of the night, the
// tailor's talk while it is closed, the police box's walk-in door and its one-model draw, and
// the post office bracketing its own draw.
#include "structure_test_support.h"

#include "actor/structure/ac_police_box.h"
#include "actor/structure/door_building.h"
#include "game/m_scene.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace orv::game_test;

using PublicBuildings = BuildingTest;

// The table walks both sides of each switch. At 5:00:00 the post office is still lit while night
// has already ended, and one second later it is dark too; all three are dark at 17:59:59 and lit
// at 18:00:00. The tailor goes dark earlier, after 1:59:59 and by 3:00:00.
TEST_F(PublicBuildings, ThePostOfficeIsLitAtFiveAndTheOthersAreNot) {
    const struct {
        int h, m, s;
        bool post_office, tailor, police;
    } cases[] = {
        {5, 0, 0, true, false, false},     {4, 59, 59, true, false, true}, {5, 0, 1, false, false, false},
        {17, 59, 59, false, false, false}, {18, 0, 0, true, true, true},   {3, 0, 0, true, false, true},
        {1, 59, 59, true, true, true},     {7, 0, 0, false, false, false},
    };
    for (const auto& c : cases) {
        world.set_time(c.h, c.m, c.s);
        EXPECT_EQ(door_building_lights_on(post_office_member), c.post_office) << c.h << ":" << c.m << ":" << c.s;
        EXPECT_EQ(door_building_lights_on(needlework_shop_member), c.tailor) << c.h << ":" << c.m << ":" << c.s;
        // The police box has no door building member to ask about here, so its column is checked
        // against the plain night test.
        EXPECT_EQ(structure_is_night(), c.police) << c.h << ":" << c.m << ":" << c.s;
    }
    // Made at 5:00:00, the police box starts dark and the post office lit.
    world.set_time(5);
    StructureActor* office = make(0x5808, 6, 6);
    StructureActor* police = make(kPoliceBoxItem, 8, 40);
    ASSERT_TRUE(office != nullptr && police != nullptr);
    // No frame runs between making the two and reading them, so these levels come from creation
    // itself and not from a later fade.
    EXPECT_EQ(office->light.level, kStructureLightFull);
    EXPECT_EQ(police->light.level, 0);
}

TEST_F(PublicBuildings, PressingAAtTheClosedTailorStartsItsTalk) {
    game_current_state = &world.play()->state;
    // Hour 3 must queue demo type 8 and hour 12 demo type 3, so both kinds of talk are covered by
    // the same press.
    for (int hour : {3, 12}) {
        SCOPED_TRACE(hour);
        world.set_time(hour);
        StructureActor* tailor = make(0x584D, 8, 8 + hour);
        ASSERT_NE(tailor, nullptr);
        near(tailor, -40.0f, 50.0f, 0x6000);
        // Clearing the log here means the request found below was made in the frame with the
        // button down.
        fakes.log.clear();
        world.play()->state.pads[0].on.buttons = 0x8000;
        world.frame();
        world.play()->state.pads[0].on.buttons = 0;
        // Being static lets the lambdas write to it without a capture; it also outlives each pass,
        // hence the clear.
        static std::map<std::string, int32_t> words;
        words.clear();
        if (hour == 3) {
            EXPECT_TRUE(fakes.log.has("demo_queue_request(8)"));
            demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
            fakes.demo_start(&tailor->actor, world.play());
            demo_talk_observer = nullptr;
            // A word that was never reported reads as 0 from the map, so a missing call fails
            // these checks too.
            EXPECT_EQ(words["demo_set_talk_message"], 2010);
            EXPECT_EQ(words["demo_set_talk_camera"], 1);
            EXPECT_EQ(talk_window_rgba(words), (WindowRgba{145, 60, 40, 255}));
        } else {
            EXPECT_TRUE(fakes.log.has("demo_queue_request(3)"));
            demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
            fakes.demo_start(&tailor->actor, world.play());
            demo_talk_observer = nullptr;
            EXPECT_EQ(words["demo_set_talk_camera"], 7);
        }
        // The first tailor is removed before the second pass makes its own.
        m_actor_delete(&world.play()->actors, &tailor->actor, world.play());
    }
    game_current_state = nullptr;
}

TEST_F(PublicBuildings, ThePlayerWalksIntoThePoliceBox) {
    StructureActor* police = make(kPoliceBoxItem);
    ASSERT_NE(police, nullptr);
    const Vec3f home = police->actor.home.pos;
    world.frame(); // first move: the marker
    EXPECT_EQ(*field_item_ptr_at_unit(8, 8), kPoliceBoxMarker);
    // Near the door but facing away, then facing it.
    world.place_player(home.x + 24.0f, home.z + 40.0f, 0x4000);
    world.frame();
    EXPECT_TRUE(player_fakes.log.all().empty());
    // 0xA000 does not fit in a signed 16-bit angle and becomes -24576; the expected call below
    // shows the same bits as 40960.
    world.place_player(home.x + 24.0f, home.z + 40.0f, static_cast<int16_t>(0xA000));
    world.frame();
    // The whole log is compared, so exactly one request is allowed. The player stands at +24, +40
    // but is sent to the door point at +50, +50.
    EXPECT_EQ(player_fakes.log.all(),
              std::vector<std::string>{"enter_door(" + std::to_string(std::lround(home.x + 50.0f)) + "," +
                                       std::to_string(std::lround(home.z + 50.0f)) + ",40960,1,7)"});
    // Naming the police box as the player's door actor is what lets the next frame set up the
    // scene change.
    player_fakes.door_actor = &police->actor;
    world.frame();
    // The pending field holds the scene number plus one, so scene 17 is stored as 18.
    EXPECT_EQ(scene_pending.scene_plus_1, 17 + 1);
    EXPECT_EQ(scene_return_record.direction, 1);
    EXPECT_EQ(scene_return_record.argument, 3);
    // The return point lies 10 units beyond the door point on both axes, and is cut to an integer
    // where the door point was rounded.
    EXPECT_EQ(scene_return_record.x, static_cast<int16_t>(home.x + 60.0f));
    EXPECT_EQ(scene_return_record.z, static_cast<int16_t>(home.z + 60.0f));
    EXPECT_EQ(scene_return_record.door_name, kPoliceBoxItem);
}

TEST_F(PublicBuildings, ThePoliceBoxDrawsOneModelAndItsLight) {
    world.set_time(22);
    StructureActor* police = make(kPoliceBoxItem);
    ASSERT_NE(police, nullptr);
    world.draw(&police->actor);
    GraphContext* graph = world.play()->state.graph;
    // Collects the targets of the list calls in order, reading from the arena's base up to its
    // head. Comparing the whole vector therefore rejects an extra or repeated model as well as a
    // wrong one.
    const auto called = [&](GraphList list) {
        std::vector<const GfxCommand*> out;
        TwoEndArena* l = graph_list(graph, list);
        for (auto* c = reinterpret_cast<GfxCommand*>(l->base); c < reinterpret_cast<GfxCommand*>(l->head); ++c)
            if (c->w0 == kGfxCallList) out.push_back(reinterpret_cast<const GfxCommand*>(c->ptr));
        return out;
    };
    EXPECT_EQ(called(kListOpaque), std::vector<const GfxCommand*>{world.model_lists[0]});
    EXPECT_EQ(called(kListTranslucent), std::vector<const GfxCommand*>{world.light_lists[0]});
    // The light's level byte: 120 at full.
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    const auto* first = reinterpret_cast<GfxCommand*>(translucent->base);
    bool found = false;
    // One match is enough, since other commands with the same top byte may set different values.
    // The second word holds the bytes 255, 255, 150, 0.
    for (auto* c = first; c < reinterpret_cast<GfxCommand*>(translucent->head); ++c)
        if ((c->w0 >> 24) == 0xFA) found = found || ((c->w0 & 0xFF) == 120 && c->w1 == 0xFFFF9600u);
    EXPECT_TRUE(found);
    EXPECT_EQ(fakes.log.count("draw_shadow(0)"), 1);
}

TEST_F(PublicBuildings, ThePostOfficeBracketsItsOwnDraw) {
    StructureActor* office = make(0x5808);
    StructureActor* tailor = make(0x584D, 8, 40);
    ASSERT_TRUE(office != nullptr && tailor != nullptr);
    // Gathers the second word of each command whose top byte is 0xCE, in the order written.
    const auto modes = [&](GraphList list) {
        std::vector<uint32_t> out;
        TwoEndArena* l = graph_list(world.play()->state.graph, list);
        for (auto* c = reinterpret_cast<GfxCommand*>(l->base); c < reinterpret_cast<GfxCommand*>(l->head); ++c)
            if ((c->w0 >> 24) == 0xCE) out.push_back(c->w1);
        return out;
    };
    world.draw(&office->actor);
    // The pair must appear once in each list, 32 first and 144 last.
    EXPECT_EQ(modes(kListOpaque), (std::vector<uint32_t>{32, 144}));
    EXPECT_EQ(modes(kListShadow), (std::vector<uint32_t>{32, 144}));
    world.draw(&tailor->actor); // the actor manager brackets the tailor (flag 0x800)
    // Reading starts at the base, so this also relies on each draw beginning with fresh lists;
    // otherwise the post office's pair would still be found.
    EXPECT_TRUE(modes(kListOpaque).empty());
}

} // namespace
