// The island transfer director with a fake boat and boatman raising its stage: the steps by
// stage, the songs and messages by row and picks, the world switch, the resident record moved
// once each way, the boat's sound, the event visitor, the two data images and a missing boat.
#include "actor/control/ac_island_transfer.h"
#include "assets/asset_read.h"
#include "assets/program_images.h"
#include "game/common_block.h"
#include "game/m_field_near.h"
#include "game/m_field_item.h"
#include "game/m_message.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_island.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "port/config/observers.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// Drives the island transfer director through whole trips by raising its stage and the shown
// message number by hand, where the boat, the boatman and the message window would do so in the
// game. The rig replaces the director's outside calls with fakes that append to one ordered log,
// so tests can check both what was called and in what order. Random draws are queued beforehand,
// which makes each song and message pick predictable. The later tests leave the rig aside and
// check the default calls and the loading of the two data images directly.
struct TripRig;
// The fake calls are captureless lambdas and reach the rig through this pointer. A newly built rig
// takes it over, so the log being written is that of the latest one.
TripRig* g_rig = nullptr;

struct TripRig {
    FakeNeighbours fakes;
    PlayShell shell;
    CollisionField field{4, 4};
    ScriptedRandom random;
    npc_service_table npc{};
    // The table that was installed before, put back on destruction because npc above dies with the
    // rig.
    npc_service_table* saved_npc = nullptr;
    Actor boat{};
    Actor boatman{};
    Actor visitor{};
    island_transfer_actor d{};
    // Calls in the order they were made, as text such as "kind0(94,360)", so that one comparison
    // covers order and arguments together.
    std::vector<std::string> log;
    std::vector<uint16_t> made;
    int32_t message_no = 0;
    // Answers of the fake resident calls; 0 plays a failed placement or removal.
    int32_t place_result = 1;
    int32_t remove_result = 1;
    bool with_boat = true;
    uint8_t player[0x20]{};
    // Installed by address, so it has to live as long as the director does, and a test may swap a
    // single entry after construction.
    IslandTransferCalls calls{};

    // With `villager_rules` the town's villager records follow the program's villager-life rules.
    std::unique_ptr<VillagerTown> town;

    explicit TripRig(bool island = false, int32_t form = 0, bool boat_present = true, bool villager_rules = false)
        : with_boat(boat_present) {
        // Set before the director is constructed, so that every fake already has a rig to write
        // to.
        g_rig = this;
        if (villager_rules) town = std::make_unique<VillagerTown>(fakes);
        // Any non-null move: a deletion request clears it.
        boatman.move = visitor.move = island_transfer_profile.move;
        saved_npc = service_table_pointers().npc;
        npc.make_npc = [](PlayState* play, uint16_t name_id, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                          int32_t) -> int32_t {
            g_rig->made.push_back(name_id);
            // Every name but the boatman's yields the visitor, so made tells which actor was asked
            // for and how often.
            Actor* a = name_id == kBoatmanNameId ? &g_rig->boatman : &g_rig->visitor;
            a->name_id = name_id;
            m_actor_link(&play->actors, a, kPartVillagers);
            return 1;
        };
        service_table_pointers().npc = &npc;
        service_table_pointers().director_35 = nullptr;
        // The boat is linked before the first frame because step 0 looks it up. Its x of 100 is
        // the second number in the logged "sound(357,100)".
        if (with_boat) {
            boat.name_id = kBoatNameId;
            boat.move = island_transfer_profile.move;
            boat.world.pos = {100.0f, 0.0f, 200.0f};
            m_actor_link(&play()->actors, &boat, kPartStructures);
        }
        play()->player_block_x = 1;
        play()->player_block_z = 2;
        // Flags the block the player stands on, (1, 2), so construction takes this as a trip that
        // starts on the island.
        if (island) field.kind_flags(1, 2, kIslandBlockFlag | 0x4);
        player[kPrSex] = static_cast<uint8_t>(form);
        common_data.rt.player_record = player;
        // 0xFF matches no pick, so a fresh rig accepts the first draw whatever it is. A test about
        // repeats must write its own values after construction.
        common_data.rt.boat_last_song[0] = common_data.rt.boat_last_song[1] = 0xFF;
        common_data.rt.visitor_flags = 0;
        player_lib_set_boat_flag(0);
        // Starts from the defaults, so an entry that is not replaced below keeps the program's
        // behaviour.
        calls = island_transfer_default_calls();
        calls.bgm_start_kind8 = [](int16_t f) { g_rig->rec("kind8(" + std::to_string(f) + ")"); };
        calls.bgm_stop_kind8 = [] { g_rig->rec("stop8"); };
        calls.bgm_start_kind0 = [](int32_t s, int16_t f) {
            g_rig->rec("kind0(" + std::to_string(s) + "," + std::to_string(f) + ")");
        };
        calls.bgm_start_kind3 = [](int32_t s, int16_t f) {
            g_rig->rec("kind3(" + std::to_string(s) + "," + std::to_string(f) + ")");
        };
        calls.bgm_stop_kind3 = [](int32_t s, int16_t f) {
            g_rig->rec("stop3(" + std::to_string(s) + "," + std::to_string(f) + ")");
        };
        calls.current_message_no = [] { return g_rig->message_no; };
        calls.set_next_message = [](int32_t n) { g_rig->rec("next(" + std::to_string(n) + ")"); };
        calls.message_quiet = [](int32_t on) { g_rig->rec("quiet(" + std::to_string(on) + ")"); };
        // Passes the flag on as well as logging it, so tests can read the real flag back through
        // player_lib_boat_flag.
        calls.set_boat_flag = [](int32_t on) {
            player_lib_set_boat_flag(on);
            g_rig->rec("boat_flag(" + std::to_string(on) + ")");
        };
        calls.sound_at = [](uint16_t n, const Vec3f* p) {
            g_rig->rec("sound(" + std::to_string(n) + "," + std::to_string(static_cast<int>(p->x)) + ")");
        };
        // Only logged: the field's own island state does not change in rig trips, and the default
        // switch has a test of its own.
        calls.world_switch = [](int32_t to_island) { g_rig->rec("world(" + std::to_string(to_island) + ")"); };
        calls.resident_remove = [] {
            g_rig->rec("resident_remove");
            return g_rig->remove_result;
        };
        calls.resident_place = [] {
            g_rig->rec("resident_place");
            return g_rig->place_result;
        };
        island_transfer_set_calls(&calls);
        d.actor.move = island_transfer_profile.move;
        island_transfer_profile.construct(&d.actor, play());
    }
    ~TripRig() {
        // Destruction runs while the calls are still installed and the player record is still set;
        // both are taken away only afterwards.
        island_transfer_profile.destroy(&d.actor, play());
        island_transfer_set_calls(nullptr);
        service_table_pointers().npc = saved_npc;
        common_data.rt.player_record = nullptr;
        g_rig = nullptr;
    }
    PlayState* play() { return shell.play(); }
    void rec(const std::string& s) { log.push_back(s); }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) island_transfer_profile.move(&d.actor, play());
    }
    // The stage raised as the boatman and the boat would, then one frame.
    void stage(int32_t s) {
        d.stage = s;
        frame();
    }
    // From construction to step 5: the random draws for the first song go in first.
    void to_first_song(std::initializer_list<float> draws) {
        random.queue(draws);
        frame();
        stage(1);
        stage(2);
        stage(3);
        frame();
    }
    // Steps 5 to 9: the first song's wait, then the three messages as the window shows them.
    void through_messages() {
        frame(930);
        for (int i = 0; i < 3; ++i) {
            message_no = d.message;
            frame();
        }
    }
    // Counts whole entries only, so "world(1)" does not match an entry with another argument.
    int count(const std::string& s) const {
        int n = 0;
        for (const std::string& l : log) n += l == s;
        return n;
    }
    // A deletion request shows as a null move, which is why the rig gives its actors a non-null
    // one.
    bool deleted(const Actor& a) const { return a.move == nullptr; }
};

TEST(IslandTransfer, ConstructionPublishesTheDirectorAndReadsTheSide) {
    {
        TripRig rig(false);
        ASSERT_NE(service_table_pointers().director_35, nullptr);
        EXPECT_EQ(service_table_pointers().director_35->actor, &rig.d.actor);
        EXPECT_EQ(service_table_pointers().director_35->kind, 4);
        EXPECT_EQ(rig.d.on_island, 0);
        EXPECT_EQ(rig.d.resident_state, 0);
        EXPECT_EQ(rig.d.step, 0);
        EXPECT_EQ(rig.d.program_image, island_transfer_program_image());
        EXPECT_EQ(rig.d.loader_image, island_transfer_loader_image());
    }
    EXPECT_EQ(service_table_pointers().director_35, nullptr);
    TripRig island(true);
    EXPECT_EQ(island.d.on_island, 1);
    // On the island side the resident counts as placed from the start, so a trip from there has
    // him to remove.
    EXPECT_EQ(island.d.resident_state, 1);
}

TEST(IslandTransfer, StepsFollowTheStagesOfATownToIslandTrip) {
    TripRig rig(false, 0);
    rig.frame();
    EXPECT_EQ(rig.d.step, 1);
    EXPECT_EQ(rig.made, std::vector<uint16_t>{kBoatmanNameId});
    EXPECT_EQ(rig.d.boat, &rig.boat);
    EXPECT_EQ(rig.d.boatman, &rig.boatman);
    EXPECT_EQ(rig.boat.parent, &rig.d.actor);
    EXPECT_EQ(rig.boatman.parent, &rig.d.actor);
    // With the stage still at 0, more frames neither advance the step nor ask for a second
    // boatman.
    rig.frame(3);
    EXPECT_EQ(rig.d.step, 1);
    rig.stage(1);
    EXPECT_EQ(rig.d.step, 2);
    rig.stage(2);
    EXPECT_EQ(rig.d.step, 3);
    EXPECT_EQ(player_lib_boat_flag(), 1);
    rig.stage(3);
    EXPECT_EQ(rig.d.step, 4);
    // Step 4's timer starts at 0: one frame passes it; step 5 draws the picks.
    rig.random.queue({0.45f, 0.35f, 0.55f});
    rig.frame();
    EXPECT_EQ(rig.d.step, 5);
    EXPECT_EQ(rig.d.row, 0);
    // The first draw picks among five: 0.45 x 5 = 2.25, cut to 2. The later messages pick among
    // ten, so 0.35 gives 3 and 0.55 gives 5.
    EXPECT_EQ(rig.d.message, 12433 + 2);
    // The first song's wait is 930 units at one unit a frame: after 929 frames step 5 still holds,
    // and the next frame leaves it.
    rig.frame(929);
    EXPECT_EQ(rig.d.step, 5);
    rig.frame();
    EXPECT_EQ(rig.d.step, 6);
    // From here the steps wait for the window to show the awaited message, not for time.
    rig.frame(5);
    EXPECT_EQ(rig.d.step, 6);
    rig.message_no = 12435;
    rig.frame();
    EXPECT_EQ(rig.d.step, 7);
    EXPECT_EQ(rig.d.message, 12443 + 3);
    rig.message_no = 12446;
    rig.frame();
    EXPECT_EQ(rig.d.step, 8);
    EXPECT_EQ(rig.d.message, 12463 + 5);
    rig.message_no = 12468;
    rig.frame();
    EXPECT_EQ(rig.d.step, 9);
    EXPECT_EQ(rig.d.resident_state, 1);
    rig.stage(4);
    EXPECT_EQ(rig.d.step, 10);
    rig.frame(190);
    rig.stage(5);
    EXPECT_EQ(rig.d.step, 11);
    rig.stage(6);
    EXPECT_EQ(rig.d.step, 12);
    rig.stage(7);
    EXPECT_EQ(rig.d.step, 13);
    EXPECT_EQ(player_lib_boat_flag(), 0);
    // The order matters here. The world switches while the messages are quiet and before the
    // second song starts, and the resident is placed only after the last message. Songs follow the
    // picks: 94 is row 0's 92 plus 2, and 117 is 112 plus 5.
    const std::vector<std::string> expected = {"boat_flag(1)",   "kind8(360)",   "kind0(94,360)",  "next(12446)",
                                               "quiet(1)",       "world(1)",     "quiet(0)",       "kind3(117,360)",
                                               "next(12468)",    "quiet(1)",     "resident_place", "sound(357,100)",
                                               "stop3(117,360)", "boat_flag(0)", "stop8"};
    EXPECT_EQ(rig.log, expected);
    // Only the departure side's entry is written; the island's stays at 0xFF.
    EXPECT_EQ(common_data.rt.boat_last_song[0], 2);
    EXPECT_EQ(common_data.rt.boat_last_song[1], 0xFF);
    // The trip ends with the boatman gone: the boat and the director are deleted.
    m_actor_unlink(&rig.play()->actors, &rig.boatman);
    rig.frame();
    EXPECT_TRUE(rig.deleted(rig.boat));
    EXPECT_TRUE(rig.deleted(rig.d.actor));
}

TEST(IslandTransfer, IslandToTownSwitchesBackAndRemovesTheResidentOnce) {
    TripRig rig(true, 1);
    // Draws 0, 0.95 and 0.05 become picks 0, 9 and 0, the two ends of the ten-message range.
    rig.to_first_song({0.0f, 0.95f, 0.05f});
    ASSERT_EQ(rig.d.step, 5);
    EXPECT_EQ(rig.d.row, 3);
    EXPECT_EQ(rig.d.message, 12648);
    // Entries 0 and 1 are the boat flag and the kind 8 start, so the first song comes third.
    EXPECT_EQ(rig.log[2], "kind0(107,360)");
    rig.frame(930);
    rig.message_no = 12648;
    rig.frame();
    EXPECT_EQ(rig.d.message, 12663 + 9);
    rig.message_no = 12672;
    rig.frame();
    EXPECT_EQ(rig.d.message, 12673 + 0);
    EXPECT_EQ(rig.d.song, 112);
    rig.message_no = 12673;
    // Extra frames in step 9 show that the switch and the removal are not repeated while the stage
    // stands still.
    rig.frame(5);
    EXPECT_EQ(rig.count("world(0)"), 1);
    EXPECT_EQ(rig.count("world(1)"), 0);
    EXPECT_EQ(rig.count("resident_remove"), 1);
    EXPECT_EQ(rig.count("resident_place"), 0);
    EXPECT_EQ(rig.d.resident_state, 0);
    EXPECT_EQ(common_data.rt.boat_last_song[1], 0);
}

// With the program's removal: the resident's home record leaves the island block and his walking
// slot is released with it, so no schedule keeps walking a resident who is not there.
TEST(IslandTransfer, TheResidentsRemovalReleasesHisWalkingSlot) {
    TripRig rig(true);
    // Takes effect although the director is already constructed, because the rig installed the
    // address of calls and not a copy.
    rig.calls.resident_remove = island_transfer_default_calls().resident_remove;
    npc_runtime_clear();
    uint8_t* r = npc_island_record();
    npc_record_fill(r, 0xE00A);
    r[kVrHomeBlockX] = 1;
    r[kVrHomeBlockZ] = 2;
    // The block must be the home block written into the record just above, as the removal is
    // expected to clear exactly that one.
    ASSERT_EQ(field_block_add_record(0xE00A, 1, 2, 5, 6, 241, 0), 1);
    NpcScheduleSlot& slot = npc_runtime().schedule[kNpcExtraScheduleSlot];
    slot = {};
    slot.record = r;
    slot.state = 1;
    // Checks the starting point: the slot is found through its record pointer, so the null
    // expected later means it was released.
    ASSERT_EQ(npc_schedule_slot_of(r), &slot);
    rig.to_first_song({0.0f, 0.0f, 0.0f});
    rig.through_messages();
    ASSERT_EQ(rig.d.step, 9);
    EXPECT_EQ(rig.d.resident_state, 0);
    // A removal that finds nothing returns 0, which shows that the trip had already taken the
    // record off the block.
    EXPECT_EQ(field_block_remove_record(0xE00A, 1, 2), 0); // already gone
    EXPECT_EQ(npc_schedule_slot_of(r), nullptr);
    EXPECT_TRUE(rig.fakes.log.has("npc_clear_slots"));
    npc_runtime_clear();
}

// With the program's placement, on the way from the town to the island over a town whose
// villagers are out: the resident's own position record is filled from his home (the centre of
// unit (5, 6) of block (1, 2): x = 640 + 5 x 40 + 20, z = 2 x 640 + 6 x 40 + 20), his record goes
// onto that block and he takes the extra walking slot; the town's villagers stay where they were.
TEST(IslandTransfer, GoingToTheIslandPlacesTheResidentAndLeavesTheTownsVillagersWhereTheyWere) {
    TripRig rig(false, 0, true, true);
    rig.calls.resident_place = island_transfer_default_calls().resident_place;
    rig.town->put(0, 3, 1, 1, 4, 5);
    rig.town->put(1, 8, 2, 1, 9, 10);
    npc_home_positions();
    NpcHomePosition* homes = npc_runtime().homes;
    ASSERT_EQ(homes[0].villager_id, 0xE003);
    // Values that no home would give. If placing the resident refilled the whole position table,
    // they would be overwritten and the checks below would fail.
    homes[0].current[0] = 555.0f; // walked off from home
    homes[0].current[2] = 777.0f;
    homes[1].present = 0; // not out
    uint8_t* r = npc_island_record();
    npc_record_fill(r, 0xE00A);
    r[kVrHomeBlockX] = 1;
    r[kVrHomeBlockZ] = 2;
    r[kVrHomeUnitX] = 5;
    r[kVrHomeUnitZ] = 6;

    rig.to_first_song({0.0f, 0.0f, 0.0f});
    rig.through_messages();
    ASSERT_EQ(rig.d.step, 9);
    EXPECT_EQ(rig.d.resident_state, 1);
    EXPECT_FLOAT_EQ(homes[0].current[0], 555.0f);
    EXPECT_FLOAT_EQ(homes[0].current[2], 777.0f);
    EXPECT_EQ(homes[1].present, 0);
    // The resident has an entry of his own in the same table, which is why he can be filled in
    // without touching the town's.
    const NpcHomePosition& resident = homes[kNpcIslandPosition];
    EXPECT_EQ(resident.villager_id, 0xE00A);
    EXPECT_FLOAT_EQ(resident.home[0], 860.0f);
    EXPECT_FLOAT_EQ(resident.home[2], 1540.0f);
    EXPECT_FLOAT_EQ(resident.current[0], 860.0f);
    EXPECT_FLOAT_EQ(resident.current[2], 1540.0f);
    EXPECT_EQ(resident.present, 1);
    // He takes the extra slot and not one of the town villagers' slots.
    EXPECT_EQ(npc_schedule_slot_of(r), &npc_runtime().schedule[kNpcExtraScheduleSlot]);
    EXPECT_EQ(field_block_remove_record(0xE00A, 1, 2), 1) << "his record lies on his home block";
    npc_runtime_clear();
}

TEST(IslandTransfer, RowsAndTables) {
    struct Case {
        int32_t on_island, form, row, first_song, a, b, c;
    };
    // The row is twice the side plus the form, so island with form 1 is row 3. First songs come in
    // fives and second messages in tens for each row, while the third message depends on the form
    // alone: rows 0 and 2 share 12463.
    const Case cases[] = {{0, 0, 0, 92, 12433, 12443, 12463},
                          {0, 1, 1, 102, 12643, 12653, 12673},
                          {1, 0, 2, 97, 12438, 12453, 12463},
                          {1, 1, 3, 107, 12648, 12663, 12673}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const int32_t row = island_transfer_row(c.on_island, c.form);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(island_transfer_first_song(row, 0), c.first_song);
        EXPECT_EQ(island_transfer_first_song(row, 4), c.first_song + 4);
        EXPECT_EQ(island_transfer_message_a(row), c.a);
        EXPECT_EQ(island_transfer_message_b(row), c.b);
        EXPECT_EQ(island_transfer_message_c(row), c.c);
    }
    // The second song takes no row: picks 0 to 9 give 112 to 121 on both sides.
    EXPECT_EQ(island_transfer_second_song(0), 112);
    EXPECT_EQ(island_transfer_second_song(9), 121);
}

TEST(IslandTransfer, FirstSongNeverRepeatsTheSidesLastPick) {
    // The town side last picked 3: draws of 3 are thrown back until another comes.
    TripRig rig(false, 0);
    common_data.rt.boat_last_song[0] = 3;
    common_data.rt.boat_last_song[1] = 1;
    // 0.6 and 0.7 both give 3 and are thrown back, 0.2 gives 1 and is kept, and the two zeros go
    // to the second and third messages.
    rig.to_first_song({0.6f, 0.7f, 0.2f, 0.0f, 0.0f});
    EXPECT_EQ(rig.d.message, 12433 + 1);
    EXPECT_EQ(common_data.rt.boat_last_song[0], 1);
    EXPECT_EQ(common_data.rt.boat_last_song[1], 1);
    // The next trip from the town cannot pick 1 again, though the island side's 1 is no bar to 0.
    const uint8_t kept[2] = {common_data.rt.boat_last_song[0], common_data.rt.boat_last_song[1]};
    TripRig again(false, 0);
    common_data.rt.boat_last_song[0] = kept[0];
    common_data.rt.boat_last_song[1] = kept[1];
    // Here 0.2 gives 1 twice, the town side's last pick, and 0.0 then gives 0.
    again.to_first_song({0.2f, 0.2f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(again.d.message, 12433 + 0);
    EXPECT_EQ(common_data.rt.boat_last_song[0], 0);
}

TEST(IslandTransfer, ResidentPlacementRetriedOnlyOnItsSide) {
    // A failed placement leaves the state at 0; the record is asked for once in the trip.
    TripRig rig(false);
    rig.place_result = 0;
    rig.to_first_song({0.0f, 0.0f, 0.0f});
    rig.through_messages();
    ASSERT_EQ(rig.d.step, 9);
    // The failure is not retried: twenty more frames in the same step add no second request.
    rig.frame(20);
    EXPECT_EQ(rig.count("resident_place"), 1);
    EXPECT_EQ(rig.d.resident_state, 0);
}

TEST(IslandTransfer, BoatSoundOnce190UnitsIntoStepTen) {
    TripRig rig(false);
    rig.to_first_song({0.0f, 0.0f, 0.0f});
    rig.through_messages();
    rig.stage(4);
    ASSERT_EQ(rig.d.step, 10);
    // At two units a frame, 94 frames make 188 units and the next makes 190, so the sound depends
    // on elapsed units and not on the number of frames.
    rig.shell.set_frame_factor(2.0);
    rig.frame(94);
    EXPECT_EQ(rig.count("sound(357,100)"), 0);
    rig.frame();
    EXPECT_EQ(rig.count("sound(357,100)"), 1);
    rig.frame(200);
    EXPECT_EQ(rig.count("sound(357,100)"), 1);
    // The sound does not advance the step; that takes the next stage.
    EXPECT_EQ(rig.d.step, 10);
}

TEST(IslandTransfer, EventVisitorMadeAtMostOnce) {
    uint8_t slot[4] = {0};
    struct Case {
        const char* name;
        bool slot_record;
        uint8_t slot_byte;
        uint8_t spawned_bit;
        bool event;
        size_t made;
    };
    // Only a slot record with bit 0 set stops the visit: without the record the visitor comes.
    const Case cases[] = {{"event day", true, 0, 0, true, 1},
                          {"no slot record", false, 0, 0, true, 1},
                          {"slot bit 0 set", true, 1, 0, true, 0},
                          {"visitor already came", true, 0, kIslandVisitorSpawnedBit, true, 0},
                          {"no event", true, 0, 0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TripRig rig(false);
        slot[0] = c.slot_byte;
        // The event must be set before the stage reaches 2, when the director starts to look for
        // the visitor.
        if (c.event) rig.fakes.event_flags[68] = 16;
        if (c.slot_record) rig.fakes.event_slots[{68, 13}] = slot;
        common_data.rt.visitor_flags = c.spawned_bit;
        rig.frame();
        rig.stage(1);
        // Steps 0 and 1 never look.
        EXPECT_EQ(rig.made.size(), 1u);
        // Queued ahead of need: the draws are not used until the trip leaves step 4, further down.
        rig.random.queue({0.0f, 0.0f, 0.0f});
        rig.stage(2);
        // Ten frames in the same step give a repeated spawn the chance to show; made must still
        // grow by one at most.
        rig.frame(10);
        EXPECT_EQ(rig.made.size(), 1u + c.made);
        // The director reads the slot byte without changing it.
        EXPECT_EQ(slot[0], c.slot_byte);
        if (c.made) {
            EXPECT_EQ(rig.d.visitor, &rig.visitor);
            rig.stage(3);
            rig.frame();
            rig.through_messages();
            rig.stage(4);
            // No 190-frame wait this time: step 10 is left by the stage alone, whether or not the
            // boat's sound was reached.
            rig.stage(5);
            rig.stage(6);
            rig.stage(7);
            EXPECT_EQ(rig.d.step, 13);
            EXPECT_TRUE(rig.deleted(rig.visitor));
        }
    }
}

TEST(IslandTransfer, MissingBoatEndsTheTripWithoutLinkingIt) {
    TripRig rig(false, 0, false);
    rig.boatman.move = island_transfer_profile.move;
    rig.frame();
    // The first frame still makes the boatman and moves on without a boat. The next one requests
    // both deletions and leaves the step at 1, so the trip never gets under way.
    EXPECT_EQ(rig.d.step, 1);
    EXPECT_EQ(rig.d.boat, nullptr);
    EXPECT_EQ(rig.boatman.parent, &rig.d.actor);
    rig.frame();
    EXPECT_TRUE(rig.deleted(rig.boatman));
    EXPECT_TRUE(rig.deleted(rig.d.actor));
    EXPECT_EQ(rig.d.step, 1);
}

TEST(IslandTransfer, DestructionClearsTheBoatFlag) {
    // Held by pointer so the rig can be destroyed in the middle of the test and the flag read
    // afterwards.
    auto rig = std::make_unique<TripRig>(false);
    rig->frame();
    rig->stage(1);
    rig->stage(2);
    EXPECT_EQ(player_lib_boat_flag(), 1);
    rig.reset();
    EXPECT_EQ(player_lib_boat_flag(), 0);
    EXPECT_EQ(service_table_pointers().director_35, nullptr);
}

// With borderless blocks on, the trip holds the border mode off from boarding to landing, and its
// destruction mid-trip gives it back.
TEST(IslandTransfer, TheTripHoldsTheBorderlessBlocksOff) {
    const int saved = pc_settings.borderless_acres;
    // Turned on before the rig is built, since the border mode is expected to be 1 from
    // construction on.
    pc_settings.borderless_acres = 1;
    // One round lands, so the hold is released at step 13. The other is destroyed at step 3, where
    // only destruction can release it.
    for (bool landed : {true, false}) {
        auto rig = std::make_unique<TripRig>(false);
        EXPECT_EQ(player_lib_border_mode(), 1);
        rig->frame();
        rig->stage(1);
        rig->stage(2);
        EXPECT_EQ(player_lib_border_mode(), 0);
        EXPECT_EQ(player_lib_border_mode_hold(), 1);
        if (landed) {
            // The trip as the town-to-island steps take it: out, the three talks, in and moored.
            rig->stage(3);
            rig->random.queue({0.45f, 0.35f, 0.55f});
            // One frame to pass step 4 and draw the picks, then the 930 of the first song's wait.
            rig->frame(931);
            // The messages that follow from the draws above: picks 2, 3 and 5 on row 0's bases.
            for (int32_t message : {12435, 12446, 12468}) {
                rig->message_no = message;
                rig->frame();
            }
            rig->stage(4);
            rig->frame(190);
            for (int32_t stage = 5; stage <= 7; ++stage) rig->stage(stage);
            EXPECT_EQ(rig->d.step, 13);
            EXPECT_EQ(player_lib_border_mode(), 1);
        }
        rig.reset();
        EXPECT_EQ(player_lib_border_mode(), 1) << landed;
        EXPECT_EQ(player_lib_border_mode_hold(), 0);
    }
    // Both are shared by the whole test program, so they are put back for the tests that follow.
    pc_settings.borderless_acres = saved;
    player_lib_set_border_hold(0);
}

TEST(IslandTransfer, DefaultWorldSwitchSetsTheSide) {
    FakeNeighbours fakes;
    CollisionField field{4, 4};
    // Uses the defaults without a rig, because the rig's own switch only writes to the log.
    const IslandTransferCalls& calls = island_transfer_default_calls();
    calls.world_switch(1);
    EXPECT_EQ(field_island_state(), 1);
    EXPECT_EQ(field_place_flag(), 1);
    calls.world_switch(0);
    EXPECT_EQ(field_island_state(), 0);
    EXPECT_EQ(field_place_flag(), 0);
}

// The trip's quiet flag goes with a refresh: the sound side gets the quiet voice mode (2) at once
// and, when the flag is cleared, the player's own voice option again.
TEST(IslandTransfer, DefaultQuietFlagReachesTheSoundSideAtOnce) {
    FakeNeighbours fakes;
    message_window* w = message_window_record();
    const uint32_t kept_flags = w->flags;
    const uint8_t kept_option = common_data.save.options[1];
    const IslandTransferCalls& calls = island_transfer_default_calls();
    struct Case {
        uint8_t option;
    };
    for (const Case& c : {Case{0}, Case{1}}) {
        common_data.save.options[1] = c.option;
        // With the flag cleared and the mode applied, the sound side holds the player's own voice
        // mode, the value that has to return later.
        w->flags &= ~static_cast<uint32_t>(kMsgFlagQuiet);
        mMsg_apply_voice_mode(w);
        const int32_t own = sound_voice_mode();
        // If the player's own mode were 2 as well, the checks below could not tell quiet from not
        // quiet.
        ASSERT_NE(own, 2);
        calls.message_quiet(1);
        EXPECT_TRUE(w->flags & kMsgFlagQuiet);
        EXPECT_EQ(sound_voice_mode(), 2);
        calls.message_quiet(0);
        EXPECT_FALSE(w->flags & kMsgFlagQuiet);
        EXPECT_EQ(sound_voice_mode(), own);
    }
    w->flags = kept_flags;
    common_data.save.options[1] = kept_option;
}

TEST(IslandTransfer, ImagesReadFromTheProgramImage) {
    // Exactly the end of the loader image: 3165648 + 51260 = 3216908. The program image ends where
    // the loader begins, 3079052 + 86596 = 3165648.
    std::vector<uint8_t> image(3216908);
    // i * 7 alone repeats every 256 bytes. Adding i >> 16 shifts the pattern in each following 64
    // KiB, so a read that is off by whole multiples of that size is noticed too.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + (i >> 16));
    const ProgramImage saved = g_dol_image;
    g_dol_image = {image.data(), static_cast<uint32_t>(image.size()), PROGRAM_IMAGE_NONE};
    asset_reset_missing_count();
    island_transfer_load_assets();
    // Restored before the checks, so a failed one cannot leave the global pointing into this local
    // buffer.
    g_dol_image = saved;
    EXPECT_EQ(asset_missing_count(), 0u);
    EXPECT_EQ(std::memcmp(island_transfer_program_image(), image.data() + 3079052, 86596), 0);
    EXPECT_EQ(std::memcmp(island_transfer_loader_image(), image.data() + 3165648, 51260), 0);
    // An image one byte short of the loader's end reads the program image only.
    std::vector<uint8_t> shorter(image.begin(), image.end() - 1);
    // Flips every byte, so data from the second load cannot be mistaken for what the first one
    // left behind.
    for (uint8_t& b : shorter) b ^= 0xFF;
    g_dol_image = {shorter.data(), static_cast<uint32_t>(shorter.size()), PROGRAM_IMAGE_NONE};
    island_transfer_load_assets();
    g_dol_image = saved;
    // The count was not reset between the loads, so 1 means the first had no miss and the second
    // had one.
    EXPECT_EQ(asset_missing_count(), 1u);
    EXPECT_EQ(island_transfer_program_image()[0], shorter[3079052]);
    // A read that does not fit leaves the old contents: the loader still holds the first image's
    // byte while the program image has the new one.
    EXPECT_EQ(island_transfer_loader_image()[0], image[3165648]);
}

} // namespace
