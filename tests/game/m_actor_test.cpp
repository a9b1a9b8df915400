// Actor management over synthetic profiles: spawn limits and refusals, the registry's checks,
// two-step deletion, culling and the range rule, the scene start and the field write-back.
#include "support/game/game_harness.h"

#include "actor/npc/npc_actor.h"
#include "console/widescreen/widescreen.h"

#include "game/game_arena.h"
#include "game/m_actor.h"
#include "game/m_scene.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/matrix.h"
#include "port/core/globals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

std::vector<std::string> g_calls;
std::string name_of(const Actor* a) { return std::to_string(a->profile_id) + ":" + std::to_string(a->argument); }
void rec_ct(Actor* a, PlayState*) { g_calls.push_back("ct " + name_of(a)); }
void rec_dt(Actor* a, PlayState*) { g_calls.push_back("dt " + name_of(a)); }
void rec_move(Actor* a, PlayState*) { g_calls.push_back("move " + name_of(a)); }
void rec_draw(Actor* a, PlayState*) { g_calls.push_back("draw " + name_of(a)); }
void rec_save(Actor* a, PlayState*) { g_calls.push_back("save " + name_of(a)); }

ActorProfile profile(int16_t id, uint8_t part, uint32_t flags = 0) {
    // A villager's record is the villager actor's, which spawning binds and construction fills.
    const uint32_t size = part == kPartVillagers ? sizeof(npc_actor) : sizeof(Actor);
    return ActorProfile{id, part, flags, 0, 0, size, rec_ct, rec_dt, rec_move, rec_draw, rec_save};
}

std::vector<std::pair<uint16_t, Vec3f>> g_field_writes;
int32_t g_empty_units = 1;

class Actors : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
        common_block_clear();
        std::memset(actor_alloc_registry, 0, sizeof actor_alloc_registry);
        m_actor_profiles_clear();
        // 245 filled slots of eight list parts; slot 185 empty, slot 34 a kind reporting id 32.
        for (int i = 0; i < kProfileSlots; i++) {
            profiles_[i] = profile(static_cast<int16_t>(i == 34 ? 32 : i), static_cast<uint8_t>(i % 8));
            if (i != 185) m_actor_register_profile(i, &profiles_[i]);
        }
        profiles_[3] = profile(3, kPartPlayer, kActorMoveAlways);
        std::memset(&play_, 0, sizeof play_);
        play_.state.graph = graph_context();
        graph_setup_lists(graph_context());
        mtxf_identity(&play_.view_projection[0]);
        mtxstk_init_at(matrix_stack_);
        g_calls.clear();
        g_field_writes.clear();
        g_empty_units = 1;
        saved_calls_ = actor_field_calls;
        actor_field_calls.set_item_at_pos = [](uint16_t item, const Vec3f* pos) {
            g_field_writes.push_back({item, *pos});
        };
        actor_field_calls.find_empty_unit_around = [](const Vec3f* pos, Vec3f* out) -> int32_t {
            if (g_empty_units-- <= 0) return 0;
            *out = {pos->x + 40.0f, pos->y, pos->z};
            return 1;
        };
        pc_wide_view = 0;
        hmts_render_size[0] = 640;
        hmts_render_size[1] = 480;
    }
    void TearDown() override {
        m_actor_delete_all(&play_.actors, &play_);
        actor_field_calls = saved_calls_;
        pc_wide_view = 0;
        game_arena_cleanup();
    }
    Actor* spawn(int16_t id, int16_t argument = 0, uint16_t name = 0, int8_t bx = -1, int8_t bz = -1,
                 int32_t bank = -1) {
        return m_actor_spawn(&play_.actors, &play_, id, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(bx),
                             static_cast<uint8_t>(bz), -1, name, argument, 255, bank);
    }
    std::vector<uint8_t> arena_ = std::vector<uint8_t>(4 << 20);
    ActorProfile profiles_[kProfileSlots];
    PlayState play_;
    ActorFieldCalls saved_calls_;
    StateShell shell_;
    Matrix4f matrix_stack_[kMatrixStackDepth];
};

TEST_F(Actors, SpawnLimitsAndRefusals) {
    for (int i = 0; i < 201; i++) ASSERT_NE(spawn(7, static_cast<int16_t>(i)), nullptr) << i;
    EXPECT_EQ(play_.actors.total, 201);
    EXPECT_EQ(spawn(7), nullptr);
    EXPECT_EQ(actor_profile_table[7].live, 201);
    m_actor_delete(&play_.actors, play_.actors.lists[7].head, &play_);
    EXPECT_NE(spawn(7), nullptr);
    m_actor_delete_all(&play_.actors, &play_);
    EXPECT_EQ(play_.actors.total, 0);
    EXPECT_EQ(actor_profile_table[7].live, 0);

    EXPECT_EQ(spawn(185), nullptr);
    EXPECT_EQ(spawn(246), nullptr);
    EXPECT_EQ(spawn(-1), nullptr);
    profiles_[9].instance_size = 0x100001;
    EXPECT_EQ(spawn(9), nullptr);
    EXPECT_EQ(play_.actors.total, 0);
    g_calls.clear();
    Actor* a = spawn(34);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->profile_id, 32);
    EXPECT_EQ(a->part, 34 % 8);
    EXPECT_EQ(a->slot, &actor_profile_table[34]);
    // Constructed at spawn: defaults set and the construct procedure run once.
    EXPECT_EQ(a->construct, nullptr);
    EXPECT_FLOAT_EQ(a->scale.x, 0.01f);
    EXPECT_FLOAT_EQ(a->max_fall, -20.0f);
    EXPECT_EQ(a->moving_ground_slot, -1);
    EXPECT_FLOAT_EQ(a->cull_width, 350.0f);
    pc_wide_view = 1;
    Actor* wide = spawn(10);
    EXPECT_FLOAT_EQ(wide->cull_width, 525.0f);
    EXPECT_FLOAT_EQ(wide->cull_down, 1050.0f);
    EXPECT_FLOAT_EQ(wide->cull_forward, 1000.0f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ct 32:0", "ct 10:0"}));
}

using ActorsDeathTest = Actors;

TEST_F(ActorsDeathTest, RegistryChecksStopTheProgram) {
    Actor stray{};
    stray.slot = &actor_profile_table[0];
    m_actor_link(&play_.actors, &stray, 0);
    EXPECT_DEATH(m_actor_delete(&play_.actors, &stray, &play_), "");
    m_actor_unlink(&play_.actors, &stray);
    static uint8_t dummies[kActorRegistrySize];
    for (int i = 0; i < kActorRegistrySize; i++) actor_alloc_registry[i] = {&dummies[i], 1};
    EXPECT_DEATH(spawn(7), "");
    std::memset(actor_alloc_registry, 0, sizeof actor_alloc_registry);
}

TEST_F(Actors, TwoStepDeletion) {
    // In view and drawn: the list runs newest first, so B moves before A.
    profiles_[16] = profile(16, 0, kActorMoveAlways | kActorDrawAlways);
    Actor* a = spawn(16, 1);
    Actor* b = spawn(16, 2);
    b->move = [](Actor* self, PlayState*) { m_actor_delete_request(self->next); }; // asks A's deletion
    m_actor_draw_all(&play_, &play_.actors);
    EXPECT_EQ(a->drawn, 1);
    g_calls.clear();
    b->move = [](Actor* self, PlayState*) {
        if (self->next != nullptr) m_actor_delete_request(self->next);
    };
    m_actor_move_all(&play_, &play_.actors);
    // A was drawn by the last walk: destroyed now, still listed.
    EXPECT_EQ(play_.actors.lists[0].count, 2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"save 16:1", "dt 16:1"}));
    m_actor_draw_all(&play_, &play_.actors);
    EXPECT_EQ(a->drawn, 0);
    g_calls.clear();
    b->move = rec_move;
    m_actor_move_all(&play_, &play_.actors);
    EXPECT_EQ(play_.actors.lists[0].count, 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"move 16:2"})); // destroy does not run twice

    // An actor deleting itself in its move is not drawn and is freed at the next move walk.
    b->move = [](Actor* self, PlayState*) { m_actor_delete_request(self); };
    m_actor_move_all(&play_, &play_.actors);
    g_calls.clear();
    m_actor_draw_all(&play_, &play_.actors);
    EXPECT_TRUE(g_calls.empty());
    m_actor_move_all(&play_, &play_.actors);
    EXPECT_EQ(play_.actors.total, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"save 16:2", "dt 16:2"}));
}

TEST_F(Actors, ParentAndChildForgetEachOther) {
    Actor* parent = spawn(8, 1);
    Actor* child = m_actor_spawn_child(&play_.actors, parent, &play_, 8, 0, 0, 0, 0, 0, 0, -1, 0, 2, -1);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(parent->child, child);
    EXPECT_EQ(child->parent, parent);
    m_actor_delete(&play_.actors, parent, &play_);
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(m_actor_find_profile(&play_.actors, 8, 0), child);
    EXPECT_EQ(m_actor_find_name(&play_.actors, 0, 0), child);
}

TEST_F(Actors, InViewUnderAWidescreenFactor) {
    Actor* a = spawn(8);
    struct Row {
        Vec3f p;
        float w;
        int normal, wide;
    } rows[] = {
        {{0, 0, 500}, 1.0f, 1, 1},    {{0, 0, -351}, 1.0f, 0, 0},    {{0, 0, 1349}, 1.0f, 1, 1},
        {{0, 0, 1351}, 1.0f, 0, 0},   {{350.9f, 0, 0}, 1.0f, 1, 1},  {{351.2f, 0, 0}, 1.0f, 0, 1},
        {{352.4f, 0, 0}, 2.0f, 0, 1}, {{0, -700.5f, 0}, 1.0f, 1, 1}, {{0, -701.5f, 0}, 1.0f, 0, 0},
        {{0, 350.5f, 0}, 1.0f, 1, 1}, {{0, 351.5f, 0}, 1.0f, 0, 0},  {{0, 351.5f, 0}, 0.5f, 0, 0},
    };
    // The game's view is the 4:3 one on every window; only the wide view widens.
    for (const Row& row : rows) {
        hmts_render_size[0] = 640;
        EXPECT_EQ(m_actor_in_view(a, &row.p, row.w), row.normal) << row.p.x << "," << row.p.y << "," << row.p.z;
        EXPECT_EQ(m_actor_in_wide_view(a, &row.p, row.w), row.normal) << row.p.x << "," << row.p.y << "," << row.p.z;
        hmts_render_size[0] = 854; // factor 0.749: x limit 1.335
        EXPECT_EQ(m_actor_in_view(a, &row.p, row.w), row.normal) << row.p.x << "," << row.p.y << "," << row.p.z;
        EXPECT_EQ(m_actor_in_wide_view(a, &row.p, row.w), row.wide) << row.p.x << "," << row.p.y << "," << row.p.z;
    }
}

// On a 16:9 window an actor in the picture's margin, outside the game's 4:3 view, is drawn, but the
// game treats it as out of view: it is not moved, and the range rule lets it go (then it is not
// drawn and is deleted at the next move walk, as on a 4:3 window).
TEST_F(Actors, AnActorInAWideWindowsMarginIsDrawnButOutOfTheGamesView) {
    hmts_render_size[0] = 854;
    play_.player_block_x = 3;
    play_.player_block_z = 3;
    struct Row {
        int8_t bx;
        bool drawn, deleted;
    } rows[] = {{3, true, false}, {5, false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bx);
        Actor* a = spawn(5, 0, 0x2100, row.bx, 3);
        a->world.pos = {351.2f, 0, 0}; // past the 4:3 limit, inside the 16:9 one
        g_calls.clear();
        m_actor_draw_all(&play_, &play_.actors);
        EXPECT_EQ(a->flags & kActorInView, 0u);
        EXPECT_EQ(a->in_wide_view, 1);
        EXPECT_EQ(a->drawn, row.drawn ? 1 : 0);
        EXPECT_EQ(g_calls, (row.drawn ? std::vector<std::string>{"draw 5:0"} : std::vector<std::string>{}));
        EXPECT_EQ(a->move == nullptr, row.deleted);
        g_calls.clear();
        m_actor_move_all(&play_, &play_.actors);
        EXPECT_EQ(g_calls, (row.deleted ? std::vector<std::string>{"save 5:0", "dt 5:0"} : std::vector<std::string>{}));
        m_actor_delete_all(&play_.actors, &play_);
    }
}

// Each window's picture against the game's view, through the draw and move walks under the game's
// field projection (20 degrees high, near 200, far 1600, 4:3; the camera at the origin looking down
// -z): at either side edge of the picture (x = w / f in the 4:3 view's units), at every depth up to
// the culling box's forward reach, an actor is in the game's view and moved. The game's view
// covers the 4:3 view widened by the box's side margin, 350, at that reach, 1000: a picture of 4/3
// x 1.35 = 1.8. So a 4:3 and a 16:9 window show their whole width and 2560x1080 and 3440x1440 a
// picture of 1.8 (1944x1080, 2592x1440); their whole width would show actors the game does not
// move (drawn in the margin, never stepped).
TEST_F(Actors, ThePictureOfEveryWindowShowsOnlyActorsTheGameMoves) {
    EXPECT_FLOAT_EQ(m_actor_widest_view_aspect(), 1.8f);
    mtxf_perspective(&play_.view_projection[0], nullptr, 20.0f, 4.0f / 3.0f, 200.0f, 1600.0f, 1.0f);
    const float m00 = play_.view_projection[0].m[0][0];
    struct Case {
        int32_t width, height;
        bool all_moved;
    } cases[] = {{640, 480, true},   {1280, 720, true},   {1944, 1080, true},
                 {2592, 1440, true}, {2560, 1080, false}, {3440, 1440, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        hmts_render_size[0] = c.width;
        hmts_render_size[1] = c.height;
        const float edge = 1.0f / pc_widescreen_factor();
        int unmoved = 0;
        for (float depth : {200.0f, 400.0f, 600.0f, 800.0f, 999.0f})
            for (float side : {-1.0f, 1.0f}) {
                Actor* a = spawn(5);
                a->world.pos = {side * edge * depth / m00 * 0.9999f, 0.0f, -depth};
                g_calls.clear();
                m_actor_draw_all(&play_, &play_.actors);
                m_actor_move_all(&play_, &play_.actors);
                EXPECT_EQ(a->drawn, 1) << depth;
                const bool moved = g_calls == std::vector<std::string>{"draw 5:0", "move 5:0"};
                if (c.all_moved) EXPECT_TRUE(moved) << depth << " " << side;
                unmoved += moved ? 0 : 1;
                m_actor_delete_all(&play_.actors, &play_);
            }
        if (!c.all_moved) EXPECT_GT(unmoved, 0);
    }
}

TEST_F(Actors, RangeRuleNormalAndWide) {
    play_.player_block_x = 3;
    play_.player_block_z = 3;
    struct Row {
        int8_t bx, bz;
        uint16_t name;
        uint32_t flags;
        int wide;
        bool deleted;
    } rows[] = {
        {3, 3, 0x2100, 0, 0, false},    {4, 3, 0x2100, 0, 0, true},     {4, 3, 0x2100, 0, 1, false},
        {3, 5, 0x2100, 0, 1, true},     {5, 5, 0, 0, 0, false},         {-1, 5, 0x2100, 0, 0, false},
        {5, 5, 0x2100, 0x20, 0, false}, {5, 5, 0x2100, 0x10, 0, false},
    };
    for (const Row& row : rows) {
        pc_wide_view = row.wide;
        Actor* a = spawn(8, 0, row.name, row.bx, row.bz);
        a->flags = row.flags;
        a->world.pos = {0, 0, -5000}; // behind the view
        m_actor_draw_all(&play_, &play_.actors);
        EXPECT_EQ(a->move == nullptr, row.deleted) << +row.bx << "," << +row.bz << " wide " << row.wide;
        if (row.flags & 0x20) EXPECT_EQ(a->drawn, 1);
        m_actor_delete_all(&play_.actors, &play_);
    }
}

TEST_F(Actors, MoveWalkClampsAndMovesVillagersOutOfView) {
    Actor* player = spawn(3);
    player->world.pos = {30, 40, 0};
    Actor* villager = spawn(4, 0); // part 4
    Actor* object = spawn(5, 0);   // part 5
    object->world.pos.y = -30000.0f;
    for (Actor* a : {player, villager, object}) a->collision = {{1.0f, 2.0f, 3.0f}, 20, 30, 0, 50, 1, 7};
    g_calls.clear();
    m_actor_move_all(&play_, &play_.actors);
    EXPECT_FLOAT_EQ(object->world.pos.y, -25000.0f);
    // After its move (or none, out of view) each actor's push and result word are cleared; its
    // sizes stay.
    for (Actor* a : {player, villager, object}) {
        EXPECT_EQ(a->collision.push.x, 0.0f);
        EXPECT_EQ(a->collision.push.z, 0.0f);
        EXPECT_EQ(a->collision.result, 0u);
        EXPECT_EQ(a->collision.radius, 20);
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"move 3:0", "move 4:0"}));
    EXPECT_FLOAT_EQ(villager->player_dist_xz, 30.0f);
    EXPECT_FLOAT_EQ(villager->player_height_diff, 40.0f);
    EXPECT_FLOAT_EQ(villager->player_dist_sq, 2500.0f);
    EXPECT_EQ(villager->angle_to_player, 0x4000);
}

TEST_F(Actors, SceneStartOrderAndAMissingPlayer) {
    SceneActorEntry player{3, 10, 20, 30, 0, 0x100, 0, 7};
    const SceneActorEntry entries[] = {{12, 0, 0, 0, 0, 0, 0, 1}, {13, 0, 0, 0, 0, 0, 0, 2}};
    const int16_t controls[] = {15};
    common_data.rt.pending_extra_actor[0] = 17;
    common_data.rt.pending_extra_actor[1] = kNoProfile;
    common_data.rt.extra_actor_profile = 18;
    play_.placement = {2, 1, 0, &player, entries, controls};
    actor_field_calls.ground_height = [](const Vec3f*) { return 5.0f; };
    m_actor_lists_ct(&play_, &play_.actors, play_.placement.player);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ct 17:-1", "ct 3:7", "ct 18:-1", "ct 15:-1", "ct 12:1", "ct 13:2"}));
    EXPECT_EQ(common_data.rt.pending_extra_actor[0], kNoProfile);
    EXPECT_EQ(play_.placement.entry_count, 0);
    EXPECT_EQ(play_.placement.control_count, 0);
    Actor* p = play_.actors.lists[kPartPlayer].head;
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->world.pos.y, 5.0f);
    EXPECT_EQ(p->spawn_word, -1);
    EXPECT_EQ(p->block_x, -1);

    // No player entry: no player, and the move walk runs without the field step.
    m_actor_delete_all(&play_.actors, &play_);
    g_calls.clear();
    play_.placement = {};
    common_data.rt.extra_actor_profile = 0;
    static int field_moves = 0;
    actor_field_calls.field_move = [](const Vec3f*) { field_moves++; };
    m_actor_lists_ct(&play_, &play_.actors, nullptr);
    EXPECT_EQ(play_.actors.total, 0);
    spawn(4);
    m_actor_move_all(&play_, &play_.actors);
    EXPECT_EQ(field_moves, 0);
    // A player profile that cannot spawn (empty slot) is the same.
    const SceneActorEntry missing{185, 0, 0, 0, 0, 0, 0, 0};
    m_actor_lists_ct(&play_, &play_.actors, &missing);
    m_actor_move_all(&play_, &play_.actors);
    EXPECT_EQ(field_moves, 0);
}

TEST_F(Actors, WriteBackSwitchesAndClassEightOnce) {
    auto scene_item = [&](int16_t id, uint16_t name, int8_t block = 2) {
        Actor* a = spawn(id, 0, name, block, block);
        a->home.pos = {100, 0, 200};
        return a;
    };
    scene_item(8, 0x2100);                  // part 0: switch on
    scene_item(9, 0x2101);                  // part 1: switch on
    scene_item(12, 0x2102);                 // part 4: switch off
    scene_item(13, 0x2103)->write_back = 1; // part 5 with its own flag
    scene_item(16, 0x2104, -1);             // no block
    Actor* moved = scene_item(17, 0x2105);
    moved->spawn_word = 4; // not a scene placement
    m_actor_restore_field_items(&play_);
    std::vector<uint16_t> items;
    for (const auto& w : g_field_writes) items.push_back(w.first);
    EXPECT_EQ(items, (std::vector<uint16_t>{0x2100, 0x2101, 0x2103}));
    m_actor_delete_all(&play_.actors, &play_);

    // A class-8 actor written back at the scene change and again at deletion lands once.
    g_field_writes.clear();
    g_empty_units = 1;
    Actor* fish = scene_item(8, 0x8012);
    m_actor_save_all(&play_);
    m_actor_delete(&play_.actors, fish, &play_);
    ASSERT_EQ(g_field_writes.size(), 2u);
    EXPECT_FLOAT_EQ(g_field_writes[0].second.x, 140.0f);
    EXPECT_FLOAT_EQ(g_field_writes[1].second.x, 140.0f);
    // No empty unit: nothing is written.
    g_field_writes.clear();
    g_empty_units = 0;
    scene_item(8, 0x8013);
    m_actor_restore_field_items(&play_);
    EXPECT_TRUE(g_field_writes.empty());
}

TEST_F(Actors, DrawModeWrapsTheDrawProcedure) {
    profiles_[16] = profile(16, 0, kActorDrawAlways | kActorDrawMode);
    spawn(16);
    GraphContext* g = graph_context();
    uint8_t* start = graph_list(g, kListShadow)->head;
    m_actor_draw_all(&play_, &play_.actors);
    std::vector<std::pair<uint32_t, uint32_t>> words;
    for (auto* c = reinterpret_cast<GfxCommand*>(start);
         reinterpret_cast<uint8_t*>(c) < graph_list(g, kListShadow)->head; c++)
        words.push_back({c->w0, c->w1});
    EXPECT_EQ(words, (std::vector<std::pair<uint32_t, uint32_t>>{
                         {0xD5020001u, 0}, {0xCE000000u, 127}, {0xD5020000u, 0}, {0xCE000000u, 144}}));
}

TEST_F(Actors, VillagersAndStructuresTakeTheirServicesPools) {
    FakeNeighbours fakes;
    fakes.install_services();
    // The scene's banks: the villager's model bank (77) is the second one registered.
    alignas(32) static uint8_t bank_memory[4096];
    play_.bank_list.current = bank_memory;
    play_.bank_list.end = bank_memory + sizeof bank_memory;
    ASSERT_NE(scene_ftr_add(&play_.bank_list, 12, 512), nullptr);
    ASSERT_NE(scene_ftr_add(&play_.bank_list, 77, 512), nullptr);
    fakes.villager_model_bank = 77;
    profiles_[12] = profile(12, kPartVillagers);
    profiles_[12].instance_size = sizeof(NpcActorHead); // the fakes' binder writes no villager record
    Actor* villager = spawn(12, 0, 0xE001);
    Actor* structure = spawn(17, 0, 0x5003);
    Actor* plain = spawn(18, 0, 0x1000);
    ASSERT_TRUE(villager && structure && plain);
    ASSERT_EQ(fakes.pool_storage.size(), 2u);
    EXPECT_EQ(fakes.pool_storage[0], (std::pair<void*, int32_t>{villager, 2}));
    EXPECT_EQ(fakes.pool_storage[1], (std::pair<void*, int32_t>{structure, 3}));
    EXPECT_TRUE(fakes.log.has("npc_record_binder(255)"));
    // The villager keeps the slot of its model's bank in the scene's bank list.
    EXPECT_EQ(reinterpret_cast<NpcActorHead*>(villager)->model_bank_slot, 1);
    // Deletion returns pool storage to its pool; the last villager's buffer goes back through
    // the service's bank release when its buffer-present word is set.
    actor_profile_table[12].buffer_present = 1;
    actor_profile_table[12].data = &fakes;
    m_actor_delete(&play_.actors, villager, &play_);
    m_actor_delete(&play_.actors, structure, &play_);
    EXPECT_EQ(fakes.log.count("pool_free"), 2);
    EXPECT_TRUE(fakes.log.has("npc_release_bank(1)"));
    // Without the services those classes fall back to the game arena.
    service_table_pointers() = {};
    Actor* arena_villager = spawn(12, 0, 0xE002);
    ASSERT_NE(arena_villager, nullptr);
    EXPECT_EQ(fakes.pool_storage.size(), 2u);
}

TEST_F(ActorsDeathTest, StructureLargerThanAPoolSlotStopsTheProgram) {
    FakeNeighbours fakes;
    fakes.install_services();
    profiles_[17].instance_size = 1025;
    EXPECT_DEATH(spawn(17, 0, 0x5003), "Structure actor exceeds the PC pool slot");
}

TEST_F(Actors, MoveWalkStagesAndTheLookAtHighlight) {
    Actor* a = spawn(16, 0);
    ASSERT_NE(a, nullptr);
    m_actor_move_all(&play_, &play_.actors);
    EXPECT_EQ(play_.state.debug_progress, 163);

    GraphContext* g = graph_context();
    auto* cursor = reinterpret_cast<GfxCommand*>(graph_list(g, kListTranslucent)->head);
    GfxCommand* start = cursor;
    uint8_t* tail = graph_list(g, kListOpaque)->tail;
    const Vec3f position{0, 0, 0}, eye{0, 100, 0}, light{0, 60, 60};
    HighlightRect* h = m_actor_lights_build(&cursor, &position, &eye, &light, g);
    ASSERT_EQ(cursor - start, 4);
    // The 48 bytes come from the opaque list's tail: the highlight record, then the look-at record.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(h), graph_list(g, kListOpaque)->tail);
    EXPECT_LE(tail - reinterpret_cast<uint8_t*>(h), 64);
    EXPECT_EQ(start[0].w0, 0xDC08000Au);
    EXPECT_EQ(start[0].ptr, reinterpret_cast<uintptr_t>(h) + 16);
    EXPECT_EQ(start[1].w0, 0xDC08030Au);
    EXPECT_EQ(start[1].ptr, reinterpret_cast<uintptr_t>(h) + 32);
    EXPECT_EQ(start[2].w0, 0xE7000000u);
    const uint32_t x = static_cast<uint32_t>(h->x1) & 0xFFF, y = static_cast<uint32_t>(h->y1) & 0xFFF;
    EXPECT_EQ(start[3].w0, 0xF2000000u | x << 12 | y);
    EXPECT_EQ(start[3].w1, 1u << 24 | ((x + 60) & 0xFFF) << 12 | ((y + 60) & 0xFFF));
}

} // namespace
