// The post office clerk: greeting and after-business lines by menu flags (and one higher for the
// second clerk), the loan's words, the loan window's three outcomes, the letter check's five
// results with the refused letter back in its storage slot, and the deliver-now flag left by a
// talk that saw many letters.
#include "actor/special/ac_post_clerk.h"
#include "game/common_block.h"
#include "game/m_bank_window.h"
#include "game/m_demo.h"
#include "game/m_house.h"
#include "game/m_loan_window.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_player_sound.h"
#include "game/m_post_office.h"
#include "game/menu_runtime.h"
#include "game/mail_letter.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "support/game/game_harness.h"
#include "support/game/menu_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace orv::game_test;

struct PostClerkRig : ShopFloorRig {
    post_clerk_actor* clerk = nullptr;
    Actor* a = nullptr;

    PostClerkRig() {
        install_post_actors();
        for (int n : {2261, 2262, 2263, 2264, 2277, 2278, 7123, 7124})
            msgs.messages[n] = "line " + std::to_string(n) + kMsgEnd;
        msgs.install();
        post_office_reset();
        post_office_delivery_forced = 0;
        demo_board_clear();
    }
    ~PostClerkRig() {
        post_office_delivery_forced = 0;
        demo_board_clear();
    }
    bool make(uint16_t name_id = kPostClerkId) {
        PlayState* p = world.play();
        a = m_actor_spawn(&p->actors, p, kPostClerkProfile, 160.0f, 0.0f, 140.0f, 0, 0, 0, 1, 1, -1, name_id, -1, 255,
                          -1);
        if (a == nullptr || a->move == nullptr) return false;
        world.frame();
        clerk = post_clerk_of(a);
        return clerk->set_talk_proc != nullptr;
    }
    uint8_t* record() { return common_data.rt.player_record; }
    void loan(int32_t value) { std::memcpy(record() + kPrLoan, &value, 4); }
    std::string word(int slot) {
        const uint8_t* text = mMsg_get_window()->insert_words[slot];
        std::string w(reinterpret_cast<const char*>(text), 16);
        while (!w.empty() && w.back() == ' ') w.pop_back();
        return w;
    }
    // A letter to house h's owner (player h) in the submenu's letter buffer.
    void letter_to_player(int player) {
        uint8_t* l = world.play()->submenu.menu_letter;
        std::memset(l, 0, kMailLetterBytes);
        player_id_copy(l + kMailAddressee, ::player_record(player));
        l[kMailAddresseeKind] = kMailKindPlayer;
        l[kMailStatus] = kMailStatusWritten;
    }
    void fill_mailbox(int house, int n) {
        for (int i = 0; i < n; i++) house_mailbox(house)[i * kMailLetterBytes + kMailStatus] = 0;
    }
};

TEST(PostClerk, GreetingAndAfterBusinessByMenuFlagsAndClerk) {
    PostClerkRig rig;
    ASSERT_TRUE(rig.make());
    EXPECT_EQ(rig.clerk->message_offset, 0);
    EXPECT_FLOAT_EQ(rig.a->talk_range, 85.0f);
    // Flags 0 (nothing owed, no offer): greeting 12755; owing: 2225 (bit 1).
    post_clerk_greeting(rig.a, rig.world.play());
    EXPECT_EQ(rig.talk_message, 12755);
    rig.loan(98000);
    post_clerk_greeting(rig.a, rig.world.play());
    EXPECT_EQ(rig.talk_message, 2225);
    EXPECT_EQ(rig.word(1), "");
    EXPECT_EQ(rig.word(2), "  98000");
    // Bit 2 with the house offer: 2257.
    rig.loan(0);
    rig.clerk->house_offer = 1;
    post_clerk_greeting(rig.a, rig.world.play());
    EXPECT_EQ(rig.talk_message, 2257);
    EXPECT_EQ(kPostClerkAfterBusiness[4], 2271);
}

// While the clerk hands a letter back (talk process 7) his talk animation is 44; the reminder
// after it (process 8) gives the framework's own back.
TEST(PostClerk, TalkAnimationWhileHandingALetterBack) {
    PostClerkRig rig;
    ASSERT_TRUE(rig.make());
    npc_service_table* t = service_table_pointers().npc;
    t->set_animation(rig.a, 21, 0);
    const int32_t own = rig.clerk->npc.animation;
    ASSERT_NE(own, 44);
    post_clerk_set_talk_proc(rig.clerk, rig.world.play(), 7);
    t->set_animation(rig.a, 21, 0);
    EXPECT_EQ(rig.clerk->npc.animation, 44);
    post_clerk_set_talk_proc(rig.clerk, rig.world.play(), 8);
    t->set_animation(rig.a, 21, 0);
    EXPECT_EQ(rig.clerk->npc.animation, own);
}

TEST(PostClerk, SecondClerkSaysEveryNumberOneHigher) {
    PostClerkRig rig;
    ASSERT_TRUE(rig.make(0xD004));
    EXPECT_EQ(rig.clerk->message_offset, 1);
    post_clerk_greeting(rig.a, rig.world.play());
    EXPECT_EQ(rig.talk_message, 12756);
    // The awaited numbers too: process 16 waits for 7123 + 1.
    post_clerk_set_talk_proc(rig.clerk, rig.world.play(), 16);
    EXPECT_EQ(rig.clerk->awaited, 7123);
    rig.window_waits(7123);
    rig.clerk->talk_proc(rig.a, rig.world.play());
    EXPECT_EQ(rig.clerk->talk_process, 16);
    rig.window_waits(7124);
    rig.clerk->talk_proc(rig.a, rig.world.play());
    EXPECT_EQ(rig.clerk->talk_process, 15);
    // The loan line as well.
    rig.loan(100);
    rig.clerk->loan_at_window = 100;
    rig.window_waits(1);
    post_clerk_loan_line(rig.clerk);
    EXPECT_EQ(mMsg_current_message_no(mMsg_get_window()), 2278);
}

TEST(PostClerk, LoanWordsSplitTheMillions) {
    struct Case {
        int32_t loan;
        const char* word1;
        const char* word2;
    } cases[] = {
        {1234567, "1,", " 234567"}, {999999, "", " 999999"}, {98000, "", "  98000"}, {12000005, "12,", " 000005"}};
    for (const Case& c : cases) {
        char w1[16], w2[8];
        post_clerk_loan_words(c.loan, w1, w2);
        EXPECT_STREQ(w1, c.word1) << c.loan;
        EXPECT_STREQ(w2, c.word2) << c.loan;
    }
}

// Paying off the whole loan marks the special door exit (kind 2) that the player reads when it
// next comes out of a door: the music pose with song 74; the player's event flag stays clear, so
// the door out of the post office is not refused.
TEST(PostClerk, LoanWindowOutcomes) {
    PostClerkRig rig;
    ASSERT_TRUE(rig.make());
    struct Case {
        int32_t before, after;
        int32_t line, next;
        uint8_t special_state;
    } cases[] = {{50000, 50000, 2277, 14, 0}, {50000, 0, 2263, 3, 2}, {50000, 20000, 2261, 3, 0}};
    for (const Case& c : cases) {
        common_data.rt.player.player_special_state = 0;
        common_data.rt.player.player_event_flag = 0;
        rig.loan(c.before);
        rig.clerk->loan_at_window = c.before;
        rig.window_waits(1);
        rig.loan(c.after);
        EXPECT_EQ(post_clerk_loan_line(rig.clerk), c.next) << c.after;
        EXPECT_EQ(mMsg_current_message_no(mMsg_get_window()), c.line) << c.after;
        EXPECT_EQ(rig.clerk->next_process, 15);
        EXPECT_EQ(common_data.rt.player.player_special_state, c.special_state) << c.after;
        EXPECT_EQ(player_lib_event_flag(), 0) << c.after;
        EXPECT_EQ(m_player_request_event_refusal(16), 0) << "the door in " << c.after;
        if (c.special_state != 0) EXPECT_EQ(m_player_exit_song(), 74);
    }
    common_data.rt.player.player_special_state = 0;
}

// The savings path: the clerk opens the bank window, and once it is closed he tells the savings
// the window left in the player's record, 11 wide: 950,000 with 50,000 paid in from the wallet
// is 1,000,000.
TEST(PostClerk, AfterTheBankWindowHeTellsTheSavingsItLeft) {
    PostClerkRig rig;
    ASSERT_TRUE(rig.make());
    PlayState* play = rig.world.play();
    uint8_t* me = rig.record();
    const int32_t savings = 950'000, wallet = 60'000;
    std::memcpy(me + kPlayerBankBalance, &savings, 4);
    std::memcpy(me + kPrWallet, &wallet, 4);
    post_clerk_set_talk_proc(rig.clerk, play, 26);
    mBK_window w{};
    mBK_init_record(&w, me);
    mBK_main_input(&w, kMenuRight); // the ten-thousands
    for (int i = 0; i < 5; i++) mBK_main_input(&w, kMenuUp);
    mBK_apply_record(&w, me);
    play->submenu.menu_open = 0;
    rig.clerk->talk_proc(rig.a, play);
    EXPECT_EQ(mMsg_get_window()->next_message, 11746);
    EXPECT_EQ(rig.word(3), "    1000000");
    EXPECT_EQ(rig.clerk->next_process, 28);
}

// The loan path through the real loan window: the clerk opens it and keeps the loan he saw; what
// the window takes off is what he answers: 20,000 of 50,000 leaves 30,000 owed (his line 2261 with
// the loan in his words), all 50,000 pays it off (2263, and the player leaves with the music pose).
TEST(PostClerk, TheLoanWindowsPaymentIsWhatHeAnswers) {
    const struct {
        int32_t paid;
        int32_t line, next;
        const char* owed;
        uint8_t special_state;
    } cases[] = {{20'000, 2261, 3, "  30000", 0}, {50'000, 2263, 3, nullptr, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paid);
        PostClerkRig rig;
        ASSERT_TRUE(rig.make());
        PlayState* play = rig.world.play();
        common_data.rt.player.player_special_state = 0;
        rig.loan(50'000);
        const int32_t wallet = 99'999;
        std::memcpy(rig.record() + kPrWallet, &wallet, 4);
        post_clerk_set_talk_proc(rig.clerk, play, 13);
        EXPECT_EQ(rig.clerk->loan_at_window, 50'000);
        loan_window_pay(c.paid);
        play->submenu.menu_open = 0;
        rig.window_waits(1); // the talk's window, hidden while the loan window was open
        rig.clerk->talk_proc(rig.a, play);
        EXPECT_EQ(mMsg_current_message_no(mMsg_get_window()), c.line);
        EXPECT_EQ(rig.clerk->talk_process, c.next);
        if (c.owed != nullptr) EXPECT_EQ(rig.word(2), c.owed);
        EXPECT_EQ(common_data.rt.player.player_special_state, c.special_state);
    }
    common_data.rt.player.player_special_state = 0;
}

TEST(PostClerk, LetterCheckResults) {
    PostClerkRig rig;
    ASSERT_TRUE(rig.make());
    town_with_players(2, true);
    common_data.rt.player_record = ::player_record(0);
    post_office_reset();
    PlayState* play = rig.world.play();
    uint8_t* storage = rig.record() + kPrLetters;
    play->submenu.handover_list[0].slot = 3;

    // No letter.
    mail_clear(play->submenu.menu_letter);
    EXPECT_EQ(post_clerk_check_letter(rig.clerk, play), 0);

    // Accepted: stored at the post office, the buffer cleared.
    rig.letter_to_player(1);
    EXPECT_EQ(post_clerk_check_letter(rig.clerk, play), 1);
    EXPECT_EQ(post_office_count(), 1);
    EXPECT_EQ(rig.clerk->next_process, 5);
    EXPECT_EQ(play->submenu.menu_letter[kMailStatus], kMailStatusEmpty);

    // No such addressee: a player of no house here.
    rig.letter_to_player(1);
    play->submenu.menu_letter[kMailAddressee + kPersonPlayerId] ^= 0x55;
    EXPECT_EQ(post_clerk_check_letter(rig.clerk, play), 2);
    EXPECT_EQ(rig.clerk->returned_reason, 1);
    EXPECT_NE(storage[3 * kMailLetterBytes + kMailStatus], kMailStatusEmpty) << "handed back into slot 3";

    // Mailbox full.
    mail_clear(storage + 3 * kMailLetterBytes);
    rig.fill_mailbox(1, 10);
    rig.letter_to_player(1);
    EXPECT_EQ(post_clerk_check_letter(rig.clerk, play), 3);
    EXPECT_EQ(rig.clerk->returned_reason, 2);
    EXPECT_NE(storage[3 * kMailLetterBytes + kMailStatus], kMailStatusEmpty);

    // Nine in the mailbox and one waiting at the post office: too many.
    house_mailbox(1)[9 * kMailLetterBytes + kMailStatus] = kMailStatusEmpty;
    rig.letter_to_player(1);
    EXPECT_EQ(post_clerk_check_letter(rig.clerk, play), 4);
    EXPECT_EQ(rig.clerk->returned_reason, 3);
}

TEST(PostClerk, MenuAnswersShiftWithoutTheSecondOption) {
    struct Case {
        int32_t loan;
        uint8_t offer;
        int32_t answer;
        int32_t process;
    } cases[] = {
        {0, 0, 0, 21},   {0, 0, 1, 17},   {0, 0, 2, 1},   // flags 0: no loan or savings option
        {500, 0, 1, 11}, {500, 0, 2, 17}, {500, 0, 3, 1}, // owing: the loan path
        {0, 1, 1, 24},   {0, 1, 2, 17},                   // the house offer: the savings path
    };
    for (const Case& c : cases) {
        PostClerkRig rig;
        ASSERT_TRUE(rig.make());
        rig.loan(c.loan);
        rig.clerk->house_offer = c.offer;
        post_clerk_set_talk_proc(rig.clerk, rig.world.play(), 0);
        rig.window_waits(1, c.answer);
        rig.clerk->talk_proc(rig.a, rig.world.play());
        EXPECT_EQ(rig.clerk->talk_process, 0) << "waits for the mark";
        demo_board_set(4, 9, 1);
        rig.clerk->talk_proc(rig.a, rig.world.play());
        EXPECT_EQ(rig.clerk->talk_process, c.process) << c.loan << " " << int(c.offer) << " " << c.answer;
        EXPECT_EQ(demo_board_get(4, 9), 0);
    }
}

TEST(PostClerk, ManyLettersMakeThePostOfficeDeliverNow) {
    for (int held : {4, 5}) {
        PostClerkRig rig;
        ASSERT_TRUE(rig.make());
        town_with_players(2, true);
        common_data.rt.player_record = ::player_record(0);
        post_office_reset();
        for (int i = 0; i < held; i++) {
            rig.letter_to_player(1);
            ASSERT_TRUE(post_office_store(rig.world.play()->submenu.menu_letter, 0));
        }
        // Sending a letter is the first answer: with more than 4 held the talk ends at once.
        post_clerk_set_talk_proc(rig.clerk, rig.world.play(), 0);
        rig.window_waits(1, 0);
        demo_board_set(4, 9, 1);
        rig.clerk->talk_proc(rig.a, rig.world.play());
        EXPECT_EQ(rig.clerk->talk_process, held > 4 ? 1 : 21);
        EXPECT_EQ(rig.clerk->many_letters, held > 4 ? 1 : 0);
        m_actor_delete_request(rig.a);
        rig.world.frame();
        EXPECT_EQ(post_office_delivery_forced, held > 4 ? 1 : 0) << held;
    }
}

} // namespace
