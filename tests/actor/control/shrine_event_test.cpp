// The shrine event control: the offering talk with its payment of 50 and the player's walk to
// the offering spot, and the routine table the event's villagers call (talk messages, routine
// records, spots, placement and the slot's state bits).
#include "support/game/structure_world.h"
#include "support/game/talk_words.h"

#include "actor/control/ac_shrine_event.h"
#include "actor/npc/npc_event_file.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_goods.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// Calls the control makes on the player's service table, kept as text in call order. It is global
// because the fakes are plain function pointers and their lambdas can capture nothing. Tests
// compare the whole list, so an extra or repeated request fails them too.
std::vector<std::string> g_requests;

// Rounding to whole units lets float positions be compared as exact text.
std::string at(const Vec3f* p) {
    return std::to_string(std::lround(p->x)) + "," + std::to_string(std::lround(p->y)) + "," +
           std::to_string(std::lround(p->z));
}

// The fixture plays the villagers' side: it writes `setup` and `bits_a` into the slot the control
// reads, then steps the control one frame at a time. Player actions and the running talk are faked
// through `fakes`, so each step change is caused by one visible assignment in the test.
class ShrineEvent : public ::testing::Test {
protected:
    // Declared first because the world and the messages are built on a reference to it; members
    // are constructed in this order and destroyed in reverse.
    FakeNeighbours fakes;
    StructureWorld world{fakes};
    ScriptedMessages messages{fakes};
    ShrineEventControl control{};
    ShrineEventSlot slot_data{};
    ShrineEventSlot* slot = nullptr;

    void SetUp() override {
        use_fresh_player(0);
        messages.install();
        game_current_state = &world.play()->state;
        PlayerActor* p = world.player();
        p->service_table.request_house_scene = [](PlayState*, const Vec3f* pos, uint16_t angle, int32_t) -> int32_t {
            g_requests.push_back("house_scene(" + at(pos) + "," + std::to_string(angle) + ")");
            return 1;
        };
        // Recorded under its own name so that the paid walk can be told from the unpaid one, which
        // goes to the same position and angle.
        p->service_table.request_house_enter_scene = [](PlayState*, const Vec3f* pos, uint16_t angle,
                                                        int32_t) -> int32_t {
            g_requests.push_back("house_enter_scene(" + at(pos) + "," + std::to_string(angle) + ")");
            return 1;
        };
        // The ratio is printed by `std::to_string` with six decimals, so 2 appears as "2.000000"
        // in the expected text.
        p->service_table.request_demo_walk = [](PlayState*, float x, float z, float ratio, int32_t value,
                                                int32_t) -> int32_t {
            g_requests.push_back("walk(" + std::to_string(std::lround(x)) + "," + std::to_string(std::lround(z)) + "," +
                                 std::to_string(ratio) + "," + std::to_string(value) + ")");
            return 1;
        };
        g_requests.clear();
        slot = &slot_data;
        // The control finds its slot through this lookup, so it works on the same memory the tests
        // write through `slot`.
        fakes.event_slots[{1, 7}] = reinterpret_cast<uint8_t*>(&slot_data);
        slot->x = 100;
        slot->z = 200;
        slot->y = 8;
        shrine_event_ct(&control.actor, world.play());
    }
    void TearDown() override {
        // A test may delete the control itself; the published pointer is then already null and a
        // second destruction is skipped.
        if (service_table_pointers().shrine_event != nullptr) shrine_event_dt(&control.actor, world.play());
        // The pointer leads into `world`, which goes away with the fixture.
        game_current_state = nullptr;
    }
    void frame() { shrine_event_move(&control.actor, world.play()); }
    // The control up to its offering talk: the slot prepared and the serve bit set.
    void to_talk() {
        // Two frames are needed because the control moves one step a frame here: `setup` takes it
        // from 0 to 1, the serve bit from 1 to 2.
        slot->setup = 1;
        frame();
        slot->bits_a = kShrineServeBit;
        frame();
        // A fatal assertion leaves only this helper, so a caller that must stop as well wraps the
        // call in `ASSERT_NO_FATAL_FAILURE`.
        ASSERT_EQ(control.step, 2);
    }
    // The message the talk's first step sets.
    int32_t talk_message() {
        // Static so that the captureless observer can write to it; the reset to -1 keeps a message
        // of an earlier call from passing as this one's.
        static int32_t said;
        said = -1;
        demo_talk_observer = [](const char* name, int32_t value) {
            if (std::string(name) == "demo_set_talk_message") said = value;
        };
        // Marks the requested talk as running. It stays set after the return, and the test clears
        // it to end the talk.
        fakes.demo_running = 1;
        frame();
        demo_talk_observer = nullptr;
        return said;
    }
};

// The paid path runs through steps 0, 1, 2, 3, 7, 8, 6 and back to 1. Each frame with an unchanged
// step shows what that step is waiting for.
TEST_F(ShrineEvent, ThePaidOfferingWalksThePlayerToTheSpot) {
    EXPECT_EQ(service_table_pointers().shrine_event, &control.table);
    // With 80 in the wallet a payment of 50 leaves 30, which the later checks for 30 and 31 pin
    // down exactly.
    player_wallet_add(80);
    // Until the villagers prepare the slot the control waits; then it stands at the landmark.
    frame();
    EXPECT_EQ(control.step, 0);
    slot->setup = 1;
    frame();
    EXPECT_EQ(control.step, 1);
    // The landmark is the slot's position plus 20 in x and 40 in z: 100 + 20 and 200 + 40, with
    // the height 8 taken unchanged.
    EXPECT_FLOAT_EQ(control.actor.world.pos.x, 120.0f);
    EXPECT_FLOAT_EQ(control.actor.world.pos.y, 8.0f);
    EXPECT_FLOAT_EQ(control.actor.world.pos.z, 240.0f);
    frame();
    EXPECT_EQ(control.step, 1);
    slot->bits_a = kShrineServeBit;
    frame();
    ASSERT_EQ(control.step, 2);
    // While another talk runs the control waits; then it asks for its own.
    Actor other{};
    demo_record.running.actor = &other;
    demo_record.running.type = 7;
    // Emptied so that the two checks below see only requests made from here on.
    fakes.log.clear();
    frame();
    EXPECT_FALSE(fakes.log.has("demo_queue_request(8)"));
    demo_record.running = {};
    frame();
    EXPECT_TRUE(fakes.log.has("demo_queue_request(8)"));
    ASSERT_EQ(fakes.demo_actor, &control.actor);
    const TalkWords words = talk_words_of(fakes.demo_start, &control.actor, world.play());
    EXPECT_EQ(words.at("demo_set_talk_voiced"), 0);
    EXPECT_EQ(words.at("demo_set_talk_camera"), 1);
    EXPECT_EQ(talk_window_rgba(words), (WindowRgba{255, 60, 40, 255}));
    EXPECT_EQ(talk_message(), 4396);
    EXPECT_EQ(control.step, 3);
    // Answer 0 accepts the offering: the next message is 4397 and the control takes the paying
    // branch at step 7.
    messages.waits_at(4396, 0);
    frame();
    EXPECT_EQ(mMsg_get_window()->next_message, 4397);
    EXPECT_EQ(control.step, 7);
    frame();
    EXPECT_EQ(control.step, 7);
    // Accepting does not take the money yet; the 80 are still there until the talk has ended.
    EXPECT_TRUE(player_can_afford(80));
    fakes.demo_running = 0;
    frame();
    EXPECT_EQ(control.step, 8);
    EXPECT_TRUE(player_can_afford(30));
    EXPECT_FALSE(player_can_afford(31));
    frame();
    // The spot is 20 and 85 from the slot's position: 100 + 20 and 200 + 85. The angle 32768 is
    // half a turn in 16-bit units.
    EXPECT_EQ(g_requests, (std::vector<std::string>{"house_enter_scene(120,8,285,32768)"}));
    fakes.player_action = 87;
    frame();
    EXPECT_EQ(control.step, 6);
    // Step 6 holds while the player's action is still 87; the change to 74 below releases it.
    frame();
    EXPECT_EQ(control.step, 6);
    fakes.player_action = 74;
    frame();
    EXPECT_EQ(control.step, 1);
    // The serve bit is cleared on the way back to step 1. Left set, it would start another
    // offering talk at once.
    EXPECT_EQ(slot->bits_a & kShrineServeBit, 0);
}

TEST_F(ShrineEvent, TooLittleMoneyOrANoGivesTheSameWalkWithoutPaying) {
    // The order of the passes matters, since the wallet carries over: the first has 49, and the
    // second adds 1 to reach exactly 50.
    for (bool afford : {false, true}) {
        SCOPED_TRACE(afford);
        // Constructed again so that the second pass starts from step 0 instead of the step 6 the
        // first one ended in.
        shrine_event_ct(&control.actor, world.play());
        player_wallet_add(afford ? 1 : 49);
        g_requests.clear();
        // Replaces the 88 left by the first pass, which is the action that moves step 5 on.
        fakes.player_action = 7;
        ASSERT_NO_FATAL_FAILURE(to_talk());
        if (afford) {
            // Exactly 50 is enough to be asked; with 49 the talk opens directly with the refusal
            // message 4398.
            EXPECT_EQ(talk_message(), 4396);
            messages.waits_at(4396, 1);
            frame();
            EXPECT_EQ(mMsg_get_window()->next_message, 4398);
        } else {
            EXPECT_EQ(talk_message(), 4398);
        }
        EXPECT_EQ(control.step, 4);
        fakes.demo_running = 0;
        frame();
        EXPECT_EQ(control.step, 5);
        frame();
        EXPECT_EQ(g_requests, (std::vector<std::string>{"house_scene(120,8,285,32768)"}));
        fakes.player_action = 88;
        frame();
        EXPECT_EQ(control.step, 6);
        // Both balances are untouched: 50 is affordable only in the second pass, and 51 in
        // neither.
        EXPECT_EQ(player_can_afford(50), afford);
        EXPECT_FALSE(player_can_afford(51));
    }
}

TEST_F(ShrineEvent, TalkMessagesFollowTheModeAndTheFacing) {
    // The mode 2 rows fit base + 3 * g + r, where g is (id - 0xD058 - facing) modulo 4 and 0
    // counts as 4. For 0xD058 with facing 3, g is -3 modulo 4 = 1, so r = 1 gives 7000 + 3 + 1 =
    // 7004. Mode 1 gives base + 15 + r, and mode 0 the base alone.
    const struct {
        int mode, base;
        uint16_t id;
        int facing, r, message;
    } cases[] = {
        {0, 7000, 0xD058, 0, 2, 7000}, {1, 7000, 0xD058, 0, 0, 7015}, {1, 7000, 0xD059, 3, 2, 7017},
        {2, 7000, 0xD059, 0, 0, 7003}, {2, 7000, 0xD05A, 0, 1, 7007}, {2, 7000, 0xD05B, 0, 2, 7011},
        {2, 7000, 0xD058, 0, 0, 7012}, {2, 7000, 0xD059, 1, 0, 7012}, {2, 7000, 0xD058, 3, 1, 7004},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shrine_event_talk_message(c.mode, c.base, c.id, c.facing, c.r), c.message)
            << c.mode << "," << c.id << "," << c.facing << "," << c.r;
    // Flag 0 talk kind 0 is mode 1; flag 1 kinds 0 and 1 set the answer procedure; kind 2 mode 2.
    static NpcEventActor e{};
    e = {};
    Actor* a = npc_base(&e.npc);
    a->name_id = 0xD059;
    e.message = 7000;
    static int32_t said;
    demo_talk_observer = [](const char* name, int32_t value) {
        if (std::string(name) == "demo_set_talk_message") said = value;
    };
    // Ranges are checked because `talk_start` takes no r from the caller. With id 0xD059, mode 2
    // may give 7003 to 7005 and mode 1 7015 to 7017.
    const struct {
        int flag, kind, low, high, proc;
    } talks[] = {{0, 0, 7015, 7017, 0}, {0, 2, 7000, 7000, 0}, {1, 0, 7000, 7000, 2},
                 {1, 1, 7000, 7000, 2}, {1, 2, 7003, 7005, 0}, {1, 3, 7003, 7005, 0}};
    for (const auto& t : talks) {
        e.shrine.talk_kind = static_cast<uint8_t>(t.kind);
        // 9 is a value no row expects, so a row with procedure 0 proves that `talk_start` wrote
        // it.
        e.shrine.talk_proc = 9;
        said = -1;
        control.table.talk_start(a, t.flag);
        EXPECT_GE(said, t.low) << t.flag << "," << t.kind;
        EXPECT_LE(said, t.high) << t.flag << "," << t.kind;
        EXPECT_EQ(e.shrine.talk_proc, t.proc) << t.flag << "," << t.kind;
    }
    demo_talk_observer = nullptr;
    // The answer procedure: the first answer waits for the talk's end with wait value 34.
    e.shrine.talk_proc = 2;
    messages.waits_at(7000, 0);
    shrine_event_villager_talk(&e);
    EXPECT_EQ(e.shrine.talk_proc, 1);
    EXPECT_EQ(mMsg_get_window()->next_message, 7001);
    EXPECT_EQ(e.shrine.wait_value, 34);
    // Set again because the first answer moved the procedure on to 1. The second answer goes to 0
    // instead, with base + 2 as its next message.
    e.shrine.talk_proc = 2;
    messages.waits_at(7000, 1);
    shrine_event_villager_talk(&e);
    EXPECT_EQ(e.shrine.talk_proc, 0);
    EXPECT_EQ(mMsg_get_window()->next_message, 7002);
}

TEST_F(ShrineEvent, RoutineRecordsSpotsPlacementAndStateBits) {
    // The spot order: 1-4 then back to 0, 6-9 then back to 5.
    std::vector<int> order;
    // Each result is fed into the next call. Starting from 0 this stays within the first five
    // spots, so the second ring is checked separately at 5 and 9.
    for (int t = 0, i = 0; i < 10; i++) order.push_back(t = shrine_event_next_spot(t));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(shrine_event_next_spot(5), 6);
    EXPECT_EQ(shrine_event_next_spot(9), 5);
    // The second five spots mirror the first five about x = 20, with the same z: -60 becomes 100
    // and 0 becomes 40.
    const int16_t offsets[10][2] = {{20, 75}, {-60, 75}, {-60, 200}, {0, 200},  {0, 160},
                                    {20, 75}, {100, 75}, {100, 200}, {40, 200}, {40, 160}};
    for (int i = 0; i < 10; i++) {
        int16_t dx = 0, dz = 0;
        shrine_event_spot_offset(i, &dx, &dz);
        EXPECT_EQ(dx, offsets[i][0]) << i;
        EXPECT_EQ(dz, offsets[i][1]) << i;
    }

    static NpcEventActor e{};
    e = {};
    Actor* a = npc_base(&e.npc);
    a->name_id = 0xD059;
    a->world.pos = {300.0f, 0.0f, 400.0f};
    // Record 6 (8, 5, 1, 1, 7): wait 8, talk kind 1, next 7, end 1 and the rest pose's walk state.
    e.shrine.think_index = 6;
    // The record's end value comes back as the return value, while `end_flag` stays 0.
    EXPECT_EQ(control.table.think_select(a), 1);
    EXPECT_EQ(e.shrine.wait_value, 8);
    EXPECT_EQ(e.shrine.talk_kind, 1);
    EXPECT_EQ(e.shrine.next_value, 7);
    EXPECT_EQ(e.shrine.end_flag, 0);
    EXPECT_EQ(e.shrine.walk_state, 120);
    // Record 5 (procedure 4) pings the shrine.
    shrine_record shrine{};
    // The stub captures nothing and finds the record through the service pointer, so that pointer
    // must be set before `think_select` runs.
    shrine.notify = []() { service_table_pointers().shrine_service->notified = 1; };
    service_table_pointers().shrine_service = &shrine;
    e.shrine.think_index = 5;
    e.shrine.anim_flag = 1;
    EXPECT_EQ(control.table.think_select(a), 0);
    EXPECT_EQ(shrine.notified, 1u);
    EXPECT_EQ(e.shrine.anim_flag, 0);
    // The record is a local of this test, so its pointer is withdrawn as soon as the ping has been
    // checked.
    service_table_pointers().shrine_service = nullptr;
    // Record 45 ends the routine with 2 and goes on at 29.
    e.shrine.think_index = 45;
    EXPECT_EQ(control.table.think_select(a), 2);
    EXPECT_EQ(e.shrine.next_value, 29);
    // Record 24 (procedure 6): the next spot and state bit B 1 << parity.
    e.shrine.think_index = 24;
    // From spot 4 the next is 0, with offset (20, 75). The walk target is taken from the slot, 100
    // + 20 and 200 + 75, not from the villager's own position. The odd id 0xD059 gives the bit 1
    // << 1 = 2.
    e.shrine.target_index = 4;
    EXPECT_EQ(control.table.think_select(a), 0);
    EXPECT_EQ(e.shrine.end_flag, 1);
    EXPECT_EQ(e.shrine.target_index, 0);
    EXPECT_EQ(e.shrine.walk_x, 120);
    EXPECT_EQ(e.shrine.walk_z, 275);
    EXPECT_EQ(slot->bits_b, 2);
    e.shrine.think_index = 29;
    control.table.think_select(a);
    e.shrine.think_index = 10;
    control.table.think_select(a);
    // The two records add their bits with the 2 from record 24 still set, so state bits B
    // accumulate.
    EXPECT_EQ(slot->bits_b, 2 | 8 | 32);
    // Records 17, 23 and 19: bits A 0x1000, 0x2000, then both cleared; other bits kept.
    slot->bits_a = kShrineServeBit;
    // The records run on the same slot in this order, each building on the last: 0x8000 gains
    // 0x1000, then 0x2000, and record 19 removes both but leaves the serve bit.
    for (const auto& [index, bits] : {std::pair{17, 0x9000}, {23, 0xB000}, {19, 0x8000}}) {
        e.shrine.think_index = static_cast<uint8_t>(index);
        control.table.think_select(a);
        EXPECT_EQ(slot->bits_a, bits) << index;
    }
    // Record 43 (procedure 12): the walk target in front of the offering spot.
    e.shrine.think_index = 43;
    control.table.think_select(a);
    EXPECT_EQ(e.shrine.walk_x, 120);
    // 115 beyond the slot's z of 200, which is 30 further out than the player's offering spot at
    // 285.
    EXPECT_EQ(e.shrine.walk_z, 315);

    // Placement by name id 0xD058-0xD05C; other ids stay.
    const int offsets_by_id[6][3] = {{20, -10, 0}, {40, 40, 4}, {-40, 40, 9}, {40, 0, 3}, {-40, 0, 8}, {0, 0, 0}};
    for (int i = 0; i < 6; i++) {
        a->name_id = static_cast<uint16_t>(0xD058 + i);
        // Put back for each id, because the placement adds its offset to the position the villager
        // already has.
        a->world.pos = {300.0f, 0.0f, 400.0f};
        EXPECT_EQ(control.table.place_villager(a), offsets_by_id[i][2]) << i;
        EXPECT_FLOAT_EQ(a->world.pos.x, 300.0f + static_cast<float>(offsets_by_id[i][0])) << i;
        EXPECT_FLOAT_EQ(a->world.pos.z, 400.0f + static_cast<float>(offsets_by_id[i][1])) << i;
    }
}

TEST_F(ShrineEvent, AFreeVillagerTurnsTowardThePlayer) {
    static NpcEventActor e{};
    Actor* a = npc_base(&e.npc);
    // The player stands straight along +z from the villager at (100, 100), so the direction to the
    // player is angle 0 and `facing` is itself the angle between them.
    world.place_player(100.0f, 300.0f);
    // Up to and including 0x3000 (67.5 degrees) either way, request kind 0 is made; beyond it,
    // kind 3. The last row has an action state other than `kNpcNone` and gets no request.
    const struct {
        int16_t facing;
        uint8_t state;
        int kind;
    } cases[] = {{0, kNpcNone, 0},       {0x3000, kNpcNone, 0}, {0x3100, kNpcNone, 3},
                 {-0x3000, kNpcNone, 0}, {0x7000, kNpcNone, 3}, {0, 2, -1}};
    for (const auto& c : cases) {
        e = {};
        a->world.pos = {100.0f, 0.0f, 100.0f};
        a->shape_angle.y = c.facing;
        e.npc.action_state = c.state;
        // A mark no request uses here, so an untouched field can be told from a request of kind 0.
        e.npc.request_kind = 99;
        EXPECT_EQ(control.table.face_player(a), 0);
        if (c.kind < 0) {
            EXPECT_EQ(e.npc.request_kind, 99) << c.facing;
        } else {
            EXPECT_EQ(e.npc.request_kind, c.kind) << c.facing;
            EXPECT_EQ(e.npc.request_priority, 4) << c.facing;
        }
    }
}

TEST_F(ShrineEvent, ThePlayerWalksToATargetUntilItsWalkRuns) {
    // To the spot (100, 200) plus the index's offset, at ratio 2, ending in the player's talk.
    const char* walks[4] = {"walk(120,320,2.000000,0)", "walk(120,285,2.000000,0)", "walk(20,285,2.000000,0)",
                            "walk(220,285,2.000000,0)"};
    for (int i = 0; i < 4; i++) {
        g_requests.clear();
        EXPECT_EQ(control.table.walk_player(world.play(), i), 0);
        EXPECT_EQ(g_requests, (std::vector<std::string>{walks[i]}));
    }
    g_requests.clear();
    // With action 75 the call returns 1 and requests nothing. Before that it returns 0 and makes a
    // request, so a caller can repeat it each frame until it gives 1.
    fakes.player_action = 75;
    EXPECT_EQ(control.table.walk_player(world.play(), 0), 1);
    EXPECT_TRUE(g_requests.empty());
    // Deleted, the control withdraws its table.
    shrine_event_dt(&control.actor, world.play());
    EXPECT_EQ(service_table_pointers().shrine_event, nullptr);
}

} // namespace
