#include "game/m_town_tune_window.h"
#include "game/menu_window_table_designs.h"

submenu_window_entry menu_window_procedures_town(int32_t kind) {
    switch (kind) {
    case kSubmenuTownTune: return {town_tune_ct, town_tune_dt, town_tune_set, 0};
    default: return {};
    }
}
