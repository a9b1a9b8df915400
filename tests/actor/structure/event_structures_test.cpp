// The small event structures: the keep-alive rules (within a block for the radio and the
// moon-viewing stand, the same block for the car, the basket and the stall), the radio's notes,
// the car's tint, gleam and destroy, the construction site's talk and draw by kind, the unit
// heights and markers, and the windmill that only marks its unit; the models a game data file
// gives.
#include "structure_test_support.h"

#include "actor/special/car_push_record.h"
#include "actor/structure/event_structures.h"
#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/m_string.h"
#include "game/svc_messages.h"
#include "support/game/segment_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// One recorded call of the effect service's make, holding the arguments a test wants to compare,
// with the position copied out of the caller's pointer. The field frame is the value of g_frame at
// the time of the call, so a test can check when an effect came as well as what it was.
struct Made {
    int32_t type;
    Vec3f at;
    int32_t priority;
    int16_t angle;
    uint16_t argument;
    int16_t a, b;
    int frame;
};
std::vector<Made> g_made;
// Counts calls of the fixture's own frame(), not frames run straight through world. A test may set
// it back to 0 in the middle, so that later effects are timed from that point.
int g_frame = 0;

// Fixture that fills event_structure_data with marker models and swaps in an effect service that
// records its calls. The tests make a structure, run frames or draw it, and then compare g_made,
// the graph lists, the fakes' log or the collision words with what they expect.
class EventStructures : public BuildingTest {
protected:
    effect_service_table effects{};
    GfxCommand lists[2][2][1]{};
    structure_shadow_record shadows[2]{};

    void SetUp() override {
        BuildingTest::SetUp();
        g_made.clear();
        g_frame = 0;
        // The car's step accumulator is cleared so that a fraction left by an earlier test can't
        // shift the frame on which the car's first step falls.
        car_step_accumulator = 0.0f;
        // The lambda captures nothing, which is why the calls it records and the frame count live
        // at namespace scope and not in the fixture.
        effects.make = [](int32_t type, const Vec3f* at, int32_t priority, int16_t angle, PlayState*, uint16_t argument,
                          int16_t a, int16_t b) {
            g_made.push_back({type, *at, priority, angle, argument, a, b, g_frame});
            return 1;
        };
        service_table_pointers().effect_service = &effects;
        // Each model is a single end command whose second word is k * 2 + n, so lists[1][0]
        // carries 2. The tests tell the models apart by address, which needs one separate array
        // for each pair of indices.
        for (int k = 0; k < 2; k++)
            for (int n = 0; n < 2; n++) lists[k][n][0] = {kGfxEndList, static_cast<uint32_t>(k * 2 + n), 0};
        // Every entry gets the same four models and two shadows. A draw test therefore shows which
        // pair of indices a structure chose, but not which entry of the table it read.
        for (EventStructureData& d : event_structure_data) {
            d = {};
            for (int k = 0; k < 2; k++) {
                for (int n = 0; n < 2; n++) d.lists[k][n] = lists[k][n];
                d.shadow[k] = &shadows[k];
                d.skeleton[k] = &world.skeletons[0];
                d.animation[k] = &world.animations[0];
            }
        }
    }
    // The service and the table entries point into this fixture, which is destroyed after the
    // test, so they have to be emptied here or the next user would follow dangling pointers.
    void TearDown() override {
        service_table_pointers().effect_service = nullptr;
        for (EventStructureData& d : event_structure_data) d = {};
    }
    void frame() {
        // Counted before the world moves, so that an effect made during the first frame is
        // recorded with frame 1 and not 0.
        g_frame++;
        world.frame();
    }
    // The commands of a list after a draw.
    std::vector<GfxCommand> commands(GraphList which) {
        // The commands written from the front of the arena lie between base and head, with head
        // one past the last of them. A list nothing was added to gives an empty vector.
        const TwoEndArena* list = graph_list(world.play()->state.graph, which);
        std::vector<GfxCommand> out;
        for (const auto* c = reinterpret_cast<const GfxCommand*>(list->base);
             c < reinterpret_cast<const GfxCommand*>(list->head); ++c)
            out.push_back(*c);
        return out;
    }
    // Compares the called address and not the commands behind it, so two models with equal
    // contents still count as different.
    static bool calls(const std::vector<GfxCommand>& list, const GfxCommand* model) {
        for (const GfxCommand& c : list)
            if (c.w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(c.ptr) == model) return true;
        return false;
    }
    // The player at the centre of a unit of the field.
    void player_at_unit(int ux, int uz) {
        const Vec3f at = at_unit(ux, uz);
        world.place_player(at.x, at.z);
    }
    // The unit-height word the collision gives a unit after a height record.
    static uint32_t word_after(const StructureUnitHeights& record) {
        // The setter is not handed a field, so scratch has to exist before the call for the word
        // to land in it. Building the expected word with the game's own function leaves the tests
        // to check which heights a unit received, not how the word packs them.
        CollisionField scratch{1, 1};
        const Vec3f at = at_unit(1, 1);
        m_collision_bg_set_unit_heights(&at, record, "test", 0);
        return scratch.at(1, 1);
    }
    // The same after a unit is raised by n with its attribute kept.
    static uint32_t word_raised(int n) {
        // The same approach for a raise: it starts from a fresh unit, so the result matches a
        // structure's unit only if that unit was raised once, by n, from the same starting state.
        CollisionField scratch{1, 1};
        const Vec3f at = at_unit(1, 1);
        m_collision_bg_raise_unit(&at, n, 100);
        return scratch.at(1, 1);
    }
};

// Blocks are 16 units wide: unit 8 lies in block 0, unit 24 in block 1 and unit 40 in block 2. The
// near kinds must survive a distance of one block, diagonals included, and go at two, while the
// others go as soon as the block differs.
TEST_F(EventStructures, NearOnesStayWithinABlockTheOthersOnlyInTheirOwnBlock) {
    // Each structure is made in block (0, 0); the player walks into another block.
    const struct {
        uint16_t item;
        bool near;
    } kinds[] = {{kRadioItem, true}, {kMoonStandFirstItem, true}, {kCarItem, false}, {kBasketFirstItem, false},
                 {0x5835, false},    {kStallFirstItem, false}};
    const struct {
        int ux, uz;
        bool near_stays, same_stays;
    } places[] = {
        {8, 8, true, true},    // its own block
        {24, 8, true, false},  // one block east
        {8, 24, true, false},  // one block south
        {24, 24, true, false}, // one block away in both
        {40, 8, false, false}, // two blocks east
        {8, 40, false, false}, // two blocks south
    };
    for (const auto& k : kinds)
        for (const auto& p : places) {
            // The player returns to block (0, 0) before the structure is made. Otherwise the place
            // left over from the previous case could remove it before the player's walk is tested.
            world.place_player(20.0f, 20.0f);
            StructureActor* s = make(k.item, 8, 8);
            ASSERT_NE(s, nullptr) << std::hex << k.item;
            frame();
            player_at_unit(p.ux, p.uz);
            // Two frames are allowed for the structure to notice the distance and to be gone from
            // the actor list before find looks for it.
            frame();
            frame();
            const bool stays = k.near ? p.near_stays : p.same_stays;
            EXPECT_EQ(world.find(k.item) != nullptr, stays)
                << std::hex << k.item << std::dec << " " << p.ux << "," << p.uz;
            // A structure that rightly stayed is removed by hand, or the next case would find this
            // one under the same item and pass or fail for the wrong reason.
            if (Actor* left = world.find(k.item)) m_actor_delete(&world.play()->actors, left, world.play());
        }
}

TEST_F(EventStructures, ACutSceneKeepsTheNearOnesFarAway) {
    StructureActor* radio = make(kRadioItem, 8, 8);
    ASSERT_NE(radio, nullptr);
    frame();
    player_at_unit(40, 40);
    for (int type : {1, 5, 16}) {
        // The running type is set before the first frame with the player far away, so the radio
        // never gets a frame at this distance without a scene to hold it.
        fakes.demo_running_types = {type};
        frame();
        EXPECT_NE(world.find(kRadioItem), nullptr) << type;
    }
    // Type 7 is a running scene as well, yet the radio goes. What holds it is the particular type
    // of the scene, not the mere fact that one runs.
    fakes.demo_running_types = {7};
    frame();
    frame();
    EXPECT_EQ(world.find(kRadioItem), nullptr);
}

TEST_F(EventStructures, TheRadioPlaysItsFirstNoteOnThe37thStepThenEvery36) {
    StructureActor* radio = make(kRadioItem, 8, 8);
    ASSERT_NE(radio, nullptr);
    const Vec3f at = radio->actor.world.pos;
    // The notes come on frames 37, 37 + 36 = 73 and 73 + 36 = 109. The next would be due on 145,
    // so 120 frames hold exactly three.
    for (int n = 0; n < 120; n++) frame();
    ASSERT_EQ(g_made.size(), 3u);
    const int frames[3] = {37, 73, 109};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(g_made[i].frame, frames[i]);
        EXPECT_EQ(g_made[i].type, 32);
        EXPECT_EQ(g_made[i].priority, 1);
        EXPECT_EQ(static_cast<uint16_t>(g_made[i].angle), 0x6000);
        EXPECT_EQ(g_made[i].argument, kRadioItem);
        EXPECT_EQ(g_made[i].a, 1);
        EXPECT_EQ(g_made[i].at.x, at.x + 2.0f);
        EXPECT_EQ(g_made[i].at.z, at.z - 10.0f);
    }
}

// The seven structures stand at the same time on separate units of block (0, 0). The player moves
// between them without leaving that block, so none of them goes while a later one is made.
TEST_F(EventStructures, FirstMovesWriteTheirMarkersAndRaiseTheirUnits) {
    const struct {
        uint16_t item;
        int ux, uz;
        uint16_t marker;
    } cases[] = {{kRadioItem, 4, 4, kRadioMarker}, {0x5813, 4, 8, kSiteMarker},       {kCarItem, 8, 4, kCarMarker},
                 {0x5835, 8, 8, kBasketMarker},    {0x5830, 12, 4, kMoonStandMarker}, {0x582E, 12, 8, kStallMarker},
                 {0x583E, 4, 12, kWindmillMarker}};
    for (const auto& c : cases) {
        player_at_unit(c.ux, c.uz);
        ASSERT_NE(make(c.item, c.ux, c.uz), nullptr) << std::hex << c.item;
        // The test reads the marker after one frame because writing it belongs to the first move.
        frame();
        EXPECT_EQ(*field_item_ptr_at_unit(c.ux, c.uz), c.marker) << std::hex << c.item;
    }
    // The radio's home unit stands 3 higher, the moon-viewing stand's 6.
    EXPECT_EQ(world.field().at(4, 4), word_raised(3));
    EXPECT_EQ(world.field().at(12, 4), word_raised(6));
    // Guards the two checks above: if both raises gave the same word, or if a raise by 3 gave 0,
    // an unraised or wrongly raised unit could pass unnoticed.
    EXPECT_NE(word_raised(3), word_raised(6));
    EXPECT_NE(word_raised(3), 0u);
}

// The test runs no frame itself, so the footprints must already be in place when make returns. One
// unit is 40 wide, which makes (7, 9) the unit at x - 40, z + 40 and (9, 7) the one at x + 40, z -
// 40.
TEST_F(EventStructures, TheCarAndTheStallsSetTheirFootprints) {
    // The car at unit (8, 8): the home unit 6 at its centre; (x + 40, z + 40) and (x - 40,
    // z - 40) untouched.
    ASSERT_NE(make(kCarItem, 8, 8), nullptr);
    EXPECT_EQ(world.field().at(8, 8), word_after(StructureUnitHeights{100, 6, 3, 3, 3, 3, 0}));
    // The two diagonal neighbours differ in which of the four heights after the centre is 0, so
    // swapping them would show.
    EXPECT_EQ(world.field().at(7, 9), word_after(StructureUnitHeights{100, 3, 3, 0, 3, 3, 1}));
    EXPECT_EQ(world.field().at(9, 7), word_after(StructureUnitHeights{100, 3, 3, 3, 3, 0, 1}));
    EXPECT_EQ(world.field().at(9, 9), 0u);
    EXPECT_EQ(world.field().at(7, 7), 0u);
    // The stalls: kind 0 leaves out (x - 40, z) and (x + 40, z + 80), kind 1 the mirror units.
    ASSERT_NE(make(kStallFirstItem, 20, 4), nullptr);
    EXPECT_EQ(world.field().at(20, 5), word_after(StructureUnitHeights{100, 8, 8, 8, 8, 8, 0}));
    EXPECT_EQ(world.field().at(19, 4), 0u);
    EXPECT_EQ(world.field().at(21, 6), 0u);
    EXPECT_EQ(world.field().at(19, 6), word_after(StructureUnitHeights{100, 8, 8, 0, 8, 8, 1}));
    // The second stall stands ten units further east so that its mirrored gaps, (31, 4) and (29,
    // 6), are not touched by the first stall's footprint.
    ASSERT_NE(make(0x582E, 30, 4), nullptr);
    EXPECT_EQ(world.field().at(31, 4), 0u);
    EXPECT_EQ(world.field().at(29, 6), 0u);
    EXPECT_EQ(world.field().at(31, 6), word_after(StructureUnitHeights{100, 8, 8, 8, 0, 8, 1}));
}

// The tint runs in a straight line from (150, 120, 100) at 0 presses to white at 100. With 50
// presses red is 150 + 105 * 0.5 = 202.5, and the fraction is dropped.
TEST_F(EventStructures, TheCarBrightensWithThePresses) {
    StructureActor* car = make(kCarItem, 8, 8);
    ASSERT_NE(car, nullptr);
    const struct {
        bool slot;
        int32_t presses;
        uint32_t colour;
    } cases[] = {
        {false, 0, structure_rgba(150, 120, 100, 255)},
        {true, 0, structure_rgba(150, 120, 100, 255)},
        {true, 50, structure_rgba(202, 187, 177, 255)}, // 202.5, 187.5, 177.5 cut
        {true, 100, structure_rgba(255, 255, 255, 255)},
    };
    // The cases share one car, and a slot once opened is not closed between them. The case without
    // a slot therefore has to stay first in the table.
    for (const auto& c : cases) {
        if (c.slot) {
            ASSERT_NE(event_slot_b_open(kCarPushEvent, 0), nullptr);
            car_push_game_store({c.presses, 2});
        }
        world.draw(&car->actor);
        const std::vector<GfxCommand> opaque = commands(kListOpaque);
        ASSERT_FALSE(opaque.empty());
        // The tint is the last primitive colour, at level 128 (the set-up's own white comes first).
        const GfxCommand* tint = nullptr;
        // The loop doesn't stop at the first match, because the colour wanted is the last one set.
        // The top byte of the first word tells the command and its low byte holds the level.
        for (const GfxCommand& cmd : opaque)
            if ((cmd.w0 >> 24) == 0xFA) tint = &cmd;
        ASSERT_NE(tint, nullptr);
        EXPECT_EQ(tint->w0, kGfxPrimColour | 128u);
        EXPECT_EQ(tint->w1, c.colour) << c.presses;
        EXPECT_TRUE(calls(opaque, lists[0][0]));
    }
}

TEST_F(EventStructures, APushedCarGleamsEvery48_64Or80Steps) {
    ScriptedRandom random;
    // 0.1 gives 48, 0.5 gives 64, 0.9 gives 80 steps of countdown.
    random.queue({0.1f, 0.5f, 0.9f, 0.1f});
    ASSERT_NE(event_slot_b_open(kCarPushEvent, 0), nullptr);
    car_push_game_store({99, 1});
    StructureActor* car = make(kCarItem, 8, 8);
    ASSERT_NE(car, nullptr);
    for (int n = 0; n < 10; n++) frame();
    EXPECT_TRUE(g_made.empty()) << "no gleam below 100 presses";
    car_push_game_store({100, 1});
    // Frames are counted again from the moment the presses reach 100. The countdown is not running
    // then, so the first gleam comes on frame 1.
    g_frame = 0;
    for (int n = 0; n < 200; n++) frame();
    // Each gleam sets the countdown; the countdown's steps pass, the next step gleams.
    ASSERT_EQ(g_made.size(), 4u);
    // A gleam follows one step after its countdown has passed: 1 + 48 + 1 = 50, 50 + 64 + 1 = 115
    // and 115 + 80 + 1 = 196.
    const int frames[4] = {1, 50, 115, 196};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(g_made[i].frame, frames[i]) << i;
        EXPECT_EQ(g_made[i].type, 90);
        EXPECT_EQ(g_made[i].argument, kCarItem);
        EXPECT_EQ(g_made[i].a, 1) << "a late win";
    }
    car_push_game_store({100, 0});
    g_made.clear();
    // The last gleam set 48 steps on frame 196, so the next falls on 245, which is inside these 50
    // frames (201 to 250). With a shorter run g_made could stay empty.
    for (int n = 0; n < 50; n++) frame();
    ASSERT_FALSE(g_made.empty());
    EXPECT_EQ(g_made[0].a, 0) << "a fast win";
}

TEST_F(EventStructures, TheCarGoingResetsATimedOutCountAndEndsTheEventAfterThreeRewards) {
    const RtcDateTime& now = game_clock().now;
    // The row spans the whole year, so the event is active whatever date the game clock holds when
    // the test runs.
    const EventScheduleRow row{{1, 1, 0}, {12, 31, 23}, static_cast<uint8_t>(kCarPushEvent)};
    const struct {
        int32_t result;
        int32_t rewards;
        int32_t count_after;
        bool event_ends;
    } cases[] = {{2, 0, 0, false}, {1, 2, 57, false}, {0, 3, 57, true}};
    for (const auto& c : cases) {
        // The third case expires the event, and a case may not inherit the state of the one
        // before, so each starts from an emptied schedule.
        event_clear_active();
        // The date is packed with the month in the high byte and the day in the low byte, so 3
        // July becomes 0x0703.
        event_activate(static_cast<uint16_t>(now.month << 8 | now.day), &row);
        ASSERT_NE(event_entry(kCarPushEvent), nullptr);
        const uint32_t hours = event_entry(kCarPushEvent)->hour_word;
        ASSERT_NE(event_slot_b_open(kCarPushEvent, 0), nullptr);
        car_push_game_store({57, c.result});
        car_push_rewards r{};
        r.count = c.rewards;
        car_push_rewards_store(r);
        StructureActor* car = make(kCarItem, 8, 8);
        ASSERT_NE(car, nullptr);
        // Deleting the car is the step under test. Result 2 sets the count of 57 back to 0, a
        // third reward expires the event's hours, and the remaining combinations leave both alone.
        m_actor_delete(&world.play()->actors, &car->actor, world.play());
        car_push_game game{};
        ASSERT_TRUE(car_push_game_load(&game));
        EXPECT_EQ(game.press_count, c.count_after) << c.result;
        EXPECT_EQ(event_entry(kCarPushEvent)->hour_word == kHourExpired, c.event_ends) << c.rewards;
        // The hours were read before the car was made. This shows that the event had not expired
        // beforehand, so the check above sees a real change.
        EXPECT_NE(hours, kHourExpired);
    }
    event_clear_active();
}

// The limit is on the angle from straight ahead, not on the sideways distance: 168 across at 200
// ahead is about 40 degrees and passes, 240 across is about 50 and doesn't.
TEST_F(EventStructures, TheSiteOffersItsTalkOnlyInFrontWithin45Degrees) {
    StructureActor* site = make(0x5813, 8, 8);
    ASSERT_NE(site, nullptr);
    const struct {
        float dx, dz;
        bool talk;
    } places[] = {
        {0.0f, 200.0f, true},                            // straight in front
        {168.0f, 200.0f, true},                          // 40 degrees
        {240.0f, 200.0f, false},                         // 50 degrees
        {-168.0f, 200.0f, true}, {0.0f, -200.0f, false}, // behind
    };
    for (const auto& p : places) {
        near(site, p.dx, p.dz);
        // Cleared for each place, since a request logged at the previous one would otherwise count
        // for this one.
        fakes.log.clear();
        frame();
        EXPECT_EQ(fakes.log.has("demo_queue_request(7)"), p.talk) << p.dx << "," << p.dz;
    }
    // Not while its own talk runs.
    near(site, 0.0f, 200.0f);
    fakes.demo_running_types = {7};
    fakes.log.clear();
    frame();
    EXPECT_FALSE(fakes.log.has("demo_queue_request(7)"));
}

// The message is 11053 plus the kind, so 0x5816 is kind 6 and gives 11059. The kinds continue
// across the gap in item numbers: 0x5824 is kind 20 with 11073, and 0x5852 follows with 11074.
TEST_F(EventStructures, TheSiteTalksByKindWithTheFruitAndTheKeeperForKinds6To8) {
    ScriptedMessages msgs{fakes};
    msgs.strings[517] = "Keeper";
    msgs.install();
    common_data.save.native_fruit = 0x2802;
    fakes.item_names[0x2802] = "peach";
    const struct {
        uint16_t item;
        int32_t message;
        bool words;
    } cases[] = {{0x5810, 11053, false}, {0x5815, 11058, false}, {0x5816, 11059, true}, {0x5818, 11061, true},
                 {0x5819, 11062, false}, {0x5824, 11073, false}, {0x5852, 11074, false}};
    uint8_t fruit[16];
    // The expected words come from the game's own name functions, so they carry the same padding
    // to 16 and 8 characters as the words the talk inserts.
    item_name_get(fruit, 0x2802);
    uint8_t keeper[8];
    npc_copy_name_by_id(keeper, 0xD008);
    // A blank keeper name would make the comparison of slot 1 say little, so the test stops here
    // if the message string did not reach the name.
    ASSERT_NE(std::string(reinterpret_cast<const char*>(keeper), 8), std::string(8, ' '));
    for (const auto& c : cases) {
        StructureActor* site = make(c.item, 8, 8);
        ASSERT_NE(site, nullptr) << std::hex << c.item;
        message_window* w = mMsg_get_window();
        std::memset(w->insert_words, 'X', sizeof w->insert_words);
        // Static, so that the lambda below can write to it without a capture. It keeps its
        // contents between cases, which is why it is cleared for each.
        static std::map<std::string, int32_t> words;
        words.clear();
        demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
        site_talk_start(&site->actor, world.play());
        demo_talk_observer = nullptr;
        EXPECT_EQ(words["demo_set_talk_message"], c.message) << std::hex << c.item;
        EXPECT_EQ(words["demo_set_talk_voiced"], 0);
        EXPECT_EQ(words["demo_set_talk_camera"], 1);
        EXPECT_EQ(talk_window_rgba(words), (WindowRgba{145, 60, 40, 255}));
        EXPECT_EQ(words.count("demo_set_talker_ready"), 1u);
        // The words of kinds 6-8 are written; the others' slots keep what they held.
        const std::string untouched(16, 'X');
        const auto word = [&](int slot, int n) {
            return std::string(reinterpret_cast<const char*>(w->insert_words[slot]), n);
        };
        EXPECT_EQ(word(0, 16), c.words ? std::string(reinterpret_cast<const char*>(fruit), 16) : untouched)
            << std::hex << c.item;
        EXPECT_EQ(word(1, 8), c.words ? std::string(reinterpret_cast<const char*>(keeper), 8) : untouched.substr(0, 8))
            << std::hex << c.item;
        if (c.words) EXPECT_EQ(w->insert_articles[0], static_cast<uint32_t>(item_name_article(0x2802)));
        m_actor_delete(&world.play()->actors, &site->actor, world.play());
    }
}

TEST_F(EventStructures, TheSiteDrawsItsGroupsModelOfTheSeasonAndItsShadow) {
    const struct {
        uint16_t item;
        int season;
        int group;
        int flag;
    } cases[] = {{0x5810, 0, 0, 0}, {0x5810, 3, 0, 0}, {0x5852, 1, 1, 1}, {0x5852, 3, 1, 1}};
    for (const auto& c : cases) {
        // The season has to be set before make, because the site picks its model from the season
        // it reads at construction. Season 3 selects the second model of the group, and seasons 0
        // and 1 the first.
        game_clock().season = c.season;
        StructureActor* site = make(c.item, 8, 8);
        ASSERT_NE(site, nullptr);
        // The season read at construction stands.
        game_clock().season = c.season == 3 ? 0 : 3;
        fakes.log.clear();
        world.draw(&site->actor);
        const std::vector<GfxCommand> opaque = commands(kListOpaque);
        EXPECT_TRUE(calls(opaque, lists[c.group][c.season == 3 ? 1 : 0])) << std::hex << c.item << " " << c.season;
        // Comparing the whole log also rules out a second shadow or any other logged call during
        // the draw.
        EXPECT_EQ(fakes.log.all(), std::vector<std::string>{"draw_shadow(" + std::to_string(c.flag) + ")"});
        m_actor_delete(&world.play()->actors, &site->actor, world.play());
    }
}

TEST_F(EventStructures, TheBasketTheStallAndTheStandDrawTheirKindsModels) {
    const struct {
        uint16_t item;
        GraphList list;
        const GfxCommand* first;
        const GfxCommand* second;
        int shadows;
    } cases[] = {
        {kBasketFirstItem, kListOpaque, lists[0][0], nullptr, 0},    {0x5835, kListOpaque, lists[1][0], nullptr, 0},
        {kStallFirstItem, kListOpaque, lists[0][0], lists[0][1], 1}, {0x582E, kListOpaque, lists[1][0], lists[1][1], 1},
        {kMoonStandFirstItem, kListShadow, lists[0][0], nullptr, 1}, {0x5830, kListShadow, lists[1][0], nullptr, 1},
    };
    for (const auto& c : cases) {
        StructureActor* s = make(c.item, 8, 8);
        ASSERT_NE(s, nullptr) << std::hex << c.item;
        fakes.log.clear();
        world.draw(&s->actor);
        const std::vector<GfxCommand> list = commands(c.list);
        EXPECT_TRUE(calls(list, c.first)) << std::hex << c.item;
        if (c.second != nullptr) EXPECT_TRUE(calls(list, c.second)) << std::hex << c.item;
        EXPECT_EQ(fakes.log.count("draw_shadow(0)"), c.shadows) << std::hex << c.item;
        // The basket and the stand draw with the palette of their item (item - 0x57E8).
        if (c.item != kStallFirstItem && c.item != 0x582E) {
            bool palette = false;
            // The palette is looked for in the opaque list for the stand too, although its model
            // goes into the shadow list. For item 0x5835 the palette index is 0x5835 - 0x57E8 =
            // 77.
            for (const GfxCommand& cmd : commands(kListOpaque))
                palette =
                    palette || (cmd.w0 == (kSegmentCommand | 32) &&
                                reinterpret_cast<const void*>(cmd.ptr) == StructureWorld::palette(0, c.item - 0x57E8));
            EXPECT_TRUE(palette) << std::hex << c.item;
        }
        m_actor_delete(&world.play()->actors, &s->actor, world.play());
    }
}

// The surrounding units begin at height 5 because on units that were flat already the last check
// would pass even if the windmill wrote nothing.
TEST_F(EventStructures, TheWindmillMarksItsUnitOnceDrawsNothingAndLaysItsUnitsFlat) {
    // The units round it stand raised before it is made.
    for (int ux = 7; ux <= 9; ux++)
        for (int uz = 7; uz <= 9; uz++) world.field().set_word(ux, uz, CollisionField::word(0, 5, 5, 5, 5, 5));
    StructureActor* windmill = make(0x583D, 8, 8);
    ASSERT_NE(windmill, nullptr);
    frame();
    EXPECT_EQ(*field_item_ptr_at_unit(8, 8), kWindmillMarker);
    // Once: a later change of the unit stays, and nothing else moves.
    world.field().item(8, 8, 0xFFFF);
    fakes.log.clear();
    for (int n = 0; n < 5; n++) frame();
    EXPECT_EQ(*field_item_ptr_at_unit(8, 8), 0xFFFF);
    EXPECT_TRUE(g_made.empty());
    world.draw(&windmill->actor);
    EXPECT_TRUE(commands(kListOpaque).empty());
    EXPECT_TRUE(commands(kListShadow).empty());
    EXPECT_TRUE(fakes.log.all().empty());
    m_actor_delete(&world.play()->actors, &windmill->actor, world.play());
    const uint32_t flat = word_after(StructureUnitHeights{100, 0, 0, 0, 0, 0, 0});
    for (int ux = 7; ux <= 9; ux++)
        for (int uz = 7; uz <= 9; uz++) EXPECT_EQ(world.field().at(ux, uz), flat) << ux << "," << uz;
}

TEST_F(EventStructures, TheModelsAGameDataFileGivesAreTheOnesDrawn) {
    // The fixture's own models are wiped first, so whatever the site draws can only come from the
    // data file.
    for (EventStructureData& d : event_structure_data) d = {};
    // The construction site's group-0 models: marked 5 (normal) and 6 (winter); no shadow.
    GameDataFile file(R"(orvelan-game-data 1
record lists GfxCommand 2
  0xDF000000 5 -   0xDF000000 6 -
end
table event_structure_data 1 1
  @lists[0] @lists[1] - -   - -   - -   - -
end
)");
    ASSERT_TRUE(file.applied());
    for (int season : {0, 3}) {
        game_clock().season = season;
        StructureActor* site = make(0x5810, 8, 8);
        ASSERT_NE(site, nullptr);
        fakes.log.clear();
        world.draw(&site->actor);
        EXPECT_EQ(called_marks(graph_list(world.play()->state.graph, kListOpaque)),
                  std::vector<uint32_t>{season == 3 ? 6u : 5u})
            << season;
        // The file gives a dash for both shadows, and an entry without a shadow must draw its
        // model without asking for one.
        EXPECT_TRUE(fakes.log.starting("draw_shadow(").empty());
        m_actor_delete(&world.play()->actors, &site->actor, world.play());
    }
    // The clock outlives the test, so winter is not left set for the tests that follow.
    game_clock().season = 0;
}

} // namespace
