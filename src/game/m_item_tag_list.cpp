// The item tags as the catalogue, the letter storage and the design storage drive them: the label
// opened on the owner's grid, the tags' frame and drawing, and the letter storage's view.
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_letter_storage.h"
#include "game/m_pocket_window.h"
#include "game/m_tag_marks.h"

void item_tag_list_open_real(submenu_manager* m, int32_t list_kind) {
    item_tag_work* work = item_tag_record(m);
    if (work == nullptr) return;
    if (work->top < 0)
        item_tag_open(m, list_kind, 0, 0, 0.0f, 0.0f);
    else
        item_tag_set_cursor(m, list_kind, 0, 0);
}

void item_tag_list_frame_real(submenu_manager* m) { m->overlay->tag_move(m); }

void item_tag_list_set_real(submenu_manager* m) {
    if (hand_record(m) != nullptr) hand_install(m);
    item_tag_refresh_label(m);
}

void item_tag_list_draw_real(submenu_manager* m, PlayState* play) { m->overlay->tag_draw(m, play); }

void item_tag_turn_end_real(submenu_manager* m) { item_tag_refresh_label(m); }

const item_tag_letter_view* item_tag_letter_state_real(submenu_manager* m) {
    static item_tag_letter_view view;
    const hand_window* hand = hand_record(m);
    view = {};
    view.moving = hand != nullptr && (hand->hand_anim == kHandClose || hand->hand_anim == kHandOpen ||
                                      hand->hand_anim == kHandCloseAgain)
                      ? 1
                      : 0;
    // The marks of the letters the window shows: the mailbox's or the storage page's.
    if (m != nullptr && m->current_kind == kSubmenuMailbox) {
        if (const uint16_t* marks = item_tag_parts().mailbox_marks(m)) view.selection_mask = *marks;
    } else if (const item_tag_work* work = item_tag_record(m)) {
        view.selection_mask = work->storage_marks;
        view.hidden_mask = item_tag_hidden_letters(m, 1);
        // The page letters the action timer's end removes: the marked ones of a batch, else a
        // single thrown letter under the label.
        const pocket_window* p = pocket_record(m);
        if (work->storage_transfer == 1)
            view.highlight_mask = work->storage_marks;
        else if (work->top >= 0 && work->tags[0].grid == kGridStorageLetters && p != nullptr && p->letter_action == 0 &&
                 item_tag_mailbox_state(m) != 1) {
            const int32_t cell = item_tag_cell_index(&work->tags[0]);
            if (cell >= 0 && cell < kLettersPerFolder) view.highlight_mask = 1u << cell;
        }
    }
    return &view;
}

void item_tag_letter_slot_place_real(submenu_manager* m, int32_t slot, float* x, float* y) {
    item_tag_cell_position_in(m, kGridStorageLetters, slot, x, y);
}
