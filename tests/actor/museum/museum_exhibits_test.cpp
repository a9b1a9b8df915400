// The fossil and painting plaques: which spot the player faces, the talk's message and names by
// donor code, the turn toward the exhibit during the talk, and the paintings drawn by donation.
#include <gtest/gtest.h>

#include "actor/museum/museum_exhibits.h"
#include "actor/museum/museum_plaque.h"
#include "game/game.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "support/game/game_data_file.h"
#include "support/game/museum_room.h"

#include <cstring>
#include <map>
#include <string>

namespace {
using namespace orv::game_test;

// Kept at namespace scope because the observer set in SetUp is a captureless lambda and can't
// reach fixture members. A repeated name overwrites its earlier value, and reading an unseen name
// with [] yields 0.
std::map<std::string, int32_t> talk_words;

class MuseumPlaques : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedMessages msgs{fakes};
    // Zeroed bytes stand in for the actor, and the tests view them as MuseumFossilPlaques or
    // MuseumPaintings depending on which procedure ran. State written by one call stays for the
    // next unless a test clears it.
    std::vector<uint8_t> instance = std::vector<uint8_t>(440, 0);
    Actor* actor = reinterpret_cast<Actor*>(instance.data());

    void SetUp() override {
        town_with_players(2);
        game_current_state = &room.play()->state;
        talk_words.clear();
        demo_talk_observer = [](const char* name, int32_t value) { talk_words[name] = value; };
    }
    void TearDown() override {
        // The hook and the state pointer are globals, so both are cleared here, before the room
        // they refer to is destroyed with the fixture.
        demo_talk_observer = nullptr;
        room.play()->state.pads[0].on.buttons = 0;
        game_current_state = nullptr;
    }
    // Holds the button bit for exactly one call of the move procedure, so a later direct call in
    // the same test sees it released.
    void press(ActorProc move) {
        room.play()->state.pads[0].on.buttons = 0x8000;
        move(actor, room.play());
        room.play()->state.pads[0].on.buttons = 0;
    }
    // Takes exactly five bytes without looking for a terminator, so a shorter name comes back with
    // its padding.
    std::string insert_word() { return std::string(reinterpret_cast<char*>(mMsg_get_window()->insert_words[0]), 5); }
    // Fills both words with dashes so that a word the code never wrote can be told from one it
    // did. Call it before each press whose naming is checked.
    void mark_insert_words() {
        std::memset(mMsg_get_window()->insert_words[0], '-', 16);
        std::memset(mMsg_get_window()->item_words[0], '-', 16);
    }
    bool item_named() { return mMsg_get_window()->item_words[0][0] != '-'; }
};

TEST_F(MuseumPlaques, FossilMessagesAndNamesByDonorCode) {
    // Code 0 names neither item nor donor; codes 1 and 2 name both; 5, 7 and 15 name the item but
    // must leave the donor word untouched, hence the null donor.
    struct Case {
        int code;
        int message;
        bool item;
        const char* donor;
    } cases[] = {
        {0, 12193, false, nullptr}, {1, 12191, true, "Maren"}, {2, 12191, true, "Ilka"},
        {5, 12192, true, nullptr},  {7, 12192, true, nullptr}, {15, 12192, true, nullptr},
    };
    // In front of fossil 0's spot (unit 6, 3: point 260, 140), facing 0x8000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        MuseumRoom::donate_fossil(0, c.code);
        room.place_player(260, 170, static_cast<int16_t>(0x8000));
        mark_insert_words();
        fakes.log.clear();
        press(&museum_fossil_move);
        ASSERT_TRUE(fakes.log.has("demo_queue_request(8)"));
        auto* plaques = reinterpret_cast<MuseumFossilPlaques*>(actor);
        EXPECT_EQ(plaques->message, c.message);
        EXPECT_EQ(item_named(), c.item);
        // Pads the expected name with spaces and cuts it to five: a four-letter name gains one
        // space, a five-letter name stays as it is. Without a donor the dashes must survive.
        EXPECT_EQ(insert_word(),
                  c.donor != nullptr ? (std::string(c.donor) + "     ").substr(0, 5) : std::string(5, '-'));
        ASSERT_NE(fakes.demo_start, nullptr);
        // The start callback handed over with the request is run by hand here; it is what reports
        // the message, camera and colour to the observer.
        fakes.demo_start(actor, room.play());
        EXPECT_EQ(talk_words["demo_set_talk_message"], c.message);
        EXPECT_EQ(talk_words["demo_set_talk_camera"], 1);
        // The window reads the colour's bytes in memory as red, green, blue, alpha: pale yellow.
        const auto colour = static_cast<uint32_t>(talk_words["demo_set_talk_window_colour"]);
        const uint8_t pale_yellow[4] = {255, 255, 205, 255};
        EXPECT_EQ(std::memcmp(&colour, pale_yellow, 4), 0);
    }
}

TEST_F(MuseumPlaques, FossilSpotsByFacingAndReach) {
    struct Case {
        float x, z;
        int16_t facing;
        bool talk;
        int16_t goal;
    } cases[] = {
        // Between spots 12 (point 260, 260) and 13 (point 260, 220), facing +x: spot 12 comes
        // first; the player turns toward it, atan(30 / 20) = 56.3 degrees.
        {230, 240, 0x4000, true, static_cast<int16_t>(56.3099f * 182.04445f)},
        // Facing away.
        {230, 240, static_cast<int16_t>(0xC000), false, 0},
        // 42.5 reaches, 42.6 does not (spot 0 from the front).
        {260, 182.4f, static_cast<int16_t>(0x8000), true, static_cast<int16_t>(0x8000)},
        {260, 182.6f, static_cast<int16_t>(0x8000), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z << " " << c.facing);
        // Clears the facing goal left by the previous case, so a passing angle must come from this
        // press.
        std::memset(instance.data(), 0, instance.size());
        room.place_player(c.x, c.z, c.facing);
        fakes.log.clear();
        press(&museum_fossil_move);
        EXPECT_EQ(fakes.log.has("demo_queue_request(8)"), c.talk);
        // The goal matters only when a talk was requested. The tolerance of 0x30 is 48 angle
        // units, about a quarter of a degree.
        if (c.talk) EXPECT_NEAR(reinterpret_cast<MuseumFossilPlaques*>(actor)->facing_goal, c.goal, 0x30);
    }
    // Spot 12's point (260, 260) is 20 from x 240 along +x, and 20 along z from the
    // player; spot 13's (260, 220) lies as close. The angle toward spot 12 is 45 degrees off.
    room.place_player(240, 240, 0x4000);
    int16_t angle = 0;
    Vec3f spot12{260, 40, 260};
    EXPECT_TRUE(room_player_faces_spot(&angle, &spot12, 3, 42.5f, room.play()));
    // Yaw 0 points along +z and 0x4000 along +x, so equal offsets of 20 on both axes give the
    // angle halfway between, 0x2000.
    EXPECT_EQ(static_cast<uint16_t>(angle), 0x2000);
}

TEST_F(MuseumPlaques, NoTalkWhileAnotherHasAPartnerOrWithoutTheButton) {
    // A donated fossil would fill in the item word if its request were accepted, which gives the
    // last check of this test its meaning.
    MuseumRoom::donate_fossil(0, 1);
    room.place_player(260, 170, static_cast<int16_t>(0x8000));
    fakes.log.clear();
    // Called directly rather than through press, so the player stands in a valid spot but the
    // button is up.
    museum_fossil_move(actor, room.play());
    EXPECT_FALSE(fakes.log.has("demo_queue_request(8)"));
    // A refused request tries the next spot and names nothing.
    fakes.demo_request_answer = 0;
    mark_insert_words();
    press(&museum_fossil_move);
    EXPECT_FALSE(item_named());
}

TEST_F(MuseumPlaques, DuringTheTalkThePlayerTurnsAtMost0x800AFrame) {
    fakes.demo_running = 1;
    auto* plaques = reinterpret_cast<MuseumFossilPlaques*>(actor);
    // Set by hand, since no request ran to compute it. With the demo running, the move procedure
    // turns the player without any button.
    plaques->facing_goal = 0x4000;
    room.place_player(0, 0, 0);
    museum_fossil_move(actor, room.play());
    // Starts from the yaw the first call forced. Uncapped, the two steps would be about 2,676 and
    // 2,341 units, both above 0x800 (2,048), so each is cut to the limit.
    museum_fossil_move(actor, room.play());
    ASSERT_EQ(room.forced_yaw.size(), 2u);
    EXPECT_EQ(room.forced_yaw[0], 0x800);
    EXPECT_EQ(room.forced_yaw[1], 0x1000);
    // The painting talk turns toward 0x8000; a small gap closes by 1 - sqrt(0.7) of itself.
    room.forced_yaw.clear();
    // The gap of 1,000 gives a step of 1,000 x 0.1633 = 163, well under the limit, so this
    // exercises the proportional part of the turn.
    room.place_player(0, 0, static_cast<int16_t>(0x8000 - 1000));
    museum_painting_move(actor, room.play());
    ASSERT_EQ(room.forced_yaw.size(), 1u);
    EXPECT_EQ(static_cast<uint16_t>(room.forced_yaw[0]), 0x8000 - 1000 + 163);
}

TEST_F(MuseumPlaques, PaintingReachAndFacing) {
    // Painting 0 (unit 7, 1): its plaque spot (340, 80).
    struct Case {
        float x, z;
        int16_t facing;
        bool talk;
    } cases[] = {
        {340, 113, static_cast<int16_t>(0x6FFF), false},    {340, 113, static_cast<int16_t>(0x7000), true},
        {340, 113, static_cast<int16_t>(0x8FFF), true},     {340, 113, static_cast<int16_t>(0x9000), false},
        {340, 113.1f, static_cast<int16_t>(0x8000), false},
    };
    // The accepted facings run from 0x7000 up to but not including 0x9000, 22.5 degrees either
    // side of 0x8000. The reach is inclusive: z 113 is exactly 33 from the spot's 80, and 113.1 is
    // outside.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z << " " << c.facing);
        room.place_player(c.x, c.z, c.facing);
        fakes.log.clear();
        press(&museum_painting_move);
        EXPECT_EQ(fakes.log.has("demo_queue_request(8)"), c.talk);
    }
    // Code 7 names the painting without a player.
    MuseumRoom::donate_painting(0, 7);
    room.place_player(340, 113, static_cast<int16_t>(0x8000));
    mark_insert_words();
    press(&museum_painting_move);
    EXPECT_EQ(reinterpret_cast<MuseumPaintings*>(actor)->message, 12192);
    EXPECT_TRUE(item_named());
    EXPECT_EQ(insert_word(), std::string(5, '-'));
    fakes.demo_start(actor, room.play());
    EXPECT_EQ(talk_words["demo_set_talk_message"], 12192);
}

TEST_F(MuseumPlaques, PaintingsDrawTheirModelOnceDonated) {
    // One array per model gives each a distinct address. The lists stay empty because only the
    // addresses are compared.
    GfxCommand donated[kMuseumPaintings][1]{}, blank[kMuseumPaintings][1]{};
    for (int i = 0; i < kMuseumPaintings; i++) {
        museum_painting_models[i][0] = donated[i];
        museum_painting_models[i][1] = blank[i];
    }
    MuseumRoom::donate_painting(3, 1);
    MuseumRoom::donate_painting(4, 5);
    // Codes 1 and 5 count as donated but 6 does not, so painting 5 is expected to draw its blank
    // model.
    MuseumRoom::donate_painting(5, 6);
    room.shell.new_frame();
    museum_painting_draw(actor, room.play());
    TwoEndArena* opaque = graph_list(room.play()->state.graph, kListOpaque);
    std::vector<const void*> called;
    // The commands written this frame lie between base and head; other commands are skipped and
    // just the list calls are kept, in drawing order.
    for (auto* c = reinterpret_cast<const GfxCommand*>(opaque->base);
         c < reinterpret_cast<const GfxCommand*>(opaque->head); c++)
        if (c->w0 == kGfxCallList) called.push_back(reinterpret_cast<const void*>(c->ptr));
    // Must stop the test on a mismatch, because the loop below indexes the calls by painting
    // number.
    ASSERT_EQ(called.size(), static_cast<size_t>(kMuseumPaintings));
    for (int i = 0; i < kMuseumPaintings; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(called[i], (i == 3 || i == 4) ? static_cast<const void*>(donated[i]) : blank[i]);
    }
    // The table is global and points at this test's local arrays, so it is emptied before they go
    // out of scope.
    for (auto& m : museum_painting_models) m[0] = m[1] = nullptr;
}

} // namespace

namespace {
using namespace orv::game_test;

TEST_F(MuseumPlaques, PaintingsDrawTheDataFilesModels) {
    // Painting 3 once donated, painting 0 before: the 7th and 2nd entries of the table.
    GameDataFile data(data_list("painting_3", 0xA13) + data_list("blank_0", 0xA20) +
                      "table museum_painting_models\n  - @blank_0 - - - - @painting_3 - " + data_repeat("-", 22) +
                      "\nend\n");
    ASSERT_TRUE(data.applied()) << data.error();
    MuseumRoom::donate_painting(3, 1);
    room.shell.new_frame();
    museum_painting_draw(actor, room.play());
    const TwoEndArena* opaque = graph_list(room.play()->state.graph, kListOpaque);
    // Painting 0 is drawn before painting 3, so the blank's marker comes first. Paintings whose
    // entries are dashes contribute no marker.
    EXPECT_EQ(called_markers(reinterpret_cast<const GfxCommand*>(opaque->base),
                             reinterpret_cast<const GfxCommand*>(opaque->head)),
              (std::vector<uint32_t>{0xA20, 0xA13}));
}

} // namespace
