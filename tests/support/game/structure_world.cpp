/*
 * Builds a small town in which structure actors can be spawned, moved and drawn without real
 * assets. The constructor resets the shared engine state, installs the structure profiles and
 * fills the global model and palette tables with synthetic data owned by the object or this file.
 * After that, tests place the player, spawn actors, and call frame for moves or draw for a single
 * actor. Because the tables are global and point into the object, the destructor clears them
 * again, and only one world should live at a time.
 */
#include "support/game/structure_world.h"

#include "actor/structure/structure_actors.h"
#include "actor/structure/structure_service.h"
#include "actor/structure/svc_bg_item.h"
#include "actor/structure/ac_block_spawner.h"
#include "actor/structure/ac_structure.h"
#include "game/game_arena.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_scene.h"
#include "game/m_time.h"
#include "game/service_tables.h"
#include "port/core/globals.h"
#include "static/gamemath/matrix.h"

#include <cstring>

namespace orv::game_test {

namespace {

// Gives the capture-free shadow lambda a way to the log.
FakeNeighbours* g_world_fakes = nullptr;
uint8_t g_palettes[2][kStructurePalettes][32];
// Shared by the constructor and destructor, so the model entries that are set are the same ones
// that are cleared.
constexpr int16_t kModelledProfiles[] = {42, 95, 96, 97, 54, 56, 143, 77, 60, 72, 73, 19, 43, 40, 93, 172, 202, 203};

} // namespace

const uint8_t* StructureWorld::palette(int table, int index) { return g_palettes[table][index]; }
const structure_shadow_record* StructureWorld::last_shadow = nullptr;

StructureWorld::StructureWorld(FakeNeighbours& fakes, int columns, int rows)
    : fakes_(fakes), field_(columns, rows), player_(std::make_unique<PlayerActor>()), arena_(1u << 20) {
    g_world_fakes = &fakes;
    fresh_town();
    // Old registrations are wiped before the arena and profiles are set up, so the world starts
    // with nothing left from an earlier test.
    std::memset(actor_alloc_registry, 0, sizeof actor_alloc_registry);
    game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
    m_actor_profiles_clear();
    install_structure_actors();
    scene_pending = {};
    block_spawner_rescan_flag = 0;
    pc_wide_view = 0;
    std::memset(static_cast<void*>(player_.get()), 0, sizeof(PlayerActor));
    PlayState* p = play();
    p->state.running = 1;
    p->scene = kTownScene;
    p->actors.lists[kPartPlayer].head = &player_->actor;
    p->actors.lists[kPartPlayer].count = 1;
    player_->actor.part = kPartPlayer;
    // Every kind built so far draws with the same synthetic models.
    for (SkeletonJoint& j : joints) j = {joint_list, 0, 0, 0, 0, 0};
    // The root joint has eight children and the others none, which makes up the nine joints the
    // skeletons declare.
    joints[0].child_count = 8;
    joint_list[0] = {kGfxEndList, 0, 0};
    for (int s = 0; s < 2; s++) {
        skeletons[s] = {9, 9, joints};
        animations[s] = {flags_, nullptr, nullptr, constants_, 0, 60};
        // The command's second word holds the season index, so a test can tell list 0 from list 1
        // although both just end.
        light_lists[s][0] = {kGfxEndList, static_cast<uint32_t>(s), 0};
        model_lists[s][0] = {kGfxEndList, static_cast<uint32_t>(s), 0};
        models.skeleton[s] = &skeletons[s];
        models.animation[s][0] = models.animation[s][1] = &animations[s];
        models.light_list[s] = light_lists[s];
        models.model_list[s] = model_lists[s];
        for (auto& unit : heights[s]) {
            unit[0] = 100;
            // Heights 1 to 5 are 2 in the first set and 3 in the second, so a height read back
            // shows which set was used.
            for (int k = 1; k <= 5; k++) unit[k] = static_cast<uint8_t>(2 + s);
            unit[6] = 0;
        }
        models.heights[s] = heights[s];
    }
    shadow = {4, nullptr, 60.0f, nullptr, joint_list};
    models.shadow = &shadow;
    for (int16_t profile : kModelledProfiles) structure_models[profile] = &models;
    for (int t = 0; t < 2; t++)
        for (int n = 0; n < kStructurePalettes; n++) {
            // The first two bytes name the palette: table 1, index 3 starts with 1, 3.
            g_palettes[t][n][0] = static_cast<uint8_t>(t);
            g_palettes[t][n][1] = static_cast<uint8_t>(n);
            structure_palettes[t][n] = g_palettes[t][n];
        }
    BgItemServices items{};
    last_shadow = nullptr;
    items.draw_shadow = [](PlayState*, const structure_shadow_record* record, int32_t flag) {
        // Only the pointer is kept, so the record can be read only as long as its owner keeps it.
        last_shadow = record;
        g_world_fakes->log.add("draw_shadow(" + std::to_string(flag) + ")");
    };
    install_bg_item_services(items);
    set_time(12);
    place_player(20.0f, 20.0f);
}

StructureWorld::~StructureWorld() {
    PlayState* p = play();
    // The player belongs to player_ and was never spawned, so it leaves the list before the
    // remaining actors are deleted. That deletion in turn has to come before the profiles and the
    // arena go.
    p->actors.lists[kPartPlayer].head = nullptr;
    p->actors.lists[kPartPlayer].count = 0;
    m_actor_delete_all(&p->actors, p);
    service_table_pointers().structure = nullptr;
    for (int16_t profile : kModelledProfiles) structure_models[profile] = nullptr;
    for (auto& table : structure_palettes)
        for (const void*& entry : table) entry = nullptr;
    install_bg_item_services(bg_item_program_table());
    m_actor_profiles_clear();
    game_arena_cleanup();
    pc_wide_view = 0;
    g_world_fakes = nullptr;
}

Actor* StructureWorld::player_actor() { return &player_->actor; }

void StructureWorld::place_player(float x, float z, int16_t facing, float speed, int16_t heading) {
    Actor& a = player_->actor;
    a.world.pos = a.home.pos = {x, 0.0f, z};
    a.shape_angle.y = facing;
    a.world.angle.y = heading;
    a.speed = speed;
    // The block is recorded when it changes, as the player's own code does.
    int32_t column = -1, row = -1;
    field_pos_to_block(&column, &row, &a.world.pos);
    const field_block_view& now = play()->block_view;
    // The first placement has no current block and passes 0; a later move to another block passes
    // 1. Moving within the same block records nothing.
    if (now.items == nullptr) {
        field_set_actor_block(play(), &a.world.pos, 0);
    } else if (column != now.column || row != now.row) {
        field_set_actor_block(play(), &a.world.pos, 1);
    }
}

void StructureWorld::start_controls(bool with_spawner) {
    PlayState* p = play();
    m_actor_spawn(&p->actors, p, kStructureControlProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    if (with_spawner)
        m_actor_spawn(&p->actors, p, kBlockSpawnerProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
}

void StructureWorld::frame() {
    PlayState* p = play();
    shell_.new_frame();
    const Actor* player = &player_->actor;
    for (int part = 0; part < kActorParts; part++) {
        // The player is moved by place_player and has no move of its own here.
        if (part == kPartPlayer) continue;
        Actor* a = p->actors.lists[part].head;
        while (a != nullptr) {
            // A null move marks an actor for removal. Deleting it returns the actor to go on with,
            // since its own next link can no longer be read. An actor that clears its move during
            // its turn is therefore removed on the following frame.
            if (a->move == nullptr) {
                a = m_actor_delete(&p->actors, a, p);
                continue;
            }
            // Angle and distance are refreshed before the move, because the move may read them.
            a->angle_to_player = vec3_angle_y_to(&a->world.pos, &player->world.pos);
            a->player_dist_xz = vec3_distance_xz(&a->world.pos, &player->world.pos);
            a->move(a, p);
            a = a->next;
        }
    }
}

void StructureWorld::draw(Actor* actor) {
    shell_.new_frame();
    mtxstk_set_translate_rotate_yxz(&actor->shape_angle, actor->world.pos.x, actor->world.pos.y, actor->world.pos.z);
    actor->draw(actor, play());
}

void StructureWorld::draw_scaled(Actor* actor) {
    shell_.new_frame();
    mtxstk_set_translate_rotate_yxz(&actor->shape_angle, actor->world.pos.x, actor->world.pos.y, actor->world.pos.z);
    // The scale is composed after translation and rotation, so it acts in the actor's own axes and
    // leaves its position alone.
    mtxstk_scale(actor->scale.x, actor->scale.y, actor->scale.z, kMtxCompose);
    actor->draw(actor, play());
}

Actor* StructureWorld::find(uint16_t name_id, int part) {
    return m_actor_find_name(&shell_.play()->actors, name_id, part);
}

int StructureWorld::count(int part) {
    int n = 0;
    for (Actor* a = shell_.play()->actors.lists[part].head; a != nullptr; a = a->next) n++;
    return n;
}

void StructureWorld::set_time(int hour, int minute, int second, int month, int day, int year) {
    set_game_now(rtc_at(year, month, day, hour, minute, second));
    // Keeps the seconds of the day in step with the date: 12:30:15 gives 43200 + 1800 + 15 =
    // 45015.
    game_clock().day_seconds = hour * 3600 + minute * 60 + second;
}

} // namespace orv::game_test
