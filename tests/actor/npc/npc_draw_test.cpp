// The villager draw over the recorded display lists: segment and palette commands, the draw-mode
// pairs, the translucent villager, clothing and face choices, hidden villagers and the joints.
#include "actor/npc/ac_npc.h"
#include "actor/npc/npc_clothing.h"
#include "actor/npc/npc_data.h"
#include "actor/npc/npc_procs.h"
#include "actor/tool/held_tool.h"
#include "console/os/port_globals.h"
#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/original_design.h"
#include "static/gamemath/matrix.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

std::string hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
    return text;
}

std::string ptr(const void* p) { return hex(reinterpret_cast<uintptr_t>(p)); }

// The draw's commands of one list, walked from where the draw began: segments 8-11 as
// "seg8:address", palettes "F08D:address", the mode pair "CE:value" and "D5:word", the
// translucent mode "E2:value", pipe syncs "E7" of the translucent list and calls of the fixed list
// "call:fixed".
struct Drawn {
    std::vector<std::string> opaque, translucent;
};

std::vector<std::string> walk_from(GraphList which, uint8_t* from, const GfxCommand* fixed) {
    TwoEndArena* list = graph_list(graph_context(), which);
    gfx_list_append(list, kGfxEndList, 0, nullptr);
    std::vector<std::string> out;
    for (const GfxCommand& c : walk_gfx(reinterpret_cast<const GfxCommand*>(from))) {
        const uint8_t op = opcode(c);
        const uint64_t address = c.ptr != 0 ? c.ptr : c.w1;
        if (op == 0xDB && (c.w0 & 0xFFFF) >= 0x20 && (c.w0 & 0xFFFF) <= 0x2C)
            out.push_back("seg" + std::to_string((c.w0 & 0xFFFF) / 4) + ":" + hex(address));
        else if (op == 0xF0)
            out.push_back(hex(c.w0 >> 16).substr(0, 4) + ":" + hex(address));
        else if (op == 0xCE)
            out.push_back("CE:" + std::to_string(c.w1));
        else if (op == 0xD5)
            out.push_back("D5:" + hex(c.w0));
        else if (op == 0xE2)
            out.push_back("E2:" + hex(c.w1));
        else if (op == 0xE7 && which == kListTranslucent)
            out.push_back("E7");
        else if (op == 0xDE && fixed != nullptr && c.ptr == reinterpret_cast<uintptr_t>(fixed))
            out.push_back("call:fixed");
    }
    return out;
}

Drawn draw(npc_actor* npc, VillagerWorld& world, const GfxCommand* fixed = nullptr) {
    world.new_frame();
    uint8_t* opaque = graph_list(graph_context(), kListOpaque)->head;
    uint8_t* translucent = graph_list(graph_context(), kListTranslucent)->head;
    npc_main_draw(npc_base(npc), world.play());
    Drawn d;
    d.opaque = walk_from(kListOpaque, opaque, fixed);
    d.translucent = walk_from(kListTranslucent, translucent, fixed);
    return d;
}

// A shown villager of id n in block (1, 1) wearing the item.
npc_actor* villager(VillagerWorld& world, int n, uint16_t clothing) { return world.shown(n % 15, n, 3, 3, clothing); }

TEST(NpcDraw, FaceBodyAndClothingAreBoundBetweenTheModePairs) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager(world, 5, 0x2402);
    ASSERT_EQ(npc->clothing_index, 1);
    npc->eye.texture = 2;
    npc->mouth.texture = 3;
    const Drawn d = draw(npc, world);
    const std::vector<std::string> expected = {
        "CE:127",
        "D5:d5020001",
        "seg8:" + ptr(world.textures[2 + 2]),
        "seg9:" + ptr(world.textures[10 + 3]),
        "seg11:" + ptr(world.textures[0]),
        "f08f:" + ptr(world.textures[1]),
        "seg10:" + ptr(npc_clothing_texture(1)),
        "f08e:" + ptr(npc_clothing_palette(1)),
        "CE:144",
        "D5:d5020000",
    };
    EXPECT_EQ(d.opaque, expected);
    EXPECT_TRUE(d.translucent.empty());
}

TEST(NpcDraw, NoClothingNoEyeTextureAndTheOwnDesign) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.characters[6].textures[2] = nullptr; // no eye texture 0
    npc_actor* bare = villager(world, 6, 0);
    EXPECT_EQ(bare->clothing_index, 0);
    bare->eye.texture = bare->mouth.texture = 0;
    const Drawn d = draw(bare, world);
    const std::vector<std::string> expected = {"CE:127",
                                               "D5:d5020001",
                                               "seg9:" + ptr(world.textures[10]),
                                               "seg11:" + ptr(world.textures[0]),
                                               "f08f:" + ptr(world.textures[1]),
                                               "CE:144",
                                               "D5:d5020000"};
    EXPECT_EQ(d.opaque, expected);

    // The own design binds the town design of its index with that design's palette.
    uint8_t* record = world.town.put(7, 7, 1, 1, 8, 5);
    set_u16(record + kVrClothing, 0xFE20);
    record[kVrClothingStyle] = 2;
    common_data.save.designs[2][16] = 5;
    Actor* v = world.make(0xE007, 7, 1, 1, 8, 8);
    world.frame();
    npc_actor* dressed = npc_of(v);
    dressed->requested_hidden = 0;
    world.frame();
    const Drawn own = draw(dressed, world);
    ASSERT_EQ(own.opaque.size(), 10u);
    EXPECT_EQ(own.opaque[6], "seg10:" + ptr(common_data.save.designs[2] + 32));
    EXPECT_EQ(own.opaque[7], "f08e:" + ptr(design_palette(5)));
}

TEST(NpcDraw, VillagerD075WearsTheExtraDesignOnItsFace) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    uint8_t* save = reinterpret_cast<uint8_t*>(&common_data.save);
    save[0x23F20 + 544] = 9;
    PlayState* p = world.play();
    Actor* v = m_actor_spawn(&p->actors, p, 113, 700, 0, 700, 0, 0, 0, 1, 1, -1, 0xD075, -1, 255, -1);
    ASSERT_NE(v->move, nullptr);
    world.frame();
    npc_of(v)->requested_hidden = 0;
    world.frame();
    const Drawn d = draw(npc_of(v), world);
    ASSERT_GE(d.opaque.size(), 4u);
    EXPECT_EQ(d.opaque[2], "seg8:" + ptr(save + 0x23F20 + 32));
    EXPECT_EQ(d.opaque[3], "f08d:" + ptr(design_palette(9)));
    EXPECT_EQ(d.opaque[4], "seg11:" + ptr(world.textures[0]));
}

TEST(NpcDraw, VillagerD06FDrawsIntoTheTranslucentList) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    static const GfxCommand fixed[] = {gfx_command(kGfxNoOp, 0, nullptr), gfx_command(kGfxEndList, 0, nullptr)};
    npc_model_data.translucent_setup = fixed;
    // Its own file keeps a flag byte at the end of its instance.
    ActorProfile own = npc_town_profile;
    own.id = 183;
    own.instance_size = sizeof(npc_actor) + 16;
    m_actor_register_profile(183, &own);
    world.start();
    PlayState* p = world.play();
    Actor* v = m_actor_spawn(&p->actors, p, 183, 700, 0, 700, 0, 0, 0, 1, 1, -1, 0xD06F, -1, 255, -1);
    ASSERT_NE(v, nullptr);
    world.frame();
    npc_actor* npc = npc_of(v);
    npc->requested_hidden = 0;
    world.frame();
    uint8_t& flag_byte = reinterpret_cast<uint8_t*>(v)[own.instance_size - 1];
    flag_byte = 0x80;
    const Drawn d = draw(npc, world, fixed);
    ASSERT_GE(d.translucent.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(d.translucent.begin(), d.translucent.begin() + 5),
              (std::vector<std::string>{"call:fixed", "E7", "E2:c8104a70", "CE:127", "D5:d5020001"}));
    EXPECT_EQ(d.translucent.back(), "D5:d5020000");
    EXPECT_TRUE(d.opaque.empty());
    // Without bit 7 the render mode stays.
    flag_byte = 0x7F;
    const Drawn plain = draw(npc, world, fixed);
    EXPECT_EQ(plain.translucent[1], "CE:127");
    world.delete_actors();
    m_actor_register_profile(183, nullptr);
}

TEST(NpcDraw, HiddenVillagersLeaveTheListsUntouched) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    npc_actor* npc = villager(world, 5, 0x2402);
    npc->requested_hidden = 1;
    world.frame();
    ASSERT_EQ(npc->hidden, 1);
    TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
    TwoEndArena* translucent = graph_list(graph_context(), kListTranslucent);
    uint8_t* heads[2] = {opaque->head, translucent->head};
    uint8_t* tails[2] = {opaque->tail, translucent->tail};
    npc_main_draw(npc_base(npc), world.play());
    EXPECT_EQ(opaque->head, heads[0]);
    EXPECT_EQ(translucent->head, heads[1]);
    EXPECT_EQ(opaque->tail, tails[0]);
    EXPECT_EQ(translucent->tail, tails[1]);
}

TEST(NpcDraw, TheJointsPlaceTheFeetAndShadowAndMakeTheAnimationsEffect) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.animations[60].effect_type = 88;
    world.animations[60].effect_frame = 5;
    npc_actor* npc = villager(world, 5, 0x2402);
    Actor* v = npc_base(npc);
    v->world.pos = {900, 0, 905};
    npc_set_animation(v, 60, 0);
    v->flags |= kActorInView; // drawn by the game's view
    npc->anime[0].frame.current = 4.75f;
    npc_anime_update(npc, world.play()); // passes frame 5
    fakes.log.clear();
    draw(npc, world);
    EXPECT_EQ(fakes.log.count("effect_make(88,0)"), 1);
    // Priority 1: a request of priority 0 would leave its slot free, so the mark would never show.
    EXPECT_EQ(world.effect_priorities, (std::vector<int32_t>{1}));
    npc_anime_update(npc, world.play());
    draw(npc, world);
    EXPECT_EQ(fakes.log.count("effect_make(88,0)"), 1);
    EXPECT_EQ(v->shadow_pos, &npc->shadow_position);
    for (const Vec3f& p : {npc->feet[0], npc->feet[1], npc->shadow_position}) {
        EXPECT_NEAR(p.x, v->world.pos.x, 0.01f);
        EXPECT_NEAR(p.z, v->world.pos.z, 0.01f);
    }
}

// The umbrella (joint 20) and the held tool (at its attach joint) draw at the matrix the villager
// gives them while it draws: the joint's, at the tool's own size (0.01 whatever the villager's scale).
TEST(NpcDraw, TheUmbrellaAndTheHeldToolTakeTheirJointsMatrices) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.joints[20].y = 2500;
    world.joints[9].x = 300;
    npc_actor* npc = villager(world, 5, 0x2402);
    Actor* v = npc_base(npc);
    v->world.pos = {800.0f, 20.0f, 640.0f};
    HeldToolActor umbrella{}, tool{};
    npc->umbrella_actor = &umbrella.head.actor;
    npc->held_tool_actor = &tool.head.actor;
    npc->held_tool_attach = 9;
    draw(npc, world);
    struct Case {
        const char* what;
        const HeldToolActor& tool;
        Vec3f at;
    } cases[] = {
        {"umbrella", umbrella, {800.0f, 20.0f + (v->shape_y_offset + 2500.0f) * v->scale.y, 640.0f}},
        {"held tool", tool, {800.0f + 300.0f * v->scale.x, 20.0f + v->shape_y_offset * v->scale.y, 640.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.tool.matrix_written, 1);
        EXPECT_NEAR(c.tool.hand.m[3][0], c.at.x, 0.01f);
        EXPECT_NEAR(c.tool.hand.m[3][1], c.at.y, 0.01f);
        EXPECT_NEAR(c.tool.hand.m[3][2], c.at.z, 0.01f);
        EXPECT_NEAR(c.tool.hand.m[0][0], 0.01f, 1e-6f);
    }
    npc->umbrella_actor = npc->held_tool_actor = nullptr;
}

// What looks at a villager (the talk camera that frames the player and the villager, another
// villager's head) looks at its eye, which the draw takes from the head joint (21) wherever the
// villager has walked since it was made; a joint before it leaves the eye alone.
TEST(NpcDraw, TheHeadJointGivesTheEyeWhereTheVillagerStandsNow) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.joints[21].y = 3000; // the head stands 3000 model units above the root
    world.joints[20].y = 1000;
    npc_actor* npc = villager(world, 5, 0x2402);
    Actor* v = npc_base(npc);
    const Vec3f made = v->eye.pos;
    v->world.pos = {made.x + 300.0f, 40.0f, made.z - 200.0f}; // walked away
    v->flags |= kActorInView;
    draw(npc, world);
    // The root stands at the position raised by the shape's offset, scaled by y scale in height.
    EXPECT_NEAR(v->eye.pos.x, v->world.pos.x, 0.01f);
    EXPECT_NEAR(v->eye.pos.z, v->world.pos.z, 0.01f);
    EXPECT_NEAR(v->eye.pos.y, 40.0f + (v->shape_y_offset + 3000.0f) * v->scale.y, 0.01f);
}

// On a 16:9 window the actor lists also draw a villager in the picture's margins, outside the
// game's 4:3 view, where a 4:3 window draws nothing: drawn as it stands, with its model, it makes
// no effect of its animation's effect list, whose timer stays, leaves its feet where they were and
// keeps its look target for later. In the game's view the same draw does all of that.
TEST(NpcDraw, AVillagerOnlyInAWideWindowsMarginIsDrawnAsItStands) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    const int16_t frames[] = {20};
    const NpcEffectList hum{40, 1, frames, 32};
    world.animations[60].effect_list = &hum;
    npc_actor* npc = villager(world, 5, 0x2402);
    Actor* v = npc_base(npc);
    npc_set_animation(v, 60, 0);
    hmts_render_size[0] = 854; // 16:9: the margins reach 1.335 where the game's view ends at 1
    hmts_render_size[1] = 480;
    for (const bool in_view : {false, true}) {
        SCOPED_TRACE(in_view ? "in the game's view" : "in the margin");
        npc->effect_timer = 19.5f;
        npc->feet[0] = npc->feet[1] = {1.0f, 2.0f, 3.0f};
        npc->look_priority = 0;
        const Vec3f look{40.0f, 0.0f, 40.0f};
        ASSERT_EQ(npc_set_target(v, 2, 1, nullptr, &look), 1);
        world.new_frame();
        PlayState* play = world.play();
        mtxf_identity(&play->view_projection[0]);
        play->player_block_x = v->block_x; // near the player: kept while out of the game's view
        play->player_block_z = v->block_z;
        v->world.pos = {v->cull_width + (in_view ? 0.5f : 1.2f), 0.0f, 0.0f};
        uint8_t* opaque = graph_list(graph_context(), kListOpaque)->head;
        fakes.log.clear();
        m_actor_draw_all(play, &play->actors);
        EXPECT_EQ((v->flags & kActorInView) != 0, in_view);
        EXPECT_EQ(v->drawn, 1);
        EXPECT_FALSE(walk_from(kListOpaque, opaque, nullptr).empty()) << "the villager's model";
        EXPECT_EQ(fakes.log.count("effect_make(32,0)"), in_view ? 1 : 0);
        EXPECT_FLOAT_EQ(npc->effect_timer, in_view ? 20.5f : 19.5f);
        EXPECT_EQ(npc->look_priority, in_view ? 0 : 1);
        if (in_view) {
            EXPECT_NEAR(npc->feet[0].x, v->world.pos.x, 0.01f);
        } else {
            EXPECT_EQ(npc->feet[0].x, 1.0f);
            EXPECT_EQ(npc->feet[1].z, 3.0f);
        }
    }
    hmts_render_size[0] = hmts_render_size[1] = 0;
}

} // namespace
