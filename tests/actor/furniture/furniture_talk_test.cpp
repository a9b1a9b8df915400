// Furniture conversations: the talk chosen when a use starts, entry only once the talk is
// accepted, taking contents out, the console's game lists, the save after a game, the hand-held
// search and the flags kept at destruction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/common_block.h"
#include "game/least_forms.h"
#include "game/m_link.h"
#include "game/m_demo.h"
#include "game/m_house.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_string.h"
#include "game/play.h"
#include "game/player_records.h"
#include "support/game/furniture_room.h"

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

namespace {

std::vector<int32_t>& said() {
    static std::vector<int32_t> list;
    return list;
}

// What the fake console side was asked and answers.
struct FakeConsole {
    int32_t games = 0;
    int32_t started_with = 999;
    int32_t save_result = 0;
    int32_t saves = 0;
    int32_t import_result = 0;
    std::vector<int32_t> images_loaded; // the link indexes asked for
    std::vector<void*> images_freed;
    bool has_image = true;
} g_side;

// The hand-held image the fake console side hands out.
uint8_t g_link_image[16];

FurnitureConsoleSide fake_side() {
    FurnitureConsoleSide s{};
    s.cartridge_count = []() { return g_side.games; };
    s.cartridge_names = [](uint8_t* names, int32_t count) {
        for (int32_t i = 0; i < count; i++) {
            std::memset(names + 16 * i, ' ', 16);
            names[16 * i] = static_cast<uint8_t>('A' + i);
        }
        return true;
    };
    s.flush_cartridge_save = []() {
        g_side.saves++;
        return g_side.save_result;
    };
    s.write_builtin_save = s.flush_cartridge_save;
    s.import_saves = []() { return g_side.import_result; };
    s.go_to_console = [](PlayState*, int32_t game) {
        g_side.started_with = game;
        return true;
    };
    s.load_link_image = [](int32_t index, uint32_t* size) -> void* {
        g_side.images_loaded.push_back(index);
        *size = g_side.has_image ? sizeof g_link_image : 0;
        return g_side.has_image ? g_link_image : nullptr;
    };
    s.free_link_image = [](void* image) { g_side.images_freed.push_back(image); };
    return s;
}

struct TalkRoom {
    FakeNeighbours fakes;
    ScriptedMessages messages{fakes};
    FurnishedRoom room;
    explicit TalkRoom(int32_t scene = 20) : room(fakes, scene) {
        messages.install();
        mMsg_play_init();
        g_side = FakeConsole{};
        furniture_console_side_install(fake_side());
        demo_reset();
        console_flags = 0;
        fakes.demo_running_types = {-1};
    }
    ~TalkRoom() {
        furniture_console_side_install(FurnitureConsoleSide{});
        console_flags = 0;
        demo_reset();
        mMsg_play_init(); // the window closed again for whoever comes next
    }
    FurnitureManager* m() { return room.manager(); }
    // The demo manager starts the queued talk, so that the state's frame runs.
    // The demo manager starts the requested talk: its type runs, so the state's frame runs.
    void talk_runs(int32_t type = 9) {
        fakes.demo_running_types = {type};
        if (fakes.demo_start != nullptr) fakes.demo_start(fakes.demo_actor, room.play());
    }
    void talk_ends() { fakes.demo_running_types = {-1}; }
    // The talk's window waits at a continue code from the start of its text, and the messages
    // loaded from here on are kept in said().
    void window_waits_at_continue() {
        message_window* w = mMsg_get_window();
        ASSERT_NE(w->text, nullptr);
        w->state = kMsgWaiting;
        w->text_position = 0;
        w->text->text[0] = 0x7F;
        w->text->text[1] = 1;
        said().clear();
        message_load_watch = [](int32_t n) { said().push_back(n); };
    }
    // The card state text for a card that is not ready.
    void card_not_ready_text() {
        messages.strings[1741] = "CARD NOT READY";
        messages.install();
        mMsg_play_init();
    }
    void choose(int32_t answer) { mMsg_get_window()->choice.chosen_answer = answer; }
    void use(FurnitureSlot* s, int16_t talk) {
        m()->using_furniture = 1;
        m()->use_slot = static_cast<int16_t>(s->index);
        m()->next_talk_state = talk;
        s->use_state = 1;
    }
};

TEST(FurnitureTalk, AStorageUseOpensATalkByContentsAndOwner) {
    struct Case {
        int32_t scene;
        uint8_t owner; // the player in their own house
        int contents;
        int16_t talk;
    };
    const Case cases[] = {
        {20, 1, 0, 2},  {20, 1, 1, 3},  {20, 1, 2, 4}, {20, 1, 3, 5}, {20, 0, 0, 9},
        {20, 0, 1, 10}, {20, 0, 3, 12}, {6, 1, 2, 9},  {6, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene << " " << int{c.owner} << " " << c.contents);
        TalkRoom r(c.scene);
        common_data.rt.place_kind = c.owner;
        r.room.put(0, 5, 6, code(kStorage));
        r.room.construct();
        FurnitureSlot* s = r.room.slot_at(5, 6);
        for (int i = 0; i < c.contents; i++) s->stored_items[i] = static_cast<uint16_t>(0x2100 + i);
        r.use(s, 1);
        r.room.move();
        EXPECT_EQ(r.m()->talk_state, 1);
        r.room.move();
        EXPECT_EQ(r.m()->next_talk_state, c.talk);
        EXPECT_EQ(r.m()->talk_state, c.talk); // a type-9 talk is accepted at once
    }
}

TEST(FurnitureTalk, TooFewFreePocketsForAStorageAndItsContentsOpenTheRemark) {
    TalkRoom r;
    common_data.rt.place_kind = 1;
    r.room.put(0, 5, 6, code(kStorage));
    r.room.put(1, 5, 6, 0x2200);
    r.room.put(2, 5, 6, 0x2201);
    r.room.construct();
    r.room.stand(5, 5, 0);
    uint8_t* record = common_data.rt.player_record;
    for (int i = 0; i < 15; i++) player_pocket_set(record, i, i < 13 ? 0x2100 + i : 0, 0); // two free
    r.fakes.log.clear();
    EXPECT_EQ(r.room.service()->find_facing(r.room.play()), 0); // the piece and two contents need three
    EXPECT_EQ(r.m()->target_slot, -1);
    r.room.move();
    EXPECT_TRUE(r.fakes.log.has("demo_queue_request(8)")); // a talk the manager starts
    EXPECT_EQ(r.fakes.demo_actor, &r.m()->actor);
    EXPECT_EQ(r.m()->talk_state, 19);
    r.talk_runs(8);
    r.room.move();
    r.talk_ends();
    r.room.move();
    EXPECT_EQ(r.m()->talk_state, 0); // the remark ends by itself
    // With room for all three the piece is taken and nothing is said.
    player_pocket_set(record, 12, 0, 0);
    r.fakes.log.clear();
    EXPECT_EQ(r.room.service()->find_facing(r.room.play()), code(kStorage));
    r.room.move();
    EXPECT_FALSE(r.fakes.log.has("demo_queue_request(8)"));
    EXPECT_EQ(r.m()->talk_state, 0);
}

// The manager's own remarks (talk type 8) open through the demo manager with a silent talker: no
// name plate and no voice over the pockets-full remark.
TEST(FurnitureTalk, TheManagersRemarksOpenWithoutANamePlate) {
    TalkRoom r;
    RealDemoAndEvents demos;
    EventNeighbourFakes player_side; // the player holds still for the talk
    demo_reset();
    r.messages.messages[12063] = "Full" + msg_code(4) + kMsgEnd;
    r.messages.install();
    mMsg_play_init();
    common_data.rt.place_kind = 1;
    r.room.put(0, 5, 6, code(kStorage));
    r.room.put(1, 5, 6, 0x2200);
    r.room.construct();
    r.room.stand(5, 5, 0);
    uint8_t* record = common_data.rt.player_record;
    for (int i = 0; i < 15; i++) player_pocket_set(record, i, 0x2100 + i, 0);
    EXPECT_EQ(r.room.service()->find_facing(r.room.play()), 0);
    message_window* w = mMsg_get_window();
    for (int i = 0; i < 100 && w->state != kMsgWaiting; i++) {
        demo_frame();
        demo_request_count_clear();
        r.room.move();
        r.messages.frame(r.room.play());
        if (demo_is_talk()) demo_set_player_ready(); // the player has turned to the talk
    }
    ASSERT_EQ(w->state, kMsgWaiting);
    EXPECT_EQ(mMsg_current_message_no(w), 12063);
    EXPECT_EQ(w->name_shown, 0u);
    EXPECT_EQ(mMsg_voice_allowed(w), 0);
    demo_reset();
}

TEST(FurnitureTalk, AStateWithAMessageIsEnteredOnlyOnceItsTalkIsAccepted) {
    TalkRoom r;
    r.room.put(0, 5, 6, code(kDisc));
    r.room.construct();
    r.use(r.room.slot_at(5, 6), 24);
    r.fakes.demo_request_answer = 0; // the demo manager refuses
    r.room.move(3);
    EXPECT_EQ(r.m()->talk_state, 0);
    r.fakes.demo_request_answer = 1;
    r.room.move();
    ASSERT_EQ(r.m()->talk_state, 24);
    // While a talk of type 9 runs for the manager, the next type-9 state waits.
    r.talk_runs();
    r.m()->next_talk_state = 2;
    r.room.move(3);
    EXPECT_EQ(r.m()->talk_state, 24);
    r.talk_ends();
    r.room.move();
    EXPECT_EQ(r.m()->talk_state, 2);
    // A state without a message is entered at once.
    r.m()->next_talk_state = 17;
    r.room.move();
    EXPECT_EQ(r.m()->talk_state, 17);
}

TEST(FurnitureTalk, TakingTheSecondOfThreeContentsPacksTheOthersToTheFront) {
    TalkRoom r;
    r.room.put(0, 5, 6, code(kStorage));
    r.room.construct();
    for (int i = 0; i < 15; i++) player_pocket_set(player_current(), i, 0x2200, 0);
    player_pocket_set(player_current(), 7, 0, 0);
    FurnitureSlot* s = r.room.slot_at(5, 6);
    s->stored_items[0] = 0x2101;
    s->stored_items[1] = 0x2102;
    s->stored_items[2] = 0x2103;
    r.use(s, 1);
    r.room.move(2);
    ASSERT_EQ(r.m()->talk_state, 5);
    EXPECT_EQ(mMsg_get_window()->choice.answer_count, 4); // three names and the cancel text
    r.talk_runs();
    r.choose(1);
    r.room.move();
    EXPECT_EQ(player_pocket_item(player_current(), 7), 0x2102);
    EXPECT_EQ(s->stored_items[0], 0x2101);
    EXPECT_EQ(s->stored_items[1], 0x2103);
    EXPECT_EQ(s->stored_items[2], 0);
    EXPECT_EQ(r.m()->next_talk_state, 17);
}

TEST(FurnitureTalk, ADiscPlayerUseOpensATalkByDiscOwnerAndSwitch) {
    struct Case {
        uint8_t owner;
        uint16_t disc;
        uint8_t on;
        int16_t talk;
    };
    const Case cases[] = {{1, 0, 0, 24}, {1, 0x2A05, 1, 25}, {1, 0x2A05, 0, 26}, {0, 0, 0, 27}, {0, 0x2A05, 1, 28}};
    for (const Case& c : cases) {
        TalkRoom r;
        common_data.rt.place_kind = c.owner;
        r.room.put(0, 5, 6, code(kDisc));
        r.room.construct();
        FurnitureSlot* s = r.room.slot_at(5, 6);
        s->stored_items[0] = c.disc;
        s->switch_on = c.on;
        r.use(s, 23);
        r.room.move(2);
        EXPECT_EQ(r.m()->talk_state, c.talk) << int{c.owner} << " " << c.disc << " " << int{c.on};
    }
}

// Each disc talk that holds a disc names it: the owner's (25 on, 26 off) and a visitor's (28), the
// name typed where the message asks for item word 0.
TEST(FurnitureTalk, EveryDiscTalkWithADiscNamesIt) {
    struct Case {
        uint8_t owner, on;
        int16_t talk;
        int32_t message;
    };
    const Case cases[] = {{1, 1, 25, 4286}, {1, 0, 26, 4280}, {0, 1, 28, 4282}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.talk);
        TalkRoom r;
        uint8_t* name = item_name_tables.category_storage[item_category_base(10) + 5]; // disc 0x2A05
        uint8_t kept[16];
        std::memcpy(kept, name, 16);
        std::memcpy(name, "TUNE FIVE       ", 16);
        r.messages.messages[c.message] = "Plays " + msg_code(49) + msg_code(4) + kMsgEnd;
        r.messages.install();
        mMsg_play_init();
        std::memset(mMsg_get_window()->item_words, ' ', sizeof mMsg_get_window()->item_words); // no earlier talk's
        common_data.rt.place_kind = c.owner;
        r.room.put(0, 5, 6, code(kDisc));
        r.room.construct();
        FurnitureSlot* s = r.room.slot_at(5, 6);
        s->stored_items[0] = 0x2A05;
        s->switch_on = c.on;
        r.use(s, 23);
        r.room.move(2);
        ASSERT_EQ(r.m()->talk_state, c.talk);
        // The talk's window opens on the state's message.
        message_window* w = mMsg_get_window();
        const uint8_t colour[4] = {255, 255, 255, 255};
        ASSERT_EQ(mMsg_request_open(w, &r.m()->actor, 0, colour, c.message, 5), 1);
        for (int i = 0; i < 200 && w->state != kMsgWaiting; i++) r.messages.frame(r.room.play());
        ASSERT_EQ(w->state, kMsgWaiting);
        EXPECT_EQ(r.messages.page(), "Plays TUNE FIVE");
        std::memcpy(name, kept, 16);
    }
}

// The console's first talks name what they offer in insert word 1: a built-in game's talk (40) the
// furniture it is, a one-cartridge talk (42) that cartridge's game.
TEST(FurnitureTalk, TheConsoleTalksNameTheFurnitureOrTheOneGame) {
    struct Case {
        int32_t kind, games;
        int16_t talk;
        const char* said;
    };
    const Case cases[] = {{3, 0, 40, "Play CONSOLE?"}, {0, 1, 42, "Play A?"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.talk);
        TalkRoom r;
        uint8_t* name = item_name_tables.furniture_a[kLamp];
        uint8_t kept[16];
        std::memcpy(kept, name, 16);
        std::memcpy(name, "CONSOLE         ", 16);
        r.messages.messages[11122] = "Play " + msg_code(37) + "?" + msg_code(4) + kMsgEnd;
        r.messages.install();
        mMsg_play_init();
        std::memset(mMsg_get_window()->insert_words, ' ', sizeof mMsg_get_window()->insert_words);
        g_side.games = c.games;
        r.room.put(0, 5, 6, code(kLamp));
        r.room.construct();
        furniture_console_start(r.room.slot_at(5, 6), r.m(), c.kind, 255);
        r.room.move();
        ASSERT_EQ(r.m()->talk_state, c.talk);
        message_window* w = mMsg_get_window();
        const uint8_t colour[4] = {255, 255, 255, 255};
        ASSERT_EQ(mMsg_request_open(w, &r.m()->actor, 0, colour, 11122, 5), 1);
        for (int i = 0; i < 200 && w->state != kMsgWaiting; i++) r.messages.frame(r.room.play());
        ASSERT_EQ(w->state, kMsgWaiting);
        EXPECT_EQ(r.messages.page(), c.said);
        std::memcpy(name, kept, 16);
    }
}

TEST(FurnitureTalk, TwoCartridgesOfferBothAndTheSecondStartsAsMinusTwo) {
    TalkRoom r;
    r.room.put(0, 5, 6, code(kLamp));
    r.room.construct();
    g_side.games = 2;
    FurnitureSlot* s = r.room.slot_at(5, 6);
    furniture_console_start(s, r.m(), 0, -1);
    EXPECT_EQ(r.m()->next_talk_state, 44);
    r.room.move();
    ASSERT_EQ(r.m()->talk_state, 44);
    const choice_window& c = mMsg_get_window()->choice;
    ASSERT_EQ(c.answer_count, 3);
    EXPECT_EQ(c.answers[0][0], 'A');
    EXPECT_EQ(c.answers[1][0], 'B');
    r.talk_runs();
    r.choose(1);
    r.room.move();
    EXPECT_EQ(r.m()->console_game, -1);
    EXPECT_EQ(console_flags & 0x04, 0x04);
    r.talk_ends();
    r.room.move(3);
    EXPECT_EQ(g_side.started_with, -2);
    EXPECT_EQ(console_flags & 0x10, 0x10);
    EXPECT_EQ(r.m()->console_active, 0);
}

TEST(FurnitureTalk, FiveCartridgesPageByTwoThenShowTheLastAlone) {
    TalkRoom r;
    r.room.put(0, 5, 6, code(kLamp));
    r.room.construct();
    g_side.games = 5;
    furniture_console_start(r.room.slot_at(5, 6), r.m(), 0, -1);
    r.room.move();
    ASSERT_EQ(r.m()->talk_state, 45);
    EXPECT_EQ(mMsg_get_window()->choice.answer_count, 4); // two games, further games, cancel
    r.talk_runs();
    std::vector<int32_t> pages = {r.m()->game_index};
    r.choose(2);
    r.room.move(2);
    pages.push_back(r.m()->game_index);
    EXPECT_EQ(r.m()->talk_state, 48);
    r.choose(2);
    r.room.move(2);
    pages.push_back(r.m()->game_index);
    EXPECT_EQ(pages, (std::vector<int32_t>{0, 2, 4}));
    EXPECT_EQ(r.m()->talk_state, 46); // one game left: the single-game page
}

TEST(FurnitureTalk, TheSaveAfterAGameWaitsTwoHundredFortyStepsThenSays) {
    struct Case {
        int32_t result;
        int32_t message; // -1: the talk just ends
    };
    const Case cases[] = {{0, -1}, {1, 11116}, {3, 11118}, {5, 11120}, {6, 11121}, {7, 15190}, {8, 12402}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        TalkRoom r;
        r.room.construct();
        g_side.save_result = c.result;
        console_flags = 0x10;
        r.room.move(); // the returning game's flag asks for the save talk
        EXPECT_EQ(r.m()->next_talk_state, 57);
        r.room.move();
        ASSERT_EQ(r.m()->talk_state, 57);
        EXPECT_EQ(r.m()->save_kind, 1);
        EXPECT_EQ(r.m()->talk_busy, 1);
        EXPECT_EQ(console_flags & 0x18, 0);
        r.talk_runs(8);
        ASSERT_NO_FATAL_FAILURE(r.window_waits_at_continue());
        r.room.move(239);
        EXPECT_EQ(g_side.saves, 0);
        EXPECT_EQ(r.m()->save_wait, 1);
        r.room.move();
        message_load_watch = nullptr;
        EXPECT_EQ(g_side.saves, 1);
        EXPECT_EQ(r.m()->talk_busy, 0);
        EXPECT_EQ(r.m()->next_talk_state, 0);
        message_window* w = mMsg_get_window();
        if (c.message < 0) {
            EXPECT_TRUE(said().empty());
            // The talk ends: the window is no longer held at its continue code but closes.
            EXPECT_EQ(w->advance_locked, 0u);
            EXPECT_TRUE(w->state == kMsgClosing || w->requested_state == kMsgClosing);
        } else {
            EXPECT_EQ(said(), std::vector<int32_t>{c.message});
        }
    }
}

// A built-in game with link image `link`, the hand-held chosen: the talk waits in the search
// state at its continue code.
void reach_the_hand_held_search(TalkRoom& r, int32_t link) {
    r.room.put(0, 5, 6, code(kLamp));
    r.room.construct();
    furniture_console_start(r.room.slot_at(5, 6), r.m(), 3, link);
    r.room.move();
    ASSERT_EQ(r.m()->talk_state, 40);
    r.talk_runs();
    r.choose(1);
    r.room.move(2);
    ASSERT_EQ(r.m()->talk_state, 59);
    r.messages.waits_at(15822);
}

TEST(FurnitureTalk, TheHandHeldSearchGivesUpAfterSixtyTries) {
    TalkRoom r;
    reach_the_hand_held_search(r, 0);
    ASSERT_EQ(mMsg_current_message_no(mMsg_get_window()), 15822);
    said().clear();
    message_load_watch = [](int32_t n) { said().push_back(n); };
    r.room.move(59); // the entry frame made the first try
    EXPECT_EQ(r.m()->next_talk_state, 59);
    r.room.move();
    message_load_watch = nullptr;
    EXPECT_EQ(r.m()->next_talk_state, 60);
    EXPECT_EQ(said(), std::vector<int32_t>{15823});
}

// A hand-held on the link: it sends its code at once and takes every word; its probe reports
// no boot in progress and every boot it is asked for is kept.
struct HandHeld {
    static inline std::vector<std::pair<const uint8_t*, int32_t>> boots;
    static inline bool code_sent = false;
    HandHeld() {
        boots.clear();
        code_sent = false;
        LinkPlatform p{};
        p.probe = [](int32_t, uint32_t*) -> int32_t { return 0; };
        p.boot = [](int32_t, int32_t, int32_t, const uint8_t* program, int32_t length, uint8_t*) -> int32_t {
            boots.emplace_back(program, length);
            return -1;
        };
        p.get_status = [](int32_t, uint8_t* status) -> int32_t {
            *status = code_sent ? 0x30 : 0x38;
            return 0;
        };
        p.read = [](int32_t, uint8_t* buffer, uint8_t* status) -> int32_t {
            const uint32_t w = kLinkPeerCode;
            for (int i = 0; i < 4; i++) buffer[i] = static_cast<uint8_t>(w >> (24 - 8 * i));
            code_sent = true;
            *status = 0x30;
            return 0;
        };
        p.reset = [](int32_t, uint8_t*) -> int32_t { return 0; };
        p.write = [](int32_t, const uint8_t*, uint8_t*) -> int32_t { return 0; };
        link_platform() = p;
    }
    ~HandHeld() {
        link_platform() = link_platform_defaults();
        link_port_clear();
        link_state_clear();
    }
};

// A built-in game with link image 5: the search finds the hand-held, and the talk is left in
// the state that sends the image (its entry made).
void reach_the_image_send(TalkRoom& r) {
    reach_the_hand_held_search(r, 5);
    if (testing::Test::HasFatalFailure()) return;
    r.room.move(2); // the hand-held's code comes in, then ours goes out
    ASSERT_EQ(r.m()->next_talk_state, 63);
    said().clear();
    message_load_watch = [](int32_t n) { said().push_back(n); };
    r.room.move();
    ASSERT_EQ(r.m()->talk_state, 63);
}

// The image of the link index goes to the hand-held with its size while the link piece plays;
// the boot is never confirmed, so after the probe's 120 tries the send ends as failed, the
// image goes back and the play state's own transfer image stays.
TEST(FurnitureTalk, TheLinkImageIsBootedUnderTheLinkPieceThenReturned) {
    TalkRoom r;
    HandHeld handheld;
    std::vector<uint8_t> resource(2048 + 64, 0x5A);
    r.fakes.data_resources[27] = resource;
    link_image_prepare();
    const uint8_t* play_image = link_image_data();
    ASSERT_NE(play_image, nullptr);
    reach_the_image_send(r);
    EXPECT_EQ(g_side.images_loaded, std::vector<int32_t>{5});
    EXPECT_TRUE(r.fakes.log.has("Vx_SubMusicStart(71)"));
    r.room.move(119); // the entry frame made the first try: 120 in all
    EXPECT_EQ(r.m()->next_talk_state, 63);
    EXPECT_TRUE(g_side.images_freed.empty());
    EXPECT_FALSE(r.fakes.log.has("Vx_SubMusicStop(71)"));
    r.room.move();
    message_load_watch = nullptr;
    EXPECT_EQ(r.m()->next_talk_state, 60);
    EXPECT_EQ(said(), std::vector<int32_t>{15828});
    EXPECT_TRUE(r.fakes.log.has("Vx_SubMusicStop(71)"));
    EXPECT_EQ(g_side.images_freed, std::vector<void*>{g_link_image});
    EXPECT_EQ(link_image_data(), play_image);
    EXPECT_EQ(link_image_size(), 64u);
    link_image_free();
    EXPECT_FALSE(HandHeld::boots.empty());
    for (const auto& boot : HandHeld::boots) {
        EXPECT_EQ(boot.first, g_link_image);
        EXPECT_EQ(boot.second, 16);
    }
}

// No image for the link index: nothing is booted, the send ends at once as failed, and the
// piece that started with it stops again.
TEST(FurnitureTalk, WithoutALinkImageTheSendEndsAsFailed) {
    TalkRoom r;
    HandHeld handheld;
    g_side.has_image = false;
    reach_the_image_send(r);
    message_load_watch = nullptr;
    EXPECT_EQ(g_side.images_loaded, std::vector<int32_t>{5});
    EXPECT_EQ(r.m()->next_talk_state, 60);
    EXPECT_EQ(said(), std::vector<int32_t>{15828});
    EXPECT_TRUE(HandHeld::boots.empty());
    EXPECT_TRUE(g_side.images_freed.empty());
    EXPECT_EQ(r.fakes.log.starting("Vx_SubMusic"),
              (std::vector<std::string>{"Vx_SubMusicStart(71)", "Vx_SubMusicStop(71)"}));
}

// The program's side asks the 8-bit console for the image, which has none in this build.
TEST(FurnitureTalk, TheProgramSideAsksTheConsoleForTheLinkImage) {
    TalkRoom r;
    HandHeld handheld;
    FurnitureConsoleSide side = fake_side();
    const FurnitureConsoleSide program = furniture_console_program_side();
    side.load_link_image = program.load_link_image;
    side.free_link_image = program.free_link_image;
    furniture_console_side_install(side);
    const LeastForm* load = least_form_named("tovarin_link_image_load");
    ASSERT_NE(load, nullptr);
    const uint32_t before = load->reached;
    reach_the_image_send(r);
    message_load_watch = nullptr;
    EXPECT_EQ(load->reached, before + 1);
    EXPECT_EQ(r.m()->link_image, nullptr);
    EXPECT_EQ(r.m()->next_talk_state, 60);
    EXPECT_EQ(said(), std::vector<int32_t>{15828});
}

TEST(FurnitureTalk, DestructionKeepsOnlyTheStartedGamesBit) {
    struct Case {
        int32_t before, after;
    };
    for (const Case& c : {Case{0x1C, 0x08}, Case{0x14, 0x10}, Case{0x05, 0}}) {
        TalkRoom r;
        r.room.construct();
        console_flags = c.before;
        r.room.destruct();
        EXPECT_EQ(console_flags, c.after);
    }
}

} // namespace

namespace {

TEST(FurnitureTalk, TheOwnerChangesTheDiscThroughThePocketsOrTheSongList) {
    TalkRoom r;
    r.room.put(0, 5, 6, code(kDisc));
    r.room.construct();
    FurnitureSlot* s = r.room.slot_at(5, 6);
    s->stored_items[0] = 0x2A05;
    player_pocket_set(player_current(), 4, 0x2A09, 0);
    r.use(s, 23);
    r.room.move(2);
    ASSERT_EQ(r.m()->talk_state, 26); // the owner, switched off
    r.talk_runs();
    // Answer 0: a disc from the pockets.
    r.choose(0);
    r.room.move();
    EXPECT_EQ(r.m()->next_talk_state, 30);
    r.room.move(2);
    EXPECT_EQ(r.m()->talk_state, 31);
    EXPECT_EQ(r.room.play()->submenu.requested_kind, 1);
    EXPECT_EQ(r.room.play()->submenu.arg_a, 10); // the discs filter
    r.room.move(2);
    EXPECT_EQ(r.m()->talk_state, 31);          // the window is still asked for
    r.room.play()->submenu.requested_kind = 0; // the menu has finished
    r.room.play()->submenu.handover_count = 1;
    r.room.play()->submenu.handover_list[0].item = 0x2A09;
    r.room.move();
    EXPECT_EQ(s->stored_items[0], 0x2A09);
    EXPECT_EQ(s->switch_on, 1);
    EXPECT_EQ(r.m()->playing_song, 0x2A09 - 0x2980);
    EXPECT_EQ(r.m()->next_talk_state, 34);
}

TEST(FurnitureTalk, TheSongListOpensAtTheCurrentDisc) {
    TalkRoom r;
    r.room.put(0, 5, 6, code(kDisc));
    r.room.construct();
    reinterpret_cast<uint32_t*>(house_record(0) + 0x2684)[0] = 1u << 5;
    FurnitureSlot* s = r.room.slot_at(5, 6);
    s->stored_items[0] = 0x2A05;
    s->switch_on = 1;
    r.use(s, 23);
    r.room.move(2);
    ASSERT_EQ(r.m()->talk_state, 25);
    r.talk_runs();
    r.choose(1);
    r.room.move(3);
    EXPECT_EQ(r.m()->talk_state, 33);
    EXPECT_EQ(r.room.play()->submenu.requested_kind, 21);
    EXPECT_EQ(r.room.play()->submenu.arg_a, 5);
    EXPECT_EQ(r.m()->owned_songs[0], 1u << 5);
}

} // namespace

namespace {

TEST(FurnitureTalk, PuttingAnItemIntoAnEmptyStorageFillsTheFirstContent) {
    TalkRoom r;
    r.room.put(0, 5, 6, code(kStorage));
    r.room.construct();
    FurnitureSlot* s = r.room.slot_at(5, 6);
    player_pocket_set(player_current(), 2, 0x2100, 0);
    r.use(s, 1);
    r.room.move(2);
    ASSERT_EQ(r.m()->talk_state, 2);
    r.talk_runs();
    r.choose(0);
    r.room.move();
    ASSERT_EQ(r.m()->next_talk_state, 14);
    r.room.move(2);
    EXPECT_EQ(r.m()->talk_state, 15);
    EXPECT_EQ(r.room.play()->submenu.requested_kind, 1);
    EXPECT_EQ(r.room.play()->submenu.arg_a, 9); // the storage filter
    r.room.play()->submenu.requested_kind = 0;
    r.room.play()->submenu.handover_count = 1;
    r.room.play()->submenu.handover_list[0].item = 0x2100;
    r.room.move();
    EXPECT_EQ(s->stored_items[0], 0x2100);
    EXPECT_EQ(s->use_state, 5); // closing
    EXPECT_EQ(r.m()->next_talk_state, 16);
}

} // namespace

namespace {

// Both the program's console side and a side without a start of its own start a built-in game
// through the play state: the scene and the player's position become the return point, the game
// (3) is remembered and the play state switches by its transition request 3.
TEST(FurnitureTalk, AGameStartRecordsTheReturnPointAndTheGame) {
    struct Case {
        const char* name;
        FurnitureConsoleSide side;
    } cases[] = {{"no start of its own", FurnitureConsoleSide{}},
                 {"the program's side", furniture_console_program_side()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TalkRoom r;
        furniture_console_side_install(c.side);
        r.room.put(0, 5, 6, code(kLamp));
        r.room.construct();
        r.room.play()->scene = 20;
        r.room.player()->actor.world.pos = {123.75f, 40.5f, 456.25f};
        scene_return_record = {};
        scene_return_record.scene = 99;
        scene_return_value = -99;
        r.room.play()->transition_request = 0;
        furniture_console_start(r.room.slot_at(5, 6), r.m(), 3, 255); // built-in game 3, no link image
        r.room.move();
        ASSERT_EQ(r.m()->talk_state, 40);
        r.talk_runs();
        r.choose(0); // start it
        r.room.move();
        EXPECT_EQ(r.m()->next_talk_state, 41);
        r.talk_ends();
        r.room.move(3);
        EXPECT_EQ(r.m()->console_active, 0);
        EXPECT_EQ(console_flags & 0x08, 0x08);
        EXPECT_EQ(scene_return_record.scene, 20);
        EXPECT_EQ(scene_return_record.x, 123);
        EXPECT_EQ(scene_return_record.y, 40);
        EXPECT_EQ(scene_return_record.z, 456);
        EXPECT_EQ(scene_return_value, 3);
        EXPECT_EQ(r.room.play()->transition_request, 3);
        EXPECT_EQ(r.room.play()->transition_type, 3);
    }
}

std::string word(int n) { return std::string(reinterpret_cast<const char*>(mMsg_get_window()->insert_words[n]), 16); }

// Result 6 of the save import before a game (message 15189) and of the save after it (message
// 11121) names the card state in insert word 0; word 4 holds it as always.
TEST(FurnitureTalk, ResultSixNamesTheCardStateInWordZero) {
    {
        SCOPED_TRACE("the import before a built-in game");
        TalkRoom r;
        r.card_not_ready_text();
        r.room.put(0, 5, 6, code(kLamp));
        r.room.construct();
        g_side.import_result = 6;
        furniture_console_start(r.room.slot_at(5, 6), r.m(), 3, 255);
        r.room.move();
        ASSERT_EQ(r.m()->talk_state, 40);
        r.talk_runs();
        std::memset(mMsg_get_window()->insert_words[0], 'x', 16);
        said().clear();
        message_load_watch = [](int32_t n) { said().push_back(n); };
        r.choose(0);
        r.room.move();
        message_load_watch = nullptr;
        EXPECT_EQ(said(), std::vector<int32_t>{15189});
        EXPECT_EQ(r.m()->next_talk_state, 41);
        EXPECT_EQ(word(0), "CARD NOT READY  ");
        EXPECT_EQ(word(4), "CARD NOT READY  ");
    }
    {
        SCOPED_TRACE("the save after a cartridge game");
        TalkRoom r;
        r.card_not_ready_text();
        r.room.construct();
        g_side.save_result = 6;
        console_flags = 0x10;
        r.room.move(2);
        ASSERT_EQ(r.m()->talk_state, 57);
        r.talk_runs(8);
        ASSERT_NO_FATAL_FAILURE(r.window_waits_at_continue());
        std::memset(mMsg_get_window()->insert_words[0], 'x', 16);
        r.room.move(240);
        message_load_watch = nullptr;
        EXPECT_EQ(said(), std::vector<int32_t>{11121});
        EXPECT_EQ(word(0), "CARD NOT READY  ");
        EXPECT_EQ(word(4), "CARD NOT READY  ");
    }
}

} // namespace
