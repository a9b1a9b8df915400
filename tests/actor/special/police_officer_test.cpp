// The police box officer: greetings at the hour bounds and in the visitor column, the event
// message by the announced event's state and type with the place words, the lost-and-found count
// answer, the item on his post moved to the lost-and-found and the unit freed by his save, and his
// greeting, once, to a player who leaves the police box by its exit in the harness town.
#include "actor/special/ac_police_officer.h"
#include "actor/special/ac_post_clerk.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_event_local.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_police.h"
#include "game/m_string.h"
#include "game/play.h"
#include "game/player_records.h"
#include "support/game/event_town.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"
#include "support/game/town_play.h"

#include "actor/npc/ac_npc.h"
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/structure/ac_block_spawner.h"
#include "actor/structure/ac_police_box.h"
#include "actor/structure/ac_structure.h"
#include "actor/structure/structure_actors.h"
#include "game/m_field_make.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orv::game_test;

struct OfficerRig : ShopFloorRig {
    OfficerRig() { install_post_actors(); }
    Actor* make(float x, float z) {
        PlayState* p = world.play();
        Actor* a = m_actor_spawn(&p->actors, p, kPoliceOfficerProfile, x, 0.0f, z, 0, 0, 0, 1, 1, -1, kPoliceOfficerId,
                                 -1, 255, -1);
        return a != nullptr && a->move != nullptr ? a : nullptr;
    }
    static std::string word(int slot) {
        const uint8_t* text = mMsg_get_window()->insert_words[slot];
        std::string w(reinterpret_cast<const char*>(text), 16);
        while (!w.empty() && w.back() == ' ') w.pop_back();
        return w;
    }
};

TEST(PoliceOfficer, GreetingByTheHourAndTheVisitorColumn) {
    struct Case {
        int h, m, s;
        int town, visitor;
    } cases[] = {
        {4, 59, 59, 1909, 6345},  {5, 0, 0, 1906, 6342},  {9, 59, 59, 1906, 6342}, {10, 0, 0, 1907, 6343},
        {16, 59, 59, 1907, 6343}, {17, 0, 0, 1908, 6344}, {0, 0, 0, 1909, 6345},
    };
    for (const Case& c : cases) {
        const int seconds = c.h * 3600 + c.m * 60 + c.s;
        EXPECT_EQ(police_greeting(seconds, false), c.town) << c.h << ":" << c.m << ":" << c.s;
        EXPECT_EQ(police_greeting(seconds, true), c.visitor) << c.h << ":" << c.m << ":" << c.s;
    }
}

TEST(PoliceOfficer, EventMessageByNoticeStateAndType) {
    OfficerRig rig;
    struct Case {
        int state, kind;
        bool placed;
        int row, number;
        bool flag;
        int message;
    } cases[] = {
        {1, 74, false, 0, 0, true, 11309},  // the player's event flag
        {0, 74, false, 0, 0, false, 11319}, // nothing announced
        {4, 74, false, 0, 0, false, 11319}, {2, 0, false, 0, 0, false, 11309},  {2, 74, false, 0, 0, false, 11316},
        {2, 79, false, 0, 0, false, 11317}, {1, 77, false, 0, 0, false, 11308}, {3, 78, false, 0, 0, false, 11297},
        {3, 75, false, 0, 0, false, 11319}, // today but not placed
        {3, 75, true, 3, 4, false, 11299},
    };
    for (const Case& c : cases) {
        police_event_notice n{c.state, c.kind, 0x0A0C, c.placed, c.number, c.row};
        EXPECT_EQ(police_event_message(n, c.flag), c.message) << c.state << " " << c.kind;
    }
    // The place words of the last case: row 3 is "C", the number five wide.
    EXPECT_EQ(OfficerRig::word(2), "C");
    EXPECT_EQ(OfficerRig::word(3), "    4");
}

TEST(PoliceOfficer, LostAndFoundCountAnswer) {
    OfficerRig rig;
    const uint16_t none[kLostItems] = {};
    police_compact(none);
    EXPECT_EQ(police_answer_message(2), 1911);
    EXPECT_EQ(police_answer_message(3), 1910);
    EXPECT_EQ(police_answer_message(1), 1923);
    police_add_lost_item(0x1100);
    police_add_lost_item(0x2200);
    police_add_lost_item(0x5000); // not a keepable item
    EXPECT_EQ(police_answer_message(1), 1922);
    EXPECT_EQ(OfficerRig::word(0), "    2");
}

TEST(PoliceOfficer, PostItemGoesToTheLostAndFoundAndTheSaveFreesTheUnit) {
    OfficerRig rig;
    const Vec3f post{140.0f, 0.0f, 140.0f};
    ASSERT_TRUE(field_set_item_at_pos(0x1234, &post, 0));
    const int before = police_count();
    Actor* a = rig.make(post.x, post.z);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(police_count(), before + 1);
    ASSERT_NE(field_item_ptr_at_pos(&post), nullptr);
    EXPECT_EQ(*field_item_ptr_at_pos(&post), 0xFFFF);
    police_officer_save(a, rig.world.play());
    EXPECT_EQ(*field_item_ptr_at_pos(&post), 0);
}

// A visitor who takes the town map (answer 0 of the visitor's talk) has this town written into
// the remembered towns: the first free entry, or the last after the oldest gave way when all
// eight hold other towns; a town already listed stays where it is.
TEST(PoliceOfficer, AVisitorTakingTheMapRemembersThisTown) {
    struct Case {
        const char* name;
        int others;      // other towns listed from entry 0 (ids 0x3001, 0x3002, ...)
        int here_at;     // entry already holding this town, -1 none
        uint16_t ids[8]; // the list's ids afterwards
    } cases[] = {
        {"empty list", 0, -1, {0x3012, 0, 0, 0, 0, 0, 0, 0}},
        {"two towns listed", 2, -1, {0x3001, 0x3002, 0x3012, 0, 0, 0, 0, 0}},
        {"all eight used", 8, -1, {0x3002, 0x3003, 0x3004, 0x3005, 0x3006, 0x3007, 0x3008, 0x3012}},
        {"already listed", 3, 1, {0x3001, 0x3012, 0x3003, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfficerRig rig;
        std::memcpy(common_data.save.town.name, "HARBOR  ", 8);
        common_data.save.town.town_id = 0x3012;
        uint8_t* visitor = player_visitor_record();
        std::memset(visitor + kPrTowns, 0, kRememberedTowns * kTownEntryBytes);
        for (int i = 0; i < c.others; i++) {
            uint8_t* e = visitor + kPrTowns + i * kTownEntryBytes;
            std::memcpy(e, "TOWN    ", 8);
            e[4] = static_cast<uint8_t>('A' + i);
            const uint16_t id = static_cast<uint16_t>(0x3001 + i);
            std::memcpy(e + 8, &id, 2);
        }
        if (c.here_at >= 0) {
            uint8_t* e = visitor + kPrTowns + c.here_at * kTownEntryBytes;
            std::memcpy(e, "HARBOR  ", 8);
            const uint16_t id = 0x3012;
            std::memcpy(e + 8, &id, 2);
        }
        common_data.rt.player_no = 4;
        common_data.rt.player_record = visitor;
        common_data.rt.map_owned = 0;
        Actor* a = rig.make(200.0f, 200.0f);
        ASSERT_NE(a, nullptr);
        police_officer_talk_ready(a, rig.world.play());
        rig.window_waits(1, 0);
        police_officer_of(a)->talk_proc(a, rig.world.play());
        EXPECT_EQ(common_data.rt.map_owned, 1);
        EXPECT_EQ(mMsg_get_window()->next_message, 6346);
        for (int i = 0; i < 8; i++) {
            uint16_t id;
            std::memcpy(&id, visitor + kPrTowns + i * kTownEntryBytes + 8, 2);
            EXPECT_EQ(id, c.ids[i]) << "entry " << i;
        }
        const int last = c.others == 8 ? 7 : (c.here_at >= 0 ? c.here_at : c.others);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(visitor + kPrTowns + last * kTownEntryBytes), 8),
                  "HARBOR  ");
        common_data.rt.player_record = nullptr;
        common_data.rt.player_no = 0;
        common_data.rt.map_owned = 0;
    }
}

TEST(PoliceOfficer, GivesHimselfUpWhileEvent35Or13HasFlag1) {
    for (int type : {35, 13}) {
        OfficerRig rig;
        event_force_on(type);
        event_set_flags(type, 1);
        const Vec3f post{140.0f, 0.0f, 140.0f};
        ASSERT_TRUE(field_set_item_at_pos(0x1234, &post, 0));
        const int before = police_count();
        PlayState* p = rig.world.play();
        m_actor_spawn(&p->actors, p, kPoliceOfficerProfile, post.x, 0.0f, post.z, 0, 0, 0, 1, 1, -1, kPoliceOfficerId,
                      -1, 255, -1);
        rig.world.frame();
        EXPECT_EQ(m_actor_find_name(&p->actors, kPoliceOfficerId, kPartVillagers), nullptr) << type;
        EXPECT_EQ(police_count(), before) << "his post is left alone";
        EXPECT_EQ(*field_item_ptr_at_pos(&post), 0x1234);
        event_clear_flags(type, 1);
        event_switch_off(type);
    }
}

} // namespace

namespace {

// The visitor of the visit period 10-13 June (its day the 12th) as the event manager keeps it,
// today being `day`; `on` switches its event on, `placed` gives it the place of block (3, 2).
void announce_visitor(int visitor, int day, bool on, bool placed) {
    EventSaveArea& save = event_save_area();
    save.visitor = static_cast<uint8_t>(visitor);
    save.dates[3] = 0x060A;
    save.dates[4] = 0x060C;
    save.dates[5] = 0x060D;
    game_clock().now.year = 2027;
    game_clock().now.month = 6;
    game_clock().now.day = static_cast<uint8_t>(day);
    game_clock().now.hour = 12;
    event_clear_active();
    if (!on) return;
    const EventScheduleRow row{{0x06, static_cast<uint8_t>(day), 0x00},
                               {0x06, static_cast<uint8_t>(day), 0x17},
                               static_cast<uint8_t>(visitor)};
    event_activate(static_cast<uint16_t>(0x0600 | day), &row);
    event_set_flags_real(visitor, 1);
    if (!placed) return;
    event_set_flags_real(visitor, 16);
    EventPlace* place = event_slot_c_open(visitor, 81);
    ASSERT_NE(place, nullptr);
    place->block_x = 3;
    place->block_z = 2;
}

// Answer 0 tells of the travelling visitor the event manager has announced: its day while it is
// ahead, the between line on its day before it is on, its place while it is on.
TEST(PoliceOfficer, TheEventAnswerTellsOfTheAnnouncedVisitor) {
    struct Case {
        const char* name;
        int visitor, day;
        bool on, placed;
        int message;
        const char* letter;
        const char* number;
    } cases[] = {
        {"its day ahead", 75, 10, false, false, 11305, nullptr, nullptr},
        {"its day, not yet on", 75, 12, false, false, 11315, nullptr, nullptr},
        {"on at block (3, 2)", 75, 12, true, true, 11299, "B", "    3"},
        {"on, no place yet", 75, 12, true, false, 11319, nullptr, nullptr},
        {"visitor 78 on", 78, 12, true, false, 11297, nullptr, nullptr},
        {"no visitor", 0, 12, false, false, 11319, nullptr, nullptr},
        {"after the period", 75, 20, false, false, 11319, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfficerRig rig;
        announce_visitor(c.visitor, c.day, c.on, c.placed);
        EXPECT_EQ(police_answer_message(0), c.message);
        if (c.letter != nullptr) EXPECT_EQ(OfficerRig::word(2), c.letter);
        if (c.number != nullptr) EXPECT_EQ(OfficerRig::word(3), c.number);
        event_clear_active();
        event_save_area().visitor = 0;
    }
}

// The officer tells of the visit the calendar itself chose: while it is ahead, its day and month
// are those of the special day the manager noted for it; on its day, before its hours, the
// between line.
TEST(PoliceOfficer, TheEventAnswerNamesTheDayOfTheVisitTheCalendarChose) {
    OfficerRig rig;
    event_save_area() = EventSaveArea{};
    event_clear_active();
    RtcDateTime today = rtc_at(2003, 4, 20, 9);
    set_game_now(today);
    ASSERT_TRUE(days_until_visit(today, 75));
    const EventNoticeRecord& notice = event_notice_record();
    ASSERT_EQ(notice.kind, 2u) << "the sale's day is noted";
    const auto words = [](int32_t (*make)(uint8_t*, int32_t), int32_t n) {
        uint8_t text[16];
        std::memset(text, ' ', sizeof text);
        make(text, n);
        std::string w(reinterpret_cast<const char*>(text), 16);
        while (!w.empty() && w.back() == ' ') w.pop_back();
        return w;
    };
    EXPECT_EQ(police_answer_message(0), 11305);
    EXPECT_EQ(OfficerRig::word(4), words(&string_day_ordinal, notice.day));
    EXPECT_EQ(OfficerRig::word(5), words(&string_month_name, notice.month));
    set_game_now(rtc_at(notice.year, notice.month, notice.day, 9));
    EXPECT_EQ(police_answer_message(0), 11315);
    event_save_area() = EventSaveArea{};
}

// Coming out of the police box through its door, the player is greeted once with a talk the
// officer starts (type 8); after that, and without the door arrival, the player starts the talk.
// Each choice of his next action aims his turn at facing 0, so a talk that turned him to the player
// (the turn target left on the player) does not turn him away while he stands at noon facing 0.
TEST(PoliceOfficer, StandingAtFacingZeroHeKeepsItAfterATalk) {
    OfficerRig rig;
    game_clock().day_seconds = 12 * 3600;
    Actor* a = rig.make(140.0f, 140.0f);
    ASSERT_NE(a, nullptr);
    npc_actor* n = npc_of(a);
    rig.world.frames(3);
    a->shape_angle.y = a->world.angle.y = 0;
    n->target_facing = 0x4000; // where the talk's start turned him
    n->action_state = kNpcNone;
    for (int f = 0; f < 60; f++) {
        rig.world.frame();
        ASSERT_EQ(a->shape_angle.y, 0) << "frame " << f;
    }
    EXPECT_EQ(n->target_facing, 0);
}

TEST(PoliceOfficer, GreetsThePlayerComingOutOfThePoliceBoxOnce) {
    struct Case {
        const char* name;
        uint8_t door_arrival;
        uint16_t last_field;
        int first_talk;
    } cases[] = {
        {"out of the police box's door", 1, kPoliceRoomField, 8},
        {"not through a door", 0, kPoliceRoomField, 7},
        {"out of another building", 1, 0x3001, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfficerRig rig;
        PlayState* p = rig.world.play();
        common_data.save.header.scene = kFieldTownScene; // he stands in the town
        common_data.rt.last_field = c.last_field;
        common_data.rt.door_arrival = c.door_arrival;
        Actor* a = rig.make(140.0f, 140.0f);
        ASSERT_NE(a, nullptr);
        npc_actor* n = npc_of(a);
        ASSERT_NE(n->talk_request, nullptr);
        const auto talk_offered = [&] {
            rig.fakes.log.clear();
            n->talk_request(a, p);
            if (rig.fakes.log.has("demo_queue_request(8)")) return 8;
            if (rig.fakes.log.has("demo_queue_request(7)")) return 7;
            return 0;
        };
        EXPECT_EQ(talk_offered(), c.first_talk);
        EXPECT_EQ(police_officer_talk_ready(a, p), 1);
        // Getting ready for the greeting talk marks him as having greeted.
        EXPECT_EQ(police_officer_of(a)->greeted, c.first_talk == 8 ? 1u : 0u);
        EXPECT_EQ(talk_offered(), 7) << "greeted at most once";
        common_data.rt.door_arrival = 0;
    }
}

} // namespace

namespace {

using namespace orv::game_test;

constexpr int32_t kPoliceBoxScene = 17;

// Frames run until `done` holds, at most `limit` of them; true once it holds.
template <typename Done>
bool frames_until(TownPlay& town, FixedClock& clock, int limit, Done done) {
    for (int f = 0; f < limit && !done(); f++) town.frames(clock, 1);
    return done();
}

// The harness town with the police box on unit (6, 6) of block (2, 2) (its home the unit's centre
// (1540, 1540)) and its officer, whom the field's actor list puts two units beside the box; the
// police box's interior is one flat block whose exit unit (5, 10) lies behind the player, who
// comes in at (200, 380) facing the room. The player walks from the box's front up to its door,
// goes in, turns round and leaves by the exit: the box's return exit (start argument 3) brings
// the player out of its door at (home x + 60, home z + 60), and the officer greets the player with
// message 1905 in a talk he starts himself (type 8), once; afterwards the talk is the player's.
TEST(PoliceOfficer, GreetsThePlayerLeavingThePoliceBoxByItsExitOnce) {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    ScriptedMessages messages(fakes);
    messages.messages[1905] = "Out again." + kMsgEnd;
    messages.install();
    VillagerModels models(fakes);
    FixedClock clock;
    TownPlay town(fakes);
    scene_return_record = {};
    install_structure_actors();
    install_villager_actors();
    install_post_actors();
    set_game_now(rtc_at(2003, 5, 10, 12));
    town.controls = {kStructureControlProfile, kBlockSpawnerProfile, kNpcControllerProfile};
    town_unit(2, 2, 6, 6) = kPoliceBoxItem;
    const FieldActorListEntry officer_list[] = {{kPoliceOfficerId, 2, 2, 0, 0, 255, -1, 0},
                                                {0xFFFF, 0, 0, 0, 0, 0, 0, 0}};
    town.field.scenes[kFieldTownScene].actors = officer_list;
    town.field.model(200, 0);
    town.field.layout(200, {{5 + 16 * 10, 0x4080}});
    town.add_scene(kPoliceBoxScene, town.field.row(200, 200, 0), 200, 380);
    // In front of the box's door area, facing it.
    town.player_entry.x = 1604;
    town.player_entry.z = 1620;
    town.player_entry.angle_y = static_cast<int16_t>(0xA000);
    scene_pending = {}; // the town is entered afresh, not by an earlier scene change
    town.start({});
    town.frames(clock, 30);
    ASSERT_NE(m_actor_find_name(&town.play()->actors, kPoliceBoxItem, kPartStructures), nullptr);
    ASSERT_NE(m_actor_find_name(&town.play()->actors, kPoliceOfficerId, kPartVillagers), nullptr);

    // Walks with the stick held until the scene is the given one, then lets it go and waits for
    // the wipe.
    const auto walk_to_scene = [&](int8_t x, int8_t y, int32_t scene) {
        town.stick(x, y);
        const bool arrived = frames_until(town, clock, 600, [&] { return town.play()->scene == scene; });
        town.stick(0, 0);
        return arrived && frames_until(town, clock, 120, [&] {
                   return town.play()->transition_request == 0 && town.play()->transition_state == 0;
               });
    };
    ASSERT_TRUE(walk_to_scene(-60, 60, kPoliceBoxScene)) << "in the police box";
    ASSERT_TRUE(walk_to_scene(0, -100, kFieldTownScene)) << "back in the town";
    const Actor* player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->world.pos.x, 1600.0f);
    EXPECT_FLOAT_EQ(player->world.pos.z, 1600.0f);

    // The talks the officer is in, as they start: {type, first message}. A is pressed whenever
    // the window waits for it, and on the frame asked for.
    Actor* officer = m_actor_find_name(&town.play()->actors, kPoliceOfficerId, kPartVillagers);
    ASSERT_NE(officer, nullptr);
    std::vector<std::pair<int32_t, int32_t>> talks;
    bool talking = false;
    const auto run = [&](int frames, int press_at = -1) {
        for (int f = 0; f < frames; f++) {
            const bool waits = mMsg_is_waiting(messages.window()) && (f & 1) == 0;
            fakes.set_pad(0, waits || f == press_at ? 0x0100 : 0); // the console pad's A
            town.frames(clock, 1);
            const bool now = demo_record.running.actor == officer && demo_record.running.type != 0;
            if (now && !talking) talks.emplace_back(demo_record.running.type, demo_record.params.message);
            talking = now;
        }
    };
    run(600);
    ASSERT_EQ(talks.size(), 1u);
    EXPECT_EQ(talks[0], std::make_pair(8, 1905));
    EXPECT_EQ(police_officer_of(officer)->greeted, 1u);
    EXPECT_TRUE(mMsg_is_closed(messages.window()));
    EXPECT_EQ(common_data.rt.door_arrival, 0) << "the player stands free";
    // Facing him close by, the player starts a talk with A: the day's greeting (10:00-16:59,
    // 1907), not the greeting at the door again.
    Actor* me = player_lib_get_actor(town.play());
    me->world.pos = {officer->world.pos.x, officer->world.pos.y, officer->world.pos.z + 40.0f};
    me->shape_angle.y = me->world.angle.y = static_cast<int16_t>(0x8000);
    run(60, 2);
    ASSERT_EQ(talks.size(), 2u);
    EXPECT_EQ(talks[1], std::make_pair(7, 1907));
    scene_return_record = {};
}

} // namespace
