// The fish exhibit: which fish a save's donations bring, the lights, the whole steps of a frame,
// the player's zone, the bubble bursts and the tank plaques.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_ugui.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_environment.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/svc_port.h"
#include "support/game/museum_room.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
using namespace orv::game_test;

// Builds the fish exhibit in a test room from donations written to the save, then checks what it
// does at three levels. Whole frames go through the room, which decides how many fixed steps to
// run. Single steps call museum_fish_step directly, so timers and pushes can be counted exactly.
// Helpers such as the zone lookup, the lights and the plaques are called alone. Donations have to
// be made before room.build(), because the build decides which fish are present. Tests that
// replace a global table entry, observer or mode put it back before they end.
TEST(MuseumFishExhibit, DonationsDecideTheFishTheLotusAndTheLights) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_fish(12, 1);
    MuseumRoom::donate_fish(24, 5);
    MuseumRoom::donate_fish(33, 15);
    MuseumFishExhibit* ex = room.build();
    for (int i = 0; i < kMuseumFish; i++) {
        SCOPED_TRACE(i);
        // The comparison runs over every fish index, so a fish that appears without a donation
        // fails as surely as a donated one that is missing.
        EXPECT_EQ((ex->fish[i].flags & kFishPresent) != 0, i == 12 || i == 24 || i == 33);
    }
    const MuseumFish& ugui = ex->fish[12];
    EXPECT_EQ(ugui.index, 12);
    EXPECT_EQ(ugui.tank, 2);
    EXPECT_FLOAT_EQ(ugui.params.radius, 10.6f);
    // The start position is a random spot around tank 2's centre, so the test checks a range. The
    // lower bound is included and the upper is not: x lies in 175 up to but not including 265.
    EXPECT_GE(ugui.position.x, 220.0f - 45.0f);
    EXPECT_LT(ugui.position.x, 220.0f + 45.0f);
    EXPECT_GE(ugui.position.z, 460.0f - 45.0f);
    EXPECT_LT(ugui.position.z, 460.0f + 45.0f);
    EXPECT_GE(ugui.position.y, 75.0f - 5.0f);
    EXPECT_LT(ugui.position.y, 75.0f + 5.0f);
    EXPECT_EQ(ugui.behaviour, &museum_fish_cruise);
    EXPECT_EQ(ex->fish[24].tank, 3);
    // The frog is there: the lotus goes to the frog's group, which builds it.
    EXPECT_EQ(ex->fish[33].group_b, &ex->lotus);
    EXPECT_EQ(ex->lotus.skeleton, &room.lotus_skeleton);
    EXPECT_EQ(museum_fish_exhibit, ex);
    // No other light has been added yet, so the exhibit gets the first two slots. The slot numbers
    // are kept so that destroying the exhibit can free exactly these two.
    EXPECT_EQ(ex->light_slot[0], 0);
    EXPECT_EQ(ex->light_slot[1], 1);
    room.destroy();
    EXPECT_EQ(museum_fish_exhibit, nullptr);
    // Both lights are gone again: four fit.
    const Vec3f at{0, 0, 0};
    for (int k = 0; k < 4; k++) EXPECT_EQ(env_light_add(room.play(), &at, 0, 0, 0, 0), k);
    for (int k = 0; k < 4; k++) env_light_remove(k, room.play());
}

TEST(MuseumFishExhibit, NoFishAndNoFreeLight) {
    FakeNeighbours fakes;
    MuseumRoom room;
    const Vec3f at{0, 0, 0};
    // Fills all four light slots before the build, so both of the exhibit's requests fail. ASSERT
    // is used because the rest of the test means nothing unless the slots are full.
    for (int k = 0; k < 4; k++) ASSERT_EQ(env_light_add(room.play(), &at, 1, 2, 3, 4), k);
    MuseumFishExhibit* ex = room.build();
    for (const MuseumFish& f : ex->fish) EXPECT_EQ(f.flags & kFishPresent, 0);
    EXPECT_EQ(ex->lotus.skeleton, &room.lotus_skeleton);
    // -1 marks a light that was not obtained. The frame and the destroy below then run with both
    // slots at -1, and neither may touch a light that belongs to someone else.
    EXPECT_EQ(ex->light_slot[0], -1);
    EXPECT_EQ(ex->light_slot[1], -1);
    room.place_player(200, 200);
    room.frame();
    room.destroy();
    // The four lights of others stay.
    EXPECT_EQ(env_light_add(room.play(), &at, 0, 0, 0, 0), -1);
    for (int k = 0; k < 4; k++) env_light_remove(k, room.play());
}

// These are globals because record_step goes into a table of plain function pointers and cannot
// carry state of its own. The test clears them before each case.
std::vector<uint32_t> step_counters;
std::vector<double> step_factors;
void record_step(MuseumFish*, PlayState* play) {
    step_counters.push_back(play->frame_counter);
    step_factors.push_back(play->state.graph->frame_factor);
}

TEST(MuseumFishExhibit, ASlowFrameRunsItsStepsAtTheFixedRate) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_fish(20, 1);
    MuseumFishExhibit* ex = room.build();
    // The table is shared by the whole program, so the real move function of fish 20 is saved here
    // and put back at the end. Fish 20 is donated above because its entry is reached through a
    // fish that is present.
    const MuseumFishProc saved = museum_fish_process_table.move[20];
    museum_fish_process_table.move[20] = &record_step;
    // The steps run are the whole part of factor plus carried: 1.0 + 0.5 gives one step, 0.5 + 0
    // gives none, and 4.0 + 0.9 gives four. In speed mode 4.0 + 6.5 gives ten. The counters run up
    // to total_frames, so three steps at 100 see 98, 99 and 100.
    struct Case {
        double factor;
        bool speed_mode;
        float carried;
        std::vector<uint32_t> counters;
    } cases[] = {
        {3.0, false, 0.0f, {98, 99, 100}},
        {1.0, false, 0.5f, {100}},
        {0.5, false, 0.0f, {}},
        {4.0, false, 0.9f, {97, 98, 99, 100}},
        {4.0, true, 6.5f, {91, 92, 93, 94, 95, 96, 97, 98, 99, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        step_counters.clear();
        step_factors.clear();
        port_speed_mode = c.speed_mode ? 1 : 0;
        room.shell.set_frame_factor(c.factor);
        graph_context()->total_frames = 100.0;
        // 7 is far from the values around 100 that the steps see, so the check after the frame
        // shows that the play's own counter was restored and not left at the last step's value.
        room.play()->frame_counter = 7;
        ex->step_accumulator = c.carried;
        room.frame();
        EXPECT_EQ(step_counters, c.counters);
        // Inside a step the frame factor reads 1.0 whatever the real frame took, so move code
        // advances by one step's worth. The real factor is back once the frame ends.
        for (double f : step_factors) EXPECT_EQ(f, 1.0);
        EXPECT_EQ(room.play()->state.graph->frame_factor, c.factor);
        EXPECT_EQ(room.play()->frame_counter, 7u);
    }
    port_speed_mode = 0;
    museum_fish_process_table.move[20] = saved;
}

TEST(MuseumFishExhibit, ZonesOfTheRoom) {
    // The points sit on both sides of each border. Below z 80 the zone is 4 at any x tried here.
    // In the next row x 319 gives 0 and x 320 gives 1. In the row after that x 121 gives 2, while
    // 120 and 320 both give 3. The strips between rows and the area from z 560 on give -1.
    struct Case {
        float x, z;
        int zone;
    } cases[] = {{0, 79.9f, 4}, {500, -40, 4},  {0, 80, -1},    {100, 120, -1}, {100, 121, 0}, {319, 200, 0},
                 {320, 200, 1}, {200, 320, -1}, {200, 340, -1}, {200, 361, 2},  {120, 400, 3}, {121, 400, 2},
                 {320, 400, 3}, {400, 559, 3},  {400, 560, -1}, {0, 700, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        EXPECT_EQ(museum_fish_zone_of(c.x, c.z), c.zone);
    }
}

TEST(MuseumFishExhibit, TheZoneIsTakenEvery32StepsAndResetsTimersOnce) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int fish : {23, 24, 30, 2, 3}) MuseumRoom::donate_fish(fish, 1);
    MuseumFishExhibit* ex = room.build();
    // Far beside tank 3, in its zone.
    room.place_player(600, 400);
    // Stops one step short of the first zone check, so the player's tank still has its starting
    // value even though the player has stood in zone 3 from the beginning.
    for (int step = 1; step <= 31; step++) museum_fish_step(ex, room.play());
    EXPECT_EQ(ex->player_tank, 0);
    EXPECT_EQ(ex->zone_timer, -1);
    ex->fish[23].timer = ex->fish[24].timer = ex->fish[30].timer = 300;
    museum_fish_step(ex, room.play());
    EXPECT_EQ(ex->player_tank, 3);
    EXPECT_EQ(ex->zone_timer, 30);
    // The piranha decided at once: the player's zone is its tank.
    EXPECT_EQ(ex->fish[24].behaviour, &ugui_approach);
    // A quarter of 240 + random x 240.
    EXPECT_GE(ex->fish[24].timer_start, 60);
    EXPECT_LT(ex->fish[24].timer_start, 120);
    // A value no reset would produce, since a reset gives less than 120 here. If the next zone
    // check finds the same zone, the timer should simply count down once per step to 468.
    ex->fish[24].timer = ex->fish[24].timer_start = 500;
    ex->fish[24].push_total = 0;
    for (int step = 1; step <= 32; step++) {
        // Cleared before each step so that shoves from the other fish in the exhibit cannot build
        // up and disturb the timer being counted.
        ex->fish[24].push_total = 0;
        museum_fish_step(ex, room.play());
    }
    EXPECT_EQ(ex->player_tank, 3);
    EXPECT_EQ(ex->fish[24].timer, 500 - 32);
    // Into tank 0's zone: the koi wait 20 steps.
    room.place_player(200, 200);
    ex->fish[2].timer = ex->fish[3].timer = 300;
    // The last of these 32 steps is the one that takes the zone. Without a reset the koi timers
    // would have counted from 300 down to 268, so a value under 60 proves the change of zone
    // reached them.
    for (int step = 1; step <= 32; step++) museum_fish_step(ex, room.play());
    EXPECT_EQ(ex->player_tank, 0);
    EXPECT_LT(ex->fish[2].timer, 60);
    EXPECT_LT(ex->fish[3].timer, 60);
}

TEST(MuseumFishExhibit, LightsFollowThePlayerAlongTheGlass) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = room.build();
    struct Case {
        float x, z;
        Vec3f light0, light1;
        int bright0, bright1;
    } cases[] = {
        {300, 50, {280, 0, 50}, {320, 0, 50}, 36, 36},
        {100, -40, {120, 0, 0}, {120, 0, 0}, 14, 14},
        {150, 200, {160, 0, 200}, {360, 0, 200}, 45, 0},
        {500, 450, {280, 0, 450}, {480, 0, 450}, 0, 36},
        // On the lines between the rows nothing moves.
        {10, 100, {280, 0, 450}, {480, 0, 450}, 0, 36},
        {10, 340, {280, 0, 450}, {480, 0, 450}, 0, 36},
        {10, 580, {280, 0, 450}, {480, 0, 450}, 0, 36},
    };
    // The order of the cases matters. The last three expect what the {500, 450} case left behind,
    // because the lights keep their position and brightness while the player is between rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        room.place_player(c.x, c.z);
        museum_fish_lights_move(ex, room.play());
        EXPECT_FLOAT_EQ(ex->light_pos[0].x, c.light0.x);
        EXPECT_FLOAT_EQ(ex->light_pos[0].z, c.light0.z);
        EXPECT_FLOAT_EQ(ex->light_pos[1].x, c.light1.x);
        EXPECT_FLOAT_EQ(ex->light_pos[1].z, c.light1.z);
        EXPECT_EQ(ex->light_brightness[0], c.bright0);
        EXPECT_EQ(ex->light_brightness[1], c.bright1);
    }
    // The actor itself circles: phase 0, then 273 further per frame.
    ex->light_phase = 0;
    museum_fish_lights_move(ex, room.play());
    // The position belongs to phase 0 although the stored phase is already 273, so the position is
    // worked out before the phase advances. A step of 273 is about 1.5 degrees, or some 240 frames
    // per lap.
    EXPECT_NEAR(ex->actor.world.pos.x, 0.0f, 1e-3f);
    EXPECT_NEAR(ex->actor.world.pos.z, 200.0f, 1e-3f);
    EXPECT_EQ(ex->light_phase, 273);
}

// The river weeds sway all the time; the others only while a fish brushes them, and they come to
// rest again once it has gone.
TEST(MuseumFishExhibit, AWeedSwaysWhileAFishBrushesIt) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_fish(0, 1);
    MuseumFishExhibit* ex = room.build();
    int16_t start[kMuseumWeeds];
    // The starting angles are recorded because the checks below ask whether a weed has moved, not
    // where it points.
    for (int i = 0; i < kMuseumWeeds; i++) start[i] = ex->weeds[i].sway_a;
    // Fish 0 held 6 from weed 0 (tank 0) along +x, below its top: within its reach of 12.5.
    const auto hold = [&](const Vec3f& at) {
        // The fish is put back before every step, since it would otherwise swim out of the weed's
        // reach during the 60 steps.
        for (int step = 0; step < 60; step++) {
            room.poised_fish(0, at, 0);
            museum_fish_step(ex, room.play());
        }
    };
    hold({185, 74, 170});
    EXPECT_GT(ex->weeds[0].sway_speed, 0);
    EXPECT_NE(ex->weeds[0].sway_a, start[0]);
    for (int i = 1; i < kMuseumWeeds; i++) {
        SCOPED_TRACE(i);
        const bool river = museum_weeds[i].tank == 2;
        EXPECT_EQ(ex->weeds[i].sway_a != start[i], river);
        EXPECT_EQ(ex->weeds[i].sway_speed > 0, river);
    }
    // Across the tank, out of every weed's reach: weed 0 stills and stays where it swung to.
    hold({240, 74, 250});
    // A second hold gives the sway 120 steps in all to die down. The speed has to reach exactly 0,
    // because any remainder would keep turning the weed and break the comparison with rest.
    hold({240, 74, 250});
    EXPECT_EQ(ex->weeds[0].sway_speed, 0);
    const int16_t rest = ex->weeds[0].sway_a;
    hold({240, 74, 250});
    EXPECT_EQ(ex->weeds[0].sway_a, rest);
}

// The pushes a fish takes from heavier ones add up in the collision pass; a crucian carp decides
// anew once they pass 20 times its radius (the sum starts again from 0), a medaka swims off once
// they pass 30 times its radius.
TEST(MuseumFishExhibit, AFishShovedLongEnoughByAHeavierOneReacts) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int fish : {0, 2, 34}) MuseumRoom::donate_fish(fish, 1);
    MuseumFishExhibit* ex = room.build();
    // This is beyond the last row of tanks, so the player is in no tank's zone and cannot set off
    // decisions in the fish under test.
    room.place_player(600, 700);
    MuseumFish& koi = ex->fish[2];
    // Held 4 apart from the koi (weight 0.6) at one height: the koi overlaps them every step.
    struct Shove {
        float most = 0.0f;
        int restarts = 0;
    };
    const auto shove = [&](MuseumFish& light, int steps) {
        Shove r;
        for (int step = 0; step < steps; step++) {
            // Both fish are put back each step, so the push is felt again and again without
            // driving them apart. Holding the timer at 500 keeps it from running out, which leaves
            // the pushes as the cause of any reaction.
            koi.position = koi.pivot = {224, 80, 220};
            light.position = light.pivot = {220, 80, 220};
            light.timer = light.timer_start = 500;
            const float before = light.push_total;
            museum_fish_step(ex, room.play());
            r.most = std::max(r.most, light.push_total);
            // The sum only grows while the fish is being shoved, so a drop from one step to the
            // next means it was started again.
            if (light.push_total < before) r.restarts++;
        }
        return r;
    };
    MuseumFish& funa = ex->fish[0];
    MuseumFish& medaka = ex->fish[34];
    medaka.position = medaka.pivot = {180, 80, 260};
    const Shove carp = shove(funa, 400);
    // The highest sum seen after a step lies between 19 and 20 radii: it came close to the limit,
    // and the step that passed the limit had already cleared it.
    EXPECT_GT(carp.most, 19.0f * funa.params.radius);
    EXPECT_LE(carp.most, 20.0f * funa.params.radius);
    EXPECT_GE(carp.restarts, 1);
    // The medaka: shoved, then on its own again (overlapping, it dodges instead).
    funa.position = funa.pivot = {180, 80, 180};
    EXPECT_GT(shove(medaka, 400).most, 30.0f * medaka.params.radius);
    medaka.position = medaka.pivot = {250, 80, 250};
    koi.position = koi.pivot = {190, 80, 190};
    // One step with the medaka well clear of both other fish, so the sum of more than 30 radii
    // left by the shoving can take effect.
    museum_fish_step(ex, room.play());
    EXPECT_EQ(medaka.push_total, 0.0f);
    EXPECT_FLOAT_EQ(medaka.target_speed, 0.15f + 0.4f);
}

TEST(MuseumFishExhibit, BubblesComeInBurstsOfThreeWithoutChance) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = room.build();
    ScriptedRandom random;
    random.queue_repeat(0.0f, 400);
    // 1000 is longer than the 100 steps run, so the other emitters stay silent and every effect
    // recorded comes from emitter 8.
    for (int i = 0; i < kMuseumBubbleEmitters; i++) ex->bubble_timer[i] = 1000;
    ex->bubble_timer[8] = 0;
    ex->bubble_burst[8] = 2;
    std::vector<int> fired;
    for (int step = 1; step <= 100; step++) {
        room.effects.clear();
        museum_fish_step(ex, room.play());
        for (const MuseumEffect& e : room.effects) {
            EXPECT_EQ(e.type, 110);
            EXPECT_EQ(e.priority, 2);
            EXPECT_EQ(e.param_a, 0);
            EXPECT_FLOAT_EQ(e.position.x, 190.0f);
            EXPECT_FLOAT_EQ(e.position.z, 173.0f);
            fired.push_back(step);
        }
    }
    // Three, a pause of 80 steps, three again.
    EXPECT_EQ(fired, (std::vector<int>{1, 4, 7, 88, 91, 94}));
    EXPECT_EQ(ex->bubble_burst[8], 2);
    // The pause was set again at step 94 and has counted down for the six steps since.
    EXPECT_EQ(ex->bubble_timer[8], 80 - 6);
}

TEST(MuseumFishExhibit, PlaqueListsAndTheirMessages) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedMessages msgs{fakes};
    town_with_players(2);
    MuseumRoom::donate_fish(19, 2); // listed after 17 on the plaque
    MuseumRoom::donate_fish(12, 1);
    MuseumRoom::donate_fish(17, 5);
    MuseumFishExhibit* ex = room.build();
    museum_fish_plaque_list(ex, 2);
    ASSERT_EQ(ex->plaque_count, 3);
    EXPECT_EQ(ex->plaque_list[0].fish, 12);
    EXPECT_EQ(ex->plaque_list[1].fish, 17);
    EXPECT_EQ(ex->plaque_list[2].fish, 19);
    message_window* w = mMsg_get_window();
    ASSERT_NE(w, nullptr);
    // The message depends on two things: whether the donor is a player with a name, and whether
    // more entries follow. With more to come it is 0x2FA2 with a name and 0x2FA3 without; for the
    // last entry it is 0x2F9F with a name and 0x2FA0 without.
    const int expected[] = {0x2FA2, 0x2FA3, 0x2F9F};
    const char* donors[] = {"Maren", nullptr, "Ilka"};
    for (int n = 0; n < 3; n++) {
        SCOPED_TRACE(n);
        // Fills the word with dashes first, so an entry without a player's name can be recognised
        // by the dashes still being there.
        std::memset(w->insert_words[0], '-', 16);
        ex->plaque_next = n;
        EXPECT_EQ(museum_fish_plaque_message(ex), expected[n]);
        const std::string word(reinterpret_cast<char*>(w->insert_words[0]), 8);
        if (donors[n] != nullptr)
            EXPECT_EQ(word.substr(0, std::strlen(donors[n])), donors[n]);
        else
            EXPECT_EQ(word, std::string(8, '-'));
    }
    // The last entry without a player's name.
    MuseumRoom::donate_fish(19, 0);
    museum_fish_plaque_list(ex, 2);
    // Fish 19 has dropped out of the rebuilt list, so entry 1, fish 17, is now the last.
    ex->plaque_next = 1;
    EXPECT_EQ(museum_fish_plaque_message(ex), 0x2FA0);
    // An empty tank: the talk says so.
    museum_fish_plaque_list(ex, 4);
    EXPECT_EQ(ex->plaque_count, 0);
    // Static so that the lambda below can write to it without a capture.
    static int32_t first = -1;
    demo_talk_observer = [](const char* name, int32_t value) {
        if (std::string(name) == "demo_set_talk_message") first = value;
    };
    museum_fish_plaque_talk_start(&ex->actor, room.play());
    demo_talk_observer = nullptr;
    EXPECT_EQ(first, 0x2FA1);
    // The index was left at 1 above, so 0 shows that the talk begins again at the first entry.
    EXPECT_EQ(ex->plaque_next, 0);
}

TEST(MuseumFishExhibit, PlaqueReach) {
    FakeNeighbours fakes;
    MuseumRoom room;
    room.build();
    // Tank 0's plaque needs x below 280 and a facing less than 0x3000, or 67.5 degrees, away from
    // 0x8000. So 0x5001 and 0xAFFF count, while 0x5000 and 0xB000 do not. A tank of -1 means no
    // plaque is in reach.
    struct Case {
        float x, z;
        int16_t facing;
        int tank;
    } cases[] = {{260, 300, static_cast<int16_t>(0x8000), 0},  {279.9f, 319.9f, static_cast<int16_t>(0x5001), 0},
                 {280, 300, static_cast<int16_t>(0x8000), -1}, {260, 300, static_cast<int16_t>(0x5000), -1},
                 {260, 300, static_cast<int16_t>(0xAFFF), 0},  {260, 300, static_cast<int16_t>(0xB000), -1},
                 {500, 60, static_cast<int16_t>(0x8000), 4},   {460, 540, static_cast<int16_t>(0x8000), 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z << " " << c.facing);
        room.place_player(c.x, c.z, c.facing);
        int found = -1;
        for (int t = 0; t < kMuseumTanks; t++)
            if (museum_fish_plaque_in_reach(room.play(), t)) found = t;
        EXPECT_EQ(found, c.tank);
    }
}

} // namespace
