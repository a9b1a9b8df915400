// The train companions: the sway of the car, the looks rule, the founder's talk through the
// clock and name windows, its arrival's town set-up, the guide's refusal of a repeated name, and
// the traveller's whole ride frame by frame, with and without its slot.
#include "actor/control/ac_npc_request_control.h"
#include "actor/special/ac_startup_host.h"
#include "actor/special/ac_train_companion.h"
#include "actor/special/ac_train_passenger.h"
#include "actor/structure/ac_train.h"
#include "actor/control/ac_tool_maker.h"
#include "actor/tool/held_tool.h"
#include "game/common_block.h"
#include "game/m_design_editor.h"
#include "game/m_actor.h"
#include "game/m_calendar.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_event_local.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_island.h"
#include "game/m_land.h"
#include "game/m_mail.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/m_notice.h"
#include "game/m_npc_schedule.h"
#include "game/m_scene.h"
#include "game/m_shop.h"
#include "game/m_sound.h"
#include "game/m_time.h"
#include "game/menu_runtime.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "game/mail_letter.h"
#include "game/native_fields.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

std::vector<std::string> g_calls;

// A companion in the villager world with the real message window; the menu requests are logged
// as "menu(kind,use)".
class TrainRig {
public:
    // With a guest slot of its own name the traveller rides as the first of the three speakers.
    // With the door the train door of the car stands in the scene (its open request watched).
    // A hand joint gives every character record that joint for its held tool.
    explicit TrainRig(int16_t profile, bool with_slot = false, bool with_door = false, int16_t hand_joint = 0) {
        install_train_companions();
        for (NpcCharacterData& c : rig.world.characters) c.held_tool_attach = hand_joint;
        if (with_door) {
            door.s.actor.name_id = kTrainDoorItem;
            door.s.actor.move = [](Actor*, PlayState*) {}; // kept: the request stays for the test to see
            m_actor_link(&rig.world.play()->actors, &door.s.actor, kPartObjects);
            door_linked = true;
        }
        g_calls.clear();
        for (int32_t g = 0; g < kNpcGuestSlots; g++) npc_guest_slot_clear(g);
        if (with_slot) {
            NpcGuestSlot& slot = npc_runtime().guests[0];
            slot.name_id = slot.villager_id = kTrainTravellerId;
            slot.use = 0x100;
        }
        saved_menus_ = menu_runtime();
        MenuRuntime menus = saved_menus_;
        menus.submenu_set_request = [](submenu_manager*, int32_t kind, int32_t a, int32_t, void*, int64_t) {
            g_calls.push_back("menu(" + std::to_string(kind) + "," + std::to_string(a) + ")");
        };
        install_menu_runtime(menus);
        rig.player()->service_table.request_talk = [](PlayState*, int32_t, void*, int32_t) -> int32_t { return 1; };
        PlayState* p = rig.world.play();
        const uint16_t id = profile == kTrainGuideProfile       ? kTrainGuideId
                            : profile == kTrainTravellerProfile ? kTrainTravellerId
                                                                : kTrainFounderId;
        Actor* a = m_actor_spawn(&p->actors, p, profile, 100, 0, 130, 0, 0, 0, 1, 1, -1, id, -1, 255, -1);
        rig.world.frame();
        tc = a != nullptr ? train_of(a) : nullptr;
    }
    ~TrainRig() {
        if (door_linked) m_actor_unlink(&rig.world.play()->actors, &door.s.actor);
        install_menu_runtime(saved_menus_);
        train_town_routines = train_town_routines_program_table();
        for (int32_t g = 0; g < kNpcGuestSlots; g++) npc_guest_slot_clear(g);
    }
    PlayState* play() { return rig.world.play(); }
    void process(int n) { train_set_process(tc, play(), n); }
    // One step of the current process with the window waiting (answer) or in a given state.
    void step(int board, int answer = 0, int32_t state = kMsgWaiting) {
        demo_board_set(4, 9, static_cast<uint16_t>(board));
        if (state == kMsgWaiting)
            rig.window_waits(1, answer);
        else
            mMsg_get_window()->state = state;
        mMsg_get_window()->choice.chosen_answer = answer;
        tc->state.main(npc_base(&tc->npc), play());
    }

    ShopFloorRig rig;
    TrainDoor door{};
    bool door_linked = false;
    train_companion* tc = nullptr;

private:
    MenuRuntime saved_menus_{};
};

// The phone the companion takes out in its talk is the villager's held tool: the companion's draw
// gives it the hand joint's matrix, and putting it away lets it go.
TEST(TrainCompanion, ThePhoneIsHeldInTheCompanionsHand) {
    constexpr int16_t kHand = 9;
    TrainRig t(kTrainFounderProfile, false, false, kHand);
    ASSERT_NE(t.tc, nullptr);
    PlayState* p = t.play();
    install_held_tool_actors();
    tool_service_table* recording = service_table_pointers().tool;
    service_table_pointers().tool = nullptr;
    Actor maker{};
    tool_maker_profile.construct(&maker, p);
    t.process(24);
    t.rig.world.frame();
    Actor* phone = t.tc->npc.held_tool_actor;
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(held_tool_index(phone), 40);
    const HeldToolActor* tool = reinterpret_cast<const HeldToolActor*>(phone);
    EXPECT_EQ(tool->matrix_written, 1);
    // At the hand joint (the harness's joint 9 lies 0 from the root in x and z): by the companion.
    EXPECT_NEAR(tool->hand.m[3][0], npc_base(&t.tc->npc)->world.pos.x, 1.0f);
    EXPECT_NEAR(tool->hand.m[3][2], npc_base(&t.tc->npc)->world.pos.z, 1.0f);
    t.process(32); // put away
    EXPECT_EQ(t.tc->npc.held_tool_actor, nullptr);
    tool_maker_profile.destroy(&maker, p);
    service_table_pointers().tool = recording;
}

// None of the three companions is ever paired with a villager beside it for a chat.
TEST(TrainCompanion, AVillagerBesideItIsNotPairedWithItForAChat) {
    for (int16_t profile : {kTrainFounderProfile, kTrainGuideProfile, kTrainTravellerProfile}) {
        SCOPED_TRACE(profile);
        TrainRig t(profile);
        ASSERT_NE(t.tc, nullptr);
        const Actor* a = npc_base(&t.tc->npc);
        npc_actor* v = t.rig.world.idle(a->world.pos.x + 30.0f, a->world.pos.z);
        ASSERT_NE(v, nullptr);
        npc_base(v)->world.pos.y = a->world.pos.y;
        v->chat_cooldown = 0.0f;
        t.rig.world.frames(2);
        EXPECT_EQ(t.tc->npc.chat_partner, nullptr);
        EXPECT_NE(v->chat_partner, &t.tc->npc);
    }
}

TEST(TrainCompanion, SwayRunsInACycleOfFiveSwings) {
    train_companion tc{};
    tc.sway_index = 1;
    struct Swing {
        int index, countdown;
        float amplitude;
    };
    std::vector<Swing> swings;
    float previous = 0.0f;
    for (int frame = 0; frame < 400 && swings.size() < 11; frame++) {
        const int8_t countdown = tc.sway_countdown;
        const float amplitude = tc.amplitude;
        train_sway_step(&tc, 1.0f, nullptr);
        if (tc.sway_countdown != countdown || tc.amplitude != amplitude)
            swings.push_back({tc.sway_index, tc.sway_countdown, tc.amplitude});
        previous = tc.previous_swing;
    }
    (void)previous;
    ASSERT_GE(swings.size(), 11u);
    // Bump to index 0 (countdown 3), three damped swings, bump to index 1 (countdown 0), and the
    // very next swing bumps again.
    const Swing expected[5] = {{0, 3, 0.3f}, {0, 2, 0.105f}, {0, 1, 0.03675f}, {0, 0, 0.0128625f}, {1, 0, 0.3f}};
    for (size_t i = 0; i < 11; i++) {
        const Swing& e = expected[i % 5];
        EXPECT_EQ(swings[i].index, e.index) << i;
        EXPECT_EQ(swings[i].countdown, e.countdown) << i;
        EXPECT_NEAR(swings[i].amplitude, e.amplitude, 1e-6f) << i;
    }
}

// A self-driven character has no framework talk process: its first move runs no action, so the
// animation of its first process (the founder getting up, 54) is the one that plays.
TEST(TrainCompanion, TheFirstMoveKeepsTheFirstProcesssAnimation) {
    TrainRig r(kTrainFounderProfile);
    ASSERT_NE(r.tc, nullptr);
    EXPECT_EQ(r.tc->state.process, 0);
    EXPECT_EQ(r.tc->npc.animation, 54);
    r.rig.world.frame();
    EXPECT_EQ(r.tc->npc.animation, 54);
}

// The founder comes into the car through the train door: the door opens at frame 20 of its
// first animation, not before.
TEST(TrainCompanion, TheFounderOpensTheTrainDoorAtFrame20OfItsEntrance) {
    TrainRig r(kTrainFounderProfile, false, true);
    ASSERT_NE(r.tc, nullptr);
    ASSERT_EQ(r.tc->prop, &r.door.s.actor);
    bool opened_early = false;
    for (int i = 0; i < 200 && r.tc->state.process == 0 && r.door.open_request == 0; i++) {
        r.rig.world.frame();
        if (r.door.open_request != 0 && r.tc->npc.frame < 20) opened_early = true;
    }
    EXPECT_EQ(r.door.open_request, 1);
    EXPECT_FALSE(opened_early);
    EXPECT_EQ(r.tc->npc.frame, 20);
}

// The companion keeps the player held in action 74: a request only when the player has left it,
// so that nothing stands in the way of the talks the companion queues.
TEST(TrainCompanion, ThePlayerIsAskedForAction74OnlyOutsideIt) {
    TrainRig r(kTrainFounderProfile);
    ASSERT_NE(r.tc, nullptr);
    static int requests;
    r.rig.player()->service_table.request_talk = [](PlayState*, int32_t, void*, int32_t) -> int32_t {
        requests++;
        return 1;
    };
    for (const auto& [action, expected] : {std::pair{74, 0}, std::pair{0, 1}}) {
        requests = 0;
        r.rig.player()->action = action;
        r.rig.fakes.player_action = action; // as the player library reports it
        r.rig.world.frame();
        EXPECT_EQ(requests, expected) << action;
    }
}

TEST(TrainCompanion, LooksByAnswerBitsOrRandom) {
    struct Case {
        int first, bits;
        uint8_t looks;
    };
    const Case cases[] = {{0, 1, 5}, {0, 1 | 2, 6}, {0, 1 | 4, 1}, {0, 1 | 8, 0}, {0, 1 | 2 | 4 | 8, 3},
                          {1, 1, 0}, {1, 1 | 2, 5}, {1, 1 | 4, 2}, {1, 1 | 8, 4}, {1, 1 | 2 | 8, 7}};
    for (const Case& c : cases) EXPECT_EQ(train_looks(c.first, c.bits), c.looks) << c.first << " " << c.bits;
    ScriptedRandom random;
    random.queue({0.0f, 0.5f, 0.99f});
    EXPECT_EQ(train_looks(0, 2 | 4 | 8), 0);
    EXPECT_EQ(train_looks(1, 0), 4);
    EXPECT_EQ(train_looks(0, 8), 7);
    // The messages that set the bits.
    EXPECT_EQ(train_answer_bit(kTrainFounderProfile, 10953), 8);
    EXPECT_EQ(train_answer_bit(kTrainFounderProfile, 10957), 4);
    EXPECT_EQ(train_answer_bit(kTrainFounderProfile, 10959), 2);
    EXPECT_EQ(train_answer_bit(kTrainFounderProfile, 10963), 1);
    EXPECT_EQ(train_answer_bit(kTrainFounderProfile, 10971), 0);
    EXPECT_EQ(train_answer_bit(kTrainGuideProfile, 10971), 4);
    EXPECT_EQ(train_answer_bit(kTrainGuideProfile, 10973), 2);
    EXPECT_EQ(train_answer_bit(kTrainGuideProfile, 10957), 0);
}

TEST(TrainCompanion, FounderConstructionHoldsThePlayerAndStartsTheTrainSound) {
    TrainRig r(kTrainFounderProfile);
    ASSERT_NE(r.tc, nullptr);
    EXPECT_EQ(r.tc->state.process, 0);
    EXPECT_EQ(npc_base(&r.tc->npc)->world.pos.z, 130.0f);
    EXPECT_EQ(r.tc->sway_index, 1);
    EXPECT_EQ(sound_channel_switch_value(0), 1);
    EXPECT_EQ(sound_channel_switch_value(1), 1);
    EXPECT_EQ(sound_train_flag(), 0);
}

TEST(TrainCompanion, FounderTalkThroughTheClockAndNameWindows) {
    TrainRig r(kTrainFounderProfile);
    ASSERT_NE(r.tc, nullptr);
    message_window* w = mMsg_get_window();
    // The clock: answer 1 at the first question, then the window opens in use 1.
    r.process(3);
    r.step(0, 1);
    EXPECT_EQ(r.tc->state.process, 4);
    EXPECT_EQ(r.tc->resume, 5);
    r.step(1);
    EXPECT_EQ(r.tc->state.process, 5);
    EXPECT_EQ(r.tc->resume, 6);
    r.step(0, 0, kMsgSuspended);
    EXPECT_EQ(r.tc->state.process, 6);
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.back(), "menu(3,1)");
    r.play()->submenu.menu_open = 0;
    r.step(0);
    EXPECT_EQ(r.tc->state.process, 7);
    r.step(0);
    EXPECT_EQ(w->next_message, 10981);
    EXPECT_EQ(r.tc->state.process, 8);
    // Answer 1 at the confirmation returns to the clock window.
    r.step(0, 1);
    EXPECT_EQ(r.tc->resume, 5);
    EXPECT_EQ(r.tc->state.process, 4);
    r.process(8);
    r.tc->resume = 6;
    r.step(0, 0);
    EXPECT_EQ(r.tc->state.process, 9);

    // The player's name (use 0) and its confirmation: answer 2 returns to the name window.
    r.process(11);
    EXPECT_EQ(r.tc->resume, 12);
    r.step(0, 0, kMsgSuspended);
    EXPECT_EQ(r.tc->state.process, 12);
    EXPECT_EQ(g_calls.back(), "menu(4,0)");
    r.step(0);
    EXPECT_EQ(r.tc->state.process, 7);
    r.step(0);
    EXPECT_EQ(w->next_message, 10954);
    EXPECT_EQ(r.tc->state.process, 13);
    r.step(0, 2);
    EXPECT_EQ(r.tc->resume, 11);
    EXPECT_EQ(r.tc->state.process, 4);
    r.process(13);
    r.step(0, 0);
    EXPECT_EQ(r.tc->state.process, 14);
    // The looks question: board 2 with answer 0 makes the first looks byte 1.
    r.step(2, 0);
    EXPECT_EQ(player_current()[kPrSex], 1);
    EXPECT_EQ(r.tc->resume, 16);

    // The town's name (use 1): answer 1 at its confirmation returns to it, answer 0 goes on.
    r.process(16);
    r.step(0, 0, kMsgSuspended);
    EXPECT_EQ(g_calls.back(), "menu(4,1)");
    r.step(0);
    r.step(0);
    EXPECT_EQ(w->next_message, 10980);
    EXPECT_EQ(r.tc->state.process, 8);
    r.step(0, 1);
    EXPECT_EQ(r.tc->resume, 16);
    r.process(8);
    r.tc->resume = 17;
    r.step(0, 0);
    EXPECT_EQ(r.tc->state.process, 18);
}

TEST(TrainCompanion, FounderArrivalRunsTheTownSetUpInOrderWithItsDrawnValues) {
    FixedClock clock;
    TrainRig r(kTrainFounderProfile);
    ASSERT_NE(r.tc, nullptr);
    set_game_now(rtc_at(2026, 5, 20, 10));
    static uint8_t values[4];
    train_town_routines = {}; // only the recording routines below
    train_town_routines.first_day[0] = [] { g_calls.push_back("first_day_0"); };
    train_town_routines.first_day[5] = [] { g_calls.push_back("first_day_5"); };
    train_town_routines.first_day_values = [](const uint8_t v[4]) {
        g_calls.push_back("values");
        std::memcpy(values, v, 4);
    };
    train_town_routines.further[0] = [] { g_calls.push_back("further_0"); };
    ScriptedRandom random;
    // Two 0-5 draws, then the 1-30 value (4 and above raised by one), then the looks.
    random.queue({0.5f, 0.99f, 0.2f, 0.3f});
    r.tc->answer_bits = 0;
    g_calls.clear();
    r.process(33);
    const std::vector<std::string> order = {"first_day_0", "first_day_5", "values", "further_0"};
    EXPECT_EQ(g_calls, order);
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(values[1], 3);
    EXPECT_EQ(values[2], 11); // May 20: month x 2 + (day > 15)
    EXPECT_EQ(values[3], 5);
    // The fifth value is the town's July day: 1 + trunc(0.2 x 30) = 7, raised by one from 4 on.
    EXPECT_EQ(calendar_town_july_day(), 8);
    EXPECT_EQ(common_data.rt.scene_entry_kind, 4);
    EXPECT_EQ(common_data.rt.arrival, 1);
    EXPECT_EQ(player_current()[kPrFace], 2); // random 0.3 x 8
    uint16_t letter;
    std::memcpy(&letter, player_current() + kPrPendingLetter, 2);
    EXPECT_EQ(letter, 0xFFFF);
}

// The founder's fifth drawn value becomes the town's July day: 1 to 30 from a draw of 0 to 29, raised
// by one from 4 on, so the 4th never comes and the 31st can.
TEST(TrainCompanion, FounderArrivalDrawsTheTownsJulyDay) {
    const struct {
        float draw;
        int day;
    } cases[] = {{0.0f, 1}, {0.09f, 3}, {0.1f, 5}, {0.99f, 31}};
    for (const auto& c : cases) {
        FixedClock clock;
        TrainRig r(kTrainFounderProfile);
        ASSERT_NE(r.tc, nullptr);
        set_game_now(rtc_at(2026, 5, 20, 10));
        train_town_routines = {};
        ScriptedRandom random;
        random.queue({0.5f, 0.5f, c.draw, 0.3f});
        r.tc->answer_bits = 0;
        r.process(33);
        EXPECT_EQ(calendar_town_july_day(), c.day) << c.draw;
    }
}

// The founder brings the player into the new town after the clock was set to Wednesday 20 May
// 2026, 10:00: the town's first day starts there. The turnip week becomes Sunday 17 May with a new
// base price, today's weather is decided and kept with new-day flag 0 cleared, and the top-rank
// streak and the last growth date go back to the empty date-time, whatever the town held before.
TEST(TrainCompanion, FounderArrivalStartsTheNewTownsFirstDay) {
    FixedClock clock;
    TrainRig r(kTrainFounderProfile);
    ASSERT_NE(r.tc, nullptr);
    set_game_now(rtc_at(2026, 5, 20, 10, 0, 0, 3));
    const RtcDateTime old_week = rtc_at(2026, 5, 3), yesterday = rtc_at(2026, 5, 19, 8, 0, 0, 2);
    CommonBlockBuilder()
        .u16(0x20480, 90)             // base price
        .u16(0x2048E, 0)              // last week's pattern
        .bytes(0x20490, &old_week, 8) // the stored week
        .u8(0x20F19, 0x13)            // yesterday's heavy rain
        .bytes(0x24178, &yesterday, 8)
        .u32(0x24180, 9) // a top-rank streak of nine days
        .bytes(0x2068C, &yesterday, 8);
    clock_flags_set();
    ScriptedRandom random;
    // Every draw 0.5: base price int(((0.5 - 0.5) x 0.6 + 1) x 100) = 100; after pattern 0 the
    // draw 0.5 is not below 0.5 and 0.5 - 0.5 is below 0.3: pattern 1; on 20 May (weights fine 7,
    // light rain 2, heavy rain 1) the draw 5 falls to fine, level 1.
    random.queue_repeat(0.5f, 64);
    r.process(32);
    r.step(0);
    ASSERT_EQ(r.tc->state.process, 33);

    CommonBlockBuilder b;
    uint16_t base, pattern;
    std::memcpy(&base, b.at(0x20480), 2);
    std::memcpy(&pattern, b.at(0x2048E), 2);
    EXPECT_EQ(base, 100);
    EXPECT_EQ(pattern, 1);
    RtcDateTime week;
    std::memcpy(&week, b.at(0x20490), 8);
    const RtcDateTime sunday = rtc_at(2026, 5, 17, 0, 0, 0, 0);
    EXPECT_EQ(std::memcmp(&week, &sunday, 8), 0) << week.year << "-" << +week.month << "-" << +week.day;
    EXPECT_EQ(*b.at(0x20F19), 0x01);
    EXPECT_EQ(common_data.rt.weather_kind, 0);
    EXPECT_EQ(common_data.rt.weather_level, 1);
    EXPECT_EQ(clock_flag_test(0), 0);
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(*b.at(0x24178 + i), 0xFF) << "streak date byte " << i;
        EXPECT_EQ(*b.at(0x2068C + i), 0xFF) << "growth date byte " << i;
    }
    uint32_t streak;
    std::memcpy(&streak, b.at(0x24180), 4);
    EXPECT_EQ(streak, 0u);
}

// When the founder goes, the records that hold a town villager take the new town's id and name;
// an empty record and one that holds no villager id keep what they had.
TEST(TrainCompanion, FounderLeavingStampsTheTownIntoTheVillagersRecordsOnly) {
    TrainRig r(kTrainFounderProfile);
    ASSERT_NE(r.tc, nullptr);
    std::memcpy(common_data.save.town.name, "Fernhold", 8);
    common_data.save.town.town_id = 0x3012;
    auto set_id = [](uint8_t* record, uint16_t id, uint16_t town_id, const char* town) {
        std::memcpy(record + kVidId, &id, 2);
        std::memcpy(record + kVidTownId, &town_id, 2);
        std::memcpy(record + kVidTownName, town, 8);
    };
    uint8_t* villager = common_data.save.villagers[0];
    uint8_t* empty = common_data.save.villagers[1];
    uint8_t* other = common_data.save.villagers[2];
    set_id(villager, 0xE005, 0x3099, "Elsewher");
    npc_record_clear(empty);
    set_id(other, 0xD001, 0x3099, "Elsewher");

    PlayState* p = r.play();
    m_actor_delete(&p->actors, npc_base(&r.tc->npc), p);

    struct Case {
        const char* what;
        const uint8_t* record;
        uint16_t town_id;
        const char* town;
    };
    const Case cases[] = {
        {"villager", villager, 0x3012, "Fernhold"},
        {"empty record", empty, 0xFFFF, "        "},
        {"no villager id", other, 0x3099, "Elsewher"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t town_id;
        std::memcpy(&town_id, c.record + kVidTownId, 2);
        EXPECT_EQ(town_id, c.town_id);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.record + kVidTownName), 8), c.town);
    }
}

// A town as its founding leaves it before the train: the town record's name not yet given (all
// zero), the player's record made from it (`player_new`), a villager and the island (its owner
// record and its villager) set up with it. On the train the name window writes "Fernhold" into the
// town record. The founder's arrival gives that name to the player's record and to the island, whose
// owner record is the town record again; its leaving stamps it into the villager's record. The next
// start's island step (the title having cleared the island's backup) finds the island the town's
// and keeps it.
TEST(TrainCompanion, TheTownsTypedNameGoesToThePlayerTheIslandAndTheVillagers) {
    FixedClock clock;
    TrainRig r(kTrainFounderProfile);
    ASSERT_NE(r.tc, nullptr);
    set_game_now(rtc_at(2026, 5, 20, 10));
    std::memset(common_data.save.town.name, 0, 8);
    common_data.save.town.present = 1;
    common_data.save.town.town_id = 0x3012;
    uint8_t* player = player_current();
    ASSERT_NE(player, nullptr);
    player_new(player);
    uint8_t* villager = common_data.save.villagers[0];
    npc_record_fill(villager, 0xE005);
    uint8_t* island = common_data.save.island;
    island_init(island);
    npc_record_fill(island + kIslVillager, 0xE0E2);
    island_block_items(1)[34] = 0x1100;
    std::vector<uint8_t> kept(island, island + kIslandRecordBytes);
    // The name window's use 1 edits the town's name in place.
    std::memcpy(mLd_town_name(), "Fernhold", 8);
    train_town_routines = {};
    r.process(33);
    PlayState* p = r.play();
    m_actor_delete(&p->actors, npc_base(&r.tc->npc), p);

    auto town_of = [](const uint8_t* name, const uint8_t* id) {
        uint16_t town_id;
        std::memcpy(&town_id, id, 2);
        return std::string(reinterpret_cast<const char*>(name), 8) + "/" + std::to_string(town_id);
    };
    const std::string fernhold = "Fernhold/" + std::to_string(0x3012);
    EXPECT_EQ(town_of(common_data.save.town.name, reinterpret_cast<const uint8_t*>(&common_data.save.town.town_id)),
              fernhold);
    EXPECT_EQ(town_of(player + kPrTownName, player + kPrTownId), fernhold) << "the player's record";
    EXPECT_EQ(std::memcmp(island + kIslTown, &common_data.save.town, 12), 0) << "the island's owner record";
    EXPECT_EQ(town_of(island + kIslVillager + kVidTownName, island + kIslVillager + kVidTownId), fernhold)
        << "the island's villager";
    EXPECT_EQ(town_of(villager + kVidTownName, villager + kVidTownId), fernhold) << "the town's villager";

    island_backup_clear();
    island_sync();
    std::memcpy(kept.data() + kIslTown, island + kIslTown, 12);
    std::memcpy(kept.data() + kIslVillager, island + kIslVillager, 14);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), island)) << "the island after the next start's island step";
    EXPECT_EQ(island_block_items(1)[34], 0x1100);
}

// The founder's further set-up on the new town's first day, 10:00 on Wednesday 20 May 2026 as the
// clock was set on the train, over the cleared shop record of a new town and an old town's board.
// The shop starts over: every kind takes a rarity map of its own, one of the six permutation bytes,
// and the shop's first stock is drawn by them. Every draw lies from 0.4 on, so every random rarity
// (a draw of 40 to 99 of 100 against a luck bonus of 0) is rarity 0, and no map is the cleared
// record's order (36, the first of the six): each kind's goods come from the list its map names for
// rarity 0, and the shop sells them as its rarity-0 goods. The board shows the new town's four
// notices (templates 30-33) dated now and eleven free slots.
TEST(TrainCompanion, FounderArrivalStartsTheShopOverAndPostsTheNewTownsNotices) {
    FixedClock clock;
    TrainRig r(kTrainFounderProfile);
    ASSERT_NE(r.tc, nullptr);
    const RtcDateTime now = rtc_at(2026, 5, 20, 10, 0, 0, 3);
    set_game_now(now);
    town_luck_a = 0;
    player_current()[kPrFortune] = 0;
    // Kind 0's lists: 8 furniture codes from 0x1100, 0x1200 and 0x1300; the other kinds' lists
    // 4 codes each, one run after the other from the kind's first code.
    GoodsFixture goods;
    const uint16_t kind_base[6] = {0x1100, 0x20C0, 0x2400, 0x2600, 0x2700, 0x2B00};
    const auto list_of = [&](int kind, uint16_t item) {
        const int size = kind == 0 ? 0x100 : 4;
        return item >= kind_base[kind] && item < kind_base[kind] + 3 * size ? (item - kind_base[kind]) / size : -1;
    };
    for (int list = 0; list < 3; list++) {
        goods.list(0, list, GoodsFixture::run(static_cast<uint16_t>(0x1100 + 0x100 * list), 8));
        for (int k = 1; k < 6; k++)
            goods.list(k, list, GoodsFixture::run(static_cast<uint16_t>(kind_base[k] + 4 * list), 4));
    }
    goods.list(0, 5, GoodsFixture::run(0x1400, 8, 4));
    std::memset(shop_record(), 0, sizeof(ShopRecord));
    const RtcDateTime old_day = rtc_at(2025, 12, 24, 17);
    for (auto& n : common_data.save.notice_board) {
        std::memset(n, 'x', kNoticeText);
        std::memcpy(n + kNoticeText, &old_day, 8);
    }
    ScriptedRandom random;
    for (int i = 0; i < 400; i++) random.queue({0.41f, 0.93f, 0.57f, 0.75f, 0.49f, 0.86f, 0.62f});
    r.tc->answer_bits = 0;
    r.process(33);

    int of_kind[5] = {};
    for (int k = 0; k < 5; k++) {
        const uint8_t map = shop_record()->rarity_map[k];
        EXPECT_TRUE(map == 24 || map == 33 || map == 18 || map == 6 || map == 9) << "kind " << k << ": " << +map;
    }
    for (const uint16_t item : shop_record()->stock) {
        const int32_t kind = shop_goods_kind(item);
        if (item == 0 || kind < 0 || kind > 4) continue;
        of_kind[kind]++;
        // List k serves the rarity in bits 2k and 2k + 1 of the kind's map.
        const int list = list_of(kind, item);
        ASSERT_GE(list, 0) << std::hex << item;
        EXPECT_EQ((shop_record()->rarity_map[kind] >> (2 * list)) & 3, 0) << std::hex << item << " of list " << list;
        EXPECT_TRUE(shop_sells_item(item, kind, 0)) << std::hex << item << " as rarity-0 goods";
    }
    for (int k = 0; k < 5; k++) EXPECT_GT(of_kind[k], 0) << "goods of kind " << k;
    EXPECT_NE(shop_record()->featured[0], 0);

    EXPECT_EQ(board_first_free(), 4);
    for (int i = 0; i < kNotices; i++) {
        RtcDateTime date;
        std::memcpy(&date, common_data.save.notice_board[i] + kNoticeText, 8);
        const RtcDateTime& want = i < 4 ? now : kRtcEmpty;
        EXPECT_EQ(std::memcmp(&date, &want, 8), 0) << "notice " << i;
    }
    for (int t = 30; t <= 33; t++)
        EXPECT_EQ(r.rig.fakes.log.count("text_fill_letter(" + std::to_string(t) + ")"), 1) << t;
}

// The name a villager's chat puts into its insert word 12 when it opens (chat B, as a town
// villager chats with the player who speaks to it).
std::string chat_word_12(uint8_t* record) {
    npc_actor villager{};
    villager.head.actor.part = kPartVillagers;
    villager.head.actor.name_id = u16_at(record + kVidId);
    villager.town_record = record;
    villager.memory_index = -1;
    Actor* was = npc_request_data().requester;
    npc_request_data().requester = &villager.head.actor;
    auto control = std::make_unique<npc_request_control>();
    std::memset(mMsg_get_window()->insert_words[12], '-', 16);
    ScriptedRandom random;
    random.queue_repeat(0.0f, 200);
    control->step = 0;
    request_talk_chat_b(control.get());
    npc_request_data().requester = was;
    return std::string(reinterpret_cast<const char*>(mMsg_get_window()->insert_words[12]), 8);
}

// The villagers keep the name of the player who came to the town with them: the founder's arrival
// gives the founder's name to the new town's villagers, and a new player's arrival with the guide
// gives the new player's name to those that came since (a record still blank); a villager's chat
// names that player.
TEST(TrainCompanion, TheVillagersChatsNameThePlayerWhoCameToTheTownWithThem) {
    FixedClock clock;
    TrainRig r(kTrainFounderProfile);
    ASSERT_NE(r.tc, nullptr);
    set_game_now(rtc_at(2026, 5, 20, 10));
    make_town_player(0, "ANNA", 0xF001, true);
    uint8_t* first = common_data.save.villagers[0];
    uint8_t* later = common_data.save.villagers[1];
    npc_record_clear(first);
    npc_record_fill(first, 0xE005);
    npc_record_clear(later);
    ScriptedRandom random;
    random.queue_repeat(0.5f, 400);
    r.tc->answer_bits = 0;
    r.process(33);
    EXPECT_EQ(chat_word_12(first), "ANNA    ") << "a villager of the founding";

    // A villager moves in later: its record is cleared and filled again.
    npc_record_clear(later);
    npc_record_fill(later, 0xE00A);
    EXPECT_EQ(chat_word_12(later), "        ");
    PlayState* p = r.play();
    m_actor_delete(&p->actors, npc_base(&r.tc->npc), p);
    make_town_player(1, "BEN", 0xF002, true);
    Actor* guide =
        m_actor_spawn(&p->actors, p, kTrainGuideProfile, 100, 0, 130, 0, 0, 0, 1, 1, -1, kTrainGuideId, -1, 255, -1);
    ASSERT_NE(guide, nullptr);
    r.rig.world.frame();
    train_of(guide)->answer_bits = 0;
    train_set_process(train_of(guide), p, 28);
    EXPECT_EQ(chat_word_12(first), "ANNA    ") << "the founder's villager keeps the founder's name";
    EXPECT_EQ(chat_word_12(later), "BEN     ") << "the new player came to the town after it";
}

TEST(TrainCompanion, GuideRefusesANameAnotherPlayerHas) {
    TrainRig r(kTrainGuideProfile);
    ASSERT_NE(r.tc, nullptr);
    make_town_player(1, "ANNA", 0xF002);
    make_town_player(0, "BEN", 0xF001, true);
    r.process(8);
    r.step(0);
    EXPECT_EQ(mMsg_get_window()->next_message, 10954);
    EXPECT_EQ(r.tc->state.process, 10);
    make_town_player(0, "ANNA", 0xF001, true);
    r.process(8);
    r.step(0);
    EXPECT_EQ(mMsg_get_window()->next_message, 10978);
    EXPECT_EQ(r.tc->state.process, 9);
    EXPECT_EQ(r.tc->resume, 6);
    r.step(1);
    EXPECT_EQ(r.tc->state.process, 6); // back to the name window
}

// The guide's first talk names the nearest other player of the town: the closest record below the
// new player's, and only when there is none below, the closest above.
TEST(TrainCompanion, TheGuideNamesTheClosestOtherPlayerBelowElseAbove) {
    struct Case {
        int current;
        std::vector<int> others;
        const char* named;
    } cases[] = {
        {2, {0, 3}, "P0"},
        {2, {0, 1, 3}, "P1"},
        {1, {2, 3}, "P2"},
        {0, {3}, "P3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        TrainRig r(kTrainGuideProfile);
        ASSERT_NE(r.tc, nullptr);
        for (int p = 0; p < 4; p++) player_id_clear(::player_record(p));
        for (int p : c.others)
            make_town_player(p, ("P" + std::to_string(p)).c_str(), static_cast<uint16_t>(0xF001 + p));
        make_town_player(c.current, "NEW", 0xF00A, true);
        std::memset(mMsg_get_window()->insert_words[0], ' ', 16);
        r.process(2);
        r.rig.world.frame();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(mMsg_get_window()->insert_words[0]), 2), c.named);
    }
}

int32_t g_save_answer = 0, g_save_out = 0;

TEST(TrainTraveller, TripSaveAnswersByTheSaveLayersConvention) {
    struct Case {
        const char* name;
        int32_t answer, out;
        int process;
        int32_t message;
    };
    const Case cases[] = {{"saved", 0, 0, 3, 13748},
                          {"refused", 0, 2, 1, 13749},
                          {"failed save", 2, 0, 1, 13745},
                          {"card error", 22, 0, 1, 13744},
                          {"refused code", 7, 0, 1, 13749}};
    for (const Case& c : cases) {
        TrainRig r(kTrainTravellerProfile);
        ASSERT_NE(r.tc, nullptr);
        startup_card_calls.save_step = [](int32_t, int32_t, int32_t kind, int32_t* out) -> int32_t {
            *out = kind == 4 ? g_save_out : 9;
            return g_save_answer;
        };
        g_save_answer = c.answer;
        g_save_out = c.out;
        common_data.rt.after_start = 7;
        mMsg_get_window()->next_message = -1;
        r.process(2);
        r.step(0);
        EXPECT_EQ(r.tc->state.process, c.process) << c.name;
        EXPECT_EQ(mMsg_get_window()->next_message, c.message) << c.name;
        EXPECT_EQ(common_data.rt.after_start, c.process == 3 ? 1 : 7) << c.name;
        startup_card_calls = startup_card_program_calls();
    }
}

TEST(TrainTraveller, WithoutItsSlotItSkipsTheDesignAndTheDesignIsAskedForAgainWhileBlank) {
    TrainRig r(kTrainTravellerProfile);
    ASSERT_NE(r.tc, nullptr);
    EXPECT_EQ(r.tc->with_slot, 0);
    EXPECT_EQ(r.tc->state.process, 4);
    EXPECT_EQ(npc_base(&r.tc->npc)->world.angle.y, static_cast<int16_t>(0x8000));

    // The design: all 0xFF asks again (12826, back to 19); a drawn one thanks (12769-12771).
    make_town_player(0, "BEN", 0xF001, true);
    std::memset(train_design_record().design, 0xFF, sizeof train_design_record().design);
    std::memset(train_design_record().player, 0, 20);
    r.process(22);
    EXPECT_EQ(std::memcmp(train_design_record().player, player_current(), 20), 0);
    r.step(0);
    EXPECT_EQ(mMsg_get_window()->next_message, 12826);
    EXPECT_EQ(r.tc->state.process, 19);
    // The design editor draws into the saved event record, the one the traveller reads.
    (reinterpret_cast<uint8_t*>(&common_data.save) + kEventDesignOffset)[32 + 300] = 3;
    ScriptedRandom random;
    random.queue({0.7f});
    r.process(22);
    r.step(0);
    EXPECT_EQ(mMsg_get_window()->next_message, 12771);
    EXPECT_EQ(r.tc->state.process, 23);
}

// The design record the traveller makes (the player's identity remembered after the design is
// drawn) is dated then: its commenter comes while it is fewer than seven days old, and the scene
// start seven days on clears it, so the commenter stops although he was never spoken to ten times.
TEST(TrainTraveller, TheDesignRecordItMakesIsDatedAndClearedSevenDaysOn) {
    TrainRig r(kTrainTravellerProfile);
    ASSERT_NE(r.tc, nullptr);
    make_town_player(0, "BEN", 0xF001, true);
    event_records_clear_real(); // no record yet
    EXPECT_EQ(event_guest_present(), 0);
    set_game_now(rtc_at(2003, 5, 10, 15, 20, 0, 6));
    (reinterpret_cast<uint8_t*>(&common_data.save) + kEventDesignOffset)[32 + 300] = 3; // drawn
    r.process(22);
    const RtcDateTime& date = train_design_record().date;
    EXPECT_EQ(date.year, 2003);
    EXPECT_EQ(date.month, 5);
    EXPECT_EQ(date.day, 10);
    EXPECT_EQ(std::memcmp(train_design_record().player, player_current(), 20), 0);
    EXPECT_EQ(event_timer_running(), 1);
    struct Day {
        int day, hour;
        bool comes;
    };
    for (const Day d : {Day{11, 9, true}, Day{16, 23, true}, Day{17, 6, false}}) {
        set_game_now(rtc_at(2003, 5, d.day, d.hour));
        event_timer_expire(); // the scene start's expiry
        EXPECT_EQ(event_guest_present(), d.comes ? 1 : 0) << d.day;
        EXPECT_EQ(event_timer_running(), d.comes ? 1 : 0) << d.day;
        EXPECT_EQ(train_design_record().talk_count, 0) << d.day;
    }
}

TEST(TrainTraveller, APartnerIsMadeAfter3600Frames) {
    TrainRig r(kTrainTravellerProfile);
    ASSERT_NE(r.tc, nullptr);
    npc_service_table* t = service_table_pointers().npc;
    ASSERT_NE(t, nullptr);
    static PlayState* play;
    static std::vector<std::string> made;
    play = r.play();
    made.clear();
    const auto saved = t->make_npc;
    t->make_npc = [](PlayState* p, uint16_t name, int32_t record, int32_t argument, int32_t head, int32_t, int32_t,
                     int32_t, int32_t) -> int32_t {
        made.push_back(std::to_string(name) + "," + std::to_string(record) + "," + std::to_string(argument) + "," +
                       std::to_string(head));
        m_actor_spawn(&p->actors, p, kTrainFounderProfile, 100, 5, 130, 0, 0, 0, 1, 1, -1, kTrainPartnerId, -1, 255,
                      -1);
        return 1;
    };
    r.tc->partner_countdown = 3600.0f;
    for (int i = 0; i < 3599; i++) train_partner_step(r.tc, play, 1.0f);
    EXPECT_TRUE(made.empty());
    train_partner_step(r.tc, play, 1.0f);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], std::to_string(kTrainPartnerId) + ",-1,65535,0");
    ASSERT_NE(r.tc->partner, nullptr);
    EXPECT_EQ(r.tc->partner->name_id, kTrainPartnerId);
    EXPECT_EQ(r.tc->partner->parent, npc_base(&r.tc->npc));
    EXPECT_EQ(r.tc->toggle, 1);
    EXPECT_EQ(r.tc->partner_countdown, 10800.0f);
    // While the partner is there the countdown stands: no second partner, no flip.
    for (int i = 0; i < 10800; i++) train_partner_step(r.tc, play, 1.0f);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(r.tc->toggle, 1);
    EXPECT_EQ(r.tc->partner_countdown, 10800.0f);
    t->make_npc = saved;
}

// In the ride's late part the traveller's own step makes the passengers. A passenger still on
// its way when the wait is over holds the next one back, and the next still comes the other way:
// the first from (140, 350) (state 5), the next from the side at (100, 48) (state 0).
TEST(TrainTraveller, APassengerStillRidingHoldsTheNextBackAndTheyStillTakeTurns) {
    TrainRig r(kTrainTravellerProfile);
    ASSERT_NE(r.tc, nullptr);
    PlayState* play = r.play();
    r.process(19);
    r.tc->partner_countdown = 1.0f;
    r.rig.world.frame();
    ASSERT_EQ(r.tc->state.process, 19);
    Actor* first = r.tc->partner;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(train_passenger_of(first)->state, 5);
    EXPECT_EQ(r.tc->toggle, 1);
    EXPECT_EQ(r.tc->partner_countdown, 10800.0f);

    // The wait runs out while the first is still on its way: nothing changes.
    r.tc->partner_countdown = 1.0f;
    r.rig.world.frame();
    EXPECT_EQ(r.tc->partner, first);
    EXPECT_EQ(r.tc->toggle, 1);
    EXPECT_EQ(r.tc->partner_countdown, 1.0f);

    // Its going lets the next come at once, from the side.
    m_actor_delete_request(first);
    r.rig.world.frame();
    r.rig.world.frame();
    Actor* next = r.tc->partner;
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(next->name_id, kTrainPassengerId);
    EXPECT_EQ(train_passenger_of(next)->state, 0);
    EXPECT_EQ(next->world.pos.z, 48.0f);
    EXPECT_EQ(r.tc->toggle, 0);
    EXPECT_EQ(m_actor_find_name(&play->actors, kTrainPassengerId, kPartVillagers), next);
}

// The passengers it makes take turns: the first comes in at (140, 350) (argument 0, state 5), the
// next from the side at (100, 48) (argument 1, state 0); a passenger's going clears the traveller's
// pointer to it, so that the next one is made.
TEST(TrainTraveller, ItsPassengersTakeTurnsAndEachGoingLetsTheNextCome) {
    TrainRig r(kTrainTravellerProfile);
    ASSERT_NE(r.tc, nullptr);
    PlayState* play = r.play();
    struct Expected {
        int32_t state;
        float x, z;
    };
    const Expected turns[] = {{5, 140.0f, 350.0f}, {0, 100.0f, 48.0f}};
    for (const Expected& e : turns) {
        SCOPED_TRACE(e.state);
        r.tc->partner_countdown = 1.0f;
        train_partner_step(r.tc, play, 1.0f);
        Actor* passenger = r.tc->partner;
        ASSERT_NE(passenger, nullptr);
        ASSERT_EQ(passenger->name_id, kTrainPassengerId);
        EXPECT_EQ(train_passenger_of(passenger)->state, e.state);
        EXPECT_EQ(passenger->world.pos.x, e.x);
        EXPECT_EQ(passenger->world.pos.z, e.z);
        m_actor_delete_request(passenger);
        r.rig.world.frame();
        EXPECT_EQ(m_actor_find_name(&play->actors, kTrainPassengerId, kPartVillagers), nullptr);
        EXPECT_EQ(r.tc->partner, nullptr);
        EXPECT_EQ(npc_base(&r.tc->npc)->child, nullptr);
    }
}

TEST(TrainTraveller, ArrivalTalkByWhoThePlayerIs) {
    struct Case {
        const char* name;
        bool of_other_town, of_this_town;
        int32_t message;
    };
    const Case cases[] = {{"a player of the other town", true, false, 12916},
                          {"no player of this town", false, false, 12918},
                          {"a player of this town", false, true, 12917}};
    for (const Case& c : cases) {
        TrainRig r(kTrainTravellerProfile);
        ASSERT_NE(r.tc, nullptr);
        for (int p = 0; p < 4; p++) player_id_clear(::player_record(p));
        for (auto& id : common_data.rt.station_players) player_id_clear(id);
        static uint8_t visitor[0x2440];
        std::memset(visitor, 0, sizeof visitor);
        std::memcpy(visitor, "ZED     TOWN    ", 16);
        const uint16_t pid = 0xF009, tid = 0x3009;
        std::memcpy(visitor + 16, &pid, 2);
        std::memcpy(visitor + 18, &tid, 2);
        if (c.of_this_town) {
            make_town_player(1, "ZED", 0xF009, true);
        } else {
            make_town_player(1, "ANNA", 0xF002);
            common_data.rt.player_record = visitor;
            common_data.rt.player_no = 4;
        }
        if (c.of_other_town) std::memcpy(common_data.rt.station_players[2], visitor, 20);
        EXPECT_EQ(train_arrival_talk_message(), c.message) << c.name;
        common_data.rt.player_no = 0;
        common_data.rt.player_record = ::player_record(0);
    }
}

// The traveller's ride, frame by frame until its arrival, with the model's animations played once:
// a queued talk starts at once; the talk ends when the traveller waits for its end (processes 3, 7
// and 23); the message window waits at a continue point, with the board cell set where the
// traveller asks for it (1, 5 and 19), and shows suspended while the traveller hides it for the
// design editor (20); the trip save succeeds; the design is drawn while its editor is asked for.
struct Ride {
    std::vector<int> processes;  // each process entered, in order
    std::vector<int> animations; // the animation each of them started
    std::vector<int32_t> talks;  // the message of each talk started
    float z_at_talk = 0.0f;      // where the walk down the car ended
    float walk_speed = 0.0f;     // the fastest step of that walk (process 14)
    int frames = 0;
};

int32_t g_ride_save_kind = -1;

Ride ride(TrainRig& r, int limit) {
    Ride out;
    train_companion* tc = r.tc;
    Actor* a = npc_base(&tc->npc);
    FakeNeighbours& fakes = r.rig.fakes;
    startup_card_calls.save_step = [](int32_t, int32_t, int32_t kind, int32_t* result) -> int32_t {
        g_ride_save_kind = kind;
        *result = 0;
        return 0;
    };
    // The model's animations play once, so the poses the traveller waits out come to an end.
    for (NpcAnimation& animation : r.rig.world.animations) animation.mode = 0;
    out.processes.push_back(tc->state.process);
    out.animations.push_back(tc->npc.animation);
    for (; out.frames < limit && tc->state.process != 24; out.frames++) {
        if (fakes.demo_start != nullptr) {
            auto* start = fakes.demo_start;
            fakes.demo_start = nullptr;
            demo_record.talker_ready = 0;
            start(a, r.play());
            out.talks.push_back(r.rig.talk_message);
            fakes.demo_running_types = {8};
            if (out.talks.size() > 1) out.z_at_talk = a->world.pos.z;
        }
        const int p = tc->state.process;
        if (p == 3 || p == 7 || p == 23) fakes.demo_running_types = {99};
        r.rig.window_waits(1, 0);
        if (p == 1 || p == 5 || p == 19) demo_board_set(4, 9, 1);
        if (p == 20) mMsg_get_window()->state = kMsgSuspended;
        if (p == 21 && !g_calls.empty() && g_calls.back() == "menu(25,0)") train_design_record().design[100] = 0x21;
        r.rig.world.frame();
        if (tc->state.process == 14) out.walk_speed = std::max(out.walk_speed, a->speed);
        if (tc->state.process != out.processes.back()) {
            out.processes.push_back(tc->state.process);
            out.animations.push_back(tc->npc.animation);
        }
    }
    startup_card_calls = startup_card_program_calls();
    return out;
}

TEST(TrainTraveller, WithItsSlotItRidesThroughItsTalksAndTheDesignToTheArrival) {
    TrainRig r(kTrainTravellerProfile, true);
    ASSERT_NE(r.tc, nullptr);
    ASSERT_EQ(r.tc->with_slot, 1);
    make_town_player(0, "BEN", 0xF001, true);
    const Ride trip = ride(r, 3000);
    const std::vector<int> order = {0, 1, 2, 3, 8, 9, 12, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24};
    EXPECT_EQ(trip.processes, order);
    EXPECT_EQ(g_ride_save_kind, 4) << "the travel save";
    // The greeting, then, at the end of the walk down the car at z 290, the first meeting.
    EXPECT_EQ(trip.talks, (std::vector<int32_t>{13743, 13298}));
    EXPECT_EQ(trip.z_at_talk, 290.0f);
    EXPECT_FLOAT_EQ(trip.walk_speed, 1.5f);
    EXPECT_EQ(g_calls.back(), "menu(25,0)");
    // Thanks for the drawing (one of three).
    EXPECT_GE(mMsg_get_window()->next_message, 12769);
    EXPECT_LE(mMsg_get_window()->next_message, 12771);
    EXPECT_EQ(train_design_record().design[100], 0x21);
    EXPECT_EQ(common_data.rt.scene_entry_kind, 4);
    EXPECT_EQ(common_data.rt.arrival, 1);
    EXPECT_EQ(common_data.rt.entry_word, 23);
    // It walks up the car (process 8) and down it (14) with the walking animation, as the founder
    // walks; the founder's menu pose of its processes 4, 7 and 8 is not the traveller's.
    ASSERT_EQ(trip.animations.size(), trip.processes.size());
    for (size_t i = 0; i < trip.processes.size(); i++)
        if (trip.processes[i] == 8 || trip.processes[i] == 14)
            EXPECT_EQ(trip.animations[i], 1) << "process " << trip.processes[i];
}

// The traveller's first meeting and the bank's savings letters keep marks of their own in the
// player's record: a player who had the first savings letter still meets the traveller for the first
// time, and after that meeting the next savings letter comes without the first one again.
TEST(TrainTraveller, TheFirstMeetingAndTheSavingsLettersKeepTheirOwnMarks) {
    TrainRig r(kTrainTravellerProfile, true);
    ASSERT_NE(r.tc, nullptr);
    use_real_letters();
    empty_houses();
    house_reset_map();
    uint8_t* record = make_town_player(0, "BEN", 0xF001, true);
    ASSERT_EQ(house_assign(0, 0), 1);
    const uint8_t* box = house_mailbox(house_of_player(0));
    int32_t balance = 1'000'000;
    std::memcpy(record + kPlayerBankBalance, &balance, 4);
    mail_send_savings_letters();
    ASSERT_EQ(mail_count_used(box, kHouseMailboxLetters), 1);
    EXPECT_EQ(u16_at(box + kMailPresent), 0x1FB0);
    const Ride trip = ride(r, 3000);
    EXPECT_EQ(trip.talks, (std::vector<int32_t>{13743, 13298}));
    balance = 10'000'000;
    std::memcpy(record + kPlayerBankBalance, &balance, 4);
    mail_send_savings_letters();
    ASSERT_EQ(mail_count_used(box, kHouseMailboxLetters), 2);
    EXPECT_EQ(u16_at(box + kMailLetterBytes + kMailPresent), 0x1FAC);
}

TEST(TrainTraveller, WithoutItsSlotItRidesThroughItsTalksToTheArrival) {
    TrainRig r(kTrainTravellerProfile);
    ASSERT_NE(r.tc, nullptr);
    ASSERT_EQ(r.tc->with_slot, 0);
    const Ride trip = ride(r, 3000);
    const std::vector<int> order = {4, 5, 6, 7, 10, 11, 13, 14, 16, 17, 18, 23, 24};
    EXPECT_EQ(trip.processes, order);
    EXPECT_EQ(trip.talks, (std::vector<int32_t>{13743, train_arrival_talk_message()}));
    EXPECT_EQ(trip.z_at_talk, 290.0f);
    EXPECT_FLOAT_EQ(trip.walk_speed, 1.5f);
    EXPECT_EQ(common_data.rt.scene_entry_kind, 4);
    EXPECT_EQ(common_data.rt.arrival, 1);
}

} // namespace
