// The exhibit's fireflies: the glow's frames and blend, lights for at most four near the player,
// a refused light taken on a later step, none for a fading flier, a freed flier's light given
// back, and the fliers fading out at 4:00.
#include <gtest/gtest.h>

#include "actor/museum/museum_insect.h"
#include "actor/museum/museum_insect_kinds.h"
#include "game/m_environment.h"
#include "game/m_lib.h"
#include "support/game/museum_room.h"

#include <set>

namespace {
using namespace orv::game_test;

// Counts the records that hold a light: 27 is the perched firefly, the others are fliers. With
// slots given, the slot numbers are also gathered in a set, so a caller can compare its size with
// the count and notice two records sharing a slot.
int lights_held(const InsectExhibit* ex, std::set<int32_t>* slots = nullptr) {
    int n = 0;
    for (int i : {27, 40, 41, 42, 43, 44, 45}) {
        const ExhibitInsect& r = ex->current[i];
        if (r.light_slot == -1) continue;
        n++;
        if (slots != nullptr) slots->insert(r.light_slot);
    }
    return n;
}

// The perched firefly is not counted, since it has its own record, 27, outside this range.
int fliers_in_use(const InsectExhibit* ex) {
    int n = 0;
    for (int i = 0; i < kInsectFireflies; i++) n += (ex->current[kInsectFirstFirefly + i].flags & kInsectInUse) != 0;
    return n;
}

TEST(ExhibitFirefly, TheGlowWalksItsFramesAndTheRadiusItsWantedValue) {
    struct Case {
        // The counter n spends 30 steps on each pair of frames, up to 90 and then back down. The
        // blend is the first frame's strength: at 15 it is 255 - 127.5, cut to 127. On the way
        // back it rises, so 95 is 5 steps into its pair and gives 255 x 5 / 30 = 42.
        int16_t n, first, second, blend;
    } cases[] = {{0, 0, 1, 255}, {15, 0, 1, 127}, {45, 1, 2, 127}, {60, 2, 3, 255},
                 {95, 2, 3, 42}, {120, 1, 2, 0},  {179, 0, 1, 246}};
    for (const Case& c : cases) {
        ExhibitInsect r{};
        // A zeroed record would claim light slot 0, so the slot is set to none by hand.
        r.light_slot = -1;
        r.work[0] = c.n;
        firefly_glow(&r);
        EXPECT_EQ(r.work[1], c.first) << c.n;
        EXPECT_EQ(r.work[2], c.second) << c.n;
        EXPECT_EQ(r.work[3], c.blend) << c.n;
        EXPECT_EQ(r.work[0], c.n + 1);
    }
    // At 180 the counter starts again and the frames stay.
    ExhibitInsect r{};
    r.light_slot = -1;
    r.work[0] = 180;
    r.work[1] = 2, r.work[2] = 3, r.work[3] = 77;
    firefly_glow(&r);
    // The restart and the step happen in the same call, so the counter reads 1 and not 0.
    EXPECT_EQ(r.work[0], 1);
    EXPECT_EQ(r.work[3], 77);
    // The radius: 3 a step up to the wanted value, down to 0.
    struct Radius {
        // The last step is cut short at the target: 148 goes to 150 and not 151, and 2 goes to 0
        // and not -1.
        int16_t now, wanted, next;
    } radii[] = {{0, 150, 3}, {148, 150, 150}, {150, 150, 150}, {2, 0, 0}, {90, 0, 87}};
    for (const Radius& c : radii) {
        r.work[5] = c.now;
        r.work[6] = c.wanted;
        firefly_glow(&r);
        EXPECT_EQ(r.work[5], c.next);
    }
}

TEST(ExhibitFirefly, EveryRecordStartsWithoutALight) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(27, 1);
    InsectExhibit* ex = room.build_insects(21 * kHour);
    EXPECT_EQ(lights_held(ex), 0);
    EXPECT_EQ(ex->current[27].pos.x, 258.0f);
    EXPECT_EQ(ex->current[27].rot.z, -4551);
    // Away from the player no firefly takes a light, however long.
    room.place_player(500, 580);
    for (int s = 0; s < 3000; s++) room.insect_frame();
    EXPECT_EQ(lights_held(ex), 0);
    // Without fliers the missing lights would prove nothing, so some must have appeared.
    EXPECT_GT(fliers_in_use(ex), 0);
}

TEST(ExhibitFirefly, NearThePlayerAtMostFourAreLitAndARefusalIsTriedAgain) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(27, 1);
    InsectExhibit* ex = room.build_insects(21 * kHour);
    room.place_player(280, 240);
    // Raises the player to the height that these tests give to fireflies.
    room.player()->actor.world.pos.y = 100;
    int most = 0;
    for (int s = 0; s < 6000; s++) {
        room.insect_frame();
        std::set<int32_t> slots;
        const int n = lights_held(ex, &slots);
        ASSERT_LE(n, 4);
        // Two records sharing a slot would give back each other's light, so the slots held must
        // all differ.
        ASSERT_EQ(static_cast<int>(slots.size()), n);
        most = std::max(most, n);
    }
    // The upper limit alone would also pass with no light at all; this shows that four are really
    // reached.
    EXPECT_EQ(most, 4);
    room.destroy_insects();
    // Every light is back: four can be added again.
    const Vec3f at{0, 0, 0};
    // A new light takes the lowest free slot, so the answers 0 to 3 prove that destruction gave
    // all of them back. These four now stay taken for the next part.
    for (int k = 0; k < 4; k++) EXPECT_EQ(env_light_add(room.play(), &at, 0, 0, 0, 0), k);
    // All four taken by others: the perched firefly gets none, and one as soon as a slot is free.
    ex = room.build_insects(21 * kHour);
    ExhibitInsect& r = ex->current[27];
    r.pos = {280, 100, 240};
    firefly_light(&r, room.play());
    // A refusal leaves the record at -1, and that is what lets the next call ask again.
    EXPECT_EQ(r.light_slot, -1);
    env_light_remove(2, room.play());
    firefly_light(&r, room.play());
    // Slot 2 is the one just freed, so the retry must get exactly that number. The three other
    // slots still belong to the test, which returns them itself.
    EXPECT_EQ(r.light_slot, 2);
    for (int k : {0, 1, 3}) env_light_remove(k, room.play());
}

TEST(ExhibitFirefly, AFadingFlierTakesNoLightAndAFreedOneGivesItsBack) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(27, 1);
    InsectExhibit* ex = room.build_insects(21 * kHour);
    room.place_player(280, 240);
    room.player()->actor.world.pos.y = 100;
    ExhibitInsect& f = ex->current[kInsectFirstFirefly];
    // The flier is built by hand at the player's own position, so distance cannot be the reason
    // for the missing light.
    f = {};
    f.flags = kInsectInUse | kInsectFading;
    f.kind = 27;
    f.work[4] = 1; // flier slot 1
    f.light_slot = -1;
    f.pos = {280, 100, 240};
    f.frame = 1.0f;
    firefly_light(&f, room.play());
    EXPECT_EQ(f.light_slot, -1);
    // The wanted radius is set to 150 all the same; fading withholds the slot, not the radius.
    EXPECT_EQ(f.work[6], 150);
    // Lit, then freed at the end of its fade: the light goes back with it.
    f.flags = kInsectInUse;
    firefly_light(&f, room.play());
    ASSERT_NE(f.light_slot, -1);
    f.flags |= kInsectFading;
    // So close to the end of the fade that a single call of firefly_fly finishes it and frees the
    // record.
    f.frame = 0.02f;
    firefly_fly(&f, room.play());
    EXPECT_EQ(f.flags, 0);
    EXPECT_EQ(f.light_slot, -1);
    const Vec3f at{0, 0, 0};
    // Clearing the slot number in the record would not be enough. Getting 0 to 3 again shows that
    // the light itself was removed from the environment.
    for (int k = 0; k < 4; k++) EXPECT_EQ(env_light_add(room.play(), &at, 0, 0, 0, 0), k);
    for (int k = 0; k < 4; k++) env_light_remove(k, room.play());
}

TEST(ExhibitFirefly, AtFourTheFliersFadeOutAndNoneComesBack) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(27, 1);
    InsectExhibit* ex = room.build_insects(21 * kHour);
    room.place_player(280, 240);
    room.player()->actor.world.pos.y = 100;
    for (int s = 0; s < 3000; s++) room.insect_frame();
    ASSERT_GT(fliers_in_use(ex), 0);
    MuseumRoom::set_time(4 * kHour + 300);
    int before = fliers_in_use(ex);
    // The loop ends as soon as the last flier is gone; the step limit keeps a flier that never
    // fades from hanging the test.
    for (int s = 0; s < 20000 && fliers_in_use(ex) > 0; s++) {
        room.insect_frame();
        const int now = fliers_in_use(ex);
        ASSERT_LE(now, before); // none is spawned
        // At most one flier may go per step, so a sudden clearing of all of them would fail here.
        ASSERT_GE(now, before - 1);
        before = now;
    }
    EXPECT_EQ(fliers_in_use(ex), 0);
    for (int s = 0; s < 100; s++) room.insect_frame();
    EXPECT_EQ(fliers_in_use(ex), 0);
    EXPECT_EQ(lights_held(ex), 0);
    // The perched firefly keeps its record but its strength is down to 0.
    EXPECT_EQ(ex->current[27].frame, 0.0f);
}

TEST(ExhibitFirefly, TheDrawBlendsTwoGlowFramesByTheStrength) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(27, 1);
    InsectExhibit* ex = room.build_insects(21 * kHour);
    // A copy, so that the changes below do not reach the exhibit's own record.
    ExhibitInsect r = ex->current[27];
    r.frame = 0.5f;
    r.work[1] = 1, r.work[2] = 2, r.work[3] = 200;
    room.shell.new_frame();
    TwoEndArena* list = graph_list(room.play()->state.graph, kListTranslucent);
    GfxCommand* start = gfx_list_cursor(list);
    firefly_draw(&r, room.play());
    std::vector<uint32_t> colours;
    std::vector<const void*> frames;
    for (GfxCommand* c = start; c < gfx_list_cursor(list); c++) {
        if (c->w0 == 0xFB000000u) colours.push_back(c->w1);
        if (c->w0 == kGfxCallList) frames.push_back(reinterpret_cast<const void*>(c->ptr));
    }
    ASSERT_GE(colours.size(), 2u);
    // The lowest byte is the strength. The part taken off is what gets truncated, so the second
    // frame's 55 loses 27 and keeps 28, where truncating the product would have given 27.
    EXPECT_EQ(colours[colours.size() - 2], 0x00FF9B00u | 100u); // 200 - trunc(200 x 0.5)
    EXPECT_EQ(colours.back(), 0x00FF9B00u | 28u);               // 55 - trunc(55 x 0.5)
    // The second frame is drawn last, so the final list called must be the one that work[2] names.
    EXPECT_EQ(frames.back(), room.insect_frame_lists[27][2]);
    // Below 0.008 nothing is drawn.
    r.frame = 0.005f;
    start = gfx_list_cursor(list);
    firefly_draw(&r, room.play());
    int glow = 0;
    for (GfxCommand* c = start; c < gfx_list_cursor(list); c++) glow += c->w0 == 0xFB000000u;
    EXPECT_EQ(glow, 0);
}

} // namespace
