// The hand-held letter point: the spot and facing that start the talk, town players and visitors,
// the choices, the link's connect, send and receive results with the 60-step give-up and the
// waiting music, and the received block stored as a letter (sender kinds, paper, name position,
// full mailbox, a letter received twice, letter numbers outside the record).
#include "support/game/game_harness.h"

#include "actor/prop/ac_handheld_point.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_house.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/m_mail.h"
#include "game/mail_letter.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// The link's answers for one test. Each list needs at least one entry, because taking the front of
// an empty vector is undefined.
struct PeerScript {
    std::vector<int32_t> ports, reads, transfers; // front first; the last repeats
    int port_clears = 0, state_clears = 0;
    std::vector<uint8_t> letter; // copied into the block on a read of 1
};
// The scripted link's lambdas capture nothing, so they reach the running test's script through
// this pointer. It has to be set before the first step and is cleared in TearDown.
PeerScript* g_peer = nullptr;
// Holds the last value passed to each talk setter, keyed by the setter's name.
std::map<std::string, int32_t> g_talk;

// Uses up the answers but keeps the last one: {9, 9, 1} yields 9, 9, 1, 1 and so on, so a test may
// run more steps than it scripted.
int32_t next_of(std::vector<int32_t>& v) {
    const int32_t r = v.front();
    if (v.size() > 1) v.erase(v.begin());
    return r;
}

HandheldPointLink scripted_link() {
    // Starting from the defaults keeps every member of the link filled, including those the script
    // does not replace.
    HandheldPointLink l = handheld_point_link_defaults();
    l.port_reset = []() -> int32_t { return next_of(g_peer->ports); };
    l.port_clear = []() { g_peer->port_clears++; };
    l.state_clear = []() { g_peer->state_clears++; };
    l.read_step = [](uint8_t* buffer, uint32_t length, int32_t variant) -> int32_t {
        EXPECT_EQ(length, 256u);
        EXPECT_EQ(variant, 2);
        const int32_t r = next_of(g_peer->reads);
        // The buffer is written on success only, so a busy or failed read leaves the point nothing
        // new to store. The script's letter must hold a full 256 bytes by then.
        if (r == 1) std::memcpy(buffer, g_peer->letter.data(), 256);
        return r;
    };
    l.transfer_step = [](const uint8_t*, uint32_t) -> int32_t { return next_of(g_peer->transfers); };
    return l;
}

// A block from the hand-held: texts of letters, paper byte, present, sender, name position, number.
std::vector<uint8_t> block(uint16_t sender, uint16_t number, uint8_t paper = 0x45, uint16_t present = 0x1234,
                           uint8_t position = 5) {
    // The three texts take 24 + 192 + 32 = 248 bytes, and the eight bytes of fields after them
    // fill the block to exactly 256.
    std::vector<uint8_t> b(256);
    std::memset(b.data(), 'h', 24);
    std::memset(b.data() + 24, 'b', 192);
    std::memset(b.data() + 216, 'f', 32);
    b[248] = paper;
    // Two-byte fields go high byte first, whatever the host's own order: 0x1234 is stored as 0x12,
    // 0x34.
    b[249] = static_cast<uint8_t>(present >> 8);
    b[250] = static_cast<uint8_t>(present);
    b[251] = static_cast<uint8_t>(sender >> 8);
    b[252] = static_cast<uint8_t>(sender);
    b[253] = position;
    b[254] = static_cast<uint8_t>(number >> 8);
    b[255] = static_cast<uint8_t>(number);
    return b;
}

class HandheldPointTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    ScriptedMessages msgs{fakes};
    PlayShell shell;
    PeerScript peer;
    // A bare object rather than one made through the actor system. Zeroed, it starts in state 0,
    // where no talk is under way.
    HandheldPoint point{};
    GameState* saved_state = game_current_state;

    void SetUp() override {
        msgs.install();
        // The player and the house map have to be in place before a letter can be stored, as the
        // letter goes to the mailbox of the current player's house.
        use_fresh_player(0);
        make_town_player(0, "HANNA", 0x1111, true);
        common_data.save.house_map = 0; // player 0 lives in house 0
        clear_box();
        // 9 means still busy, so a test that scripts nothing gets a link that never finishes.
        peer.ports = {9};
        peer.reads = {9};
        peer.transfers = {9};
        g_peer = &peer;
        // The link is shared by the whole program. The script replaces it here and TearDown puts
        // the defaults back, or later tests would call through a cleared g_peer.
        handheld_point_link() = scripted_link();
        game_current_state = &shell.play()->state;
        g_talk.clear();
        demo_talk_observer = [](const char* name, int32_t value) { g_talk[name] = value; };
        point.actor.profile_id = kHandheldPointProfile;
    }
    void TearDown() override {
        demo_talk_observer = nullptr;
        handheld_point_link() = handheld_point_link_defaults();
        game_current_state = saved_state;
        g_peer = nullptr;
    }
    static uint8_t* box() { return house_mailbox(0); }
    // The letters lie back to back in the mailbox, each kMailLetterBytes long.
    static uint8_t* letter(int i) { return box() + i * kMailLetterBytes; }
    static void clear_box() {
        for (int i = 0; i < kHouseMailboxLetters; i++) mail_clear(letter(i));
    }
    static void fill_box() {
        // The status byte alone decides whether a place is taken, so the rest of the letter can
        // stay blank.
        for (int i = 0; i < kHouseMailboxLetters; i++) letter(i)[kMailStatus] = kMailStatusDelivered;
    }
    message_window* window() { return mMsg_get_window(); }
    void move(int frames = 1) {
        for (int i = 0; i < frames; i++) handheld_point_move(&point.actor, shell.play());
    }
    void talk_runs(bool on) { fakes.demo_running = on ? 1 : 0; }
    // The talk at a state with the window waiting at a message's continue point.
    void at_state(int32_t state, int32_t message, int32_t answer = 0) {
        talk_runs(true);
        // Setting the state goes through the point's own function, which also restarts its wait
        // count. The window's lock and request are cleared too, so what a test reads later comes
        // from the step under test.
        handheld_point_set_state(&point, state);
        msgs.waits_at(message, answer);
        window()->advance_locked = 0;
        window()->advance_request = 0;
    }
    void press_at(float x, float z, uint16_t facing) {
        shell.place_player(x, 0.0f, z);
        // Facings are written unsigned so that west can be given as 0xC000. The cast turns it into
        // the signed angle -0x4000.
        shell.player()->shape_angle.y = static_cast<int16_t>(facing);
        shell.play()->state.pads[0].on.buttons = 0x8000;
        move();
        // The press lasts one step. Left set, it would count as a new press on every later move.
        shell.play()->state.pads[0].on.buttons = 0;
    }
    size_t logged(const std::string& call) { return fakes.log.starting(call).size(); }
};

TEST_F(HandheldPointTest, TheTalkStartsOnlyAtTheSpotFacingWest) {
    // The distances are taken from (60, 220): 42 is near enough and 43.5 is not. Being near is not
    // sufficient, since x = 90 is 30 away yet refused. The facing may run from 0xB000 to 0xCFFF,
    // an eighth of a turn.
    struct Case {
        float x, z;
        uint16_t facing;
        bool starts;
    } cases[] = {
        {100, 220, 0xC000, true},  {100, 220, 0xB000, true},     {100, 220, 0xCFFF, true},
        {100, 220, 0xAFFF, false}, {100, 220, 0xD000, false},    {100, 220, 0x4000, false},
        {102, 220, 0xC000, true},  {103.5f, 220, 0xC000, false}, // 43.5 from the spot
        {95, 240, 0xC000, true},   {95, 250, 0xC000, false},     // 40.3 and 46.1 away
        {90, 220, 0xC000, false},  {60, 220, 0xC000, false},     // x must pass 90
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z) + " " + std::to_string(c.facing));
        fakes.log.clear();
        press_at(c.x, c.z, c.facing);
        EXPECT_EQ(logged("demo_queue_request(8)"), c.starts ? 1u : 0u);
    }
    // Facing classes by sixteenths of a turn.
    const int32_t classes[16] = {2, -1, -1, 3, 3, -1, -1, 0, 0, -1, -1, 1, 1, -1, -1, 2};
    // Sectors 11 and 12, from 0xB000 to 0xCFFF, give class 1, the same range that starts the talk
    // above. The sectors on the diagonals belong to no class and give -1.
    for (int s = 0; s < 16; s++) EXPECT_EQ(handheld_point_facing_class(static_cast<uint16_t>(s << 12)), classes[s]);
    // Not while a state is under way, nor without the press.
    fakes.log.clear();
    // The place and facing are right, so only the state can hold the request back. The log is not
    // cleared before the second attempt, so the one check at the end covers both.
    point.state = 2;
    press_at(100, 220, 0xC000);
    point.state = 0;
    shell.place_player(100, 0, 220);
    move();
    EXPECT_EQ(logged("demo_queue_request(8)"), 0u);
}

TEST_F(HandheldPointTest, TownPlayersChooseVisitorsOnlyHearAMessage) {
    // Numbers 0 to 3 are town players and 4 is a visitor. State 1 waits for a choice, while the
    // visitor's talk stays in state 0 and ends with its message.
    struct Case {
        uint8_t player;
        int32_t message, state;
    } cases[] = {{0, 15854, 1}, {3, 15854, 1}, {4, 15851, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.player));
        common_data.rt.player_no = c.player;
        // The case before may have left state 1, in which a press starts nothing.
        point.state = 0;
        press_at(100, 220, 0xC000);
        // The demo queue is a fake that just keeps the start function, so the test checks it and
        // then calls it in the queue's place.
        ASSERT_EQ(fakes.demo_start, &handheld_point_talk);
        // Without this a setter that was not called would still show the value of the case before.
        g_talk.clear();
        fakes.demo_start(&point.actor, shell.play());
        EXPECT_EQ(g_talk["demo_set_talk_message"], c.message);
        EXPECT_EQ(g_talk["demo_set_talk_camera"], 1);
        // The window reads the colour's bytes in memory as red, green, blue, alpha: pale yellow.
        const auto colour = static_cast<uint32_t>(g_talk["demo_set_talk_window_colour"]);
        const uint8_t pale_yellow[4] = {255, 255, 205, 255};
        // Compares bytes rather than one number, since the number's value depends on the host's
        // byte order.
        EXPECT_EQ(std::memcmp(&colour, pale_yellow, 4), 0);
        EXPECT_EQ(point.state, c.state);
    }
}

TEST_F(HandheldPointTest, WhileTheTalkRunsThePlayerTurnsWest) {
    talk_runs(true);
    shell.place_player(100, 0, 220);
    shell.player()->shape_angle.y = 0x4000; // east: half a turn away, at most 2048 a step
    move();
    // 0x4000 is 16384, so one step of 2048 leaves 14336.
    EXPECT_EQ(shell.player()->shape_angle.y, 0x4000 - 2048);
    // Half a turn is 32768, or 16 steps at full rate. The 200 steps leave room for slowing down
    // near the end and show that the player then stays facing west.
    move(200);
    EXPECT_EQ(shell.player()->shape_angle.y, static_cast<int16_t>(0xC000));
}

TEST_F(HandheldPointTest, TheChoiceLeadsToReceiveSendOrEnd) {
    // Receiving needs a free place, so with a full mailbox answer 0 ends the talk before the link
    // is touched. Answer 3 is none of the choices and changes neither the message nor the state.
    struct Case {
        int32_t answer;
        bool full;
        int32_t next, state;
    } cases[] = {
        {0, false, 15855, 2}, {0, true, 15853, 0}, {1, false, 15858, 3}, {2, false, 15852, 0}, {3, false, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.answer) + (c.full ? " full" : ""));
        clear_box();
        if (c.full) fill_box();
        at_state(1, 15854, c.answer);
        // -1 stands for no message chosen, so an untouched value can be told from a real message
        // number.
        window()->next_message = -1;
        // An old count left over from an earlier wait. Entering a connecting state has to clear
        // it, or a silent link would be given up on at once.
        point.wait_steps = 77;
        move();
        EXPECT_EQ(window()->next_message, c.next);
        EXPECT_EQ(point.state, c.state);
        if (c.state == 2 || c.state == 3) {
            EXPECT_EQ(point.wait_steps, 0);
        }
    }
    // Nothing before the window waits.
    at_state(1, 15854, 1);
    // With the window not yet waiting the answer is not final, so the valid choice 1 must be left
    // alone.
    window()->state = 0;
    move();
    EXPECT_EQ(point.state, 1);
}

TEST_F(HandheldPointTest, ConnectingWaitsForTheLinkAndGivesUpAfter60Steps) {
    // Connected at once: on to receiving (2) or sending (3).
    for (int32_t from : {2, 3}) {
        peer.ports = {1};
        at_state(from, from == 2 ? 15855 : 15858);
        move();
        EXPECT_EQ(point.state, from == 2 ? 6 : 4);
        // The window stays locked from here on, so the player cannot page past the message while
        // the link works.
        EXPECT_EQ(window()->advance_locked, 1u);
    }
    // Still probing (9): waits however long.
    peer.ports = {9};
    at_state(2, 15855);
    // The steps are counted past 60, but a link that still answers 9 is not given up. The limit
    // applies to a silent one, which answers 0.
    move(100);
    EXPECT_EQ(point.state, 2);
    EXPECT_EQ(point.wait_steps, 100);
    // Silent: gives up on the step after wait_steps reached 60.
    peer.ports = {0};
    // The wait count stood at 100 after the part above. It starts from 0 again here, otherwise the
    // first silent step would already pass the limit.
    at_state(3, 15858);
    window()->next_message = -1;
    // After 60 silent steps the count has just reached 60 and the state still holds. The 61st step
    // finds it there and ends the talk.
    move(60);
    EXPECT_EQ(point.state, 3);
    EXPECT_EQ(window()->advance_locked, 1u);
    move();
    EXPECT_EQ(point.state, 0);
    EXPECT_EQ(window()->next_message, 15859);
    EXPECT_EQ(window()->advance_locked, 0u);
    // Another message in the window: no waiting.
    at_state(2, 15858);
    move(5);
    EXPECT_EQ(point.wait_steps, 0);
}

TEST_F(HandheldPointTest, WaitingMusicPlaysWhileTheLinkIsBusy) {
    peer.ports = {9};
    at_state(2, 15855);
    // Ten busy steps ask for the music once, so the request is made when the wait begins and not
    // on every step.
    move(10);
    EXPECT_EQ(logged("Vx_SubMusicStart(71)"), 1u);
    EXPECT_EQ(logged("Vx_SubMusicStop(71)"), 0u);
    window()->state = 0; // the window moves on: nothing waits any more
    // The stop likewise comes once, on the first step without a wait, and the two steps after it
    // do not repeat it.
    move(3);
    EXPECT_EQ(logged("Vx_SubMusicStop(71)"), 1u);
    EXPECT_EQ(logged("Vx_SubMusicStart(71)"), 1u);
}

TEST_F(HandheldPointTest, SendResults) {
    // 0 is success and leads on to the question in state 5. 1 and 2 are failures that share one
    // message, and 9 keeps the transfer going.
    struct Case {
        int32_t result, next, state;
        bool busy;
    } cases[] = {{0, 15860, 5, false}, {1, 15857, 0, false}, {2, 15857, 0, false}, {9, -1, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        peer.transfers = {c.result};
        at_state(4, 15858);
        // The connecting step would have left the window locked, so the lock is set by hand to
        // show that a finished transfer opens it again.
        window()->advance_locked = 1;
        window()->next_message = -1;
        move();
        EXPECT_EQ(point.state, c.state);
        EXPECT_EQ(window()->next_message, c.next);
        EXPECT_EQ(window()->advance_locked, c.busy ? 1u : 0u);
        // The flag is 1 only after the step that left the transfer running.
        EXPECT_EQ(point.busy_before, c.busy ? 1 : 0);
    }
    // After sending: receive now (0) or end (1).
    for (int32_t a : {0, 1}) {
        at_state(5, 15860, a);
        move();
        EXPECT_EQ(point.state, a == 0 ? 2 : 0);
        EXPECT_EQ(window()->next_message, a == 0 ? 15855 : 15862);
    }
}

TEST_F(HandheldPointTest, ReceiveResults) {
    struct Case {
        int32_t result;
        int32_t next;
        bool stored;
    } cases[] = {{1, 15861, true}, {3, 15856, false}, {-1, 15856, false}};
    // Each block gets a number of its own, since a number already received is refused and would
    // spoil a later case.
    uint16_t number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        clear_box();
        peer.letter = block(0xE005, number++);
        // Two busy steps come before the result, so the state must hold through move(2) and change
        // on the third step.
        peer.reads = {9, 9, c.result};
        at_state(6, 15855);
        window()->advance_locked = 1;
        // Counted from here, because the script's counter runs on through all the cases.
        const int clears = peer.port_clears;
        move(2);
        EXPECT_EQ(point.state, 6) << "reading";
        EXPECT_EQ(peer.port_clears, clears);
        move();
        EXPECT_EQ(point.state, 0);
        EXPECT_EQ(window()->next_message, c.next);
        EXPECT_EQ(window()->advance_locked, 0u);
        EXPECT_EQ(window()->advance_request, 1u);
        // The port is cleared exactly once when the reading ends, after a failure as well as a
        // success, and not while it is still busy.
        EXPECT_EQ(peer.port_clears, clears + 1);
        EXPECT_EQ(mail_count_used(box(), kHouseMailboxLetters), c.stored ? 1 : 0);
    }
}

TEST_F(HandheldPointTest, AReceivedBlockBecomesALetterInTheHouseMailbox) {
    uint8_t* me = player_current();
    // A letter that has been read still takes up its place, so the search for a free one has to
    // pass over it.
    letter(0)[kMailStatus] = kMailStatusRead; // the first free letter is the second
    struct Case {
        uint16_t sender;
        // The paper keeps its low six bits: 0xC5 becomes 5, 0x3F stays 63 and 0x40 becomes 0. A
        // name position of 30 is cut to 23, the last place in the 24-byte header.
        uint8_t paper, position;
        uint8_t type;
    } cases[] = {{0xE005, 0xC5, 30, 0}, {0xD00C, 0x3F, 10, 11}, {0xE010, 0x40, 23, 0}};
    int slot = 1;
    uint16_t number = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sender);
        ASSERT_EQ(handheld_point_store_letter(block(c.sender, number, c.paper, 0x1234, c.position).data()), 1);
        // Each new letter takes the next free place, so the three cases fill places 1, 2 and 3.
        const uint8_t* l = letter(slot++);
        uint8_t name[8];
        // Names are eight bytes filled up with spaces, so the buffer starts as spaces to match a
        // short name.
        std::memset(name, ' ', 8);
        // The sender's top four bits give its kind. Kind 13 gets its name from another function
        // than kind 14, and its letter has type 11 instead of 0.
        if (c.sender >> 12 == 13)
            npc_copy_name_by_id(name, c.sender);
        else
            npc_name_by_id(name, c.sender);
        EXPECT_EQ(std::memcmp(l + kMailSender, name, 8), 0);
        EXPECT_EQ(l[kMailSenderKind], 1);
        EXPECT_EQ(l[kMailType], c.type);
        EXPECT_EQ(l[kMailPaper], c.paper & 0x3F);
        EXPECT_EQ(l[kMailHeaderPosition], c.position > 23 ? 23 : c.position);
        uint16_t present = 0;
        // The block carried this value high byte first, but the letter holds it in the host's
        // order. It is copied out because the offset may not suit a direct 16-bit read.
        std::memcpy(&present, l + kMailPresent, 2);
        EXPECT_EQ(present, 0x1234);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(l + kMailHeader), 24), std::string(24, 'h'));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(l + kMailBody), 192), std::string(192, 'b'));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(l + kMailFooter), 32), std::string(32, 'f'));
        // The addressee is a copy of the first 20 bytes of the current player's record.
        EXPECT_EQ(std::memcmp(l + kMailAddressee, me, 20), 0);
        EXPECT_NE(l[kMailStatus], kMailStatusEmpty);
        EXPECT_NE(player_day_mark_get(number), 0);
        number++;
    }
}

TEST_F(HandheldPointTest, RefusedLettersAndTheReceivedMarks) {
    // The received mark is set before the sender's kind and the room in the mailbox are checked,
    // so a letter refused for either reason is marked all the same. A number above 366 is turned
    // away earlier and leaves both the mailbox and the marks alone.
    struct Case {
        const char* what;
        uint16_t sender, number;
        bool full, marked_before;
        bool stored, marked_after;
    } cases[] = {
        {"already received", 0xE005, 10, false, true, false, true},
        {"villager kind 12", 0xC005, 11, false, false, false, true},
        {"player kind 0", 0x0005, 12, false, false, false, true},
        {"full mailbox", 0xE005, 13, true, false, false, true},
        {"the last number", 0xE005, 366, false, false, true, true},
        {"number 367", 0xE005, 367, false, false, false, false},
        {"number 0xFFFF", 0xE005, 0xFFFF, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The marks live in the player's record, so each case needs a fresh player to start with
        // none set.
        use_fresh_player(0);
        make_town_player(0, "HANNA", 0x1111, true);
        clear_box();
        if (c.full) fill_box();
        if (c.marked_before) player_day_mark_set(c.number);
        uint8_t before[kHouseMailboxLetters * kMailLetterBytes];
        std::memcpy(before, box(), sizeof before);
        // 46 bytes hold 368 bits, enough for a mark for each number up to 366.
        uint8_t marks[46];
        std::memcpy(marks, player_current() + kPrDayMarks, 46);
        EXPECT_EQ(handheld_point_store_letter(block(c.sender, c.number).data()), c.stored ? 1 : 0);
        if (!c.stored) {
            EXPECT_EQ(std::memcmp(before, box(), sizeof before), 0) << "nothing stored";
        }
        // The mark is looked up only for numbers the record has room for. Larger ones are checked
        // through the raw bytes below.
        if (c.number <= 366) {
            EXPECT_EQ(player_day_mark_get(c.number) != 0, c.marked_after);
        }
        if (!c.marked_after) {
            // Comparing all the bytes also catches a number outside the range that set some other
            // letter's mark.
            EXPECT_EQ(std::memcmp(marks, player_current() + kPrDayMarks, 46), 0) << "nothing marked";
        }
    }
    // The same letter twice: stored once.
    use_fresh_player(0);
    make_town_player(0, "HANNA", 0x1111, true);
    clear_box();
    EXPECT_EQ(handheld_point_store_letter(block(0xE005, 42).data()), 1);
    // The second call is refused because of the mark the first one set. There is still room in the
    // mailbox, so that cannot be the reason.
    EXPECT_EQ(handheld_point_store_letter(block(0xE005, 42).data()), 0);
    EXPECT_EQ(mail_count_used(box(), kHouseMailboxLetters), 1);
}

} // namespace
