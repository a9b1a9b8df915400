// The pocket window's player picture as drawn: the round shadow, the player's body through the
// player's own face and clothing segments, the held tool at the hand, the item animation 3 shows
// and the sparkles of the clothes change.
#include "game/m_pocket_window.h"

#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/menu_draw.h"
#include "game/menu_player.h"
#include "game/original_design.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/two_end_arena.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cmath>

namespace {

// The player skeleton's hand joint, where the held item sits (as in the world's draw).
constexpr int32_t kHandJoint = 20;
// The player's own scale and the shadow size it is built with.
constexpr float kPlayerScale = 0.01f;
constexpr float kPlayerShadowSize = 18.0f;
constexpr int16_t kUmbrellaTool = 2;
// The matrix stack mode that sets the current matrix (composing is kMtxCompose).
constexpr uint8_t kPictureSet = 0;
constexpr uint16_t kFirstDesignUmbrella = 0x2224, kLastDesignUmbrella = 0x222B;

struct HandPlace {
    Matrix4f matrix;
    bool found;
};

int32_t after_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles*,
                    Vec3f*) {
    if (joint == kHandJoint) {
        auto* hand = static_cast<HandPlace*>(arg);
        mtxstk_store(&hand->matrix);
        hand->found = true;
    }
    return 1;
}

// Loads the current matrix as the model matrix from a kept place (or the list's tail when none).
void load_current(PlayState* play, TwoEndArena* list, Q64Mtx* kept) {
    Q64Mtx* m = kept != nullptr ? mtxstk_to_fixed(kept) : mtxstk_alloc_fixed(play->state.graph);
    if (m != nullptr) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
}

void draw_shadow(PlayState* play, TwoEndArena* list, const PlayerActor* player) {
    const float size = player != nullptr
                           ? std::max(std::fabs(player->actor.shadow_size_x), std::fabs(player->actor.shadow_size_z))
                           : kPlayerShadowSize;
    const float s = size / 19.0f * 0.018f;
    mtxstk_scale(s, s, s, kPictureSet);
    load_current(play, list, nullptr);
    menu_call_asset(list, "assets/ef_shadow_in_0.bin");
}

// The held tool at the hand; a design umbrella shows the player's design of its number.
void draw_held(PlayState* play, TwoEndArena* list, pocket_window* p, const HandPlace& hand, int16_t tool,
               const GfxCommand* model) {
    if (!hand.found || model == nullptr) return;
    const uint16_t held = menu_tool();
    if (tool == kUmbrellaTool && held >= kFirstDesignUmbrella && held <= kLastDesignUmbrella) {
        if (const uint8_t* record = player_current()) {
            const auto* design =
                reinterpret_cast<const original_design*>(record + kPrDesigns) + (held - kFirstDesignUmbrella);
            const uint16_t* palette = design_palette(design->palette);
            gfx_list_append(list, kGfxMoveWordSegment0 | 8 * 4, gfx_addr32(palette), palette);
            gfx_list_append(list, kGfxMoveWordSegment0 | 9 * 4, gfx_addr32(design->image), design->image);
        }
    }
    mtxstk_load(&hand.matrix);
    load_current(play, list, &p->held_matrix);
    menu_call(list, model);
}

void draw_shown(PlayState* play, TwoEndArena* list, pocket_window* p, const GfxCommand* model) {
    Vec3f at;
    float scale;
    if (model == nullptr || !pocket_shown_item_place(pocket_picture_frame_now(p), &at, &scale)) return;
    mtxstk_translate(at.x * kPlayerScale, at.y * kPlayerScale, at.z * kPlayerScale, kPictureSet);
    mtxstk_scale(scale, scale, scale, kMtxCompose);
    load_current(play, list, &p->shown_matrix);
    menu_call(list, model);
}

void draw_sparkles(PlayState* play, TwoEndArena* list, const pocket_window* p) {
    const GfxCommand* model = menu_asset("assets/ef_takurami01_1.bin");
    if (model == nullptr) return;
    for (const pocket_sparkle& s : p->sparkles) {
        if (s.life <= 0.0f) continue;
        mtxstk_translate(s.x, s.y, s.z, kPictureSet);
        mtxstk_scale(s.scale, s.scale, s.scale, kMtxCompose);
        load_current(play, list, nullptr);
        menu_call(list, model);
    }
}

} // namespace

void pocket_picture_draw(submenu_manager* m, PlayState* play, TwoEndArena* list, pocket_window* p) {
    if (play == nullptr || list == nullptr || p == nullptr) return;
    const pocket_picture_state& pic = m->overlay->picture;
    const pocket_picture_data* data = pocket_picture_data_in_use();
    PlayerActor* player = player_lib_player(play);
    mtxstk_push();
    draw_shadow(play, list, player);
    // The body through the player's own segments, in the face the player shows.
    m_player_bind_body_segments(play, list, player != nullptr ? player->eye_texture : 0,
                                player != nullptr ? player->mouth_texture : 0);
    HandPlace hand{};
    SkeletonAnime* body = &p->body[0];
    if (body->skeleton != nullptr) {
        const uint32_t bytes = static_cast<uint32_t>(body->skeleton->joint_count) * sizeof(Q64Mtx);
        auto* matrices = static_cast<Q64Mtx*>(two_end_arena_take_tail(list, bytes));
        mtxstk_scale(kPlayerScale, kPlayerScale, kPlayerScale, kPictureSet);
        keyframe_draw_skeleton_into(play, body, matrices, nullptr, &after_joint, &hand, list);
    }
    if (data != nullptr && pic.tool >= 0 && pic.tool < kPocketNoTool)
        draw_held(play, list, p, hand, pic.tool, data->tools[pic.tool]);
    if (data != nullptr && pic.anim == 3 && p->shown_item < kPocketShownItems)
        draw_shown(play, list, p, data->shown[p->shown_item]);
    draw_sparkles(play, list, p);
    mtxstk_pop();
}
