// The first half's sets with logic of their own: the slot machine's reels, the metronome's stop at
// the middle of its swing, the piggy bank, the punching bag's restart, the lidded box used from its
// front only, the televisions' screens, the gong in the wallpaper-65 room, the toy figure, the
// stone mask, the ice shaver, the fountains, the compass swing and the scroll-list draws.
#include "actor/furniture/furniture_proc_rig.h"

#include "game/m_field_make.h"
#include "game/m_rumble.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;
using namespace orv::game_test::furniture_procs_rig;

// Each test builds its own rig, while the scene number, the hooks and the service log are shared
// by the whole process. What a test changes there has to be put back, or it carries over into the
// next one.
class FurnitureSpecialTest : public ::testing::Test {
protected:
    ProcRig rig;
    // A reference to the shared log, not a copy, so clearing it in a test empties the log the
    // services write to.
    std::vector<std::string>& calls = service_calls();
    // Read when the fixture is constructed, before a test body can write its own scene number.
    uint32_t saved_scene = common_data.save.header.scene;
    // Runs after a failed expectation too, so the scene is restored and no hook table stays
    // installed past its test.
    void TearDown() override {
        common_data.save.header.scene = saved_scene;
        furniture_procs_set_hooks(nullptr);
    }
};

TEST_F(FurnitureSpecialTest, SlotMachineReelsAndASecondUseWhileSpinning) {
    uint8_t reels[2][32] = {};
    rig.shared.small_textures[8] = reels[0];
    rig.shared.small_textures[9] = reels[1];
    Model machine(200);
    rig.use(198, machine);
    FurnitureSlot* s = rig.make(198);
    struct Case {
        int16_t counter;
        int reel; // small texture 8 + reel
    };
    // The values sit on both sides of each change: 101 and 102, then 231 and 232. Counters 102 to
    // 231 show reel 0, those outside that range reel 1, and 241 is the last value before the
    // counter wraps.
    const Case cases[] = {{0, 1}, {101, 1}, {102, 0}, {200, 0}, {231, 0}, {232, 1}, {241, 1}};
    for (const Case& c : cases) {
        s->anim_frame = c.counter;
        rig.draw(s);
        EXPECT_EQ(ProcRig::segment(kListOpaque, 8), reels[c.reel]) << c.counter;
    }
    // One short of the last value, so that two moves show both the step to 241 and the wrap. The
    // use that starts the spin leaves the counter alone.
    s->anim_frame = 240;
    rig.use_slot(s);
    EXPECT_EQ(s->proc_mode, 1);
    rig.move(s);
    rig.move(s);
    EXPECT_EQ(s->anim_frame, 0); // 241, then back to 0
    EXPECT_EQ(rig.levels(2), 2);
    // A use also runs one frame of the set. During a spin that frame is its only effect: half an
    // animation frame and one count, with no restart from the beginning.
    const float at = s->keyframe.frame.current;
    rig.use_slot(s); // while spinning: nothing new
    EXPECT_EQ(s->keyframe.frame.current, at + 0.5f);
    EXPECT_EQ(s->anim_frame, 1);
    // The cap ends the loop if the spin never stops, and the check below then fails. At half a
    // frame a move, 200 frames need about 400 moves.
    for (int f = 0; f < 500 && s->proc_mode == 1; f++) rig.move(s);
    EXPECT_EQ(s->proc_mode, 0);
}

TEST_F(FurnitureSpecialTest, MetronomeStopsAtTheMiddleOfItsSwingAndTicksOncePerSwing) {
    Model metronome(60);
    rig.use(247, metronome);
    FurnitureSlot* s = rig.make(247, 0);
    EXPECT_EQ(s->proc_count, 1); // stopped
    // Made switched off, the metronome holds its rest frame; ten moves must not shift it from
    // 16.5.
    for (int f = 0; f < 10; f++) rig.move(s);
    EXPECT_EQ(s->keyframe.frame.current, 16.5f); // set on frame 16 and played once
    rig.use_slot(s);
    EXPECT_EQ(s->switch_on, 1);
    EXPECT_EQ(rig.sounds(22), 1);
    // From frame 16.5 at half a frame a move: frame 30 is reached in move 27, 60 in move 87.
    int ticks_at[2] = {-1, -1};
    // Starts at 2 because the use above already ran move 1. Frame 30 comes at 16.5 + 27 × 0.5, and
    // the test on n keeps later ticks out of the two-entry array.
    for (int move = 2, n = 0; move <= 90; move++) {
        const int before = rig.sounds(25);
        rig.move(s);
        if (rig.sounds(25) > before && n < 2) ticks_at[n++] = move;
    }
    EXPECT_EQ(ticks_at[0], 27);
    EXPECT_EQ(ticks_at[1], 87);
    // A stop early in the swing: it swings on to frame 17 and ticks no more.
    rig.use_slot(s);
    // The use only asks for the stop: its sound plays at once, but the swing goes on until
    // proc_count becomes 1.
    EXPECT_EQ(s->proc_mode, 1);
    EXPECT_EQ(rig.sounds(23), 1);
    const int ticks = rig.sounds(25);
    for (int f = 0; f < 100 && s->proc_count == 0; f++) rig.move(s);
    EXPECT_EQ(s->proc_count, 1);
    EXPECT_EQ(s->switch_on, 0);
    // The animation advances in half frames, so the stop may lie one step to either side of 17.
    EXPECT_NEAR(s->keyframe.frame.current, 17.0f, 0.51f);
    // Frames 30 and 60 make the ticks, and the way from the start of the swing to 17 passes
    // neither.
    EXPECT_EQ(rig.sounds(25), ticks);
    const float rest = s->keyframe.frame.current;
    for (int f = 0; f < 30; f++) rig.move(s);
    EXPECT_EQ(s->keyframe.frame.current, rest);
}

TEST_F(FurnitureSpecialTest, PiggyBankTakesOneAtATimeUntilTheWalletIsEmpty) {
    std::vector<uint8_t> record(0x2440);
    uint8_t* saved = common_data.rt.player_record;
    // The global points into this test's vector until the last line restores it, which must happen
    // before the vector is destroyed.
    common_data.rt.player_record = record.data();
    const int32_t three = 3;
    std::memcpy(record.data() + kPrWallet, &three, 4);
    FurnitureSlot* s = rig.make(1003);
    // Five uses against a wallet of 3: three succeed with a sound, and the other two stay silent
    // and do not take the wallet below zero.
    for (int use = 0; use < 5; use++) rig.use_slot(s);
    rig.move(s);
    int32_t wallet;
    std::memcpy(&wallet, record.data() + kPrWallet, 4);
    EXPECT_EQ(wallet, 0);
    EXPECT_EQ(rig.sounds(124), 3);
    common_data.rt.player_record = saved;
}

TEST_F(FurnitureSpecialTest, PunchingBagHitDuringItsSwingRestartsIt) {
    Model bag(30);
    // Both numbers are held to the same frames and speeds.
    for (uint16_t n : {1236, 1237}) {
        rig.use(n, bag);
        FurnitureSlot* s = rig.make(n);
        EXPECT_EQ(s->keyframe.frame.speed, 0.0f);
        rig.use_slot(s);
        EXPECT_EQ(s->keyframe.frame.current, 1.0f); // the first hit starts from frame 1
        for (int f = 0; f < 5; f++) rig.move(s);
        // Five moves from frame 1 advance a whole frame each: 1 + 5 × 1.0 = 6.
        EXPECT_EQ(s->keyframe.frame.current, 6.0f); // twice the normal rate
        rig.use_slot(s);
        // A restart ends half a frame past frame 1, unlike the first hit, which is still on frame
        // 1 after its use.
        EXPECT_EQ(s->keyframe.frame.current, 1.5f); // from frame 1 again, one step on
        s->state = 12;
        rig.use_slot(s); // appearing: restarts silently
        EXPECT_EQ(s->keyframe.frame.current, 1.5f);
    }
    // Two audible hits for each of two numbers make four sounds, split evenly between the two ids.
    // The uses in state 12 add none.
    EXPECT_EQ(rig.sounds(374), 2);
    EXPECT_EQ(rig.sounds(373), 2);
}

TEST_F(FurnitureSpecialTest, ToyFigureRunsSlowlyOncePerUse) {
    Model toy(11);
    rig.use(1009, toy);
    FurnitureSlot* s = rig.make(1009);
    rig.move(s);
    // Speed 0 is the resting state, and a move alone does not leave it.
    EXPECT_EQ(s->keyframe.frame.speed, 0.0f);
    rig.use_slot(s);
    EXPECT_EQ(rig.sounds(123), 1);
    EXPECT_EQ(s->keyframe.frame.current, 1.0f);
    rig.move(s);
    EXPECT_EQ(s->keyframe.frame.current, 1.5f); // two quarter-frame steps a frame
    rig.use_slot(s);                            // running: ignored
    EXPECT_EQ(rig.sounds(123), 1);
    // The run ends by itself on the model's last frame, 11, where the speed returns to 0. From
    // about 1.5 at half a frame a move that takes some twenty moves, well under the cap.
    for (int f = 0; f < 100 && s->keyframe.frame.speed != 0.0f; f++) rig.move(s);
    EXPECT_EQ(s->keyframe.frame.current, 11.0f);
}

TEST_F(FurnitureSpecialTest, LiddedBoxOpensAndClosesFromItsFrontOnly) {
    Model box(40, 50);
    rig.use(1132, box);
    common_data.save.header.scene = 20;
    // Static because the hook is a plain function pointer: its lambda cannot capture, but it can
    // read a static variable. The test changes the answer by assigning to it.
    static int32_t side = 1;
    static const FurnitureProcHooks hooks = {nullptr, [](FurnitureManager*) { return side; }, nullptr};
    furniture_procs_set_hooks(&hooks);
    FurnitureSlot* s = rig.make(1132, 1);
    EXPECT_EQ(s->proc_mode, 1);
    EXPECT_EQ(s->keyframe.animation, &box.animations[0]);
    EXPECT_EQ(s->keyframe.frame.current, 40.0f); // resting on the end of A
    // Every answer but 2 is refused, including -1, and the lid keeps its mode without a sound.
    for (int32_t from : {0, 1, 3, -1}) {
        side = from;
        rig.use_slot(s);
        EXPECT_EQ(s->proc_mode, 1) << from;
    }
    EXPECT_EQ(rig.sounds(362) + rig.sounds(363), 0);
    side = 2;
    rig.use_slot(s);
    // The accepted use switches to animation B and plays 363. The level sound counts five because
    // each of the five uses, refused or not, ran one frame.
    EXPECT_EQ(s->proc_mode, 0);
    EXPECT_EQ(s->keyframe.animation, &box.animations[1]);
    EXPECT_EQ(rig.sounds(363), 1);
    EXPECT_EQ(rig.levels(82), 5); // above frame 25 while open, below it once closing
    furniture_procs_of(1132)->dt(s, rig.bank);
    EXPECT_EQ(s->switch_on, 0);
    // In a villager's house it is always made closed.
    common_data.save.header.scene = 6;
    // Made with the switch on deliberately: construction overrides it and selects the closing
    // animation.
    FurnitureSlot* visiting = rig.make(1132, 1);
    EXPECT_EQ(visiting->switch_on, 0);
    EXPECT_EQ(visiting->proc_mode, 0);
    EXPECT_EQ(visiting->keyframe.animation, &box.animations[1]);
}

TEST_F(FurnitureSpecialTest, TelevisionShowsItsScreensWhileOnAndTheBlankScreenOff) {
    Model tv;
    rig.use(78, tv);
    rig.use(134, tv);
    FurnitureSlot* big = rig.make(78, 1);
    // The counter runs from 0 to 53 and then wraps, so a full cycle is 54 moves with one level
    // sound each.
    for (int f = 0; f < 53; f++) rig.move(big);
    EXPECT_EQ(big->anim_frame, 53);
    rig.draw(big);
    // Two counts per screen fit both sets: 53 / 2 gives texture 26 here, and 9 / 2 gives texture 4
    // on the smaller one. The blank screen is the next texture after those.
    EXPECT_EQ(ProcRig::segment(kListOpaque, 8), tv.textures[26]);
    rig.move(big);
    EXPECT_EQ(big->anim_frame, 0);
    EXPECT_EQ(rig.levels(5), 54);
    // The test sets the switch itself; the use then reads it and plays the matching sound, 23 for
    // off.
    big->switch_on = 0;
    rig.use_slot(big);
    EXPECT_EQ(rig.sounds(23), 1);
    rig.draw(big);
    EXPECT_EQ(ProcRig::segment(kListOpaque, 8), tv.textures[27]); // blank
    for (int f = 0; f < 10; f++) rig.move(big);
    EXPECT_EQ(rig.levels(5), 54);

    FurnitureSlot* small = rig.make(134, 1);
    for (int f = 0; f < 10; f++) rig.move(small);
    EXPECT_EQ(small->anim_frame, 0); // past 9 back to 0
    small->anim_frame = 9;
    rig.draw(small);
    EXPECT_EQ(ProcRig::segment(kListOpaque, 8), tv.textures[4]);
    // No use follows, since the draw reads the switch directly.
    small->switch_on = 0;
    rig.draw(small);
    EXPECT_EQ(ProcRig::segment(kListOpaque, 8), tv.textures[5]);
}

TEST_F(FurnitureSpecialTest, GongAddsItsSecondSoundAndEffectOnlyInWallpaper65) {
    Model gong(10);
    rig.use(1262, gong);
    CollisionField house(1, 1, 0x6000);
    common_data.save.header.scene = 20;
    // The second value is both the expected count and the condition for checking the effect's
    // text.
    for (auto [wall, extra] : {std::pair{65, 1}, {64, 0}}) {
        field_house_room_record(0, 0)[2209] = static_cast<uint8_t>(wall);
        // Both logs are emptied so that each pass counts from zero; otherwise the second would
        // include the first one's sounds.
        rig.fakes.log.clear();
        calls.clear();
        FurnitureSlot* s = rig.make(1262);
        for (int f = 0; f < 20; f++) rig.move(s);
        rig.use_slot(s);
        EXPECT_EQ(rig.sounds(372), 1) << wall;
        EXPECT_EQ(rig.fakes.log.count("Vx_SystemSeStart(33150)"), extra) << wall;
        EXPECT_EQ(static_cast<int>(calls.size()), extra) << wall;
        if (extra) EXPECT_EQ(calls[0], "effect 121 100.0,0.0,60.0 2 0 -1 0 0");
    }
}

TEST_F(FurnitureSpecialTest, StoneMaskStartlesThePlayerAndRumblesOnce) {
    FurnitureSlot* s = rig.make(1014);
    // The rumble state is global, so it is cleared before counting and again at the end.
    rumble = {};
    rig.use_slot(s);
    EXPECT_EQ(rig.manager->player_request, 1u);
    EXPECT_EQ(s->proc_mode, 50);
    EXPECT_EQ(s->proc_count, 1);
    // Drawn once before the number has been given a model.
    rig.draw(s);
    Model mask;
    rig.use(1014, mask);
    rig.draw(s);
    EXPECT_EQ(ProcRig::segment(kListOpaque, 8), mask.textures[1]); // open mouth
    int rumbles_at = -1;
    for (int f = 1; f <= 60 && s->proc_count != 0; f++) {
        const int32_t before = rumble.count;
        rig.move(s);
        if (rumble.count > before) rumbles_at = f;
    }
    // Each move takes one off proc_mode: after 30 moves it has gone from 50 to 20, and the step
    // from 21 to 20 rumbles.
    EXPECT_EQ(rumbles_at, 30); // counted down from 50, the step from 21
    EXPECT_EQ(rumble.count, 1);
    EXPECT_EQ(s->proc_count, 0);
    EXPECT_EQ(s->proc_mode, 0);
    rumble = {};
}

TEST_F(FurnitureSpecialTest, IceShaverSpeedsUpOverAHundredFrames) {
    Model shaver(30);
    rig.use(1131, shaver);
    FurnitureSlot* s = rig.make(1131, 0);
    s->switch_on = 1;
    rig.use_slot(s);
    EXPECT_EQ(rig.sounds(22), 1);
    // The first frame raises proc_value to 0.01, and the animation speed is half of that value.
    EXPECT_NEAR(s->keyframe.frame.speed, 0.005f, 1e-6);
    // Twenty moves more than the rise needs, to show that it stops at 1. With the frame run by the
    // use, that makes 121 level sounds.
    for (int f = 0; f < 120; f++) rig.move(s);
    EXPECT_EQ(s->proc_value, 1.0f);
    EXPECT_EQ(s->keyframe.frame.speed, 0.5f);
    EXPECT_EQ(rig.levels(81), 121);
    s->switch_on = 0;
    rig.use_slot(s);
    EXPECT_EQ(rig.sounds(23), 1);
    for (int f = 0; f < 120; f++) rig.move(s);
    EXPECT_EQ(s->proc_value, 0.0f);
    // The level sound stops with the switch, although the speed is still running down.
    EXPECT_EQ(rig.levels(81), 121);
}

TEST_F(FurnitureSpecialTest, FountainsFadeToTheirLevelsAndToggleSilently) {
    struct Case {
        uint16_t number;
        float level, step;
        int sound;
        bool hands_back;
    };
    const Case cases[] = {{1018, 255.0f, 6.0f, 75, false}, {1017, 126.0f, 4.0f, 74, true}};
    for (const Case& c : cases) {
        FurnitureSlot* s = rig.make(c.number, 1);
        EXPECT_EQ(s->proc_value, c.level);
        rig.use_slot(s);
        EXPECT_EQ(s->proc_mode, 0);
        rig.move(s);
        // The use and the move together fade by a single step: 255 - 6 = 249 and 126 - 4 = 122.
        EXPECT_EQ(s->proc_value, c.level - c.step);
        EXPECT_EQ(rig.levels(c.sound), 1);
        // Set to 1 first, so that a 0 after dt can only come from dt.
        s->switch_on = 1;
        const FurnitureProcs* procs = furniture_procs_of(c.number);
        if (procs->dt != nullptr) procs->dt(s, rig.bank);
        EXPECT_EQ(c.hands_back, procs->dt != nullptr);
        if (c.hands_back) EXPECT_EQ(s->switch_on, 0);
    }
    EXPECT_EQ(rig.sounds(22) + rig.sounds(23), 0);
}

TEST_F(FurnitureSpecialTest, ScrollDrawsEmitNothingWithoutTheirList) {
    Model model;
    for (uint16_t n : {1017, 1018, 1081, 1128, 1132, 1239, 1240, 1256}) {
        rig.use(n, model);
        FurnitureSlot* s = rig.make(n, 1);
        rig.draw(s);
        // Shows that the set does draw in normal conditions, which gives the empty lists below
        // their meaning.
        EXPECT_FALSE(ProcRig::commands(kListOpaque).empty() && ProcRig::commands(kListTranslucent).empty()) << n;
        rig.shell.new_frame();
        TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
        // With both ends of the arena meeting, nothing more can be allocated from it.
        opaque->tail = opaque->head;
        furniture_procs_of(n)->draw(s, rig.manager.get(), rig.shell.play(), rig.bank);
        EXPECT_TRUE(ProcRig::commands(kListOpaque).empty()) << n;
        // The translucent list was not filled, yet it must stay empty too: the draw gives up as a
        // whole.
        EXPECT_TRUE(ProcRig::commands(kListTranslucent).empty()) << n;
    }
}

TEST_F(FurnitureSpecialTest, CompassSwingsAfterATurnAndSettles) {
    Model compass(10);
    rig.use(1049, compass);
    FurnitureSlot* s = rig.make(1049);
    s->state = 9; // turning
    // Seven turning frames are one too few to start the swing.
    for (int f = 0; f < 7; f++) rig.move(s);
    EXPECT_EQ(s->proc_phase_timer, 0.0f);
    rig.move(s); // the eighth turning frame kicks the swing to -45, decayed by 0.2
    EXPECT_NEAR(s->proc_value, -44.8f, 1e-4);
    EXPECT_EQ(s->proc_timer, 800.0f);
    EXPECT_NE(s->proc_phase_timer, 0.0f);
    s->state = 0;
    // The remaining 44.8 shrinks by 0.2 a frame and is gone after 224 frames, so 300 leave time to
    // settle.
    for (int f = 0; f < 300; f++) rig.move(s);
    EXPECT_EQ(s->proc_value, 0.0f);
    EXPECT_EQ(s->proc_timer, 0.0f);
    EXPECT_NEAR(s->proc_phase_timer, 0.0f, 1e-3);
}

} // namespace
