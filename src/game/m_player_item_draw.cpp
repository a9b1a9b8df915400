// The held item's draw with the hand matrix loaded: the display-list tools, the net and rod
// skeletons with the points they leave, the umbrella actor, the balloon on its string and the
// pinwheel.
#include "game/m_player_item.h"
#include "assets/data_tables.h"

#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_actor.h"
#include "game/m_player.h"
#include "game/m_player_anime.h"
#include "game/m_player_neighbours.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

// The fixed prop the carried player (84) holds; registered with the player's data.
const GfxCommand* m_player_carried_prop = nullptr;

void player_item_data_tables(void) { data_table("m_player_carried_prop", "ref:GfxCommand", m_player_carried_prop); }

namespace {

// Joint matrices of the item skeleton, one buffer per frame parity.
Q64Mtx item_matrices[2][8];

TwoEndArena* opaque(PlayState* play) { return graph_list(play->state.graph, kListOpaque); }

// Copies the matrix on top of the stack into frame memory and appends a load of that copy, so the
// stack must already hold the final transform. If the allocation returns null, no command is
// appended and a following list runs under whatever matrix was loaded before.
void matrix_command(PlayState* play) {
    Q64Mtx* m = mtxstk_alloc_fixed(play->state.graph);
    if (m != nullptr) gfx_list_append(opaque(play), kGfxLoadModelMatrix, gfx_addr32(m), m);
}

// A null list is skipped, which is how a ring slot without a model ends up drawing nothing.
void call_list(PlayState* play, const void* list) {
    if (list != nullptr) gfx_list_append(opaque(play), kGfxCallList, gfx_addr32(list), list);
}

// The model of the item ring's slot in use.
const void* ring_model(const PlayerActor* p) {
    // Element 4 of the ring selects the slot; the mask keeps it to element 0 or 1 whatever the
    // counter holds, so 3 reads slot 1.
    const int32_t slot = p->item_anime_ring[4] & 1;
    const int32_t index = p->item_anime_ring[slot];
    return index >= 0 && index < 50 ? m_player_item_model_table[index] : nullptr;
}

// Runs the skeleton under the current matrix and passes the player as the callbacks' argument,
// which net_before and rod_after cast back to PlayerActor.
void draw_skeleton(PlayerActor* p, PlayState* play, KeyframeJointCallback before, KeyframeJointCallback after) {
    if (p->item_anime.skeleton == nullptr) return;
    // The buffer alternates with the frame's parity, so filling this frame's joint matrices leaves
    // those referenced by the previous frame's display list untouched.
    keyframe_draw_skeleton(play, &p->item_anime, item_matrices[play->frame_counter & 1], before, after, p);
}

// Bends the net at joint 3 by the angles that m_player_net_settle eases during the move. They are
// added to the animated rotation, so the item animation still shows through, and the cast wraps
// the sum at a full turn: 0x7000 + 0x2000 becomes -0x7000.
int32_t net_before(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                   RotAngles* rotation, Vec3f*) {
    if (joint == 3) {
        const auto* p = static_cast<PlayerActor*>(arg);
        rotation->x = static_cast<int16_t>(rotation->x + p->net_joint_angles[0]);
        rotation->y = static_cast<int16_t>(rotation->y + p->net_joint_angles[1]);
        rotation->z = static_cast<int16_t>(rotation->z + p->net_joint_angles[2]);
    }
    return 1;
}

// Runs while joint 4's matrix is still current, so a point 1050 along that joint's x axis comes
// out as a world position. m_player_item_float_tip hands it to the float on a later move.
int32_t rod_after(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles*,
                  Vec3f*) {
    if (joint == 4) {
        const Vec3f offset = {1050.0f, 0.0f, 0.0f};
        mtxstk_transform_point(&offset, &static_cast<PlayerActor*>(arg)->rod_line_point);
    }
    return 1;
}

// The balloon's joints 1-3 are drawn between two render-mode changes.
int32_t balloon_before(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void*, RotAngles*,
                       Vec3f*) {
    if (joint >= 1 && joint <= 3) {
        // The sync lets primitives already queued finish before the mode changes under them.
        gfx_list_append(opaque(play), kGfxPipeSync, 0, nullptr);
        gfx_list_append(opaque(play), 0xCE000000u, 80, nullptr);
    }
    return 1;
}
int32_t balloon_after(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void*, RotAngles*,
                      Vec3f*) {
    if (joint >= 1 && joint <= 3) {
        gfx_list_append(opaque(play), kGfxPipeSync, 0, nullptr);
        // Each of the joints 1-3 gets this second mode after it, so a joint outside that range
        // that is drawn later does not inherit the mode set by balloon_before.
        gfx_list_append(opaque(play), 0xCE000000u, 144, nullptr);
    }
    return 1;
}

// The turn comes first because the handle and head points are measured along the turned z axis.
// They include the item scale, which the caller has already put on the stack.
void draw_net(PlayerActor* p, PlayState* play) {
    mtxstk_rotate_zyx(0, 3000, 0, kMtxCompose);
    mtxstk_transform_z_offset(-2400.0f, &p->net_handle_points[0]);
    mtxstk_transform_z_offset(5500.0f, &p->net_handle_points[1]);
    mtxstk_transform_z_offset(4000.0f, &p->net_head_point);
    // Both swing points restart from the head point at each draw.
    p->net_swing_points[0] = p->net_swing_points[1] = p->net_head_point;
    draw_skeleton(p, play, &net_before, nullptr);
}

void draw_rod(PlayerActor* p, PlayState* play) {
    // The tip lies on the z axis, so the roll about z on the next line does not move it.
    mtxstk_transform_z_offset(6000.0f, &p->rod_tip);
    mtxstk_rotate_z(p->rod_roll, kMtxCompose);
    draw_skeleton(p, play, nullptr, &rod_after);
    // Set after the tip and line points are stored. While this is zero the float code works from
    // m_player_rod_tip_estimate instead.
    p->rod_tip_valid = 1;
}

void draw_balloon(PlayerActor* p, PlayState* play) {
    // A pause freezes the sway but the balloon is still drawn. The sway has to precede the pose,
    // because it chooses the animation frame that is then posed.
    if (!play->pause.paused) {
        m_player_balloon_sway(p);
        m_player_item_anime_pose(p);
    }
    PlayerBalloon* b = m_player_balloon(p);
    mtxstk_push();
    // Mode 0, unlike the kMtxCompose calls after it, starts a new matrix at the hand position, so
    // the balloon does not tilt with the hand. The actor's scale is lost with the old matrix and
    // is multiplied back in below.
    mtxstk_translate(p->hand_position.x, p->hand_position.y, p->hand_position.z, 0);
    mtxstk_rotate_y(p->actor.shape_angle.y, kMtxCompose);
    // The three angles add up around the same axis and the cast wraps the sum. With all of them at
    // zero the balloon stands at -0x4000, a quarter turn.
    mtxstk_rotate_x(static_cast<int16_t>(b->string_angle + b->side_angle + b->bob_angle - 0x4000), kMtxCompose);
    mtxstk_rotate_z(0x4000, kMtxCompose);
    mtxstk_rotate_x(b->swing_angle, kMtxCompose);
    const float scale = p->item_scale * p->actor.scale.x;
    mtxstk_scale(scale, scale, scale, kMtxCompose);
    m_actor_lights_opaque(&p->hand_position, play);
    draw_skeleton(p, play, &balloon_before, &balloon_after);
    mtxstk_pop();
    // From the next draw on, the sway may use the hand's velocity.
    b->first_frame = 0;
    p->item_drawn = 1;
}

void draw_pinwheel(PlayerActor* p, PlayState* play) {
    // Takes back half of the body's pitch: a shape angle of 4096 turns the pinwheel by -2048.
    mtxstk_rotate_y(static_cast<int16_t>(-0.5f * p->actor.shape_angle.x), kMtxCompose);
    draw_skeleton(p, play, nullptr, nullptr);
    // Stores the hand point after the draw; m_player_pinwheel_spin measures the hand's travel from
    // the last two of these.
    m_player_pinwheel_anchor(p);
}

} // namespace

void m_player_item_draw(PlayerActor* p, PlayState* play) {
    const int32_t state = p->item_state;
    // Leaves before the push, so the matrix stack stays balanced. Each exit after the push needs
    // its own pop.
    if (state < 0 || state >= kItemStates) return;
    mtxstk_push();
    mtxstk_load(&p->hand_matrix);
    if (state == 0) {
        if (p->action == 84 && m_player_carried_prop != nullptr) {
            matrix_command(play);
            call_list(play, m_player_carried_prop);
        }
        p->rod_tip_valid = 0;
        p->item_drawn = 0;
        mtxstk_pop();
        return;
    }
    // The scale must be on the stack before matrix_command copies it, or the plain model lists
    // would be drawn at full size.
    if (p->item_scale != 1.0f) mtxstk_scale(p->item_scale, p->item_scale, p->item_scale, kMtxCompose);
    matrix_command(play);
    const bool keeps_anchor = state == 21 || state == 22;
    // Clearing the flag in the other states makes the next pinwheel draw set both anchors to the
    // hand, so no travel is measured from an old position.
    if (!keeps_anchor) p->item_drawn = 0;
    // Rod states keep the flag, so a move can use the points left by the previous draw; any other
    // state sends the float code back to the estimate.
    if (state < 11 || state > 19) p->rod_tip_valid = 0;
    switch (state) {
    case 1:
        mtxstk_transform_z_offset(1500.0f, &p->axe_tip);
        call_list(play, ring_model(p));
        break;
    case 20:
        mtxstk_transform_z_offset(2200.0f, &p->shovel_tip);
        call_list(play, ring_model(p));
        break;
    case 23: call_list(play, ring_model(p)); break;
    case 10:
        // The umbrella is an actor of its own: it receives the scaled hand matrix and no list is
        // appended here.
        if (p->umbrella_actor != nullptr) player_neighbours.tool_take_matrix(p->umbrella_actor, mtxstk_current());
        break;
    case 21: draw_balloon(p, play); break;
    case 22: draw_pinwheel(p, play); break;
    default:
        if (state >= 2 && state <= 9)
            draw_net(p, play);
        else if (state >= 11 && state <= 19)
            draw_rod(p, play);
        break;
    }
    mtxstk_pop();
}
