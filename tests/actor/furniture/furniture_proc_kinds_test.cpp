// The furniture procedure kinds on their telling members: storage resting on frame 1, disc
// players and instruments handing over to the manager, ticking clocks in step, caged insects
// moving with their chirps, lamps, the toggled pot, fading water, the steam emitter, the
// double-rate tumbler, the console family's bytes, the mannequins' designs and the cuckoo clock.
#include "actor/furniture/furniture_proc_rig.h"

#include "actor/furniture/furniture_proc_kinds.h"

#include "game/m_field_info.h"
#include "game/m_house.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;
using namespace orv::game_test::furniture_procs_rig;

class FurnitureKindsTest : public ::testing::Test {
protected:
    ProcRig rig;
    // A reference, not a copy, so the tests see the service calls recorded after the fixture was
    // built.
    std::vector<std::string>& calls = service_calls();
};

TEST_F(FurnitureKindsTest, StorageRestsOnFrameOneAndHandsItsOpeningToTheManager) {
    // The number given to Model is the last frame of its animation: the pot below is made with 5
    // and rests on 5.0.
    Model chest(16);
    rig.use(1218, chest);
    FurnitureSlot* s = rig.make(1218);
    EXPECT_EQ(s->keyframe.frame.current, 1.0f);
    EXPECT_EQ(s->keyframe.frame.speed, 0.0f);
    rig.move(s);
    // One move makes exactly one service call, so the chest asks the manager once per frame
    // whether or not anything is opening.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "step 1218 1 10");
    rig.draw(s);
    EXPECT_EQ(ProcRig::commands(kListOpaque).front().w0, kGfxLoadModelMatrix);
    EXPECT_EQ(ProcRig::calls_of(kListOpaque, chest.parts[0]), 1);
}

TEST_F(FurnitureKindsTest, DiscPlayersAndInstrumentsCallTheirServices) {
    rig.move(rig.make(901));
    rig.move(rig.make(291));
    EXPECT_EQ(calls, (std::vector<std::string>{"step_b 901 0 0", "play_sound 291 8"}));
    // Without the manager they only stand.
    service_table_pointers().furniture_service = nullptr;
    calls.clear();
    rig.frame();
    EXPECT_TRUE(calls.empty());
}

TEST_F(FurnitureKindsTest, TickingClocksPlacedApartSwingAndTickTogether) {
    Model clock(40);
    rig.use(95, clock);
    rig.make(95);
    // 37 is no multiple of the clock's cycle, so the second clock starts out of phase with the
    // first. Without that offset the two would agree from the start and the test would prove
    // nothing about their coming into step.
    for (int f = 0; f < 37; f++) rig.frame();
    rig.make(95);
    for (int f = 0; f < 120; f++) rig.frame(); // a full cycle: both restarted at its start
    int ticks_before = rig.sounds(301);
    int frames_with_ticks = 0;
    for (int f = 0; f < 240; f++) {
        rig.frame();
        const int now = rig.sounds(301);
        // The count covers both clocks, so a frame adds either nothing or two ticks. A single tick
        // would mean that one clock had run ahead of the other.
        EXPECT_TRUE(now - ticks_before == 0 || now - ticks_before == 2) << f;
        frames_with_ticks += now != ticks_before;
        ticks_before = now;
        EXPECT_EQ(rig.slots[0]->keyframe.frame.current, rig.slots[1]->keyframe.frame.current) << f;
    }
    EXPECT_EQ(frames_with_ticks, 4); // twice per 120 frames
    // Appearing clocks swing but do not tick; without the manager they do nothing.
    rig.slots[0]->state = rig.slots[1]->state = 12;
    ticks_before = rig.sounds(301);
    for (int f = 0; f < 120; f++) rig.frame();
    EXPECT_EQ(rig.sounds(301), ticks_before);
    service_table_pointers().furniture_service = nullptr;
    // With the manager gone even the swing must stop, so the frame reached here has to be
    // unchanged seven frames later.
    const float at = rig.slots[0]->keyframe.frame.current;
    for (int f = 0; f < 7; f++) rig.frame();
    EXPECT_EQ(rig.slots[0]->keyframe.frame.current, at);
}

TEST_F(FurnitureKindsTest, CagedInsectMovesOncePerNewChirp) {
    Model insect(11);
    rig.use(772, insect);
    FurnitureSlot* s = rig.make(772);
    // Construction plays the animation once: from frame 1 at half a frame per step it arrives at
    // 1.5 and is then stopped there with speed 0.
    EXPECT_EQ(s->keyframe.frame.current, 1.5f); // stopped after its first play
    for (int f = 0; f < 10; f++) rig.move(s);
    EXPECT_EQ(s->keyframe.frame.current, 1.5f); // a chirp running when placed does not move it
    EXPECT_EQ(s->keyframe.frame.speed, 0.0f);
    // The request goes out on each of the ten moves although the insect stays still. Movement
    // depends on the answer to the request, not on the asking.
    EXPECT_EQ(rig.fakes.log.count("Vx_SourceTrackedStart(54)"), 10);
    // The fake reports a new chirp for the slots in this set. It is emptied after one move, so the
    // insect gets one start and the later moves show how far that carries it.
    rig.fakes.new_chirps.insert(s);
    rig.move(s);
    rig.fakes.new_chirps.clear();
    EXPECT_EQ(s->keyframe.frame.current, 1.5f); // restarted on frame 1 and played
    EXPECT_EQ(s->keyframe.frame.speed, 0.5f);
    rig.move(s);
    EXPECT_EQ(s->keyframe.frame.current, 2.0f);
    // From 2.0 to the last frame, 11, takes 18 half-frame steps. 40 moves go well past that and
    // would show a looping animation.
    for (int f = 0; f < 40; f++) rig.move(s);
    EXPECT_EQ(s->keyframe.frame.current, 11.0f); // once through, then at rest
    // Appearing: neither asks for a chirp nor moves.
    s->state = 12;
    rig.fakes.new_chirps.insert(s);
    rig.fakes.log.clear();
    for (int f = 0; f < 5; f++) rig.move(s);
    EXPECT_TRUE(rig.fakes.log.starting("Vx_SourceTrackedStart").empty());
    EXPECT_EQ(s->keyframe.frame.current, 11.0f);
}

TEST_F(FurnitureKindsTest, LampPlacedOnIsLitAtOnceAndFadesWhenSwitched) {
    Model lamp;
    // Palette 0 is the unlit one and palette 1 the lit one. Each is a single flat colour, so one
    // entry is enough to tell where a fade stands.
    for (int i = 0; i < 16; i++) {
        lamp.palettes[0][i] = 0x8000;
        lamp.palettes[1][i] = 0xFFFF;
    }
    rig.use(1243, lamp);
    FurnitureSlot* s = rig.make(1243, 1);
    ASSERT_NE(s->palette, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s->palette) % 32, 0u);
    EXPECT_EQ(s->palette[7], 0xFFFF);
    rig.draw(s);
    EXPECT_EQ(ProcRig::segment(kListOpaque, 8), s->palette);
    for (int i = 0; i < 4; i++) EXPECT_EQ(ProcRig::calls_of(kListOpaque, lamp.lists[i]), 1) << i;
    s->switch_on = 0;
    // The fade takes ten moves. After nine the colour must still differ from the unlit one, and
    // the tenth must land on it exactly, with no rounding remainder.
    for (int f = 0; f < 9; f++) rig.move(s);
    EXPECT_NE(s->palette[7], 0x8000);
    rig.move(s);
    EXPECT_EQ(s->palette[7], 0x8000);
    const FurnitureProcs* procs = furniture_procs_of(1243);
    // The destructor has to clear the pointer as well, so that the slot does not go on naming a
    // palette it has given up.
    procs->dt(s, rig.bank);
    EXPECT_EQ(s->palette, nullptr);
}

TEST_F(FurnitureKindsTest, HouseModelTakesThePaletteOfItsHouseEveryFrame) {
    uint16_t off[12][16], on[12][16];
    for (int i = 0; i < 12; i++)
        for (int c = 0; c < 16; c++) {
            // The unlit palettes are all alike, while the low bits of each lit one hold its index.
            // The first entry of the slot's palette therefore tells both that the lit set was used
            // and which house colour was picked.
            off[i][c] = 0x8000;
            on[i][c] = static_cast<uint16_t>(0x8000 | i);
        }
    for (int i = 0; i < 12; i++) {
        rig.shared.house_palettes[0][i] = off[i];
        rig.shared.house_palettes[1][i] = on[i];
    }
    CollisionField room(1, 1, 0x6001);
    // The scene lives in the global save data, which outlasts this test, so it is put back at the
    // end.
    const uint32_t saved_scene = common_data.save.header.scene;
    common_data.save.header.scene = 20;
    house_record(1)[44] = 3;
    FurnitureSlot* s = rig.make(1033, 1);
    EXPECT_EQ(s->palette[0], 0x8000 | 3);
    house_record(1)[44] = 9;
    rig.move(s);
    EXPECT_EQ(s->palette[0], 0x8000 | 9);
    // Twelve colours, so 40 leaves 40 - 36 = 4.
    house_record(1)[44] = 40; // past the twelve colours: wraps, as the house outside does
    rig.move(s);
    EXPECT_EQ(s->palette[0], 0x8000 | 4);
    common_data.save.header.scene = saved_scene;
}

TEST_F(FurnitureKindsTest, ToggledPotRefusesUseNineteenFramesAndHandsItsModeBack) {
    Model pot(5);
    rig.use(1127, pot);
    // Queued values replace the random numbers, which makes the interval between puffs
    // predictable. They have to be queued before the first puff on move 3.
    ScriptedRandom random;
    FurnitureSlot* s = rig.make(1127, 0);
    EXPECT_EQ(s->proc_mode, 0);
    EXPECT_EQ(s->keyframe.frame.current, 5.0f); // mode 0 rests on the last frame
    rig.use_slot(s);                            // move 1: on, the lid runs back to frame 1
    EXPECT_EQ(s->proc_mode, 1);
    EXPECT_EQ(rig.sounds(23), 1);
    random.queue({0.5f, 0.5f});
    // The lid needs 8 moves for the 4 frames from 5 to 1 at half a frame each, but uses are
    // refused for longer than that. Uses on moves 9 and 19 check the middle and the last frame of
    // the refusal. rig.use_slot runs a move itself, so each pass counts as one move either way.
    for (int move = 2; move <= 19; move++) {
        if (move == 9 || move == 19)
            rig.use_slot(s); // lid at rest from move 8, but still refused
        else
            rig.move(s);
    }
    EXPECT_EQ(s->proc_mode, 1);
    EXPECT_EQ(s->keyframe.frame.current, 1.0f);
    // Still just the sound of the first use: a refused use is silent. The pot plays 23 when going
    // on and 22 when going off, the reverse of the sprinkler below.
    EXPECT_EQ(rig.sounds(22) + rig.sounds(23), 1);
    // Steam while on: the first puff on move 3, then after 10 + (int)(0.5 x 20) = 20 more counts.
    std::vector<std::string> effects;
    for (const auto& c : calls)
        if (c.rfind("effect", 0) == 0) effects.push_back(c);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0], "effect 113 100.0,18.0,60.0 1 0 -1 6 0");
    // The second puff falls within these moves, so the total goes from one to two.
    for (int move = 20; move <= 25; move++) rig.move(s);
    int puffs = 0;
    for (const auto& c : calls) puffs += c.rfind("effect 113", 0) == 0;
    EXPECT_EQ(puffs, 2);
    // 25 moves have run, and one of them did not ask for the continuous sound.
    EXPECT_EQ(rig.levels(80), 24);
    rig.use_slot(s); // move 26: accepted, off again
    EXPECT_EQ(s->proc_mode, 0);
    EXPECT_EQ(rig.sounds(22), 1);
    // The destructor copies proc_mode into switch_on, which is how the pot's state outlives the
    // slot's own fields. Both values are tried, since a destructor that wrote a constant would
    // pass with one.
    furniture_procs_of(1127)->dt(s, rig.bank);
    EXPECT_EQ(s->switch_on, 0);
    s->proc_mode = 1;
    furniture_procs_of(1127)->dt(s, rig.bank);
    EXPECT_EQ(s->switch_on, 1);
    // Flames while on, the blank texture while off.
    s->proc_count = 1;
    s->proc_phase_timer = 2.5f;
    rig.draw(s);
    EXPECT_EQ(ProcRig::segment(kListTranslucent, 8), pot.textures[2]);
    // proc_mode stays 1 for both draws, so the choice between flame and blank texture hangs on
    // proc_count. With flames, the 2.5 in the timer selects texture 2.
    s->proc_count = 0;
    rig.draw(s);
    EXPECT_EQ(ProcRig::segment(kListTranslucent, 8), pot.textures[4]);
}

TEST_F(FurnitureKindsTest, SprinklerFadesByFourAndTogglesOnlyAtItsLevel) {
    Model sprinkler;
    rig.use(1242, sprinkler);
    FurnitureSlot* s = rig.make(1242, 0);
    EXPECT_EQ(s->proc_value, 0.0f);
    rig.use_slot(s);
    EXPECT_EQ(s->proc_mode, 1);
    EXPECT_EQ(rig.sounds(22), 1);
    // Ten moves at 4 each give 40, so the move that took the use added nothing to the level.
    for (int f = 0; f < 10; f++) rig.move(s);
    EXPECT_EQ(s->proc_value, 40.0f);
    rig.use_slot(s); // still fading in: refused
    EXPECT_EQ(s->proc_mode, 1);
    // Another 20 moves would carry 40 to 120, so the level must stop at 100.
    for (int f = 0; f < 20; f++) rig.move(s);
    EXPECT_EQ(s->proc_value, 100.0f);
    // 32 moves have run, counting the two made by use_slot, and one of them asked for no sound.
    EXPECT_EQ(rig.levels(91), 31);
    s->proc_phase_timer = 3.0f;
    rig.draw(s);
    const std::vector<GfxCommand> xlu = ProcRig::commands(kListTranslucent);
    ASSERT_GE(xlu.size(), 4u);
    EXPECT_EQ(xlu[1].w0, 0xFB000000u);
    EXPECT_EQ(xlu[1].w1, 0x00B4FF64u); // red 0, green 180, blue 255, alpha 100
    const auto* scroll = static_cast<const GfxCommand*>(ProcRig::segment(kListTranslucent, 8));
    ASSERT_NE(scroll, nullptr);
    // The offset is a 13-bit two's complement field, so subtracting 0x2000 restores its sign:
    // 0x1FE2 becomes -30. That is ten units backward for each unit of the timer's 3.0.
    EXPECT_EQ(static_cast<int32_t>((scroll[1].w1 >> 11) & 0x1FFF) - 0x2000, -30);
    // At 100 the level has reached its target, so this use is accepted, unlike the one at 40.
    rig.use_slot(s);
    EXPECT_EQ(s->proc_mode, 0);
    EXPECT_EQ(rig.sounds(23), 1);
    furniture_procs_of(1242)->dt(s, rig.bank);
    EXPECT_EQ(s->switch_on, 0);
    // Placed on: full at once.
    EXPECT_EQ(rig.make(1242, 1)->proc_value, 100.0f);
}

TEST_F(FurnitureKindsTest, StewPotPuffsEveryEightFramesAndCyclesItsSteam) {
    Model pot;
    rig.use(1264, pot);
    FurnitureSlot* s = rig.make(1264);
    for (int f = 0; f < 32; f++) rig.move(s);
    int puffs = 0;
    for (const auto& c : calls) puffs += c == "effect 113 100.0,15.0,60.0 1 0 -1 10 0";
    EXPECT_EQ(puffs, 4);
    EXPECT_EQ(rig.levels(84), 32);
    // State 13 counts as appearing. Sixteen more moves would add two puffs, but the total stays at
    // four, which also shows that the pot makes no other service calls.
    s->state = 13;
    for (int f = 0; f < 16; f++) rig.move(s);
    EXPECT_EQ(calls.size(), 4u);
    // Each texture lasts 6 timer units: 5.9 / 6 truncates to 0, while 6.0 and 11.5 both give 1.
    for (auto [timer, texture] : {std::pair{0.0f, 0}, {5.9f, 0}, {6.0f, 1}, {11.5f, 1}}) {
        s->proc_phase_timer = timer;
        rig.draw(s);
        EXPECT_EQ(ProcRig::segment(kListOpaque, 8), pot.textures[texture]) << timer;
    }
}

TEST_F(FurnitureKindsTest, TumblerSwingsAtDoubleRateAndRestartsOnUse) {
    Model doll(21);
    rig.use(196, doll);
    FurnitureSlot* s = rig.make(196);
    EXPECT_EQ(s->keyframe.frame.current, 1.5f);
    rig.move(s);
    EXPECT_EQ(s->keyframe.frame.current, 2.5f); // two half-frame steps per frame
    // At one frame per move the last frame, 21, is reached in 19 moves. The rest show that it is
    // held and not passed.
    for (int f = 0; f < 40; f++) rig.move(s);
    EXPECT_EQ(s->keyframe.frame.current, 21.0f);
    EXPECT_EQ(rig.sounds(325), 0);
    rig.use_slot(s);
    EXPECT_EQ(rig.sounds(325), 1);
    // The move that takes the use only rewinds, so the frame is exactly 1. The next move brings
    // the first double step.
    EXPECT_EQ(s->keyframe.frame.current, 1.0f);
    rig.move(s);
    EXPECT_EQ(s->keyframe.frame.current, 2.0f);
}

TEST_F(FurnitureKindsTest, ConsoleFamilyPassesItsBytes) {
    Model console;
    struct Case {
        uint16_t number;
        const char* call;
    };
    // The first byte is the number less 873, so 892 gives 19. The second repeats it up to 880 and
    // is 255 from 881 on.
    const Case cases[] = {{874, "event 874 1 1"},    {880, "event 880 7 7"},    {881, "event 881 8 255"},
                          {883, "event 883 10 255"}, {888, "event 888 15 255"}, {892, "event 892 19 255"}};
    for (const Case& c : cases) {
        calls.clear();
        rig.move(rig.make(c.number));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], c.call);
    }
    rig.use(881, console);
    // Slot 2 is the third one made above, number 881.
    rig.draw(rig.slots[2].get());
    EXPECT_EQ(ProcRig::segment(kListOpaque, 8), console.textures[0]);
    EXPECT_EQ(ProcRig::segment(kListOpaque, 9), console.textures[1]);
    for (int i = 0; i < 3; i++) EXPECT_EQ(ProcRig::calls_of(kListOpaque, console.lists[i]), 1);
    // The family runs from 874 to 892, and the numbers on either side of it must not share its
    // procedures.
    EXPECT_NE(furniture_procs_of(873), &furniture_kind_console);
    EXPECT_NE(furniture_procs_of(893), &furniture_kind_console);
}

TEST_F(FurnitureKindsTest, MannequinBankHoldsThePatternOfItsNumber) {
    std::vector<uint8_t> textures(264 * 512), palettes(264 * 32);
    for (int p = 0; p < 264; p++) {
        // Texture and palette of a pattern are filled with its own number, so any byte in the bank
        // names its source. A byte repeats after 255, but the patterns checked go no higher than
        // 254.
        std::fill_n(textures.begin() + p * 512, 512, static_cast<uint8_t>(p));
        std::fill_n(palettes.begin() + p * 32, 32, static_cast<uint8_t>(p));
    }
    rig.fakes.data_resources[22] = textures;
    rig.fakes.data_resources[9] = palettes;
    const FurnitureProcs* procs = furniture_procs_of(600);
    ASSERT_NE(procs, nullptr);
    ASSERT_NE(procs->bank_ct, nullptr);
    struct Case {
        uint16_t code;
        uint8_t pattern;
    };
    // (code - 6060) / 4: furniture 491 is pattern 0, 500 facing 2 pattern 9; outside the family 0.
    const Case cases[] = {{6060, 0}, {6098, 9}, {6063, 0}, {7079, 254}, {7080, 0}, {6059, 0}};
    // A code is 0x1000 + 4 x number + facing, so 491 starts at 4096 + 1964 = 6060. The last code
    // inside is 7079, with 1019 / 4 = 254; the next one, 7080, already falls back to pattern 0.
    for (const Case& c : cases) {
        // 0xAA is 170, which none of the cases expects, so a byte that was not written shows up.
        // The four checks below take the first and last byte of the 512-byte texture and of the
        // 32-byte palette behind it.
        std::memset(rig.bank, 0xAA, sizeof rig.bank);
        procs->bank_ct(c.code, rig.bank, rig.bank, -1);
        EXPECT_EQ(rig.bank[0], c.pattern) << c.code;
        EXPECT_EQ(rig.bank[511], c.pattern) << c.code;
        EXPECT_EQ(rig.bank[512], c.pattern) << c.code;
        EXPECT_EQ(rig.bank[543], c.pattern) << c.code;
    }
    Model mannequin;
    rig.use(600, mannequin);
    rig.draw(rig.make(600));
    EXPECT_EQ(ProcRig::segment(kListOpaque, 8), rig.bank);
    EXPECT_EQ(ProcRig::segment(kListOpaque, 9), rig.bank + 512);
    EXPECT_EQ(ProcRig::calls_of(kListOpaque, mannequin.lists[0]), 1);
}

TEST_F(FurnitureKindsTest, CuckooStrikesTheHourAndOnceAtTheHalfOncePerMinute) {
    Model cuckoo(6);
    rig.use(193, cuckoo);
    struct Case {
        int hour, minute, strikes;
    };
    // Strikes follow the twelve-hour dial: 15 gives 3, and both 0 and 12 give 12. The half hour
    // gives one whatever the hour.
    const Case cases[] = {{3, 0, 3}, {15, 0, 3}, {0, 0, 12}, {12, 0, 12}, {3, 30, 1}, {23, 30, 1}, {11, 0, 11}};
    for (const Case& c : cases) {
        ProcRig::set_time(c.hour, c.minute, 0);
        rig.fakes.log.clear();
        FurnitureSlot* s = rig.make(193);
        // 400 moves leave time for the longest run of twelve strikes, with the clock standing
        // still in the same minute. Mode 2 then marks the minute as done.
        for (int f = 0; f < 400; f++) rig.move(s);
        EXPECT_EQ(rig.sounds(307), c.strikes) << c.hour << ":" << c.minute;
        EXPECT_EQ(s->proc_mode, 2);
    }
    // Not again within the minute; again after it has left and come back to a striking minute.
    FurnitureSlot* s = rig.slots.back().get();
    // One move in a minute that does not strike is enough to bring the mode back to 0, which arms
    // the clock for the next striking minute.
    ProcRig::set_time(4, 1, 0);
    rig.move(s);
    EXPECT_EQ(s->proc_mode, 0);
    rig.fakes.log.clear();
    for (int f = 0; f < 200; f++) rig.move(s);
    EXPECT_EQ(rig.sounds(307), 0);
    ProcRig::set_time(4, 30, 0);
    for (int f = 0; f < 200; f++) rig.move(s);
    EXPECT_EQ(rig.sounds(307), 1);
    // An appearing clock strikes silently.
    ProcRig::set_time(5, 0, 0);
    rig.fakes.log.clear();
    // The third argument is the state. Even in silence the mode must get to 2, as it does after a
    // heard strike.
    FurnitureSlot* quiet = rig.make(193, 0, 12);
    for (int f = 0; f < 400; f++) rig.move(quiet);
    EXPECT_EQ(rig.sounds(307), 0);
    EXPECT_EQ(quiet->proc_mode, 2);
}

} // namespace
