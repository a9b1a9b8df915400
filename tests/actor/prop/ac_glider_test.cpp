// The glider: throws by strength (gliding below 68, else falling or looping by the random draw's
// parity) turned by the weak or strong offsets, the ease, the lean on the ground and the landing's
// dust counter.
#include "support/game/effect_harness.h"
#include "support/game/game_data_file.h"

#include "actor/prop/ac_glider.h"
#include "game/game.h"
#include "game/m_actor.h"
#include "static/gamemath/gamemath.h"
#include "game/m_collision_bg.h"
#include "game/play.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Turns a 16-bit angle, where 32768 is half a turn, into radians and then degrees: 4368 gives
// about 24 and 12740 about 70.
float degrees(int16_t angle) { return static_cast<float>(angle) * 9.58738e-5f * 57.295776f; }

class GliderTest : public ::testing::Test {
protected:
    CollisionField field{2, 2};
    EffectShell fx;
    std::unique_ptr<LoneActor> actor;
    GameState* saved_state = game_current_state;
    void SetUp() override {
        // The glider's steps run with this play's state as the current one, so a test steers them
        // by writing to its pads.
        game_current_state = &fx.play()->state; // its pads idle
        fx.shell().place_player(100.0f, 0.0f, 100.0f);
        fx.shell().player()->shape_angle.y = 0x4000;
        // Made after the player is placed. The two stand about 283 units apart, far beyond the
        // pick-up distance of 30, so no test picks it up by accident.
        actor = std::make_unique<LoneActor>(fx.play(), glider_profile, Vec3f{300.0f, 50.0f, 300.0f});
    }
    void TearDown() override {
        // The actor goes first, while the game state it was made under is still the current one.
        actor.reset();
        game_current_state = saved_state;
    }
    Glider* g() { return actor->as<Glider>(); }
};

TEST_F(GliderTest, LiesOnTheGroundWhenMade) {
    EXPECT_EQ(g()->state, kGliderGround);
    EXPECT_FLOAT_EQ(g()->glide_speed, 6.2f);
    // Made at height 50, it is already down on the ground at height 0 before any move: 0 - (-5.5)
    // = 5.5.
    EXPECT_FLOAT_EQ(actor->get()->world.pos.y, 5.5f) << "ground height with offset -5.5";
}

TEST_F(GliderTest, ThrowsByStrength) {
    struct Case {
        int32_t strength;
        float parity_draw;
        int16_t state;
    };
    // 67 and 68 straddle the gliding limit. From there a larger draw does not mean a loop: 0.3 and
    // 0.99 loop while 0.2 and 0.5 fall, as parity decides and not size.
    const Case cases[] = {{0, 0.0f, kGliderGlide}, {67, 0.0f, kGliderGlide},  {68, 0.2f, kGliderFall},
                          {68, 0.3f, kGliderLoop}, {127, 0.99f, kGliderLoop}, {100, 0.5f, kGliderFall}};
    // The player's own requests are not part of this rig: no player here.
    fx.shell().remove_player();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength * 10 + static_cast<int>(c.parity_draw * 10));
        ScriptedRandom random;
        // A throw of 68 or more takes two draws, the parity first and then the turn. A weaker one
        // takes the turn alone, so the queue has to match the strength.
        if (c.strength >= 68)
            random.queue({c.parity_draw, 0.0f});
        else
            random.queue({0.0f});
        // The case before left the glider in flight, so each throw starts again from aiming.
        g()->state = kGliderAiming;
        glider_throw(g(), fx.play(), c.strength);
        EXPECT_EQ(g()->state, c.state);
        // Strength 0 gives speed 3 and strength 127 gives 14.1125. The pitch falls as the speed
        // rises, from about 4.3 degrees at speed 3, through level at 3.5, to about -91 at the
        // strongest throw.
        const float speed = static_cast<float>(c.strength) * 0.0875f + 3.0f;
        EXPECT_FLOAT_EQ(g()->glide_speed, speed);
        EXPECT_NEAR(g()->pitch, 30.0f - speed * 8.571428f, 1e-4f);
        EXPECT_FLOAT_EQ(g()->roll, 0.0f);
    }
}

TEST_F(GliderTest, WeakThrowsTurnAtMost4368AndStrongOnesUpTo12740) {
    struct Case {
        int32_t strength;
        float draw;
        int16_t offset;
    };
    // The offset tables change between 50 and 51, well below the 68 where gliding ends. These
    // throws therefore all glide and take a single draw, which picks the entry.
    const Case cases[] = {{50, 0.7f, 4368},  {50, 0.8f, -4186}, {30, 0.5f, 0},
                          {51, 0.0f, 12740}, {60, 0.8f, 9100},  {60, 0.9f, 0}};
    fx.shell().remove_player();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength * 10 + static_cast<int>(c.draw * 10));
        ScriptedRandom random;
        random.queue({c.draw});
        glider_throw(g(), fx.play(), c.strength);
        // The turn is measured against the present heading, so it does not matter which way the
        // earlier cases left the glider facing.
        EXPECT_NEAR(g()->target_heading - g()->heading, degrees(c.offset), 1e-3f);
    }
    // The six draws reach only some entries, so the limits are checked over the whole of both
    // tables.
    for (int16_t o : glider_weak_offsets) EXPECT_LE(std::abs(o), 4368);
    for (int16_t o : glider_strong_offsets) EXPECT_LE(std::abs(o), 12740);
}

TEST_F(GliderTest, EaseCorrectsForTheFrameFactor) {
    float v = 0.0f;
    glider_ease(&v, 10.0f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(v, 5.0f);
    v = 0.0f;
    // A factor of 2 has to equal two single steps: 0 to 5, then 5 to 7.5. Doubling the fraction
    // instead would jump straight to 10.
    glider_ease(&v, 10.0f, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(v, 7.5f);
}

TEST_F(GliderTest, OnTheGroundItLeansToMinus50) {
    // The lean is eased, so it nears -50 and is compared with a tolerance, while the speed has to
    // run from 6.2 down to exactly zero.
    actor->move(200);
    EXPECT_EQ(g()->state, kGliderGround);
    EXPECT_NEAR(g()->roll, -50.0f, 0.1f);
    EXPECT_FLOAT_EQ(g()->glide_speed, 0.0f);
}

TEST_F(GliderTest, LandingDustOnlyOnceTheCounterPassed4) {
    EffectRequests made;
    // Each landing adds one to the counter: 0 becomes 1 and 4 becomes 5, without dust. At 5 the
    // dust is raised and the counter starts again, ending at 1.
    for (int16_t counter : {0, 4, 5}) {
        SCOPED_TRACE(counter);
        made.clear();
        g()->state = kGliderGlide;
        g()->glide_speed = 0.5f;
        g()->dust_counter = counter;
        actor->get()->bg.flags = kBgOnGround;
        actor->move();
        EXPECT_EQ(g()->state, kGliderGround);
        EXPECT_EQ(made.of(DUST_BILLOW).size(), counter > 4 ? 1u : 0u);
        EXPECT_EQ(g()->dust_counter, counter > 4 ? 1 : counter + 1);
    }
    // A drop after a wall always raises its dust.
    made.clear();
    // The last case left the counter at 1, too low for a glide to raise dust, so the dust seen
    // here comes from the drop itself.
    g()->state = kGliderDrop;
    actor->get()->bg.flags = kBgOnGround;
    actor->move();
    EXPECT_EQ(g()->state, kGliderGround);
    EXPECT_EQ(made.of(DUST_BILLOW).size(), 1u);
}

TEST_F(GliderTest, AWallSendsAGlideIntoItsDrop) {
    g()->state = kGliderGlide;
    g()->glide_speed = 3.0f;
    // Assigning the flags replaces the ground flag too, so the move sees a wall and no landing.
    actor->get()->bg.flags = kBgWallKind0;
    actor->move();
    EXPECT_EQ(g()->state, kGliderDrop);
}

TEST_F(GliderTest, PickedUpOnlyWithin30) {
    GamePad& pad = fx.play()->state.pads[0];
    // The glider lies at x = 300, so the player stands 31 and then 29 units away.
    for (auto [x, held] : {std::pair{331.0f, false}, std::pair{329.0f, true}}) {
        SCOPED_TRACE(x);
        g()->state = kGliderGround;
        fx.shell().place_player(x, 0.0f, 300.0f);
        // Set for a single move and then cleared by hand, since this field holds new presses and
        // nothing here refreshes the pad.
        pad.on.buttons = 0x8000;
        actor->move();
        pad.on.buttons = 0;
        EXPECT_EQ(g()->state, held ? kGliderHeld : kGliderGround);
    }
}

TEST_F(GliderTest, AimedThenFlickedOrReturnedToTheHand) {
    fx.shell().remove_player();
    GamePad& pad = fx.play()->state.pads[0];
    g()->state = kGliderAiming;
    // Aiming lasts while this button is held. The stick is pulled back by 70, and that pull
    // becomes the throw's strength once the stick returns.
    pad.now.buttons = 0x2000;
    pad.now.stick_y = -70;
    actor->move();
    EXPECT_EQ(g()->state, kGliderAiming) << "pulled back, no flick yet";
    pad.now.stick_y = 0;
    actor->move();
    // Strength 70 is past the limit of 68, so it cannot glide. The draws are not scripted here, so
    // either of the two strong throws may follow.
    EXPECT_TRUE(g()->state == kGliderFall || g()->state == kGliderLoop) << "a strong flick";
    EXPECT_FLOAT_EQ(g()->glide_speed, 70.0f * 0.0875f + 3.0f);
    g()->state = kGliderAiming;
    // The stick is still at rest from the flick before, so letting go of the button has no pull to
    // turn into a throw.
    pad.now.buttons = 0;
    actor->move();
    EXPECT_EQ(g()->state, kGliderHeld) << "released without a flick";
}

} // namespace

namespace {

TEST_F(GliderTest, OnTheGroundItDrawsTheDataFilesList) {
    // The model comes from a data table, so the test supplies a list that carries a marker and
    // then looks for that marker in the drawn commands.
    GameDataFile data(data_list("glider", 0xB10) + "table glider_model\n  @glider\nend\n");
    ASSERT_TRUE(data.applied()) << data.error();
    fx.shell().new_frame();
    actor->draw();
    // Comparing the whole vector also shows that the list is called once and that no other marked
    // list is drawn.
    EXPECT_EQ(called_markers(fx.commands(kListOpaque)), std::vector<uint32_t>{0xB10});
}

} // namespace

namespace {

// The draw walk hands the glider its model matrix (position, facing, the actor's scale 0.01); the
// glider composes its pitch, roll and a scale of 50 onto it, so the model is drawn at 0.5.
TEST_F(GliderTest, TheDrawWalkScalesTheModelToHalf) {
    GameDataFile data(data_list("glider", 0xB10) + "table glider_model\n  @glider\nend\n");
    ASSERT_TRUE(data.applied()) << data.error();
    fx.shell().new_frame();
    m_actor_draw_one(actor->get(), fx.play());
    const std::vector<GfxCommand> cmds = fx.commands(kListOpaque);
    const GfxCommand* load = nullptr;
    // The loop has no break, so the last matrix load in the list is the one examined.
    for (const GfxCommand& c : cmds)
        if (c.w0 == 0xDA380003u) load = &c;
    ASSERT_NE(load, nullptr);
    Matrix4f m{};
    mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(load->ptr), &m);
    for (int row = 0; row < 3; ++row) {
        // A rotation keeps the length of a row, so each length gives the scale alone, whatever the
        // pitch, roll and facing: 0.01 * 50 = 0.5.
        const float length =
            std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
        EXPECT_NEAR(length, 0.5f, 1e-3f) << "row " << row;
    }
    // The fourth row holds the position, which the glider's own rotation and scale must leave
    // where the walk put it.
    EXPECT_NEAR(m.m[3][0], 300.0f, 0.01f);
    EXPECT_NEAR(m.m[3][1], 5.5f, 0.01f);
    EXPECT_NEAR(m.m[3][2], 300.0f, 0.01f);
}

} // namespace
