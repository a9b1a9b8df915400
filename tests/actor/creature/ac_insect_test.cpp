// The insect manager: creation, the pool of nine, the nearest insect, culling and ending, fear,
// the fade, the net's radius, the pending ant and the disturbance of a frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "actor/creature/ac_insect.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_event.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "support/game/creature_rig.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

namespace {
using namespace orv::game_test;

// Creates an insect through the service table, as the game does. Mode 0 takes one of the eight
// ordinary records and mode 1 the single one for insects let go; the result is null when the
// chosen part of the pool is full. The extra value ends up in the actor's argument.
InsectRecord* make(CreatureRig& rig, int32_t kind, Vec3f at, int32_t mode = 0, int16_t extra = 0) {
    const InsectSpawnRecord spawn = {kind, at, extra, rig.play()};
    return service_table_pointers().insect->make_insect(&spawn, mode);
}

void no_proc(Actor*, PlayState*) {}
// The ants need a registered profile before they can be spawned. This one has empty procedures and
// the size of a plain actor, so an ant is only a position, a block and an entry in the actor
// lists.
const ActorProfile kAnt = {kAntProfile, kPartObjects, 0,       0,       0,      sizeof(Actor),
                           no_proc,     no_proc,      no_proc, no_proc, nullptr};

TEST(InsectManager, CreationSetsTheRecordAndTheShadowByKind) {
    CreatureRig rig;
    rig.play()->player_block_x = 1;
    rig.play()->player_block_z = 0;
    struct Case {
        int32_t kind;
        float shadow;
    } cases[] = {{0, 6.0f},  {2, 8.0f},  {12, 8.0f}, {13, 6.0f}, {35, 4.0f},
                 {36, 4.0f}, {38, 2.0f}, {39, 4.0f}, {40, 6.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        InsectRecord* r = make(rig, c.kind, {700.0f, 5.0f, 90.0f}, 0, 3);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->in_use, 1);
        EXPECT_EQ(r->kind, c.kind);
        EXPECT_EQ(r->insect_flags, kInsectKeepInBlock);
        EXPECT_EQ(r->life_timer, 216000.0f);
        EXPECT_EQ(r->alpha, 255);
        EXPECT_EQ(r->collision_radius, 12.0f);
        EXPECT_EQ(r->unit_x, -1);
        EXPECT_EQ(r->unit_z, -1);
        EXPECT_EQ(r->actor.argument, 3);
        EXPECT_EQ(r->actor.block_x, 1);
        EXPECT_EQ(r->actor.world.pos.x, 700.0f);
        EXPECT_EQ(r->actor.last_pos.z, 90.0f);
        EXPECT_EQ(r->actor.scale.y, 0.01f);
        EXPECT_EQ(r->actor.cull_width, 350.0f);
        EXPECT_EQ(r->actor.cull_down, 700.0f);
        EXPECT_EQ(r->actor.cull_forward, 1000.0f);
        EXPECT_EQ(r->actor.cull_up, 350.0f);
        EXPECT_EQ(r->actor.shadow_size_x, c.shadow);
        EXPECT_EQ(r->actor.shadow_size_z, c.shadow);
        EXPECT_FLOAT_EQ(r->actor.shadow_alpha_scale, 0.4f);
        EXPECT_EQ(r->actor.drawn, 1);
        // After creation the behaviour is still the starting procedure of the kind's module, found
        // in two steps: kind to module, then module to procedure.
        EXPECT_EQ(r->behaviour, insect_type_init_table[insect_kind_type_table[c.kind]]);
        // There are nine cases and eight ordinary records, so without the release the last
        // creation would return null.
        service_table_pointers().insect->release_insect(r, rig.play());
    }
    // The module of a kind: the firefly's, the spirit's and the mole cricket's.
    EXPECT_EQ(insect_kind_type_table[27], 4);
    EXPECT_EQ(insect_kind_type_table[40], 8);
    EXPECT_EQ(insect_kind_type_table[33], 12);
}

TEST(InsectManager, EightOrdinaryRecordsAndOneForInsectsLetGo) {
    CreatureRig rig;
    InsectRecord* pool[8];
    for (int i = 0; i < 8; ++i) {
        pool[i] = make(rig, 0, {0, 0, 0});
        // Records are handed out from the lowest free index upward, which lets the test name each
        // one.
        ASSERT_EQ(pool[i], &rig.insects->records[i]);
    }
    EXPECT_EQ(make(rig, 0, {0, 0, 0}), nullptr); // record 8 stays for the other mode
    const Vec3f at = {10, 0, 10};
    InsectRecord* let_go = service_table_pointers().insect->make_insect_at(rig.play(), 5, &at);
    ASSERT_EQ(let_go, &rig.insects->records[8]);
    EXPECT_EQ(let_go->actor.argument, 1);
    service_table_pointers().insect->release_insect(pool[3], rig.play());
    // Freeing an ordinary record does not help an insect let go: both ways of asking for record 8
    // still fail, and the next ordinary creation gets the freed record 3.
    EXPECT_EQ(service_table_pointers().insect->make_insect_at(rig.play(), 5, &at), nullptr);
    EXPECT_EQ(make(rig, 1, {0, 0, 0}, 1), nullptr);
    EXPECT_EQ(make(rig, 0, {0, 0, 0}), pool[3]);
}

TEST(InsectManager, NearestInsectCountsAntsFirstAndNeverTheFarEdge) {
    CreatureRig rig;
    m_actor_register_profile(kAntProfile, &kAnt);
    insect_service_table* t = service_table_pointers().insect;
    // 640^2 + 640^2 = 819200: exactly at the edge is not found.
    make(rig, 0, {640.0f, 0.0f, 640.0f});
    EXPECT_EQ(t->nearest_insect(0.0f, 0.0f, rig.play()), nullptr);
    // Both insects are exactly 300 from the origin, so the order of the search decides between
    // them.
    InsectRecord* a = make(rig, 0, {300.0f, 0.0f, 0.0f});
    InsectRecord* b = make(rig, 0, {0.0f, 0.0f, 300.0f});
    EXPECT_EQ(t->nearest_insect(0.0f, 0.0f, rig.play()), &a->actor); // a tie goes to the first
    Actor* ant = m_actor_spawn(&rig.play()->actors, rig.play(), kAntProfile, -300.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, -1, 0,
                               -1, 0, -1);
    ASSERT_NE(ant, nullptr);
    // The ant is at 300 too and was created last, yet it wins the tie because ants are looked at
    // before the pool.
    EXPECT_EQ(t->nearest_insect(0.0f, 0.0f, rig.play()), ant);
    // Coming first only helps in a tie. From (10, 290) the second insect is at a squared distance
    // of 200, far nearer than the ant, and is the one found.
    EXPECT_EQ(t->nearest_insect(10.0f, 290.0f, rig.play()), &b->actor);
    // Record 8 is not counted, nor is it a block's insect.
    const Vec3f at = {1.0f, 0.0f, 1.0f};
    // At (1, 1) this insect would be the nearest by far if record 8 took part in the search.
    t->make_insect_at(rig.play(), 0, &at);
    EXPECT_EQ(t->nearest_insect(0.0f, 0.0f, rig.play()), ant);
    EXPECT_EQ(t->insect_in_block(0, 0, rig.play()), 1);
    EXPECT_EQ(t->insect_in_block(1, 1, rig.play()), 0);
    // The ant alone is moved into block (1, 1), so the answer changing from 0 to 1 shows that ants
    // count as a block's insects.
    ant->block_x = 1;
    ant->block_z = 1;
    EXPECT_EQ(t->insect_in_block(1, 1, rig.play()), 1);
}

// The rows differ in one thing at a time. At 700 out of view the block decides, and in another
// block the distance does, with 500 staying and 700 ending. An insect let go, with an argument of
// 1, ends at 400 already.
TEST(InsectManager, CullingEndsByViewDistanceAndBlock) {
    CreatureRig rig;
    struct Case {
        const char* name;
        Vec3f at;
        int16_t extra;
        int8_t block_x;
        bool ends;
    } cases[] = {
        {"in view stays", {100, 0, 100}, 0, 0, false},
        {"let go, out of view within reach", {400, 0, 0}, 1, 0, true},
        {"out of view beyond 600 elsewhere", {700, 0, 0}, 0, 1, true},
        {"out of view beyond 600 in the player's block", {700, 0, 0}, 0, 0, false},
        {"out of view within 600 elsewhere", {500, 0, 0}, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InsectRecord* r = make(rig, 13, c.at, 0, c.extra);
        // The block is written by hand after creation so that it can differ from the player's
        // whatever the position is.
        r->actor.block_x = c.block_x;
        r->actor.flags |= kActorMoveAlways;
        rig.insect_frame();
        EXPECT_EQ(r->in_use == 0, c.ends);
        if (!c.ends) {
            // The value 351 only has to tell the row at 100 from those at 500 and 700; the width
            // given at creation is 350.
            EXPECT_EQ((r->actor.flags & kActorInView) != 0, c.at.x < 351.0f);
        }
        // Frees the record directly, so an insect that stayed does not take part in the next row.
        r->in_use = 0;
    }
}

TEST(InsectManager, AnEndedSpiritIsEndedOnceAndGivesTheEventOneNewPlace) {
    CreatureRig rig;
    ScriptedRandom random;
    // The hunt's runtime slot with its list emptied by earlier catches: x of five places, then z.
    event_slot_b_release(114, 55);
    uint8_t* places = event_slot_b_open(114, 55);
    ASSERT_NE(places, nullptr);
    // The value 255 marks a free place. The x values are bytes 0 to 4 and the z values bytes 5 to
    // 9, so place i is the pair i and 5 + i.
    std::memset(places, 255, 10);
    InsectRecord* r = make(rig, 40, {700, 0, 0});
    r->actor.block_x = 1;
    r->actor.flags |= kActorMoveAlways;
    r->insect_flags |= kInsectEnd;
    // The spirit's placing draws its facing and bob phase, the new place x = 1 + floor(5 r), z = 1 + floor(6 r).
    random.queue({0.0f, 0.0f, 0.5f, 0.0f});
    rig.insect_frame();
    EXPECT_EQ(r->in_use, 0);
    // The third queued number, 0.5, gives x = 1 + floor(2.5) = 3, and the fourth, 0, gives z = 1.
    // They go into the first free pair.
    EXPECT_EQ(places[0], 3);
    EXPECT_EQ(places[5], 1);
    // A second ending in the same frame would fill another pair, so the other four must still be
    // free.
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(places[i], 255);
        EXPECT_EQ(places[5 + i], 255);
    }
    event_slot_b_release(114, 55);
}

TEST(InsectManager, FearRisesByTheNearestMoverAndFalls) {
    CreatureRig rig;
    Actor villager{};
    rig.play()->actors.lists[kPartVillagers].head = &villager;
    // Each rise from zero equals half of the distance moved times the factor: 2 x 5 / 2 = 5, 2 x
    // 0.3 / 2 = 0.3 and 1 x 10 / 2 = 5. The row at 100 with a range of 100 shows that the edge
    // itself is already outside.
    struct Case {
        int32_t kind;
        float distance, moved, fear;
    } cases[] = {
        {0, 50.0f, 2.0f, 5.0f},   // range 120: step 3, factor 5: input 10
        {14, 130.0f, 2.0f, 0.3f}, // range 140: step 0, factor 0.3
        {4, 0.0f, 1.0f, 5.0f},    // range 130: step 4, factor 10
        {15, 20.0f, 2.0f, 5.0f},  // range 100: step 3
        {15, 100.0f, 2.0f, 9.5f}, // out of range: falls by half a frame
        {0, 50.0f, 0.001f, 9.5f}, // too slow to count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        InsectRecord* r = make(rig, c.kind, {0, 0, 0});
        // An expected 9.5 also marks the rows where fear falls: those start at 10, the others at
        // 0.
        r->fear = c.fear == 9.5f ? 10.0f : 0.0f;
        villager.world.pos = {c.distance, 0, 0};
        // Movement is the difference between this position and the last one, so the villager needs
        // no frame of its own to seem to walk.
        villager.last_pos = {c.distance - c.moved, 0, 0};
        // The player is put 5000 away so that the villager is the nearest mover.
        rig.shell.place_player(0, 0, 5000);
        insect_update_fear(r, rig.play());
        EXPECT_NEAR(r->fear, c.fear, 1e-5f);
        r->in_use = 0;
    }
    // The villager is a local that is destroyed before the rig, so the list must let go of it
    // first.
    rig.play()->actors.lists[kPartVillagers].head = nullptr;
}

// The fade goes in steps of 11. Frame 57 takes the first, frame 79 the 23rd, which makes 253 and
// leaves 2 of 255, and the 24th stops at the end value in frame 80. Kind 27 counts its glow fade
// upward where kind 13 counts alpha down, so the checks turn alpha into the amount already faded.
TEST(InsectManager, LeavingStaysOpaqueFor56FramesAndFadesOver24) {
    CreatureRig rig;
    for (int32_t kind : {13, 27}) {
        SCOPED_TRACE(kind);
        InsectRecord* r = make(rig, kind, {0, 0, 0});
        r->life_timer = 0.0f;
        r->fade_timer = 80.0f;
        r->glow_alpha = 200;
        for (int f = 1; f <= 80; ++f) {
            insect_fade(r);
            if (f == 56) {
                EXPECT_EQ(kind == 27 ? r->glow_fade : 255 - r->alpha, 0);
            }
            if (f == 57) {
                EXPECT_EQ(kind == 27 ? r->glow_fade : 255 - r->alpha, 11);
            }
            if (f == 79) {
                EXPECT_EQ(kind == 27 ? r->glow_fade : r->alpha, kind == 27 ? 253 : 2);
                // The end flag must wait for frame 80; set earlier, it would end the insect while
                // a little of it is still visible.
                EXPECT_EQ(r->insect_flags & kInsectEnd, 0);
            }
        }
        EXPECT_NE(r->insect_flags & kInsectEnd, 0);
        EXPECT_EQ(r->alpha, 0);
        if (kind == 27) {
            EXPECT_EQ(r->glow_alpha, 0);
            EXPECT_EQ(r->glow_fade, 255);
        }
        r->in_use = 0;
    }
}

TEST(InsectManager, NetRadiusByKindAndFacing) {
    CreatureRig rig;
    // The facing (not the shape's turn) against the direction to the player; the perching insect
    // only on a tree (stage 4, its first work word).
    struct Case {
        // For kinds 4 and 20 a quarter turn to either side is still inside: 0x4000 and -0x4000
        // give 24, while 0x4001 gives 0. Kind 0 gets its 24 even at 0x7000, and kind 28 off the
        // tree, in stages 5 and 6, gets 8 at any facing tested.
        int32_t kind, stage;
        int16_t facing_off;
        float radius;
    } cases[] = {
        {0, 0, 0x7000, 24},   {1, 0, 0, 24},      {4, 0, 0x4000, 24},  {4, 0, 0x4001, 0},
        {20, 0, -0x4000, 24}, {30, 0, 0x6000, 0}, {28, 4, 0x1000, 24}, {28, 4, 0x5000, 0},
        {28, 5, 0x1000, 8},   {28, 6, 0x5000, 8}, {13, 0, 0x7000, 8},  {40, 0, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        InsectRecord* r = make(rig, c.kind, {0, 0, 0});
        r->work.words[0] = c.stage;
        r->actor.angle_to_player = 0x1234;
        // The base angle 0x1234 is not zero, so some sums pass the sign change of a 16-bit angle;
        // 0x1234 + 0x7000 becomes negative. The facing must therefore be compared as a wrapped
        // difference.
        r->actor.world.angle.y = static_cast<int16_t>(0x1234 + c.facing_off);
        r->actor.shape_angle.y = static_cast<int16_t>(0x1234 + 0x8000); // a sitting insect's half turn
        EXPECT_EQ(insect_net_radius(r), c.radius);
        r->in_use = 0;
    }
}

TEST(InsectManager, AFailedAntSpawnIsTriedAgain) {
    CreatureRig rig;
    insect_service_table* t = service_table_pointers().insect;
    const InsectSpawnRecord spawn = {38, {120, 0, 80}, 0, rig.play()};
    EXPECT_EQ(t->request_ant(&spawn, 1, 0), t);
    // Taking the profile away makes the spawn fail in the next frame; the request has to stay
    // pending instead of being lost.
    m_actor_register_profile(kAntProfile, nullptr);
    rig.insect_frame(); // no ant profile: the spawn fails
    EXPECT_EQ(t->ant_pending, 1);
    m_actor_register_profile(kAntProfile, &kAnt);
    rig.insect_frame();
    EXPECT_EQ(t->ant_pending, 0);
    Actor* ant = rig.find_profile(kAntProfile);
    ASSERT_NE(ant, nullptr);
    EXPECT_EQ(ant->world.pos.x, 120.0f);
    // The block comes from the request and not from the position, since x 120 lies in block 0. The
    // argument is -1 although the spawn record carries 0.
    EXPECT_EQ(ant->block_x, 1);
    EXPECT_EQ(ant->argument, -1);
}

InsectProc saved_init;
// The starting procedure is a plain function pointer and cannot capture anything, so it reports
// through this variable. It starts at -2, which no frame here sets, so a procedure that did not
// run is noticed.
int32_t seen_kind = -2;
void record_disturbance(InsectRecord*, PlayState*) { seen_kind = service_table_pointers().insect->disturbance_kind; }

TEST(InsectManager, ADisturbanceIsSeenInTheNextFrameOnly) {
    CreatureRig rig;
    const int32_t module = insect_kind_type_table[36];
    saved_init = insect_type_init_table[module];
    // The table must be changed before the insect is made, because creation takes the behaviour
    // from it.
    insect_type_init_table[module] = &record_disturbance;
    InsectRecord* r = make(rig, 36, {0, 0, 0});
    r->actor.flags |= kActorMoveAlways;
    insect_service_table* t = service_table_pointers().insect;
    t->set_disturbance(3, 7, 8); // reported after this frame's manager move
    rig.insect_frame();
    EXPECT_EQ(seen_kind, 3);
    // By the end of the frame that showed it to the insects, the manager has put the disturbance
    // back to kind 0 and units -1, so the second frame sees nothing.
    EXPECT_EQ(t->disturbance_kind, 0);
    EXPECT_EQ(t->disturbance_unit_x, -1);
    EXPECT_EQ(t->disturbance_unit_z, -1);
    rig.insect_frame();
    EXPECT_EQ(seen_kind, 0);
    // The table is shared by all tests, so the module's own procedure has to be put back.
    insect_type_init_table[module] = saved_init;
}

} // namespace

namespace {
using namespace orv::game_test;

// A kind-13 insect in view at animation frame 1.5 (frames 2 and 3), drawn by the manager in a new
// frame; `drawn` takes the commands the draw wrote to the translucent list.
InsectRecord* draw_kind_13(CreatureRig& rig, std::vector<GfxCommand>& drawn) {
    const InsectSpawnRecord spawn = {13, {100, 0, 100}, 0, rig.play()};
    InsectRecord* r = service_table_pointers().insect->make_insect(&spawn, 0);
    r->actor.flags |= kActorInView;
    r->anime_frame = 1.5f;
    // The new frame must begin before the list's cursor is read, or the start would belong to the
    // previous frame's list.
    rig.shell.new_frame();
    TwoEndArena* list = graph_list(graph_context(), kListTranslucent);
    GfxCommand* start = gfx_list_cursor(list);
    insect_manager_draw(&rig.insects->actor, rig.play());
    // Copies everything between the two cursors, so the caller can look at the commands after the
    // list has been reused.
    drawn.assign(start, gfx_list_cursor(list));
    return r;
}

TEST(InsectManager, TheDrawCallsBothPartsOfAVisibleRecordAndClearsTheHeldFlag) {
    CreatureRig rig;
    // Only the addresses of these four lists matter: each call in the drawn commands is recognised
    // by the list it points to.
    GfxCommand frames[4][1] = {};
    for (int i = 0; i < 4; ++i) insect_model_table[13][i] = frames[i];
    std::vector<GfxCommand> drawn;
    InsectRecord* r = draw_kind_13(rig, drawn);
    std::vector<const void*> called; // the calls of the kind's model lists (the set-up list aside)
    for (const GfxCommand& c : drawn) {
        const auto* target = reinterpret_cast<const GfxCommand*>(c.ptr);
        if (c.w0 == kGfxCallList && target >= frames[0] && target <= frames[3]) called.push_back(target);
    }
    ASSERT_EQ(called.size(), 2u);
    EXPECT_EQ(called[0], frames[2]);
    EXPECT_EQ(called[1], frames[3]);
    // Held in the net: frame 0 at the held point, and the flag is cleared by the draw; not by a
    // draw only in a wider window's margins (outside the game's 4:3 view), which a 4:3 window
    // does not make.
    r->held = 1;
    mtxf_translate(&r->held_matrix, 5, 6, 7);
    r->actor.flags &= ~kActorInView;
    r->actor.in_wide_view = 1;
    // The cursor is noted before the draw because a moved cursor is the sign that something was
    // drawn in the margin.
    GfxCommand* margin = gfx_list_cursor(graph_list(graph_context(), kListTranslucent));
    insect_manager_draw(&rig.insects->actor, rig.play());
    EXPECT_NE(margin, gfx_list_cursor(graph_list(graph_context(), kListTranslucent))) << "drawn in the margin";
    EXPECT_EQ(r->held, 1);
    r->actor.flags |= kActorInView;
    insect_manager_draw(&rig.insects->actor, rig.play());
    EXPECT_EQ(r->held, 0);
    // The held matrix was moved to (5, 6, 7), so a height of 6 shows that the insect took its
    // position from the net.
    EXPECT_EQ(r->actor.world.pos.y, 6.0f);
    // The table would otherwise keep pointers into a local array after the test returns.
    for (int i = 0; i < 4; ++i) insect_model_table[13][i] = nullptr;
}

} // namespace

namespace {
using namespace orv::game_test;

TEST(InsectManager, TheFramesOfTheDataFileAreTheOnesDrawn) {
    CreatureRig rig;
    std::string body;
    // Each list carries its own marker, 0x100 plus its frame number, so frames 2 and 3 must show
    // up as 0x102 and 0x103.
    for (int i = 0; i < 4; ++i) body += data_list("frame" + std::to_string(i), 0x100 + i);
    // Kind 13 starts at entry 13 x 6 of the table.
    body += "table insect_model_table 78 4\n  @frame0 @frame1 @frame2 @frame3\nend\n";
    {
        GameDataFile data(body);
        ASSERT_TRUE(data.applied()) << data.error();
        std::vector<GfxCommand> drawn;
        draw_kind_13(rig, drawn);
        EXPECT_EQ(called_markers(drawn), (std::vector<uint32_t>{0x102, 0x103}));
    }
    // The data file object has gone out of scope by now, and its table entries must have gone with
    // it, or later draws would follow pointers into freed data.
    EXPECT_EQ(insect_model_table[13][2], nullptr) << "cleared with the file";
}

} // namespace
