#include "support/game/menu_harness.h"

#include "game/menu_draw.h"

#include <cassert>
#include <cstdio>

namespace orv::game_test {

namespace {

MenuRuntimeFake* g_menu = nullptr;

std::string number_text(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}
void menu_rec(const std::string& call) {
    if (g_menu != nullptr) g_menu->log.add(call);
}

void record_cursor(PlayState*, TwoEndArena*, float x, float y) { g_menu->cursors.emplace_back(x, y); }
void record_end_mark(PlayState*, TwoEndArena*, float x, float y) { g_menu->end_marks.emplace_back(x, y); }

} // namespace

MenuRuntimeFake* MenuRuntimeFake::active() { return g_menu; }

MenuRuntimeFake::MenuRuntimeFake() {
    assert(g_menu == nullptr);
    g_menu = this;
    manager.overlay = &overlay;
    for (int32_t k = 0; k < kSubmenuStateKinds; ++k) overlay.window_states[k].kind = k;
    keyboard.stick_dir = 8;
    keyboard.variant = -1;
    keyboard.draw_cursor = record_cursor;
    keyboard.draw_end_mark = record_end_mark;
    MenuRuntime t = menu_runtime_program_table();
    t.submenu_set_request = [](submenu_manager* m, int32_t kind, int32_t a, int32_t b, void* data, int64_t extra) {
        menu_rec("set_request(" + number_text(kind) + "," + number_text(a) + "," + number_text(b) + "," +
                 number_text(static_cast<double>(extra)) + ")");
        menu_runtime_program_table().submenu_set_request(m, kind, a, b, data, extra);
    };
    t.submenu_ovl_slide_start = [](submenu_window_state* w, int16_t flags) {
        menu_rec("slide_start(" + number_text(w->kind) + "," + number_text(flags) + ")");
        menu_runtime_program_table().submenu_ovl_slide_start(w, flags);
    };
    t.submenu_ovl_slide_step = [](submenu_manager*, submenu_window_state* w) {
        menu_rec("slide_step(" + number_text(w->kind) + ")");
        if (g_menu->slides_end) w->state = w->next_state;
    };
    t.submenu_ovl_open_window = [](submenu_manager* m, submenu_window_state* w) {
        menu_rec("open_window(" + number_text(w->kind) + ")");
        const int32_t parent = w->parent_kind;
        m->requested_kind = parent;
        m->current_kind = parent;
        if (parent > 0 && parent < kSubmenuStateKinds) m->overlay->window_states[parent].child_kind = 0;
        // The parent's procedures come back (none when the first window returns).
        m->overlay->move_proc = w->parent_move;
        m->overlay->draw_proc = w->parent_draw;
        menu_runtime_program_table().submenu_ovl_open_window(m, w);
    };
    t.submenu_ovl_set_view = [](submenu_manager*, TwoEndArena*, int32_t mode) {
        menu_rec("set_view(" + number_text(mode) + ")");
    };
    t.submenu_ovl_font_setup = [](submenu_manager*, PlayState*) { menu_rec("font_setup"); };
    t.submenu_ovl_setup_2d = [](submenu_manager*, TwoEndArena*) { menu_rec("setup_2d"); };
    t.submenu_ovl_draw_letter_icon = [](TwoEndArena*, float x, float y, float scale, const uint8_t* letter,
                                        int32_t selectable, int32_t shadow, int32_t highlight) {
        g_menu->letter_icons.push_back({x, y, scale, letter, selectable, shadow, highlight});
    };
    t.submenu_ovl_draw_item_icon = [](TwoEndArena*, float x, float y, float scale, uint16_t item, int32_t present,
                                      int32_t, int32_t, int32_t, int32_t) {
        menu_rec("item_icon(" + number_text(x) + "," + number_text(y) + "," + number_text(scale) + "," +
                 number_text(item) + "," + number_text(present) + ")");
    };
    t.pocket_item_changed = [](submenu_manager*) { menu_rec("pocket_item_changed"); };
    t.pocket_highlight_counter = [](submenu_manager*) -> int32_t { return g_menu->pocket_counter; };
    t.item_tag_list_open = [](submenu_manager*, int32_t kind) { menu_rec("list_open(" + number_text(kind) + ")"); };
    t.item_tag_list_frame = [](submenu_manager*) { menu_rec("list_frame"); };
    t.item_tag_list_set = [](submenu_manager*) { menu_rec("list_set"); };
    t.item_tag_list_draw = [](submenu_manager*, PlayState*) { menu_rec("list_draw"); };
    t.item_tag_turn_end = [](submenu_manager*) { menu_rec("list_turn_end"); };
    t.item_tag_letter_state = [](submenu_manager*) -> const item_tag_letter_view* { return &g_menu->letter_view; };
    t.item_tag_letter_slot_place = [](submenu_manager*, int32_t slot, float* x, float* y) {
        const auto it = g_menu->slot_places.find(slot);
        *x = it != g_menu->slot_places.end() ? it->second.first : static_cast<float>(slot * 10);
        *y = it != g_menu->slot_places.end() ? it->second.second : 0.0f;
    };
    t.hand_window_notice = [](submenu_manager*, int32_t notice) {
        menu_rec("hand_notice(" + number_text(notice) + ")");
    };
    t.submenu_design_byte = [](submenu_manager*, int32_t position) -> uint8_t {
        const auto it = g_menu->design_bytes.find(position);
        return it != g_menu->design_bytes.end() ? it->second : static_cast<uint8_t>(position & 7);
    };
    t.design_choice_write_back = [](submenu_manager*) { menu_rec("design_choice_write_back"); };
    install_menu_runtime(t);
    menu_text_observer = [](const uint8_t* text, int32_t n, float x, float y, const uint8_t colour[3], float scale) {
        g_menu->texts.push_back({std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(n)), x, y,
                                 colour[0], colour[1], colour[2], scale});
    };
}

std::vector<MenuRuntimeFake::DrawnText> MenuRuntimeFake::texts_of(const std::string& text) const {
    std::vector<DrawnText> out;
    for (const DrawnText& t : texts)
        if (t.text == text) out.push_back(t);
    return out;
}

MenuRuntimeFake::~MenuRuntimeFake() {
    install_menu_runtime(menu_runtime_program_table());
    menu_text_observer = nullptr;
    g_menu = nullptr;
}

submenu_window_state* MenuRuntimeFake::open(int32_t kind, int32_t arg_a, int32_t arg_b, void* data, int64_t extra) {
    submenu_window_state* w = window(kind);
    const int32_t below = manager.current_kind;
    // Opened again over itself: it keeps the window below it.
    const submenu_window_state before = *w;
    *w = submenu_window_state{};
    w->kind = kind;
    w->parent_kind = below != kind ? below : before.parent_kind;
    w->parent_move = below != kind ? overlay.move_proc : before.parent_move;
    w->parent_draw = below != kind ? overlay.draw_proc : before.parent_draw;
    w->arg_a = arg_a;
    w->arg_b = arg_b;
    w->data = data;
    w->extra = extra;
    if (below > 0 && below < kSubmenuStateKinds && below != kind) window(below)->child_kind = kind;
    manager.current_kind = kind;
    manager.requested_kind = kind;
    return w;
}

submenu_window_state* MenuRuntimeFake::open_requested() {
    return open(manager.requested_kind, manager.arg_a, manager.arg_b, manager.data, manager.extra);
}

void MenuRuntimeFake::close(int32_t kind, int32_t answer) {
    submenu_window_state* w = window(kind);
    w->state = 0;
    w->next_state = 4;
    w->arg_b = answer;
    if (manager.current_kind == kind && w->parent_kind > 0) {
        manager.current_kind = w->parent_kind;
        manager.requested_kind = w->parent_kind;
    }
}

void MenuRuntimeFake::link_keyboard(bool linked) {
    overlay.window_data[kSubmenuKeyboard] = linked ? &keyboard : nullptr;
}

void MenuRuntimeFake::frame(PlayState* play) {
    if (overlay.move_proc != nullptr) overlay.move_proc(&manager);
    (void)play;
}

void MenuRuntimeFake::draw(PlayState* play) {
    if (overlay.draw_proc != nullptr) overlay.draw_proc(&manager, play);
}

} // namespace orv::game_test
