/*
 * Runs the catalogue window from opening to drawing. Opening it turns the owned-item bits of the
 * current player's record into one list of item codes per category. Input routines such as
 * catalogue_step_down move a category's top row and cursor and set list_changed; catalogue_main
 * then has catalogue_show_entry load the chosen entry. Two model slots alternate, so that a page
 * turn can show the old entry and the new one together. catalogue_move advances timers and
 * animation, and catalogue_draw builds the pages from the same work record, which must exist
 * first.
 */
#include "game/m_catalogue_window.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/game.h"
#include "game/game_arena.h"
#include "game/graph.h"
#include "game/m_font.h"
#include "game/m_goods.h"
#include "game/m_room.h"
#include "game/m_sound.h"
#include "game/menu_commands.h"
#include "game/menu_draw.h"
#include "game/menu_page_turn.h"
#include "game/menu_runtime.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

namespace {

// The known first rows of the category-0 list; the rest comes with the game data.
constexpr uint16_t kCategory0Head[12][2] = {{214, 0}, {215, 0}, {218, 0}, {25, 0}, {12, 13}, {216, 0},
                                            {341, 0}, {217, 0}, {219, 0}, {2, 0},  {86, 0},  {96, 0}};
// Points at the rows in use without owning them and must change together with g_category0_count,
// which bounds the loops over it.
const uint16_t (*g_category0)[2] = kCategory0Head;
// While this is null, furniture gets no profile: it still has a name and a price, but the draw
// code has no shape to show.
catalogue_profile_lookup g_profile_lookup = nullptr;
int32_t g_category0_count = 12;

// Full length of each category's list. It bounds the scan in catalogue_init and is the count at
// which a category is marked complete.
constexpr int32_t kLengths[kCatalogueCategories] = {601, 67, 67, 247, 64, 64, 127, 25, 55};
// Offsets of the bit sets inside the player record. Categories 0, 3, 4, 6 and 7 read the same
// furniture set and differ just in the indices that catalogue_list_index or the category-0 table
// picks from it.
constexpr uint32_t kBitSets[kCatalogueCategories] = {kPrFurnitureCatalog, kPrCatalog7,         kPrCatalog6,
                                                     kPrFurnitureCatalog, kPrFurnitureCatalog, kPrCatalog0,
                                                     kPrFurnitureCatalog, kPrFurnitureCatalog, kPrCatalog10};

// Furniture indices of category 6 in display order. There must be as many as kLengths[6], because
// catalogue_list_index reads the table without a range check.
constexpr int16_t kHumlets[127] = {
    383, 384, 385, 445, 444, 443, 421, 422, 373, 372, 374, 366, 365, 367, 364, 442, 439, 441, 440, 409, 406, 408,
    407, 400, 401, 490, 489, 488, 380, 381, 487, 485, 486, 438, 436, 435, 437, 471, 469, 470, 468, 448, 446, 447,
    389, 386, 388, 387, 410, 412, 411, 460, 417, 415, 416, 478, 476, 477, 457, 458, 459, 434, 431, 432, 433, 420,
    418, 419, 379, 382, 397, 467, 464, 465, 466, 395, 396, 394, 461, 463, 462, 402, 404, 403, 405, 483, 479, 481,
    480, 482, 484, 430, 429, 426, 425, 428, 427, 452, 451, 453, 475, 472, 474, 473, 449, 450, 391, 392, 390, 393,
    455, 454, 368, 370, 369, 371, 398, 399, 375, 377, 376, 378, 424, 414, 413, 423, 456};
// The first 12 entries of category 7 are out of numeric order; the other 13 run on from 967 to
// 979.
constexpr int16_t kFossilsHead[12] = {955, 957, 956, 958, 960, 959, 961, 963, 962, 964, 966, 965};

// Scale and vertical offset for each display class. The class number read from the category-0 rows
// is the index here, so reordering these pairs changes how furniture is shown.
constexpr float kDisplayClasses[41][2] = {
    {0.90f, -3},  {0.90f, -8},  {0.85f, -3},  {0.87f, -3},  {0.90f, 0},   {0.82f, -9},  {0.82f, -5},
    {0.90f, -6},  {0.90f, -7},  {0.76f, -3},  {0.77f, -25}, {0.83f, -27}, {0.90f, -10}, {0.90f, -13},
    {0.86f, -20}, {0.82f, -25}, {0.69f, -6},  {0.90f, -10}, {0.49f, -29}, {0.86f, -3},  {0.65f, -3},
    {0.88f, -3},  {0.78f, -3},  {0.89f, -12}, {0.85f, -3},  {0.90f, -6},  {0.89f, -9},  {0.82f, -14},
    {0.84f, -3},  {0.87f, -5},  {0.74f, -3},  {0.78f, -13}, {0.72f, -3},  {0.85f, -15}, {0.81f, -3},
    {0.78f, -9},  {0.77f, -3},  {0.83f, -3},  {0.86f, -6},  {0.82f, -3},  {0.82f, -30}};

// The set is an array of 32-bit words with the lowest bit first. Index 217 is bit 25 of word 6,
// which starts 24 bytes after the offset. The memcpy avoids needing an aligned record pointer.
bool bit_set(const uint8_t* record, uint32_t offset, int32_t index) {
    uint32_t word;
    std::memcpy(&word, record + offset + 4 * (index / 32), 4);
    return ((word >> (index % 32)) & 1) != 0;
}

// Builds the item code that catalogue_show_entry later takes apart again, so the bases here must
// agree with its cases. Categories without a base of their own hold furniture and go through
// ftr_index_to_item.
uint16_t stored_code(int32_t category, int32_t index) {
    switch (category) {
    case 1: return static_cast<uint16_t>(0x2700 + index);
    case 2: return static_cast<uint16_t>(0x2600 + index);
    case 5: return static_cast<uint16_t>(0x20C0 + index);
    case 8: return static_cast<uint16_t>(0x2A00 + index);
    default: return ftr_index_to_item(index, 0);
    }
}

// True as soon as one of the given lists of the group sells the item; callers use it to decide
// between a real price and 0.
bool sold_in(uint16_t code, int32_t group, std::initializer_list<int32_t> lists) {
    for (int32_t list : lists)
        if (shop_sells_item(code, group, list)) return true;
    return false;
}

// Refreshes the visible rows from the current top. Rows past the end of the list ask for the name
// of code 0, which replaces whatever name was left there. Must run again after top changes.
void fill_names(catalogue_category* c) {
    for (int32_t row = 0; row < kCatalogueRows; row++) {
        const int32_t position = c->top + row;
        item_name_get(c->names[row], position < c->count ? c->codes[position] : 0);
    }
}

// The front page is the category that the input routines act on.
int32_t top_category(const catalogue_work* w) { return w->page_order[0]; }

// Marks the list so that catalogue_main loads the newly chosen entry, and gives the callers their
// "something moved" result.
int32_t changed(catalogue_work* w) {
    w->list_changed = 1;
    return 1;
}

} // namespace

// Keeps the caller's pointer, so the array must outlive its use here. A null list or a count of
// zero or less goes back to the built-in rows, and a longer list is cut to
// kCatalogueCategory0Length. Lists already built by catalogue_init are not rebuilt.
void catalogue_set_category0_list(const uint16_t (*entries)[2], int32_t count) {
    if (entries == nullptr || count <= 0) {
        g_category0 = kCategory0Head;
        g_category0_count = 12;
        return;
    }
    g_category0 = entries;
    g_category0_count = std::min(count, kCatalogueCategory0Length);
}

int32_t catalogue_table_length(int32_t category) {
    return category >= 0 && category < kCatalogueCategories ? kLengths[category] : 0;
}

// Maps a place in a category to the index of its bit and item, joining separate index ranges into
// one list. In category 4, place 50 falls in the third range and gives 1020 + (50 - 48) = 1022.
// The caller keeps i below the category's length.
int32_t catalogue_list_index(int32_t category, int32_t i) {
    switch (category) {
    case 3: return i < 18 ? 491 + i : 517 + (i - 18);
    case 4:
        if (i < 32) return 834 + i;
        if (i < 48) return 1107 + (i - 32);
        if (i < 56) return 1020 + (i - 48);
        if (i < 60) return 1103 + (i - 56);
        return 1123 + (i - 60);
    case 6: return kHumlets[i];
    case 7: return i < 12 ? kFossilsHead[i] : 967 + (i - 12);
    default: return i;
    }
}

// Searches the category-0 rows for the furniture. Index 12 has class 13, giving scale 0.90 and
// offset -13. Furniture without a row, or with a class above 40, takes class 0, which keeps the
// table access in range.
void catalogue_display_class(int32_t furniture_index, float* scale, float* offset) {
    int32_t cls = 0;
    for (int32_t i = 0; i < g_category0_count; i++)
        if (g_category0[i][0] == furniture_index) {
            cls = g_category0[i][1] <= 40 ? g_category0[i][1] : 0;
            break;
        }
    *scale = kDisplayClasses[cls][0];
    *offset = kDisplayClasses[cls][1];
}

// Rebuilds the lists, names and page order, then prepares the first furniture entry in slot 0. It
// leaves top, cursor, slot and started alone and relies on catalogue_construct having zeroed them
// in a new record.
void catalogue_init(catalogue_work* w) {
    for (auto& m : w->models) {
        // catalogue_draw_model skips a scale of zero or less, since flat pictures divide by it.
        m.scale = 1.0f;
        m.kind = kShowNothing;
    }
    const uint8_t* record = player_current();
    for (int32_t c = 0; c < kCatalogueCategories; c++) {
        catalogue_category& cat = w->categories[c];
        cat.count = 0;
        // The count was already set to 0, so without a player record the window opens with empty
        // lists.
        if (record == nullptr) continue;
        if (c == 0) {
            for (int32_t i = 0; i < g_category0_count; i++)
                if (bit_set(record, kBitSets[0], g_category0[i][0]))
                    cat.codes[cat.count++] = ftr_index_to_item(g_category0[i][0], 0);
        } else {
            // Owned entries are packed together in list order, so a cursor position counts owned
            // items and not places in the full table.
            for (int32_t i = 0; i < kLengths[c]; i++) {
                const int32_t index = catalogue_list_index(c, i);
                if (bit_set(record, kBitSets[c], index)) cat.codes[cat.count++] = stored_code(c, index);
            }
        }
    }
    for (int32_t c = 0; c < kCatalogueCategories; c++) {
        w->page_order[c] = static_cast<uint8_t>(c);
        fill_names(&w->categories[c]);
        // Complete means that the full table is owned, 601 entries for category 0, and it earns
        // the page its star.
        w->categories[c].complete = w->categories[c].count == kLengths[c] ? 1 : 0;
    }
    if (w->categories[0].count > 0) {
        w->models[0].code = w->categories[0].codes[0];
        catalogue_prepare_furniture(&w->models[0], w->categories[0].codes[0]);
    }
}

void catalogue_set_profile_lookup(catalogue_profile_lookup lookup) { g_profile_lookup = lookup; }

// Fills a model slot for furniture: profile, starting pose, skeleton animation, then scale, offset
// and price chosen by item range. A missing profile is accepted and leaves the default facing and
// no animation.
void catalogue_prepare_furniture(catalogue_model* m, uint16_t a) {
    m->kind = kShowFurniture;
    m->display_index = static_cast<uint16_t>(ftr_item_to_index(a));
    const catalogue_furniture_profile* profile =
        g_profile_lookup != nullptr ? g_profile_lookup(m->display_index) : nullptr;
    m->profile = profile;
    if (profile != nullptr && profile->setup != nullptr) profile->setup(m->display_index);
    m->texanim_frame = 0;
    m->rotation = 0.0f;
    // The model stands 20 units away on the side it faces.
    static constexpr float kSide[4][2] = {{0.0f, -20.0f}, {20.0f, 0.0f}, {0.0f, 20.0f}, {-20.0f, 0.0f}};
    // The mask keeps the table index within 0 to 3. Facing 1, for example, places the model at x =
    // 20, z = 0.
    const int32_t facing = profile != nullptr ? profile->facing & 3 : 0;
    m->x = kSide[facing][0];
    m->y = 0.0f;
    m->z = kSide[facing][1];
    m->countdown = kCatalogueModelPause;
    // A skeleton loops its animation from its first frame.
    keyframe_skeleton_clear(&m->anime);
    if (profile != nullptr && profile->skeleton != nullptr && profile->animation != nullptr &&
        profile->skeleton->joint_count < kCatalogueModelJoints) {
        // The animation works in the joint and morph tables inside the model slot, so the joint
        // count is tested first and a larger skeleton is not set up. The slot must stay in place
        // while it plays.
        keyframe_skeleton_ct(&m->anime, profile->skeleton, profile->animation, m->joint_table, m->morph_table);
        keyframe_set_animation_loop(&m->anime, profile->animation, nullptr);
        keyframe_play(&m->anime);
    }
    const int32_t index = m->display_index;
    // These entries, which include the index ranges 1020 to 1027 and 1103 to 1126 of category 4,
    // take the shop price directly, without asking whether a shop list holds them.
    const bool fixed_price = (a >= 0x1D08 && a <= 0x1D87) || (index >= 1020 && index <= 1027) ||
                             (a >= 0x30FC && a <= 0x313B) || (index >= 1103 && index <= 1126);
    if (a >= 0x15B0 && a <= 0x17AB) {
        m->scale = 1.0f;
        m->flat_offset = -7.0f;
        m->price = 0;
    } else if (a >= 0x17AC && a <= 0x1BA7) {
        m->scale = 1.0f;
        m->flat_offset = -4.0f;
        // Both the sale test and the price use the catalogue code here, not the item code that was
        // passed in.
        const uint16_t c = item_to_catalog_code(a);
        m->price = sold_in(c, 2, {0, 1, 2}) ? shop_item_price(c) : 0;
    } else if (fixed_price) {
        m->scale = 1.0f;
        m->flat_offset = 0.0f;
        m->price = shop_item_price(a);
    } else if (a >= 0x1EEC && a <= 0x1F4F) {
        m->price = 0;
        m->scale = a == 0x1F04 ? 0.5f : 0.65f;
        m->flat_offset = a == 0x1F04 ? -40.0f : 0.0f;
    } else {
        catalogue_display_class(index, &m->scale, &m->flat_offset);
        // An item that none of these lists sells gets price 0, which later means no price mark,
        // the words "Not for Sale" and a handover slot value of 0.
        m->price = sold_in(a, 0, {0, 1, 2, 4, 3, 5, 18}) ? shop_item_price(a) : 0;
    }
}

// Loads the entry under the category's cursor into the model slot that was not in use, and makes
// that slot current. The other slot keeps the previous entry, which catalogue_draw still needs
// while pages turn.
void catalogue_show_entry(catalogue_work* w, int32_t category) {
    catalogue_category& c = w->categories[category];
    w->slot ^= 1;
    catalogue_model& m = w->models[w->slot];
    const int32_t position = c.top + c.cursor;
    // An empty list yields code 0, which matches no item class below and leaves the slot showing
    // nothing at price 0.
    const uint16_t code = position < c.count ? c.codes[position] : 0;
    m.code = code;
    // The top four bits select the item class and, in class 2, the next four select the kind. Code
    // 0x2705 has class 2 and kind 7, so it is wallpaper with display index 5.
    const int32_t cls = code >> 12;
    if (cls == 1 || cls == 3) {
        catalogue_prepare_furniture(&m, code);
    } else {
        m.kind = kShowNothing;
        m.price = 0;
        if (cls == 2) {
            switch ((code >> 8) & 0xF) {
            case 0x0:
                m.kind = kShowStationery;
                // Category 5 codes start at 0x20C0, whose low six bits are zero, so the mask gives
                // back the list index: 0x20C5 becomes 5.
                m.display_index = code & 0x3F;
                m.scale = 0.28f;
                m.flat_offset = -93.0f;
                m.price = sold_in(code, 1, {0, 1, 2}) ? shop_item_price(code) : 0;
                break;
            case 0x7:
                m.kind = kShowWallpaper;
                m.display_index = static_cast<uint16_t>(code - 0x2700);
                // The picture is loaded into this slot's own buffer, so the wallpaper or carpet
                // still visible in the other slot is not overwritten.
                if (m.picture != nullptr) room_set_wall(m.picture, m.display_index);
                m.scale = 0.54f;
                m.flat_offset = -90.0f;
                m.price = sold_in(code, 4, {0, 1, 2}) ? shop_item_price(code) : 0;
                break;
            case 0x6:
                m.kind = kShowCarpet;
                m.display_index = static_cast<uint16_t>(code - 0x2600);
                if (m.picture != nullptr) room_set_floor(m.picture, m.display_index);
                m.scale = 0.54f;
                m.flat_offset = -90.0f;
                m.price = sold_in(code, 3, {0, 1, 2}) ? shop_item_price(code) : 0;
                break;
            case 0xA:
                m.kind = kShowMusic;
                m.display_index = static_cast<uint16_t>(code - 0x2A00);
                m.countdown = 60;
                m.scale = 0.55f;
                m.flat_offset = -90.0f;
                break;
            default: break;
            }
        }
    }
    // The callers may have moved top, so the row names are brought up to date with it here.
    fill_names(&c);
}

// Advances a 35-step cycle by whole steps and carries the fraction over, so the speed does not
// depend on the frame rate. The level climbs by 15 a step to 255 at step 17, then falls: step 26
// gives 9 * 255 / 18 = 127.
void catalogue_blink_step(catalogue_work* w, float frame_factor) {
    w->blink_accumulator += frame_factor;
    while (w->blink_accumulator >= 1.0f) {
        w->blink_accumulator -= 1.0f;
        w->blink_step = static_cast<uint8_t>((w->blink_step + 1) % 35);
    }
    const int32_t s = w->blink_step;
    w->blink_level = static_cast<uint8_t>(s < 17 ? s * 255 / 17 : (35 - s) * 255 / 18);
}

// Starts a 40-step turn to another category, whose list then opens at its top row. An out-of-range
// category, or the one already in front, is refused with 0. catalogue_main recognises a fresh turn
// by the timer value 40, so the two must match.
int32_t catalogue_turn_to(submenu_manager* manager, catalogue_work* w, int32_t category) {
    if (category < 0 || category >= kCatalogueCategories || category == top_category(w)) return 0;
    w->next_category = static_cast<uint8_t>(category);
    w->turn_timer = 40;
    w->turn_accumulator = 0.0f;
    w->categories[category].top = 0;
    sound_system_se_start(1052);
    menu_runtime().hand_window_notice(manager, kHandTurnStart);
    return 1;
}

// menu_turn_step is handed the timer and the page order to work on and gives back the page offset,
// which is copied to the window for drawing. The hand window hears of the end once the timer
// reaches 0.
void catalogue_turn_step(submenu_manager* manager, catalogue_work* w, int32_t steps) {
    w->position_y = menu_turn_step(&w->turn_timer, w->page_order, kCatalogueCategories, w->next_category, steps);
    if (w->turn_timer == 0) menu_runtime().hand_window_notice(manager, kHandTurnEnd);
    submenu_window_state* window = submenu_window(manager, kSubmenuCatalogue);
    if (window != nullptr) window->position_y = w->position_y;
}

// Moves the choice one entry or one page of seven down, returning 0 when it is already at the end,
// so that no reload is requested.
int32_t catalogue_step_down(catalogue_work* w, bool page) {
    catalogue_category& c = w->categories[top_category(w)];
    const int32_t position = c.top + c.cursor;
    if (page) {
        if (c.count - 7 < c.top + 7) {
            // Less than a full page remains, so the view goes to the last seven entries with the
            // cursor on the final one: 20 entries give top 13 and cursor 6. An empty list would
            // give cursor -1, and the test below leaves before that is stored.
            const int32_t top = std::max(c.count - 7, 0), cursor = c.count - 1 - top;
            if (c.count == 0 || (top == c.top && cursor == c.cursor)) return 0;
            c.top = static_cast<int16_t>(top);
            c.cursor = static_cast<int16_t>(cursor);
        } else {
            c.top = static_cast<int16_t>(c.top + 7);
        }
        return changed(w);
    }
    if (position >= c.count - 1) return 0;
    // The cursor stops at row 5 and the list scrolls under it, keeping one more entry visible
    // below. The bottom row is reached just for the last entry: with 20 entries, top 13 and cursor
    // 5, the next step goes to row 6.
    if (c.cursor < 5 || (c.cursor < 6 && position + 1 == c.count - 1))
        c.cursor++;
    else
        c.top++;
    return changed(w);
}

// Mirror of catalogue_step_down. A page up from a top below 7 goes to the very first entry;
// otherwise the cursor keeps its row while the view moves back seven entries.
int32_t catalogue_step_up(catalogue_work* w, bool page) {
    catalogue_category& c = w->categories[top_category(w)];
    const int32_t position = c.top + c.cursor;
    if (page) {
        if (c.top < 7) {
            if (position == 0) return 0;
            c.top = 0;
            c.cursor = 0;
        } else {
            c.top = static_cast<int16_t>(c.top - 7);
        }
        return changed(w);
    }
    if (position == 0) return 0;
    // The cursor waits at row 1 while earlier entries scroll in, and moves to row 0 once the list
    // is at its top.
    if (c.cursor > 1 || c.top == 0)
        c.cursor--;
    else
        c.top--;
    return changed(w);
}

int32_t catalogue_to_first(catalogue_work* w) {
    catalogue_category& c = w->categories[top_category(w)];
    if (c.top == 0 && c.cursor == 0) return 0;
    c.top = 0;
    c.cursor = 0;
    return changed(w);
}

int32_t catalogue_to_last(catalogue_work* w) {
    catalogue_category& c = w->categories[top_category(w)];
    // A list shorter than a page stays at top 0: three entries give cursor 2. For an empty list
    // the cursor would be -1, so the next line must return before it is stored.
    const int32_t top = std::max(c.count - 7, 0), cursor = std::min<int32_t>(c.count, 7) - 1;
    if (c.count == 0 || (c.top == top && c.cursor == cursor)) return 0;
    c.top = static_cast<int16_t>(top);
    c.cursor = static_cast<int16_t>(cursor);
    return changed(w);
}

// Scrolls the view by one entry and leaves the cursor on its row, so the chosen entry changes too.
// Stopping when the last page is in view keeps the cursor on a filled row.
int32_t catalogue_wheel(catalogue_work* w, int32_t direction) {
    catalogue_category& c = w->categories[top_category(w)];
    if (direction > 0 && c.top + 7 < c.count)
        c.top++;
    else if (direction < 0 && c.top > 0)
        c.top--;
    else
        return 0;
    sound_system_se_start(1);
    return changed(w);
}

// Row 3 is left out on the tab side, so list rows 3 to 6 become 4 to 7.
int32_t catalogue_row_to_tabs(int32_t row) { return row > 2 ? row + 1 : row; }

// Inverse of catalogue_row_to_tabs, limited to the filled rows. Tab rows 3 and 4 both lead to list
// row 3. An empty list gives 0, where the limit would otherwise be -1.
int32_t catalogue_row_from_tabs(const catalogue_work* w, int32_t row) {
    const catalogue_category& c = w->categories[top_category(w)];
    if (c.count == 0) return 0;
    if (row > 3) row--;
    return std::min({row, 6, c.count - 1});
}

// Hands the chosen item to the manager's first handover entry, with slot telling whether it has a
// price. The price comes from the current model slot, so catalogue_show_entry must have run for
// this entry.
void catalogue_choose(submenu_manager* manager, catalogue_work* w) {
    const catalogue_category& c = w->categories[top_category(w)];
    const int32_t position = c.top + c.cursor;
    if (manager == nullptr || position >= c.count) return;
    manager->handover_list[0].item = item_to_catalog_code(c.codes[position]);
    manager->handover_list[0].slot = w->models[w->slot].price != 0 ? 1 : 0;
}

// Moves both slots, because the entry shown before stays visible during a turn.
void catalogue_animate(catalogue_work* w, int32_t steps, float frame_factor) {
    for (auto& m : w->models) {
        if (m.kind == kShowFurniture) {
            const auto* profile = static_cast<const catalogue_furniture_profile*>(m.profile);
            if (profile != nullptr && profile->texanim_length > 0)
                m.texanim_frame = static_cast<uint16_t>((m.texanim_frame + steps) % profile->texanim_length);
            // At each end the skeleton waits out the countdown, then plays the other way.
            if (m.anime.skeleton != nullptr && m.anime.animation != nullptr && keyframe_play(&m.anime) != 0) {
                m.anime.frame.current = m.anime.frame.end; // held at the end it reached
                if (m.countdown == 0) {
                    m.countdown = kCatalogueModelPause;
                    // With start and end exchanged, the same playback runs back to the other end
                    // of the animation.
                    std::swap(m.anime.frame.start, m.anime.frame.end);
                } else {
                    // The countdown is unsigned, so it is stopped at 0; wrapping round would make
                    // the pause very long.
                    m.countdown = static_cast<uint16_t>(std::max(0, m.countdown - steps));
                }
            }
            // At a frame factor of 1 a full turn takes 288 frames.
            m.rotation += 1.25f * frame_factor;
            if (m.rotation > 360.0f) m.rotation -= 360.0f;
        } else if (m.kind == kShowMusic) {
            // This countdown may wrap below 0. Both waves advance by a whole number of 65536ths of
            // a turn per step, so 65535 continues the motion just where -1 would.
            m.countdown = static_cast<uint16_t>(m.countdown - steps);
            const auto t = static_cast<float>(m.countdown);
            m.flat_offset = 6.0f * std::sin(t * 1092.0f * 2.0f * static_cast<float>(M_PI) / 65536.0f) - 90.0f;
            // The sideways wave has half the frequency of the vertical one, about 120 steps
            // against 60, so the sleeve drifts along a figure of eight.
            m.x = 6.0f * std::sin(t * 546.0f * 2.0f * static_cast<float>(M_PI) / 65536.0f);
        }
    }
}

// Window glue.

namespace {

// One frame of the open window. The first frame just opens the tag list; while a turn runs, the
// tag list's frame is skipped and the pages and models alone advance.
void catalogue_main(submenu_manager* manager, catalogue_work* w) {
    if (!w->started) {
        w->started = 1;
        menu_runtime().item_tag_list_open(manager, 14);
        return;
    }
    if (w->turn_timer > 0) {
        // The unused fraction of a step stays in turn_accumulator, which catalogue_draw subtracts
        // from the timer for smooth motion between steps.
        catalogue_turn_step(manager, w, menu_frame_steps(&w->turn_accumulator));
        catalogue_animate(w, 1, menu_frame_factor());
        return;
    }
    menu_runtime().item_tag_list_frame(manager);
    if (w->list_changed) {
        catalogue_show_entry(w, top_category(w));
        w->list_changed = 0;
    } else if (w->turn_timer == 40) {
        // A running turn has already left this function, so a timer of 40 here was set during
        // item_tag_list_frame above. The new category's entry is loaded before its page begins to
        // move.
        catalogue_show_entry(w, w->next_category);
    }
    catalogue_animate(w, 1, menu_frame_factor());
}

} // namespace

catalogue_work* catalogue_record(submenu_manager* manager) {
    return static_cast<catalogue_work*>(submenu_window_data(manager, kSubmenuCatalogue));
}

void catalogue_construct(submenu_manager* manager) {
    if (manager == nullptr || manager->overlay == nullptr) return;
    submenu_window_state* window = submenu_window(manager, kSubmenuCatalogue);
    if (catalogue_record(manager) == nullptr) {
        // Without the work record or the scratch pictures the window closes at once.
        auto* w = manager->scratch != nullptr ? static_cast<catalogue_work*>(game_arena_alloc(sizeof(catalogue_work)))
                                              : nullptr;
        if (w == nullptr) {
            // The move and draw procedures are still installed, so that the overlay can carry out
            // the closing state. Both allow for a missing work record.
            window->state = 4;
            catalogue_set(manager);
            return;
        }
        // catalogue_init relies on this clearing: cursors, slot, timers and the started flag begin
        // at 0. The picture pointers must therefore be set afterwards.
        std::memset(w, 0, sizeof *w);
        manager->overlay->window_data[kSubmenuCatalogue] = w;
        w->models[0].picture = manager->scratch;
        w->models[1].picture = manager->scratch + kCataloguePictureBytes;
        // The scratch pointer is moved past both pictures so that a later user of it does not
        // write over them.
        manager->scratch += kCatalogueScratchBytes;
    }
    window->state = 0;
    window->next_state = 1;
    window->slide_flags = kSlideIn;
    catalogue_init(catalogue_record(manager));
    catalogue_set(manager);
}

void catalogue_destruct(submenu_manager* manager) {
    catalogue_work* w = catalogue_record(manager);
    if (w != nullptr) game_arena_free(w);
    if (manager != nullptr && manager->overlay != nullptr) manager->overlay->window_data[kSubmenuCatalogue] = nullptr;
}

// The overlay must exist; catalogue_construct checks that before calling.
void catalogue_set(submenu_manager* manager) {
    manager->overlay->move_proc = catalogue_move;
    manager->overlay->draw_proc = catalogue_draw;
}

// menu_window_move_ends comes first and may finish the frame, which covers opening and closing
// states; the work record is used by this window's own steps after that.
void catalogue_move(submenu_manager* manager) {
    submenu_window_state* window = submenu_window(manager, kSubmenuCatalogue);
    if (window == nullptr) return;
    catalogue_work* w = catalogue_record(manager);
    if (menu_window_move_ends(manager, window, w)) return;
    if (window->parent_move != nullptr) window->parent_move(manager);
    switch (window->state) {
    case 0: submenu_ovl_slide_step(manager, window); break;
    case 1: catalogue_main(manager, w); break;
    default: break;
    }
    catalogue_blink_step(w, menu_frame_factor());
}

// Writes the price text and its left edge, and gives its length. The words fill the 12 bytes
// exactly with no terminating zero, so callers must use the length.
int32_t catalogue_price_text(int32_t price, float page_x, uint8_t text[12], float* left) {
    if (price == 0) {
        std::memcpy(text, "Not for Sale", 12);
        *left = page_x + 48.0f;
        return 12;
    }
    // The price is capped at five digits. Subtracting the width at the 0.875 text scale puts the
    // right edge at page_x + 86.5 however long the number is.
    const int32_t length = font_number_to_text(text, 6, std::min(price, 99'999), 5, 1, 0, 1);
    *left = page_x + 86.5f - 0.875f * static_cast<float>(font_text_width(text, length, 1));
    return length;
}

namespace {

// Borrowed pointer; while it is null, graphics() supplies an empty set.
const CatalogueGraphics* g_catalogue_graphics = nullptr;

} // namespace

void catalogue_set_graphics(const CatalogueGraphics* graphics) { g_catalogue_graphics = graphics; }

namespace {

CatalogueGraphics g_catalogue_file_graphics{};
// The category-0 list as the data file gives it: the entries and how many of them are used.
uint16_t g_catalogue_file_category0[kCatalogueCategory0Length][2];
int32_t g_catalogue_file_category0_count = 0;

void catalogue_file_graphics_loaded() {
    game_data_loaded(g_catalogue_file_graphics, g_catalogue_graphics == &g_catalogue_file_graphics,
                     catalogue_set_graphics);
}

// Serves both the list and its count, so either may load first: the list is put to use once a
// positive count is present. If the count becomes 0 while the file's list is in use, the built-in
// rows return.
void catalogue_file_category0_loaded() {
    if (g_catalogue_file_category0_count > 0)
        catalogue_set_category0_list(g_catalogue_file_category0,
                                     std::min(g_catalogue_file_category0_count, kCatalogueCategory0Length));
    else if (g_category0 == g_catalogue_file_category0)
        catalogue_set_category0_list(nullptr, 0);
}

} // namespace

void catalogue_window_data_tables(void) {
    // This text describes the layout of CatalogueGraphics to the data loader, so a change to the
    // struct's members needs the same change here.
    data_type<CatalogueGraphics>("CatalogueGraphics", "ref:GfxCommand ref[9] ref:GfxCommand ref:GfxCommand[7] "
                                                      "ref:GfxCommand ref:GfxCommand ref:GfxCommand ref:GfxCommand "
                                                      "ref:GfxCommand ref:GfxCommand[9] ref:GfxCommand");
    data_table("catalogue_graphics", "CatalogueGraphics", g_catalogue_file_graphics, catalogue_file_graphics_loaded);
    // The rows are declared as a flat run of u16 values, two to a row, hence the doubled length.
    data_table_declare("catalogue_category0_list", "u16", g_catalogue_file_category0, 2 * kCatalogueCategory0Length,
                       catalogue_file_category0_loaded);
    data_table("catalogue_category0_count", "i32", g_catalogue_file_category0_count, catalogue_file_category0_loaded);
}

namespace {

const CatalogueGraphics& graphics() {
    static const CatalogueGraphics kNone{};
    return g_catalogue_graphics != nullptr ? *g_catalogue_graphics : kNone;
}

// A page in full: frame and paper, its category's icon, row marks, price mark, blinking
// highlight, arrows and star, for the entry of model slot `slot`.
void page_commands(const catalogue_work* w, int32_t category, int32_t slot, GfxCommand** c) {
    const CatalogueGraphics& g = graphics();
    const catalogue_category& cat = w->categories[category];
    menu_call(c, g.page);
    // The category's icon goes into segment 8 before the shared icon list that is drawn with it.
    menu_segment(c, 8, g.icons[category], data_file_bytes_at(g.icons[category]));
    menu_call(c, g.icon);
    for (int32_t row = 0; row < kCatalogueRows; row++) {
        menu_prim(c, row == cat.cursor ? 0xCD0000FFu : 0x0A0A32FFu);
        menu_call(c, g.row_marks[row]);
    }
    if (cat.count > 0 && w->models[slot].price != 0) menu_call(c, g.price_mark);
    menu_prim(c, menu_rgba(0, 50, 255, w->blink_level));
    menu_call(c, g.highlight);
    if (cat.top > 0) menu_call(c, g.up_arrow);
    // With 20 entries the arrow disappears at top 13, where 13 + 7 reaches the count.
    if (cat.top + kCatalogueRows < cat.count) menu_call(c, g.down_arrow);
    if (cat.complete) menu_call(c, g.star);
}

// The tabs of every category but the next, then the next one's highlighted.
void tab_commands(const catalogue_work* w, GfxCommand** c) {
    const CatalogueGraphics& g = graphics();
    for (int32_t k = 0; k < kCatalogueCategories; k++)
        if (k != w->next_category) menu_call(c, g.tabs[k]);
    // The highlighted tab comes last because these colours would otherwise carry over to the tabs
    // after it.
    menu_prim(c, 0x9191CDFFu);
    menu_env(c, 0x32327DFFu);
    menu_call(c, g.tabs[w->next_category]);
}

} // namespace

void catalogue_draw_commands(const catalogue_work* w, GfxCommand** c) {
    page_commands(w, w->page_order[0], w->slot, c);
    tab_commands(w, c);
}

namespace {

// The names of a page's rows, and the highlighted entry's position and the count.
void draw_page_names(PlayState* play, const catalogue_work* w, int32_t category, float page_x, float page_y) {
    const catalogue_category& c = w->categories[category];
    for (int32_t row = 0; row < kCatalogueRows; row++) {
        const uint8_t shade = row == c.cursor ? 255 : 155;
        // Page coordinates grow upwards and text coordinates downwards, hence the subtraction from
        // 120. On a page at 0 the rows run from 53 to 161, 18 apart.
        menu_text(play, c.names[row], 16, page_x + 120.0f, 120.0f - (page_y + 67.0f) + 18.0f * row, shade, shade, shade,
                  0.875f);
    }
    uint8_t number[3];
    // Shown counting from 1, with 0 standing for an empty list.
    const int32_t position = c.count > 0 ? c.top + c.cursor + 1 : 0;
    font_number_to_text(number, 3, position, 3, 1, 0, 0);
    const int32_t n = font_left_align(number, 3);
    const float width = 0.875f * static_cast<float>(font_text_width(number, n, 1));
    // The position ends at page_x + 188 and the count begins at 198, so the gap between them stays
    // put as digits are added.
    menu_text(play, number, n, page_x + 188.0f - width, 120.0f - (page_y - 61.0f), 20, 20, 70, 0.875f);
    font_number_to_text(number, 3, c.count, 3, 1, 0, 0);
    menu_text(play, number, font_left_align(number, 3), page_x + 198.0f, 120.0f - (page_y - 61.0f), 20, 20, 70, 0.875f);
}

// The price of the entry of model slot `slot`, or "Not for Sale".
void draw_page_price(PlayState* play, const catalogue_work* w, int32_t slot, float page_x, float page_y) {
    uint8_t price[12];
    float left = 0.0f;
    const int32_t length = catalogue_price_text(w->models[slot].price, page_x, price, &left);
    menu_text(play, price, length, left, 120.0f - (page_y - 47.0f), 205, 0, 0, 0.875f);
}

} // namespace

void catalogue_draw(submenu_manager* manager, PlayState* play) {
    submenu_window_state* window = submenu_window(manager, kSubmenuCatalogue);
    catalogue_work* w = catalogue_record(manager);
    if (window == nullptr || w == nullptr) return;
    if (window->parent_draw != nullptr) window->parent_draw(manager, play);
    if (play != nullptr) {
        // The timer decides between the calculated turn offset and the window's own position,
        // which also covers the slide in and out.
        const bool turning = w->turn_timer > 0;
        // During a turn the offset moves smoothly between whole frames.
        const float position =
            turning ? menu_turn_offset(std::max(0.0f, static_cast<float>(w->turn_timer) - w->turn_accumulator))
                    : window->position_y;
        const float x = window->position_x;
        GfxCommand commands[kCatalogueCommands];
        // From the bottom page to the top: the top page, the next category's and, once the next
        // category is on top during a turn, the page under it in full; the others their frame.
        // During a turn the next category's page moves up showing the slot in use, the others
        // move down showing the entry shown before.
        for (int32_t k = kCatalogueCategories - 1; k >= 0; k--) {
            const int32_t category = w->page_order[k];
            const bool next = category == w->next_category;
            const bool full = k == 0 || next || (turning && k == 1 && w->page_order[0] == w->next_category);
            const float y = turning && !next ? -position : position;
            const int32_t slot = turning && !next ? w->slot ^ 1 : w->slot;
            // One buffer serves the pages in turn, so a page has to be appended before the next
            // one starts again from its beginning.
            GfxCommand* c = commands;
            if (!full) {
                menu_call(&c, graphics().frame);
                if (c != commands) menu_append_commands(play, x, y, commands, c);
                continue;
            }
            page_commands(w, category, slot, &c);
            menu_append_commands(play, x, y, commands, c);
            submenu_ovl_font_setup(manager, play);
            draw_page_names(play, w, category, x, y);
            // An empty category has its names and count drawn, but there is no entry to show or
            // price.
            if (w->categories[category].count == 0) continue;
            catalogue_draw_model(manager, play, w->models[slot], x, y);
            // The font setup is repeated because the model drawing in between sets up its own view
            // and drawing state.
            submenu_ovl_font_setup(manager, play);
            draw_page_price(play, w, slot, x, y);
        }
        GfxCommand* c = commands;
        tab_commands(w, &c);
        menu_append_commands(play, x, window->position_y, commands, c);
    }
    menu_runtime().item_tag_list_draw(manager, play);
}
