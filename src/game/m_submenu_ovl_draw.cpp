// The overlay's drawing services: the 2-D and model views, item, letter and design icons, and
// images loaded in strips.
#include "game/m_submenu_ovl.h"

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_design_storage.h"
#include "game/m_design_window.h"
#include "game/m_font.h"
#include "game/m_light.h"
#include "game/m_link_window.h"
#include "game/m_string.h"
#include "game/m_submenu.h"
#include "game/mail_letter.h"
#include "game/menu_commands.h"
#include "game/menu_draw.h"
#include "game/original_design.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/two_end_arena.h"
#include "game/view.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The display list stores this address, so the matrix is static and outlives the call.
const Q64Mtx* identity_matrix() {
    static Q64Mtx identity;
    static bool made = false;
    if (!made) {
        fmtx_identity(&identity);
        made = true;
    }
    return &identity;
}

// Takes the record from the tail of the arena whose head receives the commands, so it lasts as
// long as the list. The result may be null, and no constructor runs, so T must be plain data.
template <class T>
T* tail_record(TwoEndArena* list) {
    return static_cast<T*>(two_end_arena_alloc_tail(list, sizeof(T)));
}

// The fixed list of an icon: "family:index" when the family has several, else the family.
const GfxCommand* icon_list(const char* family, int32_t index) {
    // A negative index means a single icon stored under the family name alone; index 3 asks for
    // the family name followed by ":3".
    if (index < 0) return menu_asset(family);
    char name[80];
    std::snprintf(name, sizeof name, "%s:%d", family, static_cast<int>(index));
    return menu_asset(name);
}

constexpr const char* kIconQuad = "assets/inv_mwin_icon_v.bin";

// The light of the menus' models: a soft ambient and one white light from before and above.
constexpr uint8_t kModelAmbient[3] = {100, 100, 100};
constexpr int8_t kModelLightDirection[3] = {0, 60, 60};
constexpr uint8_t kModelLightColour[3] = {255, 255, 255};

// If the arena has no room for the record, no light commands are added and the lights set before
// stay in force.
void model_lights(TwoEndArena* list, const int8_t* direction = kModelLightDirection) {
    auto* record = tail_record<LightsRecord>(list);
    if (record == nullptr) return;
    std::memset(record, 0, sizeof *record);
    std::memcpy(record->ambient, kModelAmbient, 3);
    // The record holds the ambient colour twice, 4 bytes apart, and both copies must agree.
    std::memcpy(record->ambient + 4, kModelAmbient, 3);
    PointLight light{};
    light_init_directional(&light, direction[0], direction[1], direction[2], kModelLightColour[0], kModelLightColour[1],
                           kModelLightColour[2]);
    LightNode node{&light, nullptr, nullptr};
    light_collect(record, &node, nullptr);
    light_emit_list(record, list);
}
constexpr const char* kGlow = "assets/inv_win_mark_tex.bin";

// The 16 icon lists of the goods sub-classes.
constexpr const char* kGoodsIcons[16] = {
    "assets/inv_mwin_goods00_tex.bin", "assets/inv_mwin_goods01_tex.bin", "assets/inv_mwin_goods02_tex.bin",
    "assets/inv_mwin_goods03_tex.bin", "assets/inv_mwin_goods04_tex.bin", "assets/inv_mwin_goods05_tex.bin",
    "assets/inv_mwin_goods06_tex.bin", "assets/inv_mwin_goods07_tex.bin", "assets/inv_mwin_goods08_tex.bin",
    "assets/inv_mwin_goods09_tex.bin", "assets/inv_mwin_goods10_tex.bin", "assets/inv_mwin_goods11_tex.bin",
    "assets/inv_mwin_goods12_tex.bin", "assets/inv_mwin_goods13_tex.bin", "assets/inv_mwin_goods14_tex.bin",
    "assets/inv_mwin_goods15_tex.bin",
};

// Gives 0 without a current game state, which holds the glow at one level.
uint32_t frame_count() {
    const GameState* state = game_current_state;
    return state != nullptr ? state->frame_counter : 0;
}

// The colours of an icon: shadow dark, selectable white, else dimmed.
void icon_colours(TwoEndArena* list, int32_t selectable, int32_t shadow, uint8_t alpha) {
    // Shadow wins over selectable, and its alpha is half the icon's. The dimmed case uses a fixed
    // alpha of 100 and ignores the one passed in.
    if (shadow)
        menu_prim(list, 0, 0, 0, static_cast<uint8_t>(alpha / 2));
    else if (selectable)
        menu_prim(list, 255, 255, 255, alpha);
    else
        menu_prim(list, 100, 115, 160, 100);
}

// Covers the same 16-unit piece as the icon, so it must be drawn after it. The level scales the
// alpha: 0.5 gives 127.
void glow(TwoEndArena* list, float x, float y, float scale) {
    const float level = submenu_ovl_blink(frame_count(), 40);
    menu_prim(list, 255, 255, 255, static_cast<uint8_t>(255.0f * level));
    menu_piece(nullptr, list, x, y, 16.0f * scale, 16.0f * scale);
    menu_call_asset(list, kGlow);
    menu_call_asset(list, kIconQuad);
}

} // namespace

// Mode 1 sets the flat menu view and remembers its projection. Any other mode returns to that view
// after something else, such as a model view, changed the projection and viewport.
void submenu_ovl_set_view_real(submenu_manager* m, TwoEndArena* list, int32_t mode) {
    if (list == nullptr) return;
    submenu_overlay* o = m != nullptr ? m->overlay : nullptr;
    if (mode == 1) {
        font_set_ortho(list);
        // Reads back the command just written, so this depends on font_set_ortho ending with the
        // command that carries the projection. The pointer is useful only as long as that list's
        // memory.
        if (o != nullptr) o->saved_projection = reinterpret_cast<const Q64Mtx*>(gfx_list_cursor(list)[-1].ptr);
        return;
    }
    PlayState* play = submenu_play(m);
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    GfxCommand* cursor = gfx_list_cursor(list);
    if (play != nullptr) {
        const ViewRect& r = play->view.rect;
        view_write_scissor(&cursor, r.left, r.top, r.right, r.bottom);
        // The scissor was written through a local cursor. The head must catch up before anything
        // else is appended, or those commands would be overwritten.
        list->head = reinterpret_cast<uint8_t*>(cursor);
        // The command refers to the viewport by address, so a copy in the arena keeps it
        // independent of later changes to the play view. Without room for it, the viewport is left
        // alone.
        if (auto* vp = tail_record<Viewport>(list)) {
            *vp = play->view.viewport;
            gfx_list_append(list, kGfxViewport, gfx_addr32(vp), vp);
        }
        // Fetched again because the append moved the head.
        cursor = gfx_list_cursor(list);
    }
    // Opens the scissor to the full 640 by 480 picture, replacing the play view's rectangle for
    // what follows.
    view_write_scissor(&cursor, 0, 0, 640, 480);
    list->head = reinterpret_cast<uint8_t*>(cursor);
    if (o != nullptr && o->saved_projection != nullptr)
        gfx_list_append(list, kGfxLoadProjection, gfx_addr32(o->saved_projection), o->saved_projection);
    else
        font_set_ortho(list);
}

void submenu_ovl_font_setup_real(submenu_manager*, PlayState* play) {
    TwoEndArena* list = menu_list(play);
    font_set_ortho(list);
    submenu_ovl_load_identity(list);
}

// Leaves the projection alone, unlike submenu_ovl_font_setup_real.
void submenu_ovl_setup_2d_real(submenu_manager*, TwoEndArena* list) {
    if (list == nullptr) return;
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    submenu_ovl_load_identity(list);
}

void submenu_ovl_load_identity(TwoEndArena* list) {
    const Q64Mtx* identity = identity_matrix();
    gfx_list_append(list, 0xDA380003u, gfx_addr32(identity), identity);
}

// Call this after submenu_ovl_set_model_view, which sets the default light itself. The longest
// component is scaled to 127 and the others in proportion: (0, 30, 60) becomes (0, 64, 127).
void submenu_ovl_set_model_light(TwoEndArena* list, float x, float y, float z) {
    const float longest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
    // A zero vector has no direction and would divide by zero, so the lights stay as they were.
    if (list == nullptr || longest <= 0.0f) return;
    const auto part = [&](float v) { return static_cast<int8_t>(std::lround(v * 127.0f / longest)); };
    const int8_t direction[3] = {part(x), part(y), part(z)};
    model_lights(list, direction);
}

// Puts the eye on a circle around the point (0, look_height, 0): pitch 0 is straight ahead on the
// z axis, and a quarter turn is overhead. Width and height are doubled for the viewport while
// screen_x and screen_y go in as given, so the two pairs are in different scales.
void submenu_ovl_set_model_view(TwoEndArena* list, float eye_distance, float look_height, int32_t screen_x,
                                int32_t screen_y, int16_t pitch, int32_t width, int32_t height) {
    if (list == nullptr || width <= 0 || height <= 0) return;
    // All three records are taken before the first command, so a full arena leaves the list
    // without a half-set view.
    auto* vp = tail_record<Viewport>(list);
    auto* projection = tail_record<Q64Mtx>(list);
    auto* viewing = tail_record<Q64Mtx>(list);
    if (vp == nullptr || projection == nullptr || viewing == nullptr) return;
    *vp = {{static_cast<int16_t>(width * 2), static_cast<int16_t>(height * 2), 511, 0},
           {static_cast<int16_t>(screen_x), static_cast<int16_t>(screen_y), 511, 0}};
    // A width of exactly 256 gets a narrower angle of 20 degrees and a depth range of 100 to 800,
    // so a model closer to the eye than 100 is cut away there.
    const bool small = width == 256;
    uint16_t normalisation = 0;
    fmtx_perspective(projection, &normalisation, small ? 20.0f : 35.0f,
                     static_cast<float>(width) / static_cast<float>(height), small ? 100.0f : 1.0f,
                     small ? 800.0f : 2000.0f, 1.0f);
    uint16_t angle = static_cast<uint16_t>(pitch);
    // At an exact quarter turn the line of sight is parallel to the up vector and the look-at
    // matrix has no solution; moving 0x100 further avoids that.
    if (angle == 0x4000) angle = 0x4100;
    if (angle == 0xC000) angle = 0xC100;
    const float radians = static_cast<float>(static_cast<int16_t>(angle)) * (3.14159265f / 32768.0f);
    // Up turns negative for angles from 0x4000 to 0xBFFF, where the eye has gone over the top, so
    // the picture doesn't flip there. Pitch 0 gives 0xC000 after the subtraction, its top bit is
    // set, and up is 1.
    const float up = ((static_cast<uint16_t>(angle - 0x4000) >> 15) & 1) == 0 ? -1.0f : 1.0f;
    fmtx_look_at(viewing, 0.0f, std::sin(radians) * eye_distance + look_height, std::cos(radians) * eye_distance, 0.0f,
                 look_height, 0.0f, 0.0f, up, 0.0f);
    gfx_list_append(list, kGfxViewport, gfx_addr32(vp), vp);
    gfx_list_append(list, kGfxPerspNorm, normalisation, nullptr);
    gfx_list_append(list, kGfxLoadProjection, gfx_addr32(projection), projection);
    // The viewing matrix is multiplied onto the projection just loaded, so the order matters, and
    // the model matrix stays free for the caller.
    gfx_list_append(list, kGfxMulProjection, gfx_addr32(viewing), viewing);
    model_lights(list);
    GfxCommand* cursor = gfx_list_cursor(list);
    cursor = gfx_set_fog(cursor, 255, 255, 255, 255, 1000, 1000);
    // Without this the fog commands would be overwritten by the next append.
    list->head = reinterpret_cast<uint8_t*>(cursor);
}

// A present hides the item, so its code isn't looked at. The variant then picks one of 12 pictures
// and fades the icon beyond 22: 23 gives alpha 245, 35 gives 127, and 48 or more gives 0.
submenu_icon submenu_ovl_item_icon(uint16_t item, int32_t present, int32_t variant) {
    if (present) {
        const int32_t alpha = variant > 22 ? std::clamp((12240 - variant * 255) / 26, 0, 255) : 255;
        return {"assets/inv_mwin_pbox_tex.bin", std::clamp(variant, 0, 11), 0, static_cast<uint8_t>(alpha)};
    }
    // This range and the next lie in class 1, so they must be tested before the class check, which
    // would give them the leaf.
    if (item >= 0x15B0 && item <= 0x17AB) return {"assets/inv_mwin_haniwa_tex.bin", -1, 0, 255};
    if (item >= 0x1EEC && item <= 0x1F4F) return {"assets/inv_mwin_kaseki2_tex.bin", -1, 0, 255};
    if (item_has_no_name(item)) return {"assets/inv_mwin_unknown_tex.bin", -1, 0, 255};
    const int32_t cls = item >> 12;
    if (cls != 2) return {"assets/inv_mwin_leaf_tex.bin", -1, 0, 255};
    const int32_t sub = (item >> 8) & 0xF;
    int32_t index = item & 0xFF;
    switch (sub) {
    // Four pictures share the 256 codes, 64 codes each: 0x2080 gives 128 / 64 = 2.
    case 0: index /= 64; break;
    case 4:
    case 6:
    case 7:
    case 10:
    // These sub-classes have one picture each, and -1 makes icon_list use the family name without
    // an index.
    case 11: index = -1; break;
    // The picture comes from the variant here, not from the item code.
    case 14: index = variant; break;
    default: break;
    }
    // For sub-classes 3 and 13, any nonzero variant selects the second half; others stay on the
    // first.
    const int32_t second = (sub == 3 || sub == 13) && variant != 0 ? 1 : 0;
    return {kGoodsIcons[sub], index, second, 255};
}

// A null letter counts as empty and without a present, which ends at the last line.
const char* submenu_ovl_letter_icon(const uint8_t* letter) {
    const uint8_t status = letter != nullptr ? letter[kMailStatus] : kMailStatusEmpty;
    uint16_t present = 0;
    // Copied bytewise because the field in the byte record needn't be aligned for a 16-bit read.
    if (letter != nullptr) std::memcpy(&present, letter + kMailPresent, 2);
    if (status == kMailStatusWritten)
        return present != 0 ? "assets/inv_mwin_potegami_tex.bin" : "assets/inv_mwin_otegami_tex.bin";
    if (status == kMailStatusRead || status == kMailStatusReadPresentChanged)
        return present != 0 ? "assets/inv_mwin_pmtegami2_tex.bin" : "assets/inv_mwin_mtegami2_tex.bin";
    return present != 0 ? "assets/inv_mwin_pmtegami_tex.bin" : "assets/inv_mwin_mtegami_tex.bin";
}

void submenu_ovl_draw_item_icon_real(TwoEndArena* list, float x, float y, float scale, uint16_t item, int32_t present,
                                     int32_t selectable, int32_t variant, int32_t shadow, int32_t highlight) {
    // Icons starting at x 320 or beyond are skipped, which spares the commands for windows still
    // sliding in from that side.
    if (list == nullptr || x >= 320.0f) return;
    const submenu_icon icon = submenu_ovl_item_icon(item, present, variant);
    icon_colours(list, selectable, shadow, icon.alpha);
    // The environment alpha carries the palette half as 0 or 1. It is set for the first half too,
    // or the icon would inherit the choice of the one before.
    menu_env(list, 0, 0, 0, static_cast<uint8_t>(icon.second_palette ? 1 : 0));
    menu_piece(nullptr, list, x, y, 16.0f * scale, 16.0f * scale);
    menu_call(list, icon_list(icon.family, icon.index));
    menu_call_asset(list, kIconQuad);
    // The shadow pass gets no glow.
    if (highlight && !shadow) glow(list, x, y, scale);
}

void submenu_ovl_draw_letter_icon_real(TwoEndArena* list, float x, float y, float scale, const uint8_t* letter,
                                       int32_t selectable, int32_t shadow, int32_t highlight) {
    if (list == nullptr || letter == nullptr || x >= 320.0f) return;
    // Letters have no fading, so the alpha is 255 and a shadow comes out at 127.
    icon_colours(list, selectable, shadow, 255);
    menu_piece(nullptr, list, x, y, 16.0f * scale, 16.0f * scale);
    menu_call_asset(list, submenu_ovl_letter_icon(letter));
    menu_call_asset(list, kIconQuad);
    if (highlight && !shadow) glow(list, x, y, scale);
}

// The code's range decides who draws it: 0xFE33, for example, is the player's own slot 2. Codes
// outside the three ranges draw nothing.
void submenu_ovl_draw_design(TwoEndArena* list, float x, float y, float scale, uint16_t code, int32_t shadow) {
    if (list == nullptr) return;
    if (code >= 0xFE31 && code <= 0xFE38) {
        // A slot of the player's designs (the design window's copy while it keeps one).
        design_draw_icon(nullptr, list, x, y, scale, code - 0xFE31, shadow);
        return;
    }
    if (code >= kReceivedDesignCode && code <= kReceivedDesignCode + 7) {
        link_window_draw_icon(nullptr, list, x, y, scale, code - kReceivedDesignCode, shadow);
        return;
    }
    // A stored design, drawn by the design storage's helper.
    if (code >= 0xFE39 && code <= 0xFE98)
        design_storage_draw_icon(list, x, y, scale, code - kDesignCodeBase, shadow != 0);
}

// Rows are padded to a multiple of 4 pixels, 2 bytes each, and as many as fit into 4096 bytes form
// a strip. Width 101 is padded to 104, or 208 bytes, giving 19 rows.
int32_t submenu_ovl_strip_rows(int32_t width) {
    const int32_t aligned = (width + 3) & ~3;
    return aligned > 0 ? std::max(1, 4096 / (aligned * 2)) : 1;
}

void submenu_ovl_draw_image_strips(TwoEndArena* list, const submenu_image* image, int32_t x, int32_t y) {
    if (list == nullptr || image == nullptr || image->pixels == nullptr) return;
    // An image wholly outside the picture adds no commands.
    if (x > 638 || y >= 479 || x + image->width <= 0 || y + image->height <= 0) return;
    const int32_t rows = submenu_ovl_strip_rows(image->width);
    // Starts at the first visible row: with y = -50, row 50 is drawn at the top edge. Strips that
    // would begin at 480 or lower are left out.
    for (int32_t top = std::max(0, -y); top < image->height && y + top < 480; top += rows) {
        // The last strip takes only the rows that remain, so nothing is read past the image.
        const int32_t n = std::min(rows, image->height - top);
        // The list refers to the pixels where they are, so they must stay in memory until it has
        // been drawn.
        const uint16_t* strip = image->pixels + static_cast<size_t>(top) * static_cast<size_t>(image->width);
        gfx_list_append(list, 0xFD100000u | static_cast<uint32_t>(image->width - 1), gfx_addr32(strip), strip);
        const int32_t left = std::max(0, x), right = std::min(640, x + image->width);
        const int32_t upper = y + top, lower = std::min(480, upper + n);
        // Corners are in quarter pixels, x in the upper 12-bit field and y in the lower. A right
        // edge of 640 becomes 2560, which fits because the edges were clipped to the picture
        // first.
        gfx_list_append(list, 0xE4000000u | static_cast<uint32_t>(right << 2) << 12 | static_cast<uint32_t>(lower << 2),
                        static_cast<uint32_t>(left << 2) << 12 | static_cast<uint32_t>(std::max(0, upper) << 2),
                        nullptr);
    }
}
