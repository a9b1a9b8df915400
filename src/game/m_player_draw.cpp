// The player's body draw: the face and clothing segments, the skeleton with the attach points
// its joint callbacks leave, the held item and the item being picked up or dug up.
#include "game/m_player.h"
#include "game/m_player_act.h"

#include <cmath>
#include <cstring>

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_player_anime.h"
#include "game/common_block.h"
#include "game/m_player_check.h"
#include "game/m_player_frame.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

// A null address appends nothing, so the segment keeps the binding it had before. The texture
// lookups return null for a missing bank or an index out of range, and the draw then goes on
// without that part.
void bind_segment(TwoEndArena* list, uint32_t segment, const void* address, uint32_t bytes) {
    if (address == nullptr) return;
    gfx_list_append(list, gfx_segment(segment, address, bytes, GfxShows::data));
}

// Works from the matrix on top of the stack: its translation is the position, and a point one unit
// along its own z axis, less that position, gives the direction. Pitch and roll are left at zero.
void foot(Vec3f* position, RotAngles* angles) {
    mtxstk_translation(position);
    Vec3f ahead;
    mtxstk_transform_z_offset(1.0f, &ahead);
    *angles = {0, static_cast<int16_t>(angle_atan2_s16(ahead.z - position->z, ahead.x - position->x)), 0};
}

// Passed to keyframe_draw_skeleton by m_player_body_draw, with the player as arg. Each case reads
// the matrix stack as it stands at that joint, so these values can't be worked out before or after
// the skeleton walk.
int32_t after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles*,
                    Vec3f*) {
    auto* p = static_cast<PlayerActor*>(arg);
    switch (joint) {
    case 5: foot(&p->foot_b_position, &p->foot_b_angle); break;
    case 9: foot(&p->foot_a_position, &p->foot_a_angle); break;
    case 16: {
        // The point lies 1100 along the joint's own x axis, before the matrix applies its scale
        // and rotation.
        const Vec3f offset = {1100.0f, 0.0f, 0.0f};
        mtxstk_transform_point(&offset, &p->other_hand_position);
        mtxstk_store(&p->other_hand_matrix);
        if (p->handover_attach) player_act_neighbours.handover_take_matrix(&p->other_hand_matrix);
        // Cleared on each pass, so one request hands over the matrix of one draw.
        p->handover_attach = 0;
        break;
    }
    case 20: {
        // The old position has to be copied before it is overwritten; the velocity is the movement
        // since the previous draw, not a rate per second.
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
        // Holds the effect number plus one so that 0 can mean none: 31 makes effect 30. Clearing
        // it keeps the effect from repeating on the next draw.
        if (p->head_effect > 0) {
            player_neighbours.effect_make(p->head_effect - 1, &p->head_position, 2, p->actor.shape_angle.y, play, -1, 0,
                                          0);
            p->head_effect = 0;
        }
        if (p->action == 84) {
            // The work area is raw bytes, so the struct is copied out, changed and copied back.
            // Without the copy back the flag would stay set and effect 30 would be made on each
            // draw.
            PlayerCarriedWork w;
            std::memcpy(&w, p->action_work, sizeof w);
            if (w.started != 0) {
                player_neighbours.effect_make(30, &p->head_position, 2, p->actor.shape_angle.y, play, -1, 0, 0);
                w.started = 0;
                std::memcpy(p->action_work, &w, sizeof w);
            }
        }
        break;
    default: break;
    }
    return 1;
}

// The roll of the ride actions: their own angle at the start of the work area (113, 116) or the
// boat's angle (114, 115); none for other actions.
bool ride_roll(const PlayerActor* p, int16_t* roll) {
    // roll is written just for the four ride actions; the caller's value stands for the others.
    switch (p->action) {
    case 113: std::memcpy(roll, p->action_work, sizeof *roll); return true;
    case 116: std::memcpy(roll, p->action_work + 14, sizeof *roll); return true;
    case 114:
    case 115: *roll = p->ride_angle; return true;
    default: return false;
    }
}

void put_fog(PlayState* play, const int32_t colour[3], int32_t near_z, int32_t far_z) {
    TwoEndArena* list = graph_list(play->state.graph, kListOpaque);
    GfxCommand* cursor =
        gfx_set_fog(gfx_list_cursor(list), static_cast<uint8_t>(colour[0]), static_cast<uint8_t>(colour[1]),
                    static_cast<uint8_t>(colour[2]), 255, near_z, far_z);
    // The fog commands were written at the cursor, so the head must move past them or the next
    // append would overwrite them.
    list->head = reinterpret_cast<uint8_t*>(cursor);
}

} // namespace

void m_player_bind_body_segments(PlayState* play, TwoEndArena* list, int32_t eye, int32_t mouth) {
    bind_segment(list, 8, player_lib_eye_texture(play, eye), kPlayerFacePartBytes);
    bind_segment(list, 9, player_lib_mouth_texture(play, mouth), kPlayerFacePartBytes);
    bind_segment(list, 10, player_lib_cloth_data(play), kPlayerClothTextureBytes);
    bind_segment(list, 11, player_lib_cloth_palette_data(play), kPlayerClothPaletteBytes);
    bind_segment(list, 12, player_lib_face_palette_data(play), kPlayerFacePaletteBytes);
}

// The segments are bound before the skeleton that samples them, and the held item follows the
// skeleton because the joint callbacks have by then stored this frame's hand matrices.
void m_player_body_draw(PlayerActor* p, PlayState* play) {
    m_player_bind_body_segments(play, graph_list(play->state.graph, kListOpaque), p->eye_texture, p->mouth_texture);
    int16_t roll = 0;
    const bool rolled = ride_roll(p, &roll);
    if (rolled) {
        mtxstk_push();
        mtxstk_rotate_z(static_cast<int16_t>(-roll), kMtxCompose);
    }
    // While the body glows its fog takes the glow colour and range, and the scene's afterwards.
    int32_t colour[3], fog[2];
    const bool glow = m_player_glow_fog(p, play, colour, fog) != 0;
    if (glow) put_fog(play, colour, fog[0], fog[1]);
    // Two matrix sets alternate on the low bit of the frame counter, frame 6 using set 0 and frame
    // 7 set 1, so this frame's matrices don't overwrite those of the frame before.
    Q64Mtx* matrices = p->joint_matrices[play->frame_counter & 1];
    keyframe_draw_skeleton(play, &p->anime_main, matrices, nullptr, &after_joint, p);
    if (glow) {
        TwoEndArena* list = graph_list(play->state.graph, kListOpaque);
        list->head = reinterpret_cast<uint8_t*>(play_list_setup(play, gfx_list_cursor(list)));
    }
    player_frame_hooks.draw_held_item(p, play);
    // Popped under the same condition as the push, to keep the stack balanced. The picked item
    // below is therefore drawn without the ride's roll.
    if (rolled) mtxstk_pop();
    uint16_t item;
    Vec3f point;
    float scale;
    if (!m_player_picked_item(p, &item, &point, &scale)) return;
    if (common_data.rt.place_kind != 0)
        player_neighbours.room_item_draw(play, item, &point, scale);
    else
        player_neighbours.field_item_draw(play, item, &point, scale);
}
