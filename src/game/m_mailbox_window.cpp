/*
 * Shows the letters of a house's mailbox and runs the window through its states. Construction
 * fills one shared record, starts the slide in and installs the move and draw procedures in the
 * overlay. Each move step then acts on the window's state: sliding, driving the item tag, waiting
 * for a child window or opening one. Drawing reads the letters straight from the house record and
 * takes marks and shrinking from the shared record and the pocket window's timer.
 */
#include "game/m_mailbox_window.h"

#include "game/common_block.h"
#include "game/m_hand_window.h"
#include "game/m_house.h"
#include "game/m_item_tag.h"
#include "game/m_player_lib.h"
#include "game/m_pocket_window.h"
#include "game/m_sound.h"
#include "game/mail_letter.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"

#include <cstring>

namespace {

// The one record behind the overlay's mailbox entry; it is static, so the overlay holds a pointer
// it must not free.
mailbox_record g_mailbox;

submenu_window_state* mailbox_window(submenu_manager* m) { return submenu_window(m, kSubmenuMailbox); }

// The letters moving with the pocket window's transfer: the marked ones while they are being
// moved, else the one under the cursor when the cursor is on the mailbox.
uint16_t moving_slots(submenu_manager* m, const mailbox_record* r) {
    // Bit n stands for slot n, so a cursor on cell 3 gives 8. Every mark mode but 1 goes by the
    // cursor.
    if (r->mark_mode == 1) return r->marked_slots;
    const item_tag_work* tag = item_tag_record(m);
    if (tag == nullptr || tag->top < 0 || tag->tags[0].grid != kGridMailbox) return 0;
    return static_cast<uint16_t>(1u << item_tag_cell_index(&tag->tags[0]));
}

// Does nothing until the child has closed. A letter view is followed by a slide in, another child
// with a non-zero arg_b by a slide without the slide-in flag and a sound, and the rest by a direct
// return to state 1.
void after_child(submenu_manager* m, submenu_window_state* w, mailbox_record* r) {
    const int32_t child = w->child_kind;
    if (child <= 0 || !submenu_window_closed(m, child)) return;
    if (child == kSubmenuLetterView) {
        submenu_ovl_slide_start(w, kSlideIn | kSlideNegative);
    } else if (submenu_window(m, child)->arg_b != 0) {
        submenu_ovl_slide_start(w, kSlideNegative);
        sound_system_se_start(0x8005);
    } else {
        w->state = 1;
        w->next_state = 1;
        r->refresh = 0;
    }
}

} // namespace

uint8_t* mailbox_letter(int32_t slot) {
    if (slot < 0 || slot >= kHouseMailboxLetters) return nullptr;
    // The house set in the runtime data comes first; the current player's own house is the
    // fallback. The result points into that record, so writing through it changes the stored
    // letter.
    uint8_t* house = common_data.rt.house_record;
    if (house == nullptr) house = house_record(house_of_player(common_data.rt.player_no));
    return house != nullptr ? house + kHouseMailboxOffset + kMailLetterBytes * static_cast<uint32_t>(slot) : nullptr;
}

int32_t mailbox_last_letter(void) {
    // Slot 0 is not tested because the answer is 0 either way; a caller must check that slot
    // itself to tell one letter there from an empty mailbox.
    for (int32_t slot = kHouseMailboxLetters - 1; slot > 0; --slot) {
        const uint8_t* letter = mailbox_letter(slot);
        if (letter != nullptr && letter[kMailStatus] != kMailStatusEmpty) return slot;
    }
    return 0;
}

mailbox_record* mailbox_window_record(submenu_manager* m) { return submenu_work<mailbox_record>(m, kSubmenuMailbox); }

void mailbox_ct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    // The record is zeroed only when it is not registered, so constructing again without
    // mailbox_dt keeps auto_move, post_mark and busy; the marks are reset every time.
    if (m->overlay->window_data[kSubmenuMailbox] == nullptr) {
        std::memset(&g_mailbox, 0, sizeof g_mailbox);
        g_mailbox.last_letter_proc = mailbox_last_letter;
        m->overlay->window_data[kSubmenuMailbox] = &g_mailbox;
    }
    g_mailbox.marked_slots = 0;
    g_mailbox.mark_mode = 0;
    submenu_window_state* w = mailbox_window(m);
    w->state = 0;
    w->slide_flags = kSlideIn | kSlideNegative;
    w->next_state = 1;
    g_mailbox.refresh = 1;
    // Must come after next_state is written, because mailbox_set reads it to decide whether to
    // install the hand.
    mailbox_set(m);
}

void mailbox_dt(submenu_manager* m) {
    // Only the pointer is dropped; its being null makes the next construction zero the record.
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuMailbox] = nullptr;
}

void mailbox_set(submenu_manager* m) {
    m->overlay->move_proc = mailbox_move;
    m->overlay->draw_proc = mailbox_draw;
    // Next state 4 leads to opening another window, so the hand is left alone then.
    if (hand_record(m) != nullptr && mailbox_window(m)->next_state != 4) hand_install(m);
}

void mailbox_move(submenu_manager* m) {
    submenu_window_state* w = mailbox_window(m);
    mailbox_record* r = mailbox_window_record(m);
    if (w == nullptr || r == nullptr) return;
    if (w->parent_move != nullptr) w->parent_move(m);
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1:
        // The first step in state 1 only opens the tag, on the highest filled slot; the tag's own
        // move runs from the following step.
        if (!w->started) {
            w->started = 1;
            item_tag_open(m, kGridMailbox, 0, mailbox_last_letter(), 0.0f, 0.0f);
        } else if (m->overlay->tag_move != nullptr) {
            m->overlay->tag_move(m);
        }
        break;
    case 2: after_child(m, w, r); break;
    case 4:
        player_lib_defer_close_mailbox();
        submenu_ovl_open_window(m, w);
        break;
    default: break;
    }
}

void mailbox_draw(submenu_manager* m, PlayState* play) {
    const submenu_window_state* w = mailbox_window(m);
    const mailbox_record* r = mailbox_window_record(m);
    if (w == nullptr || r == nullptr) return;
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    TwoEndArena* list = menu_list(play);
    submenu_ovl_setup_2d(m, list);
    menu_piece(play, list, w->position_x, w->position_y);
    menu_call_asset(list, "assets/pos_win_v.bin");
    menu_call_asset(list, "assets/pos_win_post_tex.bin");
    menu_call_asset(list, "assets/pos_win_yajirushi_tex.bin");
    if (r->post_mark) menu_call_asset(list, "assets/pos_win_v.bin:post");
    const pocket_window* pocket = pocket_record(m);
    const int32_t timer = pocket != nullptr ? pocket->action_timer : 0;
    // With no pocket window or a timer at 0 no letter counts as moving, and all are drawn at full
    // size.
    const uint16_t moving = timer >= 1 ? moving_slots(m, r) : 0;
    for (int32_t slot = 0; slot < kHouseMailboxLetters; ++slot) {
        const uint8_t* letter = mailbox_letter(slot);
        if (letter == nullptr || letter[kMailStatus] == kMailStatusEmpty) continue;
        float x, y;
        item_tag_cell_position(kGridMailbox, slot, &x, &y);
        const bool marked = ((r->marked_slots >> slot) & 1) != 0;
        // A moving letter shrinks with the timer: 24 gives full size and 12 gives half.
        const float scale = ((moving >> slot) & 1) != 0 ? static_cast<float>(timer) / 24.0f : 1.0f;
        // The highlight is limited to mark mode 0, so marked letters lose it once they start to
        // move.
        submenu_ovl_draw_letter_icon(list, w->position_x + x, w->position_y + y, scale, letter, 1, 0,
                                     marked && r->mark_mode == 0 ? 1 : 0);
    }
    // The tag is drawn after the letters, and only while the mailbox is the current window.
    if (m->current_kind == kSubmenuMailbox && m->overlay->tag_draw != nullptr) m->overlay->tag_draw(m, play);
}
