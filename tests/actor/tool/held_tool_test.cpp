// Held tools made by the tool maker: each family's states, the grow-in over 20 frames, the
// umbrella's curves, sounds and first draw, the phone's scale curve, the flag's swing, the rod's
// float, the ball-toss textures, the design umbrellas' designs, tools whose holder is gone, and
// the player's queries of its umbrella.
#include "actor/tool/held_tool.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_player_neighbours.h"
#include "game/m_scene.h"
#include "game/original_design.h"
#include "game/play.h"
#include "game/player_records.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace orv::game_test;

// Stands in for the game around one tool: a player, a villager to hold things, the tool maker that
// puts tools into the service table, and a model table made of the rig's own arrays. Those arrays
// are mostly blank, since the tests compare their addresses and not what they draw. A test builds
// a tool with make(), runs it with move() and reads what it drew from draw().
struct HeldToolRig {
    FakeNeighbours fakes;
    PlayShell shell;
    std::vector<uint8_t> banks = std::vector<uint8_t>(64 * 1024);
    std::vector<uint8_t> arena = std::vector<uint8_t>(512 * 1024);
    Actor maker{};
    Actor villager{};
    HeldToolModels models{};
    GfxCommand lists[kToolIndices][1] = {};
    GfxCommand canopies[kUmbrellaTools][1] = {};
    GfxCommand rod_float[1] = {};
    // One byte for each pair of item and variant, used purely as a distinct address: the row is
    // the tool index minus 48 and the column the variant minus 1, so tool 49 with variant 3 is
    // ball_textures[1][2].
    uint8_t ball_textures[4][3] = {};

    explicit HeldToolRig(double frame_factor = 1.0) : shell(frame_factor) {
        // Cleared before the set-up below, so that make() can reach just a table installed for
        // this rig and not one left behind by an earlier rig.
        service_table_pointers().tool = nullptr;
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        install_held_tool_actors();
        SceneBankList& list = play()->bank_list;
        list.count = 3;
        list.current = banks.data();
        list.end = banks.data() + banks.size();
        shell.player()->part = kPartPlayer;
        villager.part = kPartVillagers;
        villager.flags = kActorInView; // in the game's view
        tool_maker_profile.construct(&maker, play());
        for (int i = 0; i < kToolIndices; ++i) models.model[i] = lists[i];
        for (int i = 0; i < kUmbrellaTools; ++i) models.canopy[i] = canopies[i];
        models.rod_float = rod_float;
        for (int t = 0; t < 4; ++t)
            for (int v = 0; v < 3; ++v) models.ball_texture[t][v] = &ball_textures[t][v];
        held_tool_set_models(&models);
    }
    // The installed models point into this rig's arrays, so they are withdrawn before those arrays
    // go. The maker is destroyed while the play state and the arena still exist, and the arena is
    // cleaned up last.
    ~HeldToolRig() {
        held_tool_set_models(nullptr);
        tool_maker_profile.destroy(&maker, play());
        game_arena_cleanup();
    }
    PlayState* play() { return shell.play(); }
    // Asks the maker through the service table, as game code would. The cast relies on the Actor
    // being the first thing in the tool, and a null result stays null. The requested state is
    // merely written here; it is taken up at the first move.
    HeldToolActor* make(int32_t index, int32_t state, Actor* holder) {
        Actor* a = service_table_pointers().tool->make_tool(index, state, holder, play(), -1, nullptr);
        return reinterpret_cast<HeldToolActor*>(a);
    }
    // Calls the tool's own move n times with no actor loop around it, so the holder does not move
    // in between. Do not call it again once a tool has asked for its deletion, because its move
    // pointer is null from then on.
    void move(HeldToolActor* t, int n = 1) {
        for (int i = 0; i < n; ++i) t->head.actor.move(&t->head.actor, play());
    }
    // Draws the tool with the holder's hand matrix written (when asked) and gives the commands it
    // appended to the opaque list.
    std::vector<GfxCommand> draw(HeldToolActor* t, bool hand = true) {
        if (hand) {
            Matrix4f m{};
            m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
            m.m[3][0] = 10.0f;
            m.m[3][1] = 20.0f;
            m.m[3][2] = 30.0f;
            held_tool_take_matrix(&t->head.actor, &m);
        }
        // The cursor is read before the draw, so the result holds just this draw's commands even
        // when a test draws several times. An empty result means nothing went into the opaque
        // list; commands in the translucent list, such as the flag's cloth, do not show up here.
        TwoEndArena* opaque = graph_list(play()->state.graph, kListOpaque);
        GfxCommand* from = gfx_list_cursor(opaque);
        t->head.actor.draw(&t->head.actor, play());
        return {from, gfx_list_cursor(opaque)};
    }
    // Gives the pointer of the last command with this first word, or null when there is none. The
    // last one matters for tools drawn in two parts: an umbrella's canopy is called after its
    // handle and the rod's float after the rod, so the second part is what comes back.
    static const void* target_of(const std::vector<GfxCommand>& cmds, uint32_t w0) {
        const void* last = nullptr;
        for (const GfxCommand& c : cmds)
            if (c.w0 == w0) last = reinterpret_cast<const void*>(c.ptr);
        return last;
    }
    // Counts over the whole life of the rig, as the log is not cleared. The comma closes the
    // number, so asking for 27 would not count 270.
    int sounds(int number) const {
        return static_cast<int>(fakes.log.starting("Vx_SourceSeStart(" + std::to_string(number) + ",").size());
    }
};

// The tools are made with a request for state 2, which is none of the construction states 0, 1 and
// 4. Finding 2 after one move therefore proves that the request was taken up and not that the tool
// happened to start there.
TEST(HeldTools, EachFamilyStartsInItsStateAndTakesTheHoldersFirstRequest) {
    struct Case {
        int32_t index;
        int16_t profile;
        int32_t ct_state;
    };
    // A construction state of -1 marks the families that have no state procedure and just draw:
    // the flag at 45 and the ball-toss items at 48 and 51. They leave the loop before any move is
    // tried.
    const Case cases[] = {
        {0, 47, 0},   {39, 47, 0},  {40, 20, 1},  {41, 87, 1},  {42, 94, 1},  {43, 136, 1}, {44, 138, 1}, {45, 139, -1},
        {46, 140, 1}, {47, 109, 1}, {48, 13, -1}, {51, 13, -1}, {52, 212, 4}, {53, 226, 4}, {60, 216, 4}, {67, 229, 4},
    };
    for (const Case& c : cases) {
        HeldToolRig rig;
        HeldToolActor* t = rig.make(c.index, 2, &rig.villager);
        ASSERT_NE(t, nullptr) << c.index;
        EXPECT_EQ(t->head.actor.profile_id, c.profile) << c.index;
        EXPECT_EQ(t->head.actor.part, kPartObjects);
        EXPECT_EQ(held_tool_ct_state(c.profile), c.ct_state) << c.index;
        if (c.ct_state < 0) {
            EXPECT_EQ(t->state_proc, nullptr) << c.index; // draw only
            continue;
        }
        EXPECT_EQ(t->state, c.ct_state) << c.index;
        rig.move(t);
        EXPECT_EQ(t->state, 2) << c.index; // the state the maker wrote takes effect at the first move
        // State 3 asks for the tool's own deletion.
        EXPECT_EQ(service_table_pointers().tool->set_tool_state(&rig.villager, &t->head.actor, 3), 1);
        // The deletion request is also carried out during a move, not when it is set. The null
        // move pointer is the sign that the actor has been given up.
        rig.move(t);
        EXPECT_EQ(t->head.actor.move, nullptr) << c.index;
    }
}

TEST(HeldTools, OnlyTheHolderMayChangeTheState) {
    HeldToolRig rig;
    HeldToolActor* t = rig.make(41, 4, &rig.villager);
    rig.move(t);
    // The player is not this tool's holder, so the request is refused with 0 and the tool's
    // request word stays at 4. The move that follows shows that no trace of it was left.
    EXPECT_EQ(service_table_pointers().tool->set_tool_state(rig.shell.player(), &t->head.actor, 2), 0);
    rig.move(t);
    EXPECT_EQ(t->state, 4);
    // A request that is not one of the five states is left alone.
    t->head.tool_state = 7;
    rig.move(t);
    EXPECT_EQ(t->state, 4);
}

// Length is counted in frames and not in moves. With a frame factor of 4 one move covers four
// frames, so the 20 frames take 20 / 4 = 5 moves. Checking one move before the end and then at the
// end pins the length from both sides.
TEST(HeldTools, TheGrowFamilyGrowsInOverTwentyFramesOrAtOnce) {
    struct Case {
        double factor;
        int frames_to_full;
    };
    for (const Case c : {Case{1.0, 20}, Case{4.0, 5}}) {
        HeldToolRig rig(c.factor);
        HeldToolActor* t = rig.make(46, 1, &rig.villager);
        rig.move(t, c.frames_to_full - 1);
        EXPECT_LT(t->head.actor.scale.x, 1.0f) << c.factor;
        EXPECT_EQ(t->head.actor.scale.y, t->head.actor.scale.x);
        rig.move(t);
        EXPECT_FLOAT_EQ(t->head.actor.scale.x, 1.0f) << c.factor;
        EXPECT_FLOAT_EQ(t->head.actor.scale.z, 1.0f);
        // Put away: shrinks back over the same number of frames.
        t->head.tool_state = 2;
        rig.move(t, c.frames_to_full);
        EXPECT_NEAR(t->head.actor.scale.x, 0.0f, 1e-5f) << c.factor;
    }
    HeldToolRig rig;
    // State 4 means already held, so the first move sets full size without any growth.
    HeldToolActor* held = rig.make(44, 4, &rig.villager);
    rig.move(held);
    EXPECT_EQ(held->head.actor.scale.x, 1.0f);
}

TEST(HeldTools, UmbrellaCurvesAtKeyAndMiddleFrames) {
    struct Case {
        int closing;
        float frame;
        Vec3f handle, canopy;
    };
    const Case cases[] = {
        {0, 0.0f, {0, 0, 0}, {3, 0.15f, 0.15f}},
        {0, 9.0f, {0.25f, 0.5f, 0.5f}, {3, 0.15f, 0.15f}},
        {0, 11.0f, {0.5f, 1, 1}, {3, 0.15f, 0.15f}},
        {0, 18.5f, {0.5f, 1, 1}, {3.0f - 2.0f * 3 / 7, 0.15f + 0.85f * 3 / 7, 0.15f + 0.85f * 3 / 7}},
        {0, 24.0f, {1, 1, 1}, {0.95f, 1, 1}},
        {0, 26.0f, {1, 1, 1}, {0.9f, 1, 1}},
        {1, 2.0f, {1, 1, 1}, {1.1f, 1, 1}},
        {1, 8.0f, {0.75f, 1, 1}, {2.1f, 0.575f, 0.575f}},
        {1, 18.5f, {0.5f - 0.5f * 3 / 7, 1.0f - 3.0f / 7, 1.0f - 3.0f / 7}, {3, 0.15f, 0.15f}},
        {1, 30.0f, {0, 0, 0}, {3, 0.15f, 0.15f}},
    };
    for (const Case& c : cases) {
        Vec3f handle, canopy;
        umbrella_curve_scales(c.closing, c.frame, &handle, &canopy);
        EXPECT_NEAR(handle.x, c.handle.x, 1e-5f) << c.closing << " " << c.frame;
        EXPECT_NEAR(handle.y, c.handle.y, 1e-5f) << c.closing << " " << c.frame;
        EXPECT_NEAR(handle.z, c.handle.z, 1e-5f) << c.closing << " " << c.frame;
        EXPECT_NEAR(canopy.x, c.canopy.x, 1e-5f) << c.closing << " " << c.frame;
        EXPECT_NEAR(canopy.y, c.canopy.y, 1e-5f) << c.closing << " " << c.frame;
    }
}

TEST(HeldTools, AnUmbrellaInStateZeroOpensAfterItsFirstDraw) {
    HeldToolRig rig;
    auto* u = reinterpret_cast<UmbrellaToolActor*>(rig.make(5, 0, &rig.villager));
    // Ten moves without a draw leave both the state and the frame at 0: an umbrella in state 0
    // waits to be seen, so its opening and its sound are not spent unseen.
    rig.move(&u->tool, 10);
    EXPECT_EQ(u->tool.state, 0);
    EXPECT_EQ(u->frame, 0.0f);
    EXPECT_EQ(rig.sounds(313), 0);
    // Not drawn while its holder was not drawn this frame.
    rig.villager.drawn = 0;
    EXPECT_TRUE(rig.draw(&u->tool).empty());
    EXPECT_EQ(u->tool.drawn_once, 0);
    // Drawn with a holder drawn only in a wider window's margins (outside the game's 4:3 view),
    // but not yet opened: a 4:3 window draws neither.
    rig.villager.drawn = 1;
    rig.villager.flags &= ~(kActorInView | kActorDrawAlways);
    rig.villager.in_wide_view = 1;
    EXPECT_FALSE(rig.draw(&u->tool).empty());
    EXPECT_EQ(u->tool.drawn_once, 0);
    // This move shows that the draw in the wide margins did not start the opening. It would start
    // here if drawn_once had been set.
    rig.move(&u->tool);
    EXPECT_EQ(u->tool.state, 0);
    rig.villager.flags |= kActorInView;
    const std::vector<GfxCommand> cmds = rig.draw(&u->tool);
    EXPECT_EQ(u->tool.drawn_once, 1);
    // The draw has used up the hand matrix and cleared its mark, and the matrix's translation (10,
    // 20, 30) has become the tool's world position.
    EXPECT_EQ(u->tool.matrix_written, 0);
    EXPECT_EQ(u->tool.head.actor.world.pos.x, 10.0f);
    EXPECT_EQ(u->tool.head.actor.world.pos.z, 30.0f);
    EXPECT_EQ(HeldToolRig::target_of(cmds, kGfxCallList), rig.canopies[5]);
    rig.move(&u->tool);
    EXPECT_EQ(u->tool.state, 1);
    // The tool raises its own request word together with its state. A request left at 0 would
    // differ from the state and ask for the waiting state again at the next move.
    EXPECT_EQ(u->tool.head.tool_state, 1);
    EXPECT_EQ(rig.sounds(313), 1);
    // Half a frame a move, open at 26 after 52 more moves; asking for the same state does nothing.
    rig.move(&u->tool, 51);
    // The move that changed the state did not advance the frame, so 51 moves of half a frame reach
    // 25.5. The open word stays 0 until frame 26 itself is reached.
    EXPECT_EQ(u->fully_open, 0);
    rig.move(&u->tool);
    EXPECT_EQ(u->frame, 26.0f);
    EXPECT_EQ(u->fully_open, 1);
    EXPECT_EQ(held_tool_busy(&u->tool.head.actor), 1);
    service_table_pointers().tool->set_tool_state(&rig.villager, &u->tool.head.actor, 1);
    rig.move(&u->tool);
    EXPECT_EQ(u->frame, 26.0f);
    EXPECT_EQ(rig.sounds(313), 1);
    // Closing: sound 270, from frame 0 along the closing curves up to 30.
    service_table_pointers().tool->set_tool_state(&rig.villager, &u->tool.head.actor, 2);
    rig.move(&u->tool);
    EXPECT_EQ(rig.sounds(270), 1);
    // Closing restarts at 0 instead of counting back from 26, and here the move that takes up the
    // request already advances by half a frame. From 0.5 it takes 59 more moves to reach 30, so
    // the 100 moves below also show that the frame stops there.
    EXPECT_EQ(u->frame, 0.5f);
    rig.move(&u->tool, 100);
    EXPECT_EQ(u->frame, 30.0f);
    EXPECT_EQ(u->handle_scale.x, 0.0f);
}

// State 4 jumps straight to the last opening frame. The canopy's x scale of 0.9 is the opening
// curve's value at frame 26, so an umbrella spawned open looks the same as one that has finished
// opening.
TEST(HeldTools, AnUmbrellaSpawnedOpenIsOpenAtOnceWithoutASound) {
    HeldToolRig rig;
    auto* u = reinterpret_cast<UmbrellaToolActor*>(rig.make(7, 4, &rig.villager));
    rig.move(&u->tool);
    EXPECT_EQ(u->tool.state, 4);
    EXPECT_EQ(u->frame, 26.0f);
    EXPECT_EQ(u->fully_open, 1);
    EXPECT_FLOAT_EQ(u->canopy_scale.x, 0.9f);
    EXPECT_EQ(rig.sounds(313), 0);
}

TEST(HeldTools, DesignUmbrellasShowThePlayersDesignOrTheTailors) {
    struct Case {
        int32_t index;
        bool player;
        int32_t design; // the player's design number, or the tailor's entry
    };
    // Indices 32 to 39 are the design umbrellas. In the player's hand the design is the index
    // minus 32, so 39 shows design 7. In a villager's hand it is one of the tailor's entries 4 to
    // 7, repeating every four: 33 gives 4 + 1 = 5, while 32 and 36 both give 4.
    const Case cases[] = {{33, true, 1}, {39, true, 7}, {33, false, 5}, {32, false, 4}, {36, false, 4}, {39, false, 7}};
    for (const Case& c : cases) {
        use_fresh_player(0);
        HeldToolRig rig;
        auto* own = reinterpret_cast<original_design*>(player_current() + kPrDesigns);
        auto* tailor = reinterpret_cast<original_design*>(common_data.save.designs[0]);
        // The sixteen designs get different palette numbers, 0 to 7 for the player and 8 to 15 for
        // the tailor, so a design taken from the wrong set or the wrong place can be told apart.
        for (int n = 0; n < 8; ++n) {
            own[n].palette = static_cast<uint8_t>(n);
            tailor[n].palette = static_cast<uint8_t>(8 + n);
        }
        const original_design* expected = c.player ? &own[c.design] : &tailor[c.design];
        Actor* holder = c.player ? rig.shell.player() : &rig.villager;
        // An umbrella is skipped when its holder was not drawn this frame, so without this the
        // list would be empty and there would be no segments to look at.
        holder->drawn = 1;
        HeldToolActor* u = rig.make(c.index, 4, holder);
        rig.move(u);
        const std::vector<GfxCommand> cmds = rig.draw(u);
        // The low byte of the first word is the segment number times 4: 0x24 is segment 9, which
        // carries the design's image, and 0x20 is segment 8, which carries its palette.
        EXPECT_EQ(HeldToolRig::target_of(cmds, 0xDB060024u), expected->image) << c.index << " " << c.player;
        EXPECT_EQ(HeldToolRig::target_of(cmds, 0xDB060020u), design_palette(expected->palette)) << c.index;
        EXPECT_EQ(HeldToolRig::target_of(cmds, kGfxCallList), rig.canopies[c.index]);
    }
    // A plain umbrella sets no design segments.
    HeldToolRig rig;
    rig.villager.drawn = 1;
    HeldToolActor* plain = rig.make(31, 4, &rig.villager);
    EXPECT_EQ(HeldToolRig::target_of(rig.draw(plain), 0xDB060024u), nullptr);
}

// Curve 0 stays at nothing until frame 10 and then grows evenly to full size at 20, so frame 18
// gives (18 - 10) / 10 = 0.8. Curve 1 keeps full size until frame 33 and shrinks evenly to nothing
// at 41, so frame 37 gives (41 - 37) / 8 = 0.5.
TEST(HeldTools, ThePhoneScalesInAndOutAlongItsCurves) {
    struct Case {
        int32_t curve;
        float frame, scale;
    };
    for (const Case c :
         {Case{0, 1, 0}, Case{0, 10, 0}, Case{0, 15, 0.5f}, Case{0, 18, 0.8f}, Case{0, 20, 1}, Case{0, 68, 1},
          Case{1, 1, 1}, Case{1, 33, 1}, Case{1, 37, 0.5f}, Case{1, 41, 0}, Case{1, 61, 0}})
        EXPECT_NEAR(phone_scale_at(c.curve, c.frame), c.scale, 1e-5f) << c.curve << " " << c.frame;
    // Taking out at half a frame a move: frame 15 after 28 moves of the row starting at 1.
    HeldToolRig rig;
    auto* phone = reinterpret_cast<PhoneToolActor*>(rig.make(40, 1, &rig.villager));
    rig.move(&phone->tool, 28);
    EXPECT_FLOAT_EQ(phone->anime.frame.current, 15.0f);
    EXPECT_FLOAT_EQ(phone->tool.head.actor.scale.x, 0.5f);
    // Held: the last frame at once, full size.
    phone->tool.head.tool_state = 4;
    rig.move(&phone->tool);
    EXPECT_EQ(phone->anime.frame.current, 68.0f);
    EXPECT_EQ(phone->tool.head.actor.scale.x, 1.0f);
}

TEST(HeldTools, TheFlagsSwingIsClampedAndNeverDamped) {
    FlagToolActor flag{};
    // The speed gains 480 a step towards the target and is held at 2500, which is why 2400 is
    // followed by 2500 and not 2880. The seven steps add up to an angle of 12200, still short of
    // 30000, so the direction does not change within this loop.
    const int16_t expected_speeds[] = {480, 960, 1440, 1920, 2400, 2500, 2500};
    for (int16_t speed : expected_speeds) {
        flag_swing_step(&flag, 30000);
        EXPECT_EQ(flag.swing_speed, speed);
    }
    // Past the target the speed turns back by 960 a step, the angle keeps swinging.
    flag.swing_angle = 100;
    flag.swing_speed = 2500;
    flag_swing_step(&flag, 0);
    EXPECT_EQ(flag.swing_speed, 1540);
    // The speed is changed first and the new speed is then added to the angle: 100 + 1540 = 1640.
    // Adding the old speed would have given 2600.
    EXPECT_EQ(flag.swing_angle, 1640);
    for (int i = 0; i < 40; ++i) {
        flag_swing_step(&flag, 0);
        EXPECT_GE(flag.swing_speed, -2500);
        EXPECT_LE(flag.swing_speed, 2500);
    }
    // With no damping the cloth keeps swinging about its target, so after 40 steps it must still
    // have a speed.
    EXPECT_NE(flag.swing_speed, 0);
}

TEST(HeldTools, TheFlagsFirstDrawOnlyStoresTheTip) {
    HeldToolRig rig;
    GfxVertex rest[kFlagVertices] = {};
    // Just these two resting lengths are set. Vertices 9 and 12 of the drawn cloth both take
    // theirs from rest vertex 9, and vertex 11 takes its from rest vertex 10, as the checks at the
    // end show, so the rest positions of 11 and 12 can stay 0.
    rest[9].x = 1000;
    rest[10].x = 500;
    rig.models.flag_vertices = rest;
    held_tool_set_models(&rig.models);
    auto* flag = reinterpret_cast<FlagToolActor*>(rig.make(45, 0, &rig.villager));
    const std::vector<GfxCommand> first = rig.draw(&flag->tool);
    // The tip is kept for the next draw to compare with. The first draw has no earlier tip, so it
    // has no movement to swing from and its target is 0.
    EXPECT_EQ(flag->tip_valid, 1);
    EXPECT_FLOAT_EQ(flag->tip.x, 10.0f);
    EXPECT_FLOAT_EQ(flag->tip.z, 30.0f + 48.1f);
    EXPECT_EQ(flag->swing_speed, 480); // target 0, not below an angle of 0
    // The pole at the hand in the opaque list, the cloth's vertices rotated by the angle.
    EXPECT_EQ(HeldToolRig::target_of(first, kGfxCallList), rig.lists[45]);
    const GfxCommand* cloth = nullptr;
    TwoEndArena* translucent = graph_list(rig.play()->state.graph, kListTranslucent);
    for (GfxCommand* c = reinterpret_cast<GfxCommand*>(translucent->base); c < gfx_list_cursor(translucent); ++c)
        if (c->w0 == 0xDB060028u) cloth = c;
    ASSERT_NE(cloth, nullptr);
    const auto* v = reinterpret_cast<const GfxVertex*>(cloth->ptr);
    // After one step from rest the angle equals the speed, 480 of the 65536 units in a full turn,
    // or about 2.6 degrees. The expected values are cut to whole numbers as the vertices are, so
    // 1000 * cos is about 998.9 and is stored as 998.
    const float c = angle_cos_f32(480), s = angle_sin_f32(480);
    EXPECT_EQ(v[9].x, static_cast<int16_t>(c * 1000));
    EXPECT_EQ(v[12].y, static_cast<int16_t>(s * 1000));
    EXPECT_EQ(v[11].x, static_cast<int16_t>(c * 500));
    EXPECT_EQ(rest[9].x, 1000); // the model's own vertices are left as they are
}

TEST(HeldTools, TheRodsFloatBobsBeforeItsHolderAndStaysWhenTheHolderIsGone) {
    HeldToolRig rig;
    ScriptedRandom random;
    rig.villager.world.pos = {100.0f, 50.0f, 200.0f};
    rig.villager.shape_angle.y = 0x4000; // facing +x
    auto* rod = reinterpret_cast<RodToolActor*>(rig.make(47, 1, &rig.villager));
    // Queued before the first move because that move takes a random number for the float's
    // starting phase; 0.5 gives 1280.
    random.queue({0.5f});
    rig.move(&rod->tool);
    EXPECT_EQ(rod->bob_phase, 256 * 5);
    // The float lies 100 ahead of the holder and 20 below it, so facing +x from (100, 50, 200) it
    // is at x = 200 and at a base height of 30. The bob adds sin(1280 units) * 1.5, about 0.18.
    EXPECT_NEAR(rod->float_pos.x, 200.0f, 1e-3f);
    EXPECT_NEAR(rod->float_pos.y, 30.0f + angle_sin_f32(256 * 5) * 1.5f, 1e-4f);
    EXPECT_NEAR(rod->float_pos.z, 200.0f, 1e-3f);
    const std::vector<GfxCommand> cmds = rig.draw(&rod->tool);
    EXPECT_EQ(HeldToolRig::target_of(cmds, kGfxCallList), rig.rod_float);
    // The holder is gone: the float stays where it was, the rod still draws at its position.
    rod->tool.head.actor.parent = nullptr;
    const Vec3f kept = rod->float_pos;
    rig.move(&rod->tool);
    EXPECT_EQ(rod->float_pos.x, kept.x);
    // The height is compared exactly, so the bobbing has to stop along with the following; a phase
    // that still ran on would change it.
    EXPECT_EQ(rod->float_pos.y, kept.y);
    EXPECT_FALSE(rig.draw(&rod->tool, false).empty());
}

TEST(HeldTools, BallTossItemsDrawTheirVariantsTexture) {
    struct Case {
        int32_t index, variant;
        bool drawn;
    };
    // Variants count from 1 to 3. The values 0 and 4 lie just outside and must draw nothing, since
    // they would index the texture row before its start or past its end.
    for (const Case c : {Case{48, 1, true}, Case{49, 3, true}, Case{50, 2, true}, Case{51, 3, true}, Case{50, 0, false},
                         Case{50, 4, false}}) {
        HeldToolRig rig;
        HeldToolActor* t = rig.make(c.index, 0, &rig.villager);
        t->variant = c.variant;
        const std::vector<GfxCommand> cmds = rig.draw(t);
        if (!c.drawn) {
            EXPECT_TRUE(cmds.empty()) << c.index << " " << c.variant;
            continue;
        }
        EXPECT_EQ(HeldToolRig::target_of(cmds, 0xDB060020u), &rig.ball_textures[c.index - 48][c.variant - 1])
            << c.index << " " << c.variant;
        EXPECT_EQ(HeldToolRig::target_of(cmds, kGfxCallList), rig.lists[c.index]);
        EXPECT_EQ(t->matrix_written, 0);
    }
    // Nothing without the hand matrix, and a basket without its holder draws nothing.
    HeldToolRig rig;
    HeldToolActor* basket = rig.make(50, 0, &rig.villager);
    basket->variant = 1;
    EXPECT_TRUE(rig.draw(basket, false).empty());
    // This time the hand matrix is supplied, so the missing holder is the reason for the empty
    // result and not a missing matrix as above.
    basket->head.actor.parent = nullptr;
    EXPECT_TRUE(rig.draw(basket).empty());
}

TEST(HeldTools, DecorationsDrawOnlyWithTheHandMatrixAndUmbrellasOnlyWithAHolder) {
    HeldToolRig rig;
    HeldToolActor* hat = rig.make(60, 4, &rig.villager);
    rig.move(hat);
    EXPECT_TRUE(rig.draw(hat, false).empty()); // the holder was hidden or culled
    EXPECT_EQ(HeldToolRig::target_of(rig.draw(hat), kGfxCallList), rig.lists[60]);
    HeldToolActor* umbrella = rig.make(3, 4, &rig.villager);
    rig.move(umbrella);
    umbrella->head.actor.parent = nullptr;
    EXPECT_TRUE(rig.draw(umbrella).empty());
}

// The player reaches its umbrella through the neighbour table's functions and not through the
// tool's fields. The busy query answers with the fully open word: 0 after the first move, and 1
// once 52 further moves of half a frame have brought the frame to 26.
TEST(HeldTools, ThePlayersQueriesReadItsUmbrellasStateAndOpenWord) {
    HeldToolRig rig;
    const PlayerNeighbours n = player_neighbours_program_table();
    auto* u = reinterpret_cast<UmbrellaToolActor*>(rig.make(2, 1, rig.shell.player()));
    rig.move(&u->tool);
    EXPECT_EQ(n.tool_actor_state(&u->tool.head.actor), 1);
    EXPECT_EQ(n.tool_actor_busy(&u->tool.head.actor), 0);
    rig.move(&u->tool, 52);
    EXPECT_EQ(n.tool_actor_busy(&u->tool.head.actor), 1);
    Matrix4f m{};
    m.m[3][1] = 7.0f;
    n.tool_take_matrix(&u->tool.head.actor, &m);
    EXPECT_EQ(u->tool.matrix_written, 1);
    EXPECT_EQ(u->tool.hand.m[3][1], 7.0f);
    // A tool that is no umbrella is never busy.
    HeldToolActor* fan = rig.make(41, 4, &rig.villager);
    EXPECT_EQ(n.tool_actor_busy(&fan->head.actor), 0);
}

} // namespace

namespace {
using namespace orv::game_test;

// The table is one flat row: the models by tool index, the 40 canopies, the rod's float and then
// the remaining entries. Two dashes stand for indices 0 and 1, the named list is index 2, and 65
// more dashes run to index 67 before the canopies begin. An added or removed field shifts what
// follows it, so these counts must be kept in step.
TEST(HeldTool, TheDataFilesModelsAreInstalledAndOnlyTheyGoWithTheFile) {
    // Tool index 2's model and the rod's float.
    const std::string body = data_list("umbrella_3", 0x730) + data_list("rod_float", 0x731) +
                             "table held_tool_file_models\n  - - @umbrella_3 " + data_repeat("-", 65 + 40) +
                             " @rod_float " + data_repeat("-", 1 + 1 + 1 + 1 + 2 + 12) + "\nend\n";
    {
        GameDataFile data(body);
        ASSERT_TRUE(data.applied()) << data.error();
        const HeldToolModels& m = held_tool_models();
        ASSERT_NE(m.model[2], nullptr);
        // The second word is the mark given to data_list, which shows that the entry points at the
        // list from the file and not merely at something.
        EXPECT_EQ(m.model[2]->w1, 0x730u);
        ASSERT_NE(m.rod_float, nullptr);
        EXPECT_EQ(m.rod_float->w1, 0x731u);
        EXPECT_EQ(m.model[1], nullptr);
    }
    EXPECT_EQ(held_tool_models().model[2], nullptr) << "the file's models go with it";
    EXPECT_EQ(held_tool_models().rod_float, nullptr);
    // Models installed after the file's stay.
    GfxCommand own[1] = {{kGfxEndList, 0, 0}};
    HeldToolModels mine{};
    mine.model[2] = own;
    {
        GameDataFile data(body);
        ASSERT_TRUE(data.applied()) << data.error();
        // Installed while the file is still applied. When the file goes at the end of this block
        // it must take away its own models and leave these in place.
        held_tool_set_models(&mine);
    }
    EXPECT_EQ(held_tool_models().model[2], own);
    // The list and the table installed here are locals of this test, so they are withdrawn before
    // it returns and later tests do not find pointers to them.
    held_tool_set_models(nullptr);
}

} // namespace
