// The marks a villager's animations request: ended by their owner, refused twice per owner, and
// a run of animations whose changes kill the live-until-killed marks.
#include "support/game/effect_harness.h"

#include "effect/ef_mark_assets.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Makes marks for two owner ids and checks that kills, refusals and natural ends keep the two
// apart. The id given to make() stays in the instance's argument, and kill(), kill_by_owner() and
// the one-per-owner refusal all match on it. FakeVillager chains the types as animations would,
// killing its last mark before it makes the next, so fades of different lengths overlap on one
// shell. The last test leaves owners aside and compares the display list words that the marks
// draw.
constexpr uint16_t kVillager = 0xE001, kNeighbour = 0xE002;

TEST(EffectMarkOwners, KillByOwnerEndsOneVillagersMarksOnly) {
    FakeNeighbours fakes;
    EffectShell fx;
    // A mix on purpose: some of these types are freed at once by a kill and others pass through
    // the ending state, and both have to be gone one step later.
    const int types[] = {QUESTION_MARK, THOUGHT_BUBBLE, LAUGH, GLOOM_MARK, HEART_EMITTER, SLEEP_EMITTER};
    for (uint16_t owner : {kVillager, kNeighbour})
        for (int type : types) fx.make(type, {0.0f, 40.0f, 0.0f}, 1, 0, owner);
    fx.move();
    fx.service()->kill_by_owner(kVillager);
    for (int type : types) {
        const std::vector<effect_instance*> live = fx.live(type);
        // Kill timer -1 types go at once; the others end at their next sub-step.
        for (const effect_instance* e : live)
            if (e->argument == kVillager) EXPECT_EQ(e->state, kEffectEnding) << type;
    }
    // One step is enough because kill_by_owner() allows no fade. The thought bubble, which fades
    // over 7 frames after a plain kill(), is gone here too, and so is the question mark, which
    // kill() does not end.
    fx.move();
    for (int type : types) {
        const std::vector<effect_instance*> live = fx.live(type);
        ASSERT_EQ(live.size(), 1u) << type;
        EXPECT_EQ(live[0]->argument, kNeighbour) << type;
    }
}

TEST(EffectMarkOwners, SingleInstanceTypesRefuseASecondPerOwner) {
    FakeNeighbours fakes;
    const int single[] = {LAUGH,        SCHEME,        THOUGHT_BUBBLE, GLOOM_MARK,    JOY_GLOW,
                          HUFF_EMITTER, TEARS_EMITTER, SLEEP_EMITTER,  SWEAT_EMITTER, COLD_SWEAT,
                          SHIVER,       CROSS_MARK,    EATING,         FORTUNE};
    for (int type : single) {
        // A new shell for each type, so marks of the types before it can neither fill slots nor
        // cause the refusal.
        EffectShell fx;
        EXPECT_NE(fx.make(type, {}, 1, 0, kVillager), 0) << type;
        EXPECT_EQ(fx.make(type, {}, 1, 0, kVillager), 0) << type;
        // A second owner is still accepted, which shows the refusal depends on the owner and not
        // on the type alone.
        EXPECT_NE(fx.make(type, {}, 1, 0, kNeighbour), 0) << type;
    }
    // These types have no such limit, so one owner may hold several at the same time.
    const int many[] = {QUESTION_MARK, HEART_EMITTER, LOVE_HEART, SHOCK_MARK, HEARTBREAK, ANGER_MARK};
    for (int type : many) {
        EffectShell fx;
        EXPECT_NE(fx.make(type, {}, 1, 0, kVillager), 0) << type;
        EXPECT_NE(fx.make(type, {}, 1, 0, kVillager), 0) << type;
    }
}

// A villager that plays animations: each names a mark made at its effect frame with priority 1,
// the facing and the name id, and killed (type and name id) when the next animation starts.
class FakeVillager {
public:
    explicit FakeVillager(EffectShell& fx) : fx_(fx) {}
    void play(int type, int frames) {
        // The kill has to come before the make: the other way round, playing the same type twice
        // would kill the new mark along with the old.
        if (current_ >= 0) fx_.service()->kill(current_, kVillager);
        current_ = type;
        fx_.make(type, {100.0f, 40.0f, 100.0f}, 1, 0x3000, kVillager);
        fx_.move(frames);
    }

private:
    EffectShell& fx_;
    // -1 until the first animation, which therefore has nothing to kill.
    int current_ = -1;
};

TEST(EffectMarkOwners, AnimationChangesEndTheLiveUntilKilledMarksByTheirKillTimers) {
    FakeNeighbours fakes;
    EffectShell fx;
    FakeVillager villager(fx);
    villager.play(THOUGHT_BUBBLE, 200);
    ASSERT_NE(fx.first(THOUGHT_BUBBLE), nullptr) << "renewed while its animation plays";
    // Six of the bubble's 7 fading frames; the single move of the next animation is the seventh.
    villager.play(QUESTION_MARK, 6);
    ASSERT_NE(fx.first(THOUGHT_BUBBLE), nullptr) << "fading over 7 frames";
    EXPECT_EQ(fx.first(THOUGHT_BUBBLE)->state, kEffectEnding);
    villager.play(LAUGH, 1);
    EXPECT_EQ(fx.first(THOUGHT_BUBBLE), nullptr);
    ASSERT_NE(fx.first(QUESTION_MARK), nullptr) << "not ended by a kill: it runs out";
    // The question mark is now 6 + 1 + 100 = 107 frames old, well past its 72.
    villager.play(GLOOM_MARK, 100);
    EXPECT_EQ(fx.first(LAUGH), nullptr) << "freed at once";
    EXPECT_EQ(fx.first(QUESTION_MARK), nullptr) << "its 72 frames ran out";
    villager.play(JOY_GLOW, 300);
    EXPECT_EQ(fx.first(GLOOM_MARK), nullptr) << "its 10-frame fade ran out";
    EXPECT_NE(fx.first(JOY_SPARKS), nullptr);
    // 71 moves stop one frame short of the end of the glow's fade, and the single move below
    // finishes it.
    villager.play(SLEEP_EMITTER, 71);
    EXPECT_EQ(fx.first(JOY_SPARKS), nullptr) << "the chained emitter went with the glow";
    ASSERT_NE(fx.first(JOY_GLOW), nullptr) << "fading over 72 frames";
    fx.move();
    EXPECT_EQ(fx.first(JOY_GLOW), nullptr);
    // Killing the sleep emitter leaves its bubbles, since they are another type.
    villager.play(HEARTBREAK, 10);
    EXPECT_EQ(fx.first(SLEEP_EMITTER), nullptr);
    EXPECT_EQ(fx.live(SLEEP_BUBBLE).size(), 2u) << "its bubbles run on";
    // Brings the heartbreak to 10 + 130 = 140 frames. The scheme mark, at 54 frames, runs out
    // within the same moves.
    villager.play(SCHEME, 130);
    EXPECT_EQ(fx.first(HEARTBREAK), nullptr) << "128 frames";
    EXPECT_EQ(fx.first(SCHEME), nullptr);
    // Emitters hand their owner id on, so whatever is still live has to carry the villager's id,
    // even if it was made by another effect.
    for (const effect_instance* e : fx.live()) EXPECT_EQ(e->argument, kVillager);
}

TEST(EffectMarkOwners, DrawWordsOfTheMarksThroughTheWalker) {
    EffectShell fx;
    // Billboards read the facing through this pointer, so the matrix must stay alive for every
    // drawn() in the test.
    Q64Mtx facing{};
    fx.play()->billboard_fixed = &facing;
    fx.make(QUESTION_MARK, {}, 1);
    // Model matrix, primitive colour with the LOD byte, the list.
    std::vector<uint32_t> words;
    // Only the first words are compared, as the second ones can hold addresses that change from
    // run to run.
    for (const GfxCommand& c : fx.drawn().all) words.push_back(c.w0);
    EXPECT_EQ(words, (std::vector<uint32_t>{kGfxCallList, kGfxCallList, 0xDA380003u, 0xFA000080u, kGfxCallList}));
    // Ends the mark before the next is made, so that the next drawn() holds the words of one mark
    // only.
    for (effect_instance* e : fx.live()) effect_end(e);
    fx.make(SWEAT_DROP, {}, 1);
    words.clear();
    for (const GfxCommand& c : fx.drawn().all) words.push_back(c.w0);
    EXPECT_EQ(words, (std::vector<uint32_t>{kGfxCallList, kGfxCallList, 0xDA380003u, 0xDA380001u, 0xFA0000FFu,
                                            0xFB000000u, kGfxCallList}))
        << "billboard: matrix and facing";
    for (effect_instance* e : fx.live()) effect_end(e);
    fx.make(HUFF_STEAM, {}, 1);
    words.clear();
    // Kept in a variable because its last list is walked again further down.
    const EffectDrawWords d = fx.drawn();
    // The two 0xDB06 words expected below set segments: the low byte is four times the number, so
    // 0x20 is segment 8 and 0x24 segment 9. They have to come before the call of the model list
    // that uses them.
    for (const GfxCommand& c : d.all) words.push_back(c.w0);
    EXPECT_EQ(words, (std::vector<uint32_t>{kGfxCallList, kGfxCallList, 0xDA380003u, 0xDB060020u, 0xDB060024u,
                                            0xFA000000u, 0xFB000000u, kGfxCallList}));
    // The steam's list blends the textures of segments 8 and 9.
    int segment_images = 0;
    // 0xFD sets a texture image. ptr is 0 where the image is named by a segment address, unlike
    // the tear's texture below, which is matched by its pointer.
    for (const GfxCommand& m : walk_gfx(d.last_list()))
        if ((m.w0 >> 24) == 0xFD && m.ptr == 0) segment_images++;
    EXPECT_EQ(segment_images, 2);
    // A list with its own colours: the question mark's environment, the tear's both.
    bool blue = false;
    for (const GfxCommand& m : walk_gfx(effect_mark_models.question.list))
        blue = blue || (m.w0 == 0xFB000000u && m.w1 == 0x0000C8FFu);
    EXPECT_TRUE(blue);
    // Three separate flags, so the commands may stand in any order in the list.
    bool tear_prim = false, tear_env = false, tear_texture = false;
    for (const GfxCommand& m : walk_gfx(effect_mark_models.tear.list)) {
        tear_prim = tear_prim || (m.w0 == 0xFA000000u && m.w1 == 0x00FFFF9Bu);
        tear_env = tear_env || (m.w0 == 0xFB000000u && m.w1 == 0xFFFFFFFFu);
        tear_texture = tear_texture || ((m.w0 >> 24) == 0xFD && m.ptr == reinterpret_cast<uintptr_t>(&ef_namida01_0));
    }
    EXPECT_TRUE(tear_prim);
    EXPECT_TRUE(tear_env);
    EXPECT_TRUE(tear_texture);
    // The shade calls segment 9 for its scrolled tile.
    bool calls_segment9 = false;
    // Steps through the raw commands up to the end word, because the call into segment 9 is itself
    // what is looked for. 0x09000000 is the start of that segment.
    for (const GfxCommand* m = effect_mark_models.gloom_shade.list; m->w0 != kGfxEndList; m++)
        calls_segment9 = calls_segment9 || (m->w0 == kGfxCallList && m->w1 == 0x09000000u);
    EXPECT_TRUE(calls_segment9);
}

} // namespace
