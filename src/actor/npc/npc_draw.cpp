// The standard villager draw: body, clothing, eye and mouth textures bound to their segments, the
// skeleton with the joint callbacks that place the root, turn the head, record the feet and hand
// matrices to attached actors, and the shadow's position. A villager drawn only in a wider
// window's margins is drawn as it stands: its head does not turn, the places the game reads (feet,
// hands) are not recorded and its animation makes no effects, as when the game's view leaves it out.
#include "actor/npc/npc_clothing.h"
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/npc_data.h"
#include "actor/npc/npc_procs.h"

#include "actor/control/ac_handover.h"
#include "actor/tool/held_tool.h"

#include "assets/data_file.h"
#include "game/common_block.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_npc_schedule.h"
#include "game/original_design.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

constexpr uint16_t kTranslucentVillager = 0xD06F;
constexpr uint32_t kEyePalette = 0xF08D4010u;
constexpr uint32_t kClothingPalette = 0xF08E4010u;
constexpr uint32_t kBodyPalette = 0xF08F4010u;
constexpr uint32_t kRenderModeWord = 0xE200001Cu;
constexpr uint32_t kTranslucentMode = 0xC8104A70u;
constexpr uint32_t kExtraDesignAt = 0x23F20; // a design record, its palette number after it

struct Draw {
    npc_actor* npc;
    TwoEndArena* list;
    bool translucent;
    bool game_view; // the game's own view draws the villager: the draw may change the game's state
};

void put(TwoEndArena* list, uint32_t w0, const void* data) { gfx_list_append(list, w0, gfx_addr32(data), data); }

// Segment n over `bytes` bytes of a texture.
void segment(TwoEndArena* list, uint32_t n, const void* data, uint64_t bytes) {
    if (data != nullptr) gfx_list_append(list, gfx_segment(n, data, bytes, GfxShows::data));
}
// A texture of the character's data: its record bounds what the file's lists read of it.
void file_segment(TwoEndArena* list, uint32_t n, const void* data) { segment(list, n, data, data_file_bytes_at(data)); }

void texture_with_palette(TwoEndArena* list, uint32_t n, const void* texture, uint64_t bytes, uint32_t palette_command,
                          const void* palette) {
    segment(list, n, texture, bytes);
    if (palette != nullptr) put(list, palette_command, palette);
}

bool wears_extra_design(const npc_actor* npc) {
    const uint16_t id = npc_base(npc)->name_id;
    return id == 0xD075 || (id == 0xD076 && npc->special_slot != nullptr && npc->special_slot->villager_id == 0xD076);
}

void face(TwoEndArena* list, const npc_actor* npc) {
    if (wears_extra_design(npc)) {
        const auto* design = reinterpret_cast<const original_design*>(
            reinterpret_cast<const uint8_t*>(&common_data.save) + kExtraDesignAt);
        const uint8_t palette = reinterpret_cast<const uint8_t*>(design)[kDesignBytes];
        texture_with_palette(list, 8, design->image, sizeof design->image, kEyePalette, design_palette(palette));
        return;
    }
    if (npc->eye.texture < 8) file_segment(list, 8, npc->textures[2 + npc->eye.texture]);
    if (npc->mouth.texture < 8) file_segment(list, 9, npc->textures[10 + npc->mouth.texture]);
}

void clothing(TwoEndArena* list, const npc_actor* npc) {
    const uint8_t index = npc->clothing_index;
    if (index == kNpcClothingOwnIndex && npc->design_index < 4) {
        const auto* design = reinterpret_cast<const original_design*>(common_data.save.designs[npc->design_index]);
        texture_with_palette(list, 10, design->image, sizeof design->image, kClothingPalette,
                             design_palette(design->palette));
    } else if (index >= 1 && index <= 10) {
        texture_with_palette(list, 10, npc_clothing_texture(index), kNpcClothingTextureBytes, kClothingPalette,
                             npc_clothing_palette(index));
    }
}

// A matrix for an attached actor: this joint's, scaled.
void hand_matrix(NpcAttachMatrix* out, float scale) {
    mtxstk_push();
    mtxstk_scale(scale, scale, scale, kMtxCompose);
    mtxstk_store(&out->matrix);
    mtxstk_pop();
}

// The held tools draw at the matrix their holder gives them in its draw.
void give_tool(Actor* tool, NpcAttachMatrix* out, float scale) {
    hand_matrix(out, scale);
    held_tool_take_matrix(tool, &out->matrix);
}

int32_t before_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t* flags, void* arg,
                     RotAngles* rotation, Vec3f* translation) {
    const Draw* d = static_cast<const Draw*>(arg);
    npc_actor* npc = d->npc;
    Actor* a = npc_base(npc);
    if (d->translucent) *flags |= 1;
    if (joint == 0) {
        // Placed at the world position, or under the caller's matrix (a rider on what carries it);
        // either way at the body's own scale.
        if (!npc->keep_draw_matrix) {
            const Vec3f& p = a->world.pos;
            mtxstk_set_translate_rotate_yxz(&a->shape_angle, p.x, p.y + a->shape_y_offset * a->scale.y, p.z);
        }
        mtxstk_scale(0.01f, a->scale.y, 0.01f, kMtxCompose);
        mtxstk_translate(translation->x, translation->y, translation->z, kMtxCompose);
        mtxstk_scale(a->scale.x * 100.0f, 1.0f, a->scale.z * 100.0f, kMtxCompose);
        *translation = {0.0f, 0.0f, 0.0f};
    } else if (joint == 21) {
        if (d->game_view) npc_head_turn(npc, play);
        rotation->x = static_cast<int16_t>(rotation->x + npc->head_y);
        rotation->y = static_cast<int16_t>(rotation->y + npc->head_x);
    }
    return 1;
}

int32_t after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles*,
                    Vec3f*) {
    const Draw* d = static_cast<const Draw*>(arg);
    npc_actor* npc = d->npc;
    const float attach = 1.0f / (100.0f * npc_base(npc)->scale.x);
    switch (joint) {
    case 3: mtxstk_translation(&npc->shadow_position); break;
    case 5:
        if (d->game_view) mtxstk_translation(&npc->feet[0]);
        break;
    case 9:
        if (d->game_view) mtxstk_translation(&npc->feet[1]);
        break;
    case 16:
        if (d->game_view) mtxstk_translation(&npc->handover_position);
        if (npc->handover_actor != nullptr) {
            hand_matrix(&npc->handover_matrix, 0.01f);
            handover_take_matrix(npc->handover_actor, &npc->handover_matrix.matrix);
        }
        break;
    case 20:
        if (d->game_view) mtxstk_translation(&npc->umbrella_position);
        if (npc->umbrella_actor != nullptr) give_tool(npc->umbrella_actor, &npc->umbrella_matrix, attach);
        break;
    case 21:
        // The head: what looks at the villager (the talk cameras, other villagers) looks here.
        if (d->game_view) mtxstk_translation(&npc_base(npc)->eye.pos);
        break;
    case 25:
        if (d->game_view) npc_anime_effects(npc, play);
        break;
    default: break;
    }
    if (npc->held_tool_actor != nullptr && joint == npc->held_tool_attach)
        give_tool(npc->held_tool_actor, &npc->tool_matrix, attach);
    return 1;
}

} // namespace

void npc_main_draw(Actor* actor, PlayState* play) {
    npc_actor* npc = npc_of(actor);
    if (npc->hidden) return;
    SkeletonAnime* main = &npc->anime[0];
    if (main->skeleton == nullptr || main->skeleton->joint_count == 0) return;
    GraphContext* g = play->state.graph;
    auto* matrices = static_cast<Q64Mtx*>(
        two_end_arena_alloc_tail(graph_list(g, kListOpaque), sizeof(Q64Mtx) * main->skeleton->joint_count));
    Draw d{npc, nullptr, actor->name_id == kTranslucentVillager, m_actor_in_game_view(actor)};
    if (d.translucent) {
        d.list = graph_list(g, kListTranslucent);
        if (npc_model_data.translucent_setup != nullptr) put(d.list, kGfxCallList, npc_model_data.translucent_setup);
        const ActorProfile* profile = actor->slot != nullptr ? actor->slot->profile : nullptr;
        if (profile != nullptr && (reinterpret_cast<const uint8_t*>(actor)[profile->instance_size - 1] & 0x80)) {
            gfx_list_append(d.list, kGfxPipeSync, 0, nullptr);
            gfx_list_append(d.list, kRenderModeWord, kTranslucentMode, nullptr);
        }
    } else {
        d.list = graph_list(g, kListOpaque);
        gfx_setup_opaque(g);
    }
    gfx_list_append(d.list, 0xCE000000u, 127, nullptr);
    gfx_list_append(d.list, 0xD5020001u, 0, nullptr);
    face(d.list, npc);
    texture_with_palette(d.list, 11, npc->textures[0], data_file_bytes_at(npc->textures[0]), kBodyPalette,
                         npc->textures[1]);
    clothing(d.list, npc);
    keyframe_draw_skeleton(play, main, matrices, &before_joint, &after_joint, &d);
    gfx_list_append(d.list, 0xCE000000u, 144, nullptr);
    gfx_list_append(d.list, 0xD5020000u, 0, nullptr);
    actor->shadow_pos = &npc->shadow_position;
}
