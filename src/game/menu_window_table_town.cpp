/*
 * Supplies the procedures of five window kinds and ends the chain begun in
 * menu_window_procedures_designs: a kind unknown here gets an entry of null procedures and a zero
 * flag.
 */
#include "game/m_link_window.h"
#include "game/m_mailbox_window.h"
#include "game/m_town_map_window.h"
#include "game/m_town_tune_window.h"
#include "game/menu_window_table_designs.h"

submenu_window_entry menu_window_procedures_town(int32_t kind) {
    switch (kind) {
    case kSubmenuMailbox: return {mailbox_ct, mailbox_dt, mailbox_set, 0};
    case kSubmenuMusicList: return {music_list_ct, music_list_dt, music_list_set, 0};
    case kSubmenuLink: return {link_window_ct, link_window_dt, link_window_set, 0};
    case kSubmenuMap: return {town_map_ct, town_map_dt, town_map_set, 0};
    case kSubmenuTownTune: return {town_tune_ct, town_tune_dt, town_tune_set, 0};
    default: return {};
    }
}
