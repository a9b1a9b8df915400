// The landmark pair: the places by the landmark on either side, giving up a work cycle, the count
// of the work and of the finishing motions on the second tool with the effect of each motion,
// the ball and the basket the made ball-toss tools show by them, the basket drawn beside the
// visitor's other hand, the resumption after a talk during work, the shared busy bits and the
// lines by talk index.
#include "actor/control/ac_tool_maker.h"
#include "actor/npc/npc_event_file.h"
#include "actor/special/ac_landmark_pair.h"
#include "actor/special/special_think.h"
#include "actor/tool/held_tool.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_actor.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "support/game/effect_harness.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

namespace {

using namespace orv::game_test;

constexpr uint16_t kLeftId = kLandmarkPairId; // name bit 1 clear
constexpr uint16_t kRightId = 0xD056;         // name bit 1 set

// random_float01 answers from the queue (0.5 once it is empty).
std::deque<float> g_r;
float scripted_r() {
    if (g_r.empty()) return 0.5f;
    const float v = g_r.front();
    g_r.pop_front();
    return v;
}

// A tool table that hands out one tool actor per call and keeps every state written to each.
struct ToolRecorder {
    static inline ToolRecorder* active = nullptr;
    std::deque<HeldToolActor> tools; // drawn into as held tools
    std::map<Actor*, std::vector<int32_t>> states;
    std::vector<int32_t> made;
    tool_service_table table{};
    tool_service_table* saved = nullptr;
    ToolRecorder() {
        active = this;
        table.make_tool = [](int32_t tool, int32_t, Actor*, PlayState*, int32_t, int32_t*) -> Actor* {
            active->made.push_back(tool);
            return &active->tools.emplace_back().head.actor;
        };
        table.set_tool_state = [](Actor*, Actor* tool, int32_t state) -> int32_t {
            std::vector<int32_t>& s = active->states[tool];
            if (s.empty() || s.back() != state) s.push_back(state);
            return 1;
        };
        saved = service_table_pointers().tool;
        service_table_pointers().tool = &table;
    }
    ~ToolRecorder() {
        service_table_pointers().tool = saved;
        active = nullptr;
    }
};

struct Pair {
    ShopFloorRig rig;
    ToolRecorder tools;
    Pair() {
        install_landmark_pair();
        landmark_pair_busy() = 0;
        random_set_source(&scripted_r);
        g_r.clear();
    }
    ~Pair() {
        rig.world.delete_actors(); // while the recorded tools still live
        random_set_source(nullptr);
        std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
    }
    PlayState* play() { return rig.world.play(); }
    landmark_pair* spawn(uint16_t name_id, int frames = 2) {
        PlayState* p = play();
        Actor* a =
            m_actor_spawn(&p->actors, p, kLandmarkPairProfile, 300, 0, 300, 0, 0, 0, 1, 1, -1, name_id, -1, 255, -1);
        rig.world.frames(frames);
        return a != nullptr ? landmark_pair_of(a) : nullptr;
    }
    // The landmark's marker in block (1, 1) at unit (3, 5): its front is (780, 860).
    void landmark() {
        field_town_kind_flags[1 + 7 * 1] |= 4;
        rig.world.field.item(16 + 3, 16 + 5, 0x5825);
    }
    // A think-step frame with the framework's action ended.
    void think(landmark_pair* v) {
        v->npc.action_state = 255;
        landmark_pair_think(v, play());
    }
    static FrameControl* frame(landmark_pair* v) { return &v->npc.anime[0].frame; }
    // The first skeleton stepping from `from` to `to` of a 1-40 one-shot animation.
    static void animate(landmark_pair* v, float from, float to) {
        FrameControl* fc = frame(v);
        fc->start = 1.0f;
        fc->end = 40.0f;
        fc->speed = 0.5f;
        fc->mode = 0;
        fc->previous = from;
        fc->current = to;
    }
    Actor* second_tool(landmark_pair* v) { return v->second_tool; }
};

TEST(LandmarkPair, StandsBesideTheLandmarkOnItsSide) {
    struct Case {
        uint16_t id;
        int16_t x, z;
    };
    // Front (780, 860): bit 1 clear stands at x - 160, bit 1 set at x + 200; both at z + 40.
    const Case cases[] = {{kLeftId, 620, 900}, {kRightId, 980, 900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Pair t;
        t.landmark();
        landmark_pair* v = t.spawn(c.id);
        ASSERT_NE(v, nullptr);
        landmark_pair_set_row(v, t.play(), 0);
        t.think(v);
        EXPECT_EQ(v->row, 2);
        EXPECT_EQ(v->place_x, c.x);
        EXPECT_EQ(v->place_z, c.z);
        EXPECT_EQ(v->npc.animation, 50);
        EXPECT_EQ(v->wait, 124);
    }
}

TEST(LandmarkPair, WithoutAMarkerStaysStanding) {
    Pair t;
    landmark_pair* v = t.spawn(kLeftId, 5);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->row, 0);
    t.think(v);
    EXPECT_EQ(v->row, 0);
    EXPECT_EQ(v->place_x, 0);
    EXPECT_EQ(v->npc.request_kind, 0);
}

TEST(LandmarkPair, StartsAWorkCycleOrGivesUp) {
    struct Case {
        uint8_t busy;
        float r;
        int32_t row;
        uint8_t busy_after;
    };
    // The left visitor's own bit is bit 0.
    const Case cases[] = {
        {1, 0.1f, 1, 1}, // its own bit set: gives up
        {2, 0.1f, 5, 3}, // the other's bit does not stop it
        {0, 0.8f, 1, 0}, // r of 0.8 or more: gives up
        {0, 0.79f, 5, 1},
    };
    Pair t;
    landmark_pair* v = t.spawn(kLeftId);
    ASSERT_NE(v, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        landmark_pair_busy() = c.busy;
        g_r = {c.r};
        landmark_pair_set_row(v, t.play(), 5);
        EXPECT_EQ(v->row, c.row);
        EXPECT_EQ(landmark_pair_busy(), c.busy_after);
        EXPECT_EQ(v->wait, 10);
        EXPECT_EQ(v->npc.request_kind, 0);
    }
    // The right visitor's own bit is bit 1.
    EXPECT_EQ(landmark_pair_busy_bit(kRightId), 2);
}

TEST(LandmarkPair, WorkCountsThreeAndTheFinishingMotionsCountDownWithAnEffectEach) {
    Pair t;
    landmark_pair* v = t.spawn(kRightId);
    ASSERT_NE(v, nullptr);
    v->place_x = 980;
    v->place_z = 900;
    ASSERT_NE(v->npc.held_tool_actor, nullptr);
    ASSERT_NE(t.second_tool(v), nullptr);
    // Name bit 1 set: tools 49 and 51.
    EXPECT_EQ(t.tools.made, (std::vector<int32_t>{49, 51}));
    Actor* first = v->npc.held_tool_actor;
    Actor* second = t.second_tool(v);
    t.tools.states.clear();

    landmark_pair_set_row(v, t.play(), 6);
    EXPECT_EQ(v->npc.animation, 113);
    v->npc.action_kind = 0;
    // The count rises as the work passes frames 15, 27 and 39, and not between them.
    const float steps[][2] = {{10, 14}, {14, 15}, {15, 20}, {26, 27.5f}, {30, 38}, {38.5f, 39}};
    const uint8_t counts[] = {0, 1, 1, 2, 2, 3};
    for (size_t i = 0; i < std::size(counts); i++) {
        SCOPED_TRACE(i);
        Pair::animate(v, steps[i][0], steps[i][1]);
        t.think(v);
        landmark_pair_tools(v, t.play());
        EXPECT_EQ(v->count, counts[i]);
    }
    EXPECT_EQ(v->row, 8);
    // Row 8 turns to the place and waits for the work's end.
    Pair::animate(v, 30.0f, 31.0f);
    t.think(v);
    EXPECT_EQ(v->row, 8);
    Pair::animate(v, 39.5f, 40.0f);
    t.think(v);
    ASSERT_EQ(v->row, 9);

    const size_t effects_before = t.rig.fakes.log.starting("effect_make(91,").size();
    for (int motion = 0; motion < 3; motion++) {
        SCOPED_TRACE(motion);
        EXPECT_EQ(v->npc.animation, 114);
        EXPECT_EQ(v->effect_pending, 1);
        landmark_pair_tools(v, t.play());
        Pair::animate(v, 10.0f, 14.0f);
        t.think(v);
        EXPECT_EQ(v->effect_pending, 1);
        Pair::animate(v, 14.0f, 15.5f);
        t.think(v);
        EXPECT_EQ(v->effect_pending, 0);
        landmark_pair_tools(v, t.play());
        Pair::animate(v, 39.5f, 40.0f);
        t.think(v);
    }
    EXPECT_EQ(v->row, 10);
    landmark_pair_tools(v, t.play());
    // The second tool shows 3 after the work, then 2, 1, 0; the first shows the pending effect.
    EXPECT_EQ(t.tools.states[second], (std::vector<int32_t>{0, 1, 2, 3, 2, 1, 0}));
    EXPECT_EQ(t.tools.states[first], (std::vector<int32_t>{0, 1, 0, 1, 0, 1, 0}));
    // One effect per motion, with the name bit as its second value.
    EXPECT_EQ(t.rig.fakes.log.starting("effect_make(91,1)").size() - effects_before, 3u);
}

// A finishing motion's ball through the real effect controller: made at priority 1 with the
// visitor's name id, its name bit and the angle 0x3000 + 3000 r (r = 0.5), it holds a slot,
// flies and draws.
TEST(LandmarkPair, TheFinishingMotionsBallTakesItsSlotFliesAndDraws) {
    Pair t;
    landmark_pair* v = t.spawn(kRightId);
    ASSERT_NE(v, nullptr);
    EffectController fx(t.play());
    landmark_pair_set_row(v, t.play(), 9);
    ASSERT_EQ(v->effect_pending, 1);
    Pair::animate(v, 14.0f, 15.5f);
    t.think(v);
    effect_instance* ball = fx.first(91);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(EffectController::slot_priority(ball), 1);
    EXPECT_EQ(ball->argument, kRightId);
    EXPECT_EQ(ball->param_a, 1);
    EXPECT_EQ(ball->param_b, 0x3000 + 1500);
    const Vec3f thrown = ball->pos;
    fx.move(1);
    EXPECT_EQ(fx.first(91), ball);
    EXPECT_NE(ball->pos.y, thrown.y);
    EXPECT_FALSE(fx.draw().empty());
}

TEST(LandmarkPair, RestClearsTheOwnBusyBitAndLooksAtThePlace) {
    Pair t;
    landmark_pair* v = t.spawn(kLeftId);
    ASSERT_NE(v, nullptr);
    landmark_pair_busy() = 3;
    landmark_pair_set_row(v, t.play(), 10);
    EXPECT_EQ(landmark_pair_busy(), 2);
    EXPECT_EQ(v->npc.animation, 5);
    EXPECT_EQ(v->wait, 120);
    v->npc.action_kind = 0;
    t.think(v);
    EXPECT_EQ(v->row, 10);
    v->wait = 0;
    t.think(v);
    EXPECT_EQ(v->row, 2);
}

TEST(LandmarkPair, ATalkDuringWorkResumesInRowSeven) {
    Pair t;
    landmark_pair* v = t.spawn(kLeftId);
    ASSERT_NE(v, nullptr);
    v->place_x = 620;
    v->place_z = 900;
    Actor* a = npc_base(&v->npc);
    // With a count left it turns to the place, then finishes.
    landmark_pair_set_row(v, t.play(), 6);
    v->count = 2;
    t.rig.fakes.demo_running_types = {7};
    EXPECT_EQ(landmark_pair_talk_end(a), 0);
    t.rig.fakes.demo_running_types = {};
    EXPECT_EQ(landmark_pair_talk_end(a), 1);
    EXPECT_EQ(v->row, 7);
    EXPECT_EQ(v->npc.request_kind, 3);
    EXPECT_EQ(v->npc.request_argument.x, 620);
    EXPECT_EQ(v->npc.request_argument.z, 900);
    v->npc.action_kind = 3;
    t.think(v);
    EXPECT_EQ(v->row, 9);
    EXPECT_EQ(v->count, 1);
    // With none it works again.
    landmark_pair_set_row(v, t.play(), 6);
    v->count = 0;
    EXPECT_EQ(landmark_pair_talk_end(a), 1);
    EXPECT_EQ(v->row, 6);
    EXPECT_EQ(v->npc.animation, 113);
}

TEST(LandmarkPair, ANewVisitorClearsBothBusyBits) {
    Pair t;
    ASSERT_NE(t.spawn(kLeftId), nullptr);
    landmark_pair_busy() = 3;
    ASSERT_NE(t.spawn(kRightId), nullptr);
    EXPECT_EQ(landmark_pair_busy(), 0);
}

TEST(LandmarkPair, LinesByTalkIndexAndKind) {
    Pair t;
    landmark_pair* v = t.spawn(kLeftId);
    ASSERT_NE(v, nullptr);
    const int32_t base[6] = {7781, 7793, 7769, 7805, 7817, 7829};
    const int32_t kind = npc_actor_kind(&v->npc);
    EXPECT_EQ(v->base_message, base[kind]);
    struct Case {
        int32_t row;
        float r;
        int32_t offset;
    };
    // Talk indices 0-2 say base + 3, 3-4 base + 6, 5 base + 9, each + floor(3 r).
    const Case cases[] = {{1, 0.0f, 3}, {4, 0.7f, 5}, {6, 0.4f, 7}, {8, 0.99f, 8}, {10, 0.0f, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        landmark_pair_set_row(v, t.play(), c.row);
        g_r = {c.r};
        t.rig.talk_message = -1;
        landmark_pair_greeting_start(npc_base(&v->npc), t.play());
        EXPECT_EQ(t.rig.talk_message, base[kind] + c.offset);
    }
    // Rows without an offer cannot be spoken to; the offer skips the frame after a row change.
    landmark_pair_set_row(v, t.play(), 3);
    EXPECT_EQ(v->npc.talk_request, &special_no_talk);
    landmark_pair_set_row(v, t.play(), 1);
    t.rig.fakes.demo_start = nullptr;
    v->npc.talk_request(npc_base(&v->npc), t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, nullptr);
    v->npc.talk_request(npc_base(&v->npc), t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, &landmark_pair_greeting_start);
}

} // namespace

namespace {

// With the framework doing the turns, walks and animations: the rows a visitor runs through
// from its construction, working when it keeps to the cycle and going back to row 1 when it
// gives up.
TEST(LandmarkPair, RunsItsCycleThroughTheFramework) {
    struct Case {
        float r;
        std::vector<int> rows;
        size_t effects;
    };
    const Case cases[] = {
        {0.5f, {0, 2, 3, 4, 5, 6, 8, 9, 10, 2}, 3},
        {0.9f, {0, 2, 3, 4, 1, 2, 3}, 0}, // row 5 gives up at once, back to row 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        Pair t;
        t.landmark();
        PlayState* p = t.play();
        Actor* a =
            m_actor_spawn(&p->actors, p, kLandmarkPairProfile, 620, 0, 900, 0, 0, 0, 1, 1, -1, kLeftId, -1, 255, -1);
        ASSERT_NE(a, nullptr);
        landmark_pair* v = landmark_pair_of(a);
        g_r.assign(4000, c.r);
        std::vector<int> rows;
        for (int f = 0; f < 1500 && rows.size() < c.rows.size(); f++) {
            t.rig.world.frame();
            if (rows.empty() || rows.back() != v->row) rows.push_back(v->row);
            if (v->row == 6) EXPECT_EQ(landmark_pair_busy(), 1);
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(t.rig.fakes.log.starting("effect_make(91,0)").size(), c.effects);
    }
}

// The visitor's tools made by the tool maker: the ball in its hand shows while a finishing motion's
// effect is pending and the basket shows the count, each as the ball-toss texture of that variant
// (tool 49 has one ball texture; basket 51 one per count 1-3); with nothing pending and no count,
// neither draws.
// The real tool maker and held-tool actors in place of the world's recording tool table, over
// models whose ball-toss textures are told apart (texture [t][v] for tool 48 + t, variant v + 1).
struct MadeTools {
    PlayState* play;
    tool_service_table* recording;
    Actor maker{};
    GfxCommand lists[kToolIndices][1] = {};
    uint8_t textures[4][3] = {};
    HeldToolModels models{};
    explicit MadeTools(PlayState* p) : play(p), recording(service_table_pointers().tool) {
        install_held_tool_actors();
        service_table_pointers().tool = nullptr;
        tool_maker_profile.construct(&maker, p);
        for (int i = 0; i < kToolIndices; ++i) models.model[i] = lists[i];
        for (int t = 0; t < 4; ++t)
            for (int v = 0; v < 3; ++v) models.ball_texture[t][v] = &textures[t][v];
        held_tool_set_models(&models);
    }
    ~MadeTools() {
        held_tool_set_models(nullptr);
        tool_maker_profile.destroy(&maker, play);
        service_table_pointers().tool = recording;
    }
};

// A tool's own draw: the texture it binds to segment 8 and the model matrix it loads last (null
// and nothing when it draws nothing).
struct ToolDrawn {
    const void* texture = nullptr;
    bool loaded = false;
    Matrix4f matrix{};
};
ToolDrawn draw_tool(Actor* tool, PlayState* p) {
    TwoEndArena* opaque = graph_list(p->state.graph, kListOpaque);
    const GfxCommand* from = gfx_list_cursor(opaque);
    tool->draw(tool, p);
    ToolDrawn out;
    for (const GfxCommand* c = from; c != gfx_list_cursor(opaque); ++c) {
        if (c->w0 == 0xDB060020u) out.texture = reinterpret_cast<const void*>(c->ptr);
        if (c->w0 == kGfxLoadModelMatrix) {
            mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(c->ptr), &out.matrix);
            out.loaded = true;
        }
    }
    return out;
}

TEST(LandmarkPair, TheBallShowsWhileAnEffectIsPendingAndTheBasketTheCount) {
    ShopFloorRig rig;
    install_landmark_pair();
    landmark_pair_busy() = 0;
    PlayState* p = rig.world.play();
    MadeTools made(p);
    Actor* a =
        m_actor_spawn(&p->actors, p, kLandmarkPairProfile, 300, 0, 300, 0, 0, 0, 1, 1, -1, kRightId, -1, 255, -1);
    ASSERT_NE(a, nullptr);
    rig.world.frames(2);
    landmark_pair* v = landmark_pair_of(a);
    Actor* ball = v->npc.held_tool_actor;
    Actor* basket = v->second_tool;
    ASSERT_TRUE(ball != nullptr && basket != nullptr);
    EXPECT_EQ(held_tool_index(ball), 49);
    EXPECT_EQ(held_tool_index(basket), 51);
    // The texture a tool binds to segment 8 when drawn at its holder's hand, null when it draws nothing.
    auto texture_drawn = [&](Actor* tool) -> const void* {
        Matrix4f hand{};
        hand.m[0][0] = hand.m[1][1] = hand.m[2][2] = hand.m[3][3] = 1.0f;
        held_tool_take_matrix(tool, &hand);
        return draw_tool(tool, p).texture;
    };
    const auto& textures = made.textures;
    struct Case {
        uint8_t pending, count;
        const void* ball_texture;
        const void* basket_texture;
    };
    const Case cases[] = {
        {1, 2, &textures[1][0], &textures[3][1]},
        {0, 3, nullptr, &textures[3][2]},
        {1, 1, &textures[1][0], &textures[3][0]},
        {0, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.pending} << " " << int{c.count});
        v->effect_pending = c.pending;
        v->count = c.count;
        landmark_pair_tools(v, p);
        EXPECT_EQ(texture_drawn(ball), c.ball_texture);
        EXPECT_EQ(texture_drawn(basket), c.basket_texture);
    }
    rig.world.delete_actors();
}

// The basket is drawn beside the visitor's other hand (the villager skeleton's joint 20), not the
// throwing one (joint 16, where the ball's effect starts): the visitor's own draw gives the basket
// that hand, and the basket's draw adds (6, 3, 3) turned by the facing less a quarter turn.
TEST(LandmarkPair, TheBasketIsDrawnAtTheVisitorsOtherHand) {
    ShopFloorRig rig;
    install_landmark_pair();
    landmark_pair_busy() = 0;
    // The hands above the root: joint 16 by 1000, joint 20 by 2000 model units.
    rig.world.joints[16].y = 1000;
    rig.world.joints[20].y = 2000;
    PlayState* p = rig.world.play();
    MadeTools made(p);
    Actor* a = m_actor_spawn(&p->actors, p, kLandmarkPairProfile, 300, 0, 300, 0, 0, 0, 1, 1, -1, kLeftId, -1, 255, -1);
    ASSERT_NE(a, nullptr);
    rig.world.frames(2);
    landmark_pair* v = landmark_pair_of(a);
    Actor* basket = v->second_tool;
    ASSERT_NE(basket, nullptr);
    v->count = 2;
    landmark_pair_tools(v, p);
    // Facing a quarter turn: the basket's offset is (6, 3, 3) unturned.
    a->shape_angle = {0, 0x4000, 0};
    a->flags |= kActorInView;
    a->draw(a, p);
    const ToolDrawn drawn = draw_tool(basket, p);
    ASSERT_TRUE(drawn.loaded);
    EXPECT_EQ(drawn.texture, &made.textures[2][1]);
    // The root at the position raised by the shape's offset x the y scale; joint 20 2000 x y scale above.
    const Vec3f& pos = a->world.pos;
    const float hand_y = pos.y + a->shape_y_offset * a->scale.y + 2000.0f * a->scale.y;
    EXPECT_NEAR(drawn.matrix.m[3][0], pos.x + 6.0f, 0.05f);
    EXPECT_NEAR(drawn.matrix.m[3][1], hand_y + 3.0f, 0.05f);
    EXPECT_NEAR(drawn.matrix.m[3][2], pos.z + 3.0f, 0.05f);
    // Given once per draw: without the visitor's draw, or with the visitor hidden, the basket draws
    // nothing.
    EXPECT_FALSE(draw_tool(basket, p).loaded);
    v->npc.hidden = 1;
    a->draw(a, p);
    EXPECT_FALSE(draw_tool(basket, p).loaded);
    rig.world.delete_actors();
}

} // namespace
