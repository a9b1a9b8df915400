// Chat B: the weighted pick, the introduction lines and the repeat rule of its opening, the topic
// columns of request-board row 9 (the house's look, friendship, the windows, the hum, the words,
// the lunar-calendar dates) and the birthday's sign.
#include "actor/control/ac_event_day.h"
#include "actor/control/ac_npc_request_control.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_event_local.h"
#include "game/m_house.h"
#include "game/m_lunar.h"
#include "game/m_mail.h"
#include "game/mail_letter.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_fields.h"
#include "game/m_shop.h"
#include "game/m_time.h"
#include "game/menu_runtime.h"
#include "game/native_fields.h"
#include "game/player_records.h"
#include "game/svc_menus.h"
#include "npc_request_rig.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;
using orv::request_test::RequestRig;
using orv::request_test::TestVillager;
using orv::request_test::villager;

constexpr uint32_t kIntroByte = 4231;

struct ChatRig {
    RequestRig rig;
    uint8_t* record = villager(rig, 0, 3, true);
    TestVillager v{record, 0, 0xE003};
    npc_request_control* c = rig.control.get();
    uint8_t* p = common_data.rt.player_record;
    ChatRig() {
        npc_neighbours.request_talk_chat_b = &request_talk_chat_b;
        npc_neighbours.player_house_look_kept = []() -> int32_t { return 0; };
        npc_request_data().requester = v.actor();
        request_chat_state_reset(&request_chat_b_state());
        set_game_now(RtcDateTime{0, 0, 10, 15, 3, 6, 2027});
        rig.random.queue_repeat(0.0f, 200);
        c->step = 0;
    }
    void topic(int column, int value) {
        c->step = 1;
        c->topic_column = static_cast<uint16_t>(column);
        c->topic_value = static_cast<uint16_t>(value);
        request_talk_chat_b(c);
    }
    std::map<int32_t, std::string>& words() { return rig.fakes.insert_words; }
    // The first word of insert word `slot`.
    std::string word(int slot) {
        const std::string w = words()[slot];
        return w.substr(0, w.find(' '));
    }
    // The names of the days (D1-D31) and the months (M1-M12).
    void name_days_and_months() {
        for (int d = 1; d <= 31; d++) rig.fakes.strings[1613 + d] = "D" + std::to_string(d);
        for (int m = 1; m <= 12; m++) rig.fakes.strings[1644 + m] = "M" + std::to_string(m);
    }
    // The goods' class words (W1373-W1376).
    void name_class_words() {
        for (int w : {1373, 1374, 1375, 1376}) rig.fakes.strings[w] = "W" + std::to_string(w);
    }
    // The villager has met the player, nobody is moving out and no preparation event is listed.
    void tell_of_the_day() {
        p[kIntroByte] = 0x80;
        *npc_save_at(kMovingOutIndexAt) = 255;
        event_state.prep_count = 0;
    }
    // The draws from the opening to the day's topics.
    void draw_the_days_topics() {
        rig.random.clear();
        rig.random.queue_repeat(0.5f, 60); // the swaps leave the weight tables as filled
        rig.random.queue({0.75f});         // 70/30: gossip or day
        rig.random.queue_repeat(0.5f, 60);
        rig.random.queue({0.5f}); // 40/60: the day's topics
    }
};

TEST(ChatB, WeightedPickFillsByWeightAndLeavesTheRestToOptionZero) {
    ScriptedRandom random;
    // Without swaps (every swap draws the same slot) the table is read as filled.
    const uint8_t weights[3] = {10, 20, 30};
    struct Case {
        float draw;
        int option;
    };
    for (const Case& k : {Case{0.05f, 0}, Case{0.15f, 1}, Case{0.35f, 2}, Case{0.65f, 0}, Case{0.99f, 0}}) {
        random.clear();
        random.queue_repeat(0.5f, 60); // 30 swaps of slot 50 with itself
        random.queue({k.draw});
        EXPECT_EQ(request_weighted_pick(weights, 3), k.option) << k.draw;
    }
    // A swap moves an option: slot 0 and slot 59 exchanged, so the first draw finds option 2.
    random.clear();
    random.queue({0.0f, 0.59f});
    random.queue_repeat(0.5f, 58);
    random.queue({0.0f});
    EXPECT_EQ(request_weighted_pick(weights, 3), 2);
}

TEST(ChatB, IntroductionLinesThenTheFlag) {
    ChatRig t;
    t.p[kIntroByte] = 0;
    shop_record()->featured[0] = 0x1234;
    t.rig.fakes.item_names[0x1234] = "FEATURED";
    for (int i = 0; i < 10; i++) {
        t.c->step = 0;
        request_talk_chat_b(t.c);
        EXPECT_EQ(t.c->message, 2113 + i + 10 * 3) << i;
        EXPECT_EQ(t.c->step, 1);
        EXPECT_EQ(t.c->wait_kind, 7);
    }
    EXPECT_EQ(t.p[kIntroByte], 0x80);
    EXPECT_EQ(field_text(t.rig.window.insert_words[10], 8), "FEATURED") << "the shop's featured item";
    // The eleventh chat uses the topics: mood 1 gives the plain line at draws of 0.
    t.record[kVrTalkState] = 1;
    t.c->step = 0;
    request_talk_chat_b(t.c);
    EXPECT_EQ(t.c->message, 9598 + 0);
    EXPECT_EQ(t.p[kIntroByte], 0x80);
}

TEST(ChatB, RepeatRule) {
    ScriptedRandom random;
    struct Case {
        int number;
        float draw;
        int result;
    };
    for (const Case& k : {Case{3985, 0.5f, 3984}, Case{3985, 0.6f, 3986}, Case{3858, 0.9f, 3859},
                          Case{5422, 0.9f, 5423}, Case{10745, 0.1f, 10737}, Case{1234, 0.5f, 1234}}) {
        random.clear();
        random.queue({k.draw});
        EXPECT_EQ(request_chat_b_repeat(k.number), k.result) << k.number << " " << k.draw;
    }
}

TEST(ChatB, SignOfTheBirthday) {
    struct Case {
        int month, day, sign;
    };
    for (const Case& k : {Case{12, 25, 0}, Case{1, 19, 0}, Case{1, 20, 1}, Case{2, 18, 1}, Case{2, 19, 2},
                          Case{12, 21, 11}, Case{12, 22, 0}, Case{6, 21, 5}, Case{6, 22, 6}})
        EXPECT_EQ(request_sign_index(k.month, k.day), k.sign) << k.month << "/" << k.day;
}

TEST(ChatB, HouseLookFriendshipAndWindows) {
    ChatRig t;
    uint8_t* house = house_record(house_of_player(0));
    ASSERT_NE(house, nullptr);
    t.topic(0, 5);
    EXPECT_EQ(house[kHouseLookCurrent], 4);
    EXPECT_EQ(house[kHouseLookKept], 4);
    EXPECT_EQ(t.c->wait_kind, 7);
    EXPECT_EQ(t.c->step, 1);
    npc_neighbours.player_house_look_kept = []() -> int32_t { return 1; };
    t.topic(0, 20); // outside 1-16 counts as 1
    EXPECT_EQ(house[kHouseLookCurrent], 0);
    EXPECT_EQ(house[kHouseLookKept], 4);
    // Friendship of the chat's memory: + v up to 100, - (v - 100) above; none without a memory.
    t.topic(5, 7);
    uint8_t* m = t.record + kVrMemories;
    m[kPmFriendship] = 120;
    request_chat_b_state().memory = m;
    t.topic(5, 20);
    EXPECT_EQ(m[kPmFriendship], 127);
    t.topic(5, 250);
    EXPECT_EQ(m[kPmFriendship], 0);
    // Windows: the letter (4), the birthday (8) and the phrase (1 with value 1) after a hide.
    t.topic(4, 1);
    EXPECT_EQ(t.c->step, 2);
    EXPECT_EQ(t.c->wait_kind, 1);
    request_talk_chat_b(t.c);
    EXPECT_EQ(t.rig.shell.play()->submenu.requested_kind, kSubmenuLetterView);
    EXPECT_EQ(t.c->step, 3);
    t.topic(8, 3);
    EXPECT_EQ(t.c->step, 6);
    request_talk_chat_b(t.c);
    EXPECT_EQ(t.rig.shell.play()->submenu.requested_kind, kSubmenuBirthday);
    t.topic(1, 1);
    EXPECT_EQ(t.c->step, 7);
    request_talk_chat_b(t.c);
    EXPECT_EQ(t.rig.shell.play()->submenu.requested_kind, kSubmenuNameEntry);
    EXPECT_EQ(t.rig.shell.play()->submenu.data, t.record + kVrCatchphrase);
    request_talk_chat_b(t.c); // back from the window
    EXPECT_EQ(t.c->step, 1);
    EXPECT_EQ(t.c->wait_kind, 7);
    // A column above 9 counts as 0; column 2 and 3 reach the trade.
    t.topic(12, 3);
    EXPECT_EQ(house[kHouseLookCurrent], 2);
    t.topic(2, 14);
    EXPECT_GE(request_chat_b_state().price, 3000);
}

// The letter the player sent the villager, as the post office hands it over, is the one the
// villager's letter window shows: its paper, present and texts, from the player to the villager.
TEST(ChatB, TheLetterWindowShowsTheLetterThePlayerSentTheVillager) {
    ChatRig t;
    use_real_letters();
    uint8_t sent[kMailLetterBytes];
    mail_build_own(sent, t.p);
    mail_set_person_npc(sent + kMailAddressee, t.record + kVrId);
    std::memset(sent + kMailHeader, ' ', kMailTextChars);
    std::memcpy(sent + kMailHeader, "Dear Rosa,", 10);
    std::memcpy(sent + kMailBody, "The apples here are ripe.", 25);
    std::memcpy(sent + kMailFooter, "From your friend", 16);
    sent[kMailPaper] = 7;
    set_u16(sent + kMailPresent, 0x2417);
    npc_letter_received(sent);
    const int32_t i = npc_find_player_memory(t.p, t.record + kVrMemories, kVillagerMemories);
    ASSERT_GE(i, 0);
    request_chat_b_state().memory = npc_memory(t.record, i); // the memory the letters topic chose
    t.topic(4, 1);
    request_talk_chat_b(t.c);
    ASSERT_EQ(t.rig.shell.play()->submenu.requested_kind, kSubmenuLetterView);
    const uint8_t* shown = static_cast<const uint8_t*>(t.rig.shell.play()->submenu.data);
    ASSERT_EQ(shown, t.c->letter);
    EXPECT_EQ(std::memcmp(shown + kMailHeader, sent + kMailHeader, kMailTextChars), 0);
    EXPECT_EQ(shown[kMailPaper], 7);
    EXPECT_EQ(u16_at(shown + kMailPresent), 0x2417);
    EXPECT_TRUE(player_id_equal(shown + kMailSender, t.p)) << "from the player";
}

// Topic 6: the villager hums the town tune of the chat's memory, unpacked by the menus' service.
TEST(ChatB, TheHumTopicUnpacksTheMemorysTuneThroughTheMenus) {
    ChatRig t;
    static const uint8_t* g_packed = nullptr;
    static int g_unpacks = 0;
    g_packed = nullptr;
    g_unpacks = 0;
    const MenuServices saved = menu_services();
    MenuServices table = saved;
    table.score_unpack_melody = [](uint8_t* notes, const uint8_t* packed) {
        g_packed = packed;
        ++g_unpacks;
        std::memset(notes, 0, 16);
    };
    install_menu_services(table);
    uint8_t* memory = npc_memory(t.record, 0);
    request_chat_b_state().memory = nullptr;
    t.topic(6, 1); // no memory: nothing to hum
    EXPECT_EQ(g_unpacks, 0);
    request_chat_b_state().memory = memory;
    t.topic(6, 1);
    EXPECT_EQ(g_unpacks, 1);
    EXPECT_EQ(g_packed, memory + kPmMelody);
    install_menu_services(saved);
}

TEST(ChatB, WordTopics) {
    ChatRig t;
    t.rig.fakes.strings = {{1697, "W0"}, {1698, "W1"}, {1657, "N0"}, {1658, "N1"}};
    t.topic(9, 1);
    message_window& w = t.rig.window;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w.item_words[0]), 2), "W0");
    EXPECT_EQ(t.c->chat_memory[0], 0);
    t.topic(9, 1); // never the previous pick
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w.item_words[0]), 2), "W1");
    EXPECT_EQ(t.c->chat_memory[0], 1);
    t.topic(9, 7); // outside 1-4 counts as 1
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w.item_words[0]), 2), "W0");
    // The birthday topic: month and day names and the sign.
    t.p[kPrBirthMonth] = 1;
    t.p[kPrBirthDay] = 20;
    t.rig.fakes.strings = {{1182, "SIGN1"}, {1645, "JAN"}, {1633, "D20"}};
    t.topic(9, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w.item_words[2]), 5), "SIGN1");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w.item_words[3]), 3), "JAN");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w.item_words[4]), 3), "D20");
}

// Column 7: the harvest moon, the 13th of the 9th month and today's lunar date, against the
// calendar's own conversion; a leap month is the literal word.
TEST(ChatB, LunarDates) {
    ChatRig t;
    t.name_days_and_months();
    struct Case {
        uint16_t year;
        uint8_t month, day;
    };
    bool leap_seen = false;
    for (const Case& k : {Case{2027, 6, 15}, Case{2023, 4, 1}, Case{2023, 4, 25}, Case{2025, 8, 10}}) {
        set_game_now(RtcDateTime{0, 0, 10, k.day, 0, k.month, k.year});
        t.words().clear();
        t.topic(7, 1);
        PackedDate today{k.year, k.month, k.day};
        LunarDate l{};
        ASSERT_EQ(lunar_from_gregorian(&l, &today), 1);
        const std::string day = t.words()[16];
        EXPECT_EQ(day.substr(0, day.find(' ')), "D" + std::to_string(l.day)) << k.year << "/" << int(k.month);
        if (l.month == 13) {
            leap_seen = true;
            EXPECT_EQ(t.words()[15], "leap month");
        } else {
            const std::string month = t.words()[15];
            EXPECT_EQ(month.substr(0, month.find(' ')), "M" + std::to_string(l.month));
        }
        PackedDate feast{};
        const LunarDate harvest{k.year, 8, 15};
        ASSERT_EQ(lunar_to_gregorian(&feast, &harvest), 1);
        const std::string m11 = t.words()[11], d12 = t.words()[12];
        EXPECT_EQ(m11.substr(0, m11.find(' ')), "M" + std::to_string(feast.month));
        EXPECT_EQ(d12.substr(0, d12.find(' ')), "D" + std::to_string(feast.day));
    }
    EXPECT_TRUE(leap_seen); // 2023 has a leap second month, 2025 a leap sixth month
}

// The gossip-or-day topic of a villager that is not the day's villager tells one of today's
// preparation events: line 2 x kind + 0-1 of its table, the next Sunday's or Saturday's day for
// some kinds and the two lunar feasts' dates; kind 1 and 5 and no event leave the gossip.
TEST(ChatB, TodaysEventTopic) {
    struct Case {
        int kind;
        RtcDateTime now;
        int message;
        int sunday, saturday; // insert 14 and 15 (0: not set)
    };
    const Case cases[] = {
        {7, RtcDateTime{0, 0, 10, 15, 3, 6, 2027}, 10246 + 14 + 1, 0, 0},
        {9, RtcDateTime{0, 0, 10, 15, 3, 6, 2027}, 10246 + 18 + 1, 19, 0},
        {22, RtcDateTime{0, 0, 10, 20, 0, 6, 2027}, 10246 + 44 + 1, 20, 0}, // a Sunday is its own next
        {21, RtcDateTime{0, 0, 10, 29, 2, 6, 2027}, 10246 + 42 + 1, 4, 0},  // over the month's end
        {13, RtcDateTime{0, 0, 10, 15, 3, 6, 2027}, 10246 + 26 + 1, 0, 18},
        {1, RtcDateTime{0, 0, 10, 15, 3, 6, 2027}, 8212 + 2, 0, 0},
        {5, RtcDateTime{0, 0, 10, 15, 3, 6, 2027}, 8212 + 2, 0, 0},
        {-1, RtcDateTime{0, 0, 10, 15, 3, 6, 2027}, 8212 + 3, 0, 0}, // no event: the gossip takes 0.75
    };
    for (const Case& k : cases) {
        ChatRig t;
        t.name_days_and_months();
        set_game_now(k.now);
        t.tell_of_the_day();
        if (k.kind >= 0) {
            event_state.prep_on[0] = 3;
            event_state.prep_on[1] = k.kind;
            event_state.prep_count = 2;
        }
        t.draw_the_days_topics();
        t.rig.random.queue({0.75f}); // 50/50: today's event first (no scheduled event to fall back on)
        t.rig.random.queue({0.75f}); // the second event of the list
        t.rig.random.queue({0.5f});  // the second line of the event, or gossip line 2
        t.c->step = 0;
        request_talk_chat_b(t.c);
        EXPECT_EQ(t.c->message, k.message) << k.kind;
        EXPECT_EQ(t.word(14), k.sunday ? "D" + std::to_string(k.sunday) : "") << k.kind;
        EXPECT_EQ(t.word(15), k.saturday ? "D" + std::to_string(k.saturday) : "") << k.kind;
        if (k.message > 10000) {
            const LunarDate harvest{k.now.year, 8, 15}, ninth{k.now.year, 9, 13};
            PackedDate a{}, b{};
            ASSERT_EQ(lunar_to_gregorian(&a, &harvest), 1);
            ASSERT_EQ(lunar_to_gregorian(&b, &ninth), 1);
            EXPECT_EQ(t.word(16), "M" + std::to_string(a.month));
            EXPECT_EQ(t.word(17), "D" + std::to_string(a.day));
            EXPECT_EQ(t.word(18), "M" + std::to_string(b.month));
            EXPECT_EQ(t.word(19), "D" + std::to_string(b.day));
        }
    }
}

// The scheduled-event topic tells the town's special day from its notice: while its date is ahead,
// on the day itself for kinds other than 0, and for the shop's event day (kind 0) until the event
// ends when its goods hold a furniture, clothing, sub-class 6 or 7 item, whose class word goes into
// insert 11; inserts 12 and 13 take the day's month and day. Otherwise today's events (none here)
// and then the gossip are told (the opening's own insert words stay).
TEST(ChatB, ScheduledEventTopic) {
    constexpr int kBase = 8476; // villager kind 3
    constexpr int kGossipLine2 = 8212 + 2;
    const RtcDateTime now{0, 0, 10, 15, 3, 6, 2027};
    struct Case {
        uint32_t kind;
        RtcDateTime date, end;
        uint16_t goods[5];
        int message;
        const char* word; // insert 11 of a told shop event day
    };
    const Case cases[] = {
        // Ahead: told whatever the kind, with the day's month and day.
        {2, {0, 0, 18, 20, 0, 6, 2027}, {}, {}, kBase + 6 + 1, ""},
        {5, {0, 0, 21, 1, 0, 1, 2028}, {}, {}, kBase + 15 + 1, ""},
        // Later today is still ahead; earlier today is told as today's; yesterday is not.
        {3, {0, 0, 21, 15, 0, 6, 2027}, {}, {}, kBase + 9 + 1, ""},
        {1, {0, 0, 6, 15, 0, 6, 2027}, {}, {}, kBase + 3 + 1, ""},
        {1, {0, 0, 6, 14, 0, 6, 2027}, {}, {}, kGossipLine2, ""},
        // The shop's event day: over but not ended, the first goods with a class word name it.
        {0, {0, 0, 0, 14, 0, 6, 2027}, {0, 0, 18, 15, 0, 6, 2027}, {0x2D01, 0x1234, 0x2410}, kBase + 1, "W1373"},
        {0, {0, 0, 0, 14, 0, 6, 2027}, {0, 0, 18, 15, 0, 6, 2027}, {0x2D01, 0x2410, 0x1234}, kBase + 1, "W1376"},
        {0, {0, 0, 0, 20, 0, 6, 2027}, {}, {0x2605}, kBase + 1, "W1374"},
        {0, {0, 0, 0, 20, 0, 6, 2027}, {}, {0, 0, 0, 0, 0x2701}, kBase + 1, "W1375"},
        {0, {0, 0, 0, 20, 0, 6, 2027}, {}, {0x2500, 0x2D01, 0x4000}, kGossipLine2, ""},        // no class word
        {0, {0, 0, 0, 14, 0, 6, 2027}, {0, 0, 9, 15, 0, 6, 2027}, {0x1234}, kGossipLine2, ""}, // ended at 9:00
        // No special day (kind -1).
        {0xFFFFFFFF, {0, 0, 18, 20, 0, 6, 2027}, {}, {}, kGossipLine2, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.kind << " " << int(k.date.day) << " " << k.goods[0]);
        ChatRig t;
        t.name_days_and_months();
        t.name_class_words();
        set_game_now(now);
        t.tell_of_the_day();
        EventNoticeRecord& notice = event_notice_record();
        std::memcpy(&notice, &k.date, sizeof k.date);
        notice.kind = k.kind;
        EventShopDayTail day{};
        day.end = k.end;
        std::memcpy(day.goods, k.goods, sizeof day.goods);
        std::memcpy(event_notice_tail(), &day, sizeof day);
        t.draw_the_days_topics();
        t.rig.random.queue({0.25f}); // 50/50: the scheduled event first
        t.rig.random.queue({0.5f});  // its second line, or gossip line 2
        t.c->step = 0;
        request_talk_chat_b(t.c);
        EXPECT_EQ(t.c->message, k.message);
        if (k.message != kGossipLine2) {
            if (k.kind == 0) EXPECT_EQ(t.word(11), k.word);
            EXPECT_EQ(t.word(12), "M" + std::to_string(k.date.month));
            EXPECT_EQ(t.word(13), "D" + std::to_string(k.date.day));
        }
        std::memset(&notice, 0, sizeof notice);
    }
}

// The special day a villager tells of is the one the event manager prepared when the calendar
// chose the next visit: the travelling sale (visitor 75, notice kind 2) or the shop's event day
// (visitor 78, kind 0, whose goods of list 0 on the 20th are furniture, class word 1373), with
// the day's month and day.
TEST(ChatB, TheVillagersTellOfTheSpecialDayTheManagerPrepared) {
    constexpr int kBase = 8476; // villager kind 3
    const struct {
        uint8_t visitor;
        int message;
        const char* word;
    } cases[] = {{75, kBase + 3 * 2 + 1, ""}, {78, kBase + 3 * 0 + 1, "W1373"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.visitor));
        GoodsFixture goods;
        for (int type = 0; type < 3; type++) goods.list(0, type, {0x1100});
        ChatRig t;
        t.name_days_and_months();
        t.name_class_words();
        set_game_now(RtcDateTime{0, 0, 10, 15, 3, 6, 2027});
        t.tell_of_the_day();
        // The calendar's visit on 20 June; the manager prepares its day.
        EventSaveArea& calendar = event_save_area();
        calendar.visitor = k.visitor;
        calendar.dates[4] = 6 << 8 | 20;
        calendar.dates[7] = 12;
        event_special_day_prepare();
        t.draw_the_days_topics();
        t.rig.random.queue({0.25f}); // 50/50: the scheduled event first
        t.rig.random.queue({0.5f});  // its second line
        t.c->step = 0;
        request_talk_chat_b(t.c);
        EXPECT_EQ(t.c->message, k.message);
        if (k.word[0] != '\0') EXPECT_EQ(t.word(11), k.word);
        EXPECT_EQ(t.word(12), "M6");
        EXPECT_EQ(t.word(13), "D20");
        calendar = EventSaveArea{};
        std::memset(common_data.save.control_events, 0, sizeof common_data.save.control_events);
    }
}

// Column 1 chooses the day's villager again, never the previous one; when none can be chosen
// the previous one stays.
TEST(ChatB, DaysVillagerChosenAgain) {
    ChatRig t;
    for (int slot = 1; slot < 6; slot++) villager(t.rig, slot, 10 + slot, true);
    uint8_t& day = *npc_save_at(kMovingOutIndexAt);
    for (float draw : {0.0f, 0.3f, 0.99f}) {
        day = 0;
        t.rig.random.clear();
        t.rig.random.queue({draw});
        t.topic(1, 2);
        EXPECT_NE(day, 0) << draw;
        EXPECT_LT(day, 6) << draw;
        EXPECT_EQ(t.c->step, 1);
        EXPECT_EQ(t.c->wait_kind, 7);
    }
    day = 2;
    t.rig.random.clear();
    t.rig.random.queue({0.0f});
    t.topic(1, 2);
    EXPECT_EQ(day, 0); // the first of the others
    // Five villagers are too few to choose from.
    npc_villager_count() = 5;
    day = 3;
    t.topic(1, 2);
    EXPECT_EQ(day, 3);
}

// The program's own flag: bit 9 of the current player's flags word keeps the house's look byte
// while set; the houses' daily update clears it.
TEST(ChatB, HouseLookKeptByThePlayersFlag) {
    ChatRig t;
    npc_neighbours.player_house_look_kept = npc_neighbours_program_table().player_house_look_kept;
    uint8_t* house = house_record(house_of_player(0));
    ASSERT_NE(house, nullptr);
    house[kHouseLookCurrent] = 2;
    house[kHouseLookKept] = 2;
    set_u32(t.p + kPrWord2348, 0x201);
    t.topic(0, 7);
    EXPECT_EQ(house[kHouseLookCurrent], 6);
    EXPECT_EQ(house[kHouseLookKept], 2);
    houses_daily_update();
    EXPECT_EQ(u32_at(t.p + kPrWord2348), 0x1u);
    t.topic(0, 9);
    EXPECT_EQ(house[kHouseLookCurrent], 8);
    EXPECT_EQ(house[kHouseLookKept], 8);
}

} // namespace

namespace {

// Another player's memory with a letter in memory slot 6 of the chat's villager.
uint8_t* letter_memory(ChatRig& t) {
    uint8_t* m = t.record + kVrMemories + 6 * kPlayerMemoryBytes;
    std::memset(m, 0, kPlayerMemoryBytes);
    std::memcpy(m + kPmPerson, "BERTRAM FARAWAY ", 16);
    m[kPmPerson + 16] = 0x12;
    m[kPmPerson + 17] = 0x34;
    m[kPmPerson + 18] = 0x30;
    m[kPmPerson + 19] = 0x02;
    std::memcpy(m + kPmTownName, "MEETTOWN", 8);
    m[kPmFlags] = kPmLetterReceived;
    m[kPmLetterStatus] = 0;
    m[kPmLetterMonth] = 4;
    m[kPmLetterDay] = 9;
    return m;
}

// "Letters seen" names the remembered player, the town of the memory and the player's own town
// (insert words 14, 15 and 16).
TEST(ChatB, LettersSeenNamesTheLettersPlayerAndBothTowns) {
    ChatRig t;
    t.p[kIntroByte] = 0x80;
    letter_memory(t);
    t.rig.random.clear();
    t.rig.random.queue_repeat(0.5f, 60);
    t.rig.random.queue({0.0f}); // the mixed topic
    t.rig.random.queue_repeat(0.5f, 60);
    t.rig.random.queue({0.0f});                   // letters seen
    t.rig.random.queue({0.0f, 0.0f});             // picker 0, the first memory with a letter
    EXPECT_EQ(request_chat_b_opening(t.c), 7263); // letters-seen base of kind 3, picker 0
    EXPECT_EQ(t.words()[14], "MEETTOWN");
    EXPECT_EQ(t.words()[15], "BERTRAM ");
    EXPECT_EQ(t.words()[16], "FARAWAY");
}

// The weather lines are five per weather kind: a town player gets lines 1-4 of the current
// weather's five and never the first line of the next weather's; a visitor gets lines 0-3.
TEST(ChatB, TheWeatherLineStaysInsideItsWeathersFive) {
    struct Case {
        int player_no;
        float draw;
        int message;
    } cases[] = {
        {0, 0.0f, 8362 + 5 + 1},
        {0, 0.99f, 8362 + 5 + 4},
        {4, 0.0f, 8362 + 5 + 0},
        {4, 0.99f, 8362 + 5 + 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.player_no << " " << k.draw);
        ChatRig t;
        t.p[kIntroByte] = 0x80;
        common_data.rt.player_no = static_cast<uint8_t>(k.player_no);
        common_data.rt.weather_kind = 1; // rain: the second block of five
        t.rig.random.clear();
        t.rig.random.queue_repeat(0.5f, 60);
        t.rig.random.queue({0.0f}); // the mixed topic
        t.rig.random.queue_repeat(0.5f, 60);
        t.rig.random.queue({0.2f}); // the small-talk group
        t.rig.random.queue_repeat(0.5f, 60);
        t.rig.random.queue({0.7f});   // the weather line
        t.rig.random.queue({k.draw}); // the line within the weather's five
        EXPECT_EQ(request_chat_b_opening(t.c), k.message);
        common_data.rt.player_no = 0;
    }
}

} // namespace
