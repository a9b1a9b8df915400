// The special-character frame and the shop counter family as actors on the villager framework:
// construction, process changes, duplicates, the first processes, the idle choice, the
// assistants' turn-taking and the owner's gift and farewell.
#include "actor/control/ac_handover.h"
#include "actor/npc/npc_procs.h"
#include "actor/shop/ac_shop_assistant.h"
#include "actor/shop/ac_shop_owner.h"
#include "actor/shop/shop_counter.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_scene.h"
#include "game/m_shop.h"
#include "game/player_records.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include <string>

namespace {

using namespace orv::game_test;

using ShopRig = ShopFloorRig;

// ---- Frame ----------------------------------------------------------------------------------

int init_calls = 0;
// Moves the actor to animation 9, a value no row of the table uses, so the test can tell whether
// the row's animation or the init's is left at the end.
void init_with_animation(Actor* actor, PlayState*) {
    init_calls++;
    npc_set_animation(actor, 9, 0);
}
// Leaves the animation alone, so after process 0 the row's own animation 3 must still be visible.
void counting_init(Actor*, PlayState*) { init_calls++; }
void main_a(Actor*, PlayState*) {}
void main_b(Actor*, PlayState*) {}

// The processes run on a local state and table, while the owner merely lends its body. Its
// animation changes, but its own state.process is not part of the check.
TEST(SpecialFrame, ProcessChangeSetsTheRowsAnimationBeforeTheInit) {
    ShopRig rig;
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(owner, nullptr);
    const SpecialProc init[2] = {&counting_init, &init_with_animation};
    const SpecialProc main[2] = {&main_a, &main_b};
    const SpecialAnimation animation[2] = {{3, 0}, {4, 1}};
    // The last field is the number of rows, which makes 2 the first process number out of range.
    const special_process_table table = {init, main, animation, 2};
    special_state state{};
    init_calls = 0;
    special_set_process(shop_base(owner), rig.world.play(), &state, &table, 0);
    EXPECT_EQ(state.process, 0);
    EXPECT_EQ(state.main, &main_a);
    EXPECT_EQ(owner->npc.animation, 3);
    special_set_process(shop_base(owner), rig.world.play(), &state, &table, 1);
    EXPECT_EQ(state.main, &main_b);
    EXPECT_EQ(owner->npc.animation, 9); // the init's animation wins
    EXPECT_EQ(init_calls, 2);
    // A number equal to the row count is turned down before anything changes: process stays at 1
    // and the init count at 2, so the actor keeps running its old main.
    special_set_process(shop_base(owner), rig.world.play(), &state, &table, 2); // no such row
    EXPECT_EQ(state.process, 1);
    EXPECT_EQ(init_calls, 2);
}

void own_talk(Actor*, PlayState*) {}
void framework_move(Actor* actor, PlayState* play) { service_table_pointers().npc->main_move(actor, play); }
const npc_ct_record kFrameworkRecord = {&framework_move, &special_main_draw, 5, nullptr, nullptr, nullptr};
void framework_ct(Actor* actor, PlayState* play) {
    // The talk function travels as an untyped pointer. The next test compares the stored pointer
    // with this same cast to show that the constructor passed it on unchanged.
    special_framework_ct(actor, play, &kFrameworkRecord, reinterpret_cast<void*>(&own_talk));
}
// A minimal character of plain npc_actor size, without shop fields. Its constructor goes through
// the framework, which is what makes it subject to the duplicate check, while teardown, move and
// save are the shared special ones.
const ActorProfile kFrameworkProfile = {181,
                                        kPartVillagers,
                                        0,
                                        0,
                                        3,
                                        sizeof(npc_actor),
                                        &framework_ct,
                                        &special_profile_dt,
                                        &special_profile_move,
                                        &special_draw_nothing,
                                        &special_profile_save};

TEST(SpecialFrame, OnlyFrameworkDrivenCharactersAreRefusedAsDuplicates) {
    ShopRig rig;
    m_actor_register_profile(181, &kFrameworkProfile);
    PlayState* p = rig.world.play();
    Actor* first = m_actor_spawn(&p->actors, p, 181, 100, 0, 100, 0, 0, 0, 1, 1, -1, 0xD060, -1, 255, -1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(npc_of(first)->own_talk, reinterpret_cast<void*>(&own_talk));
    // Same name id 0xD060 at another position, so the refusal rests on the name and not on the
    // place. The spawn still returns an actor: callers see a refusal by its cleared functions, not
    // by a null pointer.
    Actor* second = m_actor_spawn(&p->actors, p, 181, 140, 0, 100, 0, 0, 0, 1, 1, -1, 0xD060, -1, 255, -1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->move, nullptr);
    EXPECT_EQ(second->destroy, nullptr); // no trace: neither dt nor save runs for it
    EXPECT_EQ(second->save, nullptr);
    EXPECT_NE(first->move, nullptr);
    // Two owners of one name id both stand.
    shop_counter_actor* a = rig.spawn(kShopOwnerProfile, 0xD009, 200, 200);
    shop_counter_actor* b = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(shop_base(a)->move, nullptr);
    EXPECT_NE(shop_base(b)->move, nullptr);
}

std::vector<std::string> think_calls;
int32_t common_checks_answer = 0;
// Stands in for the think service and logs each call as "process/mode", so order and arguments can
// be compared in one go. The configurable answer applies to mode 1, the common checks; other modes
// return 0.
int32_t record_think(Actor*, PlayState*, int32_t process, int32_t mode) {
    think_calls.push_back(std::to_string(process) + "/" + std::to_string(mode));
    return mode == 1 ? common_checks_answer : 0;
}
int step_main_runs = 0;
void step_main(Actor*, PlayState*) { step_main_runs++; }
// Adds 100 where the main adds 1, so one total tells both counts apart: 101 means one start and
// one main run.
void start_step(Actor*, PlayState*) { step_main_runs += 100; }

TEST(SpecialFrame, OwnTalkThinkAndAction) {
    ShopRig rig;
    shop_counter_actor* shop = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(shop, nullptr);
    Actor* a = shop_base(shop);
    npc_service_table* table = service_table_pointers().npc;
    // The think entry is swapped in the service table itself, so the old one is kept and put back
    // once the calls are compared. Otherwise the recorder would go on answering for later think
    // calls through that table.
    const auto saved = table->think;
    table->think = &record_think;
    think_calls.clear();
    // Starts at 1 so that the clearing done by the start call, mode 0, can be seen.
    shop->npc.requested_hidden = 1;
    int own_think = 0;
    special_own_talk(a, rig.world.play(), 0, &own_think, special_own_numbers(true).think);
    EXPECT_EQ(shop->npc.requested_hidden, 0);
    EXPECT_EQ(shop->npc.own_think, &own_think);
    // Common checks that keep the frame: the think main is not run; else it is.
    common_checks_answer = 1;
    // With the answer 1 the call stops after "-1/1". With 0, in the next call, "-1/1" is followed
    // by "-1/2", the think main.
    special_own_talk(a, rig.world.play(), 1, &own_think, 6);
    common_checks_answer = 0;
    special_own_talk(a, rig.world.play(), 1, &own_think, 6);
    // The first entry comes from the start call, which passes the think number 6 with mode 0. The
    // later calls pass -1 as the process, so the 6 handed to them does not show up in the log.
    EXPECT_EQ(think_calls, (std::vector<std::string>{"6/0", "-1/1", "-1/1", "-1/2"}));
    table->think = saved;
    // The own action: start a step, target the player, run the step's main.
    const special_state step = {3, &step_main};
    step_main_runs = 0;
    special_own_action(a, rig.world.play(), 0, &step, &start_step);
    // Cleared after the start so that the 1 found later must come from one of the two calls that
    // follow.
    shop->npc.target_kind = 0;
    special_own_action(a, rig.world.play(), 1, &step, &start_step);
    special_own_action(a, rig.world.play(), 2, &step, &start_step);
    EXPECT_EQ(shop->npc.target_kind, 1);
    EXPECT_EQ(step_main_runs, 101);
}

// The flag switches the think and action numbers as a pair: 9 with 22, or 6 with 16.
TEST(SpecialFrame, OwnNumbersByController) {
    EXPECT_EQ(special_own_numbers(false).think, 9);
    EXPECT_EQ(special_own_numbers(false).action, 22);
    EXPECT_EQ(special_own_numbers(true).think, 6);
    EXPECT_EQ(special_own_numbers(true).action, 16);
}

TEST(SpecialFrame, MessageBlocks) {
    struct Case {
        int n, owner, assistant;
    };
    // Numbers map to blocks of 100, and the cases take both ends of each block. For the owner, 99
    // gives 4219 + 99 = 4318, but 100 jumps to 11283, so one base plus the number would be wrong.
    // The last block is tested up to 324, and -1 gives 2090 for both characters.
    const Case cases[] = {
        {-1, 2090, 2090},    {0, 4219, 5885},     {99, 4318, 5984},    {100, 11283, 5985},  {199, 11382, 6084},
        {200, 11950, 11951}, {299, 12049, 12050}, {300, 15870, 15900}, {324, 15894, 15924},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(special_msg_no(kShopOwnerMessages, c.n), c.owner) << c.n;
        EXPECT_EQ(special_msg_no(kShopAssistantMessages, c.n), c.assistant) << c.n;
    }
}

TEST(SpecialFrame, MonthlyCounter) {
    uint8_t record[0x2440] = {};
    // The zeroed record holds month 0, so month 5 counts as a new month and the count starts at 1.
    special_count_monthly_visit(record, 5);
    EXPECT_EQ(record[kPrMonthlyMonth], 5);
    EXPECT_EQ(record[kPrMonthlyCount], 1);
    // Together with the first visit this makes 301. The byte must stop at 255; if it wrapped it
    // would read 45.
    for (int i = 0; i < 300; i++) special_count_monthly_visit(record, 5);
    EXPECT_EQ(record[kPrMonthlyCount], 255);
    // A change of month restarts the count at 1, because the visit that brings the new month is
    // itself counted.
    special_count_monthly_visit(record, 6);
    EXPECT_EQ(record[kPrMonthlyMonth], 6);
    EXPECT_EQ(record[kPrMonthlyCount], 1);
}

// ---- First processes ------------------------------------------------------------------------

TEST(ShopCounterActor, FirstProcesses) {
    struct Case {
        const char* name;
        int16_t profile;
        uint16_t name_id;
        int16_t argument;
        int32_t previous_scene;
        int process;
    };
    const Case cases[] = {
        {"owner", kShopOwnerProfile, 0xD009, 0, 0, 0},
        {"owner, door argument -1", kShopOwnerProfile, 0xD009, -1, 0, 61},
        {"upper owner", kShopOwnerUpperProfile, 0xD00B, 0, 0, 0},
        {"upper owner from upstairs", kShopOwnerUpperProfile, 0xD00B, 0, 29, 61},
        {"first assistant", kShopAssistantProfile, 0xD026, 0, 0, 0},
        {"second assistant", kShopAssistantProfile, 0xD037, 0, 0, 1},
        {"assistant, door argument -1", kShopAssistantProfile, 0xD037, -1, 0, 61},
    };
    for (const Case& c : cases) {
        ShopRig rig;
        // Door argument and previous scene are set before the spawn because the constructor picks
        // the first process from them. Setting them afterwards would leave the default choice in
        // place.
        scene_door_data.argument = c.argument;
        common_data.rt.previous_scene = c.previous_scene;
        PlayState* p = rig.world.play();
        Actor* a = m_actor_spawn(&p->actors, p, c.profile, 100, 0, 300, 0, 0, 0, 1, 1, -1, c.name_id, -1, 255, -1);
        ASSERT_NE(a, nullptr) << c.name;
        shop_counter_actor* s = shop_of(a);
        EXPECT_EQ(s->state.process, c.process) << c.name;
        // -1 means that no talk delay is running. This differs from 0, a delay that has run out,
        // which sends the idle choice to 61.
        EXPECT_EQ(s->talk_delay, -1) << c.name;
        if (c.process == 61) {
            EXPECT_EQ(s->npc.voice[0], 0) << c.name;
        }
        // Coming from scene 29 overrides the spawn position: the actor is asked for at (100, 300)
        // but must stand at (320, 200), turned by half a circle.
        if (c.previous_scene == 29) {
            EXPECT_EQ(a->world.pos.x, 320.0f);
            EXPECT_EQ(a->world.pos.z, 200.0f);
            // The angle is compared as unsigned because a half turn, 0x8000, reads as -32768 in a
            // signed 16-bit value.
            EXPECT_EQ(static_cast<uint16_t>(a->shape_angle.y), 0x8000);
        }
    }
}

TEST(ShopCounterActor, UpperOwnerGreetsShortlyOnSpecialDays) {
    for (bool special : {false, true}) {
        ShopRig rig;
        // The day kind must be in place before the spawn, since the greeting flag is checked
        // straight after construction with no frame run in between.
        shop_day_kind = special ? kShopDayEvent : kShopDayOrdinary;
        shop_counter_actor* owner = rig.spawn(kShopOwnerUpperProfile, 0xD00B, 300, 300);
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->short_greeting, special ? 1 : 0);
    }
}

// ---- Following the player ---------------------------------------------------------------------

TEST(ShopCounterActor, IdleChoice) {
    struct Case {
        const char* name;
        float x, z, player_x, player_z;
        int32_t delay;
        int process;
    };
    // The owner of the ground floor stands at zone 6's centre (300, 100).
    const Case cases[] = {
        {"player close", 300, 100, 330, 100, -1, 61},        {"talk delay spent", 300, 100, 300, 300, 0, 61},
        {"behind the counter", 300, 260, 300, 300, -1, 61},  {"same zone, walking", 300, 100, 250, 50, -1, 62},
        {"other zone, walking", 300, 100, 300, 180, -1, 63}, {"other zone, running", 300, 100, 60, 100, -1, 65},
    };
    for (const Case& c : cases) {
        ShopRig rig;
        shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, c.x, c.z);
        ASSERT_NE(owner, nullptr) << c.name;
        Actor* a = shop_base(owner);
        a->world.pos = {c.x, 0.0f, c.z};
        rig.place_player(c.player_x, c.player_z);
        const float dx = c.player_x - c.x, dz = c.player_z - c.z;
        // No frame runs here, so distance and zones are filled in by hand. The distances explain
        // the results: 30 is close enough to stand, about 71 in the same zone gives walking (62),
        // 80 into another zone gives 63, and 240 gives running (65).
        a->player_dist_xz = std::sqrt(dx * dx + dz * dz);
        owner->own_zone = shop_zone_65(c.x, c.z);
        owner->player_zone = shop_zone_65(c.player_x, c.player_z);
        owner->talk_delay = c.delay;
        // The choice is made from the standing process, so a result of 61 means the owner stays as
        // it is.
        owner->state.process = 61;
        EXPECT_EQ(shop_idle_choice(owner, rig.world.play()), c.process) << c.name;
        if (c.process == 63) {
            // From zone 6 to a player at (300, 180) the choice also stores where to walk, here
            // zone 7, besides returning the process.
            EXPECT_EQ(owner->target_zone, 7) << c.name;
        }
    }
}

TEST(ShopCounterActor, UpperFloorRoutingAndStands) {
    ShopRig rig;
    shop_counter_actor* owner = rig.spawn(kShopOwnerUpperProfile, 0xD00B, 300, 300);
    ASSERT_NE(owner, nullptr);
    struct Route {
        int own, player, next;
    };
    // The route gives the next zone to walk to, not the whole path. From 1 to 4 the answer is 0,
    // and from 0 the same goal gives 4, so the walk is 1, 0, 4. A direct neighbour is returned as
    // it is, as with 6 to 8.
    const Route routes[] = {{0, 4, 4}, {1, 4, 0}, {3, 4, 7}, {6, 8, 8}, {7, 0, 3}, {8, 2, 6}, {5, 2, 6}};
    for (const Route& r : routes)
        EXPECT_EQ(owner->member->route(owner, static_cast<uint8_t>(r.own), static_cast<uint8_t>(r.player)), r.next)
            << r.own << "->" << r.player;
    float x = 0, z = 0;
    owner->member->centre(owner, 8, &x, &z);
    EXPECT_EQ(x, 400.0f);
    EXPECT_EQ(z, 420.0f);
    // Behind its counter: beyond z 520 from zone 7, or below z 120 from zone 4.
    struct Stand {
        float player_z;
        uint8_t zone;
        int process;
    };
    const Stand stands[] = {{530, 7, 61}, {530, 6, 63}, {110, 4, 61}, {110, 5, 63}};
    for (const Stand& c : stands) {
        rig.place_player(300, c.player_z);
        // 75 is far enough that closeness does not decide: the same distance gives 63 in the rows
        // where the counter rule does not apply.
        shop_base(owner)->player_dist_xz = 75.0f;
        owner->own_zone = c.zone;
        // The player's zone is made to differ from the owner's, whatever the position says, so the
        // same-zone answer 62 cannot come up. At z 530 the owner stands in zone 7 but walks from
        // zone 6.
        owner->player_zone = c.zone == 7 ? 4 : 7;
        owner->state.process = 61;
        EXPECT_EQ(shop_idle_choice(owner, rig.world.play()), c.process) << c.player_z << "/" << int(c.zone);
    }
}

TEST(ShopCounterActor, TouchingAnotherActorStands) {
    ShopRig rig;
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 100);
    ASSERT_NE(owner, nullptr);
    rig.place_player(60, 100);
    shop_base(owner)->player_dist_xz = 240.0f;
    owner->own_zone = 6;
    owner->player_zone = 0;
    owner->state.process = 65;
    // The reference result: with the player 240 away in another zone the owner keeps running.
    EXPECT_EQ(shop_idle_choice(owner, rig.world.play()), 65);
    // Adding the contact bit is the sole change between the two calls, so it alone turns 65 into
    // 61. Contact outranks distance and zones.
    owner->npc.collider.head.flags_a |= 2;
    EXPECT_EQ(shop_idle_choice(owner, rig.world.play()), 61);
}

// ---- The assistants -----------------------------------------------------------------------

TEST(ShopAssistants, GoodsTalksAlternateBetweenThePair) {
    ShopRig rig;
    shop_counter_actor* first = rig.spawn(kShopAssistantProfile, 0xD026, 200, 300);
    shop_counter_actor* second = rig.spawn(kShopAssistantProfile, 0xD037, 300, 300);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The name id decides the slot: 0xD026 takes slot 0 and 0xD037 slot 1. The speaker number is
    // an index into these slots.
    EXPECT_EQ(shop_assistant_live(0), first);
    EXPECT_EQ(shop_assistant_live(1), second);
    EXPECT_EQ(shop_assistant_speaker(), 0);
    rig.shop->goods[{5, 8}] = 0x1100;
    PlayerActor* p = rig.player();
    // Goods are keyed by floor cell, 40 units wide, and the 20 puts the point in the cell's
    // middle. Cell (5, 8) gives (220, 340), just in front of the player at (220, 300).
    p->front_position[0] = 5 * 40 + 20;
    p->front_position[2] = 8 * 40 + 20;
    rig.place_player(220, 300);
    // Three rounds are needed to see the turn go from first to second and back again; two would
    // not show the first assistant speaking a second time.
    for (int round = 0; round < 3; round++) {
        shop_counter_actor* speaker = round % 2 == 0 ? first : second;
        shop_counter_actor* other = round % 2 == 0 ? second : first;
        // A press at the goods: only the speaker asks for the goods talk.
        rig.fakes.log.clear();
        // With no demo running, attention can merely queue a request, so it returns 0 and the
        // process is unchanged. The talk itself starts in the second half of the round.
        rig.fakes.demo_running = 0;
        p->action_button_pressed = 1;
        EXPECT_EQ(speaker->member->attention(speaker, rig.world.play()), 0);
        EXPECT_EQ(rig.fakes.log.count("demo_queue_request(8)"), 1) << round;
        EXPECT_EQ(speaker->goods, 0x1100);
        EXPECT_EQ(other->member->attention(other, rig.world.play()), 0);
        // The count is still 1 after the other assistant saw the same press, so the pair cannot
        // queue two talks for one item.
        EXPECT_EQ(rig.fakes.log.count("demo_queue_request(8)"), 1) << round;
        p->action_button_pressed = 0;
        // The goods talk runs: once facing the player the speaker takes it and passes the turn.
        rig.fakes.demo_running = 1;
        demo_record.talker_ready = 0;
        shop_base(speaker)->player_dist_xz = 40.0f;
        // Turning the speaker straight to the player meets the facing condition at once, without
        // running the frames of a turn.
        shop_base(speaker)->world.angle.y = speaker->player_angle;
        EXPECT_EQ(speaker->member->attention(speaker, rig.world.play()), 1);
        EXPECT_EQ(speaker->state.process, kShopGoodsTalk) << round;
        // The turn passes when the talk is taken, not when it was requested. A request that does
        // not lead to a talk therefore leaves the speaker as it was.
        EXPECT_EQ(shop_assistant_speaker(), speaker == first ? 1 : 0) << round;
        // Back to standing, so that this assistant can react again in a later round.
        speaker->state.process = 61;
    }
}

TEST(ShopAssistants, ClosedShopAnswersEveryTalkWithOneMessage) {
    ShopRig rig;
    // Set before the spawn, so the assistant lives through the month-end closing from construction
    // on.
    shop_day_kind = kShopDayMonthEnd;
    shop_counter_actor* first = rig.spawn(kShopAssistantProfile, 0xD026, 200, 300);
    ASSERT_NE(first, nullptr);
    rig.place_player(220, 300);
    rig.fakes.demo_running = 0;
    first->member->attention(first, rig.world.play());
    ASSERT_NE(rig.fakes.demo_start, nullptr);
    // The fake queue keeps the start callback without running it, so the test calls it to get at
    // the message chosen for the talk.
    rig.fakes.demo_start(shop_base(first), rig.world.play());
    EXPECT_EQ(rig.talk_message, 4322);
    // The talk runs: it ends in process 2.
    rig.fakes.demo_running = 1;
    demo_record.talker_ready = 0;
    shop_base(first)->player_dist_xz = 40.0f;
    shop_base(first)->world.angle.y = first->player_angle;
    EXPECT_EQ(first->member->attention(first, rig.world.play()), 1);
    EXPECT_EQ(first->state.process, 2);
}

TEST(ShopAssistants, OnlyTheSpeakerSaysGoodbye) {
    ShopRig rig;
    shop_counter_actor* first = rig.spawn(kShopAssistantProfile, 0xD026, 200, 300);
    shop_counter_actor* second = rig.spawn(kShopAssistantProfile, 0xD037, 300, 300);
    ASSERT_NE(second, nullptr);
    // The call returns a reference, so the turn can be handed straight to slot 1. Choosing the
    // second assistant shows that the farewell follows the turn and not the order of spawning.
    shop_assistant_speaker() = 1;
    rig.player()->front_item = 0x4081;
    first->member->attention(first, rig.world.play());
    second->member->attention(second, rig.world.play());
    // Both see the same exit item in front of the player, but the one without the turn goes to 68,
    // so two farewells cannot compete.
    EXPECT_EQ(first->state.process, 68);
    EXPECT_EQ(second->state.process, kShopFarewell);
    rig.player()->front_item = 0;
}

TEST(ShopAssistants, AGoneAssistantLeavesNoLivePointer) {
    ShopRig rig;
    shop_counter_actor* first = rig.spawn(kShopAssistantProfile, 0xD026, 200, 300);
    shop_counter_actor* second = rig.spawn(kShopAssistantProfile, 0xD037, 300, 300);
    ASSERT_NE(first, nullptr);
    m_actor_delete_request(shop_base(second));
    // Deletion is a request, carried out when a frame runs. The live pointer is checked after that
    // frame.
    rig.world.frame();
    EXPECT_EQ(shop_assistant_live(1), nullptr);
    // Slots do not move up when one empties: the first assistant stays in slot 0.
    EXPECT_EQ(shop_assistant_live(0), first);
    // With the speaker gone nobody takes goods requests, and the exit sends the other to 68.
    shop_assistant_speaker() = 1;
    rig.player()->front_item = 0x4081;
    first->member->attention(first, rig.world.play());
    // The turn points at the empty slot 1, and the remaining assistant does not take over the
    // farewell.
    EXPECT_EQ(first->state.process, 68);
    rig.player()->front_item = 0;
}

// ---- The owner ------------------------------------------------------------------------------

TEST(ShopOwner, OneGiftPerRun) {
    ShopRig rig;
    shop_day_kind = kShopDayEvent;
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(shop_owner_talk_kind(), 2);
    shop_set_process(owner, rig.world.play(), kOwnerGift);
    // The flag is set on entering the gift process, before any item changes hands. The talk kind
    // drops from 2 to 1 at once, so a talk broken off here does not offer the gift again.
    EXPECT_EQ(common_data.rt.special_flags & 8, 8);
    EXPECT_EQ(shop_owner_talk_kind(), 1);
    // Column 1 at 2: the random gift goes into the pockets with condition 1.
    demo_board_set(4, 1, 2);
    owner->state.main(shop_base(owner), rig.world.play());
    EXPECT_EQ(owner->state.process, kOwnerGiftWalk);
    // The order on the board is reset to 0 once handled, so a further run of the main would not
    // find it and give a second item.
    EXPECT_EQ(demo_board_get(4, 1), 0);
    const uint16_t gift = player_pocket_item(player_current(), 0);
    // The gift is random, so the test checks the range: 8772 to 8779, both ends included.
    EXPECT_GE(gift, 8772);
    EXPECT_LE(gift, 8779);
    EXPECT_EQ(player_pocket_condition(player_current(), 0), 1);
}

// The gift the keeper hands over is drawn at the keeper's hand: the item actor its begin returns
// takes the matrix of its joint 16 while the keeper draws.
TEST(ShopOwner, TheGiftIsDrawnAtTheKeepersHand) {
    ShopRig rig;
    PlayState* play = rig.world.play();
    rig.world.joints[16].y = 2000;
    // Clears the service pointer before the real hand-over actor is constructed, so the owner
    // below works with that actor's service and not with one left from the rig.
    service_table_pointers().handover = nullptr;
    std::unique_ptr<handover_actor> item = std::make_unique<handover_actor>();
    // Constructed through its profile instead of being spawned, so the actor list does not own it.
    // The matching destroy has to be called by hand before the memory goes.
    handover_profile.construct(&item->actor, play);
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(owner, nullptr);
    Actor* a = shop_base(owner);
    demo_record.running.type = 8;
    demo_record.talk_player = &rig.player()->actor;
    demo_record.talk_partner = a;
    shop_set_process(owner, play, kOwnerGiftHand);
    owner->npc.play_state = 0;
    owner->state.main(a, play);
    ASSERT_EQ(service_table_pointers().handover->giver, a);
    // The matrix is taken during drawing, so running the main is not enough: a new frame is
    // prepared and the owner drawn before the item is checked.
    rig.world.new_frame();
    a->draw(a, play);
    EXPECT_EQ(item->hand_matrix_valid, 1);
    EXPECT_NEAR(item->hand_matrix.m[3][0], a->world.pos.x, 0.01f);
    // Row 3 of the matrix holds the translation. The joint height and shape offset are in model
    // units and must be scaled before the world position is added; with a scale of 0.01 the 2000
    // alone would come to 20.
    EXPECT_NEAR(item->hand_matrix.m[3][1], a->world.pos.y + (a->shape_y_offset + 2000.0f) * a->scale.y, 0.01f);
    EXPECT_NEAR(item->hand_matrix.m[3][2], a->world.pos.z, 0.01f);
    handover_profile.destroy(&item->actor, play);
    demo_record.running.type = 0;
    // The demo record outlives this rig, so its pointers to the rig's actors are cleared before
    // those actors go away.
    demo_record.talk_player = demo_record.talk_partner = nullptr;
}

TEST(ShopOwner, GiftHandOverWithAndWithoutTheService) {
    // Both passes expect the same processes, 10, 11 and 2. A missing service drops the calls to it
    // but must not leave the owner stuck in the gift.
    for (bool with : {true, false}) {
        ShopRig rig;
        if (!with) service_table_pointers().handover = nullptr;
        shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
        ASSERT_NE(owner, nullptr);
        Actor* a = shop_base(owner);
        shop_set_process(owner, rig.world.play(), kOwnerGiftHand);
        // While play_state is 0 the main begins the hand-over and stays in its process; setting it
        // to 1 below lets it go on to 10.
        owner->npc.play_state = 0;
        owner->state.main(a, rig.world.play());
        EXPECT_EQ(rig.fakes.log.count("handover_begin(8772,7)"), with ? 1 : 0);
        EXPECT_EQ(owner->state.process, kOwnerGiftHand);
        rig.shop->handover.giver = a;
        owner->npc.play_state = 1;
        owner->state.main(a, rig.world.play());
        EXPECT_EQ(owner->state.process, 10) << with;
        EXPECT_EQ(rig.fakes.log.count("handover_state(2)"), with ? 1 : 0);
        // The giver changes (none without the service), then the hand-over ends.
        rig.shop->handover.giver = &rig.player()->actor;
        owner->state.main(a, rig.world.play());
        EXPECT_EQ(owner->state.process, 11) << with;
        // An empty giver marks the end of the hand-over and releases the owner to process 2.
        rig.shop->handover.giver = nullptr;
        owner->state.main(a, rig.world.play());
        EXPECT_EQ(owner->state.process, 2) << with;
    }
}

TEST(ShopOwner, FarewellWaitsOutAnotherSceneChange) {
    ShopRig rig;
    shop_counter_actor* owner = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(owner, nullptr);
    // The record is cleared first so that scene 7 is the one value set in it, which makes the
    // later next_scene traceable to this record.
    scene_return_record = SceneExit{};
    scene_return_record.scene = 7;
    PlayState* p = rig.world.play();
    shop_set_process(owner, p, kOwnerFarewellLeave);
    message_window* w = mMsg_get_window();
    // The window not yet suspended: nothing.
    w->state = kMsgWaiting;
    p->next_scene = 0;
    owner->state.main(shop_base(owner), p);
    EXPECT_EQ(p->transition_request, 0);
    // Another change under way: refused, asked again every frame.
    w->state = kMsgSuspended;
    p->transition_request = 2;
    // Several frames show that a refusal neither ends the process nor overwrites next_scene, so
    // the owner can keep asking until the other change is over.
    for (int i = 0; i < 3; i++) owner->state.main(shop_base(owner), p);
    EXPECT_EQ(p->next_scene, 0);
    EXPECT_EQ(owner->state.process, kOwnerFarewellLeave);
    // Once it is over the owner's change goes through to the stored exit.
    p->transition_request = 0;
    owner->state.main(shop_base(owner), p);
    // The request is 2 again, this time set by the owner after the test had put it to 0;
    // next_scene 7 tells it apart from the earlier change.
    EXPECT_EQ(p->transition_request, 2);
    EXPECT_EQ(p->next_scene, 7);
}

} // namespace
