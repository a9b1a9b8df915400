/*
 * Draws the wall of a museum room and fades it out while the camera looks from its side, then back
 * in. The constructor looks up the room once from the saved scene, the move step shifts the alpha
 * by the camera's turn code, and the draw step puts that alpha into the colour of the room's wall
 * model. In any other scene the room is -1 and both steps do nothing.
 */
#include "actor/museum/museum_building.h"

#include "game/camera.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/m_environment.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

// The row number is also the index of the wall model, so the order has to match
// museum_building_models.room_walls.
const MuseumRoomWallRow museum_room_walls[2] = {{38, 1}, {39, 0}};

const ActorProfile museum_room_wall_profile = {
    kMuseumRoomWallProfile, kPartControllers,       0x20000030u, 0, 3, 440, &museum_room_wall_ct, &structure_proc_empty,
    &museum_room_wall_move, &museum_room_wall_draw, nullptr,
};
static_assert(sizeof(MuseumRoomWall) <= 440);

namespace {
MuseumRoomWall* wall(Actor* actor) { return reinterpret_cast<MuseumRoomWall*>(actor); }
} // namespace

int32_t museum_room_wall_room(void) {
    for (int32_t i = 0; i < 2; i++)
        if (common_data.save.header.scene == static_cast<uint32_t>(museum_room_walls[i].scene)) return i;
    return -1;
}

void museum_room_wall_ct(Actor* actor, PlayState*) {
    MuseumRoomWall* w = wall(actor);
    w->alpha = 255.0f;
    w->room = museum_room_wall_room();
}

void museum_room_wall_move(Actor* actor, PlayState* play) {
    MuseumRoomWall* w = wall(actor);
    if (w->room < 0) return;
    const int32_t view = camera_turn_code(play);
    const int32_t k = museum_room_walls[w->room].side == 0 ? 3 : 1;
    // Masking out bit 2 accepts a difference of 0 or 4. With side 0, k is 3, so view codes 3 and 7
    // fade the wall out.
    const bool out = ((view - k) & ~4) == 0;
    w->alpha += out ? -24.0f : 24.0f;
    // A full fade takes 11 steps: ten bring 255 down to 15, the next gives -9, clamped to 0.
    // Without the clamp the & 0xFF in the draw step would turn -9 into 247, nearly opaque.
    if (w->alpha < 0.0f) w->alpha = 0.0f;
    if (w->alpha > 255.0f) w->alpha = 255.0f;
}

void museum_room_wall_draw(Actor* actor, PlayState* play) {
    MuseumRoomWall* w = wall(actor);
    if (w->room < 0) return;
    uint8_t r = 0, g = 0, b = 0;
    env_room_colour(play, &r, &g, &b);
    mtxstk_translate(0.0f, 0.0f, 0.0f, 0);
    mtxstk_rotate_y(0, kMtxCompose);
    mtxstk_scale(0.0625f, 0.0625f, 0.0625f, kMtxCompose);
    GraphContext* graph = play->state.graph;
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_list_append(translucent, kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_list_append(translucent, kGfxPrimColour, structure_rgba(r, g, b, static_cast<int32_t>(w->alpha) & 0xFF),
                    nullptr);
    const GfxCommand* list = museum_building_models.room_walls[w->room];
    if (list != nullptr) gfx_list_append(translucent, kGfxCallList, gfx_addr32(list), list);
}
