/*
 * Maps a window kind to the procedures that construct, destruct and set its window. Kinds named in
 * the switch are answered directly; the others are passed to the forms table and then to the
 * designs table.
 */
#include "game/menu_window_table.h"

#include "game/m_calendar_window.h"
#include "game/m_confirm_window.h"
#include "game/m_diary.h"
#include "game/m_diary_question.h"
#include "game/m_letter_address.h"
#include "game/m_letter_storage.h"
#include "game/m_letter_window.h"
#include "game/m_warning_window.h"
#include "game/menu_window_table_designs.h"
#include "game/menu_window_table_forms.h"

// Returns the entry by value, so marking it constructed needs a copy that the caller keeps. The
// trailing 0 in each entry is that flag, not yet set.
submenu_window_entry menu_window_procedures(int32_t kind) {
    switch (kind) {
    case kSubmenuConfirm: return {confirm_window_construct, confirm_window_destruct, confirm_window_set, 0};
    case kSubmenuWarning: return {warning_window_construct, warning_window_destruct, warning_window_set, 0};
    case kSubmenuLetterView: return {letter_window_construct, letter_window_destruct, letter_window_set, 0};
    case kSubmenuLetterAddress: return {address_window_construct, address_window_destruct, address_window_set, 0};
    case kSubmenuLetterStorage: return {letter_storage_construct, letter_storage_destruct, letter_storage_set, 0};
    case kSubmenuDiaryQuestion: return {diary_question_construct, diary_question_destruct, diary_question_set, 0};
    case kSubmenuPlaceholder: return {placeholder_construct, placeholder_destruct, placeholder_set, 0};
    case kSubmenuDiary: return {diary_window_construct, diary_window_destruct, diary_window_set, 0};
    case kSubmenuCalendar: return {mCL_ct, mCL_dt, mCL_set, 0};
    default: break;
    }
    // A null construct means the forms table doesn't know the kind. The designs table comes last
    // and its answer is returned unchecked, so what a kind unknown to all three gives is up to it.
    const submenu_window_entry form = menu_window_procedures_forms(kind);
    return form.construct != nullptr ? form : menu_window_procedures_designs(kind);
}
