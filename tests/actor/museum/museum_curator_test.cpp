// The museum curator: its greetings by day, night, visit and completeness, its poses, the
// judgement of an offered item against the donors in the save, the follow-ups after a donation and
// the donation itself through the pocket window and the hand-over.
#include "actor/museum/museum_actors.h"
#include "actor/museum/museum_curator.h"
#include "actor/npc/npc_behaviour.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_museum.h"
#include "game/menu_player.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "support/game/game_harness.h"
#include "support/game/museum_room.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace orv::game_test;

// Plays the curator's talk one step at a time against a save whose donors the tests set up.
// CuratorRoom builds the world, the message window and the curator, then lets a test open a talk,
// jump to a step, run it and set the states it waits for. Greeting, judgement and follow-up rules
// are also called directly with tables of cases. Constructing the room clears the donations, so
// exhibits must be donated after it.
uint32_t letter_flags(int p) {
    uint32_t flags = 0;
    std::memcpy(&flags, common_data.save.players[p] + kPrLetterFlags, 4);
    return flags;
}

// Every exhibit of the four groups donated by player 1 (code 1), less the ones a test leaves out.
void fill_museum(int fossils = 25, int paintings = 15, int fish = 40, int insects = 40) {
    // Exhibits are donated from index 0 up, so a smaller count leaves out the last ones: 14
    // paintings means that painting 14 is still open.
    for (int i = 0; i < fossils; i++) MuseumRoom::donate_fossil(i, 1);
    for (int i = 0; i < paintings; i++) MuseumRoom::donate_painting(i, 1);
    for (int i = 0; i < fish; i++) MuseumRoom::donate_fish(i, 1);
    for (int i = 0; i < insects; i++) MuseumRoom::donate_insect(i, 1);
}

// The curator in a room of the indoor controller with a hand-over table (or none), the real
// message window over scripted texts and the demo manager's talk message watched.
struct CuratorRoom {
    // Static because the observer below captures nothing and could not reach a member of the room.
    // -1 means that no message has been set.
    static inline int32_t talk_message = -1;
    FakeNeighbours fakes;
    VillagerWorld world{fakes};
    ScriptedMessages msgs{fakes};
    handover_service_table handover{};
    // Taken before the constructor body replaces the table, and put back by the destructor.
    handover_service_table* saved_handover = service_table_pointers().handover;
    Actor* actor = nullptr;
    MuseumCurator* c = nullptr;

    explicit CuratorRoom(const RtcDateTime& now, bool with_handover = true, uint8_t special_flags = 0,
                         int32_t previous_scene = 0) {
        install_museum_actors();
        set_game_now(now);
        std::memset(common_data.save.museum, 0, sizeof common_data.save.museum);
        common_data.rt.player_no = 0;
        // The flags and the previous scene must be in place before the curator is made, because it
        // then decides whether bit 0, the mark of an earlier talk, survives.
        common_data.rt.special_flags = special_flags;
        common_data.rt.previous_scene = previous_scene;
        world.start_room(9);
        world.frame();
        msgs.install();
        mMsg_play_init();
        demo_reset();
        demo_board_clear();
        talk_message = -1;
        demo_talk_observer = [](const char* name, int32_t value) {
            if (std::string(name) == "demo_set_talk_message") talk_message = value;
        };
        service_table_pointers().handover = with_handover ? &handover : nullptr;
        // Making the actor can fail, which leaves c null, so tests assert on actor before they use
        // either.
        actor = world.make(kCuratorNameId, 255, 0, 0, 5, 5);
        if (actor != nullptr) c = curator_of(actor);
        world.frames(2);
    }
    // The observer, the service table and the player's fields are global and outlive the room, so
    // they are reset here.
    ~CuratorRoom() {
        demo_talk_observer = nullptr;
        service_table_pointers().handover = saved_handover;
        common_data.rt.player_no = 0;
        common_data.rt.special_flags = 0;
    }
    PlayState* play() { return world.play(); }
    // The talk requested and its opener run as the demo manager starts it: the first message.
    int32_t open() {
        // Cleared first, so that a request that hands over no opener is seen and gives -1.
        fakes.demo_start = nullptr;
        npc_of(actor)->talk_request(actor, play());
        if (fakes.demo_start == nullptr) return -1;
        fakes.demo_start(actor, play());
        return talk_message;
    }
    int32_t start() { return npc_of(actor)->talk_start(actor, play()); }
    // Enters a step with its entry work, which for some steps is the main part: go(25) alone
    // already records the painting.
    void go(int32_t step) { c->set_talk_step(actor, play(), step); }
    // Runs just the talk's current step once, without a world frame, so nothing else moves between
    // two checks.
    void step() { c->talk.main(actor, play()); }
    // The pocket window opened and closed with an item of a slot (0: nothing chosen).
    void pockets_close(uint16_t item, uint8_t slot) {
        // The step has to see the window open once before it is closed, hence the two runs. The
        // item is handed over through the menu's list, with a count of 0 when nothing was chosen.
        submenu_manager& m = play()->submenu;
        m.menu_open = 1;
        step();
        m.menu_open = 0;
        m.handover_count = item != 0 ? 1 : 0;
        m.handover_list[0] = {item, slot, 0};
        step();
    }
    // Writes the window's state directly, so a step that waits for it can be released without
    // running any messages.
    void window_state(int32_t state) { mMsg_get_window()->state = state; }
};

TEST(MuseumCurator, GreetingTableDaytimeAndDonationCountMessages) {
    // 120 is the whole museum (25 + 15 + 40 + 40), so 119 still gets the greeting for an
    // incomplete one. The think step matters too: a resident's first talk by day gives 12110 in
    // step 2 but 12111 in step 1.
    const struct {
        int32_t total;
        bool resident, talked, night;
        int32_t think_step, message;
    } rows[] = {
        {0, false, false, false, 0, 12171},   {0, false, false, true, 0, 12172},   {50, false, true, false, 1, 12181},
        {50, false, true, true, 2, 12174},    {50, true, false, false, 2, 12110},  {50, true, false, false, 1, 12111},
        {50, true, true, false, 1, 12182},    {50, true, true, true, 1, 12114},    {50, true, true, false, 0, 12113},
        {120, false, false, false, 0, 12115}, {120, true, false, false, 1, 12116}, {120, true, true, false, 1, 12180},
        {120, false, true, true, 0, 12118},   {119, true, true, false, 2, 12113},
    };
    for (const auto& r : rows)
        EXPECT_EQ(curator_greeting(r.total, r.resident, r.talked, r.night, r.think_step), r.message)
            << r.total << " " << r.resident << r.talked << r.night << " " << r.think_step;
    const struct {
        int32_t t;
        bool day;
    } times[] = {{21599, false}, {21600, true}, {64799, true}, {64800, false}, {0, false}};
    // The times are seconds of the day: 21600 is 6:00 and counts as day, 64800 is 18:00 and does
    // not.
    for (const auto& t : times) EXPECT_EQ(curator_daytime(t.t), t.day) << t.t;
    const struct {
        int32_t total, message;
    } counts[] = {{0, 12120}, {1, 12121}, {36, 12121}, {37, 12122}, {84, 12122}, {85, 12123}, {120, 12123}};
    // The pairs sit on both sides of each change: 0 alone, 1-36, 37-84 and 85-120.
    for (const auto& n : counts) EXPECT_EQ(curator_count_message(n.total), n.message) << n.total;
}

TEST(MuseumCurator, At5h59m59sItGreetsAsAtNightAndAt6AsByDay) {
    // A resident who talked to it on this visit (bit 0 kept: the player came from another museum room).
    CuratorRoom room(rtc_at(2026, 6, 3, 5, 59, 59), true, 1, 37);
    ASSERT_NE(room.actor, nullptr);
    EXPECT_EQ(room.c->think.process, 0);
    EXPECT_EQ(room.open(), 12114);
    set_game_now(rtc_at(2026, 6, 3, 6, 0, 0));
    // The curator notices the new hour in its own move, so a frame must pass before the next
    // greeting.
    room.world.frame();
    EXPECT_EQ(room.c->think.process, 1);
    EXPECT_EQ(room.open(), 12182);
}

TEST(MuseumCurator, AVisitorsFirstTalkCountsTheDonationsAndTheSecondGoesStraightOn) {
    CuratorRoom room(rtc_at(2026, 6, 3, 12, 0, 0), true, 1, 0);
    ASSERT_NE(room.actor, nullptr);
    EXPECT_EQ(common_data.rt.special_flags & 1, 0); // cleared: the player came from elsewhere
    // Residents are players 0-3, so 4 makes the player a visitor.
    common_data.rt.player_no = 4;
    EXPECT_EQ(room.open(), 12171);
    EXPECT_EQ(room.c->talk.process, 1);
    EXPECT_EQ(room.start(), 1);
    EXPECT_EQ(common_data.rt.special_flags & 1, 1);
    EXPECT_EQ(room.c->think.process, 0);
    // Bit 0 was set during the first talk, and it turns the same visitor's opening from 12171 into
    // 12173.
    EXPECT_EQ(room.open(), 12173);
    EXPECT_EQ(room.c->talk.process, 0);
    // A resident asks what the player wants; with the museum complete there is only small talk.
    common_data.rt.player_no = 0;
    room.open();
    EXPECT_EQ(room.c->talk.process, 2);
    fill_museum();
    EXPECT_EQ(room.open(), 12117);
    EXPECT_EQ(room.c->talk.process, 0);
}

TEST(MuseumCurator, ByNightItKeepsTheNightPoseAndByDayTakesTheDayPose360FramesAfterATalk) {
    {
        CuratorRoom night(rtc_at(2026, 6, 3, 22, 0, 0));
        ASSERT_NE(night.actor, nullptr);
        night.world.frames(3);
        EXPECT_EQ(night.c->think.process, 0);
        EXPECT_EQ(npc_of(night.actor)->target_facing, 0);
        EXPECT_EQ(npc_of(night.actor)->flags, 0u);
    }
    CuratorRoom day(rtc_at(2026, 6, 3, 12, 0, 0));
    ASSERT_NE(day.actor, nullptr);
    day.world.frames(3);
    EXPECT_EQ(day.c->think.process, 2);
    EXPECT_EQ(npc_of(day.actor)->flags, static_cast<uint32_t>(kNpcFlagLookPriority4));
    EXPECT_EQ(npc_of(day.actor)->head_speed_y, 0x100);
    day.start(); // a talk: think step 0 without its init
    day.world.frame();
    EXPECT_EQ(day.c->think.process, 1);
    // Starts at 1 because the frame above already belongs to the 360. The limit of 1000 ends the
    // loop if the pose never changes.
    int frames = 1;
    while (day.c->think.process == 1 && frames < 1000) {
        day.world.frame();
        frames++;
    }
    EXPECT_EQ(frames, 360);
    EXPECT_EQ(day.c->think.process, 2);
}

TEST(MuseumCurator, TheOfferedItemIsJudgedAgainstTheDonorsInTheSave) {
    CuratorRoom room(rtc_at(2026, 6, 3, 12, 0, 0));
    ScriptedRandom random;
    // A donor code is the player's number plus one, so 1 is player 0, the current one. Code 5
    // stands for a donor who is no longer among the four players.
    MuseumRoom::donate_fossil(0, 1);   // 7916: the current player's
    MuseumRoom::donate_painting(0, 2); // 4780: player 1's
    MuseumRoom::donate_fish(0, 5);     // 8960: someone who left
    MuseumRoom::donate_insect(0, 1);   // 11520: the current player's
    MuseumRoom::donate_painting(1, 5); // 4784
    MuseumRoom::donate_insect(1, 3);   // 11521: player 2's
    // A fossil or painting has four item codes and a fish or insect just one. So 7919 is still
    // fossil 0 (7916-7919) and 7920 is fossil 1, while 4787 belongs to painting 1. 4779, 9000 and
    // 11560 lie just outside the exhibit ranges and are turned down.
    const struct {
        uint16_t item;
        float draw; // group B's new exhibits
        int32_t row, message, step;
    } rows[] = {
        {0, 0, 0, 12131, 0},         {9000, 0, 2, 12132, 11},     {9489, 0, 3, 12133, 11},
        {4779, 0, 2, 12132, 11},     {11560, 0, 2, 12132, 11},    {7916, 0, 4, 12139, 12},
        {7919, 0, 4, 12139, 12},     {11520, 0, 7, 12142, 12},    {4780, 0, 9, 12136, 12},
        {11521, 0, 11, 12138, 12},   {8960, 0, 14, 12178, 12},    {4787, 0, 13, 12177, 12},
        {7920, 0, 16, 12175, 19},    {8012, 0, 17, 12159, 20},    {8004, 0, 18, 12160, 20},
        {8008, 0, 19, 12161, 20},    {8000, 0, 20, 12162, 20},    {7996, 0, 21, 12163, 20},
        {4788, 0.1f, 22, 12144, 18}, {4839, 0.5f, 23, 12145, 18}, {4800, 0.9f, 24, 12146, 18},
        {11522, 0, 25, 12166, 22},   {11548, 0, 26, 12167, 21},   {8999, 0, 27, 12169, 24},
    };
    for (const auto& r : rows) {
        // Only a new painting draws a random number, to choose among three messages. Queueing one
        // for the other rows would leave it over for a later case.
        if (r.row >= 22 && r.row <= 24) random.queue({r.draw});
        const CuratorJudgement j = curator_judge(r.item);
        EXPECT_EQ(j.row, r.row) << r.item;
        EXPECT_EQ(j.message, r.message) << r.item;
        EXPECT_EQ(j.step, r.step) << r.item;
    }
}

TEST(MuseumCurator, FollowUpsTellOfCompleteSetsGroupsAndRemarks) {
    CuratorRoom room(rtc_at(2026, 6, 3, 12, 0, 0));
    // Set 1 of group A (7928-7939: exhibits 3-5) is complete; set 0 lacks exhibit 2.
    for (int i : {0, 1, 3, 4, 5, 18, 19}) MuseumRoom::donate_fossil(i, 1);
    // The first column is the donation step just finished. Items 7928 and 7939 are fossils 3 and 5
    // of the complete set and get 12153, while 7916 is fossil 0, whose set is one short, and gets
    // 12164.
    const struct {
        int32_t after;
        uint16_t item;
        int32_t message, step;
    } rows[] = {
        {26, 7928, 12153, 32}, {26, 7939, 12153, 32},  {26, 7916, 12164, 32},  {26, 7988, 12158, 32},
        {26, 7996, 12164, 32}, {27, 7916, 12147, 17},  {25, 4780, 12147, 17},  {28, 11548, 12147, 17},
        {30, 8960, 12147, 17}, {29, 11526, 14941, 31}, {29, 11559, 14951, 31},
    };
    for (const auto& r : rows) {
        const CuratorFollowUp f = curator_follow_up(r.after, r.item);
        EXPECT_EQ(f.message, r.message) << r.after << " " << r.item;
        EXPECT_EQ(f.step, r.step) << r.after << " " << r.item;
    }
    // With the groups full, the answer depends on the donation step alone, so an item of 0 will
    // do.
    fill_museum();
    const struct { int32_t after, message; } complete[] = {{25, 12149}, {27, 12165}, {28, 12168}, {30, 12170}};
    for (const auto& r : complete) {
        EXPECT_EQ(curator_follow_up(r.after, 0).message, r.message) << r.after;
        EXPECT_EQ(curator_follow_up(r.after, 0).step, 33) << r.after;
    }
    EXPECT_EQ(curator_remark_c(8963), 14976);
    EXPECT_EQ(curator_remark_c(8999), 14968);
    EXPECT_EQ(curator_remark_d(11520), 14934);
}

TEST(MuseumCurator, OfferingNothingEndsWith12131) {
    CuratorRoom room(rtc_at(2026, 6, 3, 12, 0, 0));
    ASSERT_NE(room.actor, nullptr);
    room.go(5);
    room.msgs.waits_at(12112);
    room.step();
    EXPECT_EQ(room.c->talk.process, 6);
    room.step(); // not yet suspended
    EXPECT_EQ(room.c->talk.process, 6);
    // Suspending the window is what lets step 6 go on to the pockets.
    room.window_state(kMsgSuspended);
    room.step();
    EXPECT_EQ(room.c->talk.process, 7);
    // Nothing chosen skips the hand-over steps 8 and 9 and goes straight to step 10, which gives
    // the verdict once the window waits.
    room.pockets_close(0, 0);
    EXPECT_EQ(room.c->talk.process, 10);
    room.window_state(kMsgWaiting);
    room.step();
    EXPECT_EQ(room.c->remembered, 12131);
    EXPECT_EQ(room.c->talk.process, 0);
}

TEST(MuseumCurator, ANewExhibitIsDonatedItsDonorRecordedAndItsPocketSlotEmptied) {
    CuratorRoom room(rtc_at(2026, 6, 3, 12, 0, 0));
    ASSERT_NE(room.actor, nullptr);
    // 8961 is fish 1, put in pocket 3, so the slot emptied later can be told from the default slot
    // 0.
    menu_pocket_write(3, 8961, 0);
    room.go(7);
    room.pockets_close(8961, 3);
    EXPECT_EQ(room.c->talk.process, 8);
    room.step();
    EXPECT_EQ(room.c->talk.process, 8); // the hand-over has not taken it yet
    // Steps 8 and 9 each wait for a state of the hand-over, first 2 and then 8, which the test
    // writes by hand.
    room.handover.state = 2;
    room.step();
    EXPECT_EQ(room.c->talk.process, 9);
    EXPECT_EQ(demo_board_get(4, 1), 3);
    EXPECT_EQ(room.handover.kind, 8);
    room.handover.state = 8;
    room.step();
    EXPECT_EQ(room.c->talk.process, 10);
    EXPECT_EQ(npc_of(room.actor)->chat_cooldown, 30.0f);
    room.window_state(kMsgWaiting);
    room.step();
    EXPECT_EQ(room.c->remembered, 12169);
    EXPECT_EQ(room.c->talk.process, 24);
    room.msgs.waits_at(12169);
    room.step();
    EXPECT_EQ(room.c->remembered, 14958); // fish 1's remark
    EXPECT_EQ(room.c->talk.process, 23);
    // The verdict alone records nothing: the fish has no donor until step 23 is left.
    EXPECT_EQ(museum_donor_40a(1), 0);
    // With 14 on the board, leaving step 23 enters step 30, and by then the donor is recorded and
    // the pocket emptied.
    demo_board_set(4, 1, 14);
    Actor giver{};
    room.handover.giver = &giver;
    room.step();
    EXPECT_EQ(room.c->talk.process, 30);
    EXPECT_EQ(museum_donor_40a(1), 1); // player 0
    EXPECT_EQ(menu_pocket(3), 0);
    room.step();
    EXPECT_EQ(room.c->talk.process, 30); // still handing over
    // Step 30 lasts as long as the hand-over has a giver. Once it is gone, the cooldown goes from
    // 30 to -1 and the follow-up is chosen.
    room.handover.giver = nullptr;
    room.step();
    EXPECT_EQ(npc_of(room.actor)->chat_cooldown, -1.0f);
    EXPECT_EQ(room.c->remembered, 12147); // fish not complete
    EXPECT_EQ(room.c->talk.process, 17);
    // Answer 0 to the follow-up leads back to step 5, where another item can be offered.
    room.msgs.waits_at(12147, 0);
    room.step();
    EXPECT_EQ(room.c->talk.process, 5);
    EXPECT_EQ(room.c->remembered, 12147); // step 17 sets no message
}

TEST(MuseumCurator, TheLastPaintingCompletesItsGroupAndTheLastExhibitTheMuseum) {
    for (bool whole : {false, true}) {
        CuratorRoom room(rtc_at(2026, 6, 3, 12, 0, 0));
        ASSERT_NE(room.actor, nullptr);
        // The room's constructor does not clear the letter flags, so they are zeroed here;
        // otherwise a bit from an earlier run could pass for this one's.
        for (int p = 0; p < 4; p++) {
            uint32_t none = 0;
            std::memcpy(common_data.save.players[p] + kPrLetterFlags, &none, 4);
        }
        // Both runs lack just painting 14. The first then has 15 donations in all, the second the
        // full 120.
        if (whole)
            fill_museum(25, 14, 40, 40);
        else
            fill_museum(0, 14, 0, 0);
        // Paintings start at 4780 with four codes each, so number 14 is 4780 + 4 x 14 = 4836.
        menu_pocket_write(0, 4836, 0); // painting 14
        room.c->offered_item = 4836;
        room.c->offered_slot = 0;
        room.go(25);
        // Checked before any step is run: the donation is made on entering step 25.
        EXPECT_EQ(museum_count_15(), 15);
        room.step();
        EXPECT_EQ(room.c->remembered, 12149) << whole;
        EXPECT_EQ(room.c->talk.process, 33);
        room.msgs.waits_at(12149);
        room.step();
        // Both runs first report the complete group with 12149. The second message tells the whole
        // museum from a single group, and only the whole museum sets the letter flag.
        EXPECT_EQ(room.c->remembered, whole ? 12151 : 12150);
        EXPECT_EQ(room.c->talk.process, 0);
        EXPECT_EQ((letter_flags(0) & kLetterMuseumComplete) != 0, whole);
    }
}

TEST(MuseumCurator, WithoutAHandOverTableTheStepsWaitingOnItGoOn) {
    CuratorRoom room(rtc_at(2026, 6, 3, 12, 0, 0), false);
    ASSERT_NE(room.actor, nullptr);
    // With no table there is no state to wait for, so one run is enough to leave step 8 and
    // another to leave step 9. The board is still written as usual.
    room.go(8);
    room.step();
    EXPECT_EQ(room.c->talk.process, 9);
    EXPECT_EQ(demo_board_get(4, 1), 3);
    room.step();
    EXPECT_EQ(room.c->talk.process, 10);
    room.go(13);
    room.step();
    EXPECT_EQ(room.c->talk.process, 15);
    room.c->offered_item = 7920;
    // A slot of -1 names no pocket.
    room.c->offered_slot = -1;
    room.go(26);
    room.step();
    EXPECT_EQ(room.c->talk.process, 32);
}

TEST(MuseumCurator, ASecondCuratorIsRefusedAndTheFirstKeepsRunning) {
    CuratorRoom room(rtc_at(2026, 6, 3, 12, 0, 0));
    ASSERT_NE(room.actor, nullptr);
    EXPECT_EQ(room.actor->collision.weight, 255);
    PlayState* p = room.play();
    // Spawned directly with the curator's own name id, so that the refusal has to come from the
    // curator's code and not from the helper that makes villagers.
    m_actor_spawn(&p->actors, p, kCuratorProfile, 100, 0, 100, 0, 0, 0, 0, 0, -1, kCuratorNameId, -1, 255, -1);
    // The count is taken after two frames, which gives the refused actor time to leave the list.
    room.world.frames(2);
    int n = 0;
    for (Actor* a : room.world.villagers()) n += a->name_id == kCuratorNameId ? 1 : 0;
    EXPECT_EQ(n, 1);
    // The count alone could not say which of the two stayed; the lookup by name must return the
    // first.
    EXPECT_EQ(m_actor_find_name(&p->actors, kCuratorNameId, kPartVillagers), room.actor);
}

} // namespace
