// The player's body draw: the face and clothing segments, the skeleton with the attach points
// its joint callbacks leave, the held item and the item being picked up or dug up.
#include "game/m_player.h"

#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/common_block.h"
#include "game/m_player_check.h"
#include "game/gfx_setup.h"
#include "game/m_player_frame.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

void bind_segment(PlayState* play, uint32_t segment, const void* address) {
    if (address == nullptr) return;
    gfx_list_append(graph_list(play->state.graph, kListOpaque), kGfxMoveWordSegment0 | (segment * 4),
                    gfx_addr32(address), address);
}

void foot(Vec3f* position, RotAngles* angles) {
    mtxstk_translation(position);
    Vec3f ahead;
    mtxstk_transform_z_offset(1.0f, &ahead);
    *angles = {0, static_cast<int16_t>(angle_atan2_s16(ahead.z - position->z, ahead.x - position->x)), 0};
}

int32_t after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles*,
                    Vec3f*) {
    auto* p = static_cast<PlayerActor*>(arg);
    switch (joint) {
    case 5: foot(&p->foot_b_position, &p->foot_b_angle); break;
    case 9: foot(&p->foot_a_position, &p->foot_a_angle); break;
    case 16: {
        const Vec3f offset = {1100.0f, 0.0f, 0.0f};
        mtxstk_transform_point(&offset, &p->other_hand_position);
        mtxstk_store(&p->other_hand_matrix);
        p->handover_attach = 0;
        break;
    }
    case 20: {
        const Vec3f before = p->hand_position;
        mtxstk_translation(&p->hand_position);
        p->hand_velocity = {p->hand_position.x - before.x, p->hand_position.y - before.y,
                            p->hand_position.z - before.z};
        mtxstk_store(&p->hand_matrix);
        break;
    }
    case 24: mtxstk_translation(&p->chest_position); break;
    case 25:
        mtxstk_translation(&p->head_position);
        if (p->head_effect > 0) {
            player_neighbours.effect_make(p->head_effect - 1, &p->head_position, 2, p->actor.shape_angle.y, play, -1, 0,
                                          0);
            p->head_effect = 0;
        }
        break;
    default: break;
    }
    return 1;
}

} // namespace

void m_player_body_draw(PlayerActor* p, PlayState* play) {
    bind_segment(play, 8, player_lib_eye_texture(play, p->eye_texture));
    bind_segment(play, 9, player_lib_mouth_texture(play, p->mouth_texture));
    bind_segment(play, 10, player_lib_cloth_data(play));
    bind_segment(play, 11, player_lib_cloth_palette_data(play));
    bind_segment(play, 12, player_lib_face_palette_data(play));
    Q64Mtx* matrices = p->joint_matrices[play->frame_counter & 1];
    // While the body glows its fog takes the glow colour and range, and the scene's afterwards.
    int32_t colour[3], fog[2];
    const bool glow = m_player_glow_fog(p, play, colour, fog) != 0;
    TwoEndArena* list = graph_list(play->state.graph, kListOpaque);
    if (glow)
        list->head = reinterpret_cast<uint8_t*>(gfx_set_fog(gfx_list_cursor(list), static_cast<uint8_t>(colour[0]),
                                                            static_cast<uint8_t>(colour[1]),
                                                            static_cast<uint8_t>(colour[2]), 255, fog[0], fog[1]));
    keyframe_draw_skeleton(play, &p->anime_main, matrices, nullptr, &after_joint, p);
    if (glow) list->head = reinterpret_cast<uint8_t*>(play_list_setup(play, gfx_list_cursor(list)));
    player_frame_hooks.draw_held_item(p, play);
    uint16_t item;
    Vec3f point;
    float scale;
    if (m_player_picked_item(p, &item, &point, &scale))
        player_neighbours.picked_item_draw(play, common_data.rt.place_kind != 0 ? 1 : 0, item, &point, scale);
}
