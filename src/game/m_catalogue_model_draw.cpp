// The catalogue's shown entry: a furniture model turning in the overlay's 3-D view, or a flat
// picture (wallpaper, carpet, record sleeve) moved by its offset and scaled.
#include "game/m_catalogue_window.h"

#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_letter_window.h"
#include "game/m_submenu_ovl.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/two_end_arena.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kTurnToRadians = 2.0f * 3.14159265f / 65536.0f;

void furniture(submenu_manager* manager, PlayState* play, TwoEndArena* list, const catalogue_model& m, float x,
               float y) {
    const auto* profile = static_cast<const catalogue_furniture_profile*>(m.profile);
    if (profile == nullptr || (profile->lists == nullptr && m.anime.skeleton == nullptr)) return;
    menu_runtime().submenu_ovl_set_model_view(list, 330.0f, 25.0f, static_cast<int32_t>((x + 15.0f) * 4.0f),
                                              static_cast<int32_t>((y - 38.0f) * -4.0f), 0x900, 256, 256);
    // Lit from the eye of the view.
    submenu_ovl_set_model_light(list, 0.0f, 330.0f * std::sin(0x900 * kTurnToRadians) + 25.0f,
                                330.0f * std::cos(0x900 * kTurnToRadians));
    // Turned about the vertical axis, scaled, at its place (lifted by its display offset).
    mtxstk_translate(m.x, m.y + m.flat_offset, m.z, 0);
    mtxstk_rotate_y(static_cast<int16_t>(static_cast<int32_t>(m.rotation * 65536.0f / 360.0f)), kMtxCompose);
    mtxstk_scale(m.scale, m.scale, m.scale, kMtxCompose);
    if (m.anime.skeleton != nullptr) {
        const uint32_t bytes = uint32_t{m.anime.skeleton->joint_count} * sizeof(Q64Mtx);
        auto* matrices = static_cast<Q64Mtx*>(two_end_arena_take_tail(list, bytes));
        keyframe_draw_skeleton_into(play, const_cast<SkeletonAnime*>(&m.anime), matrices, nullptr, nullptr, nullptr,
                                    list);
    } else {
        menu_load_matrix(play, list);
        for (int32_t i = 0; i < profile->list_count; ++i) menu_call(list, profile->lists[i]);
    }
    submenu_ovl_set_view(manager, list, 0);
}

// The piece of a flat picture: at the page moved by the flat offset, scaled.
void flat_piece(PlayState* play, TwoEndArena* list, const catalogue_model& m, float x, float y) {
    menu_piece(play, list, (x + m.x) / m.scale, (y + m.flat_offset) / m.scale, 16.0f * m.scale, 16.0f * m.scale);
}

// The wall or floor picture loaded into the slot (segment 8) on its quad.
void room_picture(PlayState* play, TwoEndArena* list, const catalogue_model& m, float x, float y,
                  const char* vertices) {
    if (m.picture != nullptr) gfx_list_append(list, gfx_segment(8, m.picture, kCataloguePictureBytes, GfxShows::data));
    flat_piece(play, list, m, x, y);
    menu_call_asset(list, vertices);
}

// The stationery's paper, as the letter window draws it.
void paper(PlayState* play, TwoEndArena* list, const catalogue_model& m, float x, float y) {
    char name[48];
    const int32_t number = letter_paper_asset_number(m.display_index & 63);
    flat_piece(play, list, m, x, y);
    std::snprintf(name, sizeof name, "assets/lat_letter%02d_pal.bin", number);
    menu_call_asset(list, name);
    std::snprintf(name, sizeof name, "assets/lat_letter%02d_v.bin", number);
    menu_call_asset(list, name);
}

void sleeve(PlayState* play, TwoEndArena* list, const catalogue_model& m, float x, float y) {
    const float turn = 4096.0f * std::cos(static_cast<float>(m.countdown) * 546.0f * kTurnToRadians);
    mtxstk_scale(16.0f * m.scale, 16.0f * m.scale, 1.0f, 0);
    mtxstk_translate((x + m.x) / m.scale, (y + m.flat_offset) / m.scale, 140.0f, kMtxCompose);
    mtxstk_rotate_z(static_cast<int16_t>(turn), kMtxCompose);
    menu_load_matrix(play, list);
    menu_call_asset(list, "assets/clg_music_pal.bin");
    menu_call_asset(list, "assets/clg_music_tex.bin");
    menu_call_asset(list, "assets/clg_music_v.bin");
}

} // namespace

void catalogue_draw_model(submenu_manager* manager, PlayState* play, const catalogue_model& m, float x, float y) {
    if (play == nullptr || play->state.graph == nullptr || m.scale <= 0.0f) return;
    TwoEndArena* list = menu_list(play);
    switch (m.kind) {
    case kShowFurniture: furniture(manager, play, list, m, x, y); break;
    case kShowStationery: paper(play, list, m, x, y); break;
    case kShowWallpaper: room_picture(play, list, m, x, y, "assets/mCL_rom_myhome1_wall_v.bin"); break;
    case kShowCarpet: room_picture(play, list, m, x, y, "assets/clg_floor2_v.bin"); break;
    case kShowMusic: sleeve(play, list, m, x, y); break;
    default: break;
    }
}
