/*
 * Runs the tags that lie over a submenu window: a stack in one shared work record, with the cell's
 * label at index 0 and up to three menus above it. Each move finds the window that carries the
 * tags, takes pointer input, and then lets one thing have the frame: the wallet count, a hand
 * animation, a close and reopen, a picture, or normal input. Opening pushes a tag at scale 0,
 * while closing only lowers the target index and later frames shrink the tags down to it. Button
 * input goes to the topmost menu once it is fully grown, or to the cell while only the label is
 * there.
 */
#include "game/m_item_tag.h"
#include "game/m_design_storage.h"
#include "game/m_design_window.h"
#include "game/m_link_window.h"
#include "game/m_mailbox_window.h"
#include "game/m_tag_menu.h"
#include "game/m_tag_label.h"
#include "game/m_tag_marks.h"
#include "game/m_tag_stall.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_font.h"
#include "game/m_hand_window.h"
#include "game/m_house.h"
#include "game/m_letter_storage.h"
#include "game/m_pocket_window.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/m_message.h"
#include "game/m_submenu_ovl.h"
#include "game/menu_page_turn.h"
#include "game/menu_player.h"
#include "game/original_design.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/svc_table.h"
#include "port/input/game_pointer.h"

#include <algorithm>
#include <cstring>

namespace {

// The only work record. It is in use while the overlay's item tag slot points at it, so two
// managers cannot hold tags at the same time.
item_tag_work g_tag;

float tag_frame_factor() { return menu_frame_factor(); }

// True while the hand is away from the cursor or partway through opening or closing. item_tag_move
// then takes no button input and only lets tags that are already closing shrink further.
bool busy_hand(const hand_window* h) {
    return h != nullptr && (h->hand_side != kHandFollow || h->hand_anim == kHandClose || h->hand_anim == kHandOpen ||
                            h->hand_anim == kHandCloseAgain);
}

// Also demands that the pocket record exists, so a caller that gets true may use that record
// without its own null test.
bool pocket_mode(submenu_manager* m, const submenu_window_state* w, int32_t mode) {
    return w != nullptr && w->kind == kSubmenuPocket && w->arg_a == mode && pocket_record(m) != nullptr;
}

// Shifts the label's anchor from the cell position by an amount fixed for each grid; grids not
// listed keep the cell position.
void label_offset(int32_t grid, float* x, float* y) {
    switch (grid) {
    case kGridStorageTabs:
    case kGridCatalogueTabs: *x -= 8.75f; break;
    case kGridDesigns: *x -= 3.0f, *y -= 7.0f; break;
    case kGridStoredDesigns:
    case kGridOwnDesigns:
    case kGridLinkReceived:
    case kGridLinkOwn:
    case kGridLinkSingle: *x -= 2.0f, *y -= 5.0f; break;
    default: break;
    }
}

// At a frame factor of 1 a label needs eight calls to grow from 0 to 1. The cap matters because
// other code tests for a scale of at least 1.
void label_grow(item_tag* label) {
    label->open_scale = std::min(1.0f, label->open_scale + 0.125f * tag_frame_factor());
}

} // namespace

// Fills the default table. Calls go through it so that a single entry can be replaced; the lambdas
// capture nothing, which lets them convert to plain function pointers while they adapt argument
// lists or turn a missing window record into null.
ItemTagParts item_tag_parts_program_table(void) {
    ItemTagParts s{};
    s.tag_menu_choose = tag_menu_choose_real;
    s.tag_menu_get = tag_menu_get_real;
    s.item_tag_grab_design = item_tag_grab_design_real;
    // The second argument is dropped and the own design's cell becomes an item code: cell 3 is
    // passed on as kOwnDesignCode + 3.
    s.link_window_take_design = [](submenu_manager* m, int32_t, int32_t cell, uint16_t code) {
        link_window_take_design(m, code, static_cast<uint16_t>(kOwnDesignCode + cell));
    };
    s.music_list_marks = [](submenu_manager* m) -> uint32_t* {
        music_list_record* r = music_list_window_record(m);
        return r != nullptr ? r->marked : nullptr;
    };
    s.mailbox_marks = [](submenu_manager* m) -> uint16_t* {
        mailbox_record* r = mailbox_window_record(m);
        return r != nullptr ? &r->marked_slots : nullptr;
    };
    s.link_window_design = [](submenu_manager* m, int32_t cell) -> const uint8_t* {
        return link_window_design(m, cell);
    };
    s.item_tag_price_input = item_tag_price_input_real;
    s.item_tag_compose_label = item_tag_compose_label_real;
    s.item_tag_mark = item_tag_mark_real;
    s.item_tag_mark_op = item_tag_mark_op_real;
    s.item_tag_action_step = item_tag_action_step_real;
    // Stored designs are looked up in the top drawer, the two grids of own designs in the design
    // window; every other grid answers 0.
    s.design_window_is_held = [](submenu_manager* m, int32_t grid, int32_t cell) -> int32_t {
        if (grid == kGridStoredDesigns) return design_storage_slot_hidden(design_storage_top_drawer(), cell) ? 1 : 0;
        return (grid == kGridDesigns || grid == kGridOwnDesigns) && design_window_is_held(m, cell) ? 1 : 0;
    };
    return s;
}
ItemTagParts& item_tag_parts(void) { return service_table<ItemTagParts, item_tag_parts_program_table>(); }
// Replaces the whole table at once. The callers here don't test entries for null, so start from a
// filled table and change only the entries wanted.
void install_item_tag_parts(const ItemTagParts& table) { item_tag_parts() = table; }

item_tag_work* item_tag_record(submenu_manager* m) { return submenu_work<item_tag_work>(m, kSubmenuItemTag); }

// The window in front, which may be one that carries no tags; item_tag_owner finds the one that
// does.
submenu_window_state* item_tag_window(submenu_manager* m) { return submenu_window(m, m->current_kind); }

// Walks from the current window up through the parents to the first that carries tags. A warning
// or confirm window opened over the pocket therefore still leads to the pocket. The depth limit
// ends the walk even if the parent links form a loop.
submenu_window_state* item_tag_owner(submenu_manager* m) {
    int32_t kind = m->current_kind;
    for (int32_t depth = 0; depth < kSubmenuStateKinds && kind > 0; ++depth) {
        submenu_window_state* w = submenu_window(m, kind);
        if (w == nullptr) return nullptr;
        if (item_tag_carried_by(kind)) return w;
        kind = w->parent_kind;
    }
    return nullptr;
}

// Windows answered with 0 are passed over by item_tag_owner, so a new window that needs tags must
// be listed here.
int32_t item_tag_carried_by(int32_t kind) {
    switch (kind) {
    case kSubmenuPocket:
    case kSubmenuMailbox:
    case kSubmenuStall:
    case kSubmenuLetterStorage:
    case kSubmenuPlaceholder:
    case kSubmenuCatalogue:
    case kSubmenuMusicList:
    case kSubmenuDesignChoice:
    case kSubmenuDesignStorage:
    case kSubmenuLink: return 1;
    default: return 0;
    }
}

// Does nothing when the record is already attached, so a second call doesn't wipe open tags. The
// clearing has to come before the pointers and the -1 values are set.
void item_tag_ct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr || item_tag_record(m) != nullptr) return;
    std::memset(&g_tag, 0, sizeof g_tag);
    m->overlay->window_data[kSubmenuItemTag] = &g_tag;
    g_tag.cell_position = item_tag_cell_position;
    g_tag.use_hand_item = item_tag_use_hand_item;
    g_tag.refresh_label = item_tag_refresh_label;
    g_tag.open = item_tag_open;
    g_tag.cell_letter = item_tag_cell_letter;
    g_tag.cell_index = item_tag_cell_index;
    m->overlay->tag_move = item_tag_move;
    m->overlay->tag_draw = item_tag_draw;
    // An index of -1 means no tag: the first item_tag_open then fills tag 0, the label.
    g_tag.top = g_tag.target = -1;
    g_tag.hover_grid = g_tag.hover_cell = g_tag.hover_column = g_tag.hover_row = g_tag.hover_entry = -1;
    // The middle of a 320 by 240 screen stands in until the pointer source gives a position with
    // no negative coordinate.
    g_tag.pointer_x = 160.0f;
    g_tag.pointer_y = 120.0f;
    const hmts::GamePointerState* p = pad_pointer_source != nullptr ? pad_pointer_source() : nullptr;
    if (p != nullptr && p->x >= 0.0f && p->y >= 0.0f) {
        g_tag.pointer_x = p->x;
        g_tag.pointer_y = p->y;
    }
    // The pointer counts as active only if it was used recently and also lies inside the picture.
    g_tag.pointer_active = p != nullptr && p->recent != 0 && p->inside != 0 ? 1 : 0;
}

// The empty move and draw functions keep the overlay's calls valid without a record. Clearing the
// slot is what allows item_tag_ct to set the tags up again.
void item_tag_dt(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) {
        m->overlay->window_data[kSubmenuItemTag] = nullptr;
        m->overlay->tag_move = submenu_empty_move;
        m->overlay->tag_draw = submenu_empty_draw;
    }
}

void item_tag_set(submenu_manager*) {}

// Row times columns plus column: in a grid five wide, row 2 and column 3 give 13. A negative
// result becomes 0, and so does a grid without a table entry.
int32_t item_tag_cell_index(const item_tag* t) {
    const tag_grid* g = item_tag_grid(t->grid);
    return g != nullptr ? std::max(0, g->columns * t->row + t->column) : 0;
}

// For callers that have no manager at hand. Without a running play the manager passed on is null.
void item_tag_cell_position(int32_t grid, int32_t cell, float* x, float* y) {
    submenu_manager* m = nullptr;
    if (PlayState* play = play_running) m = &play->submenu;
    item_tag_cell_position_in(m, grid, cell, x, y);
}

// Returns a pointer into the stored letters themselves, so writing through it changes them. The
// page matters for the storage grid alone, and null means the cell has no letter slot.
uint8_t* item_tag_cell_letter(submenu_manager* m, int32_t grid, int32_t cell, int32_t page) {
    switch (grid) {
    // The player's own letters, in every window: the letter storage keeps its copy only to give
    // them back when the player leaves without saving.
    case kGridLetters: return menu_letter(cell);
    // With no house record set, the current player's own house supplies the mailbox.
    case kGridMailbox: {
        uint8_t* house = common_data.rt.house_record;
        if (house == nullptr) house = house_record(house_of_player(common_data.rt.player_no));
        return house != nullptr && cell >= 0 && cell < kHouseMailboxLetters
                   ? house + kHouseMailboxOffset + kMailLetterBytes * static_cast<uint32_t>(cell)
                   : nullptr;
    }
    // Page 0 is the folder in front; a carried letter's page is its own folder + 1.
    case kGridStorageLetters: {
        auto* s = submenu_work<letter_storage_record>(m, kSubmenuLetterStorage);
        if (s == nullptr || s->block == nullptr || cell < 0 || cell >= kLettersPerFolder) return nullptr;
        // Page 3 reads folder 2, for example. A page outside 1 to kLetterFolders falls back to the
        // front folder.
        const int32_t folder = page > 0 && page <= kLetterFolders ? page - 1 : s->folder_order[0];
        return letter_storage_letter(s->block, folder, cell);
    }
    default: return nullptr;
    }
}

// Pushes one tag and returns its index, or -1 when index 3 is already taken. For the label x and y
// are ignored, since refreshing it works out its position from the cell; for menus they are the
// anchor that placement starts from.
int32_t item_tag_open(submenu_manager* m, int32_t grid, int32_t menu, int32_t cell, float x, float y) {
    item_tag_work* work = item_tag_record(m);
    if (work == nullptr || work->top >= 3) return -1;
    const int32_t index = work->top + 1;
    work->top = work->target = index;
    item_tag* t = &work->tags[index];
    std::memset(t, 0, sizeof *t);
    t->grid = grid;
    t->menu = static_cast<uint8_t>(menu);
    const tag_grid* g = item_tag_grid(grid);
    const int32_t columns = g != nullptr ? std::max<int32_t>(1, g->columns) : 1;
    // In a grid five wide, cell 13 becomes column 3, row 2. In a menu the row is the selected
    // entry instead, so it starts at 0 whatever the cell.
    t->column = cell % columns;
    t->row = index == 0 ? cell / columns : 0;
    t->open_scale = 0.0f;
    t->inner_scale_x = t->inner_scale_y = 1.0f;
    t->frame_scale = 0.875f;
    t->scale_x = t->scale_y = 1.0f;
    if (index == 0) {
        // The hand is sent to the same cell as the label, so the two start together.
        if (hand_window* hand = hand_record(m)) {
            hand->active = 1;
            hand_target_of(m, hand, grid, cell, &hand->x, &hand->y);
        }
        item_tag_refresh_label(m);
        return index;
    }
    t->x = x;
    t->y = y;
    // Menus hang beside the tag below them, or from the cell while the label is hidden.
    if (index == 1 && work->tags[0].label_side == 0)
        item_tag_place_at_cell(t);
    else if (index == 1)
        item_tag_place_beside_label(t, &work->tags[0]);
    else
        item_tag_place_beside_menu(t);
    return index;
}

// Anchors the next menu at the selected entry. Each row lies 16 units lower and the 0.875 is the
// frame scale, so row 2 is (32 + 8) * 0.875 = 35 units below the text origin.
void item_tag_open_next(submenu_manager* m, submenu_window_state* w, item_tag* t, int32_t menu) {
    const float x = t->x + w->position_x + t->body_x + t->text_x - 3.5f;
    const float y = t->y + w->position_y + (t->body_y + t->text_y - 16.0f * static_cast<float>(t->row) - 8.0f) * 0.875f;
    item_tag_open(m, t->grid, menu, 0, x, y);
}

// Searches from the top down, so if a menu number is open twice the upper one is found. The limit
// of 3 keeps the index within the stack.
int32_t item_tag_find_menu(submenu_manager* m, int32_t menu) {
    const item_tag_work* work = item_tag_record(m);
    if (work == nullptr) return -1;
    for (int32_t i = std::min(work->top, 3); i >= 0; --i)
        if (work->tags[i].menu == menu) return i;
    return -1;
}

// Marks the tags above the given menu for closing; item_tag_close_step does the shrinking. With
// menus at 1, 2 and 3, closing to the one at 1 leaves it open and takes down 2 and 3. Closing to
// index 0 sets the target to -1, so the label shrinks as well.
int32_t item_tag_close_to(submenu_manager* m, int32_t menu, int32_t keep_anchors) {
    item_tag_work* work = item_tag_record(m);
    const int32_t index = item_tag_find_menu(m, menu);
    if (work == nullptr || index < 0) return -1;
    work->target = index == 0 ? -1 : index;
    // Moves the body offset into the anchor. Their sum stays the same, so the tags keep their
    // place while the offset starts again from 0.
    if (!keep_anchors) {
        for (int32_t i = work->target + 1; i <= work->top; ++i) {
            item_tag& t = work->tags[i];
            t.x += t.body_x;
            t.y += t.body_y;
            t.body_x = t.body_y = 0.0f;
        }
    }
    return index;
}

// All tags above the target shrink together. The top index drops only when the last of them has
// reached 0, so until then callers see top greater than target and hold back input.
void item_tag_close_step(submenu_manager* m) {
    item_tag_work* work = item_tag_record(m);
    if (work == nullptr) return;
    bool all_closed = true;
    for (int32_t i = work->top; i > work->target && i >= 0; --i) {
        item_tag& t = work->tags[i];
        if (t.open_scale <= 0.0f) continue;
        t.open_scale -= 0.125f * tag_frame_factor();
        if (t.open_scale <= 0.0f) {
            t.open_scale = 0.0f;
            if (i == 0) item_tag_label_delay(m);
        } else {
            all_closed = false;
        }
    }
    if (!all_closed) return;
    // The label was closed too, but the stack goes back to tag 0 instead of becoming empty: the
    // label waits out its delay and grows again.
    if (work->target == -1)
        work->top = work->target = 0;
    else
        work->top = work->target;
    // The action that closed the menus may have changed the cell, so the label is read afresh.
    if (work->top == 0) item_tag_refresh_label(m);
}

// Hides the label and starts its wait, counted in units of the frame factor: 16 for the catalogue
// tabs, 20 elsewhere.
void item_tag_label_delay(submenu_manager* m) {
    item_tag_work* work = item_tag_record(m);
    if (work == nullptr) return;
    work->label_delay = static_cast<int16_t>(work->tags[0].grid == kGridCatalogueTabs ? 16 : 20);
    work->label_delay_fraction = 0.0f;
    work->tags[0].open_scale = 0.0f;
}

// Returns 1 while the label must stay hidden. The fraction keeps the wait equal at other frame
// rates: a delay of 20 takes 40 calls at a factor of 0.5 and 10 calls at a factor of 2.
int32_t item_tag_label_delay_step(submenu_manager* m) {
    item_tag_work* work = item_tag_record(m);
    if (work == nullptr) return 0;
    work->label_delay_fraction += tag_frame_factor();
    while (work->label_delay_fraction >= 1.0f && work->label_delay > 0) {
        work->label_delay_fraction -= 1.0f;
        --work->label_delay;
    }
    if (work->label_delay <= 0) work->label_delay_fraction = 0.0f;
    return work->label_delay > 0 ? 1 : 0;
}

// Rebuilds the label from what its cell holds now and starts the delay again. Call it after
// anything that changes the cell's contents or moves the cursor, as the text is not read again
// while the label is shown.
void item_tag_refresh_label(submenu_manager* m) {
    item_tag_work* work = item_tag_record(m);
    if (work == nullptr || work->top < 0) return;
    item_tag* t = &work->tags[0];
    const int32_t cell = item_tag_cell_index(t);
    float x = 0.0f, y = 0.0f;
    item_tag_cell_position_in(m, t->grid, cell, &x, &y);
    label_offset(t->grid, &x, &y);
    t->x = x;
    t->y = y;
    // The lines are padded with spaces and carry no terminator, so they must be read by length.
    std::memset(t->line1, ' ', kTagLineChars);
    std::memset(t->line2, ' ', kTagLineChars);
    std::memset(t->line3, ' ', kTagLineChars);
    t->label_kind = 0;
    uint16_t item = 0;
    uint32_t condition = 0;
    const uint8_t* letter = nullptr;
    switch (t->grid) {
    case kGridPocketItems:
        item = menu_pocket(cell);
        condition = menu_pocket_condition(cell);
        break;
    case kGridLetters:
    case kGridMailbox:
    case kGridStorageLetters: letter = item_tag_cell_letter(m, t->grid, cell, 0); break;
    case kGridTool: item = menu_tool(); break;
    case kGridStall:
        if (const submenu_window_state* stall = submenu_window(m, kSubmenuStall))
            item = tag_stall_get(stall->arg_b, t->column).item;
        break;
    case kGridCollection:
        if (const pocket_window* p = pocket_record(m))
            item = p->collection_item != nullptr ? p->collection_item(cell, p->page_front) : 0;
        break;
    default: break;
    }
    // A slot exists for an empty letter too, so the status byte decides whether there is a letter
    // to show.
    const bool has_letter = letter != nullptr && letter[kMailStatus] != kMailStatusEmpty;
    bool visible;
    // A pocket item with condition bit 2 set goes to the composer below instead of getting the
    // plain item label.
    if (item != 0 && !(t->grid == kGridPocketItems && (condition & 2) != 0)) {
        item_tag_plain_label(t, item, condition);
        visible = true;
    } else if (item != 0 || has_letter || t->grid == kGridCatalogueTabs || t->grid == kGridStorageTabs ||
               t->grid == kGridDesignTabs || t->grid == kGridDesigns || t->grid == kGridStoredDesigns ||
               t->grid == kGridOwnDesigns || (t->grid >= kGridLinkReceived && t->grid <= kGridLinkOwnSingle) ||
               t->grid == kGridStall) {
        visible = item_tag_parts().item_tag_compose_label(m, t, has_letter ? letter : nullptr, item, condition) != 0;
    } else {
        visible = false;
    }
    // A side of 0 marks the label as hidden; item_tag_open and item_tag_step both test it when a
    // menu opens above.
    if (!visible) t->label_side = 0;
    item_tag_label_delay(m);
}

// Takes down the label and menus while the warning is asked for. Their closing goes on under the
// warning, because item_tag_step handles closing before it checks which window is in front.
void item_tag_warn(submenu_manager* m, submenu_window_state* w, int32_t warning) {
    submenu_request_window(m, kSubmenuWarning, warning, 0);
    w->state = w->next_state = 2;
    item_tag_close_to(m, 0, 0);
    sound_system_se_start(4099);
}

void item_tag_finish(submenu_manager*, submenu_window_state* w, int32_t with_sound) {
    submenu_ovl_slide_start(w, 0);
    if (with_sound) sound_system_se_start(49);
}

// The frame's entry point, called through the overlay. The branches exclude one another, so normal
// input waits for everything tested before it. The early returns also skip the hand's move at the
// end.
void item_tag_move(submenu_manager* m) {
    item_tag_work* work = item_tag_record(m);
    if (work == nullptr || work->top > 3) return;
    submenu_window_state* w = item_tag_owner(m);
    if (w == nullptr) return;
    hand_window* hand = hand_record(m);
    pocket_window* pocket = pocket_record(m);
    item_tag_pointer_input(m, w);
    if (hand != nullptr && hand->money_timer > 0 && pocket != nullptr) {
        const int32_t steps = submenu_frame_steps(&work->money_fraction);
        hand->money_timer = static_cast<int16_t>(std::max(0, hand->money_timer - steps));
        if (work->top > work->target) item_tag_close_step(m);
        const int32_t wallet = menu_wallet();
        // The shown amount runs toward the real wallet and stops there in either direction: at 990
        // with a step of 25 and a wallet of 1000 it would reach 1015 and is set to 1000.
        pocket->wallet_shown += steps * pocket->wallet_step;
        if ((pocket->wallet_step > 0 && pocket->wallet_shown > wallet) ||
            (pocket->wallet_step < 0 && pocket->wallet_shown < wallet))
            pocket->wallet_shown = wallet;
        if (hand->money_timer == 0) {
            if (work->tags[0].grid == kGridTool) {
                const uint16_t tool = menu_tool();
                // Codes 0x2224 to 0x222B are not put in the hand, yet the tool slot is emptied for
                // them as well.
                if (tool < 0x2224 || tool > 0x222B) {
                    hand->held_item = tool;
                    hand->held_condition = 0;
                    hand->source_grid = kGridTool;
                    hand->hand_anim_request = kHandClose;
                }
                menu_set_tool(0);
                item_tag_refresh_label(m);
                m->overlay->picture.request = 0;
            } else {
                // The timer can run out before the count arrives, so the exact amount is set here.
                pocket->wallet_shown = wallet;
                pocket->wallet_step = 0;
                if (m->current_kind == kSubmenuStall) sound_system_se_start(4176);
                if (pocket_mode(m, w, 13) && hand_is_empty(hand)) {
                    item_tag_use_hand_item(m, w);
                    return;
                }
                item_tag_refresh_label(m);
            }
        }
    } else if (busy_hand(hand)) {
        if (work->top > work->target) item_tag_close_step(m);
    } else if (work->tag_flags & kTagCloseAll) {
        // First part of a close and reopen spread over several frames. The flag passes from close
        // all to reopen pending, and once the tags are gone item_tag_choose runs on the label's
        // cell as if A had been pressed.
        item_tag_close_to(m, 0, 1);
        work->tag_flags = static_cast<uint16_t>((work->tag_flags & ~kTagCloseAll) | kTagReopenPending);
    } else if (work->tag_flags & kTagReopenPending) {
        if (work->top > work->target) {
            item_tag_close_step(m);
        } else {
            work->tag_flags = static_cast<uint16_t>((work->tag_flags & ~kTagReopenPending) | kTagReopened);
            item_tag_choose(m, w, &work->tags[0]);
        }
    } else if (m->overlay->picture.timer > 0) {
        // A running picture blocks input. On the design grid the menus may still finish closing
        // meanwhile.
        if (work->tags[0].grid == kGridDesigns && work->top > work->target) item_tag_close_step(m);
    } else if (item_tag_step(m, w) != 0) {
        return;
    }
    m->overlay->hand_move(m);
    const int32_t kind = m->current_kind;
    bool over = false;
    if ((kind == kSubmenuDesignChoice || kind == kSubmenuDesignStorage || kind == kSubmenuLink) && hand != nullptr &&
        hand->held_item != 0) {
        const item_tag& label = work->tags[0];
        // A hand that holds something goes over the tags in these three windows, except in the
        // link window while menu 64 is the one menu open on an own design grid.
        over = !(kind == kSubmenuLink && work->top == 1 && work->tags[1].menu == 64 &&
                 (label.grid == kGridLinkOwn || label.grid == kGridLinkOwnSingle));
    }
    work->tag_flags =
        static_cast<uint16_t>(over ? work->tag_flags | kTagHandOverTags : work->tag_flags & ~kTagHandOverTags);
}

// Returns 1 when the caller must skip the rest of its frame, including the hand's move and the
// hand-over-tags flag, and 0 when it should carry on.
int32_t item_tag_step(submenu_manager* m, submenu_window_state* w) {
    item_tag_work* work = item_tag_record(m);
    hand_window* hand = hand_record(m);
    pocket_window* pocket = pocket_record(m);
    if (pocket_mode(m, w, 13) && hand != nullptr && hand_is_empty(hand)) {
        item_tag_use_hand_item(m, w);
        return 1;
    }
    if (work->top > work->target) {
        item_tag_close_step(m);
        return 0;
    }
    // Another window lies in front, so the buttons belong to that one.
    if (m->current_kind != w->kind) return 1;
    if (work->top >= 1) {
        item_tag* t = &work->tags[work->top];
        // A menu takes input only at full size; until then the frame goes into its growth.
        if (t->open_scale >= 1.0f) {
            if (t->menu == 39)
                item_tag_parts().item_tag_price_input(m, w, t);
            else
                item_tag_menu_input(m, w, t);
            return 0;
        }
        float step = 0.125f;
        // A visible label must be full size before its menu starts to grow. The hand is moved here
        // and 1 is returned, so the caller doesn't move it a second time.
        if (work->top == 1 && work->tags[0].label_side != 0) {
            if (work->tags[0].open_scale < 1.0f) {
                label_grow(&work->tags[0]);
                m->overlay->hand_move(m);
                return 1;
            }
            // The menu then catches up faster, needing six frames instead of eight at a factor of
            // 1.
            step = 0.185f;
        }
        t->open_scale = std::min(1.0f, t->open_scale + step * tag_frame_factor());
        return 0;
    }
    // A pocket action in progress takes the whole frame, so neither the label nor the cursor
    // reacts until its timer ends.
    if (work->top == 0 && pocket != nullptr && pocket->action_timer > 0)
        return item_tag_parts().item_tag_action_step(m, w);
    if (!item_tag_label_delay_step(m)) label_grow(&work->tags[0]);
    // The windows whose batch moves run first: their normal input waits until they end.
    if (w->kind == kSubmenuMailbox && item_tag_mailbox_move_step(m)) return 0;
    if (w->kind == kSubmenuLetterStorage && item_tag_letter_swap_step(m)) return 0;
    if (w->kind == kSubmenuDesignStorage && item_tag_design_swap_step(m)) return 0;
    item_tag_cell_input(m, w, &work->tags[0]);
    return 0;
}

// One action per call, with cancel first, so B wins when it arrives together with A. The cursor
// stops at the first and last entry, and only a real move makes a sound.
void item_tag_menu_input(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    item_tag_work* work = item_tag_record(m);
    const int32_t buttons = m->overlay->repeat_buttons;
    const tag_menu* menu = item_tag_parts().tag_menu_get(t->menu);
    const int32_t count = menu != nullptr ? menu->count : 0;
    if (buttons & (kPadB | kPadStart | kPadY)) {
        if (pocket_mode(m, w, 4)) {
            item_tag_finish(m, w, 1);
        } else {
            // Goes back one level. From a menu at index 2 the one at 1 stays open; from index 1
            // the tag below is the label, so everything closes and the label returns after its
            // delay.
            const int32_t below = static_cast<int32_t>(t - work->tags) - 1;
            item_tag_close_to(m, below >= 0 ? work->tags[below].menu : 0, 1);
            sound_system_se_start(4099);
        }
    } else if (buttons & kPadA) {
        // The table may have empty entries or entries without an action; A does nothing on those.
        if (menu != nullptr && t->row >= 0 && t->row < count && menu->entries[t->row] != nullptr &&
            menu->entries[t->row]->action != nullptr)
            menu->entries[t->row]->action(m, w, t->row);
    } else if (buttons & kMenuDown) {
        if (t->row < count - 1) {
            ++t->row;
            sound_system_se_start(1);
        }
    } else if (buttons & kMenuUp) {
        if (t->row > 0) {
            --t->row;
            sound_system_se_start(1);
        }
    }
}

// The order of the tests is the priority of the buttons. The cursor moves only while the hand
// rests open or closed, so a hand animation is not cut off by a move.
void item_tag_cell_input(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    const int32_t buttons = m->overlay->repeat_buttons;
    const hand_window* hand = hand_record(m);
    if (buttons & (kPadB | kPadStart | kPadY))
        item_tag_cancel(m, w, t);
    else if (buttons & kPadA)
        item_tag_choose(m, w, t);
    else if (buttons & kPadL)
        item_tag_grab_or_put(m, w, t, 1);
    else if (buttons & kPadR)
        item_tag_page(m, w, t);
    else if (buttons & kPadX)
        item_tag_parts().item_tag_mark(m, w, t);
    else if ((buttons & 0xF) != 0 &&
             (hand == nullptr || hand->hand_anim == kHandOpenIdle || hand->hand_anim == kHandClosed))
        item_tag_move_cursor(m, w, t);
}

// A full hand is emptied first, so leaving the window takes another press.
void item_tag_cancel(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    const hand_window* hand = hand_record(m);
    if (pocket_mode(m, w, 13)) {
        item_tag_use_hand_item(m, w);
    } else if (hand != nullptr && !hand_is_empty(hand)) {
        item_tag_hand_return(m, t);
    } else if (w->kind == kSubmenuLetterStorage || w->kind == kSubmenuDesignStorage || w->kind == kSubmenuLink) {
        // These windows don't slide away at once: they ask through the confirm window first.
        w->state = 2;
        submenu_request_window(m, kSubmenuConfirm, 3, 0);
        sound_system_se_start(95);
    } else if (w->kind == kSubmenuDesignChoice && w->arg_a == 2) {
        // In this mode the design choice can't be left with cancel; only the sound answers.
        sound_system_se_start(49);
    } else {
        const bool positive =
            w->kind == kSubmenuPocket || w->kind == kSubmenuCatalogue || w->kind == kSubmenuDesignChoice;
        submenu_ovl_slide_start(w, positive ? 0 : kSlideNegative);
        sound_system_se_start(w->kind == kSubmenuMailbox ? 32773 : 49);
    }
}

// A on a cell: a full hand puts its item down, an empty one opens the cell's menu. Also called by
// item_tag_move to open the menu again after a close and reopen.
void item_tag_choose(submenu_manager* m, submenu_window_state* w, item_tag* t) {
    item_tag_work* work = item_tag_record(m);
    const hand_window* hand = hand_record(m);
    if (!item_tag_cell_allowed(m, t)) {
        sound_system_se_start(4106);
        return;
    }
    // On the tabs and the two link grids of own designs a full hand still goes on to the menu
    // choice.
    if (hand != nullptr && !hand_is_empty(hand) && t->grid != kGridStorageTabs && t->grid != kGridDesignTabs &&
        t->grid != kGridLinkOwn && t->grid != kGridLinkOwnSingle) {
        item_tag_put(m, w, t);
        return;
    }
    const int32_t menu = item_tag_parts().tag_menu_choose(m, w, t);
    if (menu == 0) return;
    if (pocket_window* p = pocket_record(m); p != nullptr && w->kind == kSubmenuPocket) {
        // Marks survive only if the chosen cell is among them. Cell 3 is bit 8: marks of 12 (cells
        // 2 and 3) stay, marks of 3 (cells 0 and 1) are cleared. Item and letter marks exclude
        // each other, so choosing one kind drops the other.
        const int32_t bit = 1 << item_tag_cell_index(t);
        if (t->grid == kGridPocketItems) {
            p->letter_marks = 0;
            if (!(p->item_marks & bit)) p->item_marks = 0;
        } else if (t->grid == kGridLetters) {
            p->item_marks = 0;
            if (!(p->letter_marks & bit)) p->letter_marks = 0;
        } else {
            p->item_marks = p->letter_marks = 0;
        }
    }
    work->label_delay = 0;
    item_tag_open(m, t->grid, menu, item_tag_cell_index(t), t->x, t->y);
    sound_system_se_start(50);
}
