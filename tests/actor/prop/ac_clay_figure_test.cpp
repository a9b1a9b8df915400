// The clay figures: the house figure's money hand-over with its bags, its dance speeds by owner
// and state, the talk variants and the menus on a scripted window, the walk to the door that
// gives up after 160 steps, the unsaved-reset press, and the talking figure's talk.
#include "support/game/effect_harness.h"
#include "support/game/game_data_file.h"

#include "actor/prop/ac_house_figure.h"
#include "actor/prop/ac_talking_figure.h"
#include "actor/structure/ac_my_house.h"
#include "actor/structure/structure_actor.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_house.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// The player's walk requests: the point, the speed ratio and the value.
struct Walk {
    float x, z, ratio;
    int32_t value;
};
// This is global because the walk request is a plain function pointer, and the lambda put there
// cannot capture the fixture. SetUp empties it for each test.
std::vector<Walk> g_walks;

// The player and the house are put at the heads of their actor lists, where the figure can find
// them. No real talk runs: a test plays its part by setting demo_running, the talker_ready field,
// the demo board and the message window, then moves the figure one step and reads its state.
class ClayFigureTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    ScriptedMessages msgs{fakes};
    PlayShell shell;
    std::unique_ptr<PlayerActor> player{new PlayerActor{}};
    std::unique_ptr<StructureActor> house{new StructureActor{}};
    GameState* saved_state = game_current_state;

    void SetUp() override {
        for (int m : {2341, 2343, 2344, 2346, 2347, 2348, 2350, 2356, 2357, 2358, 2359}) msgs.messages[m] = "m";
        msgs.install();
        use_fresh_player(0);
        make_town_player(0, "HANNA", 0x1111, true);
        make_town_player(1, "OTTO", 0x2222);
        // Two bits for each house, house 0 lowest. House 2, for example, reads (0b11100100 >> 4) &
        // 3 = 2.
        common_data.save.house_map = 0b11100100; // player n in house n
        shell.play()->actors.lists[kPartPlayer].head = &player->actor;
        // The request is recorded and nothing else. The player stays where it is, so a test that
        // needs it to arrive sets its position by hand.
        player->service_table.request_demo_walk = [](PlayState*, float x, float z, float ratio, int32_t value,
                                                     int32_t) {
            g_walks.push_back({x, z, ratio, value});
            return 1;
        };
        house->actor.profile_id = kMyHouseProfile;
        house->actor.name_id = kMyHouseFirstItem;
        shell.play()->actors.lists[kPartStructures].head = &house->actor;
        // This points into the shell, so TearDown has to put the old pointer back before the shell
        // is destroyed.
        game_current_state = &shell.play()->state;
        g_walks.clear();
        demo_board_clear();
    }
    void TearDown() override {
        game_current_state = saved_state;
        demo_board_clear();
        // The flag lives in the common block and outlasts the fixture. Left set, it would make a
        // press at the figure in a later test write a reaction instead of offering the talk.
        common_data.rt.player.unsaved_quit_visit_due = 0;
    }
    PlayState* play() { return shell.play(); }
    uint8_t* me() { return player_current(); }
    // The first 20 bytes of a player's record are the identity that a house record begins with.
    // Copying them makes that player the owner, and player_id_clear on the same bytes makes the
    // house unowned.
    static void own_house(int house, int player) {
        std::memcpy(house_record(house), common_data.save.players[player], 20);
    }
    // House and player records are handled as raw bytes here, so amounts go in and out through
    // memcpy and no aligned uint32_t is assumed at the offset.
    static void set_takings(int house, uint32_t money) { std::memcpy(house_record(house) + kHouseTakings, &money, 4); }
    uint32_t wallet() {
        uint32_t w = 0;
        std::memcpy(&w, me() + kPrWallet, 4);
        return w;
    }
    void set_wallet(uint32_t w) { std::memcpy(me() + kPrWallet, &w, 4); }
    // A figure whose first move has run, at (2000, 0, 1600) in front of house `h`.
    std::unique_ptr<LoneActor> figure(int h = 0) {
        auto lone = std::make_unique<LoneActor>(play(), house_figure_profile, Vec3f{2000, 0, 1600});
        lone->as<HouseFigure>()->house = static_cast<uint8_t>(h);
        // The player stands 500 away for the first move, well outside the 80 at which the figure
        // turns to it, so the figure does not go to state 1 yet.
        player->actor.world.pos = {2500, 0, 1600};
        lone->move();
        return lone;
    }
    // Gives the figure both things a menu state looks for: the window waiting at its continue
    // point with answer `a`, and a 1 on the board at order 4. The figure acts on them at its next
    // move.
    void answer(int32_t a, int32_t column = 9) {
        message_waits_at_continue(2341, a);
        demo_board_set(4, column, 1);
    }
};

TEST_F(ClayFigureTest, MoneyGoesIntoTheWalletAndWhatPasses99998IntoBags) {
    struct Case {
        uint32_t wallet, held;
        int free_pockets;
        bool ok;
        uint32_t after;
        // The sum of wallet and held money is cut by 30,000 for each bag until at most 99,998 is
        // left. 129,998 takes one bag and leaves 99,998; 129,999 takes two and leaves 69,999,
        // since one bag would leave 99,999. Each bag needs a free pocket, so two bags with one
        // free pocket is refused, while 50,000 needs no bag and passes with full pockets.
        int bags;
    } cases[] = {
        {0, 99998, 15, true, 99998, 0},  {1, 99998, 15, true, 69999, 1}, {99999, 30000, 15, true, 69999, 2},
        {0, 129998, 15, true, 99998, 1}, {0, 129999, 2, true, 69999, 2}, {0, 129999, 1, false, 0, 0},
        {50000, 0, 0, true, 50000, 0},   {99998, 1, 0, false, 99998, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wallet) + " + " + std::to_string(c.held));
        // The rows share one player record, so bags from the row before would fill pockets and be
        // counted again if it were not started afresh.
        player_record_init(me());
        make_town_player(0, "HANNA", 0x1111, true);
        // Fills the pockets from the back, so exactly free_pockets of the 15 stay empty.
        for (int slot = c.free_pockets; slot < 15; slot++) player_pocket_set(me(), slot, 0x2000, 0);
        set_wallet(c.wallet);
        EXPECT_EQ(house_figure_collect_money(c.held), c.ok);
        // A refusal leaves everything as it was: the wallet keeps its old amount and no bag is
        // handed over, not even one that would have fitted.
        EXPECT_EQ(wallet(), c.ok ? c.after : c.wallet);
        EXPECT_EQ(player_pocket_count(me(), kMoneyBag), c.bags);
    }
}

TEST_F(ClayFigureTest, TheMoneyStateTakesTheTakingsOrTellsHowManyBags) {
    own_house(0, 0);
    auto lone = figure(0);
    HouseFigure* f = lone->as<HouseFigure>();
    for (bool fits : {true, false}) {
        SCOPED_TRACE(fits);
        player_record_init(me());
        make_town_player(0, "HANNA", 0x1111, true);
        if (!fits)
            for (int slot = 0; slot < 15; slot++) player_pocket_set(me(), slot, 0x2000, 0);
        set_wallet(90000);
        // One bag would leave 100,000, still above 99,998, so a second is needed and 70,000 stays
        // in the wallet.
        set_takings(0, 40000); // 130,000: two bags
        house_figure_set_state(f, play(), 2);
        fakes.demo_running = 1; // the talk runs while the figure waits for the board
        lone->move();
        EXPECT_EQ(f->state, 2) << "waits for the board";
        answer(0);
        lone->move();
        uint32_t takings = 0;
        std::memcpy(&takings, house_record(0) + kHouseTakings, 4);
        // The takings are cleared once the player has the money. When the bags do not fit, the
        // full 40,000 stays with the house for another try.
        EXPECT_EQ(takings, fits ? 0u : 40000u);
        EXPECT_EQ(mMsg_get_window()->next_message, fits ? 2358 : 2359);
        EXPECT_EQ(f->state, fits ? 3 : 5);
        // The number of bags goes into the message as a digit, in the second insert word.
        if (!fits) EXPECT_EQ(mMsg_get_window()->insert_words[1][0], '2');
        fakes.demo_running = 0;
    }
}

TEST_F(ClayFigureTest, DanceSpeedsByOwnerAndState) {
    struct Case {
        int owner; // -1 none, 0 the current player, 1 another player
        int state;
        float start_target;
        // In states 0 and 1 the target depends on the owner: 0.3 and 0.45 for the current player,
        // 0.1 in both for another player. Unowned, it becomes a quarter of the target before it,
        // 0.3 / 4 = 0.075, and 0 stays 0. The other states listed use 0.3 whoever owns the house.
        float target;
    } cases[] = {
        {0, 0, 0.0f, 0.3f},    {0, 1, 0.0f, 0.45f}, {1, 0, 0.0f, 0.1f}, {1, 1, 0.0f, 0.1f},  {-1, 0, 0.3f, 0.075f},
        {-1, 1, 0.3f, 0.075f}, {-1, 1, 0.0f, 0.0f}, {0, 2, 0.0f, 0.3f}, {-1, 5, 0.0f, 0.3f}, {1, 16, 0.0f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + " state " + std::to_string(c.state));
        // Wipes the owner left by the row before, so that a row with owner -1 really has none.
        std::memset(house_record(0), 0, 20);
        player_id_clear(house_record(0));
        if (c.owner >= 0) own_house(0, c.owner);
        auto lone = figure(0);
        HouseFigure* f = lone->as<HouseFigure>();
        // This has to come after the first move, which has already been through a state, and
        // before the state is set, because the unowned speed is worked out from it.
        f->target_speed = c.start_target;
        house_figure_set_state(f, play(), c.state);
        EXPECT_FLOAT_EQ(f->target_speed, c.target);
        EXPECT_EQ(f->skeleton.frame.mode, c.owner < 0 && c.state <= 1 ? 0 : 1) << "stops at its end unowned";
    }
    // The speed chases the target by 0.05 rising and 0.015 falling.
    own_house(0, 0);
    auto lone = figure(0);
    HouseFigure* f = lone->as<HouseFigure>();
    f->skeleton.frame.speed = 0.0f;
    house_figure_set_state(f, play(), 0);
    lone->move();
    // From 0 toward 0.3 the first step adds 0.05.
    EXPECT_FLOAT_EQ(f->skeleton.frame.speed, 0.05f);
    f->skeleton.frame.speed = 0.3f;
    f->target_speed = 0.1f;
    // An empty state procedure leaves the 0.1 set by hand alone, so the move shows just the chase:
    // 0.3 - 0.015 = 0.285.
    f->state_proc = [](HouseFigure*, PlayState*) {};
    lone->move();
    EXPECT_FLOAT_EQ(f->skeleton.frame.speed, 0.285f);
}

TEST_F(ClayFigureTest, TalkVariantsAndTheirNextStates) {
    struct Case {
        const char* what;
        int owner;
        uint32_t takings;
        int32_t flag_a;
        bool heard;
        // The rows also show which condition wins. No owner gives 0 and another owner gives 3. For
        // the owner, the flag with the introduction not yet heard gives 4; once it is heard, the
        // money decides, 1 with takings and 2 without.
        int32_t variant, next;
    } cases[] = {
        {"unowned", -1, 0, 0, false, 0, 5},
        {"a visitor's look", 1, 0, 0, false, 3, 8},
        {"the owner's introduction", 0, 0, 1, false, 4, 5},
        {"heard already", 0, 0, 1, true, 2, 3},
        {"money held", 0, 500, 0, false, 1, 2},
        {"no money", 0, 0, 0, false, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player_id_clear(house_record(0));
        if (c.owner >= 0) own_house(0, c.owner);
        house_record(0)[kHouseRoomFlags] = c.heard ? kHouseIntroHeard : 0;
        set_takings(0, c.takings);
        fakes.event_flag_a = c.flag_a;
        auto lone = figure(0);
        HouseFigure* f = lone->as<HouseFigure>();
        EXPECT_EQ(house_figure_variant(f), c.variant);
        // 50 away from the figure, inside its reach of 80.
        player->actor.world.pos = {2050, 0, 1600};
        lone->move();
        ASSERT_EQ(f->state, 1) << "the player came within 80";
        fakes.demo_running = 1;
        // With the talk running and talker_ready at 0, the figure leaves state 1 for the state
        // that belongs to its variant.
        demo_record.talker_ready = 0;
        lone->move();
        EXPECT_EQ(f->state, c.next);
        fakes.demo_running = 0;
    }
    fakes.event_flag_a = 0;
}

TEST_F(ClayFigureTest, TheOwnerMenuOpensThePocketsForTheHouseAndComesBack) {
    own_house(0, 0);
    auto lone = figure(0);
    HouseFigure* f = lone->as<HouseFigure>();
    house_figure_set_state(f, play(), 3);
    // Answer 1 in the owner's menu sends the figure to state 6, where it waits for the window to
    // be suspended before it asks for the pockets.
    answer(1);
    lone->move();
    ASSERT_EQ(f->state, 6);
    EXPECT_EQ(f->window_kind, 1);
    EXPECT_EQ(play()->submenu.requested_kind, 0) << "not before the window is suspended";
    // The test suspends the window by hand, and the figure asks for the pockets at the very next
    // move.
    mMsg_get_window()->state = kMsgSuspended;
    lone->move();
    EXPECT_EQ(f->state, 7);
    EXPECT_EQ(play()->submenu.requested_kind, kSubmenuPocket);
    EXPECT_EQ(play()->submenu.arg_a, 2);
    EXPECT_EQ(play()->submenu.arg_b, 0);
    play()->submenu.process_state = 3; // the pockets are open
    // The window is waiting again while the pockets are still open. The figure stays in state 7,
    // so it goes by the submenu's process_state and returns to the menu when that is 0.
    mMsg_get_window()->state = kMsgWaiting;
    lone->move();
    EXPECT_EQ(f->state, 7);
    play()->submenu.process_state = 0;
    lone->move();
    EXPECT_EQ(f->state, 3);
    EXPECT_EQ(f->window_kind, 0);
    // The design menu's "none" clears the design byte.
    house_record(0)[kHouseFigure] = 3;
    house_figure_set_state(f, play(), 11);
    answer(1);
    lone->move();
    EXPECT_EQ(house_record(0)[kHouseFigure], 255);
    EXPECT_EQ(f->state, 3);
}

// The states that wait for an answer (the money, both owner menus, the visitor's menu, the design
// and go-inside menus) wait while their talk runs; once the talk has ended unanswered the figure is
// near the player again and offers its talk at the next frame.
TEST_F(ClayFigureTest, AMenuWhoseTalkEndedUnansweredOffersItsTalkAgain) {
    own_house(0, 0);
    for (int32_t state : {2, 3, 4, 8, 11, 12}) {
        SCOPED_TRACE(state);
        // A new figure for each state, so no window kind or count is carried over from the state
        // before.
        auto lone = figure(0);
        HouseFigure* f = lone->as<HouseFigure>();
        player->actor.world.pos = {2050, 0, 1600};
        lone->move();
        ASSERT_EQ(f->state, 1);
        house_figure_set_state(f, play(), state);
        fakes.demo_running = 1;
        lone->move();
        EXPECT_EQ(f->state, state) << "waits while the talk runs";
        fakes.demo_running = 0;
        lone->move();
        EXPECT_EQ(f->state, 1) << "the talk ended without an answer";
        // Drops what earlier moves logged, so the single request counted below belongs to the next
        // move.
        fakes.log.clear();
        lone->move();
        EXPECT_EQ(fakes.log.starting("demo_queue_request(7)").size(), 1u) << "the talk is offered again";
    }
}

TEST_F(ClayFigureTest, TheWalkToTheDoorGivesUpAfter160Steps) {
    own_house(0, 0);
    auto lone = figure(0);
    HouseFigure* f = lone->as<HouseFigure>();
    player->actor.world.pos = {2000, 0, 1600}; // the outside side of house 0 (x below 2095)
    house->door_state = 0;
    house_figure_set_state(f, play(), 14);
    // The figure is still walking after 159 moves. The 160th gives up, goes back to state 0 and
    // sets the door to 1.
    lone->move(159);
    EXPECT_EQ(f->state, 14);
    ASSERT_EQ(g_walks.size(), 1u) << "one walk request while the side stays";
    EXPECT_FLOAT_EQ(g_walks[0].x, 2098.0f);
    EXPECT_FLOAT_EQ(g_walks[0].z, 1540.0f);
    EXPECT_FLOAT_EQ(g_walks[0].ratio, 3.0f) << "the demo position's ratio";
    EXPECT_EQ(g_walks[0].value, 0);
    EXPECT_EQ(demo_board_get(0, 2), 2098);
    // The board holds whole numbers, so the ratio goes in as hundredths: 3.0 becomes 300.
    EXPECT_EQ(demo_board_get(0, 7), 300);
    lone->move();
    EXPECT_EQ(f->state, 0);
    EXPECT_EQ(house->door_state, 1);
    // Past the threshold the walk turns to the inside point; there the door opens (6), and
    // without the player going in the door closes again after 80 more steps.
    house->door_state = 0;
    // Emptied so that the request for the inside point is the one at index 0.
    g_walks.clear();
    house_figure_set_state(f, play(), 14);
    // An x of 2100 is past the threshold at 2095, so the target changes to the inside point (2110,
    // 1474).
    player->actor.world.pos = {2100, 0, 1500};
    lone->move();
    ASSERT_EQ(g_walks.size(), 1u);
    EXPECT_FLOAT_EQ(g_walks[0].x, 2110.0f);
    EXPECT_FLOAT_EQ(g_walks[0].z, 1474.0f);
    // About 2.2 from the inside point, which is near enough to count as arrived. The first move
    // goes to state 15 and the second opens the door and goes to state 16.
    player->actor.world.pos = {2111, 0, 1476};
    lone->move();
    EXPECT_EQ(f->state, 15);
    lone->move();
    EXPECT_EQ(house->door_state, 6);
    EXPECT_EQ(f->state, 16);
    // The wait in state 16 lasts through 79 moves and ends on the 80th.
    lone->move(79);
    EXPECT_EQ(f->state, 16);
    lone->move();
    EXPECT_EQ(f->state, 0);
    EXPECT_EQ(house->door_state, 1);
}

TEST_F(ClayFigureTest, WithTheUnsavedResetFlagAPressAtTheFigureWrites4) {
    own_house(0, 0);
    struct Case {
        // Angles are 16-bit, 65536 to a full turn. The figure is due west of the player, and a
        // facing less than 5000 units off it, about 27 degrees, counts: 4999 passes and 5000 does
        // not. The third row also shows that with the flag set no talk is offered, even when the
        // press misses.
        int16_t facing;
        uint8_t flag;
        uint8_t reaction;
        size_t talks;
    } cases[] = {
        {static_cast<int16_t>(0xC000), 1, 4, 0}, // west, toward the figure
        {static_cast<int16_t>(0xC000 + 4999), 1, 4, 0},
        {static_cast<int16_t>(0xC000 + 5000), 1, 0, 0},
        {static_cast<int16_t>(0xC000), 0, 0, 1}, // no flag: the talk is offered instead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.facing) + " flag " + std::to_string(c.flag));
        auto lone = figure(0);
        HouseFigure* f = lone->as<HouseFigure>();
        player->actor.world.pos = {2050, 0, 1600};
        player->actor.shape_angle.y = c.facing;
        lone->move();
        ASSERT_EQ(f->state, 1);
        common_data.rt.player.unsaved_quit_visit_due = c.flag;
        common_data.rt.player.unsaved_quit_reaction = 0;
        // The move into state 1 may have logged requests of its own, so the log is emptied to
        // count just the move with the press.
        fakes.log.clear();
        play()->state.pads[0].on.buttons = 0x8000;
        lone->move();
        play()->state.pads[0].on.buttons = 0;
        EXPECT_EQ(common_data.rt.player.unsaved_quit_reaction, c.reaction);
        EXPECT_EQ(fakes.log.starting("demo_queue_request(7)").size(), c.talks);
    }
}

TEST_F(ClayFigureTest, TheTalkingFigureSaysMessage9AndTurnsToThePlayer) {
    LoneActor lone(play(), talking_figure_profile, Vec3f{0, 0, 0});
    auto* t = lone.as<TalkingFigure>();
    player->actor.world.pos = {100, 0, 0}; // east: 0x4000
    lone.move();
    EXPECT_EQ(fakes.log.starting("demo_queue_request(7)").size(), 1u);
    ASSERT_EQ(fakes.demo_start, &talking_figure_talk);
    // The fake queue keeps the start procedure without calling it, so the test calls it, as the
    // demo would when the talk begins.
    fakes.demo_start(lone.get(), play());
    fakes.demo_running = 1;
    lone.move();
    EXPECT_EQ(t->talk_state, 1);
    demo_record.talker_ready = 0;
    lone.move();
    EXPECT_EQ(t->actor.shape_angle.y, 5000) << "at most 5000 a step";
    // 0x4000 is 16384, reached on the fourth turning step: 5000, 10000, 15000, 16384. The spare
    // moves show that it stops there and does not swing past.
    lone.move(5);
    EXPECT_EQ(t->actor.shape_angle.y, 0x4000);
    fakes.demo_running = 0;
    lone.move();
    EXPECT_EQ(t->talk_state, 0);
}

} // namespace

namespace {

TEST_F(ClayFigureTest, TheTalkingFigureDancesTheDataFilesModelAndTakesItsWords) {
    {
        GameDataFile data(data_skeleton("figure", 4) + data_animation("dance", 4, 30) +
                          "table clay_figure_models\n  @figure @dance - - -\nend\n"
                          "table talking_figure_file_words\n  65 66 67 68 69 70 0 0  71 72 73 74 75 0 0 0\nend\n");
        ASSERT_TRUE(data.applied()) << data.error();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(talking_figure_words[0]), 6), "ABCDEF");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(talking_figure_words[1]), 5), "GHIJK");
        LoneActor lone(play(), talking_figure_profile, Vec3f{0, 0, 0});
        auto* t = lone.as<TalkingFigure>();
        ASSERT_NE(t->skeleton.skeleton, nullptr);
        EXPECT_EQ(t->skeleton.skeleton->joint_count, 4);
        ASSERT_NE(t->skeleton.animation, nullptr);
        EXPECT_EQ(t->skeleton.animation->frame_count, 30);
    }
    // All eight bytes are compared, so the zeros that filled the row have to turn back into spaces
    // too.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(talking_figure_words[0]), 8), std::string(8, ' '))
        << "blank again once the file is gone";
    // Words put in place after the file's stay.
    {
        GameDataFile data("table talking_figure_file_words\n  " + data_repeat("65", 16) + "\nend\n");
        ASSERT_TRUE(data.applied()) << data.error();
        // Changed while the file is still in force. When the file goes, it blanks the words only
        // if they are still its own, so the Z stays.
        talking_figure_words[0][0] = 'Z';
    }
    EXPECT_EQ(talking_figure_words[0][0], 'Z');
    // The changed words were left in place, so the test blanks them itself for the tests that
    // follow.
    std::memset(talking_figure_words, ' ', sizeof talking_figure_words);
}

} // namespace

namespace {

// Each figure poses into 16 entries: the root's translation and 15 joints' rotations; a skeleton
// of 16 joints is not posed at all.
TEST_F(ClayFigureTest, BothFiguresPoseASkeletonOnlyWhenItsJointsFitTheirTables) {
    static SkeletonJoint joints[16]{};
    for (int j = 0; j < 16; j++) joints[j].child_count = j + 1 < 16 ? 1 : 0;
    const ClayFigureModels saved = clay_figure_models;
    struct Case {
        // One entry goes to the root's translation, so 15 joints need 1 + 15 = 16 entries and just
        // fit, while 16 joints would need 17.
        uint8_t joints;
        bool posed;
    } cases[] = {{15, true}, {16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.joints) + " joints");
        const Skeleton skeleton{c.joints, 0, joints};
        clay_figure_models = {};
        clay_figure_models.skeleton = &skeleton;
        // Both figures take their skeleton from the same table, so one setting of it tests the two
        // limits.
        LoneActor talker(play(), talking_figure_profile, Vec3f{0, 0, 0});
        EXPECT_EQ(talker.as<TalkingFigure>()->skeleton.skeleton != nullptr, c.posed);
        const auto house_figure = figure();
        EXPECT_EQ(house_figure->as<HouseFigure>()->skeleton.skeleton != nullptr, c.posed);
    }
    // The table points at a skeleton that lived inside the loop, so the old models must go back
    // before another figure is made.
    clay_figure_models = saved;
}

} // namespace
