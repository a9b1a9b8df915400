// The outdoor objects in a played town: the field background placed by the scene draws its blocks
// each frame and rolls its waves, and the morning event's control, a control actor of the scene,
// publishes its record while the scene lives, asks for the event scene at 8:00 and, in the scene
// built again, summons the event's character at the landmark block.
#include "support/game/effect_harness.h"
#include "support/game/game_data_file.h"
#include "support/game/town_play.h"

#include "actor/ac_creatures.h"
#include "actor/control/ac_morning_event.h"
#include "actor/control/control_actors.h"
#include "actor/creature/ac_turi.h"
#include "actor/creature/ac_uki.h"
#include "actor/prop/ac_balloon_present.h"
#include "actor/prop/ac_field_background.h"
#include "actor/prop/ac_snowman.h"
#include "actor/prop/ac_tree_effect.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/service_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

// The inner block is the scene's lifetime: the background and the morning control are checked
// while the town stands, and the control's record once the town has been destroyed. The neighbours
// and the clock are declared outside it, so they outlive the town that uses them.
TEST(OutdoorScene, TownFramesDrawTheBackgroundAndRunTheMorningControl) {
    FakeNeighbours fakes;
    FixedClock clock;
    {
        TownPlay town(fakes);
        install_creature_actors();
        install_control_actors();
        town.controls = {kMorningEventProfile};
        town.entries.push_back({kFieldBackgroundProfile, 0, 0, 0, 0, 0, 0, 0});
        town.start({});
        town.frame();
        // The cast takes the found actor's address for the whole FieldBackground, so the profile
        // asked for and the type cast to must stay a pair.
        auto* background = reinterpret_cast<FieldBackground*>(
            m_actor_find_profile(&town.play()->actors, kFieldBackgroundProfile, kPartScenery));
        ASSERT_NE(background, nullptr);
        ASSERT_NE(m_actor_find_profile(&town.play()->actors, kMorningEventProfile, kPartControllers), nullptr);
        const MorningEventRecord* record = service_table_pointers().morning_event;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->phase, morning_event_phase(game_clock().day_seconds));
        // Kept after the first frame, so the later check measures the advance from here and
        // doesn't depend on where the cycle starts.
        const int32_t step = background->cycle_step;
        const std::vector<GfxCommand> background_list = walk_gfx(graph_context()->list_start[kListPreShadow]);
        bool opened = false;
        // Two neighbouring commands are needed for a match, a single one proves nothing. Writing
        // the bound as i + 1 < size also keeps an empty list out of the loop, where size - 1 would
        // wrap round.
        for (size_t i = 0; i + 1 < background_list.size(); i++)
            opened |= background_list[i].w0 == 0xCE000000u && background_list[i].w1 == 144 &&
                      background_list[i + 1].w0 == 0xD5020001u;
        EXPECT_TRUE(opened) << "the blocks drawn into the background list";
        // Ten frames of a sixtieth of a second each move the cycle by ten. The count wraps at 300,
        // so a start at 295 would end at 5.
        for (int i = 0; i < 10; i++) {
            clock.advance_ns(16'666'667);
            town.frame();
        }
        EXPECT_EQ(background->cycle_step, (step + 10) % 300) << "the waves roll";
        const Actor* player = player_lib_get_actor(town.play());
        ASSERT_NE(player, nullptr);
        // Blocks are 640 wide and the cast drops the fraction: a player at x = 2000 gives 3.125,
        // so entry 4 must hold column 3.
        EXPECT_EQ(background->blocks[4].column, static_cast<int32_t>(player->world.pos.x / 640.0f));
    }
    EXPECT_EQ(service_table_pointers().morning_event, nullptr) << "withdrawn with the scene";
}

// The event manager and the villager service of the played town, as fakes: the scene change is
// granted, the first summons refused.
struct MorningServices {
    int goto_calls = 0;
    // Summons still to be refused. With 1 the first call is answered 0 and the second 1, which
    // makes the control ask twice.
    int summons_refused = 1;
    std::vector<std::array<int32_t, 5>> summons; // name, block x, block z, unit x, unit z
    // Only its address matters: the scene-change fake compares it with the owner it is handed.
    Actor manager{};
    event_manager_service_table events{};
    npc_service_table npc{};
    // The fakes are lambdas without captures, as plain function pointers require, so they reach
    // their object through this pointer. Only one MorningServices can therefore be in use at a
    // time.
    static MorningServices* active;
    MorningServices() {
        active = this;
        events.owner = &manager;
        // The arguments are checked at the moment of the call. The answer 1 is what the control
        // later shows in its slot word as a granted change.
        events.goto_event_scene = [](Actor* owner, int32_t type, int32_t code, int32_t kind) -> int32_t {
            EXPECT_EQ(owner, &active->manager);
            EXPECT_EQ(type, 7);
            EXPECT_EQ(code, 1);
            EXPECT_EQ(kind, 4);
            active->goto_calls++;
            return 1;
        };
        // The call is recorded before the refusal is decided, so refused summons are in the list
        // too.
        npc.make_npc = [](PlayState*, uint16_t name, int32_t, int32_t, int32_t, int32_t bx, int32_t bz, int32_t ux,
                          int32_t uz) -> int32_t {
            active->summons.push_back({name, bx, bz, ux, uz});
            if (active->summons_refused > 0) return active->summons_refused--, 0;
            return 1;
        };
    }
    // The global tables point into this object's members, so they are cleared before those go
    // away.
    ~MorningServices() {
        service_table_pointers().event_manager_service = nullptr;
        service_table_pointers().npc = nullptr;
        active = nullptr;
    }
    void install() {
        service_table_pointers().event_manager_service = &events;
        service_table_pointers().npc = &npc;
    }
};
MorningServices* MorningServices::active = nullptr;

// Gives null when the scene has no such control. The pointer is good only while that town lives,
// so each town needs its own lookup.
MorningEventControl* morning_control(TownPlay& town) {
    return reinterpret_cast<MorningEventControl*>(
        m_actor_find_profile(&town.play()->actors, kMorningEventProfile, kPartControllers));
}

TEST(OutdoorScene, TheMorningControlReachesTheSummonsInAPlayedTown) {
    FakeNeighbours fakes;
    FixedClock clock;
    // Declared before both towns, so it is destroyed after them and its tables hold through their
    // teardown.
    MorningServices services;
    // Lives outside the first town's block because it carries the slot word over into the second
    // town.
    int32_t slot_word = 0;
    {
        TownPlay town(fakes);
        install_control_actors();
        town.controls = {kMorningEventProfile};
        town.landmark(3, 4);
        // One second before 8:00. The single frame that follows adds about 17 ms, so the control
        // still sees 7:59.
        set_game_now(RtcDateTime{59, 59, 7, 1, 4, 8, 2027});
        town.start({});
        services.install();
        MorningEventControl* c = morning_control(town);
        ASSERT_NE(c, nullptr);
        clock.advance_ns(16'666'667);
        town.frame();
        EXPECT_EQ(c->state, 0);
        EXPECT_EQ(services.goto_calls, 0) << "not before 8:00";
        set_game_now(RtcDateTime{0, 0, 8, 1, 4, 8, 2027});
        clock.advance_ns(16'666'667);
        town.frame();
        EXPECT_EQ(services.goto_calls, 1);
        EXPECT_EQ(c->record.phase, 5);
        // Slot 7 goes with the event type 7 that the scene-change fake expects.
        const uint8_t* slot = event_slot_b_data(7, 0);
        ASSERT_NE(slot, nullptr);
        std::memcpy(&slot_word, slot, sizeof slot_word);
        EXPECT_EQ(slot_word, 1) << "the scene change granted";
    }
    // The event scene: the same town built again with the morning event's slot as it was left.
    TownPlay town(fakes);
    install_control_actors();
    town.controls = {kMorningEventProfile};
    town.landmark(3, 4);
    set_game_now(RtcDateTime{0, 0, 8, 1, 4, 8, 2027});
    // The slot has to be filled before the start: with the word 1 in it the control stands in
    // state 1 straight after the start, not in the 0 of the first town.
    uint8_t* slot = event_slot_b_open(7, 0);
    ASSERT_NE(slot, nullptr);
    std::memcpy(slot, &slot_word, sizeof slot_word);
    town.start({});
    services.install();
    MorningEventControl* c = morning_control(town);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->state, 1);
    // 600 frames of waiting for the scene to settle.
    int frames = 0;
    // The limit of 700 ends the loop if the control never leaves state 1, and leaves room above
    // the 600 frames expected.
    for (; frames < 700 && c->state == 1; frames++) {
        clock.advance_ns(16'666'667);
        town.frame();
    }
    EXPECT_EQ(c->state, 2);
    EXPECT_NEAR(frames, 600, 1);
    // Leaving the wait and summoning are separate steps: state 2 is reached with nothing asked
    // yet.
    EXPECT_TRUE(services.summons.empty());
    // One frame for the refused summons and one for the accepted one.
    for (int i = 0; i < 2; i++) {
        clock.advance_ns(16'666'667);
        town.frame();
    }
    ASSERT_EQ(services.summons.size(), 2u) << "refused once, asked again";
    // Both attempts must carry the same place: block 3, 4 is the landmark set above, and 5, 8 is
    // the unit within it.
    for (const auto& summons : services.summons)
        EXPECT_EQ(summons, (std::array<int32_t, 5>{kMorningSummoned, 3, 4, 5, 8}));
    EXPECT_EQ(c->state, 4);
    EXPECT_EQ(c->summoned_active, 1);
    // Starts at -1 so that a 0 can only have come from the slot.
    int32_t word = -1;
    std::memcpy(&word, event_slot_b_data(7, 0), sizeof word);
    EXPECT_EQ(word, 0) << "the slot word cleared";
}

} // namespace

namespace {
using namespace orv::game_test;

// The models the float, the trees, the fishing stand, the balloon and the snowballs draw from.
TEST(OutdoorModels, TheDataFileFillsTheTablesTheActorsDrawFrom) {
    {
        // Each list has its own marker, so a swapped entry shows up as a wrong number. In the tree
        // table the skeleton is entry 0 and the animation entry 15, after 14 empty ones. Another
        // 14 + 30 * 6 = 194 empty entries follow, which makes 210. The counts must match the
        // table's layout, or the animation lands in another field.
        GameDataFile data(data_list("float_a", 0xB20) + data_list("float_b", 0xB21) + data_list("line", 0xB22) +
                          data_skeleton("oak", 2) + data_animation("oak_shake", 2, 16) + data_list("stand", 0xB23) +
                          data_skeleton("balloon", 2) + data_animation("sway", 2, 40) + data_list("present", 0xB24) +
                          data_list("head", 0xB25) + data_list("body", 0xB26) +
                          "table float_models\n  @float_a @float_b\nend\n"
                          "table float_line_model\n  @line\nend\n"
                          "table tree_effect_models\n  @oak " +
                          data_repeat("-", 14) + " @oak_shake " + data_repeat("-", 14 + 30 * 6) +
                          "\nend\n"
                          "table turi_stand_models\n  - @stand - -\nend\n"
                          "table balloon_present_models\n  @balloon @sway @present -\nend\n"
                          "table snowball_model_head\n  @head\nend\n"
                          "table snowball_model_ball\n  @body\nend\n");
        // Stops here with the parser's message, since the lines below read through the pointers
        // the file fills.
        ASSERT_TRUE(data.applied()) << data.error();
        EXPECT_EQ(float_models[1]->w1, 0xB21u);
        EXPECT_EQ(float_line_model->w1, 0xB22u);
        ASSERT_NE(tree_effect_models.broadleaf[0].skeletons[0], nullptr);
        EXPECT_EQ(tree_effect_models.broadleaf[0].skeletons[0]->joint_count, 2);
        EXPECT_EQ(tree_effect_models.broadleaf[0].animations[0]->frame_count, 16);
        // A dash in the file leaves its entry null.
        EXPECT_EQ(tree_effect_models.broadleaf[0].skeletons[1], nullptr);
        EXPECT_EQ(turi_stand_models.list[1]->w1, 0xB23u);
        EXPECT_EQ(balloon_present_models.animation->frame_count, 40);
        EXPECT_EQ(balloon_present_models.present[0]->w1, 0xB24u);
        EXPECT_EQ(snowball_model_head->w1, 0xB25u);
        EXPECT_EQ(snowball_model_ball->w1, 0xB26u);
    }
    // The data file's destruction at the end of the block takes its models out again, so the
    // tables hold no pointers into freed data.
    EXPECT_EQ(float_models[1], nullptr);
    EXPECT_EQ(tree_effect_models.broadleaf[0].skeletons[0], nullptr);
    EXPECT_EQ(balloon_present_models.skeleton, nullptr);
    EXPECT_EQ(snowball_model_head, nullptr);
}

} // namespace
