// The floating figure: its fixed place and facing, no gravity, the events' flag byte marked, the
// height home y + 4 + 4 sin(phase) with one bob every 128 frames, animation 116 and no talk; the
// one-line speaker answering every talk with 12614.
#include "actor/control/ac_island_transfer.h"
#include "actor/special/ac_island_figures.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_demo.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

void npc_player_talk_check(Actor* actor, PlayState* play);

namespace {

using namespace orv::game_test;

constexpr uint16_t kFigureId = 0xD07B;

struct FigureRig : ShopFloorRig {
    FigureRig() {
        install_island_figures();
        common_data.rt.visitor_flags = 0;
        game_current_state = &world.play()->state;
    }
    ~FigureRig() {
        game_current_state = nullptr;
        common_data.rt.visitor_flags = 0;
    }
    Actor* make(int16_t profile, uint16_t name_id, float x = 300.0f, float z = 300.0f) {
        PlayState* p = world.play();
        Actor* a = m_actor_spawn(&p->actors, p, profile, x, 0.0f, z, 0, 0, 0, 1, 1, -1, name_id, 0, 255, -1);
        if (a == nullptr || a->move == nullptr) return nullptr;
        world.frame();
        return a;
    }
    // The framework's talk check as the player's A press at the character runs it: the message
    // the queued talk opens with (-1 when none was queued).
    int32_t talk(Actor* actor) {
        fakes.demo_start = nullptr;
        fakes.log.clear();
        npc_player_talk_check(actor, world.play());
        if (!fakes.log.has("demo_queue_request(7)") || fakes.demo_start == nullptr) return -1;
        static std::map<std::string, int32_t> words;
        words.clear();
        demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
        fakes.demo_start(actor, world.play());
        demo_talk_observer = nullptr;
        return words["demo_set_talk_message"];
    }
};

TEST(FloatingFigure, ItStandsAtItsPlaceWithoutGravityAndMarksTheVisitorBit) {
    FigureRig rig;
    Actor* a = rig.make(kFloatingFigureProfile, kFigureId);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->home.pos.x, 3580.0f);
    EXPECT_EQ(a->home.pos.z, 4670.0f);
    EXPECT_EQ(a->world.pos.x, 3580.0f);
    EXPECT_EQ(a->world.pos.z, 4670.0f);
    EXPECT_EQ(a->shape_angle.y, 0x3060);
    EXPECT_EQ(a->world.angle.y, 0x3060);
    EXPECT_EQ(a->gravity, 0.0f);
    EXPECT_EQ(a->max_fall, 0.0f);
    EXPECT_EQ(a->collision.weight, 254);
    EXPECT_NE(common_data.rt.visitor_flags & kIslandVisitorSpawnedBit, 0);
    rig.world.frames(3);
    EXPECT_EQ(npc_of(a)->animation, kFloatingFigureAnimation);
    ASSERT_EQ(npc_of(a)->hidden, 0);
    EXPECT_EQ(rig.talk(a), -1);
    EXPECT_FALSE(rig.fakes.log.has("demo_queue_request(8)"));
}

TEST(FloatingFigure, ItBobsOnceEvery128Frames) {
    FigureRig rig;
    Actor* a = rig.make(kFloatingFigureProfile, kFigureId);
    ASSERT_NE(a, nullptr);
    FloatingFigure* f = floating_figure_of(a);
    const float home_y = a->home.pos.y;
    float first = 0.0f;
    for (int n = 1; n <= 256; n++) {
        const int16_t phase = static_cast<int16_t>(f->bob_phase + 512);
        floating_figure_bob(f);
        EXPECT_EQ(f->bob_phase, phase);
        // The velocity aims at home y + 4 + 4 sin(phase): the position it brings the figure to.
        const float aimed = a->world.pos.y + a->velocity.y;
        EXPECT_NEAR(aimed, home_y + 4.0f + 4.0f * angle_sin_f32(phase), 1e-4f);
        a->world.pos.y = aimed;
        if (n == 1) first = aimed;
        if (n == 129) EXPECT_NEAR(aimed, first, 1e-4f);
    }
    // Through its own frames it rises and sinks between home y and home y + 8 and never falls.
    float low = a->world.pos.y, high = low;
    for (int n = 0; n < 256; n++) {
        rig.world.frame();
        low = std::fmin(low, a->world.pos.y);
        high = std::fmax(high, a->world.pos.y);
    }
    EXPECT_GE(low, home_y - 0.01f);
    EXPECT_LE(high, home_y + 8.01f);
    EXPECT_GT(high - low, 7.0f);
}

TEST(OneLineSpeaker, EveryTalkIsOneLine) {
    FigureRig rig;
    Actor* a = rig.make(kOneLineSpeakerProfile, kOneLineSpeakerId);
    ASSERT_NE(a, nullptr);
    npc_actor* npc = npc_of(a);
    npc->hidden = 0; // shown, as its standard mode does once the player comes near
    for (int i = 0; i < 3; i++) EXPECT_EQ(rig.talk(a), 12614);
    EXPECT_EQ(npc->talk_start(a, rig.world.play()), 1);
    rig.fakes.demo_running = 1;
    EXPECT_EQ(npc->talk_end(a), 0);
    rig.fakes.demo_running = 0;
    EXPECT_EQ(npc->talk_end(a), 1);
}

} // namespace
