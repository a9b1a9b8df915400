/*
 * Runs the pause menu as a state machine: a request starts it from idle, it waits for the picture
 * capture, links the menu overlay, calls the menu's frame procedure, then returns to idle and
 * links the player's side again. One shared pointer tells which of the two overlay records is
 * active, and both preparing and drawing depend on it. submenu_pre_init_real has to run before any
 * linking, because it sets the link word that the records copy. The cloth slots keep pointers into
 * the play state's object banks and are loaded afresh at scene setup. The two catch records are
 * 40-bit ranges inside the current player's flag bytes.
 */
#include "game/m_submenu.h"

#include "console/os/system_calls.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/m_submenu_ovl.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

// Which side of the code overlays is active: the menu's record or the player's.
struct menu_overlay_record {
    // Copy of g_link_word taken when the record is linked; 0 makes unlink_record return without
    // doing anything.
    int32_t link_word;
    int32_t flag;
};
menu_overlay_record g_menu_record{};
menu_overlay_record g_player_record{};
// Points to one of the two records above, or is null while neither side is linked.
menu_overlay_record* g_linked = nullptr;
// 1 while the play state runs, 0 after its cleanup.
int32_t g_link_word = 0;

// The pointers refer to object bank blocks that this module does not own, so they are dropped at
// scene setup and at release.
submenu_cloth_slots g_cloth{{nullptr, nullptr}, {nullptr, nullptr}, -1};

// Overwrites g_linked without clearing the record linked before, so the link functions below
// unlink the other side first.
void link_record(menu_overlay_record* record, submenu_manager* manager) {
    record->link_word = g_link_word;
    if (manager != nullptr) manager->link_words[0] = manager->link_words[1] = g_link_word;
    record->flag = 0;
    g_linked = record;
}

// The manager receives the record's link word before the record is zeroed; after that the word
// would be lost.
void unlink_record(menu_overlay_record* record, submenu_manager* manager) {
    if (record->link_word == 0) return;
    if (manager != nullptr) manager->link_words[0] = manager->link_words[1] = record->link_word;
    *record = {};
    g_linked = nullptr;
}

// The angle (16-bit) within 0x2000 of 0x8000, both sides exclusive.
bool faces_away(int16_t angle) {
    // The subtraction wraps in 16 bits, so the range test works on both sides of 0x8000. Angle
    // 0x9000 gives 0x1000 and 0x7000 gives -0x1000, and both pass; 0x6000 gives exactly -0x2000
    // and fails.
    const int16_t d = static_cast<int16_t>(static_cast<uint16_t>(angle) - 0x8000u);
    return d > -0x2000 && d < 0x2000;
}

bool transition_busy(const PlayState* play) { return play->transition_request != 0 || play->transition_state != 0; }

// Capture begins at 1, and submenu_proc_wait holds the menu back until it has reached 3.
void start_menu(submenu_manager* m) {
    m->process_state = kSubmenuWait;
    m->capture_state = 1;
    game_set_frame_divisor(1);
}

uint8_t* catch_flags(void) {
    uint8_t* record = player_current();
    return record != nullptr ? record + kPrFurnitureCatalog : nullptr;
}

// Bits are numbered from the lowest bit of each byte. Entry 5 of the list at 794 is bit 799, which
// is bit 7 of byte 99. Without a current player, or with n outside 0-39, the answer is 0.
int32_t list_has(int32_t first, int32_t n) {
    const uint8_t* flags = catch_flags();
    if (flags == nullptr || n < 0 || n >= 40) return 0;
    const int32_t bit = first + n;
    return (flags[bit / 8] >> (bit % 8)) & 1;
}

void list_set(int32_t first, int32_t n) {
    uint8_t* flags = catch_flags();
    if (flags == nullptr || n < 0 || n >= 40) return;
    const int32_t bit = first + n;
    // The OR keeps the neighbouring bits, which matters because both lists meet in byte 99: bit
    // 793 ends one and bit 794 starts the other.
    flags[bit / 8] = static_cast<uint8_t>(flags[bit / 8] | 1u << (bit % 8));
}

int32_t list_count(int32_t first) {
    int32_t count = 0;
    for (int32_t n = 0; n < 40; ++n) count += list_has(first, n);
    return count;
}

// Asks whether entry n is the last one lacking, so it must be called before that entry is set.
// With 39 entries held and n not among them it gives 1; once n is set the count is 40 and it gives
// 0.
int32_t list_completes(int32_t first, int32_t n) {
    return n >= 0 && n < 40 && list_count(first) == 39 && !list_has(first, n) ? 1 : 0;
}

// The two ranges adjoin without overlap: 754-793 for list B and 794-833 for list A.
constexpr int32_t kListA = 794;
constexpr int32_t kListB = 754;

void empty_move(submenu_manager*) {}
void empty_draw(submenu_manager*, PlayState*) {}

using ProcessProc = void (*)(submenu_manager*);
// Indexed directly by process_state, so the order must follow the SubmenuProcess values.
constexpr ProcessProc kProcesses[5] = {submenu_proc_idle, submenu_proc_wait, submenu_prepare, submenu_run,
                                       submenu_finish};

} // namespace

PlayState* submenu_play(submenu_manager* manager) {
    if (manager == nullptr) return nullptr;
    if (play_running != nullptr && &play_running->submenu == manager) return play_running;
    // The current state may be of another type; only the address of its submenu member is
    // compared, and nothing is read through the cast pointer.
    auto* play = reinterpret_cast<PlayState*>(game_current_state);
    if (play != nullptr && &play->submenu == manager) return play;
    return nullptr;
}

// A valid call replaces the whole earlier request, arguments included. Kind 0 is accepted and,
// while the manager is idle, withdraws a request that has not started yet.
void submenu_set_request_real(submenu_manager* manager, int32_t kind, int32_t arg_a, int32_t arg_b, void* data,
                              int64_t extra) {
    if (manager == nullptr) return;
    if (kind < 0 || kind >= kSubmenuStateKinds) {
        OSReport("submenu: window kind %d refused (0-30 only); the request of kind %d stays\n", kind,
                 manager->requested_kind);
        return;
    }
    manager->requested_kind = kind;
    manager->arg_a = arg_a;
    manager->arg_b = arg_b;
    manager->data = data;
    manager->extra = extra;
}

void submenu_request_window_data(submenu_manager* manager, int32_t kind, int32_t arg_a, int32_t arg_b, void* data) {
    submenu_set_request(manager, kind, arg_a, arg_b, data, 0);
}

void submenu_manager_clear_real(void* record) {
    auto* m = static_cast<submenu_manager*>(record);
    if (m == nullptr) return;
    std::memset(m, 0, sizeof *m);
    m->frame_proc = empty_move;
    m->draw_proc = empty_draw;
    m->handover_capacity = kSubmenuHandovers;
    // The block request is used up here, so it applies to the manager being cleared and not to the
    // next one.
    if (common_data.rt.submenu_block_request == 1) {
        common_data.rt.submenu_block_request = 0;
        m->open_blocked = 1;
    }
}

void submenu_manager_step_real(void* record) {
    auto* m = static_cast<submenu_manager*>(record);
    // The range check protects the table lookup; a state outside 0-4 does nothing.
    if (m == nullptr || m->process_state < 0 || m->process_state > kSubmenuFinish) return;
    kProcesses[m->process_state](m);
}

void submenu_proc_idle(submenu_manager* m) {
    const int32_t steps = submenu_frame_steps(&m->idle_fraction);
    m->cooldown = m->cooldown > steps ? m->cooldown - steps : 0;
    // Stops at zero, since a plain subtraction would wrap the unsigned byte: a guard of 1 less 2
    // steps would become 255 and keep the menus shut.
    m->reopen_guard = static_cast<uint8_t>(m->reopen_guard > steps ? m->reopen_guard - steps : 0);
}

void submenu_proc_wait(submenu_manager* m) {
    if (m->capture_state >= 3) m->process_state = kSubmenuPrepare;
}

void submenu_prepare(submenu_manager* m) {
    if (g_linked == &g_menu_record) return;
    // Linking comes first, because submenu_overlay_proc returns the procedure only while a side is
    // linked.
    submenu_link_menu_overlay(m);
    m->frame_proc = submenu_overlay_proc(submenu_ovl_init, m, 0);
    m->process_state = kSubmenuRun;
    m->draw_proc = empty_draw;
    m->menu_open = 1;
    // A starting value other than kHandoverTownTune, so submenu_finish hands over no tune unless
    // the action is changed meanwhile.
    m->handover_action = 7;
    m->prepare_byte = 0;
    mail_clear(m->menu_letter);
    submenu_handover_reset(m);
    // Capture state 4 leaves the sound environment alone. Otherwise kind 5 is used, or 6 when the
    // player's sex byte is nonzero; name entry with arg_a 0 stays at 5 whatever that byte holds.
    if (m->capture_state != 4) {
        const uint8_t* record = player_current();
        int32_t kind = 5;
        if (!(m->requested_kind == kSubmenuNameEntry && m->arg_a == 0) && record != nullptr && record[kPrSex] != 0)
            kind = 6;
        sound_set_environment(kind);
        sound_environment_level(0);
    }
}

// Leaves process_state as it is, so the menu stays in this state until other code, such as the
// frame procedure, moves it on.
void submenu_run(submenu_manager* m) {
    if (m->frame_proc != nullptr) m->frame_proc(m);
}

void submenu_finish(submenu_manager* m) {
    // The frame procedure gets one last call while the request and the menu_open flag are still
    // set.
    if (m->frame_proc != nullptr) m->frame_proc(m);
    m->process_state = kSubmenuIdle;
    // Without this, submenu_check_open_button_real would find the old request and start the same
    // menu again.
    m->requested_kind = 0;
    m->cooldown = 2;
    m->menu_open = 0;
    game_set_frame_divisor(1);
    // Capture state 4 ends here: the banks are not reloaded, the player's side is not linked and
    // the capture state is kept.
    if (m->capture_state == 4) return;
    m->capture_state = 0;
    // The after-menu reload refreshes the object banks and runs the villagers' sync.
    if (PlayState* play = submenu_play(m)) scene_banks_reload(&play->bank_list);
    submenu_link_player_overlay(m);
    // Keeps the buttons from opening another menu until submenu_proc_idle has counted the guard
    // down.
    m->reopen_guard = 1;
    if (m->handover_action == kHandoverTownTune) submenu_handover_town_tune(m);
    message_window* w = message_window_record();
    // An active message window gets its own sound environment back, except in states 5-7.
    if (w != nullptr && w->state != 0 && (w->state < 5 || w->state > 7)) mMsg_apply_environment(w);
}

void submenu_handover_town_tune(submenu_manager* m) {
    const submenu_window_state* tune = submenu_window(m, kSubmenuTownTune);
    PlayState* play = submenu_play(m);
    if (tune != nullptr && play != nullptr) player_lib_defer_talk(play, tune->data);
}

void submenu_handover_reset(submenu_manager* m) {
    m->handover_capacity = kSubmenuHandovers;
    // The count starts at full capacity although no entry holds a choice, so a high count does not
    // mean that slots were chosen.
    m->handover_count = kSubmenuHandovers;
    for (submenu_handover& h : m->handover_list) h = {0, kHandoverNoSlot, 0};
}

int32_t submenu_map_button_ok(PlayState* play) {
    // The button and ownership tests come first, so the block lookup runs only on frames where X
    // was pressed.
    if (!pad_is_pressed(kPadX) || common_data.rt.map_owned != 1) return 0;
    PlayerActor* p = player_lib_player(play);
    if (p == nullptr) return 0;
    const int32_t scene = static_cast<int32_t>(common_data.save.header.scene);
    if (scene == 47 || scene == 48) return 0;
    int32_t column = 0, row = 0;
    field_pos_to_block(&column, &row, &p->actor.world.pos);
    return field_block_has_any_flag(column, row, 0x100000) ? 0 : 1;
}

// Works only from idle and outside a transition. Start or Y is looked at before X, so pressing
// both leads to the pocket. The button route and the notice board route merely file a request; the
// last line starts it.
void submenu_check_open_button_real(void* record) {
    auto* m = static_cast<submenu_manager*>(record);
    PlayState* play = submenu_play(m);
    if (m == nullptr || play == nullptr || m->process_state != kSubmenuIdle || transition_busy(play)) return;
    const bool locked = common_data.rt.menu_buttons_locked != 0;
    int32_t route = 0;
    if ((pad_pressed_buttons() & (kPadStart | kPadY)) != 0) {
        if (!locked)
            route = kSubmenuPocket;
        else
            submenu_map_button_ok(play);
    } else if (submenu_map_button_ok(play) && !locked) {
        route = kSubmenuMap;
    }
    bool requested = false;
    if (route != 0 && m->open_blocked == 0 && m->reopen_guard == 0 && player_lib_can_be_controlled(play) &&
        !event_player_flag_b()) {
        // The map opened by button passes 1 as its first argument, while the map opened from a
        // board further down passes 0.
        submenu_request_window(m, route, route == kSubmenuPocket ? 0 : 1, 0);
        player_menu_opened(play);
        requested = true;
    }
    PlayerActor* p = player_lib_player(play);
    // Second route: the action button in front of a board. The shape angle has to lie within
    // 0x2000 of 0x8000, and the button route must not have filed a request in this call.
    if (!requested && p != nullptr && p->action_button_pressed == 1 && !locked && m->open_blocked == 0 &&
        m->reopen_guard == 0 && player_lib_can_be_controlled(play) && faces_away(p->actor.shape_angle.y)) {
        int32_t kind = 0;
        if (p->front_item == 7 || p->front_item == 11) kind = kSubmenuNoticeBoard;
        if (p->front_item == 12 || p->front_item == 13) kind = kSubmenuMap;
        // With any other front item the press is left untouched, because only player_board_done
        // clears it.
        if (kind != 0) {
            submenu_request_window(m, kind, 0, 0);
            player_board_done(play);
        }
    }
    // Also starts requests filed elsewhere; those do not pass through the lock, guard and control
    // tests above.
    if (m->requested_kind != 0) start_menu(m);
}

// Draws in the run state only, once the capture has reached 3 and the menu's side is linked. The
// record is returned in every case, even when nothing was drawn.
void* submenu_draw_real(void* record, PlayState* play) {
    auto* m = static_cast<submenu_manager*>(record);
    if (m != nullptr && m->capture_state >= 3 && m->process_state == kSubmenuRun && g_linked == &g_menu_record &&
        m->draw_proc != nullptr)
        m->draw_proc(m, play);
    return record;
}

void submenu_pre_init_real(void) {
    // Has to be nonzero before a record is linked: link_record copies it, and unlink_record
    // ignores a record whose word is 0.
    g_link_word = 1;
    g_linked = nullptr;
    g_menu_record = {};
    g_player_record = {};
    // A negative selection is enough to make the palette and texture getters return null, whatever
    // pointers remain.
    g_cloth.selected = -1;
}

void submenu_release_overlay_real(void* record) {
    auto* m = static_cast<submenu_manager*>(record);
    // The overlay is torn down while the link state is still in place; the shared state is reset
    // afterwards.
    if (m != nullptr && m->overlay != nullptr) submenu_ovl_teardown(m);
    g_linked = nullptr;
    g_link_word = 0;
    g_cloth = {{nullptr, nullptr}, {nullptr, nullptr}, -1};
}

void submenu_scene_setup_real(PlayState* play) {
    // Cleared before loading because player_cloth_load leaves a slot unchanged on failure, and
    // pointers from the previous scene would otherwise remain.
    g_cloth = {{nullptr, nullptr}, {nullptr, nullptr}, -1};
    player_cloth_load_all(play);
}

int32_t submenu_player_overlay_linked(void) { return g_linked == &g_player_record ? 1 : 0; }

void submenu_link_player_overlay(submenu_manager* manager) {
    // Linking twice is harmless to the record: the second call returns before its flag is reset.
    if (g_linked == &g_player_record) return;
    if (g_linked != nullptr) unlink_record(g_linked, manager);
    link_record(&g_player_record, manager);
}

void submenu_link_menu_overlay(submenu_manager* manager) {
    if (g_linked == &g_menu_record) return;
    if (g_linked != nullptr) unlink_record(g_linked, manager);
    link_record(&g_menu_record, manager);
}

int32_t submenu_overlay_ready(submenu_manager* manager, int32_t mode) {
    // Either side counts as ready, the player's too; the mode matters only when nothing is linked.
    if (g_linked != nullptr) return 1;
    if (mode != 0 && mode != 1) return 0;
    link_record(&g_menu_record, manager);
    return 1;
}

// ---- Catch records -----------------------------------------------------------------------------

int32_t player_list_a_complete_real(void) { return list_count(kListA) == 40 ? 1 : 0; }
// Without a current player the count is 0, so the list is reported as not complete.
int32_t player_list_b_complete_real(void) { return list_count(kListB) == 40 ? 1 : 0; }
int32_t player_list_a_count(void) { return list_count(kListA); }
int32_t player_list_b_count(void) { return list_count(kListB); }
int32_t player_list_a_completes(int32_t n) { return list_completes(kListA, n); }
int32_t player_list_b_completes(int32_t n) { return list_completes(kListB, n); }
int32_t player_list_a_has(int32_t n) { return list_has(kListA, n); }
int32_t player_list_b_has(int32_t n) { return list_has(kListB, n); }
void player_list_a_set(int32_t n) { list_set(kListA, n); }
void player_list_b_set(int32_t n) { list_set(kListB, n); }

// ---- Cloth slots -------------------------------------------------------------------------------

submenu_cloth_slots& submenu_cloth(void) { return g_cloth; }

uint8_t* play_bank_alloc(PlayState* play, int16_t id, uint32_t size) {
    if (play == nullptr) return nullptr;
    SceneBankList* list = &play->bank_list;
    // The table keeps one record free: a request past 69 gets nothing rather than a block that
    // another record already holds.
    if (list->count >= kSceneBankSlots - 1 || list->current == nullptr) return nullptr;
    // The reserve call's success is read from the count: if it has not risen, null is returned
    // instead of the start address noted beforehand.
    const int32_t before = list->count;
    uint8_t* start = list->current;
    scene_bank_reserve(list, id, size);
    return list->count > before ? start : nullptr;
}

namespace {
// The index is copied out bytewise because the record is a plain byte array with no alignment
// promised. Without a player, pattern 0 is used.
int32_t current_pattern(void) {
    const uint8_t* record = player_current();
    if (record == nullptr) return 0;
    uint16_t index = 0;
    std::memcpy(&index, record + kPrClothing, 2);
    return index;
}
} // namespace

// Takes new bank blocks on each call and does not reuse a slot's earlier ones. The slot is written
// only when both blocks were obtained, so a filled slot has a texture and a palette together.
void player_cloth_load(PlayState* play, int32_t slot) {
    if (slot < 0 || slot > 1) return;
    uint8_t* texture = play_bank_alloc(play, 14, 512);
    uint8_t* palette = texture != nullptr ? play_bank_alloc(play, 15, 32) : nullptr;
    if (texture == nullptr || palette == nullptr) return;
    g_cloth.texture[slot] = texture;
    g_cloth.palette[slot] = palette;
    pattern_texture_load(texture, palette, current_pattern());
}

void player_cloth_load_all(PlayState* play) {
    player_cloth_load(play, 0);
    player_cloth_load(play, 1);
    // Slot 0 decides the selection. Slot 1 may have stayed empty, and player_cloth_flip then
    // refuses to switch.
    g_cloth.selected = static_cast<int8_t>(g_cloth.texture[0] != nullptr ? 0 : -1);
}

uint8_t* player_cloth_palette(PlayState*) {
    return g_cloth.selected >= 0 ? g_cloth.palette[g_cloth.selected] : nullptr;
}
uint8_t* player_cloth_texture(PlayState*) {
    return g_cloth.selected >= 0 ? g_cloth.texture[g_cloth.selected] : nullptr;
}

void player_cloth_flip(PlayState*) {
    if (g_cloth.selected < 0) return;
    // The exclusive or swaps 0 and 1. The pattern goes into the slot being switched to, so the
    // texture selected until now keeps its contents.
    const int32_t next = g_cloth.selected ^ 1;
    if (g_cloth.texture[next] == nullptr || g_cloth.palette[next] == nullptr) return;
    g_cloth.selected = static_cast<int8_t>(next);
    pattern_texture_load(g_cloth.texture[next], g_cloth.palette[next], current_pattern());
}

void player_board_done(PlayState* play) {
    if (PlayerActor* p = player_lib_player(play)) {
        // The press is used up here; otherwise the next idle check could take it for a new request
        // at the same board.
        p->action_button_pressed = 0;
        p->menu_opened = 1;
    }
}

// Unlike player_board_done, this leaves action_button_pressed alone, since the menu was opened by
// a pad button.
void player_menu_opened(PlayState* play) {
    if (PlayerActor* p = player_lib_player(play)) p->menu_opened = 1;
}
