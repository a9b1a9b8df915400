/*
 * Drives menu windows in tests, either over a recording imitation of the overlay or through the
 * program's submenu manager. MenuRuntimeFake links windows by hand and calls their move and draw
 * procedures directly, while SubmenuRig plays whole frames with pad input, manager step and draw.
 * Two smaller fakes stand in for the typing bridge and the melody player. The fakes install
 * function tables when built and put tables back when destroyed; the installed functions capture
 * nothing and find their fake through a file-level pointer. loan_window_pay uses the first fake to
 * dial and confirm an amount.
 */
#include "support/game/menu_harness.h"

#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_loan_window.h"
#include "game/m_submenu.h"
#include "game/menu_draw.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <cstdio>

namespace orv::game_test {

namespace {

MenuRuntimeFake* g_menu = nullptr;

// Whole numbers come out without a decimal point, so 12.0 logs as 12 and 0.5 as 0.5. Only six
// significant digits are kept: 1234567 would log as 1.23457e+06.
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

// One fake may live at a time, since the recorders share g_menu.
MenuRuntimeFake::MenuRuntimeFake() {
    assert(g_menu == nullptr);
    g_menu = this;
    manager.overlay = &overlay;
    // The recorders log w->kind, so a state's kind has to equal its index even before the window
    // is opened.
    for (int32_t k = 0; k < kSubmenuStateKinds; ++k) overlay.window_states[k].kind = k;
    keyboard.stick_dir = 8;
    keyboard.variant = -1;
    keyboard.draw_cursor = record_cursor;
    keyboard.draw_end_mark = record_end_mark;
    // Works on a copy of the program's table, so an entry not replaced below keeps the program's
    // behaviour.
    MenuRuntime t = menu_runtime_program_table();
    t.submenu_set_request = [](submenu_manager* m, int32_t kind, int32_t a, int32_t b, void* data, int64_t extra) {
        menu_rec("set_request(" + number_text(kind) + "," + number_text(a) + "," + number_text(b) + "," +
                 number_text(static_cast<double>(extra)) + ")");
        // Goes to the program's table, not the installed one, which would lead straight back into
        // this function.
        menu_runtime_program_table().submenu_set_request(m, kind, a, b, data, extra);
    };
    t.submenu_ovl_slide_start = [](submenu_window_state* w, int16_t flags) {
        menu_rec("slide_start(" + number_text(w->kind) + "," + number_text(flags) + ")");
        menu_runtime_program_table().submenu_ovl_slide_start(w, flags);
    };
    // Skips the animation: the window takes its next state in one step, or stays sliding while
    // slides_end is 0.
    t.submenu_ovl_slide_step = [](submenu_manager*, submenu_window_state* w) {
        menu_rec("slide_step(" + number_text(w->kind) + ")");
        if (g_menu->slides_end) w->state = w->next_state;
    };
    // Returns to the parent window: the parent becomes both current and requested, its procedures
    // go back into the overlay, and the closing window's links and states are zeroed. The parent's
    // kind is copied out first because it is still needed while the links are being cleared.
    t.submenu_ovl_open_window = [](submenu_manager* m, submenu_window_state* w) {
        menu_rec("open_window(" + number_text(w->kind) + ")");
        const int32_t parent = w->parent_kind;
        m->requested_kind = parent;
        m->current_kind = parent;
        // Kind 0 stands for no window, so only a real parent has its child link cleared.
        if (parent > 0 && parent < kSubmenuStateKinds) m->overlay->window_states[parent].child_kind = 0;
        // The parent's procedures come back (none when the first window returns).
        m->overlay->move_proc = w->parent_move;
        m->overlay->draw_proc = w->parent_draw;
        w->state = 0;
        w->parent_kind = 0;
        w->child_kind = 0;
        w->started = 0;
        w->next_state = 0;
    };
    t.submenu_ovl_set_view = [](submenu_manager*, TwoEndArena*, int32_t mode) {
        menu_rec("set_view(" + number_text(mode) + ")");
    };
    t.submenu_ovl_font_setup = [](submenu_manager*, PlayState*) { menu_rec("font_setup"); };
    t.submenu_ovl_setup_2d = [](submenu_manager*, TwoEndArena*) { menu_rec("setup_2d"); };
    // Keeps the letter's address, not its bytes, so the letter must still exist when a test reads
    // through it.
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
    // A slot without a set place falls on a row ten units apart, so slot 3 answers (30, 0) and
    // slots stay distinguishable.
    t.item_tag_letter_slot_place = [](submenu_manager*, int32_t slot, float* x, float* y) {
        const auto it = g_menu->slot_places.find(slot);
        *x = it != g_menu->slot_places.end() ? it->second.first : static_cast<float>(slot * 10);
        *y = it != g_menu->slot_places.end() ? it->second.second : 0.0f;
    };
    t.hand_window_notice = [](submenu_manager*, int32_t notice) {
        menu_rec("hand_notice(" + number_text(notice) + ")");
    };
    // Without a set byte the answer is the low three bits of the position: position 10 gives 2.
    t.submenu_design_byte = [](submenu_manager*, int32_t position) -> uint8_t {
        const auto it = g_menu->design_bytes.find(position);
        return it != g_menu->design_bytes.end() ? it->second : static_cast<uint8_t>(position & 7);
    };
    t.design_choice_write_back = [](submenu_manager*) { menu_rec("design_choice_write_back"); };
    install_menu_runtime(t);
    // The text comes with a length, so exactly n bytes are copied and no terminator is expected.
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

// The program's table and a null observer go in here, whatever was installed before the fake was
// built.
MenuRuntimeFake::~MenuRuntimeFake() {
    install_menu_runtime(menu_runtime_program_table());
    menu_text_observer = nullptr;
    g_menu = nullptr;
}

// Only the links and the request are set up; the window's constructor and its move and draw
// procedures are left to the caller.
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

// Leaves the answer in arg_b for the window below to read. The manager moves down only when this
// window is the current one and has a parent, and the overlay's move and draw procedures stay as
// they are.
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

// Runs the move procedure alone; drawing needs a separate call to draw.
void MenuRuntimeFake::frame(PlayState* play) {
    if (overlay.move_proc != nullptr) overlay.move_proc(&manager);
    (void)play;
}

void MenuRuntimeFake::draw(PlayState* play) {
    if (overlay.draw_proc != nullptr) overlay.draw_proc(&manager, play);
}

namespace {
SubmenuRig* g_rig = nullptr;
void rig_rec(const std::string& call) {
    if (g_rig != nullptr) g_rig->log.add(call);
}
// The log line is written before the tags close, while the record still shows which menu was on
// top. Entry 1 of menu 5 logs as action(5,1), and a missing record gives -1 for the menu.
void rig_action(submenu_manager* m, submenu_window_state*, int32_t entry) {
    const item_tag_work* work = item_tag_record(m);
    rig_rec("action(" + number_text(work != nullptr ? work->tags[work->top].menu : -1) + "," + number_text(entry) +
            ")");
    item_tag_close_to(m, 0, 0);
}
} // namespace

// An unknown number gets a shared empty menu, not null. Known menus live in a std::map, so a
// returned pointer stays valid while other menus are added.
const tag_menu* rig_menu(int32_t menu) {
    static const tag_menu none{nullptr, 0};
    if (g_rig == nullptr) return &none;
    const auto it = g_rig->menus_.find(menu);
    return it != g_rig->menus_.end() ? &it->second.menu : &none;
}

SubmenuRig* SubmenuRig::active() { return g_rig; }

// Saves the current game state and tables before changing them, so the destructor can put back
// whatever fakes were there.
SubmenuRig::SubmenuRig(PlayState* play) : play_(play) {
    assert(g_rig == nullptr);
    g_rig = this;
    saved_state_ = game_current_state;
    game_current_state = &play->state;
    saved_services_ = menu_services();
    saved_runtime_ = menu_runtime();
    saved_parts_ = item_tag_parts();
    // Starts from the installed services and takes only the manager entries from the program, so
    // fakes for the other services keep answering.
    MenuServices s = saved_services_;
    const MenuServices real = menu_program_table();
    s.submenu_pre_init = real.submenu_pre_init;
    s.submenu_manager_clear = real.submenu_manager_clear;
    s.submenu_manager_step = real.submenu_manager_step;
    s.submenu_check_open_button = real.submenu_check_open_button;
    s.submenu_draw = real.submenu_draw;
    s.submenu_release_overlay = real.submenu_release_overlay;
    install_menu_services(s);
    MenuRuntime runtime = menu_runtime_program_table();
    runtime.submenu_ovl_draw_letter_icon = [](TwoEndArena* list, float x, float y, float scale, const uint8_t* letter,
                                              int32_t selectable, int32_t shadow, int32_t highlight) {
        g_rig->letter_icons.push_back({x, y, scale, letter, selectable, shadow, highlight});
        // Passes the icon on after recording it, so its drawing commands still reach the list.
        menu_runtime_program_table().submenu_ovl_draw_letter_icon(list, x, y, scale, letter, selectable, shadow,
                                                                  highlight);
    };
    install_menu_runtime(runtime);
    saved_observer_ = menu_text_observer;
    menu_text_observer = [](const uint8_t* text, int32_t n, float x, float y, const uint8_t colour[3], float scale) {
        g_rig->texts.push_back({std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(n)), x, y,
                                colour[0], colour[1], colour[2], scale});
    };
    ItemTagParts parts = item_tag_parts_program_table();
    parts.tag_menu_choose = [](submenu_manager*, submenu_window_state*, item_tag* t) -> int32_t {
        rig_rec("choose(" + number_text(t->grid) + "," + number_text(item_tag_cell_index(t)) + ")");
        const auto it = g_rig->menu_of_grid.find(t->grid);
        return it != g_rig->menu_of_grid.end() ? it->second : 0;
    };
    parts.tag_menu_get = rig_menu;
    parts.item_tag_compose_label = [](submenu_manager*, item_tag*, const uint8_t*, uint16_t, uint32_t) -> int32_t {
        return 1;
    };
    parts.item_tag_mark_op = [](submenu_manager*, int32_t grid, int32_t cell, int32_t op) {
        rig_rec("mark_op(" + number_text(grid) + "," + number_text(cell) + "," + number_text(op) + ")");
    };
    install_item_tag_parts(parts);
    // Comes last, so that the rig's tables are already installed when the manager is prepared and
    // cleared.
    submenu_pre_init();
    submenu_manager_clear(&play->submenu);
}

// The overlay is released first, while the rig's tables and game state are still in place. g_rig
// is cleared last because the replacements read it.
SubmenuRig::~SubmenuRig() {
    submenu_release_overlay(&play_->submenu);
    install_menu_services(saved_services_);
    install_menu_runtime(saved_runtime_);
    install_item_tag_parts(saved_parts_);
    menu_text_observer = saved_observer_;
    game_current_state = saved_state_;
    g_rig = nullptr;
}

// Walks the font list from its start up to the write head, remembering the latest model matrix
// load. A call of the wanted list yields that matrix's translation divided by 16, so 160 gives 10;
// calls before the first load are skipped. Read it before the next frame, which sets the lists up
// again.
std::vector<std::pair<float, float>> SubmenuRig::placed(const GfxCommand* list) const {
    const GraphContext* graph = play_->state.graph;
    const auto* end = reinterpret_cast<const GfxCommand*>(graph->lists[kListFont].head);
    std::vector<std::pair<float, float>> out;
    const GfxCommand* load = nullptr;
    for (const GfxCommand* c = graph->list_start[kListFont]; c < end; ++c) {
        if (c->w0 == kGfxLoadModelMatrix) load = c;
        if (c->w0 != kGfxCallList || reinterpret_cast<const GfxCommand*>(c->ptr) != list || load == nullptr) continue;
        Matrix4f m{};
        mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(load->ptr), &m);
        out.emplace_back(m.m[3][0] / 16.0f, m.m[3][1] / 16.0f);
    }
    return out;
}

void SubmenuRig::use_program_tag_menus() { install_item_tag_parts(item_tag_parts_program_table()); }

// Looks before playing a frame, so tags already at rest cost none. A limit of 60 allows 60 frames
// and 61 looks.
bool SubmenuRig::tags_rest(int limit) {
    for (int i = 0; i <= limit; ++i) {
        const item_tag_work* work = item_tag_record(&manager());
        if (work != nullptr && work->top >= 0 && work->top == work->target &&
            work->tags[work->top].open_scale >= 1.0f && work->label_delay == 0)
            return true;
        if (i < limit) frame();
    }
    return false;
}

std::vector<DrawnText> SubmenuRig::texts_of(const std::string& text) const {
    std::vector<DrawnText> out;
    for (const DrawnText& t : texts)
        if (t.text == text) out.push_back(t);
    return out;
}

// Calling this again for a number rebuilds that menu in place.
void SubmenuRig::set_menu(int32_t menu, const std::vector<std::string>& labels) {
    Menu& m = menus_[menu];
    m.actions.assign(labels.size(), tag_action{});
    m.entries.clear();
    for (size_t i = 0; i < labels.size(); ++i) {
        // Labels are padded with spaces, not terminated, and text past 16 bytes is cut.
        std::memset(m.actions[i].label, ' ', sizeof m.actions[i].label);
        std::memcpy(m.actions[i].label, labels[i].data(), std::min<size_t>(labels[i].size(), 16));
        m.actions[i].action = rig_action;
    }
    // The pointers are taken only once actions has its final size, since growing the vector would
    // move its elements.
    for (const tag_action& a : m.actions) m.entries.push_back(&a);
    m.menu = {m.entries.data(), static_cast<int32_t>(m.entries.size())};
}

// A newly pressed button also counts as held: pressed 0x10 with held 0x01 makes the current
// buttons 0x11.
void SubmenuRig::pad(uint16_t pressed, uint16_t held) {
    GamePad& p = play_->state.pads[0];
    p.on.buttons = pressed;
    p.now.buttons = static_cast<uint16_t>(pressed | held);
}

// The order matters: input and fresh lists come first, then the open button and manager step, then
// the capture state, and the draw last so that it sees this frame's results.
void SubmenuRig::frame(uint16_t pressed, uint16_t held) {
    pad(pressed, held);
    graph_setup_lists(play_->state.graph);
    submenu_manager& m = play_->submenu;
    submenu_check_open_button(&m);
    submenu_manager_step(&m);
    // A requested capture moves from 1 to 2 in this frame and from 2 to 3 in the next. State 1 is
    // tested after this chain, because testing it earlier would carry a request through both steps
    // at once. States of 5 and above fall back to 0, while 3 and 4 are left alone.
    if (m.capture_state == 2)
        m.capture_state = 3;
    else if (m.capture_state >= 5)
        m.capture_state = 0;
    if (m.capture_state == 1) m.capture_state = 2;
    // Emptied right before the draw, so the records hold this frame's drawing only.
    texts.clear();
    letter_icons.clear();
    submenu_draw(&m, play_);
    ++play_->state.frame_counter;
    // A press lasts one frame; the held buttons stay down.
    pad(0, held);
}

void SubmenuRig::frames(int n, uint16_t held) {
    for (int i = 0; i < n; ++i) frame(0, held);
}

bool SubmenuRig::open(int32_t kind, int32_t arg_a, int32_t arg_b, void* data, int64_t extra) {
    submenu_set_request(&manager(), kind, arg_a, arg_b, data, extra);
    for (int i = 0; i < 8; ++i) {
        frame();
        // The kind is compared too, so a different window that is already running does not count
        // as success.
        if (manager().process_state == 3 && manager().current_kind == kind) return true;
    }
    return false;
}

// Plays a frame before looking, so a manager that was already idle gives 1, not 0.
int SubmenuRig::run_until_idle(int limit, uint16_t held) {
    for (int i = 1; i <= limit; ++i) {
        frame(0, held);
        if (manager().process_state == 0) return i;
    }
    return -1;
}

bool SubmenuRig::settle(int limit) {
    for (int i = 0; i < limit; ++i) {
        const submenu_window_state* w = window(manager().current_kind);
        // Read before the frame is played, so success means a whole frame began with the window in
        // its main state. At least one frame is played even when the window is there already.
        const bool main = w != nullptr && w->state == 1 && manager().process_state == 3;
        frame();
        if (main) return true;
    }
    return false;
}

namespace {
TypingBridgeFake* g_typing = nullptr;
}

TypingBridgeFake::TypingBridgeFake() : saved_(keyboard_editor_bridge) {
    assert(g_typing == nullptr);
    g_typing = this;
    keyboard_editor_bridge.notify = [](int, int) {};
    // Hands over one event per call however much room the caller has, as two words: kind, then
    // value. The rest stay queued in order.
    keyboard_editor_bridge.take_events = [](uint32_t* out, int n) -> int {
        if (n < 1 || g_typing->events.empty()) return 0;
        out[0] = g_typing->events.front().first;
        out[1] = g_typing->events.front().second;
        g_typing->events.pop_front();
        return 1;
    };
    keyboard_editor_bridge.set_area = [](float x, float y, float height) { g_typing->areas.push_back({x, y, height}); };
}

TypingBridgeFake::~TypingBridgeFake() {
    keyboard_editor_bridge = saved_;
    g_typing = nullptr;
}

void TypingBridgeFake::type(const std::string& text) {
    // Goes through uint8_t so that a byte above 127 is not sign-extended where char is signed:
    // 0xE9 is queued as 233.
    for (const char c : text) events.push_back({0, static_cast<uint8_t>(c)});
}

namespace {
MelodySoundFake* g_melody = nullptr;
}

MelodySoundFake::MelodySoundFake() : saved_(melody_sound()) {
    g_melody = this;
    // The table starts zeroed, and only start and status are filled in.
    MelodySound t{};
    t.start = [](uint16_t voice, const uint8_t* notes) {
        g_melody->voices.push_back(voice);
        // Copies kMelodyNotes bytes, so the caller may reuse its buffer afterwards. The entry has
        // the same index as its voice in voices.
        g_melody->started.emplace_back(notes, notes + kMelodyNotes);
        return g_melody->answer;
    };
    t.status = [] { return g_melody->playing; };
    install_melody_sound(t);
}

MelodySoundFake::~MelodySoundFake() {
    install_melody_sound(saved_);
    g_melody = nullptr;
}

// Builds its own MenuRuntimeFake, so it must not be called while another one lives. Amounts from 0
// to 999,999 can be dialled; a higher digit is dropped, so 1,250,000 dials 250,000.
void loan_window_pay(int32_t amount) {
    MenuRuntimeFake menu;
    menu.open(kSubmenuLoan);
    loan_window_construct(&menu.manager);
    menu.frame();
    // The buttons are cleared after the frame so that one press is not carried into a later frame.
    const auto input = [&](int32_t bits) {
        menu.overlay.repeat_buttons = bits;
        menu.frame();
        menu.overlay.repeat_buttons = 0;
    };
    // Goes from the hundred-thousands down to the ones, pressing Up as often as the digit says and
    // then Right. For 1,250 the Up counts are 0, 0, 1, 2, 5, 0, and the sixth Right leaves the
    // last digit before A is pressed.
    for (int32_t d = 0, step = 100'000; d < 6; d++, step /= 10) {
        for (int32_t n = (amount / step) % 10; n > 0; n--) input(kMenuUp);
        input(kMenuRight);
    }
    input(kMenuA);
    // Has to run before the function returns, while the fake's manager still exists.
    loan_window_destruct(&menu.manager);
}

} // namespace orv::game_test
