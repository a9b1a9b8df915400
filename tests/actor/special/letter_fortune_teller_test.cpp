// The letter fortune teller: the offer by free letter slots and money (wallet and bags), the four
// readings and the fortune states they set, the fee, the item and the letter written into the
// first empty slot from its template and words, the greeting by the player's place before him,
// no offer while he is busy, and the turn back after a talk.
#include "actor/special/ac_letter_fortune_teller.h"
#include "game/m_demo.h"
#include "game/m_letter_template.h"
#include "game/m_message.h"
#include "game/mail_letter.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// A pocket item the offer counts as money: in the cases below one of these with an empty wallet is
// enough for the fee of 50.
constexpr uint16_t kHundredBag = 0x2103;

// Puts the teller on the shop floor. The profile is installed before the spawn that asks for it,
// and `teller` stays null when the spawn fails, so each test asserts it before use.
struct TellerRig {
    ShopFloorRig rig;
    ScriptedRandom random;
    Actor* actor = nullptr;
    letter_teller* teller = nullptr;
    TellerRig() {
        install_letter_teller();
        PlayState* p = rig.world.play();
        actor = m_actor_spawn(&p->actors, p, kLetterTellerProfile, 300, 0, 300, 0, 0, 0, 1, 1, -1, kLetterTellerId, -1,
                              255, -1);
        rig.world.frames(2);
        teller = actor != nullptr ? letter_teller_of(actor) : nullptr;
        // The talk steps wait for a signal on this board, so it must start empty or a reading
        // could go on too early.
        demo_board_clear();
    }
    uint8_t* letter(int i) { return player_current() + kPrLetters + i * kMailLetterBytes; }
    // Clears all ten slots before marking the first `used` of them, so no letter from an earlier
    // fill stays behind.
    void fill_letters(int used) {
        for (int i = 0; i < 10; i++) {
            mail_clear(letter(i));
            // The comma keeps both writes under the `if`: a used slot gets status 1 and the
            // current player as addressee.
            if (i < used) letter(i)[kMailStatus] = 1, mail_set_person(letter(i) + kMailAddressee, player_current());
        }
    }
    // Empties every pocket, then puts `item` in the first one; 0 leaves them all empty.
    void pockets(uint16_t item) {
        for (int i = 0; i < kPockets; i++) player_pocket_set(player_current(), i, 0, 0);
        if (item != 0) player_pocket_set(player_current(), 0, item, 0);
    }
};

TEST(LetterTeller, OfferByLetterSlotsAndMoney) {
    struct Case {
        int used_letters;
        int32_t wallet;
        uint16_t pocket;
        int32_t answer;
        int32_t process;
        int32_t next; // -1: left as it was
    };
    // Both limits are tried on each side: 50 is enough and 49 leads to 6414, nine letters leave a
    // free slot and ten lead to 6415. Answer 1 ends the talk whatever the money.
    const Case cases[] = {
        {0, 50, 0, 0, 2, -1},   {9, 1000, 0, 0, 2, -1},        {10, 1000, 0, 0, 0, 6415},
        {0, 49, 0, 0, 0, 6414}, {0, 0, kHundredBag, 0, 2, -1}, {10, 0, kHundredBag, 0, 0, 6415},
        {0, 1000, 0, 1, 0, -1},
    };
    for (const Case& c : cases) {
        TellerRig t;
        ASSERT_NE(t.teller, nullptr);
        t.fill_letters(c.used_letters);
        t.pockets(c.pocket);
        set_current_wallet(c.wallet);
        // Queued before the answer because an accepted offer enters process 2, and entering it
        // draws the reading.
        t.random.queue({0.3f});
        letter_teller_set_process(t.teller, 1);
        t.rig.window_waits(6413, c.answer);
        // A marker value: cases with `next` -1 expect to find this 1 untouched.
        mMsg_set_next_message(t.rig.msgs.window(), 1);
        t.teller->talk_proc(t.teller, t.rig.world.play());
        EXPECT_EQ(t.teller->process, c.process) << c.used_letters << " " << c.wallet << " " << c.answer;
        EXPECT_EQ(t.rig.msgs.window()->next_message, c.next == -1 ? 1 : c.next) << c.used_letters;
        EXPECT_EQ(current_wallet(), c.wallet) << "nothing is paid at the offer";
    }
}

TEST(LetterTeller, ReadingsSetTheFortuneAndTakeTheFee) {
    struct Case {
        float r;
        int32_t result;
        uint8_t fortune;
        int32_t reading;
    };
    // The draw is split into four equal parts: 0.25 * 4 gives result 1 exactly at the border, and
    // 0.99 * 4 = 3.96 still gives 3. The reading is 6417 plus the result, but the stored fortune
    // is not the result itself: results 0 to 3 store 0, 3, 4 and 5.
    const Case cases[] = {{0.0f, 0, 0, 6417}, {0.25f, 1, 3, 6418}, {0.5f, 2, 4, 6419}, {0.99f, 3, 5, 6420}};
    for (const Case& c : cases) {
        TellerRig t;
        ASSERT_NE(t.teller, nullptr);
        set_current_wallet(120);
        // No case expects 2, so even a stored fortune of 0 shows as a change.
        player_current()[kPrFortune] = 2;
        t.random.queue({c.r});
        letter_teller_set_process(t.teller, 2);
        EXPECT_EQ(t.teller->result, c.result);
        // The reading waits for the board's signal.
        t.rig.window_waits(6416);
        t.teller->talk_proc(t.teller, t.rig.world.play());
        EXPECT_EQ(t.teller->process, 2);
        EXPECT_EQ(current_wallet(), 120);
        // The same call now goes through. It sets the signal back to 0, so process 3 has to wait
        // for a new one.
        demo_board_set(4, 9, 1);
        t.teller->talk_proc(t.teller, t.rig.world.play());
        EXPECT_EQ(demo_board_get(4, 9), 0);
        EXPECT_EQ(t.teller->process, 3);
        EXPECT_EQ(t.rig.msgs.window()->next_message, c.reading);
        EXPECT_EQ(player_current()[kPrFortune], c.fortune) << c.r;
        // 120 less the fee of 50, taken together with the reading and not when the offer was
        // accepted.
        EXPECT_EQ(current_wallet(), 70);
    }
}

TEST(LetterTeller, LetterAndItemAfterTheReading) {
    TellerRig t;
    ASSERT_NE(t.teller, nullptr);
    // Each string carries its own number, so a word in the letter shows which entry was drawn. The
    // first four words each come from a group of 16: 0.5 * 16 = 8 gives 673 + 8 = 681, and 0.99 *
    // 16 = 15.84 gives 730 + 15 = 745.
    for (int group : {689, 673, 730, 714})
        for (int k = 0; k < 16; k++) t.rig.msgs.strings[group + k] = "w" + std::to_string(group + k);
    for (int n = 705; n <= 708; n++) t.rig.msgs.strings[n] = "r" + std::to_string(n);
    t.rig.msgs.install();
    use_real_letters();
    LetterArchives archives;
    for (int n = 114; n <= 116; n++) archives.body[n] = "B" + std::to_string(n);
    archives.install(t.rig.fakes);
    t.fill_letters(3);
    mail_clear(t.letter(1)); // the first empty slot is the second
    // Set by hand because this test skips process 2, which would have drawn it.
    t.teller->result = 2;
    letter_teller_set_process(t.teller, 3);
    t.teller->talk_proc(t.teller, t.rig.world.play());
    EXPECT_EQ(t.teller->process, 3) << "waits for the board";
    t.random.queue({0.0f, 0.5f, 0.99f, 0.1f, 0.7f});
    demo_board_set(4, 9, 1);
    t.teller->talk_proc(t.teller, t.rig.world.play());
    EXPECT_EQ(t.teller->process, 0);
    EXPECT_EQ(demo_board_get(4, 1), 2);
    EXPECT_EQ(demo_board_get(5, 0), kLetterTellerItem);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 0);
    const char* words[5] = {"w689", "w681", "w745", "w715", "r706"};
    for (int i = 0; i < 5; i++) EXPECT_EQ(field_text(letter_words.words[i], 4), std::string(words[i])) << i;
    const uint8_t* l = t.letter(1);
    EXPECT_EQ(field_text(l + kMailBody, 4), "B116");
    EXPECT_EQ(l[kMailStatus], 0);
    EXPECT_EQ(l[kMailType], 5);
    EXPECT_EQ(l[kMailPaper], 25);
    // The new letter fills slot 1 even with status 0, so slots 0 to 2 are taken and the next empty
    // one is 3.
    EXPECT_EQ(mail_find_empty(player_current() + kPrLetters, 10), 3);
}

TEST(LetterTeller, FullLettersStoreNoLetter) {
    TellerRig t;
    ASSERT_NE(t.teller, nullptr);
    t.fill_letters(10);
    // A copy of all ten slots, since a refused letter must not change a single byte of them.
    std::vector<uint8_t> before(player_current() + kPrLetters, player_current() + kPrLetters + 10 * kMailLetterBytes);
    EXPECT_FALSE(letter_teller_write_letter(1));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), player_current() + kPrLetters));
}

TEST(LetterTeller, GreetingByThePlayersPlace) {
    TellerRig t;
    ASSERT_NE(t.teller, nullptr);
    ASSERT_NE(t.actor->move, nullptr);
    struct Case {
        int16_t off;
        int32_t message;
    };
    // Offsets below 6144 to either side count as in front of him. -32768 is the far end of the
    // range, whose positive counterpart does not fit in 16 bits.
    const Case cases[] = {{0, 6412}, {6143, 6412}, {-6143, 6412}, {6144, 6422}, {-6144, 6422}, {-32768, 6422}};
    for (const Case& c : cases) {
        t.actor->shape_angle.y = 1000;
        t.rig.world.frame();
        // The offset measured in the move from the facing of the frame before.
        t.actor->shape_angle.y = static_cast<int16_t>(t.actor->angle_to_player - c.off);
        t.actor->move(t.actor, t.rig.world.play());
        // Cleared so that the message of the case before cannot satisfy this one.
        t.rig.talk_message = -1;
        letter_teller_greeting(t.actor, t.rig.world.play());
        EXPECT_EQ(t.rig.talk_message, c.message) << c.off;
    }
}

TEST(LetterTeller, NoOfferWhileBusyAndTurnBackAfterATalk) {
    TellerRig t;
    ASSERT_NE(t.teller, nullptr);
    npc_actor* npc = &t.teller->npc;
    t.rig.fakes.demo_start = nullptr;
    npc->action_kind = 3;
    npc->talk_request(t.actor, t.rig.world.play());
    EXPECT_EQ(t.rig.fakes.demo_start, nullptr);
    npc->action_kind = 0;
    npc->talk_request(t.actor, t.rig.world.play());
    EXPECT_EQ(t.rig.fakes.demo_start, &letter_teller_greeting);
    // The talk's end: the turn towards the point beside his place.
    EXPECT_EQ(npc->talk_start(t.actor, t.rig.world.play()), 1);
    EXPECT_EQ(t.teller->process, 1);
    // Ends the talk by hand, as no answer is played through here.
    letter_teller_set_process(t.teller, 0);
    t.rig.fakes.demo_running_types = {7};
    EXPECT_EQ(npc->talk_end(t.actor), 0);
    // A running demo of type 7 held the talk open above; with type 8 instead, it counts as over.
    t.rig.fakes.demo_running_types = {8};
    // Lowered first, so the 4 found afterwards must come from `talk_end`.
    npc->request_priority = 0;
    EXPECT_EQ(npc->talk_end(t.actor), 1);
    EXPECT_EQ(npc->request_priority, 4);
    EXPECT_EQ(npc->request_kind, 3);
    EXPECT_EQ(npc->request_sub_kind, 3);
    // The point lies 10 units further along both axes, cut to whole numbers: from his spawn place
    // at 300 that is 310.
    EXPECT_EQ(npc->request_argument.x, static_cast<int16_t>(t.actor->world.pos.x + 10.0f));
    EXPECT_EQ(npc->request_argument.z, static_cast<int16_t>(t.actor->world.pos.z + 10.0f));
}

} // namespace
