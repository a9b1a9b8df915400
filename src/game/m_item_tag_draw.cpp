// The tags' drawing: letters in flight, the hand against the tags, the label and menu tags with
// their frames and texts.
#include "game/m_item_tag.h"

#include "game/m_design_storage.h"
#include "game/m_message.h"
#include "game/m_submenu_ovl.h"
#include "game/menu_draw.h"
#include "game/play.h"

#include <algorithm>
#include <cstring>

namespace {

// Paints the item tags of the current window without changing their record, so positions, scales
// and rows must be settled before it runs. item_tag_draw is the way in: it draws letters and
// designs in flight, then the hand and the tag stack in an order that depends on the tag flags and
// the pointer. Each tag goes through draw_tag, which lays down a body, an optional pointer and a
// frame, then writes the label lines or the menu entries. The price menu takes its text from
// draw_price instead.
struct TagColours {
    uint8_t primary[4][3];
    uint8_t environment[4][3];
    uint8_t normal[3], highlight[3];
    uint8_t marker[3];
};

// Rows of primary and environment are picked by stack index: row 0 colours the label, rows 1 to 3
// the menu tags above it. The record's four tags are why there are four rows.
constexpr TagColours kColourSets[3] = {
    {{{255, 245, 140}, {190, 235, 245}, {205, 245, 255}, {215, 255, 255}},
     {{215, 165, 60}, {120, 120, 200}, {110, 110, 200}, {110, 110, 200}},
     {140, 150, 190},
     {120, 35, 255},
     {215, 30, 215}},
    {{{255, 195, 255}, {215, 215, 255}, {215, 215, 255}, {215, 215, 255}},
     {{195, 65, 110}, {150, 75, 250}, {150, 75, 250}, {150, 75, 250}},
     {145, 135, 195},
     {135, 20, 225},
     {255, 0, 255}},
    {{{20, 20, 20}, {20, 20, 20}, {20, 20, 20}, {20, 20, 20}},
     {{20, 225, 225}, {20, 225, 225}, {20, 225, 225}, {20, 225, 225}},
     {115, 110, 70},
     {255, 215, 50},
     {0, 255, 255}},
};

// Window kinds without a set of their own fall back to set 0.
const TagColours& colours_of(int32_t kind) {
    if (kind == kSubmenuCatalogue) return kColourSets[1];
    if (kind == kSubmenuMusicList) return kColourSets[2];
    return kColourSets[0];
}

// The label's text colour by its grid (page tabs by their page).
void label_text_colour(const item_tag& t, uint8_t out[3]) {
    static constexpr uint8_t kPlain[3] = {90, 60, 50}, kCategory[3] = {40, 30, 30};
    static constexpr uint8_t kLetterTabs[8][3] = {{70, 40, 20}, {20, 60, 90}, {60, 30, 70}, {10, 70, 50},
                                                  {70, 50, 20}, {60, 50, 70}, {70, 20, 30}, {50, 70, 10}};
    const uint8_t* c = kPlain;
    // The mask keeps the index inside the eight-entry tables whatever the row holds.
    const int32_t page = t.row & 7;
    if (t.grid == kGridCatalogueTabs) {
        c = kCategory;
    } else if (t.grid == kGridStorageTabs) {
        c = kLetterTabs[page];
    } else if (t.grid == kGridDesignTabs) {
        static constexpr uint8_t kDesignTabs[4][3] = {{80, 50, 50}, {70, 50, 50}, {60, 40, 40}, {50, 30, 30}};
        // Pages 0 to 2 share the first colour, 3 and 4 the second, 5 and 6 the third, and page 7
        // has the last.
        c = kDesignTabs[page <= 2 ? 0 : page <= 4 ? 1 : page <= 6 ? 2 : 3];
    }
    std::memcpy(out, c, 3);
}

// A page tab's label frame takes the page's colours.
bool tab_colours(const item_tag& t, const uint8_t** primary, const uint8_t** environment) {
    static constexpr uint8_t kDesignPrimary[8][3] = {{255, 245, 160}, {255, 215, 150}, {245, 195, 130}, {225, 175, 110},
                                                     {205, 155, 90},  {185, 135, 70},  {165, 115, 50},  {155, 95, 40}};
    static constexpr uint8_t kDesignEnvironment[8][3] = {{105, 80, 70}, {60, 50, 35}, {75, 55, 45}, {75, 55, 45},
                                                         {65, 45, 15},  {65, 55, 25}, {65, 45, 30}, {65, 55, 50}};
    static constexpr uint8_t kLetterPrimary[8][3] = {{255, 215, 40},  {60, 255, 255},  {255, 110, 255}, {75, 225, 165},
                                                     {255, 155, 110}, {185, 165, 255}, {255, 125, 150}, {155, 255, 90}};
    static constexpr uint8_t kLetterEnvironment[8][3] = {{255, 125, 35}, {50, 120, 190}, {110, 75, 90}, {70, 130, 90},
                                                         {135, 80, 60},  {90, 80, 150},  {130, 90, 90}, {90, 145, 100}};
    const int32_t page = t.row & 7;
    if (t.grid == kGridDesignTabs) {
        *primary = kDesignPrimary[page];
        *environment = kDesignEnvironment[page];
        return true;
    }
    if (t.grid == kGridStorageTabs) {
        *primary = kLetterPrimary[page];
        *environment = kLetterEnvironment[page];
        return true;
    }
    // The outputs stay untouched here, so draw_tag can ignore the result and keep the window's
    // colours it passed in.
    return false;
}

// Declared ahead because draw_tag calls it before its body appears below.
void draw_price(submenu_manager* m, PlayState* play, const item_tag& t, float x, float y, const TagColours& c, float s);

void draw_tag(submenu_manager* m, PlayState* play, const submenu_window_state* w, const item_tag& t, int32_t index) {
    const float s = t.open_scale;
    // A tag that is almost closed is skipped. label_side hides only the label; menu tags are drawn
    // whatever their label_side says.
    if (s < 0.008f || (index == 0 && t.label_side == 0)) return;
    TwoEndArena* list = menu_list(play);
    const TagColours& c = colours_of(w->kind);
    // Tag positions are relative to the window, so adding the window's position makes the tags
    // travel with it.
    const float ax = t.x + w->position_x, ay = t.y + w->position_y;
    const char* model =
        index > 0 ? "assets/sen_win_v.bin" : (t.label_kind != 0 ? "assets/sen_qitem_v.bin" : "assets/sen_itemw_v.bin");
    // The opening scale multiplies sizes and offsets alike, so a tag grows out of its anchor. With
    // frame_scale 1 and open_scale 0.5 this gives 8.
    const float frame = t.frame_scale * s * 16.0f;
    const uint8_t* prim = c.primary[index];
    const uint8_t* env = c.environment[index];
    if (index == 0) tab_colours(t, &prim, &env);
    menu_piece(play, list, ax + t.body_x * s, ay + t.body_y * s, frame * t.scale_x, frame * t.scale_y);
    menu_call_asset(
        list, index > 0 ? "assets/sen_win_waku1_tex.bin"
                        : (t.label_kind != 0 ? "assets/sen_qitem_kage_tex.bin" : "assets/sen_itemw_kage_tex.bin"));
    menu_call_asset(list, model);
    if (t.label_side != 0) {
        menu_env(list, env[0], env[1], env[2]);
        // The pointer sits on the anchor itself and takes only the frame scale, so stretching the
        // body with scale_x and scale_y does not distort it.
        menu_piece(play, list, ax, ay, frame, frame);
        menu_call_asset(list, t.label_side == 1 ? "assets/sen_itemw_v.bin:pointer" : "assets/sen_itemw_v.bin:pointer2");
    }
    menu_prim(list, prim[0], prim[1], prim[2]);
    menu_env(list, env[0], env[1], env[2], 150);
    // Same place and size as the first body piece; change both together or the two layers come
    // apart.
    menu_piece(play, list, ax + t.body_x * s, ay + t.body_y * s, frame * t.scale_x, frame * t.scale_y);
    menu_call_asset(
        list, index > 0 ? "assets/sen_win_wa1_tex.bin"
                        : (t.label_kind != 0 ? "assets/sen_qitem_waku_tex.bin" : "assets/san_itemw_waku_tex.bin"));
    // Pieces use a centred origin with y upwards, text a top left origin with y downwards. An
    // anchor at (0, 30) without offsets puts its text at (160, 90).
    const float tx = ax + 160.0f + (t.body_x + t.text_x) * s;
    const float ty = 120.0f - (ay + (t.body_y + t.text_y) * s);
    if (index == 0) {
        uint8_t colour[3];
        label_text_colour(t, colour);
        if (t.label_kind == 0) {
            menu_text(play, t.line1, mMsg_trimmed_length(t.line1, kTagLineChars), tx, ty, colour[0], colour[1],
                      colour[2], 0.875f * s);
            return;
        }
        // Three lines 16 apart from the text offset down: "Letter to", the addressee, the "from"
        // line; a fortune (kind 9) reads the name first.
        const uint8_t* order[3] = {t.line3, t.line1, t.line2};
        // Kind 9 therefore prints line1, line3, line2 instead of line3, line1, line2.
        if (t.label_kind == 9) order[0] = t.line1, order[1] = t.line3;
        for (int32_t i = 0; i < 3; ++i)
            menu_text(play, order[i], mMsg_trimmed_length(order[i], kTagLineChars), tx,
                      ty + 16.0f * s * static_cast<float>(i), colour[0], colour[1], colour[2], 0.75f * s);
        return;
    }
    const tag_menu* menu = item_tag_parts().tag_menu_get(t.menu);
    // The frame is already drawn by now, so a menu the table does not know shows as an empty tag.
    if (menu == nullptr) return;
    // 14 units at full opening.
    const float line = 16.0f * 0.875f * s;
    float y = ty;
    // The question above the entries.
    auto question = [&](const char* text, const uint8_t(&rgb)[3]) {
        menu_text(play, reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(std::strlen(text)), tx, y, rgb[0],
                  rgb[1], rgb[2], 0.875f * s);
        // Moving y here pushes the entries down as well, since they are placed from the same
        // variable.
        y += line;
    };
    static constexpr uint8_t kAsk[3] = {220, 30, 220}, kUnknown[3] = {140, 60, 255};
    // The marker is placed from the row number and not from y, so this count must equal the number
    // of question calls made for the menu.
    int32_t questions = 0;
    if (t.menu == 25 || t.menu == 45 || t.menu == 71) {
        question("Throw it out?", kAsk);
        questions = 1;
    } else if (t.menu == 64) {
        question("You'll lose", kAsk);
        question("that design.", kAsk);
        questions = 2;
    } else if (t.menu == 43) {
        question("??????", kUnknown);
        question("??????", kUnknown);
        questions = 2;
    }
    // The price menu has neither an entry list nor a marker; draw_price highlights a digit
    // instead.
    if (t.menu == 39) {
        draw_price(m, play, t, tx, y, c, s);
        return;
    }
    for (int32_t i = 0; i < menu->count; ++i) {
        const tag_action* a = menu->entries[i];
        // An empty entry still uses up its line, because the height comes from i. This keeps t.row
        // in step with the lines on screen.
        if (a == nullptr) continue;
        const uint8_t* colour = i == t.row ? c.highlight : c.normal;
        menu_text(play, a->label, mMsg_trimmed_length(a->label, 16), tx, y + line * static_cast<float>(i), colour[0],
                  colour[1], colour[2], 0.875f * s);
    }
    // The selection marker beside the selected entry.
    const float fs = t.frame_scale;
    // In menu 64 with row 1 selected, the two question lines make this 3, the fourth line of text.
    const float n = static_cast<float>(t.row + questions);
    menu_prim(list, c.marker[0], c.marker[1], c.marker[2]);
    // Here y runs upwards, so lower rows are subtracted. A row is 16 * fs * s high against 14 * s
    // for the text, so the two line up when frame_scale is 0.875.
    menu_piece(play, list, ax + (t.body_x - 4.0f * fs + t.text_x) * s,
               ay + (t.body_y - 8.0f * fs + t.text_y - 16.0f * n * fs) * s, frame, frame);
    menu_call_asset(list, "assets/sen_win_v.bin:marker");
}

} // namespace

namespace {

// The price entry: "Price", the price as five digits in a six-character field with the selected
// digit highlighted, then "Bells".
void draw_price(submenu_manager* m, PlayState* play, const item_tag& t, float x, float y, const TagColours& c,
                float s) {
    // The first two entries of menu 39 serve as the captions above and below the number; a missing
    // one is left out and the digits are still drawn.
    const tag_menu* menu = item_tag_parts().tag_menu_get(39);
    const item_tag_work* work = item_tag_record(m);
    const float line = 16.0f * 0.875f * s;
    if (menu != nullptr && menu->count > 0 && menu->entries[0] != nullptr)
        menu_text(play, menu->entries[0]->label, mMsg_trimmed_length(menu->entries[0]->label, 16), x, y, c.normal[0],
                  c.normal[1], c.normal[2], 0.875f * s);
    const int32_t price = work != nullptr ? work->stall_price : 0;
    uint8_t digits[6] = {' ', ' ', ' ', ' ', ' ', ' '};
    // Filled from the right, with leading zeros: 1234 becomes a space followed by 01234. Above
    // 99999 only the lowest five digits show.
    for (int32_t i = 0, v = price; i < 5; ++i, v /= 10) digits[5 - i] = static_cast<uint8_t>('0' + v % 10);
    for (int32_t i = 0; i < 6; ++i) {
        // Column 0 is the ten-thousands digit at index 1 and column 4 the units at index 5. The
        // offset of one skips the leading space.
        const uint8_t* colour = i - 1 == t.column ? c.highlight : c.normal;
        // One call per character, since the colour can change at each digit; the step is 7 units
        // at full opening.
        menu_text(play, &digits[i], 1, x + 8.0f * 0.875f * s * static_cast<float>(i), y + line, colour[0], colour[1],
                  colour[2], 0.875f * s);
    }
    if (menu != nullptr && menu->count > 1 && menu->entries[1] != nullptr)
        menu_text(play, menu->entries[1]->label, mMsg_trimmed_length(menu->entries[1]->label, 16), x, y + 2.0f * line,
                  c.normal[0], c.normal[1], c.normal[2], 0.875f * s);
}
} // namespace

void item_tag_draw(submenu_manager* m, PlayState* play) {
    item_tag_work* work = item_tag_record(m);
    const submenu_window_state* w = item_tag_window(m);
    // A window that does not carry the tags gets no hand from here either.
    if (work == nullptr || w == nullptr || !item_tag_carried_by(w->kind)) return;
    TwoEndArena* list = menu_list(play);
    // Letters in flight with their shadows, then the two designs of a design swap.
    for (const item_tag_flying_letter& f : work->flying)
        if (f.letter != nullptr) {
            // The shadow goes first, 4 units right and down, so that the letter covers it.
            submenu_ovl_draw_letter_icon(list, f.x + 4.0f, f.y - 4.0f, 1.0f, f.letter, 1, 1, 0);
            submenu_ovl_draw_letter_icon(list, f.x, f.y, 1.0f, f.letter, 1, 0, 0);
        }
    // Only state 2 has a pair in flight; in the other states neither design is drawn here.
    if (work->design_swap.state == 2) {
        const item_tag_design_swap& d = work->design_swap;
        const int32_t page = design_storage_top_drawer();
        submenu_ovl_draw_design(list, d.x[0], d.y[0], 1.0f, static_cast<uint16_t>(kDesignCodeBase + d.cell[0]), 0);
        // Stored designs are numbered after the player's 8, in pages of 12: page 2, cell 5 is
        // kDesignCodeBase + 37.
        submenu_ovl_draw_design(list, d.x[1], d.y[1], 1.0f,
                                static_cast<uint16_t>(kDesignCodeBase + 8 + page * 12 + d.cell[1]), 0);
    }
    // The hand is normally drawn before the tags and ends up beneath them. With the flag set or
    // the pointer active it is drawn last, over them.
    const bool deferred = (work->tag_flags & kTagHandOverTags) != 0 || work->pointer_active != 0;
    if (!deferred) m->overlay->hand_draw(m, play);
    // The label comes first and each menu tag after the one below it. The limit of 3 keeps the
    // index inside tags[4], and a negative top draws no tag.
    for (int32_t i = 0; i <= std::min(work->top, 3); ++i) draw_tag(m, play, w, work->tags[i], i);
    if (deferred) m->overlay->hand_draw(m, play);
}
