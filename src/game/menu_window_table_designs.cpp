/*
 * Maps six window kinds to the construct, destruct and set procedures of their modules. Any other
 * kind goes on to menu_window_procedures_town, so one call here also covers the town's windows.
 */
#include "game/menu_window_table_designs.h"

#include "game/m_bank_window.h"
#include "game/m_birthday_window.h"
#include "game/m_catalogue_window.h"
#include "game/m_design_editor.h"
#include "game/m_design_storage.h"
#include "game/m_design_window.h"

submenu_window_entry menu_window_procedures_designs(int32_t kind) {
    switch (kind) {
    case kSubmenuBirthday: return {mBD_ct, mBD_dt, mBD_set, 0};
    case kSubmenuCatalogue: return {catalogue_construct, catalogue_destruct, catalogue_set, 0};
    case kSubmenuBank: return {mBK_ct, mBK_dt, mBK_set, 0};
    case kSubmenuDesignChoice: return {design_window_ct, design_window_dt, design_window_set, 0};
    case kSubmenuDesignStorage: return {design_storage_construct, design_storage_destruct, design_storage_set, 0};
    case kSubmenuDesignEditor: return {design_editor_construct, design_editor_destruct, design_editor_set, 0};
    // The entry comes back empty only when the town's table does not know the kind either.
    default: return menu_window_procedures_town(kind);
    }
}
