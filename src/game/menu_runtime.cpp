/*
 * Lets the menu windows reach the overlay through one replaceable table of procedures. The
 * forwarders fetch the table at the time of the call, so a newly installed table takes effect from
 * the next call on. The other helpers don't use the table: they work out hit boxes, blink levels
 * and frame steps, or look up window states and work records in the manager's overlay. Those
 * lookups return null when there is no overlay, and callers have to test for it.
 */
#include "game/menu_runtime.h"

#include "game/game.h"
#include "game/graph.h"
#include "game/padmgr.h"
#include "game/module_entry_points.h"
#include "game/m_design_window.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_pocket_window.h"
#include "game/m_submenu.h"
#include "game/m_submenu_ovl.h"
#include "game/original_design.h"
#include "game/svc_table.h"
#include "port/input/game_pointer.h"

#include <algorithm>
#include <cstring>

MenuRuntime menu_runtime_program_table() {
    // Value-initialised, so an entry not assigned below stays null. A procedure added to
    // MenuRuntime must also be assigned here, because the forwarders call without a null check.
    MenuRuntime s{};
    s.submenu_set_request = submenu_set_request_real;
    s.submenu_ovl_slide_start = submenu_ovl_slide_start_real;
    s.submenu_ovl_slide_step = submenu_ovl_slide_step_real;
    s.submenu_ovl_open_window = submenu_ovl_open_window_real;
    s.submenu_ovl_set_view = submenu_ovl_set_view_real;
    s.submenu_ovl_font_setup = submenu_ovl_font_setup_real;
    s.submenu_ovl_setup_2d = submenu_ovl_setup_2d_real;
    s.submenu_ovl_set_model_view = submenu_ovl_set_model_view;
    s.submenu_ovl_draw_item_icon = submenu_ovl_draw_item_icon_real;
    s.submenu_ovl_draw_letter_icon = submenu_ovl_draw_letter_icon_real;
    s.submenu_ovl_draw_design = submenu_ovl_draw_design;
    s.pocket_item_changed = pocket_item_changed_real;
    s.pocket_highlight_counter = pocket_highlight_counter_real;
    s.item_tag_list_open = item_tag_list_open_real;
    s.item_tag_list_frame = item_tag_list_frame_real;
    s.item_tag_list_set = item_tag_list_set_real;
    s.item_tag_list_draw = item_tag_list_draw_real;
    s.item_tag_turn_end = item_tag_turn_end_real;
    s.item_tag_letter_state = item_tag_letter_state_real;
    s.item_tag_letter_slot_place = item_tag_letter_slot_place_real;
    s.hand_window_notice = hand_window_notice_real;
    // The captureless lambdas convert to plain function pointers and give the design helpers the
    // exact signatures of the table.
    s.design_palette = [](int32_t n) { return design_palette(n); };
    s.design_set_texture = [](uint8_t* design, const uint8_t* source) { design_set_texture(design, source); };
    s.design_swap_records = [](uint8_t* a, uint8_t* b) { design_swap_records(a, b); };
    s.submenu_design_byte = submenu_design_byte;
    s.design_order_swap = submenu_design_swap_slots;
    s.design_choice_write_back = design_window_commit;
    return s;
}

MenuRuntime& menu_runtime() { return service_table<MenuRuntime, menu_runtime_program_table>(); }
// Overwrites the whole table by copy. To replace a few procedures, start from
// menu_runtime_program_table() and change those entries, or the rest are lost.
void install_menu_runtime(const MenuRuntime& table) { menu_runtime() = table; }

void submenu_set_request(submenu_manager* manager, int32_t kind, int32_t arg_a, int32_t arg_b, void* data,
                         int64_t extra) {
    menu_runtime().submenu_set_request(manager, kind, arg_a, arg_b, data, extra);
}
void submenu_request_window(submenu_manager* manager, int32_t kind, int32_t arg_a, int32_t arg_b) {
    // Goes through the same table entry as submenu_set_request, with null data and extra 0, so a
    // replacement sees both kinds of request.
    menu_runtime().submenu_set_request(manager, kind, arg_a, arg_b, nullptr, 0);
}
void submenu_ovl_slide_start(submenu_window_state* window, int16_t flags) {
    menu_runtime().submenu_ovl_slide_start(window, flags);
}
void submenu_ovl_slide_step(submenu_manager* manager, submenu_window_state* window) {
    menu_runtime().submenu_ovl_slide_step(manager, window);
}
void submenu_ovl_open_window(submenu_manager* manager, submenu_window_state* window) {
    menu_runtime().submenu_ovl_open_window(manager, window);
}
void submenu_ovl_set_view(submenu_manager* manager, TwoEndArena* list, int32_t mode) {
    menu_runtime().submenu_ovl_set_view(manager, list, mode);
}
void submenu_ovl_font_setup(submenu_manager* manager, PlayState* play) {
    menu_runtime().submenu_ovl_font_setup(manager, play);
}
void submenu_ovl_setup_2d(submenu_manager* manager, TwoEndArena* list) {
    menu_runtime().submenu_ovl_setup_2d(manager, list);
}
void submenu_ovl_draw_letter_icon(TwoEndArena* list, float x, float y, float scale, const uint8_t* letter,
                                  int32_t selectable, int32_t shadow, int32_t highlight) {
    menu_runtime().submenu_ovl_draw_letter_icon(list, x, y, scale, letter, selectable, shadow, highlight);
}
void submenu_ovl_draw_item_icon(TwoEndArena* list, float x, float y, float scale, uint16_t item, int32_t present,
                                int32_t selectable, int32_t variant, int32_t shadow, int32_t highlight) {
    menu_runtime().submenu_ovl_draw_item_icon(list, x, y, scale, item, present, selectable, variant, shadow, highlight);
}

// Tests against the upright box around the four vertices, not the quad's true outline, so a
// rotated quad also accepts points beside its edges.
int32_t submenu_ovl_point_in_quad(const void* quad, float x, float y, float margin) {
    const uint8_t* v = static_cast<const uint8_t*>(quad);
    int16_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    for (int i = 0; i < 4; ++i) {
        int16_t vx, vy;
        // Vertices are 16 bytes apart, with x at byte 0 and y at byte 2. memcpy reads them without
        // relying on the type or alignment of the caller's buffer.
        std::memcpy(&vx, v + 16 * i, 2);
        std::memcpy(&vy, v + 16 * i + 2, 2);
        // The first vertex seeds all four limits. Starting from the initial zeros instead would
        // stretch the box to the origin.
        if (i == 0 || vx < min_x) min_x = vx;
        if (i == 0 || vx > max_x) max_x = vx;
        if (i == 0 || vy < min_y) min_y = vy;
        if (i == 0 || vy > max_y) max_y = vy;
    }
    // The low edges are inside and the high edges outside, so boxes that touch don't both claim a
    // point when the margin is 0. With x from -8 to 8 and margin 2, x = -10 hits and x = 10
    // misses.
    return x >= min_x - margin && x < max_x + margin && y >= min_y - margin && y < max_y + margin ? 1 : 0;
}

float submenu_ovl_blink(uint32_t frame_counter, int32_t n) {
    // Also keeps the modulo and the division below from running with a zero n.
    if (n <= 0) return 0.0f;
    // The phase runs from 0 up to just under 2, and the part above 1 is folded back. With n = 20,
    // counter 5 gives 0.5, 10 gives 1 and 15 gives 0.5 again.
    const float f = static_cast<float>(frame_counter % static_cast<uint32_t>(n)) / static_cast<float>(n) * 2.0f;
    return f > 1.0f ? 2.0f - f : f;
}

submenu_window_state* submenu_window(submenu_manager* manager, int32_t kind) {
    // The limit is kSubmenuStateKinds, which is smaller than the limit for work records: kinds 31
    // to 33 (item tag, hand, portrait) have no window state and give null here.
    if (manager == nullptr || manager->overlay == nullptr || kind < 0 || kind >= kSubmenuStateKinds) return nullptr;
    return &manager->overlay->window_states[kind];
}

void* submenu_window_data(submenu_manager* manager, int32_t kind) {
    // The result is also null for a valid kind whose window is closed, so null doesn't by itself
    // mean a bad kind.
    if (manager == nullptr || manager->overlay == nullptr || kind < 0 || kind >= kSubmenuWindowKinds) return nullptr;
    return manager->overlay->window_data[kind];
}

keyboard_state* submenu_keyboard(submenu_manager* manager) {
    return static_cast<keyboard_state*>(submenu_window_data(manager, kSubmenuKeyboard));
}

int32_t submenu_window_closed(submenu_manager* manager, int32_t kind) {
    const submenu_window_state* w = submenu_window(manager, kind);
    // State 0 is also the state of a window that is still sliding in, so next state 4 (done) is
    // needed to tell the two apart. A missing overlay or a kind without state counts as not
    // closed.
    return w != nullptr && w->state == 0 && w->next_state == 4 ? 1 : 0;
}

const hmts::GamePointerState* submenu_pointer(void) {
    // The pointer source is optional; without one the menus get null, just as when the pointer is
    // idle or outside the view.
    const hmts::GamePointerState* p = pad_pointer_source != nullptr ? pad_pointer_source() : nullptr;
    return p != nullptr && p->recent != 0 && p->inside != 0 ? p : nullptr;
}

// Without a running game state, the frame factor of graph_context() is added up here instead. An
// accumulator of 0.6 and a factor of 1.5 make 2.1: two steps are returned and about 0.1 is kept
// for the next frame.
int32_t submenu_frame_steps(float* accumulator) {
    if (game_current_state != nullptr && game_current_state->graph != nullptr)
        return graph_frame_steps(game_current_state, accumulator);
    *accumulator += static_cast<float>(graph_context()->frame_factor);
    const int32_t whole = static_cast<int32_t>(*accumulator);
    *accumulator -= static_cast<float>(whole);
    // The cap comes after the whole part was subtracted, so steps above 4 are dropped, not caught
    // up later: 6.3 returns 4 and leaves 0.3.
    return std::min(whole, 4);
}
