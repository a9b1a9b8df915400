/*
 * Picks the procedures for ten window kinds with a plain switch and returns them by value in a
 * fresh entry, so the caller owns its copy and no state is shared. The procedures are only named
 * here, not called.
 */
#include "game/menu_window_table_forms.h"

#include "game/m_clay_figure.h"
#include "game/m_clock_setting.h"
#include "game/m_code_windows.h"
#include "game/m_keyboard.h"
#include "game/m_loan_window.h"
#include "game/m_name_entry.h"
#include "game/m_notice_window.h"

submenu_window_entry menu_window_procedures_forms(int32_t kind) {
    switch (kind) {
    case kSubmenuClock: return {clock_setting_construct, clock_setting_destruct, clock_setting_set, 0};
    case kSubmenuKeyboard: return {keyboard_ct, keyboard_dt, keyboard_set, 0};
    case kSubmenuNameEntry: return {name_entry_construct, name_entry_destruct, name_entry_set, 0};
    case kSubmenuCodeMake: return {code_make_construct, code_make_destruct, code_make_set, 0};
    case kSubmenuCodeEntry: return {code_entry_construct, code_entry_destruct, code_entry_set, 0};
    case kSubmenuLoan: return {loan_window_construct, loan_window_destruct, loan_window_set, 0};
    case kSubmenuNoticeBoard: return {notice_board_construct, notice_board_destruct, notice_board_set, 0};
    case kSubmenuTextBoard: return {text_board_construct, text_board_destruct, text_board_set, 0};
    case kSubmenuStall: return {hni_window_construct, hni_window_destruct, hni_window_set, 0};
    case kSubmenuPortrait: return {figure_portrait_construct, figure_portrait_destruct, figure_portrait_set, 0};
    // The empty braces give null procedures and a flag of 0, so a caller can tell from a null
    // procedure that the kind is not handled here.
    default: return {};
    }
}
