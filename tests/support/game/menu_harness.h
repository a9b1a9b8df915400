// The menu runtime's recording fake: a submenu manager with its overlay work area, the keyboard's
// state record, and a service table that logs every call and keeps the least overlay behaviour
// (requests stored, slides started as asked and ended on their next step, returns clearing the
// window). Window tests open, close and answer windows through it.
#pragma once

#include "game/menu_runtime.h"
#include "support/game/game_harness.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orv::game_test {

class MenuRuntimeFake {
public:
    MenuRuntimeFake();
    ~MenuRuntimeFake();
    MenuRuntimeFake(const MenuRuntimeFake&) = delete;
    MenuRuntimeFake& operator=(const MenuRuntimeFake&) = delete;

    submenu_manager manager{};
    submenu_overlay overlay{};
    keyboard_state keyboard{};
    CallLog log;
    // 1: a slide step ends the slide at once; 0: slides never end.
    int32_t slides_end = 1;
    // Answers of the pocket window, the list service and the design list.
    int32_t pocket_counter = 0;
    item_tag_letter_view letter_view{};
    std::map<int32_t, std::pair<float, float>> slot_places;
    std::map<int32_t, uint8_t> design_bytes;
    // Letter icons drawn: {x, y, scale, letter, selectable, shadow, highlight}.
    struct LetterIcon {
        float x, y, scale;
        const uint8_t* letter;
        int32_t selectable, shadow, highlight;
    };
    std::vector<LetterIcon> letter_icons;
    // The keyboard's cursor and end-mark drawings: positions.
    std::vector<std::pair<float, float>> cursors, end_marks;

    submenu_window_state* window(int32_t kind) { return &overlay.window_states[kind]; }
    // Opens a window the way the overlay does: linked over the current one with the given request,
    // then made current. The window's own constructor is not run.
    submenu_window_state* open(int32_t kind, int32_t arg_a = 0, int32_t arg_b = 0, void* data = nullptr,
                               int64_t extra = 0);
    // The opening of the request stored in the manager (the kind asked for on top of the current).
    submenu_window_state* open_requested();
    // The kind's window shown as closed (state 0, next state 4) with its answer in arg_b; the window
    // below becomes current again.
    void close(int32_t kind, int32_t answer = 0);
    // The keyboard window's state record linked (or unlinked) in the overlay.
    void link_keyboard(bool linked = true);
    // One frame of the current window: its move procedure, then (when draw) its draw procedure.
    void frame(PlayState* play = nullptr);
    void draw(PlayState* play);

    static MenuRuntimeFake* active();
};

} // namespace orv::game_test
