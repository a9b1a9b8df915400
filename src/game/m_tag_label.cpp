// The label tag's texts beyond a plain item name: deliveries, letters with their addressee and
// sender, the catalogue's categories, the storage page tabs and the designs; and the sizing of a
// tag from its text.
#include "game/m_tag_label.h"

#include "game/m_design_storage.h"
#include "game/m_design_window.h"
#include "game/m_errand.h"
#include "game/m_font.h"
#include "game/m_letter_storage.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/m_submenu.h"
#include "game/mail_letter.h"
#include "game/menu_runtime.h"
#include "game/original_design.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <algorithm>
#include <cstring>

namespace {

// The measures that turn a text size into a tag. base_w is the text width at which the size unit u
// is 0, and per_unit is the width that adds 1 to it. The scale runs from min_sx at u = 0 to 1 at u
// = 1. half_w is negative and half_h positive, so that both lead from the centre to the upper left
// corner, where the text begins.
struct TagShape {
    float min_sx, min_sy, half_w, half_h, frame_scale, base_w, per_unit, text_x0, text_y0, text_dx, text_dy;
    // The body's offset from its cell: x and y at size 0, then what each unit of width and height
    // adds.
    float anchor[4];
};
constexpr TagShape kShapes[3] = {
    {0.2973f,
     0.8125f,
     -64.75f,
     14.0f,
     0.875f,
     21.0f,
     84.0f,
     8.75f,
     -4.375f,
     4.375f,
     -2.625f,
     {-3.5f, -3.5f, -7.0f, 3.5f}},
    {0.5217f, 0.8824f, -92.0f, 34.0f, 1.0f, 52.5f, 67.5f, 22.0f, -12.0f, 10.0f, -4.0f, {-1.0f, 21.0f, -11.0f, 5.0f}},
    {0.5714f,
     0.4324f,
     -61.25f,
     64.75f,
     0.875f,
     31.5f,
     42.0f,
     22.75f,
     -14.875f,
     5.25f,
     -15.75f,
     {6.125f, 15.75f, 0.875f, 26.25f}},
};

constexpr uint8_t kNameColours[7][3] = {{205, 40, 40}, {100, 65, 195}, {60, 150, 65}, {165, 30, 255},
                                        {60, 50, 155}, {225, 30, 220}, {0, 0, 0}};

// The anchor table of a three-line label by its cell (pocket items row 0 and letters row 2 share
// one, letters row 1 has its own).
const float* anchor_of(int32_t shape, const item_tag* t) {
    static constexpr float kRaised[4] = {-13.0f, 4.0f, -6.0f, 10.0f};
    static constexpr float kLowered[4] = {-13.0f, 56.0f, -6.0f, -2.0f};
    // Only shape 1 has special cells; every other shape, and a call without a tag, uses the
    // shape's own anchor.
    if (shape == 1 && t != nullptr) {
        if ((t->grid == kGridPocketItems && t->row == 0) || (t->grid == kGridLetters && t->row == 2)) return kRaised;
        if (t->grid == kGridLetters && t->row == 1) return kLowered;
    }
    return kShapes[shape].anchor;
}

// Text that does not fit is cut at the end of the line, and no terminator is written. at moves on
// with each character, so calls can follow one another.
void put_text(uint8_t* line, int32_t* at, const char* text) {
    for (; *text != '\0' && *at < kTagLineChars; ++text) line[(*at)++] = static_cast<uint8_t>(*text);
}

// A coloured name: 0x7F 0x50 r g b length, then the name cut to what remains; only when at least
// two characters remain free.
void put_coloured(uint8_t* line, int32_t* at, const uint8_t* name, int32_t length, int32_t colour) {
    if (kTagLineChars - *at < 2) return;
    // Six places go to the colour code itself. With 12 places left, a name of 8 characters is cut
    // to 6.
    const int32_t room = kTagLineChars - *at - 6;
    const int32_t n = std::max(0, std::min(mMsg_trimmed_length(name, length), room));
    // Nothing is written unless there is room for the code and at least one more character. A
    // blank name still writes the code, with length 0.
    if (room <= 0) return;
    const uint8_t* c = kNameColours[std::clamp(colour, 0, 6)];
    line[(*at)++] = 0x7F;
    line[(*at)++] = 0x50;
    line[(*at)++] = c[0];
    line[(*at)++] = c[1];
    line[(*at)++] = c[2];
    line[(*at)++] = static_cast<uint8_t>(n);
    std::memcpy(line + *at, name, static_cast<size_t>(n));
    *at += n;
}

// One name for a label line. The text is padded with blanks, not terminated; length is how far to
// look for its end, and colour is an index into kNameColours.
struct Piece {
    uint8_t text[kTagLineChars];
    int32_t length;
    int32_t colour;
};

// The sender piece of a letter's label kind: writes the sender, sets the tag's label kind and
// gives the line type.
int32_t sender_piece(item_tag* t, const uint8_t* letter, Piece* sender) {
    // The letter's type decides where the sender's name comes from: the letter itself for types 0
    // and 11, an NPC name by id, or a fixed text. The return value is the line type for
    // label_lines, while label_kind goes into the tag and later selects the heading.
    const uint8_t kind = letter[kMailType];
    const uint8_t addressee_kind = letter[kMailAddresseeKind];
    const uint8_t sender_kind = letter[kMailSenderKind];
    // The blanks matter because the length given is often longer than the name, and the trimming
    // relies on what follows it being blank.
    std::memset(sender->text, ' ', sizeof sender->text);
    auto named = [&](uint16_t id, int32_t colour, int32_t label, int32_t type) {
        npc_name_by_id(sender->text, id);
        sender->length = 8;
        sender->colour = colour;
        t->label_kind = static_cast<uint8_t>(label);
        return type;
    };
    auto fixed = [&](const char* text, int32_t colour, int32_t label, int32_t type) {
        const int32_t n = static_cast<int32_t>(std::strlen(text));
        std::memcpy(sender->text, text, static_cast<size_t>(n));
        sender->length = n;
        sender->colour = colour;
        t->label_kind = static_cast<uint8_t>(label);
        return type;
    };
    switch (kind) {
    case 0: {
        std::memcpy(sender->text, letter + kMailSender, 8);
        sender->length = 8;
        // A named addressee outweighs a named sender. If both are named, the sender has colour 1,
        // the label kind is 4 and the line type 2, which puts "the" before the addressee. If only
        // the sender is named, the result is colour 2, kind 3 and type 3; if neither is, colour 1,
        // kind 2 and type 1.
        sender->colour = sender_kind == kMailKindNamed && addressee_kind != kMailKindNamed ? 2 : 1;
        const int32_t label = addressee_kind == kMailKindNamed ? 4 : sender_kind == kMailKindNamed ? 3 : 2;
        t->label_kind = static_cast<uint8_t>(label);
        return label == 4 ? 2 : label == 3 ? 3 : 1;
    }
    case 1: return named(0xD00F, 3, 5, 1);
    case 2: return named(0xD008, 4, 6, 1);
    case 3: return named(0xD001, 4, 6, 1);
    case 4: return fixed("home", 4, 7, 3);
    case 5: return named(0xD03D, 4, 9, 4);
    case 6: return fixed("the KPS", 2, 11, 1);
    case 7: return named(0xD008, 4, 6, 1);
    case 8: return named(0x800D, 3, 5, 1);
    case 9: return named(0xD01D, 3, 8, 1);
    case 10: return fixed("the post office", 2, 10, 3);
    case 11: {
        std::memcpy(sender->text, letter + kMailSender, 8);
        sender->length = 8;
        sender->colour = 3;
        t->label_kind = 5;
        return 1;
    }
    // label_kind keeps the 0 that the caller set, and that makes the caller fall back to the plain
    // label.
    default: return 0;
    }
}

// Lines 1 and 2 of a letter or delivery label by its line type.
void label_lines(item_tag* t, int32_t type, const Piece& addressee, const Piece& sender) {
    // Types 1, 3 and 5 produce the same layout. Type 2 adds the article and type 4 the possessive
    // that goes with the "fortune" heading. Any other type leaves both lines as they are.
    if (type < 1 || type > 5) return;
    int32_t at = 0;
    std::memset(t->line1, ' ', kTagLineChars);
    if (type == 2) {
        put_text(t->line1, &at, "the");
        if (at < kTagLineChars) t->line1[at++] = 0xD3;
        if (at < kTagLineChars) t->line1[at++] = ' ';
    }
    put_coloured(t->line1, &at, addressee.text, addressee.length, addressee.colour);
    if (type == 4) put_text(t->line1, &at, "'s   ");
    at = 0;
    std::memset(t->line2, ' ', kTagLineChars);
    put_text(t->line2, &at, "from");
    if (at < kTagLineChars) t->line2[at++] = 0xD3;
    put_coloured(t->line2, &at, sender.text, sender.length, sender.colour);
}

// The whole line is blanked first, so nothing of a longer earlier text remains behind the new one.
void put_line(uint8_t* line, const char* text) {
    int32_t at = 0;
    std::memset(line, ' ', kTagLineChars);
    put_text(line, &at, text);
}

// Sizes a label from its widest line and hangs it right or mirrored (always mirrored with force).
void size_label(item_tag* t, int32_t shape, float text_scale, bool mirrored) {
    int32_t widest = 0;
    // All three lines count towards the width, whichever shape the label has.
    for (const uint8_t* line : {t->line1, t->line2, t->line3})
        widest = std::max(widest, item_tag_text_width(line, kTagLineChars));
    // The negative height makes the height unit follow the width unit.
    item_tag_shape_size(t, shape, static_cast<float>(widest) * text_scale, -1.0f);
    // The cells left out are the ones with an anchor of their own in anchor_of; both lists have to
    // change together.
    if (shape == 1 &&
        !((t->grid == kGridPocketItems && t->row == 0) || (t->grid == kGridLetters && (t->row == 1 || t->row == 2))))
        t->body_y += 8.0f;
    // 92 and 64.75 are the half widths from kShapes without their sign. For a one-line label at
    // full scale body_x is 54.25. At x 0 its right edge is 119, so it hangs right. At x 50 the
    // edge would be 169, past 146, so body_x turns to -54.25.
    const float w = shape == 1 ? 92.0f : 64.75f;
    if (!mirrored && t->x + t->body_x + w * t->scale_x <= 146.0f) {
        t->label_side = 1;
    } else {
        t->body_x = -t->body_x;
        t->label_side = 2;
    }
}

// A one-line label of a name of n characters; false when the name is blank.
bool one_line(item_tag* t, const uint8_t* name, int32_t n, bool mirrored) {
    // Nothing in the tag has been changed when this gives false, and the caller then reports that
    // there is no label.
    if (name == nullptr || mMsg_trimmed_length(name, n) == 0) return false;
    std::memset(t->line1, ' ', kTagLineChars);
    std::memcpy(t->line1, name, static_cast<size_t>(std::min(n, kTagLineChars)));
    size_label(t, 0, 0.875f, mirrored);
    return true;
}

} // namespace

// Measures only what is drawn: trailing blanks are trimmed and the colour codes of put_coloured
// are dropped, while the name after a code counts. A change to the code's length has to be made in
// both functions.
int32_t item_tag_text_width(const uint8_t* line, int32_t n) {
    uint8_t plain[kTagLineChars];
    int32_t count = 0;
    const int32_t end = mMsg_trimmed_length(line, n);
    for (int32_t i = 0; i < end && count < kTagLineChars; ++i) {
        if (line[i] == 0x7F && i + 5 < end && line[i + 1] == 0x50) {
            // Together with the loop's own step this passes all six bytes of the code.
            i += 5;
            continue;
        }
        plain[count++] = line[i];
    }
    return font_text_width_codes(plain, count, 1);
}

// Sets scales, text start and body offset for a text of w by h; a negative h takes the height unit
// from the width. For shape 0 a width of 105 gives u = (105 - 21) / 84 = 1 and full scale, and a
// width of 21 gives u = 0 and scale 0.2973. Narrower text makes u negative and the tag smaller
// still, as nothing is clamped.
void item_tag_shape_size(item_tag* t, int32_t shape, float w, float h) {
    const TagShape& s = kShapes[std::clamp(shape, 0, 2)];
    const float* anchor = anchor_of(shape, t);
    const float u = (w - s.base_w) / s.per_unit;
    const float v = h >= 0.0f ? (h - 28.0f) / 42.0f : u;
    t->width_units = u;
    t->height_units = v;
    t->scale_x = (1.0f - s.min_sx) * u + s.min_sx;
    t->scale_y = (1.0f - s.min_sy) * v + s.min_sy;
    t->frame_scale = s.frame_scale;
    t->inner_scale_x = t->inner_scale_y = 1.0f;
    t->text_x = u * s.text_dx + s.text_x0 + t->scale_x * s.half_w;
    // Subtracting the signed half size moves the centre right and down, so that the upper left
    // corner stays near the anchor while the tag grows.
    t->body_x = u * anchor[2] + anchor[0] - t->scale_x * s.half_w;
    t->text_y = v * s.text_dy + s.text_y0 + t->scale_y * s.half_h;
    t->body_y = v * anchor[3] + anchor[1] - t->scale_y * s.half_h;
}

// Returns 1 when the tag has a label and 0 when there is none to show. An item takes precedence
// over a letter when both are given. With neither, the grid decides: tabs and designs get a
// one-line name.
int32_t item_tag_compose_label_real(submenu_manager* m, item_tag* t, const uint8_t* letter, uint16_t item,
                                    uint32_t condition) {
    if (item != 0 || letter != nullptr) {
        Piece addressee{}, sender{};
        int32_t type = 0;
        t->label_kind = 0;
        if (item != 0) {
            // Only items in the pocket grid with bit 1 of the condition can be deliveries. If no
            // party names are found, label_kind stays 0 and the item gets its plain name.
            if (t->grid == kGridPocketItems && (condition & 2) != 0) {
                std::memset(addressee.text, ' ', sizeof addressee.text);
                std::memset(sender.text, ' ', sizeof sender.text);
                if (errand_party_names(item_tag_cell_index(t), addressee.text, sender.text)) {
                    addressee.length = sender.length = kTagLineChars;
                    addressee.colour = 0;
                    sender.colour = 1;
                    t->label_kind = 1;
                    type = 5;
                }
            }
        } else {
            std::memcpy(addressee.text, letter + kMailAddressee, 8);
            addressee.length = 8;
            // Colour 2 marks a named addressee, but only on letters of type 0; all others use
            // colour 0.
            addressee.colour = letter[kMailType] == 0 && letter[kMailAddresseeKind] == kMailKindNamed ? 2 : 0;
            type = sender_piece(t, letter, &sender);
        }
        // Reached with 0 by ordinary items and by letters whose type sender_piece does not know.
        if (t->label_kind == 0) {
            item_tag_plain_label(t, item, condition);
            return 1;
        }
        put_line(t->line3, t->label_kind == 1 ? "Delivery for" : t->label_kind == 9 ? "fortune" : "Letter to");
        label_lines(t, type, addressee, sender);
        size_label(t, 1, 0.75f, false);
        return 1;
    }
    const int32_t cell = item_tag_cell_index(t);
    switch (t->grid) {
    case kGridCatalogueTabs: {
        // Nine fields of exactly 10 characters, padded with blanks, so row 5 starts at character
        // 50. "Stationery" fills its field, which is why no gap follows it.
        static const char kCategories[] = "Furniture Wallpaper Carpet    Clothing  Items     StationeryHumlets   "
                                          "Fossils   Music     ";
        if (t->row < 0 || t->row > 8) return 0;
        return one_line(t, reinterpret_cast<const uint8_t*>(kCategories) + 10 * t->row, 10, true) ? 1 : 0;
    }
    case kGridStorageTabs: {
        auto* s = submenu_work<letter_storage_record>(m, kSubmenuLetterStorage);
        // The page in front gets no label on its tab, just as choosing that tab does nothing.
        if (s == nullptr || s->block == nullptr || t->row == s->folder_order[0]) return 0;
        return one_line(t, letter_storage_name(s->block, t->row), 12, true) ? 1 : 0;
    }
    case kGridDesignTabs:
        if (t->row == design_storage_top_drawer()) return 0;
        return one_line(t, design_storage_drawer_name(t->row), 12, true) ? 1 : 0;
    case kGridDesigns:
    case kGridStoredDesigns:
    case kGridOwnDesigns:
    case kGridLinkReceived:
    case kGridLinkOwn:
    case kGridLinkSingle:
    case kGridLinkOwnSingle: {
        const uint8_t* name = nullptr;
        if (t->grid == kGridStoredDesigns) {
            // A hidden slot has no label, and neither has an own design that is being held.
            if (design_storage_slot_hidden(design_storage_top_drawer(), cell)) return 0;
            name = design_storage_design(design_storage_top_drawer(), cell);
        } else if (t->grid == kGridLinkReceived || t->grid == kGridLinkSingle) {
            name = item_tag_parts().link_window_design(m, cell);
        } else {
            if (design_window_is_held(m, cell)) return 0;
            name = submenu_design_record(m, cell);
        }
        // These four grids may hang their label on the right when it fits. The remaining design
        // grids always mirror it, as do the tabs.
        const bool hangs = t->grid == kGridStoredDesigns || t->grid == kGridOwnDesigns ||
                           t->grid == kGridLinkReceived || t->grid == kGridLinkSingle;
        return one_line(t, name, 16, !hangs) ? 1 : 0;
    }
    default: return 0;
    }
}

// Condition 1 hides the item's name behind "Present". The eight codes from 0x2224 show the names
// of the current player's designs, so 0x2226 reads design 2. Without a player record they fall
// back to the item's name.
void item_tag_plain_label(item_tag* t, uint16_t item, uint32_t condition) {
    // An array of letters without a terminator, so that the copy leaves the blanks after it
    // intact.
    static const uint8_t kPresent[7] = {'P', 'r', 'e', 's', 'e', 'n', 't'};
    const uint8_t* record = player_current();
    std::memset(t->line1, ' ', kTagLineChars);
    if (condition == 1)
        std::memcpy(t->line1, kPresent, sizeof kPresent);
    else if (item >= 0x2224 && item <= 0x222B && record != nullptr)
        std::memcpy(t->line1, record + kPrDesigns + kDesignBytes * (item - 0x2224), 16);
    else
        item_name_get(t->line1, item);
    // item_tag_place_beside_label reads 0 as a one-line label and any other kind as a three-line
    // one.
    t->label_kind = 0;
    size_label(t, 0, 0.875f, false);
}

namespace {

// Tests the lower edge, with a margin of 3, against -120. It reads body_y and scale_y, so the tag
// must already be sized and tentatively placed below. The result is also kept in bit 0 of
// fit_flags, and the other bits are preserved.
bool menu_fits_below(item_tag* t) {
    const bool fits = t->y + t->body_y - 64.75f * t->scale_y - 3.0f >= -120.0f;
    t->fit_flags = static_cast<uint8_t>(fits ? t->fit_flags | 1 : t->fit_flags & ~1);
    return fits;
}

int32_t text_width_of(const char* text) {
    return item_tag_text_width(reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(std::strlen(text)));
}

} // namespace

// The width is that of the widest entry and the height 16 for each line. Null entries take no
// line, and an unknown menu counts as empty. Some menus carry a question above their entries,
// whose width and lines are added by number.
void item_tag_menu_size(int32_t menu, float* width, float* height) {
    const tag_menu* list = item_tag_parts().tag_menu_get(menu);
    int32_t widest = 0, lines = 0;
    if (list != nullptr)
        for (int32_t i = 0; i < list->count; ++i)
            if (list->entries[i] != nullptr) {
                widest = std::max(widest, item_tag_text_width(list->entries[i]->label, 16));
                ++lines;
            }
    if (menu == 25 || menu == 45 || menu == 71) {
        widest = std::max(widest, text_width_of("Throw it out?"));
        lines += 1;
    } else if (menu == 43) {
        widest = std::max(widest, text_width_of("??????"));
        // Two lines are added although only one text is measured. With two entries such a menu has
        // four lines and a height of 64.
        lines += 2;
    } else if (menu == 64) {
        widest = std::max(widest, text_width_of("You'll lose"));
        lines += 2;
    }
    *width = static_cast<float>(widest);
    *height = 16.0f * static_cast<float>(lines);
}

namespace {

void size_menu(item_tag* t) {
    float w, h;
    item_tag_menu_size(t->menu, &w, &h);
    // Text in menus is drawn at 0.875. Three lines are 48 * 0.875 = 42 high, which gives a height
    // unit of (42 - 28) / 42, or one third.
    item_tag_shape_size(t, 2, w * 0.875f, h * 0.875f);
}

} // namespace

// Places a menu directly at its cell, to the right and below if there is room, otherwise flipped
// on either axis independently.
void item_tag_place_at_cell(item_tag* t) {
    size_menu(t);
    const float u = t->width_units, v = t->height_units, sx = t->scale_x, sy = t->scale_y;
    // This test and the next one use the offsets that size_menu has just set for the right and
    // lower side, so both must run before body_x and body_y are rewritten.
    const bool right = t->x + t->body_x + 61.25f * sx <= 134.0f;
    const bool below = menu_fits_below(t);
    if (right)
        t->body_x = (below ? 6.125f : 4.375f) + (below ? 0.875f : -0.875f) * u + 61.25f * sx;
    else
        t->body_x = (below ? -4.375f : -6.125f) + (below ? 0.875f : -0.875f) * u - 61.25f * sx;
    t->body_y = below ? 21.75f + 26.25f * v - 64.75f * sy : -21.75f - 26.25f * v + 64.75f * sy;
    t->label_side = right ? 1 : 2;
}

// Places a menu against a label that is already sized and hung, since the label's offsets, scales
// and units are read here. It prefers the space under the label and to the right, and flips or
// slides when an edge of the screen is too near.
void item_tag_place_beside_label(item_tag* t, const item_tag* label) {
    size_menu(t);
    t->label_side = 0;
    const bool three = label->label_kind != 0;
    const float a = three ? 52.5f : 27.125f, b = three ? 39.375f : 54.25f, c = three ? -27.125f : -29.75f,
                d = three ? -28.0f : -28.875f, e = three ? 4.375f : 1.75f, f = three ? 0.0f : 1.75f,
                g = three ? 7.0f : 6.125f, k = 8.75f;
    // The half sizes match shapes 1 and 0 in kShapes, and give the label's four edges below.
    const float hw = three ? 92.0f : 64.75f, hh = three ? 34.0f : 14.0f;
    const float cx = label->x + label->body_x, cy = label->y + label->body_y;
    const float left = cx - hw * label->scale_x, right = cx + hw * label->scale_x;
    const float bottom = cy - hh * label->scale_y, top = cy + hh * label->scale_y;
    const float lu = label->width_units, lv = label->height_units;
    const float u = t->width_units, v = t->height_units, sx = t->scale_x, sy = t->scale_y;
    t->y = bottom + e + f * lv;
    t->body_y = g + k * v - 64.75f * sy;
    // A menu of two entries for the pocket's row 1 goes above its label even if it would fit
    // below.
    const bool two_on_row_1 = label->grid == kGridPocketItems && label->row == 1 && [&] {
        const tag_menu* list = item_tag_parts().tag_menu_get(t->menu);
        return list != nullptr && list->count == 2;
    }();
    if (!menu_fits_below(t) || two_on_row_1) {
        t->y = top - e - f * lv;
        t->body_y = 64.75f * sy - g - k * v;
        // When the menu goes above, its top must not pass 120; the tag is lowered by as much as it
        // sticks out.
        const float excess = t->y + t->body_y + 64.75f * sy - 120.0f;
        if (excess > 0.0f) t->y -= excess;
    }
    // The distance grows with the label's width. A full-scale one-line label at x 0 has its left
    // edge at -10.5, so the menu's x is -10.5 + 27.125 + 54.25 = 70.875.
    t->x = left + a + b * lu;
    t->body_x = 61.25f * sx + c + d * u;
    const float edge = t->x + t->body_x + 61.25f * sx;
    // A mirrored label always mirrors the menu; otherwise the right edge decides. From 167 on the
    // menu flips to the left, between 131 and 167 it only slides back, so an edge of 140 moves x
    // by 9, and below 131 it stays.
    if (label->label_side == 2 || edge >= 167.0f) {
        t->x = right - a - b * lu;
        t->body_x = -61.25f * sx - c - d * u;
        const float left_edge = t->x + t->body_x - 61.25f * sx;
        // Only the body is pushed back to -134; x keeps its place on the label.
        if (left_edge < -134.0f) t->body_x += -134.0f - left_edge;
    } else if (edge >= 131.0f) {
        t->x -= edge - 131.0f;
    }
}

// Opens a further menu from a point the caller has stored in x and y beforehand. It goes below
// that point if it fits, else above.
void item_tag_place_beside_menu(item_tag* t) {
    size_menu(t);
    t->label_side = 0;
    const float u = t->width_units, v = t->height_units, sx = t->scale_x, sy = t->scale_y;
    // Both values are kept because x and y are overwritten below, and the upper placement starts
    // again from the original y.
    const float anchor_x = t->x, anchor_y = t->y;
    t->x = anchor_x - 0.875f - 0.875f * u;
    t->body_x = 61.25f * sx;
    const float excess_x = t->x + t->body_x + 61.25f * sx - 134.0f;
    // The body alone slides left to end at 134, while x stays by the anchor.
    if (excess_x > 0.0f) t->body_x -= excess_x;
    t->y = anchor_y + 8.75f * v + 6.125f - 7.0f;
    t->body_y = -64.75f * sy;
    if (menu_fits_below(t)) return;
    t->y = anchor_y - 8.75f * v - 6.125f + 7.0f;
    t->body_y = 64.75f * sy;
    // The body's centre is 64.75 * sy above y and its top as much again, hence 129.5. A top at 130
    // lowers y by 10.
    const float excess = t->y + 129.5f * sy - 120.0f;
    if (excess > 0.0f) t->y -= excess;
}
