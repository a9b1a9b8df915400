// The fishing tournament's stand: the contest table published while it stands, the fish messages,
// the catch sizes by type, the rival's try at the record by the hour (a resident's or the
// default name, the villagers' town, the logged record), the record's message words, the ground
// shaped under both variants and the stand going once the player is more than a block away.
#include "../structure/structure_test_support.h"

#include "actor/creature/ac_turi.h"
#include "actor/special/ac_fishing_judge.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_fishing.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/villager_record.h"
#include "static/gamemath/gamemath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

namespace {

using namespace orv::game_test;

// Checks the contest's functions first by direct calls, then through the table that a standing
// stand publishes. Random draws come from this queue, so a catch size or a rival's roll can be
// worked out by hand. The fixture lends the event a local buffer as its slot; a test writes a held
// record there, sets the hour and the draws, calls the update and reads the same buffer back. The
// random source and the contest pointer are global and are cleared after each test.
std::deque<float> g_draws;
// An empty queue gives 0.0 instead of failing, so a test does not notice extra draws. Unused draws
// stay queued, which is why tests assign the whole queue rather than append to it.
float scripted() {
    const float r = g_draws.empty() ? 0.0f : g_draws.front();
    if (!g_draws.empty()) g_draws.pop_front();
    return r;
}

class TuriStandTest : public BuildingTest {
protected:
    TuriStandTest() : BuildingTest(4) {}
    ScriptedMessages msgs{fakes};
    // Aligned to 4 because record() reads these bytes as a structure with a 32-bit size.
    alignas(4) uint8_t slot[32]{};

    void SetUp() override {
        use_fresh_player(0);
        make_town_player(0, "HANNA", 0x1111, true);
        BuildingTest::SetUp();
        // The profile has to be registered before a test can make the stand as an actor.
        m_actor_register_profile(kTuriStandProfile, &turi_stand_profile);
        msgs.strings[kFishSizeUnitString] = "in";
        msgs.install();
        world.set_time(12, 0, 0, 5, 10); // May: the tournament's event type 54
        fakes.event_slots[{54, 0}] = slot;
        // Uses the message program's own test for an empty villager record, so whether someone
        // lives in the town follows from the records the tests write.
        message_services().npc_record_is_empty = message_program_table().npc_record_is_empty;
        g_draws.clear();
        random_set_source(&scripted);
    }
    void TearDown() override {
        random_set_source(nullptr);
        service_table_pointers().fishing_contest = nullptr;
    }
    tournament_slot* record() { return reinterpret_cast<tournament_slot*>(slot); }
    // Makes the current player the holder. The 20 bytes copied here are what later checks compare
    // to tell whether a rival has replaced the player.
    void hold_record(int32_t size) {
        record()->record_size = size;
        std::memcpy(record()->holder, player_current(), 20);
    }
};

TEST_F(TuriStandTest, FishMessages) {
    struct Case {
        uint16_t item;
        int32_t message;
    } cases[] = {
        {0x2300, 4342}, {0x2304, 4346},  {0x2305, 4370},  {0x2306, 4374},  {0x2307, 4378},  {0x2308, 4347},
        {0x230F, 4354}, {0x2310, 4364},  {0x2311, 4355},  {0x2319, 4363},  {0x231A, 4365},  {0x231B, 6118},
        {0x231F, 6122}, {0x2320, 12208}, {0x2321, 12207}, {0x2322, 12210}, {0x2326, 12214}, {0x2327, 12209},
        {0x2328, 4338}, {0x22FF, 4338},  {0x2D00, 4338},
    };
    // Many rows are the two ends of a run in which item and message rise together: 0x2308 to
    // 0x230F is 7 items, 4347 to 4354 is 7 messages. Items outside the fish, such as 0x22FF and
    // 0x2328, get 4338.
    for (const Case& c : cases) EXPECT_EQ(fishing_fish_message(c.item), c.message) << std::hex << c.item;
}

TEST_F(TuriStandTest, CatchSizesByType) {
    // x = 20 r; type 1: (x + 30) / 2.54; type 2: (x r + 50) / 2.54; others: (30 - x r) / 2.54.
    struct Case {
        int32_t type;
        float r;
        int32_t size;
    } cases[] = {
        {1, 0.0f, 11}, {1, 0.5f, 15}, {1, 0.9999f, 19}, {2, 0.0f, 19}, {2, 0.5f, 21},    {2, 0.9999f, 27},
        {0, 0.0f, 11}, {0, 0.5f, 9},  {0, 0.9999f, 3},  {3, 0.0f, 11}, {-1, 0.9999f, 3},
    };
    // Sizes are cut down to whole numbers. Type 2 at r = 0.5 has x = 10, so (5 + 50) / 2.54 =
    // 21.65 gives 21. For types 0, 3 and -1 a higher draw means a smaller fish, so r = 0 gives
    // their largest, 30 / 2.54 = 11.8, cut to 11.
    for (const Case& c : cases) {
        g_draws = {c.r};
        EXPECT_EQ(fishing_size_roll(c.type), c.size) << c.type << " " << c.r;
    }
}

TEST_F(TuriStandTest, BeforeNineTheRivalRollsTypeZeroAndCannotBeatEleven) {
    for (int hour : {0, 5, 8}) {
        for (float r : {0.0f, 0.5f, 0.9999f}) {
            SCOPED_TRACE(std::to_string(hour) + " " + std::to_string(r));
            world.set_time(hour, 30, 0, 5, 10);
            hold_record(11);
            // The same value is queued three times, so the result does not depend on which draw
            // decides the size.
            g_draws = {r, r, r};
            fishing_record_update();
            EXPECT_EQ(record()->record_size, 11);
            // The size alone could not show a rival's equal 11 being written over the player's;
            // the unchanged holder does.
            EXPECT_EQ(std::memcmp(record()->holder, player_current(), 20), 0);
        }
    }
    // At 8:59 a record of 10 falls to a roll of 0 (size 11).
    world.set_time(8, 59, 0, 5, 10);
    hold_record(10);
    g_draws = {0.0f, 0.0f};
    fishing_record_update();
    EXPECT_EQ(record()->record_size, 11);
}

TEST_F(TuriStandTest, ABeatenRecordGoesToAResidentOrTheDefaultNameAndIsLogged) {
    // 15:00: type trunc(3 x 0.9) = 2, size trunc((50 + 20 x 0.81) / 2.54) = 26.
    for (bool resident : {true, false}) {
        SCOPED_TRACE(resident ? "resident" : "nobody lives here");
        // An emptied log puts this pass's entry at index 0, where it is read below; otherwise the
        // second pass could find the first one's.
        std::memset(common_data.save.fishing, 0, sizeof common_data.save.fishing);
        std::memset(npc_town_record(0), 0, 2);
        if (resident) {
            const uint16_t id = 0xE005;
            std::memcpy(npc_town_record(0) + kVrId, &id, 2);
        }
        world.set_time(15, 0, 0, 5, 10);
        hold_record(20);
        // The first 0.9 picks type 2. The second gives x = 18 and x r = 16.2, so 66.2 / 2.54 =
        // 26.06 and the size is 26, which beats 20.
        g_draws = {0.9f, 0.9f, 0.0f};
        fishing_record_update();
        ASSERT_EQ(record()->record_size, 26);
        uint8_t name[8];
        if (resident)
            npc_name_by_id(name, 0xE005);
        else
            std::memcpy(name, npc_default_name, 8);
        // A villager holder fills the same 20 bytes as a player: name in 0 to 7, town in 8 to 15
        // as five letters and three spaces, and 0xFF in 16 to 19.
        const uint8_t* holder = record()->holder;
        EXPECT_EQ(std::memcmp(holder, name, 8), 0);
        EXPECT_EQ(std::memcmp(holder + 8, kFishingVillagerTown, 5), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(holder + 13), 3), "   ");
        for (int i = 16; i < 20; i++) EXPECT_EQ(holder[i], 0xFF) << i;
        EXPECT_TRUE(fishing_holder_is_villager(holder));
        // The scheduled letter's record: the holder and size with today's date.
        const FishingRecord& logged = fishing_records()[0];
        EXPECT_EQ(logged.size, 26);
        EXPECT_EQ(std::memcmp(logged.holder, holder, 20), 0);
        EXPECT_EQ(logged.caught_at.day, 10);
        EXPECT_EQ(logged.caught_at.month, 5);
    }
    // A roll not above the record changes nothing.
    world.set_time(15, 0, 0, 5, 10);
    // The same two draws roll 26 again, which only equals this record, so the player keeps it.
    hold_record(26);
    g_draws = {0.9f, 0.9f};
    fishing_record_update();
    EXPECT_EQ(std::memcmp(record()->holder, player_current(), 20), 0);
    // Without the event's slot nothing happens.
    fakes.event_slots.erase({54, 0});
    g_draws = {0.9f, 0.9f};
    fishing_record_update();
    // No check follows; the test passes here if both calls return with no slot to read.
    fishing_set_message_args();
}

TEST_F(TuriStandTest, TheRecordsMessageWords) {
    hold_record(23);
    fishing_set_message_args();
    const message_window* w = mMsg_get_window();
    // The word is the size, a space and the unit string that SetUp installed.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w->insert_words[1]), 5), "23 in");
    EXPECT_EQ(std::memcmp(w->insert_words[0], player_current(), 8), 0);
}

TEST_F(TuriStandTest, TheStandPublishesTheContestShapesTheGroundAndGoesBeyondABlock) {
    for (int variant : {0, 1}) {
        SCOPED_TRACE(variant);
        // The variant is chosen by the item number, and the stand's part and model numbers move up
        // by one with it.
        StructureActor* made = make(static_cast<uint16_t>(kTuriStandItem + variant), 8, 8);
        ASSERT_NE(made, nullptr);
        auto* stand = reinterpret_cast<TuriStand*>(made);
        EXPECT_EQ(stand->variant, variant);
        EXPECT_EQ(stand->part, 78 + variant);
        EXPECT_EQ(stand->model, 37 + variant);
        const fishing_contest_table* t = service_table_pointers().fishing_contest;
        ASSERT_NE(t, nullptr);
        // The published entries are compared by address, so each must be the very function tested
        // above.
        EXPECT_EQ(t->fish_message, &fishing_fish_message);
        EXPECT_EQ(t->record_update, &fishing_record_update);
        EXPECT_EQ(t->set_message_args, &fishing_set_message_args);
        EXPECT_EQ(t->size_roll, &fishing_size_roll);
        // The 3 x 3 units around the stand, two opposite corners left flat.
        for (int i = 0; i < 9; i++) {
            // Index i runs along x first: i = 4 is the stand's own unit (8, 8), i = 5 is (9, 8). A
            // zero first byte in the height row means the unit stays flat; otherwise the next five
            // bytes are its heights and the last a flag.
            const int ux = 7 + i % 3, uz = 7 + i / 3;
            const uint8_t* h = turi_stand_heights[variant][i];
            const uint32_t expected = h[0] == 0 ? CollisionField::word(0, 0, 0, 0, 0, 0)
                                                : CollisionField::word(0, h[1], h[2], h[3], h[4], h[5], h[6] != 0);
            EXPECT_EQ(world.field().at(ux, uz), expected) << ux << "," << uz;
        }
        // The flat corners are (7, 7) and (9, 9) for variant 0, and the other diagonal, (9, 7) and
        // (7, 9), for variant 1.
        const bool corner_set = variant == 0 ? turi_stand_heights[0][0][0] == 0 && turi_stand_heights[0][8][0] == 0
                                             : turi_stand_heights[1][2][0] == 0 && turi_stand_heights[1][6][0] == 0;
        EXPECT_TRUE(corner_set);
        // Within a block (diagonally too) it stays and marks its unit; two blocks off it goes.
        const Vec3f next = at_unit(8 + 16, 8 + 16);
        world.place_player(next.x, next.z);
        world.frames(2);
        EXPECT_EQ(world.find(static_cast<uint16_t>(kTuriStandItem + variant)), &made->actor);
        EXPECT_EQ(field_block_items(0, 0)[8 * 16 + 8], kTuriStandMarker);
        const Vec3f far = at_unit(8 + 32, 8);
        world.place_player(far.x, far.z);
        // With a scene of this type running the stand must stay although the player is two blocks
        // away; it goes only after the scene is cleared.
        fakes.demo_running_types = {16};
        world.frame();
        EXPECT_EQ(world.find(static_cast<uint16_t>(kTuriStandItem + variant)), &made->actor) << "a scene plays";
        fakes.demo_running_types.clear();
        world.frames(2);
        EXPECT_EQ(world.find(static_cast<uint16_t>(kTuriStandItem + variant)), nullptr);
        // The stand withdraws its table as it goes, so callers cannot reach the contest without
        // one.
        EXPECT_EQ(service_table_pointers().fishing_contest, nullptr);
        // Flat ground again for the next variant.
        for (int i = 0; i < 9; i++) world.field().at(7 + i % 3, 7 + i / 3) = CollisionField::word(0, 0, 0, 0, 0, 0);
        const Vec3f home = at_unit(8, 8);
        // The player returns to the stand's unit, or the next variant would start with the player
        // already two blocks away.
        world.place_player(home.x, home.z);
    }
}

} // namespace
