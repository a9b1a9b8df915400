// The player house's interior actor: the room's wall and floor numbers loaded into two sets of
// surface buffers that alternate with each change, the requests of the pocket menu recorded and
// applied once the menu has closed, and the staircases.
#include "actor/room/room_surfaces.h"

#include "actor/shop/shop_room_displays.h"
#include "game/file_models.h"

#include "assets/data_tables.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_environment.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_room.h"
#include "game/m_room_rating.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

RoomSurfaceModels g_models{{{nullptr, nullptr, {}, {}, 0},
                            {nullptr, nullptr, {}, {}, 1},
                            {nullptr, nullptr, {}, {}, 2},
                            {nullptr, nullptr, {}, {}, 2},
                            {nullptr, nullptr, {}, {}, 1},
                            {nullptr, nullptr, {}, {}, 2}},
                           nullptr,
                           nullptr,
                           nullptr,
                           nullptr};

constexpr Vec3f kStaircases[3] = {{120.0f, 40.0f, 220.0f}, {160.0f, 40.0f, 300.0f}, {200.0f, 40.0f, 380.0f}};
constexpr uint16_t kChangeSound = 283;
constexpr uint32_t kFloorByte = 2208, kWallByte = 2209;

int32_t scene() { return static_cast<int32_t>(common_data.save.header.scene); }
HomeInteriorActor* home_of(Actor* actor) { return reinterpret_cast<HomeInteriorActor*>(actor); }
HomeInteriorActor* owner() {
    home_room_service_table* s = service_table_pointers().home_room_service;
    return s != nullptr && s->owner != nullptr ? home_of(s->owner) : nullptr;
}

// The surface record of the room (the island house's own bytes in scene 47).
uint8_t* room_record(const HomeInteriorActor* room) {
    if (scene() == 47) return field_cottage_room_record();
    return field_house_room_record(room_house_no(), room->layer);
}

// The light colours, then (with a list) the opaque set-up, the room's matrix at 1/16 scale and the
// segments.
bool surface_begin(PlayState* play, const GfxCommand* list, const uint8_t* buffer) {
    env_apply_light_colour(play);
    // A surface whose buffer could not be had is not drawn.
    if (list == nullptr || buffer == nullptr) return false;
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    mtxstk_translate(0.0f, 0.0f, 0.0f, 0);
    mtxstk_scale(1.0f / 16.0f, 1.0f / 16.0f, 1.0f / 16.0f, kMtxCompose);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
    return true;
}
void put_segments(PlayState* play, const GfxCommand* segments, int32_t count) {
    for (int32_t i = 0; i < count; i++) gfx_list_append(graph_list(play->state.graph, kListOpaque), segments[i]);
}
void call(PlayState* play, const GfxCommand* list) {
    gfx_list_append(graph_list(play->state.graph, kListOpaque), kGfxCallList, gfx_addr32(list), list);
}

void draw_floor_list(HomeInteriorActor* room, PlayState* play, int32_t set, const GfxCommand* list) {
    const uint8_t* b = room->sets[set].floor;
    if (!surface_begin(play, list, b)) return;
    GfxCommand segments[kRoomFloorSegments];
    room_floor_segments(b, segments);
    put_segments(play, segments, kRoomFloorSegments);
    call(play, list);
}
void draw_wall_list(HomeInteriorActor* room, PlayState* play, int32_t set, const GfxCommand* list) {
    const uint8_t* b = room->sets[set].wall;
    if (!surface_begin(play, list, b)) return;
    GfxCommand segments[kRoomWallSegments];
    room_wall_segments(b, segments);
    put_segments(play, segments, kRoomWallSegments);
    call(play, list);
}
const RoomModelRecord& model_of(const HomeInteriorActor* room) {
    return g_models.rooms[room->size_index >= 0 && room->size_index < kRoomSizes ? room->size_index : 0];
}
void plain_floor(HomeInteriorActor* room, PlayState* play, int32_t set) {
    draw_floor_list(room, play, set, model_of(room).floor);
}
void design_floor(HomeInteriorActor* room, PlayState* play, int32_t set) {
    draw_floor_list(room, play, set, model_of(room).design_floor[room->floor_variant == 1 ? 1 : 0]);
}
void plain_wall(HomeInteriorActor* room, PlayState* play, int32_t set) {
    draw_wall_list(room, play, set, model_of(room).wall);
}
void design_wall(HomeInteriorActor* room, PlayState* play, int32_t set) {
    draw_wall_list(room, play, set, model_of(room).design_wall[room->wall_variant == 1 ? 1 : 0]);
}

bool floor_design(int32_t n) { return n >= kFloorDesignFirst && n <= kFloorDesignFirst + 7; }
bool wall_design(int32_t n) { return n >= kWallDesignFirst && n <= kWallDesignFirst + 7; }

// Loads a number into one set (0 or 1) or both (2).
void load_floor(HomeInteriorActor* room, int32_t which) {
    for (int32_t set = 0; set < 2; ++set) {
        if (which != 2 && which != set) continue;
        room_set_floor(room->sets[set].floor, room->floor);
        room->sets[set].floor_draw = floor_design(room->floor) ? design_floor : plain_floor;
    }
}
void load_wall(HomeInteriorActor* room, int32_t which) {
    for (int32_t set = 0; set < 2; ++set) {
        if (which != 2 && which != set) continue;
        room_set_wall(room->sets[set].wall, room->wall);
        room->sets[set].wall_draw = wall_design(room->wall) ? design_wall : plain_wall;
    }
}

uint16_t request_item(bool wall, uint16_t item) {
    HomeInteriorActor* room = owner();
    const uint16_t base = wall ? kWallpaperItem : kCarpetItem;
    const auto number = static_cast<uint16_t>(item - base);
    if (room == nullptr || room->layer == 2 || number > 70) return 0;
    int32_t& pending = wall ? room->wall_pending : room->floor_pending;
    if (pending) return 0;
    pending = 1;
    (wall ? room->wall_requested_variant : room->floor_requested_variant) = 0;
    (wall ? room->wall_requested : room->floor_requested) = number;
    return static_cast<uint16_t>(base + (wall ? room->wall : room->floor));
}
uint16_t request_wall_item(uint16_t item) { return request_item(true, item); }
uint16_t request_floor_item(uint16_t item) { return request_item(false, item); }

uint16_t request_design(bool wall, int32_t number, int32_t variant) {
    HomeInteriorActor* room = owner();
    if (room == nullptr || room->layer == 2) return 0;
    int32_t& pending = wall ? room->wall_pending : room->floor_pending;
    if (pending) return 0;
    pending = 1;
    (wall ? room->wall_requested : room->floor_requested) = static_cast<uint16_t>(number);
    (wall ? room->wall_requested_variant : room->floor_requested_variant) = variant;
    const int32_t now = wall ? room->wall : room->floor;
    if (wall ? wall_design(now) : floor_design(now)) return 0;
    return static_cast<uint16_t>((wall ? kWallpaperItem : kCarpetItem) + now);
}
uint16_t request_wall_design(int32_t number, int32_t variant) { return request_design(true, number, variant); }
uint16_t request_floor_design(int32_t number, int32_t variant) { return request_design(false, number, variant); }

void reload() {
    HomeInteriorActor* room = owner();
    if (room == nullptr) return;
    load_wall(room, 2);
    load_floor(room, 2);
}

uint16_t reset_to_default() {
    request_wall_item(kWallpaperItem);
    return request_floor_item(kCarpetItem);
}

// A recorded change once the menu has closed; dropped outside the player's own house.
void apply_change(HomeInteriorActor* room, PlayState* play, bool wall) {
    int32_t& pending = wall ? room->wall_pending : room->floor_pending;
    if (!pending || play->submenu.process_state != 0) return;
    pending = 0;
    if (common_data.rt.place_kind != 1) return;
    const int32_t variant = wall ? room->wall_requested_variant : room->floor_requested_variant;
    const uint16_t number = wall ? room->wall_requested : room->floor_requested;
    if (wall) {
        room->wall_variant = variant;
        room->wall_set ^= 1;
        room->wall = number;
        load_wall(room, room->wall_set);
    } else {
        room->floor_variant = variant;
        room->floor_set ^= 1;
        room->floor = number;
        load_floor(room, room->floor_set);
    }
    if (uint8_t* record = room_record(room)) {
        record[wall ? kWallByte : kFloorByte] = static_cast<uint8_t>(number);
        // The island house keeps no variant bits.
        if (scene() != 47) {
            if (wall)
                room_set_wall_flag(variant);
            else
                room_set_floor_flag(variant);
        }
    }
    if (!wall) field_floor_of_scene = static_cast<int16_t>(room_floor_sound_kind(number));
    house_mark_visit();
    sound_system_se_start(kChangeSound);
}

void draw_staircases(HomeInteriorActor* room, PlayState* play) {
    env_apply_light_colour(play);
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    const uint32_t p = model_of(room).staircase;
    if (p > 2) return;
    const int32_t flags[4] = {room->step_down, room->step_up, room->step_down_mirrored, room->step_up_mirrored};
    const float sides[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    for (int32_t k = 0; k < 4; ++k) {
        if (!flags[k]) continue;
        const Vec3f& at = kStaircases[p];
        mtxstk_translate(at.x, at.y, at.z, 0);
        mtxstk_scale(0.01f * sides[k], 0.01f, 0.01f, kMtxCompose);
        TwoEndArena* opaque = graph_list(graph, kListOpaque);
        Q64Mtx* m = mtxstk_alloc_fixed(graph);
        gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
        const GfxCommand* model = k % 2 == 0 ? g_models.step_down : g_models.step_up;
        if (model != nullptr) call(play, model);
    }
}

} // namespace

const ActorProfile home_interior_profile = {kHomeInteriorProfile,
                                            kPartScenery,
                                            0x30u,
                                            0,
                                            3,
                                            sizeof(HomeInteriorActor),
                                            &home_interior_ct,
                                            &home_interior_dt,
                                            &home_interior_move,
                                            &home_interior_draw,
                                            nullptr};

void room_surface_set_models(const RoomSurfaceModels* models) {
    static const RoomSurfaceModels kNone = g_models;
    g_models = models != nullptr ? *models : kNone;
}
const RoomSurfaceModels& room_surface_models(void) { return g_models; }

int32_t room_size_of_scene(int32_t s) {
    switch (s) {
    case 21: return 1;
    case 22:
    case 47: return 2;
    case 40: return 3;
    case 41: return 4;
    case 42:
    case 43:
    case 44:
    case 45: return 5;
    default: return 0;
    }
}

int32_t room_floor_validated(int32_t n) { return n > 66 && !floor_design(n) ? 0 : n; }
int32_t room_wall_validated(int32_t n) { return n > 66 && !wall_design(n) ? 0 : n; }
int32_t room_floor_sound_kind(int32_t floor) { return floor > 70 ? 83 : floor; }

void home_interior_ct(Actor* actor, PlayState*) {
    HomeInteriorActor* room = home_of(actor);
    const int32_t s = scene();
    const int32_t layer = field_house_room();
    room->layer = layer < 0 ? 0 : layer;
    room->size_index = static_cast<int16_t>(room_size_of_scene(s));
    const uint8_t* record = room_record(room);
    int32_t floor = 0, wall = 0;
    if (record != nullptr) {
        floor = record[kFloorByte];
        wall = record[kWallByte];
        if (s != 47) {
            room->floor_variant = room_floor_flag();
            room->wall_variant = room_wall_flag();
        }
    }
    room->floor = static_cast<uint16_t>(room_floor_validated(floor));
    room->wall = static_cast<uint16_t>(room_wall_validated(wall));
    const bool third = (common_data.save.houses[room_house_no()][0x24] & 8) != 0;
    room->step_down = (s == 21 || s == 22 || s == 40) && third ? 1 : 0;
    room->step_up = s == 40 ? 1 : 0;
    room->step_down_mirrored = s == 41 ? 1 : 0;
    room->step_up_mirrored = room->layer == 2 ? 1 : 0;
    for (RoomSurfaceSet& set : room->sets) {
        set.floor = static_cast<uint8_t*>(game_arena_alloc_aligned(kRoomFloorBytes, 32));
        set.wall = static_cast<uint8_t*>(game_arena_alloc_aligned(kRoomWallBytes, 32));
    }
    load_wall(room, 2);
    load_floor(room, 2);
    field_floor_of_scene = static_cast<int16_t>(s >= 42 && s <= 45 ? 82 : room_floor_sound_kind(room->floor));
    room->service = {actor,
                     &request_wall_item,
                     &request_floor_item,
                     &reload,
                     &reset_to_default,
                     &request_wall_design,
                     &request_floor_design};
    service_table_pointers().home_room_service = &room->service;
}

void home_interior_dt(Actor* actor, PlayState*) {
    HomeInteriorActor* room = home_of(actor);
    if (service_table_pointers().home_room_service == &room->service)
        service_table_pointers().home_room_service = nullptr;
    for (RoomSurfaceSet& set : room->sets) {
        if (set.floor != nullptr) game_arena_free(set.floor);
        if (set.wall != nullptr) game_arena_free(set.wall);
        set.floor = set.wall = nullptr;
    }
}

void home_interior_move(Actor* actor, PlayState* play) {
    HomeInteriorActor* room = home_of(actor);
    apply_change(room, play, true);
    apply_change(room, play, false);
}

void home_interior_draw(Actor* actor, PlayState* play) {
    HomeInteriorActor* room = home_of(actor);
    const RoomSurfaceSet& wall = room->sets[room->wall_set & 1];
    const RoomSurfaceSet& floor = room->sets[room->floor_set & 1];
    if (wall.wall_draw != nullptr) wall.wall_draw(room, play, room->wall_set & 1);
    if (floor.floor_draw != nullptr) floor.floor_draw(room, play, room->floor_set & 1);
    draw_staircases(room, play);
}

void room_surfaces_reload(void) {
    shop_room_displays_reload();
    const ServiceTablePointers& p = service_table_pointers();
    if (p.home_room_service != nullptr && p.home_room_service->reload != nullptr) p.home_room_service->reload();
    if (p.room_service != nullptr && p.room_service->reload != nullptr) p.room_service->reload();
}

namespace {

FileModels<RoomSurfaceModels> room_surface_file_models;

void room_surface_models_loaded() { file_models_loaded(room_surface_file_models, g_models, &room_surface_set_models); }

} // namespace

void room_surface_data_tables(void) {
    data_type<RoomModelRecord>("RoomModelRecord",
                               "ref:GfxCommand ref:GfxCommand ref:GfxCommand[2] ref:GfxCommand[2] u32");
    data_type<RoomSurfaceModels>("RoomSurfaceModels",
                                 "RoomModelRecord[6] ref:GfxCommand ref:GfxCommand ref:GfxCommand ref:GfxCommand");
    data_table("room_surface_file_models", "RoomSurfaceModels", room_surface_file_models.file,
               &room_surface_models_loaded);
}
