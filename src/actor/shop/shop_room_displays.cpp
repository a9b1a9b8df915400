/*
 * Draws a shop room's surfaces, its clothing stands and its umbrella stands through three actors
 * that share one table of models. Each constructor works out what to show from the scene or from
 * the item codes of its block, then publishes a service table stored inside the actor. The service
 * calls carry no actor, so they find it again through that table's owner and change its state,
 * which a later draw picks up. A sold umbrella also needs its move procedure, which shrinks it
 * step by step. The destructors withdraw the tables and return the memory.
 */
#include "actor/shop/shop_room_displays.h"

#include "assets/data_tables.h"
#include "game/common_block.h"
#include "game/file_models.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_environment.h"
#include "game/m_field_info.h"
#include "game/m_player_lib.h"
#include "game/m_room.h"
#include "game/m_shop.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <cstring>

namespace {

// Holds null lists until a table is installed; the draw procedures test each list before calling
// it, so a room without models still runs.
ShopRoomModels g_models{};

// Indexed by room, not by scene: room 3, for example, starts with floor 70 and wall 68.
constexpr int32_t kDefaultFloor[kShopRooms] = {67, 68, 69, 70, 70};
constexpr int32_t kDefaultWall[kShopRooms] = {67, 68, 69, 68, 70};
constexpr uint16_t kChangeSound = 283;
// The size of one slot in the clothing display's texture and palette blocks. Loading, slot
// addresses and the drawn segments all use these sizes, so they must change together.
constexpr int32_t kPatternBytes = 512, kPaletteBytes = 32;
// The stands' collision cell (one unit), scaled by their scale vectors.
constexpr float kStandShape[4] = {1.25f, -1.25f, -1.25f, 1.25f};
// With the shape's 1.25 this reaches 1.25 * 16 = 20 to each side of the centre, 40 across, which
// fills one unit.
float g_clothing_scale[3] = {16.0f, 16.0f, 16.0f};
// Narrower than a clothing stand: 1.25 * 13 = 16.25 to each side, 32.5 across.
float g_umbrella_scale[3] = {13.0f, 13.0f, 13.0f};

// The move procedure of the room and the clothing display, whose state changes through service
// calls and not with time.
void nothing(Actor*, PlayState*) {}
// Umbrellas use fixed models and hold no loaded patterns, so their reload slot has nothing to
// refresh.
void nothing_reload() {}

// The cast relies on Actor being the first member of ShopRoomActor. The result is null while no
// room actor has its table published, and each caller must test for that.
ShopRoomActor* room_owner() {
    shop_room_service_table* s = service_table_pointers().shop_room;
    return s != nullptr && s->owner != nullptr ? reinterpret_cast<ShopRoomActor*>(s->owner) : nullptr;
}

// Turns an item code into a surface number and shows it, returning 1, or 0 when nothing changed.
// The subtraction is kept in 16 unsigned bits, so one comparison rejects both ends: floor item
// 0x25FF gives 0xFFFF, which is above 70 just as 0x2647 (71) is.
int32_t set_item(bool wall, uint16_t item) {
    ShopRoomActor* room = room_owner();
    const uint16_t base = wall ? 0x2700 : 0x2600;
    const auto number = static_cast<uint16_t>(item - base);
    if (room == nullptr || number > 70) return 0;
    if (wall) {
        room->wall = number;
        // Flips to the other buffer before loading, so the one drawn last keeps its contents.
        room->wall_set ^= 1;
        room_set_wall(room->walls[room->wall_set], number);
    } else {
        room->floor = number;
        room->floor_set ^= 1;
        room_set_floor(room->floors[room->floor_set], number);
    }
    // A restore sets both surfaces but should sound once: the wall plays the sound and the floor
    // stays silent while restoring is set.
    if (wall || !room->restoring) sound_system_se_start(kChangeSound);
    return 1;
}
int32_t set_wall_item(uint16_t item) { return set_item(true, item); }
int32_t set_floor_item(uint16_t item) { return set_item(false, item); }

// Loads the current numbers into both buffers without flipping, so whichever set is shown now or
// written next starts from the right surface.
void room_reload() {
    ShopRoomActor* room = room_owner();
    if (room == nullptr) return;
    for (int32_t k = 0; k < 2; ++k) {
        room_set_wall(room->walls[k], room->wall);
        room_set_floor(room->floors[k], room->floor);
    }
}

// Ends a preview by sending the room's defaults through the normal item path; room 0 gets wall
// 0x2743 and floor 0x2643, both number 67. The flag must be set before the calls and cleared after
// them, or later floor changes would stay silent. The result is that of the floor call alone.
int32_t room_restore() {
    ShopRoomActor* room = room_owner();
    if (room == nullptr) return 0;
    room->restoring = 1;
    set_wall_item(static_cast<uint16_t>(0x2700 + shop_room_default_wall(room->room)));
    const int32_t result = set_floor_item(static_cast<uint16_t>(0x2600 + shop_room_default_floor(room->room)));
    room->restoring = 0;
    return result;
}

// Places a room model at the world's origin at one sixteenth of its size, so 16 model units make
// one world unit.
void room_matrix(PlayState* play, TwoEndArena* list) {
    mtxstk_translate(0.0f, 0.0f, 0.0f, 0);
    mtxstk_scale(0.0625f, 0.0625f, 0.0625f, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(play->state.graph);
    gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
}
void append(TwoEndArena* list, uint32_t word, const void* p) { gfx_list_append(list, word, gfx_addr32(p), p); }
// Only room 1 gets actor lighting, taken at one fixed point; the other rooms rely on the
// environment's light colour.
void room_lights(ShopRoomActor* room, PlayState* play) {
    if (room->room != 1) return;
    const Vec3f at = {10.0f, 10.0f, 10.0f};
    m_actor_lights_opaque(&at, play);
}

// Draws the room as one model in two passes. The wall and floor buffers are not used here, so
// changing a surface does not alter this view.
void draw_lottery(ShopRoomActor* room, PlayState* play) {
    GraphContext* graph = play->state.graph;
    const ShopModel& model = g_models.lottery[room->room];
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    gfx_setup_opaque(graph);
    room_lights(room, play);
    room_matrix(play, opaque);
    env_apply_light_colour(play);
    if (model.opaque != nullptr) append(opaque, kGfxCallList, model.opaque);
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    gfx_setup_translucent(graph);
    room_matrix(play, translucent);
    if (model.translucent != nullptr) append(translucent, kGfxCallList, model.translucent);
}

// Draws the wall buffer that wall_set selects, opaque pass first. A buffer that could not be
// allocated leaves the walls out.
void draw_walls(ShopRoomActor* room, PlayState* play) {
    const uint8_t* b = room->walls[room->wall_set & 1];
    if (b == nullptr) return;
    GraphContext* graph = play->state.graph;
    const ShopModel& model = g_models.wall[room->room];
    for (int32_t k = 0; k < 2; ++k) {
        const GfxCommand* list = k == 0 ? model.opaque : model.translucent;
        if (list == nullptr) continue;
        TwoEndArena* l = graph_list(graph, k == 0 ? kListOpaque : kListTranslucent);
        if (k == 0) {
            gfx_setup_opaque(graph);
            room_lights(room, play);
        } else {
            gfx_setup_translucent(graph);
        }
        // The segments point the shared model at this buffer, so they have to enter the list ahead
        // of the model's call, and each of the two lists needs its own copy.
        GfxCommand segments[kRoomWallSegments];
        room_wall_segments(b, segments);
        for (const GfxCommand& c : segments) gfx_list_append(l, c);
        room_matrix(play, l);
        env_apply_light_colour(play);
        append(l, kGfxCallList, list);
    }
}

void draw_floor(ShopRoomActor* room, PlayState* play) {
    const uint8_t* b = room->floors[room->floor_set & 1];
    if (b == nullptr) return;
    GraphContext* graph = play->state.graph;
    const ShopModel& model = g_models.floor[room->room];
    // Both setups and the light colour are issued once ahead of the loop, so either pass finds its
    // list prepared even when the other has no model.
    gfx_setup_translucent(graph);
    gfx_setup_opaque(graph);
    env_apply_light_colour(play);
    for (int32_t k = 0; k < 2; ++k) {
        const GfxCommand* list = k == 0 ? model.opaque : model.translucent;
        if (list == nullptr) continue;
        TwoEndArena* l = graph_list(graph, k == 0 ? kListOpaque : kListTranslucent);
        GfxCommand segments[kRoomFloorSegments];
        room_floor_segments(b, segments);
        for (const GfxCommand& c : segments) gfx_list_append(l, c);
        room_matrix(play, l);
        append(l, kGfxCallList, list);
    }
}

// ---- Displays ------------------------------------------------------------------------------------
bool is_clothing_unit(uint16_t c) { return (c >= 0x2400 && c <= 0x24FE) || c == 0xFE0F; }
// The range holds 40 codes, giving indices 0 to 39, while there are 32 umbrella models.
bool is_umbrella_unit(uint16_t c) { return c >= 0x2204 && c <= 0x222B; }

// The block of the actor's position and the units of it that hold what the display shows.
template <typename Test>
int32_t units_of(Actor* actor, int32_t* bx, int32_t* bz, Test test, int32_t* xs, int32_t* zs, uint16_t* items) {
    *bx = *bz = 0;
    // Scans the block row by row, z outside and x inside, which fixes the order of the stands. A
    // block has 16 * 16 = 256 units, so the callers' arrays of 256 entries can hold every match.
    // Units that cannot be read are skipped.
    field_pos_to_block(bx, bz, &actor->world.pos);
    int32_t n = 0;
    for (int32_t uz = 0; uz < 16; ++uz)
        for (int32_t ux = 0; ux < 16; ++ux) {
            uint16_t code = 0;
            if (!field_item_at(&code, *bx, *bz, ux, uz) || !test(code)) continue;
            // Passing null for xs only counts the matches; otherwise all three arrays must be
            // given.
            if (xs != nullptr) {
                xs[n] = ux;
                zs[n] = uz;
                items[n] = code;
            }
            ++n;
        }
    return n;
}

// A block is 640 wide, 16 units of 40, and 20 reaches the middle of a unit: block 1, unit 3 gives
// 640 + 120 + 20 = 780. The height is looked up last because the query needs x and z.
Vec3f unit_centre(int32_t bx, int32_t bz, int32_t ux, int32_t uz) {
    Vec3f p = {static_cast<float>(bx * 640 + ux * 40 + 20), 0.0f, static_cast<float>(bz * 640 + uz * 40 + 20)};
    p.y = m_collision_bg_ground_height_flat(&p, 0.0f);
    return p;
}

ClothingDisplayActor* display_owner() {
    shop_display_service_table* s = service_table_pointers().shop_display;
    return s != nullptr && s->owner != nullptr ? reinterpret_cast<ClothingDisplayActor*>(s->owner) : nullptr;
}

// Fills one slot for each stand and one more at index count, which holds pattern 255 as the look
// shared by all sold stands. The stands' items and slot addresses, and count itself, must be set
// beforehand.
void load_patterns(ClothingDisplayActor* d) {
    if (d->textures == nullptr || d->palettes == nullptr) return;
    for (int32_t k = 0; k < d->count; ++k) {
        ClothingStand& s = d->stands[k];
        // The code's offset is the pattern number, so 0x2412 gives 18. The highest, 0x24FE, gives
        // 254 and cannot collide with the sold pattern; a code outside the range falls back to 0.
        const int32_t pattern = s.item >= 0x2400 && s.item <= 0x24FE ? s.item - 0x2400 : 0;
        pattern_texture_load(s.texture, s.palette, pattern);
    }
    pattern_texture_load(d->textures + kPatternBytes * d->count, d->palettes + kPaletteBytes * d->count, 255);
}

void display_reload() {
    if (ClothingDisplayActor* d = display_owner()) load_patterns(d);
}

// The first stand at the unit (remainders keep the operand's sign: a negative unit finds none).
void set_sold_at(int32_t x, int32_t z, int32_t sold) {
    // Only the flag changes. The stand's own pattern and the sold one are both in memory already,
    // so a switch either way needs no loading.
    ClothingDisplayActor* d = display_owner();
    if (d == nullptr) return;
    for (int32_t k = 0; k < d->count; ++k)
        if (d->stands[k].unit_x == x % 16 && d->stands[k].unit_z == z % 16) {
            d->stands[k].sold = sold;
            return;
        }
}
void hide_at_unit(int32_t x, int32_t z) { set_sold_at(x, z, 1); }
void show_at_unit(int32_t x, int32_t z) { set_sold_at(x, z, 0); }

// Starts the shrinking and leaves the rest to the move procedure. The mask wraps a negative
// coordinate into the block, -1 to 15, unlike the remainder used for the clothing stands.
void mark_sold(int32_t x, int32_t z) {
    shop_umbrella_service_table* s = service_table_pointers().shop_umbrella;
    if (s == nullptr || s->owner == nullptr) return;
    UmbrellaDisplayActor* d = reinterpret_cast<UmbrellaDisplayActor*>(s->owner);
    for (int32_t k = 0; k < d->count; ++k)
        if (d->stands[k].unit_x == (x & 15) && d->stands[k].unit_z == (z & 15)) d->stands[k].state = 1;
}

// One allocated matrix serves both lists; b may be null when there is a single pass.
void matrix_at(PlayState* play, const Vec3f& p, float scale, TwoEndArena* a, TwoEndArena* b) {
    mtxstk_translate(p.x, p.y, p.z, 0);
    mtxstk_scale(scale, scale, scale, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(play->state.graph);
    gfx_list_append(a, kGfxLoadModelMatrix, gfx_addr32(m), m);
    if (b != nullptr) gfx_list_append(b, kGfxLoadModelMatrix, gfx_addr32(m), m);
}

} // namespace

// The size must be that of the whole derived struct, since the procedures cast the Actor they
// receive to it.
const ActorProfile shop_room_profile = {
    kShopRoomProfile, kPartScenery, 0x30u,           0,      3, sizeof(ShopRoomActor), &shop_room_ct,
    &shop_room_dt,    &nothing,     &shop_room_draw, nullptr};
const ActorProfile clothing_display_profile = {kClothingDisplayProfile,
                                               kPartControllers,
                                               0x30u,
                                               0,
                                               3,
                                               sizeof(ClothingDisplayActor),
                                               &clothing_display_ct,
                                               &clothing_display_dt,
                                               &nothing,
                                               &clothing_display_draw,
                                               nullptr};
const ActorProfile umbrella_display_profile = {kUmbrellaDisplayProfile,
                                               kPartObjects,
                                               0x30u,
                                               0,
                                               3,
                                               sizeof(UmbrellaDisplayActor),
                                               &umbrella_display_ct,
                                               &umbrella_display_dt,
                                               &umbrella_display_move,
                                               &umbrella_display_draw,
                                               nullptr};

// Registers the addresses of the profiles themselves, which is fine as they live as long as the
// program.
void install_shop_room_actors(void) {
    m_actor_register_profile(shop_room_profile.id, &shop_room_profile);
    m_actor_register_profile(clothing_display_profile.id, &clothing_display_profile);
    m_actor_register_profile(umbrella_display_profile.id, &umbrella_display_profile);
}

// Copies the table, so the caller's struct may go away, but the lists it points to must stay valid
// while they are drawn. Null brings back the empty table.
void shop_room_set_models(const ShopRoomModels* models) { g_models = models != nullptr ? *models : ShopRoomModels{}; }

int32_t shop_room_of_scene(int32_t scene) {
    switch (scene) {
    case 9: return 0;
    case 23: return 1;
    case 24: return 2;
    case 25: return 3;
    case 29: return 4;
    default: return -1;
    }
}
// A room out of range, including the -1 of a scene outside the shop, takes the values of room 0.
int32_t shop_room_default_floor(int32_t room) { return kDefaultFloor[room >= 0 && room < kShopRooms ? room : 0]; }
int32_t shop_room_default_wall(int32_t room) { return kDefaultWall[room >= 0 && room < kShopRooms ? room : 0]; }

void shop_room_ct(Actor* actor, PlayState*) {
    ShopRoomActor* room = reinterpret_cast<ShopRoomActor*>(actor);
    const int32_t r = shop_room_of_scene(static_cast<int32_t>(common_data.save.header.scene));
    // Falls back to room 0 outside the shop scenes, which keeps the room a valid index for the
    // model tables in the draw procedures.
    room->room = static_cast<int16_t>(r < 0 ? 0 : r);
    actor->argument = room->room;
    // Decided once here, so the layout stays the same for as long as the actor lives, even if the
    // day kind changes. Room 4 keeps its ordinary surfaces at month end.
    room->lottery_layout = shop_day_kind == kShopDayMonthEnd && room->room != 4 ? 1 : 0;
    room->floor_set = room->wall_set = 0;
    room->floor = static_cast<uint16_t>(shop_room_default_floor(room->room));
    room->wall = static_cast<uint16_t>(shop_room_default_wall(room->room));
    // Both sets start with the same defaults, and set 0 is the one shown first.
    for (int32_t k = 0; k < 2; ++k) {
        room->floors[k] = static_cast<uint8_t*>(game_arena_alloc_aligned(kRoomFloorBytes, 32));
        room->walls[k] = static_cast<uint8_t*>(game_arena_alloc_aligned(kRoomWallBytes, 32));
        room_set_wall(room->walls[k], room->wall);
        room_set_floor(room->floors[k], room->floor);
    }
    room->service = {actor, &set_wall_item, &set_floor_item, &room_reload, &room_restore};
    service_table_pointers().shop_room = &room->service;
}

void shop_room_dt(Actor* actor, PlayState*) {
    ShopRoomActor* room = reinterpret_cast<ShopRoomActor*>(actor);
    // Withdraws the table only if it is still this actor's, so a newer room that has already
    // published its own keeps it.
    if (service_table_pointers().shop_room == &room->service) service_table_pointers().shop_room = nullptr;
    for (int32_t k = 0; k < 2; ++k) {
        if (room->floors[k] != nullptr) game_arena_free(room->floors[k]);
        if (room->walls[k] != nullptr) game_arena_free(room->walls[k]);
        room->floors[k] = room->walls[k] = nullptr;
    }
}

void shop_room_draw(Actor* actor, PlayState* play) {
    ShopRoomActor* room = reinterpret_cast<ShopRoomActor*>(actor);
    if (room->lottery_layout) {
        draw_lottery(room, play);
        return;
    }
    draw_walls(room, play);
    draw_floor(room, play);
}

// Builds the stands from the block's clothing units. All three allocations must succeed or the
// display ends up with none, and count stays 0 until then, so every loop over the stands does
// nothing.
void clothing_display_ct(Actor* actor, PlayState*) {
    ClothingDisplayActor* d = reinterpret_cast<ClothingDisplayActor*>(actor);
    int32_t xs[256], zs[256];
    uint16_t items[256];
    const int32_t n = units_of(actor, &d->block_x, &d->block_z, is_clothing_unit, xs, zs, items);
    d->count = 0;
    d->stands = n > 0 ? static_cast<ClothingStand*>(game_arena_alloc_aligned(sizeof(ClothingStand) * n, 32)) : nullptr;
    if (d->stands != nullptr) {
        // One slot more than there are stands leaves room for the sold look: 4 stands need 5 * 512
        // = 2560 bytes of texture and 160 of palette.
        d->textures = static_cast<uint8_t*>(game_arena_alloc_aligned(kPatternBytes * (n + 1), 32));
        d->palettes = static_cast<uint8_t*>(game_arena_alloc_aligned(kPaletteBytes * (n + 1), 32));
        if (d->textures == nullptr || d->palettes == nullptr) {
            // Without its pattern blocks nothing is shown.
            if (d->textures != nullptr) game_arena_free(d->textures);
            if (d->palettes != nullptr) game_arena_free(d->palettes);
            game_arena_free(d->stands);
            d->stands = nullptr;
            d->textures = d->palettes = nullptr;
        }
    }
    if (d->stands != nullptr) {
        d->count = n;
        for (int32_t k = 0; k < n; ++k) {
            ClothingStand& s = d->stands[k];
            std::memset(&s, 0, sizeof s);
            s.unit_x = xs[k];
            s.unit_z = zs[k];
            // 0xFE0F marks a unit that is already sold when the room is built. It holds no
            // clothing code, so the stand takes 0x2400 and would wear pattern 0 if it were shown
            // again.
            s.item = items[k] == 0xFE0F ? 0x2400 : items[k];
            s.sold = items[k] == 0xFE0F ? 1 : 0;
            s.position = unit_centre(d->block_x, d->block_z, s.unit_x, s.unit_z);
            // The slots lie inside the two shared blocks and are not freed on their own.
            s.texture = d->textures + kPatternBytes * k;
            s.palette = d->palettes + kPaletteBytes * k;
            s.collision_slot = m_collision_bg_move_add(&s.collision, &s.position, &s.position, nullptr, 40.0f,
                                                       kStandShape, g_clothing_scale, nullptr, nullptr, 6, 7, 40.0f);
        }
        // Comes after the loop because it reads every stand's item and slot addresses.
        load_patterns(d);
    }
    // Published even without stands, so callers find an owner with a count of 0.
    d->service = {actor, &display_reload, &hide_at_unit, &show_at_unit};
    service_table_pointers().shop_display = &d->service;
}

void clothing_display_dt(Actor* actor, PlayState*) {
    ClothingDisplayActor* d = reinterpret_cast<ClothingDisplayActor*>(actor);
    // The collision slots are stored in the stands, so they must be given back before that block
    // is freed.
    for (int32_t k = 0; k < d->count; ++k) m_collision_bg_move_remove(d->stands[k].collision_slot);
    if (d->stands != nullptr) game_arena_free(d->stands);
    if (d->textures != nullptr) game_arena_free(d->textures);
    if (d->palettes != nullptr) game_arena_free(d->palettes);
    d->stands = nullptr;
    d->textures = d->palettes = nullptr;
    d->count = 0;
    if (service_table_pointers().shop_display == &d->service) service_table_pointers().shop_display = nullptr;
}

void clothing_display_draw(Actor* actor, PlayState* play) {
    ClothingDisplayActor* d = reinterpret_cast<ClothingDisplayActor*>(actor);
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    for (int32_t k = 0; k < d->count; ++k) {
        const ClothingStand& s = d->stands[k];
        gfx_setup_opaque(graph);
        mtxstk_translate(s.position.x, s.position.y, s.position.z, 0);
        mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
        m_actor_lights_opaque(&s.position, play);
        // A sold stand takes the slot after the last stand's: with 3 stands that is 1536 bytes
        // into the textures and 96 into the palettes.
        const uint8_t* texture = s.sold ? d->textures + kPatternBytes * d->count : s.texture;
        const uint8_t* palette = s.sold ? d->palettes + kPaletteBytes * d->count : s.palette;
        gfx_list_append(opaque, gfx_segment(8, texture, kPatternBytes, GfxShows::data));
        gfx_list_append(opaque, gfx_segment(9, palette, kPaletteBytes, GfxShows::data));
        Q64Mtx* m = mtxstk_alloc_fixed(graph);
        gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
        if (g_models.mannequin != nullptr) append(opaque, kGfxCallList, g_models.mannequin);
    }
}

void umbrella_display_ct(Actor* actor, PlayState*) {
    UmbrellaDisplayActor* d = reinterpret_cast<UmbrellaDisplayActor*>(actor);
    int32_t xs[256], zs[256];
    uint16_t items[256];
    const int32_t n = units_of(actor, &d->block_x, &d->block_z, is_umbrella_unit, xs, zs, items);
    // Without memory count becomes 0, and the actor runs with nothing to show.
    d->stands = n > 0 ? static_cast<UmbrellaStand*>(game_arena_alloc_aligned(sizeof(UmbrellaStand) * n, 32)) : nullptr;
    d->count = d->stands != nullptr ? n : 0;
    for (int32_t k = 0; k < d->count; ++k) {
        UmbrellaStand& s = d->stands[k];
        // Arena memory is not assumed to be clear; zeroing also puts the stand in state 0, shown.
        std::memset(&s, 0, sizeof s);
        s.unit_x = xs[k];
        s.unit_z = zs[k];
        s.item = items[k];
        s.index = items[k] - 0x2204;
        s.scale = 0.01f;
        s.position = unit_centre(d->block_x, d->block_z, s.unit_x, s.unit_z);
        s.collision_slot = m_collision_bg_move_add(&s.collision, &s.position, &s.position, nullptr, 40.0f, kStandShape,
                                                   g_umbrella_scale, nullptr, nullptr, 6, 7, 40.0f);
    }
    d->service = {actor, &nothing_reload, &mark_sold};
    service_table_pointers().shop_umbrella = &d->service;
}

void umbrella_display_dt(Actor* actor, PlayState*) {
    UmbrellaDisplayActor* d = reinterpret_cast<UmbrellaDisplayActor*>(actor);
    // A stand in state 2 gave up its collision slot when it finished shrinking, so removing it
    // here again would release the slot twice.
    for (int32_t k = 0; k < d->count; ++k)
        if (d->stands[k].state != 2) m_collision_bg_move_remove(d->stands[k].collision_slot);
    if (d->stands != nullptr) game_arena_free(d->stands);
    d->stands = nullptr;
    d->count = 0;
    if (service_table_pointers().shop_umbrella == &d->service) service_table_pointers().shop_umbrella = nullptr;
}

void umbrella_display_move(Actor* actor, PlayState*) {
    UmbrellaDisplayActor* d = reinterpret_cast<UmbrellaDisplayActor*>(actor);
    for (int32_t k = 0; k < d->count; ++k) {
        UmbrellaStand& s = d->stands[k];
        switch (s.state) {
        case 0: s.scale = 0.01f; break;
        case 1:
            // From 0.01 this takes ten steps to reach 0.
            s.scale -= 0.001f;
            // Float steps may leave a remainder just above 0 after the tenth step.
            if (s.scale <= 1e-6f) {
                // The scale, the state and the collision change in the same step, so the unit
                // stays blocked until the umbrella has vanished, and the move to state 2 keeps
                // this branch from running again.
                s.scale = 0.0f;
                s.state = 2;
                m_collision_bg_move_remove(s.collision_slot);
            }
            break;
        default: s.scale = 0.0f; break;
        }
    }
}

void umbrella_display_draw(Actor* actor, PlayState* play) {
    UmbrellaDisplayActor* d = reinterpret_cast<UmbrellaDisplayActor*>(actor);
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    for (int32_t k = 0; k < d->count; ++k) {
        const UmbrellaStand& s = d->stands[k];
        gfx_setup_opaque(graph);
        gfx_setup_translucent(graph);
        m_actor_lights_opaque(&s.position, play);
        // Loaded into both lists because an umbrella may have a part in each. A stand that is gone
        // has scale 0, so its model collapses to a point.
        matrix_at(play, s.position, s.scale, opaque, translucent);
        // Umbrellas beyond the 32 models have no model of their own: nothing is drawn for them.
        if (s.index < 0 || s.index >= kShopUmbrellaModels) continue;
        const ShopModel& model = g_models.umbrella[s.index];
        if (model.opaque != nullptr) append(opaque, kGfxCallList, model.opaque);
        if (model.translucent != nullptr) append(translucent, kGfxCallList, model.translucent);
    }
}

// Each table is tested separately, as the three actors need not exist at the same time.
void shop_room_displays_reload(void) {
    const ServiceTablePointers& p = service_table_pointers();
    if (p.shop_room != nullptr && p.shop_room->reload != nullptr) p.shop_room->reload();
    if (p.shop_display != nullptr && p.shop_display->reload != nullptr) p.shop_display->reload();
    if (p.shop_umbrella != nullptr && p.shop_umbrella->reload != nullptr) p.shop_umbrella->reload();
}

namespace {

FileModels<ShopRoomModels> shop_room_file_models;

void shop_room_models_loaded() { file_models_loaded(shop_room_file_models, g_models, &shop_room_set_models); }

} // namespace

// The type string must mirror the struct member by member: three sets of 5 room models, the
// mannequin, then 32 umbrellas. The counts are written out here, so a change to kShopRooms or
// kShopUmbrellaModels must be repeated in it. ShopModel is declared first because the second type
// refers to it.
void shop_room_data_tables(void) {
    data_type<ShopModel>("ShopModel", "ref:GfxCommand ref:GfxCommand");
    data_type<ShopRoomModels>("ShopRoomModels", "ShopModel[5] ShopModel[5] ShopModel[5] ref:GfxCommand ShopModel[32]");
    data_table("shop_room_file_models", "ShopRoomModels", shop_room_file_models.file, &shop_room_models_loaded);
}
