// The shrine: its record, palette and water scroll, when the player may talk to it, the answers
// to the evaluation question, the offering from the pockets and the spirit's single summoning.
#include "structure_test_support.h"

#include "actor/structure/ac_shrine.h"
#include "effect/ef_night.h"
#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_errand.h"
#include "game/m_event_talk.h"
#include "game/m_clock.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_town_eval.h"
#include "game/menu_runtime.h"
#include "game/player_records.h"
#include "game/m_string.h"
#include "game/svc_messages.h"
#include "support/game/errand_fixture.h"
#include "support/game/menu_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// The spirit the fake villager table makes: linked into the villager list by make_npc.
Actor g_spirit{};
// Both fakes append their calls here as text, in call order, so a test can check the order as well
// as the arguments. SetUp empties it, since it outlives the test.
std::vector<std::string> g_calls;

// Stands in for the villager service. Besides logging the call it links g_spirit into the villager
// part of the actor list, so that the shrine can find the spirit it asked for and set its parent.
// The play pointer is left out of the text, because its value differs from run to run.
int32_t fake_make_npc(PlayState* play, uint16_t name_id, int32_t record, int32_t argument, int32_t head, int32_t bx,
                      int32_t bz, int32_t ux, int32_t uz) {
    g_calls.push_back("make_npc(" + std::to_string(name_id) + "," + std::to_string(record) + "," +
                      std::to_string(argument) + "," + std::to_string(head) + "," + std::to_string(bx) + "," +
                      std::to_string(bz) + "," + std::to_string(ux) + "," + std::to_string(uz) + ")");
    // Wiped first so that no parent or list link from an earlier test survives. There is one
    // g_spirit, so a test may summon once.
    g_spirit = {};
    // Must be nonzero: TearDown takes a nonzero name_id as the sign that the spirit is linked and
    // has to be taken out of the list.
    g_spirit.name_id = name_id;
    m_actor_link(&play->actors, &g_spirit, kPartVillagers);
    return 1;
}

// The position is rounded to whole units before it becomes text, so the expected strings have to
// be built with the same std::lround and do not depend on how a float prints.
int32_t fake_effect_make(int32_t type, const Vec3f* at, int32_t priority, int16_t angle, PlayState*, uint16_t argument,
                         int16_t a, int16_t b) {
    g_calls.push_back("effect(" + std::to_string(type) + "," + std::to_string(std::lround(at->x)) + "," +
                      std::to_string(std::lround(at->y)) + "," + std::to_string(std::lround(at->z)) + "," +
                      std::to_string(priority) + "," + std::to_string(angle) + "," + std::to_string(argument) + "," +
                      std::to_string(a) + "," + std::to_string(b) + ")");
    return 1;
}

// Fixture for a shrine in the building test world with scripted messages and its own villager and
// effect services. Tests drive it in two ways: world.frame() runs a whole frame, with the talk
// request and the sound, while step() runs just the current action procedure.
class Shrine : public BuildingTest {
protected:
    ScriptedMessages messages{fakes};
    // Value-initialised, so an entry that neither SetUp nor the test fills in stays empty. Code
    // that reaches a further service needs its entry set first, as the pocket menu test does with
    // sync_for_submenu.
    npc_service_table npc{};
    effect_service_table effects{};
    // The service pointers are global while the two tables above live in the fixture. The old
    // pointers are kept so that TearDown can put them back before the tables are destroyed.
    npc_service_table* saved_npc = nullptr;
    effect_service_table* saved_effects = nullptr;
    uint8_t* player = nullptr;

    void SetUp() override {
        // Points at the player record whose pockets the offering tests fill through
        // player_pocket_set.
        player = use_fresh_player(0);
        BuildingTest::SetUp();
        messages.install();
        npc.make_npc = &fake_make_npc;
        effects.make = &fake_effect_make;
        // Read after BuildingTest::SetUp, so that whatever the base fixture installed is what gets
        // restored.
        saved_npc = service_table_pointers().npc;
        saved_effects = service_table_pointers().effect_service;
        service_table_pointers().npc = &npc;
        service_table_pointers().effect_service = &effects;
        g_calls.clear();
        game_current_state = &world.play()->state;
    }
    void TearDown() override {
        // Done while the play state still exists: g_spirit is static and the list belongs to the
        // world, so the link must not be left behind for either to outlive.
        if (g_spirit.name_id != 0) m_actor_unlink(&world.play()->actors, &g_spirit);
        g_spirit = {};
        service_table_pointers().npc = saved_npc;
        service_table_pointers().effect_service = saved_effects;
        game_current_state = nullptr;
    }
    // The cast relies on the StructureActor being the first member of ShrineActor. A failed make
    // passes through as null, which is why callers assert on the result before using it.
    ShrineActor* shrine(int ux = 8, int uz = 8) { return reinterpret_cast<ShrineActor*>(make(kShrineItem, ux, uz)); }
    // The player at `distance` from the shrine's drawn position in direction `angle` (0 = +z).
    void at_angle(const ShrineActor* s, double degrees, float distance = 60.0f) {
        // Sine goes to x and cosine to z, so angles grow from +z towards +x. For example, 20
        // degrees at distance 60 puts the player about 20.5 along x and 56.4 along z.
        const double r = degrees * 3.14159265358979 / 180.0;
        near(&s->structure, distance * static_cast<float>(std::sin(r)), distance * static_cast<float>(std::cos(r)));
    }
    // Calls the action procedure directly, so exactly one step of the state machine runs and the
    // test can look at the state between two steps.
    void step(ShrineActor* s) { s->structure.action_proc(&s->structure, world.play()); }
    int32_t next_message() { return mMsg_get_window()->next_message; }
};

TEST_F(Shrine, PublishesItsRecordAndSetsItselfUpFromTheClock) {
    // The last second of the night, so the light below must start fully on at 1. One second later
    // it would start at 0.
    world.set_time(5, 59, 59);
    ShrineActor* s = shrine();
    ASSERT_NE(s, nullptr);
    shrine_record* record = service_table_pointers().shrine_service;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->notified, 0u);
    record->notify();
    EXPECT_EQ(record->notified, 1u);
    // The drawn position is shifted by (+20, -19) from the home unit.
    EXPECT_FLOAT_EQ(s->structure.actor.world.pos.x, s->structure.actor.home.pos.x + 20.0f);
    EXPECT_FLOAT_EQ(s->structure.actor.world.pos.z, s->structure.actor.home.pos.z - 19.0f);
    EXPECT_EQ(s->structure.action, kShrineWait);
    EXPECT_FLOAT_EQ(s->structure.light.value, 1.0f);
    EXPECT_EQ(s->event_flag, 0);
    // A second shrine keeps the published record; the first one's deletion withdraws it.
    ShrineActor* other = shrine(8, 20);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(service_table_pointers().shrine_service, record);
    // The published record goes away with its owner although the second shrine still stands, so a
    // test that needs shrine_service must keep the first shrine alive.
    m_actor_delete(&world.play()->actors, &s->structure.actor, world.play());
    EXPECT_EQ(service_table_pointers().shrine_service, nullptr);
    m_actor_delete(&world.play()->actors, &other->structure.actor, world.play());

    // The seconds on both sides of each change: the light is off from 6:00:00 up to and including
    // 17:59:59, and on from 18:00:00 through midnight.
    const struct {
        int h, m, s;
        float light;
    } times[] = {{6, 0, 0, 0.0f}, {17, 59, 59, 0.0f}, {18, 0, 0, 1.0f}, {0, 0, 0, 1.0f}};
    for (const auto& t : times) {
        world.set_time(t.h, t.m, t.s);
        // Set before the shrine is made, because event_flag is checked straight after creation,
        // with no frame run in between.
        fakes.event_flags[1] = 1;
        ShrineActor* lit = shrine();
        ASSERT_NE(lit, nullptr);
        EXPECT_FLOAT_EQ(lit->structure.light.value, t.light) << t.h << ":" << t.m << ":" << t.s;
        EXPECT_EQ(lit->event_flag, 1);
        m_actor_delete(&world.play()->actors, &lit->structure.actor, world.play());
    }
}

TEST_F(Shrine, PaletteKindFollowsTermAndSeasonAndWaterTimeWraps) {
    // The term is looked at before the season: terms 15 and 16 give 2 and term 4 gives 3 whatever
    // the season here, so {4, 3} is 3 and not 1. Otherwise season 3 gives 1, and the remaining
    // pairs give 0.
    const struct {
        int term, season, kind;
    } palettes[] = {{15, 3, 2}, {16, 0, 2}, {4, 3, 3}, {4, 0, 3}, {3, 3, 1}, {17, 3, 1}, {0, 0, 0}, {10, 2, 0}};
    for (const auto& p : palettes)
        EXPECT_EQ(shrine_palette_kind(p.term, p.season), p.kind) << p.term << "," << p.season;
    // The sum wraps by subtracting 8192, which keeps the fraction: 8191.5 + 1 is 8192.5 and
    // becomes 0.5. A sum of exactly 8192 already wraps to 0, as 8190 + 2 shows.
    const struct {
        float time, factor, after;
    } steps[] = {{0.0f, 1.0f, 1.0f},
                 {8190.0f, 1.0f, 8191.0f},
                 {8191.0f, 1.0f, 0.0f},
                 {8191.5f, 1.0f, 0.5f},
                 {8190.0f, 2.0f, 0.0f}};
    for (const auto& st : steps) EXPECT_FLOAT_EQ(shrine_water_step(st.time, st.factor), st.after) << st.time;
    // Over a frame the move steps the water and keeps the shrine's sound going.
    ShrineActor* s = shrine();
    ASSERT_NE(s, nullptr);
    // Starts so close to the wrap that half a unit carries it over. Left unstepped it would still
    // be 8191.5 and fail the check against 8191 below.
    s->water_time = 8191.5f;
    fakes.log.clear();
    world.frame();
    EXPECT_LT(s->water_time, 8192.0f - 1.0f);
    // Exactly one start call for one frame. The log was emptied just before, so calls made while
    // the shrine was being created do not count.
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(90,").size(), 1u);
}

// The limit of the front lies between 20 and 23 degrees on either side. The last two cases stand
// straight in front, so there the spirit or the event alone must stop the talk.
TEST_F(Shrine, TalksOnlyToAPlayerInFrontWithNoSpiritAndNoEvent) {
    const struct {
        double degrees;
        bool spirit, event, talk;
    } cases[] = {
        {0.0, false, false, true},   {20.0, false, false, true},   {-20.0, false, false, true},
        {23.0, false, false, false}, {-23.0, false, false, false}, {180.0, false, false, false},
        {0.0, true, false, false},   {0.0, false, true, false},
    };
    // Another talk running: no talk with the shrine.
    {
        ShrineActor* s = shrine();
        ASSERT_NE(s, nullptr);
        at_angle(s, 0.0);
        Actor other{};
        demo_record.running.actor = &other;
        demo_record.running.type = 8;
        EXPECT_FALSE(shrine_may_talk(s, world.play()));
        // With the other talk gone and nothing else changed, the same player may talk, which shows
        // that the running talk was the cause of the refusal.
        demo_record.running = {};
        EXPECT_TRUE(shrine_may_talk(s, world.play()));
        m_actor_delete(&world.play()->actors, &s->structure.actor, world.play());
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        fakes.event_flags[1] = c.event ? 1 : 0;
        ShrineActor* s = shrine();
        ASSERT_NE(s, nullptr);
        // The record is published by making the shrine, so this can be set only after shrine() has
        // returned.
        service_table_pointers().shrine_service->spirit_present = c.spirit ? 1 : 0;
        at_angle(s, c.degrees);
        EXPECT_EQ(shrine_may_talk(s, world.play()), c.talk);
        fakes.log.clear();
        // The same condition is checked twice: first as the plain function, then through a whole
        // frame, where it decides whether the talk request is queued.
        world.frame();
        EXPECT_EQ(fakes.log.has("demo_queue_request(7)"), c.talk);
        m_actor_delete(&world.play()->actors, &s->structure.actor, world.play());
    }
}

TEST_F(Shrine, TheTalkStartsAndTheShrineAnswers) {
    ShrineActor* s = shrine();
    ASSERT_NE(s, nullptr);
    at_angle(s, 0.0);
    world.frame();
    ASSERT_NE(fakes.demo_start, nullptr);
    // Static because the observer below is a plain function pointer: a lambda that captures
    // nothing can still reach a static, but not an ordinary local.
    static std::map<std::string, int32_t> words;
    words.clear();
    demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
    fakes.demo_start(&s->structure.actor, world.play());
    // The observer is global and must not stay set after the talk has been started.
    demo_talk_observer = nullptr;
    EXPECT_EQ(words["demo_set_talk_message"], 4388);
    EXPECT_EQ(words["demo_set_talk_camera"], 1);
    EXPECT_EQ(talk_window_rgba(words), (WindowRgba{205, 80, 40, 255}));
    // With its talk running the shrine waits for the answer; when it ends it waits again.
    fakes.demo_running = 1;
    world.frame();
    EXPECT_EQ(s->structure.action, kShrineAnswer);
    // The second argument is the choice made at question 4388. Choice 2 ends the talk, while the
    // later tests use 0 for the evaluation and 1 for the offering.
    messages.waits_at(4388, 2);
    world.frame();
    EXPECT_EQ(s->structure.action, kShrineEnd);
    // A second frame in kShrineEnd: the shrine stays there for as long as the talk runs and goes
    // back to waiting once demo_running is 0.
    world.frame();
    EXPECT_EQ(s->structure.action, kShrineEnd);
    fakes.demo_running = 0;
    world.frame();
    EXPECT_EQ(s->structure.action, kShrineWait);
}

TEST_F(Shrine, TheEvaluationAnswerFollowsTheResultAndTheRank) {
    // Result 4 is answered by rank, counting down from 11342: rank 3 gives 11339 and rank 6 gives
    // 11336. Results 1 to 3 give 11332 plus the result, whatever the rank. Result 0 gives 11343
    // even when the spirit may come. For the other results the spirit takes over with 11344 and
    // leads to kShrineSpirit instead of the end.
    const struct {
        int r, rank;
        bool spirit;
        int message, action;
    } cases[] = {
        {4, 0, false, 11342, kShrineEnd}, {4, 3, false, 11339, kShrineEnd},   {4, 6, false, 11336, kShrineEnd},
        {0, 2, false, 11343, kShrineEnd}, {1, 2, false, 11333, kShrineEnd},   {2, 5, false, 11334, kShrineEnd},
        {3, 5, false, 11335, kShrineEnd}, {4, 6, true, 11344, kShrineSpirit}, {1, 6, true, 11344, kShrineSpirit},
        {0, 6, true, 11343, kShrineEnd},
    };
    for (const auto& c : cases) {
        // Starts at a value that is no expected action, so a path that forgets to write the result
        // is noticed.
        int32_t action = -1;
        EXPECT_EQ(shrine_evaluation_message(c.r, c.rank, c.spirit, &action), c.message) << c.r << "," << c.rank;
        EXPECT_EQ(action, c.action) << c.r << "," << c.rank;
    }
    // The spirit needs rank 6 held through the streak.
    EXPECT_FALSE(shrine_spirit_may_come(5));
    // With the streak emptied, rank 6 by itself is not enough.
    town_eval_reset_streak();
    EXPECT_FALSE(shrine_spirit_may_come(6));
}

TEST_F(Shrine, TheAdviceNamesTheBlockByItsRowLetterAndColumnNumber) {
    // Litter kept from an earlier count in one block (column 2, row 4): the advice is about it,
    // told as the town map tells blocks, the row's letter and the column's number.
    ShrineActor* s = shrine();
    ASSERT_NE(s, nullptr);
    // Every block is cleared first, so the litter placed next is the only thing the advice can be
    // about.
    std::memset(common_data.save.town_items, 0, sizeof common_data.save.town_items);
    // Blocks are stored row by row, five columns to a row, and both numbers count from 1: row 4,
    // column 2 is index 3 * 5 + 1 = 16. The second index is the unit inside the block.
    common_data.save.town_items[(4 - 1) * 5 + (2 - 1)][0x37] = 0x250E;
    town_eval_litter_flag() = 1;
    shrine_set_action(s, kShrineAnswer, world.play());
    messages.waits_at(4388, 0);
    step(s);
    EXPECT_EQ(next_message(), 11343);
    const message_window* w = mMsg_get_window();
    // The fourth row is told as the fourth letter. The column number goes into the second insert
    // word.
    EXPECT_EQ(w->insert_words[0][0], 'D');
    // Insert words are 16 bytes filled up with spaces and have no terminator, so the length is
    // given explicitly.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w->insert_words[1]), 16), "2" + std::string(15, ' '));
    EXPECT_EQ(s->structure.action, kShrineEnd);
}

// With empty pockets the answer is 4391 and the talk ends. With an errand's item in slot 4 the
// shrine asks 4392 and moves to kShrineOffering, where offering_mode has to start at 0.
TEST_F(Shrine, TheOfferingQuestionNeedsAnItemTheFilterPasses) {
    for (bool errand_item : {false, true}) {
        SCOPED_TRACE(errand_item);
        ShrineActor* s = shrine();
        ASSERT_NE(s, nullptr);
        errand_fixture_clear();
        player_pocket_set(player, 4, errand_item ? 0x2500 : 0, errand_item ? 2 : 0);
        // The errand slot has the same number as the pocket slot, which ties the errand to the
        // item lying there.
        if (errand_item) errand_fixture_slot(4, 0xE001, 0xE002);
        shrine_set_action(s, kShrineAnswer, world.play());
        messages.waits_at(4388, 1);
        step(s);
        EXPECT_EQ(next_message(), errand_item ? 4392 : 4391);
        EXPECT_EQ(s->structure.action, errand_item ? kShrineOffering : kShrineEnd);
        EXPECT_EQ(s->offering_mode, 0);
        m_actor_delete(&world.play()->actors, &s->structure.actor, world.play());
    }
}

TEST_F(Shrine, TheChosenOfferingLeavesThePocketsUnlessAnErrandHoldsIt) {
    const struct {
        bool errand;
        int message;
        uint16_t left;
    } cases[] = {{false, 4395, 0}, {true, 4393, 0x2100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errand);
        ShrineActor* s = shrine();
        ASSERT_NE(s, nullptr);
        errand_fixture_clear();
        player_pocket_set(player, 6, 0x2100, c.errand ? 2 : 0);
        if (c.errand) errand_fixture_slot(6, 0xE001, 0xE002);
        // Both of the errand's villagers live in town.
        fakes.villager_index = {{0xE001, 0}, {0xE002, 1}};
        shrine_set_action(s, kShrineOffering, world.play());
        // Skips the opening of the pockets and enters at the point where the shrine waits for the
        // menu to finish.
        s->offering_mode = 2;
        submenu_manager& menu = world.play()->submenu;
        // No menu in progress and none requested: together these tell the shrine that the pockets
        // have closed and the handover list can be read.
        menu.process_state = 0;
        menu.requested_kind = 0;
        menu.handover_count = 1;
        // The item together with the pocket slot it came from. The shrine empties that slot, 6,
        // when it takes the offering.
        menu.handover_list[0] = {0x2100, 6, 0};
        // Filled with junk, as is the article below, so the checks pass only if the step really
        // writes the item's name and article.
        std::memset(mMsg_get_window()->item_words[0], 'x', 16);
        mMsg_get_window()->item_articles[0] = 99;
        step(s);
        EXPECT_EQ(next_message(), c.message);
        EXPECT_EQ(player_pocket_item(player, 6), c.left);
        if (!c.errand) {
            uint8_t name[16];
            item_name_get(name, 0x2100);
            EXPECT_EQ(std::memcmp(mMsg_get_window()->item_words[0], name, 16), 0);
            EXPECT_EQ(mMsg_get_window()->item_articles[0], static_cast<uint32_t>(item_name_article(0x2100)));
        }
        EXPECT_EQ(s->structure.action, kShrineEnd);
        EXPECT_EQ(s->offering_mode, 0);
        m_actor_delete(&world.play()->actors, &s->structure.actor, world.play());
    }
    // Nothing chosen: the window is closed.
    ShrineActor* s = shrine();
    ASSERT_NE(s, nullptr);
    shrine_set_action(s, kShrineOffering, world.play());
    s->offering_mode = 2;
    // An empty handover list means the player left the pockets without choosing. No further
    // message follows then: the window is asked to close and the shrine ends its talk.
    world.play()->submenu.handover_count = 0;
    mMsg_get_window()->request_priority = 0;
    step(s);
    EXPECT_EQ(mMsg_get_window()->requested_state, kMsgClosed);
    EXPECT_EQ(s->structure.action, kShrineEnd);
}

// The offering chosen in the pockets the shrine opens ("Give" on the errand item): the item stays
// while the villager who gave the errand lives in town (4393 while the one it is for lives here
// too, 4394 once that one has moved away), and the shrine takes it with its errand once the giver
// has moved away.
TEST_F(Shrine, AnErrandItemIsTakenOnceTheVillagerWhoGaveItHasMovedAway) {
    constexpr uint16_t kFor = 0xE001, kFrom = 0xE002, kItem = 0x2100;
    const struct {
        bool for_here, from_here;
        int message;
        bool taken;
    } cases[] = {
        {true, true, 4393, false}, {false, true, 4394, false}, {true, false, 4395, true}, {false, false, 4395, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.for_here) + "," + std::to_string(c.from_here));
        ShrineActor* s = shrine();
        ASSERT_NE(s, nullptr);
        errand_fixture_clear();
        // All pockets are emptied, so the errand item in slot 0 is the only one there is for the
        // menu to hand over.
        for (int slot = 0; slot < kPockets; slot++) player_pocket_set(player, slot, 0, 0);
        player_pocket_set(player, 0, kItem, 2);
        errand_fixture_slot(0, kFor, kFrom);
        // The villager table is kept by the fakes between cases, so one case's residents must not
        // count in the next.
        fakes.villager_index.clear();
        if (c.for_here) fakes.villager_index[kFor] = 0;
        if (c.from_here) fakes.villager_index[kFrom] = 1;
        // The real pocket menu runs in this test and may call this entry, which would otherwise be
        // empty.
        npc.sync_for_submenu = [] {};
        {
            SubmenuRig menu(world.play());
            menu.use_program_tag_menus();
            shrine_set_action(s, kShrineOffering, world.play());
            messages.waits_at(4392);
            step(s);
            mMsg_get_window()->state = kMsgSuspended;
            step(s);
            ASSERT_EQ(s->offering_mode, 2);
            // Bounded, so a menu that fails to open makes the assertion below fail instead of
            // looping for ever.
            for (int i = 0; i < 8 && menu.manager().current_kind != kSubmenuPocket; i++) menu.frame();
            ASSERT_EQ(menu.manager().current_kind, kSubmenuPocket);
            ASSERT_TRUE(menu.settle());
            // The first press opens the tags on the item and the second chooses from them. The
            // tags have to come to rest in between for the second press to count.
            menu.frame(kPadA);
            ASSERT_TRUE(menu.tags_rest());
            menu.frame(kPadA);
            EXPECT_GT(menu.run_until_idle(), 0);
            EXPECT_EQ(menu.manager().handover_list[0].item, kItem);
        }
        // With the menu idle again, this step reads the handover list and decides from where the
        // two villagers live.
        step(s);
        EXPECT_EQ(next_message(), c.message);
        EXPECT_EQ(player_pocket_item(player, 0), c.taken ? 0 : kItem);
        // An errand slot reads -1 once its errand is gone. Here it must go together with the item,
        // and stay 0 when the item is refused.
        EXPECT_EQ(errand_slot_record(0), c.taken ? -1 : 0);
        EXPECT_EQ(s->structure.action, kShrineEnd);
        m_actor_delete(&world.play()->actors, &s->structure.actor, world.play());
    }
}

// Walks through offering_mode: 0 becomes 1 when message 4392 is waiting, and 1 becomes 2 when the
// window is suspended, which is also when the pockets are requested. It stays at 2 until the menu
// has finished.
TEST_F(Shrine, TheOfferingWindowOpensOnceTheMessageIsHidden) {
    ShrineActor* s = shrine();
    ASSERT_NE(s, nullptr);
    shrine_set_action(s, kShrineOffering, world.play());
    messages.waits_at(4392);
    step(s);
    EXPECT_EQ(s->offering_mode, 1);
    // Still waiting for the window to be suspended: no pockets yet.
    step(s);
    EXPECT_EQ(world.play()->submenu.requested_kind, 0);
    // Set by hand, since step() runs the shrine alone and nothing here moves the message window
    // on.
    mMsg_get_window()->state = kMsgSuspended;
    step(s);
    EXPECT_EQ(s->offering_mode, 2);
    EXPECT_EQ(world.play()->submenu.requested_kind, kSubmenuPocket);
    // The requested window has not closed yet.
    step(s);
    EXPECT_EQ(s->offering_mode, 2);
}

TEST_F(Shrine, TheSpiritComesOnceWhenTheWindowCloses) {
    ShrineActor* s = shrine();
    ASSERT_NE(s, nullptr);
    PlayerActor* p = world.player();
    common_data.rt.player.m_player_exists = 1;
    shrine_set_action(s, kShrineSpirit, world.play());
    // Entering the action makes the player hold on to the shrine. The summoning later passes this
    // pointer to the spirit.
    EXPECT_EQ(p->held_pointer, &s->structure.actor);
    // Not before the window closes.
    mMsg_get_window()->state = kMsgWaiting;
    step(s);
    EXPECT_TRUE(g_calls.empty());
    // Left set by the light of an earlier visit.
    appear_light_burst_flag = 1;
    mMsg_get_window()->state = kMsgClosing;
    step(s);
    EXPECT_EQ(appear_light_burst_flag, 0);
    const Actor& a = s->structure.actor;
    // Asserted rather than expected, because the two entries are indexed next. The villager has to
    // come before the effect.
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0],
              "make_npc(53390,255,-1,-1," + std::to_string(a.block_x) + "," + std::to_string(a.block_z) + ",7,8)");
    // The effect appears 40 units towards +z from the drawn position, in front of the shrine,
    // while the villager is asked for by block and unit: 7,8, one unit lower in x than the
    // shrine's 8,8.
    EXPECT_EQ(g_calls[1], "effect(123," + std::to_string(std::lround(a.world.pos.x)) + "," +
                              std::to_string(std::lround(a.world.pos.y)) + "," +
                              std::to_string(std::lround(a.world.pos.z + 40.0f)) + ",2,0,65535,1,0)");
    EXPECT_EQ(g_spirit.parent, &s->structure.actor);
    EXPECT_EQ(service_table_pointers().shrine_service->spirit_present, 1u);
    EXPECT_TRUE(player_event_told(29));
    // The summoning uses up the streak, so shrine_spirit_may_come refuses even rank 6 right after
    // it.
    EXPECT_EQ(town_eval_streak_count(), 0);
    EXPECT_EQ(p->held_pointer, &g_spirit);
    EXPECT_EQ(s->structure.action, kShrineEnd);
    // With the spirit present the shrine does not talk again.
    at_angle(s, 0.0);
    EXPECT_FALSE(shrine_may_talk(s, world.play()));
}

TEST_F(Shrine, TheModelsAGameDataFileGivesAreTheOnesDrawn) {
    // The normal model's six opaque lists marked 1-6 and three translucent ones marked 7-9, the
    // four water palettes and the field texture as one byte each.
    GameDataFile file(R"(orvelan-game-data 1
record lists GfxCommand 9
  0xDF000000 1 -   0xDF000000 2 -   0xDF000000 3 -   0xDF000000 4 -   0xDF000000 5 -
  0xDF000000 6 -   0xDF000000 7 -   0xDF000000 8 -   0xDF000000 9 -
end
record bytes u8 5
  0xA0 0xA1 0xA2 0xA3 0xF0
end
table shrine_models
  @lists[0] @lists[1] @lists[2] @lists[3] @lists[4] @lists[5]   - - - - - -
  @lists[6] @lists[7] @lists[8]   - - -
  @bytes[0] @bytes[1] @bytes[2] @bytes[3]
  @bytes[4]
end
)");
    ASSERT_TRUE(file.applied());
    game_clock().season = 1;
    // Season 1 alone would give kind 0, so the term has to reach the draw for the fourth water
    // palette, byte 0xA3, to be chosen.
    game_clock().term = 4; // palette kind 3
    ShrineActor* s = shrine();
    ASSERT_NE(s, nullptr);
    world.frame();
    world.draw(&s->structure.actor);
    GraphContext* graph = world.play()->state.graph;
    EXPECT_EQ(called_marks(graph_list(graph, kListOpaque)), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    // Other drawing may share the translucent list, so marks outside 7 to 9 are dropped. The order
    // of those kept is still checked.
    std::vector<uint32_t> translucent;
    for (uint32_t mark : called_marks(graph_list(graph, kListTranslucent)))
        if (mark >= 7 && mark <= 9) translucent.push_back(mark);
    EXPECT_EQ(translucent, (std::vector<uint32_t>{7, 8, 9}));
    const TwoEndArena* opaque = graph_list(graph, kListOpaque);
    // Each segment must be set exactly once: segment 9 points at the field texture and segment 10
    // at the water palette. A second setting could replace the first before the lists are drawn.
    ASSERT_EQ(segment_addresses(opaque, 9).size(), 1u);
    ASSERT_EQ(segment_addresses(opaque, 10).size(), 1u);
    EXPECT_EQ(*static_cast<const uint8_t*>(segment_addresses(opaque, 9)[0]), 0xF0);
    EXPECT_EQ(*static_cast<const uint8_t*>(segment_addresses(opaque, 10)[0]), 0xA3);
    m_actor_delete(&world.play()->actors, &s->structure.actor, world.play());
}

} // namespace
