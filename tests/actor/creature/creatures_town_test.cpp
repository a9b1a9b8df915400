// The creatures with the real player in the harness town: a mosquito bites the player and flies
// off once the bite is over; the hidden insects come out when the player digs, strikes or shakes
// their unit; a fish that takes the float is pulled, lifted out, pocketed and held up by the
// player's rod; the spawn sets place the creatures of the block the player walks into.
#include <gtest/gtest.h>

#include <cstring>

#include "actor/ac_creatures.h"
#include "actor/control/ac_spawn_set.h"
#include "actor/control/control_actors.h"
#include "actor/creature/ac_gyo_behaviour.h"
#include "actor/creature/ac_gyo_control.h"
#include "actor/creature/ac_insect.h"
#include "actor/creature/ac_uki.h"
#include "bg_item/bg_item_common.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_player.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_tools.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "port/config/observers.h"
#include "static/gamemath/gamemath.h"
#include "support/game/town_play.h"

namespace {
using namespace orv::game_test;

// The harness town with the real player, the plain field item layer, the insect manager and the
// fish control.
class CreaturesInTown : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    FixedClock clock;
    TownPlay town{fakes};
    PlayState* play = nullptr;
    PlayerActor* player = nullptr;
    FishControl* fish_control = nullptr;

    void SetUp() override {
        random_set_seed(1);
        install_creature_actors();
        field_item_layers_install();
        town.start({});
        play = town.play();
        player = reinterpret_cast<PlayerActor*>(player_lib_get_actor(play));
        ASSERT_NE(player, nullptr);
        for (int16_t profile : {int16_t{1}, kInsectManagerProfile})
            ASSERT_NE(spawn(profile, {0, 0, 0}), nullptr) << profile;
        fish_control = reinterpret_cast<FishControl*>(spawn(kFishControlProfile, {0, 0, 0}));
        ASSERT_NE(fish_control, nullptr);
        frames(2);
    }
    Actor* spawn(int16_t profile, const Vec3f& at) {
        return m_actor_spawn(&play->actors, play, profile, at.x, at.y, at.z, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    }
    void frames(int n) { town.frames(clock, n); }
    // An insect made as the insect spawn set makes it.
    InsectRecord* place_insect(int32_t kind, const Vec3f& at) {
        const InsectSpawnRecord spawn_record = {kind, at, 0, play};
        return service_table_pointers().insect->make_insect(&spawn_record, 0);
    }
    Vec3f ahead() const {
        const Vec3f& p = player->actor.world.pos;
        return {p.x, p.y, p.z - 40.0f};
    }
};

// The mosquito homes in on the player of its block, asks for the bite after three seconds and
// bites while the player is in the bitten actions; once the bite's talk is over and the player
// stands again it flies off.
TEST_F(CreaturesInTown, AMosquitoBitesThePlayerAndFliesOffOnceTheBiteIsOver) {
    const Vec3f& p = player->actor.world.pos;
    InsectRecord* mosquito = place_insect(39, {p.x + 60.0f, p.y, p.z});
    ASSERT_NE(mosquito, nullptr);
    bool bit_player = false, biting = false;
    int talk = -1;
    for (int i = 0; i < 600 && !(bit_player && player->action == 7); i++) {
        frames(1);
        if (player->action == 107 || player->action == 108) bit_player = true;
        // The bite's talk runs for half a second (the fakes run no talk of their own).
        if (player->action == 108 && talk < 0) {
            talk = i;
            biting = mosquito->action == 5;
        }
        fakes.demo_running = talk >= 0 && i < talk + 30 ? 1 : 0;
    }
    ASSERT_TRUE(bit_player);
    EXPECT_TRUE(biting) << "biting while the player is bitten";
    EXPECT_EQ(player->action, 7);
    frames(1);
    EXPECT_EQ(mosquito->action, 0) << "off once the player is no longer bitten";
}

// Each hidden insect wakes to its own work of the player on its unit: the dig (action 58) brings
// the mole cricket out, the shovel's strike on a rock (60) the pill bug, the shake of a bare tree
// (89, through the field item layer) drops the bagworm.
TEST_F(CreaturesInTown, HiddenInsectsComeOutWhenThePlayerWorksTheirUnit) {
    struct Case {
        const char* name;
        int32_t kind;
        uint16_t item;
        int32_t (*work)(PlayState* play, const Vec3f* at, uint16_t item);
        int32_t hidden, out;
    };
    const Case cases[] = {
        {"mole cricket dug up", 33, 0,
         [](PlayState* play, const Vec3f* at, uint16_t item) { return m_player_request_dig_hole(play, at, item, 60); },
         2, 3},
        {"pill bug under a struck rock", 36, 0x63,
         [](PlayState* play, const Vec3f* at, uint16_t item) {
             return m_player_request_shovel_hit(play, at, item, nullptr, 60);
         },
         3, 4},
        {"bagworm in a shaken tree", 35, 0x804,
         [](PlayState* play, const Vec3f* at, uint16_t item) {
             int32_t ux, uz;
             field_pos_to_unit(&ux, &uz, at);
             return m_player_request_shake_tree(play, at, item, ux, uz, 60);
         },
         2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3f at = ahead();
        uint16_t* cell = field_item_ptr_at_pos(&at);
        ASSERT_NE(cell, nullptr);
        *cell = c.item;
        InsectRecord* insect = place_insect(c.kind, at);
        ASSERT_NE(insect, nullptr);
        frames(3);
        EXPECT_EQ(insect->action, c.hidden);
        EXPECT_EQ(insect->actor.drawn, 0) << "hidden";
        ASSERT_NE(c.work(play, &at, c.item), 0);
        bool out = false;
        for (int i = 0; i < 90 && !out; i++) {
            frames(1);
            out = insect->in_use == 1 && insect->action == c.out;
        }
        EXPECT_TRUE(out);
        frames(60);
    }
}

// The player casts the rod into the pond of block (1, 3); a fish bites and the player pulls at
// once. The pull (action 54) lasts while the float fights; when the float has done and brings
// the fish in, the player lifts it out (55) and lands it (56), the catch goes into the pockets and
// the player holds it up (57) before standing again.
TEST_F(CreaturesInTown, AHookedFishIsPulledOutAndPocketed) {
    player->actor.world.pos = {960.0f, 0.0f, 2060.0f};
    player->actor.shape_angle.y = player->actor.world.angle.y = 0;
    field_set_actor_block(play, &player->actor.world.pos, 1);
    auto* fl = reinterpret_cast<FishingFloat*>(spawn(kFloatProfile, player->actor.world.pos));
    ASSERT_NE(fl, nullptr);
    uint8_t* record = common_data.rt.player_record;
    ASSERT_NE(record, nullptr);
    const uint16_t rod = 0x2203;
    std::memcpy(record + kEquippedToolOffset, &rod, sizeof rod);
    frames(60);
    // A fish in the water 140 ahead, where the cast lands 100 ahead.
    const FishSpawnRequest request = {0, 960.0f, 0.0f, 2200.0f, 0, play};
    ASSERT_EQ(service_table_pointers().fish->make_fish(&request), 1);
    const FishRecord& fish = fish_control->records[0];

    fakes.set_pad(0, 0x0100); // A raises the rod and casts
    frames(1);
    fakes.set_pad(0, 0);
    for (int i = 0; i < 900 && fl->state != 7; i++) frames(1);
    ASSERT_EQ(fl->state, 7) << "bitten";
    fakes.set_pad(0, 0x0100); // A pulls in the bite's window
    frames(1);
    fakes.set_pad(0, 0);
    bool pulled_while_fighting = false;
    int fighting = 0;
    for (int i = 0; i < 300 && player->action != 55; i++) {
        frames(1);
        fighting += fl->sub_state == 5 ? 1 : 0;
        if (player->action == 54 && fl->sub_state == 5) pulled_while_fighting = true;
    }
    EXPECT_TRUE(pulled_while_fighting);
    ASSERT_EQ(player->action, 55) << "lifted out once the float brings the fish in";
    EXPECT_EQ(fl->sub_state, 6);
    EXPECT_GT(fighting, 1) << "the pull outlasts a frame";
    const int32_t kind = fl->hooked_kind;
    EXPECT_EQ(kind, fish.kind);
    for (int i = 0; i < 300 && player->action != 56; i++) frames(1);
    ASSERT_EQ(player->action, 56);
    EXPECT_EQ(player_pocket_item(record, 0), float_item_of_kind[kind]) << "the catch in the first free slot";

    // The pocketed fish stays in the player's hand through the catch talk and the show (57), and is
    // gone with the show's end; it is never thrown back into the water as well.
    bool held_through_talk = true, shown = false;
    for (int i = 0; i < 400 && player->action != 7; i++) {
        frames(1);
        if (player->action == 56 && fl->state == 8) held_through_talk = held_through_talk && fl->phase == 6;
        if (player->action == 57 && fl->phase == 7 && fish.live == 1 && fish.draw_mode == 1) shown = true;
        ASSERT_EQ(m_actor_find_profile(&play->actors, kReleasedFishProfile, kPartObjects), nullptr)
            << "thrown back, frame " << i;
    }
    EXPECT_EQ(player->action, 7);
    EXPECT_TRUE(held_through_talk);
    EXPECT_TRUE(shown) << "the show holds the catch up";
    EXPECT_EQ(fish.live, 0) << "the landed record ends with the show";
    EXPECT_EQ(fl->state, 0);
}

} // namespace

namespace {
using namespace orv::game_test;

// The spawn sets place the creatures of the block the player walks into: each block change runs
// them for the block entered, so the pond's fish come as the player walks into the pond's block
// (1, 3) and none while walking out of it into the plain block (2, 3). The player glides over the
// block edge, or in border mode walks straight over it; either way the field's placement goes
// through the block change's start, its course and its end (1, 2, 3) before it is still again.
TEST(SpawnSetsInTown, TheCreaturesOfTheBlockWalkedIntoArePlaced) {
    struct KeptSetting {
        int32_t border = pc_settings.borderless_acres;
        ~KeptSetting() { pc_settings.borderless_acres = border; }
    } kept;
    for (const int32_t border : {0, 1}) {
        SCOPED_TRACE(border != 0 ? "border mode" : "edge glide");
        FakeNeighbours fakes;
        RealDemoAndEvents demo;
        FixedClock clock;
        TownPlay town(fakes);
        random_set_seed(1);
        install_creature_actors();
        install_control_actors();
        pc_settings.borderless_acres = border;
        town.start({});
        player_lib_set_border_hold(0);
        PlayState* play = town.play();
        Actor* player = player_lib_get_actor(play);
        ASSERT_NE(player, nullptr);
        const auto spawn = [&](int16_t profile) {
            return m_actor_spawn(&play->actors, play, profile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
        };
        auto* fish = reinterpret_cast<FishControl*>(spawn(kFishControlProfile));
        auto* sets = reinterpret_cast<SpawnSetActor*>(spawn(kSpawnSetControlProfile));
        ASSERT_NE(fish, nullptr);
        ASSERT_NE(sets, nullptr);
        game_clock().now = rtc_at(2003, 6, 10, 12, 0, 0); // the pond's fish of June
        player->world.pos = TownPlay::unit_centre(2 * 16 + 4, 3 * 16 + 8);
        field_set_actor_block(play, &player->world.pos, 1);
        town.frames(clock, 30);
        const auto live = [&] { return fish->records[0].live + fish->records[1].live; };
        bool pond_fish = false;
        for (int crossing = 0; crossing < 6; crossing++) {
            const bool into_pond = crossing % 2 == 0;
            SCOPED_TRACE(crossing);
            town.stick(into_pond ? -100 : 100, 0);
            const int before = live();
            bool placing[4] = {}, modules = false, ran = false;
            for (int i = 0; i < 400 && !(ran && field_place_state_is(0)); i++) {
                town.frames(clock, 1);
                const int32_t place = field_place_state();
                if (place >= 1 && place <= 3) placing[place] = true;
                modules = modules || sets->step == 2;
                ran = ran || (modules && sets->step == 0);
            }
            ASSERT_TRUE(ran) << "no block change";
            EXPECT_TRUE(placing[1] && placing[2] && placing[3]) << placing[1] << placing[2] << placing[3];
            EXPECT_EQ(sets->work.block_x, into_pond ? 1 : 2) << "the block the sets ran for";
            EXPECT_EQ(sets->work.block_z, 3);
            if (into_pond) {
                for (const FishRecord& r : fish->records)
                    pond_fish =
                        pond_fish || (r.live && live() > before && r.actor.block_x == 1 && r.actor.block_z == 3);
            } else {
                EXPECT_EQ(live(), before) << "no fish made for the plain block";
            }
            town.frames(clock, 60);
        }
        town.stick(0, 0);
        EXPECT_TRUE(pond_fish) << "the pond's fish come as the player walks in";
    }
}

} // namespace
