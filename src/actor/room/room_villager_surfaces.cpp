// The villager house's wall-and-floor actor: the numbers the villager records give, clamped to 66,
// loaded into one buffer each and drawn over the villager house's room model.
#include "actor/room/room_surfaces.h"

#include <algorithm>

#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_environment.h"
#include "game/m_field_make.h"
#include "game/m_npc_island.h"
#include "game/m_room.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

VillagerRoomActor* villager_of(Actor* actor) { return reinterpret_cast<VillagerRoomActor*>(actor); }

void reload() {
    room_service_table* s = service_table_pointers().room_service;
    if (s == nullptr || s->owner == nullptr) return;
    VillagerRoomActor* room = villager_of(s->owner);
    room_set_wall(room->wall_buffer, room->wall);
    room_set_floor(room->floor_buffer, room->floor);
}

void begin(PlayState* play) {
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    mtxstk_translate(0.0f, 0.0f, 0.0f, 0);
    mtxstk_scale(1.0f / 16.0f, 1.0f / 16.0f, 1.0f / 16.0f, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_list_append(graph_list(graph, kListOpaque), kGfxLoadModelMatrix, gfx_addr32(m), m);
}
void put(PlayState* play, uint32_t word, const void* p) {
    gfx_list_append(graph_list(play->state.graph, kListOpaque), word, gfx_addr32(p), p);
}

} // namespace

const ActorProfile villager_room_profile = {kVillagerRoomProfile,
                                            kPartScenery,
                                            0x30u,
                                            static_cast<int16_t>(0x8006),
                                            3,
                                            sizeof(VillagerRoomActor),
                                            &villager_room_ct,
                                            &villager_room_dt,
                                            [](Actor*, PlayState*) {},
                                            &villager_room_draw,
                                            nullptr};

uint16_t villager_room_surfaces(void) {
    int32_t wall = 0, floor = 0;
    npc_interior_wall_floor(&wall, &floor);
    return static_cast<uint16_t>((wall & 0xFF) << 8 | (floor & 0xFF));
}

void villager_room_ct(Actor* actor, PlayState*) {
    VillagerRoomActor* room = villager_of(actor);
    const uint16_t word = villager_room_surfaces();
    actor->argument = static_cast<int16_t>(word);
    room->service = {actor, &reload};
    service_table_pointers().room_service = &room->service;
    room->wall = std::min(word >> 8, 66);
    room->floor = std::min(word & 0xFF, 66);
    field_floor_of_scene = static_cast<int16_t>(room->floor);
    room->wall_buffer = static_cast<uint8_t*>(game_arena_alloc_aligned(kRoomWallBytes, 32));
    room_set_wall(room->wall_buffer, room->wall);
    room->floor_buffer = static_cast<uint8_t*>(game_arena_alloc_aligned(kRoomFloorBytes, 32));
    room_set_floor(room->floor_buffer, room->floor);
}

void villager_room_dt(Actor* actor, PlayState*) {
    VillagerRoomActor* room = villager_of(actor);
    if (service_table_pointers().room_service == &room->service) service_table_pointers().room_service = nullptr;
    if (room->wall_buffer != nullptr) game_arena_free(room->wall_buffer);
    if (room->floor_buffer != nullptr) game_arena_free(room->floor_buffer);
    room->wall_buffer = room->floor_buffer = nullptr;
}

// A surface whose buffer could not be had is not drawn.
void villager_room_draw(Actor* actor, PlayState* play) {
    VillagerRoomActor* room = villager_of(actor);
    const RoomSurfaceModels& models = room_surface_models();
    env_apply_light_colour(play);
    if (const uint8_t* b = room->floor_buffer) {
        begin(play);
        GfxCommand segments[kRoomFloorSegments];
        room_floor_segments(b, segments);
        for (const GfxCommand& c : segments) gfx_list_append(graph_list(play->state.graph, kListOpaque), c);
        if (models.villager_floor != nullptr) put(play, kGfxCallList, models.villager_floor);
    }
    if (const uint8_t* b = room->wall_buffer) {
        begin(play);
        GfxCommand segments[kRoomWallSegments];
        room_wall_segments(b, segments);
        for (const GfxCommand& c : segments) gfx_list_append(graph_list(play->state.graph, kListOpaque), c);
        if (models.villager_wall != nullptr) put(play, kGfxCallList, models.villager_wall);
    }
}

void install_room_surface_actors(void) {
    m_actor_register_profile(home_interior_profile.id, &home_interior_profile);
    m_actor_register_profile(villager_room_profile.id, &villager_room_profile);
}
