// Villager memories and letters: choosing a memory, friendship, letters received and scored,
// replies on the next day, clothing presents, the farewell, best-friend and friendship letters,
// and a player's letter travelling to a villager and back.
#include "actor/npc/npc_actor.h"
#include "actor/special/ac_startup_host.h"
#include "support/game/game_harness.h"

#include "game/native_fields.h"

#include "game/common_block.h"
#include "game/m_errand.h"
#include "game/m_house.h"
#include "game/m_mail.h"
#include "game/m_npc_memory.h"
#include "game/module_entry_points.h"
#include "game/m_npc_record.h"
#include "game/m_post_office.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// A good body (score 119) and a bad one (-120).
const char* kGood = "I am the best. See you. The day is fine and we are here.";
const char* kBad = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";

class NpcMemories : public ::testing::Test {
protected:
    void SetUp() override {
        letter_town(2);
        now(10);
        place(0, 10); // kind 5
        place(1, 2);  // kind 0
    }
    void now(int day) { set_game_now(rtc_at(2003, 4, day, 9)); }
    uint8_t* villager(int slot) { return common_data.save.villagers[slot]; }
    void place(int slot, int n) { npc_record_fill(villager(slot), static_cast<uint16_t>(0xE000 + n)); }
    bool memory_empty_at(int slot, int i) { return player_id_is_empty(npc_memory(villager(slot), i) + kPmPerson) != 0; }
    uint8_t* memory_of(int slot, const uint8_t* person) {
        return npc_memory(villager(slot),
                          npc_find_player_memory(person, villager(slot) + kVrMemories, kVillagerMemories));
    }
    // A letter of a player to a villager.
    std::vector<uint8_t> letter_to(int slot, const uint8_t* from, const char* body, uint16_t present = 0) {
        std::vector<uint8_t> l(kMailLetterBytes);
        mail_build_own(l.data(), from);
        mail_set_person_npc(l.data() + kMailAddressee, villager(slot) + kVrId);
        std::memset(l.data() + kMailBody, ' ', 192);
        std::memcpy(l.data() + kMailBody, body, std::strlen(body));
        set_u16(l.data() + kMailPresent, present);
        return l;
    }
    // A person of another town.
    std::vector<uint8_t> outsider(const char* name, uint16_t id) {
        std::vector<uint8_t> p(20, ' ');
        std::memcpy(p.data(), name, std::strlen(name));
        std::memcpy(p.data() + 8, "Faraway ", 8);
        set_u16(p.data() + 16, id);
        set_u16(p.data() + 18, 0x3009);
        return p;
    }
    // Vee of another town plays as the visitor (player 4), no reply pending, and sends the villager
    // in the slot a good letter; gives the visitor's record.
    uint8_t* visitor_sends_good_letter(int slot) {
        auto visitor = outsider("Vee", 0xF200);
        uint8_t* v = player_visitor_record();
        std::memcpy(v, visitor.data(), 20);
        npc_memory_ref_clear(v + kPlayerPendingReply);
        common_data.rt.player_record = v;
        common_data.rt.player_no = 4;
        auto l = letter_to(slot, v, kGood);
        npc_letter_received(l.data());
        return v;
    }

    FakeNeighbours fakes;
    ScriptedRandom random{7};
};

TEST_F(NpcMemories, EighthPlayerReplacesTheOutsiderWithoutALetterAndLowestFriendship) {
    uint8_t* r = villager(0);
    // Memories 0 and 1: the two town players; 2-6: outsiders.
    npc_memory_start(r, 0, ::player_record(0));
    npc_memory_start(r, 1, ::player_record(1));
    struct {
        int friendship, letter;
    } outsiders[5] = {{3, 1}, {9, 0}, {2, 1}, {5, 0}, {5, 0}};
    for (int i = 0; i < 5; i++) {
        auto p = outsider("Out", static_cast<uint16_t>(0xF100 + i));
        npc_memory_start(r, 2 + i, p.data());
        uint8_t* m = npc_memory(r, 2 + i);
        m[kPmFriendship] = static_cast<uint8_t>(outsiders[i].friendship);
        m[kPmFlags] = outsiders[i].letter ? kPmLetterReceived : 0;
        // Memory 6 was met earlier than memory 5.
        std::memset(m + kPmMetDate, 0, 8);
        set_u16(m + kPmMetDate + 6, i == 4 ? 2001 : 2002);
    }
    EXPECT_EQ(npc_memory_count(r), 7);
    EXPECT_EQ(npc_memory_count_letters(r), 2);
    // A visitor talks: of the outsiders without a letter (9, 5, 5) the lowest friendship, then the
    // oldest meeting: memory 6.
    auto visitor = outsider("Vee", 0xF200);
    uint8_t* visitor_record = player_visitor_record();
    std::memcpy(visitor_record, visitor.data(), 20);
    common_data.rt.player_record = visitor_record;
    common_data.rt.player_no = 4;
    EXPECT_EQ(npc_meet_player(r), 6);
    const uint8_t* m = npc_memory(r, 6);
    EXPECT_EQ(std::memcmp(m, visitor.data(), 20), 0);
    EXPECT_EQ(m[kPmFriendship], 1);
    EXPECT_EQ(u16_at(m + kPmMetDate + 6), 2003);
    EXPECT_EQ(field_text(m + kPmTownName, 8), "Harbour ");
    EXPECT_EQ(u16_at(m + kPmTownId), 0x3005);
    // Met again: the same memory.
    EXPECT_EQ(npc_meet_player(r), 6);
    // With only town players left, the one that is no longer a player is replaced.
    for (int i = 2; i < 7; i++) npc_memory_start(r, i, ::player_record(i % 2));
    std::memset(::player_record(1), ' ', 16);
    set_u16(::player_record(1) + 16, 0xFFFF);
    set_u16(::player_record(1) + 18, 0xFFFF);
    EXPECT_EQ(npc_memory_choose_slot(r), 1);
}

TEST_F(NpcMemories, FriendshipByLetterQualityAndPresent) {
    struct {
        const char* body;
        uint16_t present;
        int start, expected;
    } cases[] = {
        {kGood, 0x2401, 10, 16},                // good with a present: +6
        {kBad, 0, 10, 8},                       // bad without a present: 6 - 5 - 3
        {kBad, 0x1000, 10, 11},                 // bad with a present: 6 - 5
        {"I am the best. See you.", 0, 10, 13}, // 85, neither: not bad; no present -3
        {"Hello there my friend", 0, 10, 8},    // 12: bad
        {kGood, 0x2401, 125, 127},
        {kBad, 0, 1, 0},
    };
    for (const auto& c : cases) {
        npc_memory_clear(villager(0) + kVrMemories, kVillagerMemories);
        npc_memory_start(villager(0), 0, ::player_record(0));
        npc_memory(villager(0), 0)[kPmFriendship] = static_cast<uint8_t>(c.start);
        auto l = letter_to(0, ::player_record(0), c.body, c.present);
        npc_letter_received(l.data());
        uint8_t* m = npc_memory(villager(0), 0);
        EXPECT_EQ(m[kPmFriendship], c.expected) << c.body;
        EXPECT_TRUE(m[kPmFlags] & kPmLetterReceived);
        EXPECT_EQ(field_text(m + kPmLetterBody, 10), std::string(c.body, 10));
    }
    uint8_t* m = npc_memory(villager(0), 0);
    npc_friendship_add(m, 300);
    EXPECT_EQ(m[kPmFriendship], 127);
    npc_friendship_add(m, -300);
    EXPECT_EQ(m[kPmFriendship], 0);
}

TEST_F(NpcMemories, LetterScoreSetsTheReplyOrThePendingRecord) {
    auto l = letter_to(0, ::player_record(0), kGood);
    npc_letter_received(l.data());
    uint8_t* m = memory_of(0, ::player_record(0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[kPmFriendship], 3); // a new memory from 0: +6 - 3
    EXPECT_EQ(m[kPmFlags] & (kPmLetterGood | kPmReplyDue), kPmLetterGood | kPmReplyDue);
    EXPECT_EQ(u16_at(m + kPmLetterYear), 2003);
    EXPECT_EQ(m[kPmLetterMonth], 4);
    EXPECT_EQ(m[kPmLetterDay], 10);

    // A visitor's good letter goes to its pending reply record: kind 5 x 2 + good.
    uint8_t* v = visitor_sends_good_letter(0);
    const uint8_t* pending = v + kPlayerPendingReply;
    EXPECT_EQ(u16_at(pending), 2003);
    EXPECT_EQ(pending[2], 4);
    EXPECT_EQ(pending[3], 10);
    EXPECT_EQ(field_text(pending + 12, 8), "Harbour ");
    EXPECT_EQ(pending[20], 11);
    const uint8_t* vm = memory_of(0, v);
    EXPECT_EQ(vm[kPmFlags] & kPmReplyDue, 0);
}

TEST_F(NpcMemories, ReplyComesTheNextDayAndAFullPostOfficeStopsTheRound) {
    for (int slot : {0, 1}) {
        auto l = letter_to(slot, ::player_record(0), kBad);
        npc_letter_received(l.data());
    }
    npc_send_replies(); // the arrival day: nothing
    EXPECT_EQ(post_office_count(), 0);
    now(11);
    post_office_record()->other_letter_count = 4;
    for (int i = 0; i < 4; i++) post_office_record()->general_store[i][kMailStatus] = 0;
    npc_send_replies(); // one slot left: the first reply, then the round stops
    EXPECT_EQ(memory_of(0, ::player_record(0))[kPmFlags] & kPmReplyDue, 0);
    EXPECT_EQ(memory_of(1, ::player_record(0))[kPmFlags] & kPmReplyDue, kPmReplyDue);
    const uint8_t* reply = post_office_record()->general_store[4];
    EXPECT_EQ(reply[kMailStatus], 0);
    EXPECT_EQ(std::memcmp(reply + kMailAddressee, ::player_record(0), 20), 0);
    EXPECT_EQ(reply[kMailSenderKind], 1);
    EXPECT_EQ(reply[kMailSender + kPersonVillagerNumber], 10);
}

TEST_F(NpcMemories, ClothingPresentNeedsFriendshipAbove30) {
    for (int friendship : {30, 31}) {
        place(0, 10);
        npc_memory_start(villager(0), 0, ::player_record(0));
        npc_memory(villager(0), 0)[kPmFriendship] = static_cast<uint8_t>(friendship);
        const uint16_t clothing = u16_at(villager(0) + kVrClothing);
        auto l = letter_to(0, ::player_record(0), kGood, 0x2417);
        npc_letter_received(l.data());
        npc_wear_presents();
        const uint8_t* m = npc_memory(villager(0), 0);
        if (friendship == 30) {
            EXPECT_EQ(u16_at(villager(0) + kVrClothing), clothing);
            EXPECT_EQ(npc_present_giver(villager(0)), -1);
        } else {
            EXPECT_EQ(u16_at(villager(0) + kVrClothing), 0x2417);
            EXPECT_EQ(u16_at(villager(0) + kVrPresentClothing), 0x2417);
            EXPECT_EQ(m[kPmFlags] & (kPmPresentWaiting | kPmPresentWorn), kPmPresentWorn);
            EXPECT_EQ(npc_present_giver(villager(0)), 0);
        }
        // The actor form reads the record its villager actor is bound to; no record: none.
        npc_actor actor{};
        actor.head.actor.part = kPartVillagers;
        actor.town_record = villager(0);
        EXPECT_EQ(npc_has_present_giver(npc_base(&actor)), friendship == 31);
        actor.town_record = nullptr;
        EXPECT_FALSE(npc_has_present_giver(npc_base(&actor)));
    }
    // Not clothing: nothing waits.
    npc_clothing_present(villager(0), 0, 0x2301);
    EXPECT_EQ(npc_memory(villager(0), 0)[kPmFlags] & kPmPresentWaiting, 0);
}

// A villager wearing a player's clothing present forgets who gave it once that player is deleted:
// the player who next takes the freed memory is not thanked for a present never given.
TEST_F(NpcMemories, ADeletedPlayersPresentIsNotCreditedToTheNextPlayer) {
    npc_memory_start(villager(0), 0, ::player_record(1));
    npc_memory(villager(0), 0)[kPmFriendship] = 40;
    auto l = letter_to(0, ::player_record(1), kGood, 0x2417);
    npc_letter_received(l.data());
    npc_wear_presents();
    ASSERT_EQ(npc_present_giver(villager(0)), 0);
    startup_delete_player(1);
    EXPECT_TRUE(memory_empty_at(0, 0)) << "the deleted player forgotten";
    common_data.rt.player_no = 0;
    common_data.rt.player_record = ::player_record(0);
    const int32_t met = npc_meet_player(villager(0));
    ASSERT_EQ(met, 0) << "the freed memory taken";
    EXPECT_EQ(npc_present_giver(villager(0)), -1);
    EXPECT_EQ(npc_memory(villager(0), 0)[kPmFlags] & kPmPresentWorn, 0);
    EXPECT_EQ(u16_at(villager(0) + kVrClothing), 0x2417) << "the present still worn";
}

TEST_F(NpcMemories, SpamAndQuality) {
    struct {
        std::string body;
        int spam, count, quality;
    } cases[] = {
        {"aaaa", 1, 4, 0},
        {"aa a a", 1, 4, 0}, // spaces do not break the run
        {"aaab", 0, 4, 0},   // fewer than five characters
        {"!!!!!!!! ok", 0, 10, 2},
        {"!!!!!!!!! ok", 1, 11, 0},
        {"11111111", 0, 8, 2},
        {"I am the best.", 0, 11, 1},
        {"qz qz qz qzzzz", 1, 11, 0},
        {"qz qz qz", 0, 6, 2},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b(192, ' ');
        std::memcpy(b.data(), c.body.data(), c.body.size());
        int32_t count = -1;
        EXPECT_EQ(npc_letter_text_spam(b.data(), &count), c.spam) << c.body;
        EXPECT_EQ(count, c.count) << c.body;
        EXPECT_EQ(npc_letter_text_quality(b.data()), c.quality) << c.body;
    }
}

TEST_F(NpcMemories, WaitingErrandTakesTheLetterAndEventFlagKeepsFriendship) {
    uint8_t* own = villager(0) + kVrErrand;
    quest_clear(own);
    errand_set_fields(own, kErrandOwn, 6, 0, 2);
    auto l = letter_to(0, ::player_record(0), kGood, 0x2401);
    npc_letter_received(l.data());
    const uint8_t* m = memory_of(0, ::player_record(0));
    EXPECT_EQ(std::memcmp(own + kOwnPlayer, ::player_record(0), 20), 0);
    EXPECT_EQ(errand_step(own), 1);
    EXPECT_EQ(m[kPmFlags] & kPmReplyDue, 0);
    EXPECT_EQ(m[kPmFriendship], 6);
    // While the player's event flag of group 0 is set, friendship stays and the reply stays due.
    fakes.event_flag_a = 1;
    auto again = letter_to(0, ::player_record(0), kGood, 0x2401);
    npc_letter_received(again.data());
    EXPECT_EQ(m[kPmFriendship], 6);
    EXPECT_EQ(m[kPmFlags] & kPmReplyDue, kPmReplyDue);
}

// A visitor's letter is scored into the visitor's own record; once that record is the player's
// at home, the day start answers it in the name of the villager and its town.
TEST_F(NpcMemories, AVisitorsLetterIsAnsweredWhenThePlayerIsHome) {
    uint8_t* v = visitor_sends_good_letter(0);
    uint8_t name[8];
    npc_name_of(name, villager(0) + kVrId);
    // The player is back in its own town the next day, its record carried home.
    player_record_copy(::player_record(0), v);
    std::memcpy(common_data.save.town.name, "Faraway ", 8);
    common_data.save.town.town_id = 0x3009;
    house_set_owner(house_record(house_of_player(0)), 0);
    common_data.rt.player_record = ::player_record(0);
    common_data.rt.player_no = 0;
    now(11);
    npc_send_replies();
    ASSERT_EQ(post_office_count(), 1);
    const uint8_t* reply = post_office_record()->general_store[0];
    EXPECT_EQ(reply[kMailSenderKind], 1);
    EXPECT_EQ(std::memcmp(reply + kMailSender, name, 8), 0);
    EXPECT_EQ(field_text(reply + kMailSender + 8, 8), "Harbour ");
    EXPECT_EQ(field_text(reply + kMailAddressee, 8), "Vee     ");
    EXPECT_EQ(::player_record(0)[kPlayerPendingReply + kPendingKindGood], 254);
}

TEST_F(NpcMemories, PendingReplyIsAnsweredInThePlayersOwnTown) {
    uint8_t* pending = ::player_record(0) + kPlayerPendingReply;
    set_u16(pending, 2003);
    pending[2] = 4;
    pending[3] = 9;
    std::memcpy(pending + 4, "Farvill ", 8);
    std::memcpy(pending + 12, "Faraway ", 8);
    pending[20] = 5 * 2 + 0; // kind 5, bad
    npc_send_replies();
    ASSERT_EQ(post_office_count(), 1);
    const uint8_t* reply = post_office_record()->general_store[0];
    EXPECT_EQ(field_text(reply + kMailSender, 8), "Farvill ");
    EXPECT_EQ(field_text(reply + kMailSender + 8, 8), "Faraway ");
    EXPECT_EQ(reply[kMailSenderKind], 1);
    EXPECT_EQ(u16_at(reply + kMailPresent), 0);
    EXPECT_EQ(pending[20], 254);
    EXPECT_EQ(u16_at(pending), 0xFFFF);
    EXPECT_EQ(field_text(pending + 4, 16), std::string(16, ' '));
    npc_send_replies(); // nothing more
    EXPECT_EQ(post_office_count(), 1);
}

TEST_F(NpcMemories, AddingThePlayerOnceAndTheMetThreshold) {
    const uint8_t* player = player_current();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(npc_met_count(player), 0);
    npc_memory_add_player(villager(0) + kVrId);
    npc_memory_add_player(villager(0) + kVrId); // already known: no second memory
    EXPECT_NE(memory_of(0, player), nullptr);
    EXPECT_EQ(npc_met_count(player), 1);
    // An id of no town villager changes nothing.
    uint8_t stranger[2];
    set_u16(stranger, 0xE0FF);
    npc_memory_add_player(stranger);
    EXPECT_EQ(npc_met_count(player), 1);
    common_data.rt.met_threshold = 2;
    EXPECT_FALSE(npc_met_enough(player));
    npc_memory_add_player(villager(1) + kVrId);
    EXPECT_TRUE(npc_met_enough(player));
    common_data.rt.met_threshold = 0;
}

TEST_F(NpcMemories, MemoryClearKeepsTheReservedFlagBits) {
    uint8_t* m = npc_memory(villager(0), 2);
    m[kPmFlags] = 0xFF;
    m[kPmFriendship] = 50;
    npc_memory_clear(m, 1);
    EXPECT_EQ(m[kPmFlags], 0xE0);
    EXPECT_EQ(m[kPmFriendship], 0);
    // The island form zeroes the kept word and furniture mask instead of a town name.
    std::memset(m + kPmIslandWord, 0x77, 12);
    npc_island_memory_clear(m, 1);
    EXPECT_EQ(std::vector<uint8_t>(m + kPmIslandWord, m + kPmIslandZeroEnd), std::vector<uint8_t>(12, 0));
}

TEST_F(NpcMemories, RandomOtherVillager) {
    std::vector<uint8_t> names(kVillagerNumbers * 8, ' ');
    std::memcpy(names.data() + 10 * 8, "Tenny", 5);
    std::memcpy(names.data() + 2 * 8, "Twofer", 6);
    fakes.data_resources[31] = names;
    place(5, 40);
    // Of villagers 10, 2 and 40 (slots 0, 1, 5), the one at floor(r x 3).
    random.queue({0.5f});
    uint8_t name[8];
    npc_random_name(name);
    EXPECT_EQ(field_text(name, 8), "Twofer  ");
    // Listed ids are left out: of 2 and 40 the first.
    random.queue({0.1f});
    EXPECT_EQ(npc_pick_random_other(villager(0) + kVrId, 1), villager(1));
    std::vector<uint8_t> ids(15 * kVillagerIdBytes);
    EXPECT_EQ(npc_pick_random_other(ids.data(), 15), nullptr);
}

class NpcLetters : public NpcMemories {
protected:
    void SetUp() override {
        NpcMemories::SetUp();
        // Template n's body reads "T" and its number.
        for (int n : {96, 97, 98, 111, 112, 113, 215, 235, 238, 541, 542}) archives.body[n] = "T" + std::to_string(n);
        archives.install(fakes);
    }
    std::string mailbox_bodies(int player) {
        std::string out;
        const uint8_t* box = house_mailbox(house_of_player(player));
        for (int i = 0; i < 10; i++) {
            const uint8_t* l = box + i * kMailLetterBytes;
            if (l[kMailStatus] == 255) continue;
            const std::string body = field_text(l + kMailBody, 8);
            out += body.substr(0, body.find('\xCD')) + ";";
        }
        return out;
    }
    LetterArchives archives;
};

TEST_F(NpcLetters, FarewellBestFriendAndGiftLetters) {
    // Villager 10 (kind 5): template 5 x 3 + floor(0.4 x 3) + 526 = 542.
    random.queue({0.4f});
    EXPECT_EQ(npc_farewell_letter(villager(0), 0), 1);
    EXPECT_EQ(mailbox_bodies(0), "T542;");
    const uint8_t* l = house_mailbox(house_of_player(0));
    EXPECT_EQ(l[kMailSenderKind], 1);
    EXPECT_EQ(u16_at(l + kMailPresent), 0);
    // Best friend: villager 2 (kind 0) holds player 0 closest; template 0 x 3 + 1 + 234.
    npc_memory_start(villager(1), 3, ::player_record(0));
    npc_memory(villager(1), 3)[kPmFriendship] = 40;
    npc_memory_start(villager(1), 4, ::player_record(1));
    npc_memory(villager(1), 4)[kPmFriendship] = 20;
    random.queue({0.0f, 0.5f});
    EXPECT_EQ(npc_best_friend_letters(0), 1);
    EXPECT_EQ(mailbox_bodies(0), "T542;T235;");
    EXPECT_EQ(u16_at(::player_record(0) + kPlayerBestFriendVillager), 0xE002);
    EXPECT_EQ(u16_at(::player_record(0) + kPlayerBestFriendYear), 2003);
    EXPECT_EQ(npc_best_friend_letters(0), 0); // already came this year
    EXPECT_EQ(npc_best_friend_letters(1), 0); // villager 2's closest is player 0
    // Gift letter: only into the mailbox.
    EXPECT_EQ(npc_gift_letter(villager(0), 1), 1);
    const uint8_t* g = house_mailbox(house_of_player(1));
    EXPECT_EQ(u16_at(g + kMailPresent), 0x1DAC);
    EXPECT_EQ(g[kMailPaper], 22);
    EXPECT_EQ(g[kMailFlags], 1);
    EXPECT_EQ(field_text(g + kMailBody, 4), "T215");
}

TEST_F(NpcLetters, FriendLettersByLevel) {
    // Player 0 a girl, player 1 a boy. Villager 10 (kind 5, group 1) writes to boys (sex 0);
    // villager 2 (kind 0, group 1) too.
    ::player_record(0)[kPlayerSex] = 1;
    ::player_record(1)[kPlayerSex] = 0;
    npc_memory_start(villager(0), 0, ::player_record(1));
    npc_memory(villager(0), 0)[kPmFriendship] = 90; // best friend and best boy: level 0
    npc_memory_start(villager(1), 0, ::player_record(0));
    npc_memory(villager(1), 0)[kPmFriendship] = 100; // best friend is a girl
    npc_memory_start(villager(1), 1, ::player_record(1));
    npc_memory(villager(1), 1)[kPmFriendship] = 50; // best boy below 80: level 2
    EXPECT_EQ(npc_friend_letters(), 2);
    // Level 0 of kind 5: 0 + 15 + 96; level 2 of kind 0: 2 + 0 + 96.
    EXPECT_EQ(mailbox_bodies(1), "T111;T98;");
    EXPECT_EQ(mailbox_bodies(0), "");
}

// A player's letter goes to the post office, reaches the villager, is scored, and the reply is at
// the post office the next day.
TEST_F(NpcLetters, PlayerLetterToAVillagerAndItsReply) {
    auto l = letter_to(1, ::player_record(0), kGood);
    l[kMailStatus] = 0;
    ASSERT_TRUE(post_office_store(l.data(), 0));
    const uint8_t* m = memory_of(1, ::player_record(0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[kPmFlags] & (kPmLetterReceived | kPmLetterGood | kPmReplyDue),
              kPmLetterReceived | kPmLetterGood | kPmReplyDue);
    const int before = post_office_count();
    now(11);
    npc_send_replies();
    EXPECT_EQ(post_office_count(), before + 1);
    EXPECT_EQ(memory_of(1, ::player_record(0))[kPmFlags] & kPmReplyDue, 0);
    bool found = false;
    for (const auto& slot : post_office_record()->general_store) {
        if (slot[kMailStatus] == 255 || slot[kMailAddresseeKind] != 0) continue;
        found = std::memcmp(slot + kMailAddressee, ::player_record(0), 20) == 0 && slot[kMailSenderKind] == 1 &&
                slot[kMailSender + kPersonVillagerNumber] == 2;
    }
    EXPECT_TRUE(found);
}

} // namespace
