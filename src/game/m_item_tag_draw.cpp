// The tags' drawing: letters in flight, the hand against the tags, the label and menu tags with
// their frames and texts.
#include "game/m_item_tag.h"

#include "game/m_message.h"
#include "game/m_submenu_ovl.h"
#include "game/menu_draw.h"
#include "game/play.h"

#include <algorithm>

namespace {

struct TagColours {
    uint8_t primary[4][3];
    uint8_t environment[4][3];
    uint8_t normal[3], highlight[3];
};

constexpr TagColours kColourSets[3] = {
    {{{255, 245, 140}, {190, 235, 245}, {205, 245, 255}, {215, 255, 255}},
     {{215, 165, 60}, {120, 120, 200}, {110, 110, 200}, {110, 110, 200}},
     {140, 150, 190},
     {120, 35, 255}},
    {{{255, 195, 255}, {215, 215, 255}, {215, 215, 255}, {215, 215, 255}},
     {{195, 65, 110}, {150, 75, 250}, {150, 75, 250}, {150, 75, 250}},
     {145, 135, 195},
     {135, 20, 225}},
    {{{20, 20, 20}, {20, 20, 20}, {20, 20, 20}, {20, 20, 20}},
     {{20, 225, 225}, {20, 225, 225}, {20, 225, 225}, {20, 225, 225}},
     {115, 110, 70},
     {255, 215, 50}},
};

const TagColours& colours_of(int32_t kind) {
    if (kind == kSubmenuCatalogue) return kColourSets[1];
    if (kind == kSubmenuMusicList) return kColourSets[2];
    return kColourSets[0];
}

void draw_tag(submenu_manager* m, PlayState* play, const submenu_window_state* w, const item_tag& t, int32_t index) {
    const float s = t.open_scale;
    if (s < 0.008f || (index == 0 && t.label_side == 0)) return;
    TwoEndArena* list = menu_list(play);
    const TagColours& c = colours_of(w->kind);
    const float ax = t.x + w->position_x, ay = t.y + w->position_y;
    const char* model =
        index > 0 ? "assets/sen_win_v.bin" : (t.label_kind != 0 ? "assets/sen_qitem_v.bin" : "assets/sen_itemw_v.bin");
    const float frame = t.frame_scale * s * 16.0f;
    menu_piece(play, list, ax + t.body_x * s, ay + t.body_y * s, frame * t.scale_x, frame * t.scale_y);
    menu_call_asset(
        list, index > 0 ? "assets/sen_win_waku1_tex.bin"
                        : (t.label_kind != 0 ? "assets/sen_qitem_kage_tex.bin" : "assets/sen_itemw_kage_tex.bin"));
    menu_call_asset(list, model);
    if (t.label_side != 0) {
        menu_env(list, c.environment[index][0], c.environment[index][1], c.environment[index][2]);
        menu_piece(play, list, ax, ay, frame, frame);
        menu_call_asset(list, t.label_side == 1 ? "assets/sen_itemw_v.bin:pointer" : "assets/sen_itemw_v.bin:pointer2");
    }
    menu_prim(list, c.primary[index][0], c.primary[index][1], c.primary[index][2]);
    menu_env(list, c.environment[index][0], c.environment[index][1], c.environment[index][2], 150);
    menu_piece(play, list, ax + t.body_x * s, ay + t.body_y * s, frame * t.scale_x, frame * t.scale_y);
    menu_call_asset(
        list, index > 0 ? "assets/sen_win_wa1_tex.bin"
                        : (t.label_kind != 0 ? "assets/sen_qitem_waku_tex.bin" : "assets/san_itemw_waku_tex.bin"));
    const float tx = ax + 160.0f + (t.body_x + t.text_x) * s;
    const float ty = 120.0f - (ay + (t.body_y + t.text_y) * s);
    if (index == 0) {
        const float scale = (t.label_kind != 0 ? 0.75f : 0.875f) * s;
        menu_text(play, t.line1, mMsg_trimmed_length(t.line1, kTagLineChars), tx, ty, 90, 60, 50, scale);
        if (t.label_kind != 0) {
            menu_text(play, t.line2, mMsg_trimmed_length(t.line2, kTagLineChars), tx, ty + 16.0f * s, 90, 60, 50,
                      scale);
            menu_text(play, t.line3, mMsg_trimmed_length(t.line3, kTagLineChars), tx, ty - 16.0f * s, 90, 60, 50,
                      scale);
        }
        return;
    }
    const tag_menu* menu = item_tag_parts().tag_menu_get(t.menu);
    if (menu == nullptr) return;
    for (int32_t i = 0; i < menu->count; ++i) {
        const tag_action* a = menu->entries[i];
        if (a == nullptr) continue;
        const uint8_t* colour = i == t.row ? c.highlight : c.normal;
        menu_text(play, a->label, mMsg_trimmed_length(a->label, 16), tx,
                  ty + 16.0f * 0.875f * s * static_cast<float>(i), colour[0], colour[1], colour[2], 0.875f * s);
    }
    (void)m;
}

} // namespace

void item_tag_draw(submenu_manager* m, PlayState* play) {
    item_tag_work* work = item_tag_record(m);
    const submenu_window_state* w = item_tag_window(m);
    if (work == nullptr || w == nullptr || !item_tag_carried_by(w->kind)) return;
    TwoEndArena* list = menu_list(play);
    for (const item_tag_flying_letter& f : work->flying)
        if (f.letter != nullptr) submenu_ovl_draw_letter_icon(list, f.x, f.y, 1.0f, f.letter, 1, 0, 0);
    const bool deferred = (work->tag_flags & kTagHandOverTags) != 0 || work->pointer_active != 0;
    if (!deferred) m->overlay->hand_draw(m, play);
    for (int32_t i = 0; i <= std::min(work->top, 3); ++i) draw_tag(m, play, w, work->tags[i], i);
    if (deferred) m->overlay->hand_draw(m, play);
}
