// The special characters' table-driven thinking: think-state rows of both kinds, the request
// writer against the framework's action step, the animation blend table, the talk offer of a
// hook, the own think process number by profile and the profile rows.
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "actor/shop/ac_shop_owner.h"
#include "actor/shop/shop_counter.h"
#include "actor/special/special_profiles.h"
#include "actor/special/special_think.h"
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/special/ac_mail_carrier.h"
#include "actor/special/special_frame.h"
#include "game/game_tables.h"
#include "game/m_actor.h"
#include "game/m_demo.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// Shared by the stub procs below, so the order of entries across steps, starts and offers can be
// checked in one comparison. It outlives a single test, so a test that reads it clears it first.
std::vector<std::string> row_calls;
void step_a(Actor*, PlayState*) { row_calls.push_back("step_a"); }
void step_b(Actor*, PlayState*) { row_calls.push_back("step_b"); }
void start_a(Actor*, PlayState*) { row_calls.push_back("start_a"); }
void start_b(Actor*, PlayState*) { row_calls.push_back("start_b"); }
void offer_a(Actor*, PlayState*) { row_calls.push_back("offer_a"); }

// A narrow-row file and a wide-row file describing the same two states.
const SpecialProc kSteps[] = {&step_a, &step_b};
// The null third entry lets a narrow row say "no start": its start column is an index and cannot
// itself be null.
const SpecialProc kStarts[] = {&start_a, &start_b, nullptr};
const NpcActorProc kOffers[] = {&special_no_talk, &offer_a};
// The first three columns index kSteps, kStarts and kOffers; the last two are the parameters. Row
// 0, {0, 2, 0, 0, 0}, reads as step_a, the null start and special_no_talk. Row 2, {0, 0, 1, 7, 1},
// reads as step_a, start_a and offer_a with parameters 7 and 1.
const think_state_row kRows[] = {{0, 2, 0, 0, 0}, {1, 1, 1, 4, 0}, {0, 0, 1, 7, 1}};
const special_think_table kNarrow = {kRows, nullptr, 3, kSteps, kStarts, kOffers};
// A wide row holds the procs themselves, so its table needs no lookup arrays. Keep each row equal
// in meaning to the kRows row at the same index, because one set of expectations is run against
// both tables.
const think_state_wide_row kWide[] = {{&step_a, nullptr, &special_no_talk, 0, 0},
                                      {&step_b, &start_b, &offer_a, 4, 0},
                                      {&step_a, &start_a, &offer_a, 7, 1}};
const special_think_table kWideTable = {nullptr, kWide, 3, nullptr, nullptr, nullptr};

// Runs the same sequence through both row formats, with a fresh rig and a zeroed think record for
// each, so nothing left by the narrow table can satisfy the checks on the wide one.
TEST(SpecialThink, StateSetterTakesTheRowAndRunsItsStartOnce) {
    for (const special_think_table* table : {&kNarrow, &kWideTable}) {
        ShopFloorRig rig;
        shop_counter_actor* shop = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
        ASSERT_NE(shop, nullptr);
        Actor* a = shop_base(shop);
        special_think think{};
        row_calls.clear();
        special_set_think_state(a, rig.world.play(), &think, table, 2);
        EXPECT_EQ(think.state, 2);
        EXPECT_EQ(think.param[0], 7);
        EXPECT_EQ(think.param[1], 1);
        EXPECT_EQ(shop->npc.talk_request, &offer_a);
        special_run_think_step(a, rig.world.play(), &think);
        special_run_think_step(a, rig.world.play(), &think);
        // The start once, then the step each frame; a row without a start runs none.
        special_set_think_state(a, rig.world.play(), &think, table, 0);
        // The talk hook follows the state: entering row 0 replaces the offer_a that row 2 had set.
        // No step is run in this state, so row 0 adds nothing to row_calls.
        EXPECT_EQ(shop->npc.talk_request, &special_no_talk);
        special_set_think_state(a, rig.world.play(), &think, table, 1);
        special_run_think_step(a, rig.world.play(), &think);
        EXPECT_EQ(row_calls, (std::vector<std::string>{"start_a", "step_a", "step_a", "start_b", "step_b"}));
        EXPECT_EQ(think.param[0], 4);
        // Outside the table: nothing changes.
        special_set_think_state(a, rig.world.play(), &think, table, 3);
        // The rejected indices are the two nearest the valid range: 3 equals the row count and -1
        // lies just below the first row. State 1 and the five recorded calls must survive both.
        special_set_think_state(a, rig.world.play(), &think, table, -1);
        EXPECT_EQ(think.state, 1);
        EXPECT_EQ(row_calls.size(), 5u);
    }
}

std::vector<std::string> action_phases;
// Reads action_kind at the moment of the call, so an entry such as "22:1" also shows that the new
// kind was already stored on the actor when phase 1 ran.
void record_action_phase(Actor* actor, PlayState*, int32_t phase) {
    const npc_actor* npc = npc_of(actor);
    action_phases.push_back(std::to_string(npc->action_kind) + ":" + std::to_string(phase));
}

// The writer's arguments after the actor are priority, kind, sub kind, target kind, x and z. The
// first call therefore leaves kind 1, sub kind 3, target 5 and the point (120, -40) pending at
// priority 2.
TEST(SpecialThink, RequestWriterAndTheActionStep) {
    ShopFloorRig rig;
    shop_counter_actor* shop = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(shop, nullptr);
    Actor* a = shop_base(shop);
    npc_actor* npc = &shop->npc;
    // The action hook is global to the framework, so it is put back at the end. The one assertion
    // that can leave the test early stands before the replacement; keep it that way, or the
    // recorder would stay in place for later tests.
    const auto saved = npc_neighbours.npc_action;
    npc_neighbours.npc_action = &record_action_phase;
    // Clears whatever the spawn left pending or running, so the first request at priority 2 is
    // weighed against 0.
    npc->request_priority = 0;
    npc->action_priority = 0;
    npc->action_kind = 0;
    npc->action_state = kNpcNone;
    // A higher request replaces a lower one; a lower one is not written.
    EXPECT_EQ(special_write_request(a, 2, 1, 3, 5, 120, -40), 1);
    // Priority 1 against the pending 2 returns 0, and the fields read next must still be those of
    // the first request.
    EXPECT_EQ(special_write_request(a, 1, 22, 0, 0, 0, 0), 0);
    EXPECT_EQ(npc->request_kind, 1);
    EXPECT_EQ(npc->request_sub_kind, 3);
    EXPECT_EQ(npc->request_argument.target_kind, 5);
    EXPECT_EQ(npc->request_argument.x, 120);
    EXPECT_EQ(npc->request_argument.z, -40);
    EXPECT_EQ(special_write_request(a, 2, 22, 0, 0, 0, 0), 1); // equal priority is written
    action_phases.clear();
    npc_action_step(npc, rig.world.play());
    // The kind changes from 0 to 22, which gives phase 1 and then phase 0. When the kind is
    // unchanged, as in the second half, phase 0 does not appear.
    EXPECT_EQ(action_phases, (std::vector<std::string>{"22:1", "22:0"}));
    // The same kind again: only phase 1; the running action then steps while its state is live.
    npc->action_state = 0;
    EXPECT_EQ(special_write_request(a, 3, 22, 0, 0, 0, 0), 1);
    action_phases.clear();
    npc_action_step(npc, rig.world.play());
    EXPECT_EQ(action_phases, (std::vector<std::string>{"22:1", "22:2"}));
    // The action step uses up the request by resetting its priority, so a handled request does not
    // remain pending.
    EXPECT_EQ(npc->request_priority, 0);
    npc_neighbours.npc_action = saved;
}

TEST(SpecialThink, AnimationSetterTakesTheBlendFromTheParallelTable) {
    ShopFloorRig rig;
    shop_counter_actor* shop = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(shop, nullptr);
    Actor* a = shop_base(shop);
    // The two arrays are matched by index: row 0 is animation 3 with blend -5.0, row 1 is
    // animation 11 with blend 0.0.
    const int32_t animations[] = {3, 11};
    const float blends[] = {-5.0f, 0.0f};
    const special_animation_table with_blend = {animations, blends, 2};
    const special_animation_table without = {animations, nullptr, 2};
    special_set_animation(a, &with_blend, 0);
    EXPECT_EQ(shop->npc.animation, 3);
    EXPECT_EQ(shop->npc.anime[0].morph, -5.0f);
    // Without a blend table the framework's own blend of the change stays.
    npc_set_animation(a, 11, 0);
    // The expected blend is taken from the framework's own change to animation 11 instead of a
    // fixed number, so the check holds whatever value the framework picks.
    const float framework_blend = shop->npc.anime[0].morph;
    // Returns to animation 3 first, so the table-driven change to 11 starts from the same
    // animation as the framework's change it is compared with.
    special_set_animation(a, &with_blend, 0);
    special_set_animation(a, &without, 1);
    EXPECT_EQ(shop->npc.animation, 11);
    EXPECT_EQ(shop->npc.anime[0].morph, framework_blend);
    special_set_animation(a, &with_blend, 2); // no such row
    EXPECT_EQ(shop->npc.animation, 11);
}

TEST(SpecialThink, TalkOfferOfTheHook) {
    ShopFloorRig rig;
    shop_counter_actor* shop = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(shop, nullptr);
    Actor* a = shop_base(shop);
    rig.fakes.log.clear();
    row_calls.clear();
    // A null hook does not mean silence: it falls back to the default offer, which queues one
    // request of kind 7 with no start proc. A character that must not talk needs special_no_talk
    // instead.
    shop->npc.talk_request = nullptr;
    special_offer_talk(a, rig.world.play());
    EXPECT_EQ(rig.fakes.log.starting("demo_queue_request"), (std::vector<std::string>{"demo_queue_request(7)"}));
    EXPECT_EQ(rig.fakes.demo_start, nullptr);
    rig.fakes.log.clear();
    shop->npc.talk_request = &special_no_talk;
    special_offer_talk(a, rig.world.play());
    EXPECT_TRUE(rig.fakes.log.starting("demo_queue_request").empty());
    shop->npc.talk_request = &offer_a;
    special_offer_talk(a, rig.world.play());
    EXPECT_EQ(row_calls, (std::vector<std::string>{"offer_a"}));
}

std::vector<int32_t> started_think_processes;
// Keeps only calls with mode 0, so calls in other modes do not disturb the one-entry comparison
// below.
int32_t record_started_think(Actor*, PlayState*, int32_t process, int32_t mode) {
    if (mode == 0) started_think_processes.push_back(process);
    return 0;
}

TEST(SpecialThink, OwnThinkProcessByProfile) {
    ShopFloorRig rig;
    shop_counter_actor* shop = rig.spawn(kShopOwnerProfile, 0xD009, 300, 200);
    ASSERT_NE(shop, nullptr);
    npc_service_table* table = service_table_pointers().npc;
    // The service table is shared, so the original think entry is kept and restored after the last
    // case.
    const auto saved = table->think;
    table->think = &record_started_think;
    struct Case {
        int16_t profile;
        int32_t process;
    };
    // One shop owner actor serves for all the cases: the process follows from the profile number
    // passed in, not from the actor's own profile.
    const Case cases[] = {{103, 6}, {176, 6}, {174, 6}, {116, 6}, {31, 6}, {71, 9}, {153, 9}, {239, 9}, {237, 9}};
    // Only the address matters here; it stands for a think record and is compared as a pointer.
    int own_think = 0;
    for (const Case& c : cases) {
        started_think_processes.clear();
        special_own_mode(shop_base(shop), rig.world.play(), 0, c.profile, &own_think);
        EXPECT_EQ(started_think_processes, std::vector<int32_t>{c.process}) << c.profile;
        EXPECT_EQ(shop->npc.own_think, &own_think);
    }
    table->think = saved;
}

TEST(SpecialThink, ProfileRows) {
    struct Case {
        int16_t profile;
        uint16_t name_id;
        uint32_t flags;
        uint8_t start_mode;
        bool ct_begin;
        SpecialDt dt;
        SpecialSave save;
    };
    // Between them these samples cover both the Forward and Own dt kinds and the Table,
    // StorePosition and Own saves.
    const Case cases[] = {
        {48, 0xD008, 0, 0, false, SpecialDt::Forward, SpecialSave::Table},
        {66, 0xD00A, 0, 0, false, SpecialDt::Forward, SpecialSave::Table},
        {90, 0xD014, 0x20000010, 5, true, SpecialDt::Own, SpecialSave::Table},
        {116, 0xD01E, 0, 5, true, SpecialDt::Forward, SpecialSave::StorePosition},
        {71, 0xD00D, 0, 5, true, SpecialDt::Forward, SpecialSave::Own},
        {146, 0, 0, 5, true, SpecialDt::Own, SpecialSave::Table},
    };
    for (const Case& c : cases) {
        const special_profile_row* row = special_profile_row_of(c.profile);
        // Stops the test here because the row is dereferenced next; the lookup returns null for a
        // profile it does not hold, as with 65 below.
        ASSERT_NE(row, nullptr) << c.profile;
        EXPECT_EQ(row->name_id, c.name_id) << c.profile;
        EXPECT_EQ(row->flags, c.flags) << c.profile;
        EXPECT_EQ(row->start_mode, c.start_mode) << c.profile;
        EXPECT_EQ(row->ct_begin, c.ct_begin) << c.profile;
        EXPECT_EQ(row->dt, c.dt) << c.profile;
        EXPECT_EQ(row->save, c.save) << c.profile;
    }
    EXPECT_EQ(special_profile_row_of(65), nullptr); // the shop owner is of the other subsystem's table
    for (const special_profile_row& row : kSpecialProfiles) {
        // The top four bits of a name id must be 0xD, as in 0xD008 >> 12. Zero is also accepted,
        // since a row such as 146 has no name id.
        EXPECT_TRUE(row.name_id == 0 || (row.name_id >> 12) == 0xD) << row.profile;
        EXPECT_LE(row.size, kVillagerSlotSize) << row.profile;
    }
}

} // namespace

// Each special-character file's registered profile carries its row's values: villager list, the
// row's flags and name id, object bank 3, nothing drawn before the first move, an instance that
// begins with the villager record and fits a villager slot, the framework's dt when the row
// forwards (the mail carrier also takes back its push hook first) and the row's save.
TEST(SpecialThink, RegisteredProfilesCarryTheirRows) {
    game_tables_install();
    for (const special_profile_row& row : kSpecialProfiles) {
        const ActorProfile* profile = nullptr;
        // Searches by id and skips empty slots, so the test does not depend on a profile's
        // position in the table.
        for (const ActorProfileSlot& slot : actor_profile_table)
            if (slot.profile != nullptr && slot.profile->id == row.profile) profile = slot.profile;
        ASSERT_NE(profile, nullptr) << "profile " << row.profile << " is not registered";
        EXPECT_EQ(profile->part, kPartVillagers) << row.profile;
        EXPECT_EQ(profile->flags, row.flags) << row.profile;
        // Ids such as 0xD008 have the top bit set and would read as -12280 in a signed 16-bit
        // field; the cast makes both sides compare as unsigned.
        EXPECT_EQ(static_cast<uint16_t>(profile->name_id), row.name_id) << row.profile;
        EXPECT_EQ(profile->bank_id, 3) << row.profile;
        EXPECT_EQ(profile->draw, &special_draw_nothing) << row.profile;
        EXPECT_EQ(profile->move, &special_profile_move) << row.profile;
        EXPECT_GE(profile->instance_size, sizeof(npc_actor)) << row.profile;
        EXPECT_LE(profile->instance_size, kNpcSlotSize) << row.profile;
        if (row.dt == SpecialDt::Forward && row.profile != kMailCarrierProfile)
            EXPECT_EQ(profile->destroy, &special_profile_dt) << row.profile;
        // An Own save belongs to the character's file and has no common name to compare with, so
        // it is only required to differ from the two shared procs.
        switch (row.save) {
        case SpecialSave::Table: EXPECT_EQ(profile->save, &special_profile_save) << row.profile; break;
        case SpecialSave::StorePosition: EXPECT_EQ(profile->save, &special_store_position_save) << row.profile; break;
        case SpecialSave::Own:
            EXPECT_NE(profile->save, &special_profile_save) << row.profile;
            EXPECT_NE(profile->save, &special_store_position_save) << row.profile;
            break;
        }
    }
    m_actor_profiles_clear();
}
