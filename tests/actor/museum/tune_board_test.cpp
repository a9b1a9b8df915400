// The town tune board: when the player's press opens the melody editor, the editor's close codes,
// the link talk's answers, the hand-held link failing at each step and succeeding, and the
// receive buffer given back on every path and when the scene ends mid-receive.
#include <gtest/gtest.h>

#include "actor/museum/tune_board.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/m_demo.h"
#include "game/m_link.h"
#include "game/m_melody.h"
#include "game/m_message.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "support/game/museum_room.h"

#include <cstring>
#include <vector>

namespace {
using namespace orv::game_test;

// Steps the board one frame at a time through tune_board_move and checks its action number against
// the message window, the menu request, the sound log and the arena. The actions form a path: 0
// waits for a press, 1 has the editor open, 2 asks for the talk and 3 takes its first answer. A
// receive then runs through 4, 5 and 6 and a send through 7, 8 and 9, with 10 asking what follows
// a send; 11 reopens the editor and 12 waits for the talk to end. Many tests enter the path midway
// with tune_board_set_action, so they must first set up what the skipped actions would have left.
constexpr uint8_t kTune[kTuneBoardNotes] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
// kTune's first fifteen notes in reverse, so a tune replaced by a receive can be told from one
// left alone.
constexpr uint8_t kReceived[kTuneBoardNotes] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// What the other end of the link answers, and a record of what the board asked of it.
struct PeerScript {
    int port_answer = 1;
    std::vector<int32_t> reads;     // front first; the last repeats
    std::vector<int32_t> transfers; // front first; the last repeats
    int port_clears = 0;
    std::vector<uint8_t*> read_buffers;
};
// The scripted calls are lambdas without captures, so they reach the running test's script through
// this pointer. SetUp sets it and TearDown clears it before the fixture's script is destroyed.
PeerScript* g_script = nullptr;

// Takes answers off the front but keeps the last one: {9, 9, 1} gives 9, 9, 1, 1 and so on. The
// list must not be empty, so a test fills it before the board's first step that reads it.
int32_t next_of(std::vector<int32_t>& v) {
    const int32_t r = v.front();
    if (v.size() > 1) v.erase(v.begin());
    return r;
}

TuneBoardLink scripted_link() {
    // Starting from the defaults leaves the calls not replaced below as the board normally has
    // them.
    TuneBoardLink l = tune_board_link_defaults();
    l.port_reset = []() -> int32_t { return g_script->port_answer; };
    l.port_clear = []() { g_script->port_clears++; };
    l.read_step = [](uint8_t* buffer, uint32_t length, int32_t variant) -> int32_t {
        EXPECT_EQ(length, 16u);
        EXPECT_EQ(variant, 1);
        g_script->read_buffers.push_back(buffer);
        const int32_t r = next_of(g_script->reads);
        // The notes arrive only with the result 1, so a tune stored any earlier would not match
        // kReceived.
        if (r == 1) std::memcpy(buffer, kReceived, sizeof kReceived);
        return r;
    };
    l.transfer_step = [](const uint8_t*, uint32_t) -> int32_t { return next_of(g_script->transfers); };
    return l;
}

// Holds one board built in raw bytes, with a town tune already packed. The members are built in
// the order they are declared, so fakes must stay above msgs, which is constructed from it.
class TuneBoard : public ::testing::Test {
protected:
    void SetUp() override {
        msgs.install();
        score_pack_town_tune(kTune);
        tune_board_link() = tune_board_link_defaults();
        // Tests that keep the default link run the link layer's own code over a platform that
        // answers -1, so no device is needed.
        link_platform() = failing_platform();
        g_script = &script;
        room.controllable_player();
        // The board lives inside this zeroed vector; resizing it later would leave the board
        // pointer dangling.
        instance.assign(kTuneBoardInstanceBytes, 0);
        board = reinterpret_cast<TuneBoardControl*>(instance.data());
        tune_board_ct(&board->actor, play());
        // Measured after the constructor, so a later difference comes from what the board takes
        // while it runs, such as the receive buffer.
        arena_free = game_arena_free_total();
    }
    // The link, the platform, the port and the demo board are shared by the whole process, so they
    // are put back for the next test.
    void TearDown() override {
        tune_board_link() = tune_board_link_defaults();
        link_platform() = link_platform_defaults();
        link_port_clear();
        demo_board_clear();
        g_script = nullptr;
    }
    static LinkPlatform failing_platform() {
        LinkPlatform p{};
        p.probe = [](int32_t, uint32_t*) -> int32_t { return -1; };
        p.boot = [](int32_t, int32_t, int32_t, const uint8_t*, int32_t, uint8_t*) -> int32_t { return -1; };
        p.get_status = [](int32_t, uint8_t*) -> int32_t { return -1; };
        p.read = [](int32_t, uint8_t*, uint8_t*) -> int32_t { return -1; };
        p.reset = [](int32_t, uint8_t*) -> int32_t { return -1; };
        p.write = [](int32_t, const uint8_t*, uint8_t*) -> int32_t { return -1; };
        return p;
    }
    PlayState* play() { return room.play(); }
    PlayerActor* player() { return room.player(); }
    void move() { tune_board_move(&board->actor, play()); }
    // The player pressing the action button at the board.
    void press(int16_t facing = static_cast<int16_t>(0x8000), uint16_t item = 14) {
        player()->actor.shape_angle.y = facing;
        player()->front_item = item;
        player()->action_button_pressed = 1;
        // Cleared so that a 1 seen after the move was written by the board.
        player()->menu_opened = 0;
    }
    // The editor closed with a code.
    void editor_closed(uint8_t code) {
        // A state of 0 is how the board learns that the editor has closed; it then reads the code.
        play()->submenu.process_state = 0;
        play()->submenu.handover_action = code;
    }
    // From waiting to the first question of the link talk.
    void to_question() {
        tune_board_set_action(board, 2);
        fakes.demo_running = 1;
        move();
        // A failed ASSERT leaves only this helper, and the calling test goes on from whatever
        // action the board is in.
        ASSERT_EQ(board->action, 3);
    }
    // The talk's text signals the board with the window at a continue code and an answer chosen.
    void signal(int32_t answer) {
        MuseumRoom::window_waits(kTuneBoardAskLink, answer);
        // The board acts on an answer only once this slot is set, and clears it when it takes the
        // answer.
        demo_board_set(4, 9, 1);
    }
    std::vector<uint8_t> town_tune() {
        std::vector<uint8_t> notes(kTuneBoardNotes);
        score_unpack_town_tune(notes.data());
        return notes;
    }
    message_window* window() { return mMsg_get_window(); }

    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedMessages msgs{fakes};
    PeerScript script;
    std::vector<uint8_t> instance;
    TuneBoardControl* board = nullptr;
    int32_t arena_free = 0;
};

// The player must face within less than 0x2000 of 0x8000: 0x6001 and 0x9FFF open the editor,
// 0x6000 and 0xA000 do not. Items 14 and 15 in front pass and 13 does not. Each later row spoils
// one other condition and expects no menu request.
TEST_F(TuneBoard, ThePressOpensTheEditorOnlyFacingTheBoardWithNothingBlocking) {
    struct Case {
        const char* what;
        int16_t facing;
        uint16_t item;
        void (*setup)(PlayState* play, PlayerActor* player);
        bool opens;
    } cases[] = {
        {"straight", static_cast<int16_t>(0x8000), 14, nullptr, true},
        {"0x6001", static_cast<int16_t>(0x6001), 15, nullptr, true},
        {"0x9FFF", static_cast<int16_t>(0x9FFF), 14, nullptr, true},
        {"0x6000", static_cast<int16_t>(0x6000), 14, nullptr, false},
        {"0xA000", static_cast<int16_t>(0xA000), 14, nullptr, false},
        {"another item", static_cast<int16_t>(0x8000), 13, nullptr, false},
        {"not pressed", static_cast<int16_t>(0x8000), 14,
         [](PlayState*, PlayerActor* p) { p->action_button_pressed = 0; }, false},
        {"menu lock", static_cast<int16_t>(0x8000), 14,
         [](PlayState*, PlayerActor*) { common_data.rt.menu_buttons_locked = 1; }, false},
        {"open blocked", static_cast<int16_t>(0x8000), 14,
         [](PlayState* play, PlayerActor*) { play->submenu.open_blocked = 1; }, false},
        {"reopen guard", static_cast<int16_t>(0x8000), 14,
         [](PlayState* play, PlayerActor*) { play->submenu.reopen_guard = 1; }, false},
        {"player busy", static_cast<int16_t>(0x8000), 14,
         [](PlayState*, PlayerActor* p) {
             // A priority difference of 0 means the player cannot take the request.
             p->service_table.request_priority_diff = [](PlayState*, int32_t) -> int32_t { return 0; };
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows alter the player's calls, the menu lock and the submenu, so these are rebuilt
        // before each one.
        room.controllable_player();
        common_data.rt.menu_buttons_locked = 0;
        play()->submenu = {};
        tune_board_set_action(board, 0);
        // A filler that is no part of the tune: the comparison below can pass only if the press
        // unpacked the town's tune into the notes.
        std::memset(board->notes, 0xEE, sizeof board->notes);
        press(c.facing, c.item);
        if (c.setup != nullptr) c.setup(play(), player());
        move();
        if (c.opens) {
            EXPECT_EQ(board->action, 1);
            EXPECT_EQ(board->proc, &tune_board_in_menu);
            EXPECT_EQ(play()->submenu.requested_kind, kSubmenuTownTune);
            EXPECT_EQ(play()->submenu.arg_a, 0);
            EXPECT_EQ(play()->submenu.arg_b, 0);
            EXPECT_EQ(play()->submenu.data, board);
            // The editor is handed the address of the board's own notes as an integer, so the
            // board must stay in place while the editor is open.
            EXPECT_EQ(play()->submenu.extra, static_cast<int64_t>(reinterpret_cast<intptr_t>(board->notes)));
            EXPECT_EQ(std::vector<uint8_t>(board->notes, board->notes + 16), town_tune());
            EXPECT_EQ(player()->action_button_pressed, 0);
            EXPECT_EQ(player()->menu_opened, 1);
        } else {
            EXPECT_EQ(board->action, 0);
            EXPECT_EQ(play()->submenu.requested_kind, 0);
        }
    }
    common_data.rt.menu_buttons_locked = 0;
}

TEST_F(TuneBoard, OnlyTheEditorsLinkOptionLeadsToTheTalk) {
    for (uint8_t code : {uint8_t{12}, uint8_t{7}, uint8_t{0}, uint8_t{11}}) {
        SCOPED_TRACE(code);
        tune_board_set_action(board, 1);
        // A nonzero state keeps the board at 1 for this frame; the close code is set only
        // afterwards.
        play()->submenu.process_state = 3;
        move();
        EXPECT_EQ(board->action, 1); // the editor is still open
        editor_closed(code);
        move();
        EXPECT_EQ(board->action, code == 12 ? 2 : 0);
    }
    // The talk is asked for until the demo of type 8 runs for the board.
    fakes.log.clear();
    fakes.demo_running = 0;
    tune_board_set_action(board, 2);
    move();
    EXPECT_EQ(fakes.log.count("demo_queue_request(8)"), 1);
    EXPECT_EQ(fakes.demo_actor, &board->actor);
    EXPECT_EQ(fakes.demo_start, &tune_board_talk_setup);
    // Asking does not advance the board: it stays at 2 until the demo is seen running.
    EXPECT_EQ(board->action, 2);
    struct Seen {
        int32_t message = -1, turn = -1, camera = -1, voiced = -1;
    };
    // Static, so that the observer can write to it without a capture, and therefore reset by hand
    // on the next line.
    static Seen seen;
    seen = {};
    demo_talk_observer = [](const char* name, int32_t value) {
        const std::string n(name);
        if (n == "demo_set_talk_message") seen.message = value;
        if (n == "demo_set_talk_camera") seen.camera = value;
        if (n == "demo_set_talk_voiced") seen.voiced = value;
    };
    // Set to something other than 0 first, so the 0 read back below was written by the setup.
    demo_set_talk_turn_param(5);
    tune_board_talk_setup(&board->actor, play());
    seen.turn = demo_talk_turn_param();
    demo_talk_observer = nullptr;
    EXPECT_EQ(seen.message, 15834);
    EXPECT_EQ(seen.turn, 0);
    EXPECT_EQ(seen.camera, 0);
    EXPECT_EQ(seen.voiced, 0);
}

TEST_F(TuneBoard, TheFirstAnswerPicksReceiveSendOrCancel) {
    struct Case {
        int32_t answer;
        int32_t action;
        bool held;
    } cases[] = {{0, 4, false}, {1, 7, false}, {2, 12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        demo_reset_real();
        to_question();
        // Nothing happens before the text signals.
        MuseumRoom::window_waits(kTuneBoardAskLink, c.answer);
        move();
        EXPECT_EQ(board->action, 3);
        // Both window fields start opposite to what the cancel writes, so the row that holds the
        // window shows real changes and the other two show that hold_at_continue is left alone.
        window()->hold_at_continue = 0;
        window()->advance_locked = 1;
        demo_board_set(4, 9, 1);
        move();
        EXPECT_EQ(board->action, c.action);
        EXPECT_EQ(demo_board_get(4, 9), 0);
        EXPECT_EQ(window()->hold_at_continue, c.held ? 1 : 0);
        if (c.held) EXPECT_EQ(window()->advance_locked, 0);
    }
    // The cancel touched no link and plays no music.
    EXPECT_FALSE(fakes.log.has("Vx_SubMusicStart(71)"));
    // The talk's end returns to waiting.
    fakes.demo_running = 1;
    // The last row left the board at 12, where it stays while the demo runs.
    move();
    EXPECT_EQ(board->action, 12);
    fakes.demo_running = 0;
    move();
    EXPECT_EQ(board->action, 0);
}

// The link layer's own calls over a platform that answers -1 to everything: the port is selected,
// the receive fails on message 15836 and the send on 15837; the melody, the working notes and the
// arena are as before.
TEST_F(TuneBoard, WithTheLinkFailingReceiveAndSendEndOnTheirMessages) {
    struct Case {
        int32_t answer;
        int32_t message;
    } cases[] = {{0, kTuneBoardReceiveFailed}, {1, kTuneBoardSendFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        demo_reset_real();
        fakes.log.clear();
        // The working notes start as the town's tune, so the check at the end of the loop catches
        // a failed receive that wrote into them.
        std::memcpy(board->notes, kTune, sizeof kTune);
        to_question();
        signal(c.answer);
        move(); // to prepare
        // The first signal carried the answer and was cleared. Preparing waits for a signal of its
        // own before it moves on to connect.
        signal(c.answer);
        move(); // prepared: the player may not advance the window
        EXPECT_EQ(window()->advance_locked, 1);
        EXPECT_EQ(board->action, c.answer == 0 ? 5 : 8);
        EXPECT_EQ(board->wait_frames, 0);
        move(); // connected
        EXPECT_EQ(board->action, c.answer == 0 ? 6 : 9);
        EXPECT_TRUE(fakes.log.has("Vx_SubMusicStart(71)"));
        // Only a receive takes a buffer.
        EXPECT_EQ(board->link_buffer != nullptr, c.answer == 0);
        // The number of frames before the link gives up is not fixed here; the limit of 200 makes
        // a board that never ends fail the next check instead of looping forever.
        for (int i = 0; i < 200 && board->action != 12; i++) move();
        EXPECT_EQ(board->action, 12);
        EXPECT_EQ(window()->next_message, c.message);
        EXPECT_EQ(window()->advance_locked, 0);
        EXPECT_EQ(window()->advance_request, 1);
        EXPECT_TRUE(fakes.log.has("Vx_SubMusicStop(71)"));
        EXPECT_EQ(board->link_buffer, nullptr);
        EXPECT_EQ(game_arena_free_total(), arena_free);
        EXPECT_EQ(town_tune(), std::vector<uint8_t>(kTune, kTune + 16));
        EXPECT_EQ(std::vector<uint8_t>(board->notes, board->notes + 16), std::vector<uint8_t>(kTune, kTune + 16));
        // Cleared so that the second case has to raise the request itself.
        window()->advance_request = 0;
    }
}

TEST_F(TuneBoard, APortThatIsNotSelectedEndsTheTalkAfterSixtyFrames) {
    tune_board_link() = scripted_link();
    script.port_answer = 0;
    tune_board_set_action(board, 5);
    // Entering at 5 skips the preparation, which is what normally sets the count to 0.
    board->wait_frames = 0;
    for (int frame = 1; frame <= 60; frame++) {
        move();
        ASSERT_EQ(board->action, 5) << frame;
    }
    window()->advance_locked = 1;
    move();
    EXPECT_EQ(board->action, 12);
    // Each refused frame adds one, and the board gives up only when the count passes 60: frames 1
    // to 60 stay at 5 and the 61st ends the talk.
    EXPECT_EQ(board->wait_frames, 61);
    EXPECT_EQ(window()->next_message, kTuneBoardNoConnection);
    EXPECT_EQ(window()->advance_locked, 0);
    // The port is cleared even though it was never selected.
    EXPECT_EQ(script.port_clears, 1);
    EXPECT_EQ(board->link_buffer, nullptr);
    EXPECT_FALSE(fakes.log.has("Vx_SubMusicStart(71)"));
}

TEST_F(TuneBoard, AReceivedMelodyBecomesTheTownTuneAndTheEditorOpensAgain) {
    tune_board_link() = scripted_link();
    // 9 means the read is still going on and 1 that the notes are in. The first move only connects
    // and takes the buffer, so the reads fall on the three moves after it.
    script.reads = {9, 9, 1};
    std::memcpy(board->notes, kTune, sizeof kTune);
    tune_board_set_action(board, 5);
    move();
    ASSERT_EQ(board->action, 6);
    uint8_t* buffer = board->link_buffer;
    ASSERT_NE(buffer, nullptr);
    // The buffer must start on a 32-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 32, 0u);
    move();
    move();
    EXPECT_EQ(board->action, 6);
    window()->advance_locked = 1;
    move();
    EXPECT_EQ(board->action, 11);
    // Each step of one receive must be given the same buffer, so it may not be taken anew from
    // frame to frame.
    for (uint8_t* b : script.read_buffers) EXPECT_EQ(b, buffer);
    EXPECT_EQ(town_tune(), std::vector<uint8_t>(kReceived, kReceived + 16));
    EXPECT_EQ(board->link_buffer, nullptr);
    EXPECT_EQ(game_arena_free_total(), arena_free);
    EXPECT_EQ(script.port_clears, 1);
    EXPECT_TRUE(fakes.log.has("Vx_SubMusicStop(71)"));
    EXPECT_EQ(window()->hold_at_continue, 1);
    EXPECT_EQ(window()->advance_locked, 0);
    EXPECT_EQ(window()->advance_request, 1);
    // The editor opens again once the talk has ended.
    fakes.demo_running = 1;
    move();
    EXPECT_EQ(board->action, 11);
    EXPECT_EQ(play()->submenu.requested_kind, 0);
    fakes.demo_running = 0;
    // Raised by hand, as no press is needed here; the board must clear it just as it does when a
    // press opens the editor.
    player()->action_button_pressed = 1;
    move();
    EXPECT_EQ(board->action, 1);
    EXPECT_EQ(play()->submenu.requested_kind, kSubmenuTownTune);
    EXPECT_EQ(play()->submenu.extra, static_cast<int64_t>(reinterpret_cast<intptr_t>(board->notes)));
    EXPECT_EQ(player()->action_button_pressed, 0);
    EXPECT_EQ(player()->menu_opened, 1);
}

TEST_F(TuneBoard, AfterASendTheAnswerStartsAReceiveOrEndsTheTalk) {
    tune_board_link() = scripted_link();
    for (int32_t answer : {0, 1, 2}) {
        SCOPED_TRACE(answer);
        // Unlike a read, a transfer is done on 0, and 9 again means still going. Refilled for each
        // answer, because the round before used the list up.
        script.transfers = {9, 9, 0};
        tune_board_set_action(board, 8);
        move();
        ASSERT_EQ(board->action, 9);
        move();
        move();
        EXPECT_EQ(board->action, 9);
        move();
        EXPECT_EQ(board->action, 10);
        EXPECT_EQ(window()->next_message, kTuneBoardSendDone);
        // Cleared so that the 1 expected for the answer that ends the talk is written on this
        // frame.
        window()->hold_at_continue = 0;
        signal(answer);
        move();
        if (answer == 0) {
            EXPECT_EQ(board->action, 4); // a receive without asking again
            EXPECT_EQ(demo_board_get(4, 9), 0);
        } else if (answer == 1) {
            EXPECT_EQ(board->action, 12);
            EXPECT_EQ(window()->hold_at_continue, 1);
            EXPECT_EQ(demo_board_get(4, 9), 0);
        } else {
            EXPECT_EQ(board->action, 10); // waits for an answer it knows
            // An unknown answer leaves the signal set, so the board looks at the window again on
            // the next frame.
            EXPECT_EQ(demo_board_get(4, 9), 1);
        }
    }
    // Transfer results 1 and 2 end on the send failure.
    for (int32_t result : {1, 2}) {
        script.transfers = {result};
        tune_board_set_action(board, 9);
        move();
        EXPECT_EQ(board->action, 12);
        EXPECT_EQ(window()->next_message, kTuneBoardSendFailed);
    }
}

TEST_F(TuneBoard, TheBufferGoesBackWhenTheArenaHasNoneOrTheSceneEndsMidReceive) {
    tune_board_link() = scripted_link();
    // The last entry repeats, so this receive never finishes by itself.
    script.reads = {9};
    // The scene ends during the receive: buffer, port and music are given back.
    tune_board_set_action(board, 5);
    move();
    move();
    ASSERT_EQ(board->action, 6);
    ASSERT_NE(board->link_buffer, nullptr);
    // Shows that the buffer really came from the arena, without which the later check for its
    // return would prove nothing.
    EXPECT_LT(game_arena_free_total(), arena_free);
    fakes.log.clear();
    tune_board_dt(&board->actor, play());
    EXPECT_EQ(board->link_buffer, nullptr);
    EXPECT_EQ(game_arena_free_total(), arena_free);
    EXPECT_EQ(script.port_clears, 1);
    EXPECT_TRUE(fakes.log.has("Vx_SubMusicStop(71)"));
    // A board that is only waiting gives back nothing.
    tune_board_set_action(board, 0);
    fakes.log.clear();
    tune_board_dt(&board->actor, play());
    // Still the one clear from the part above: tearing down a board at action 0 must not touch the
    // port.
    EXPECT_EQ(script.port_clears, 1);
    EXPECT_FALSE(fakes.log.has("Vx_SubMusicStop(71)"));
    // An arena without room: the receive reads nothing and fails.
    std::vector<void*> taken;
    // Large blocks first and then blocks of 16 bytes, so the gaps left over cannot hold the
    // receive buffer either.
    for (void* p = game_arena_alloc(4096); p != nullptr; p = game_arena_alloc(4096)) taken.push_back(p);
    for (void* p = game_arena_alloc(16); p != nullptr; p = game_arena_alloc(16)) taken.push_back(p);
    script.read_buffers.clear();
    tune_board_set_action(board, 5);
    move();
    ASSERT_EQ(board->action, 6);
    EXPECT_EQ(board->link_buffer, nullptr);
    // Connecting succeeds without a buffer; the failure comes on this frame, before the read call
    // is made, so nothing is written through a null pointer.
    move();
    EXPECT_TRUE(script.read_buffers.empty());
    EXPECT_EQ(board->action, 12);
    EXPECT_EQ(window()->next_message, kTuneBoardReceiveFailed);
    EXPECT_EQ(town_tune(), std::vector<uint8_t>(kTune, kTune + 16));
    // The blocks go back so that the arena is left as the test found it.
    for (void* p : taken) game_arena_free(p);
}

} // namespace
