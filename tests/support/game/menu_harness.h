// The menu runtime's recording fake: a submenu manager with its overlay work area, the keyboard's
// state record, and a service table that logs every call and keeps the least overlay behaviour
// (requests stored, slides started as asked and ended on their next step, returns clearing the
// window). Window tests open, close and answer windows through it.
#pragma once

#include "game/m_item_tag.h"
#include "game/m_melody.h"
#include "game/menu_runtime.h"
#include "game/svc_menus.h"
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
    // Texts drawn by the windows: the text, its font position, colour and scale.
    struct DrawnText {
        std::string text;
        float x, y;
        uint8_t r, g, b;
        float scale;
    };
    std::vector<DrawnText> texts;
    // The texts drawn that equal the given one.
    std::vector<DrawnText> texts_of(const std::string& text) const;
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

// The program's submenu manager and menu overlay over a play state while it lives: the menu
// table's manager entries and the overlay's services are the real ones (over whatever fakes were
// installed), the item tags' neighbouring parts answer from the members below, and each frame runs
// the play state's order: open buttons, manager step, the draw's capture handshake (a requested
// capture is taken in the frame's draw, the frozen picture shows from the next) and the submenu
// draw into fresh lists.
class SubmenuRig {
public:
    explicit SubmenuRig(PlayState* play);
    ~SubmenuRig();
    SubmenuRig(const SubmenuRig&) = delete;
    SubmenuRig& operator=(const SubmenuRig&) = delete;

    PlayState* play() { return play_; }
    submenu_manager& manager() { return play_->submenu; }
    submenu_window_state* window(int32_t kind) { return submenu_window(&manager(), kind); }
    // Pad 0's buttons for the next frame (pressed and held).
    void pad(uint16_t pressed, uint16_t held = 0);
    // One play frame with these buttons pressed (the held ones stay held afterwards).
    void frame(uint16_t pressed = 0, uint16_t held = 0);
    void frames(int n, uint16_t held = 0);
    // Requests a window with no menu open and runs frames until the overlay runs it (false when it
    // does not within 8 frames).
    bool open(int32_t kind, int32_t arg_a = 0, int32_t arg_b = 0, void* data = nullptr, int64_t extra = 0);
    // Frames until the manager is idle again; the frames taken, -1 when it is not within the limit.
    int run_until_idle(int limit = 400, uint16_t held = 0);
    // Frames until the current window runs its main state (state 1, first main frame done); false
    // past the limit.
    bool settle(int limit = 60);

    // The item tags' later parts: the menu each grid's chooser gives (0 none), the menus by number
    // (entry labels; choosing an entry logs "action(menu,entry)" and closes to menu 0), and the
    // calls logged ("choose(grid,cell)", "mark_op(grid,cell,op)").
    std::map<int32_t, int32_t> menu_of_grid;
    void set_menu(int32_t menu, const std::vector<std::string>& labels);
    CallLog log;

    static SubmenuRig* active();

private:
    PlayState* play_;
    MenuServices saved_services_{};
    MenuRuntime saved_runtime_{};
    ItemTagParts saved_parts_{};
    GameState* saved_state_ = nullptr;
    struct Menu {
        std::vector<tag_action> actions;
        std::vector<const tag_action*> entries;
        tag_menu menu{};
    };
    std::map<int32_t, Menu> menus_;
    friend const tag_menu* rig_menu(int32_t);
};

// The sound system's melody player while it lives: every start is logged ("melody_start(voice)")
// with its notes kept and answers `answer`, and the status answers `playing` (-1 none).
class MelodySoundFake {
public:
    MelodySoundFake();
    ~MelodySoundFake();
    MelodySoundFake(const MelodySoundFake&) = delete;
    MelodySoundFake& operator=(const MelodySoundFake&) = delete;

    int32_t playing = -1;
    int32_t answer = 0;
    std::vector<std::vector<uint8_t>> started;
    std::vector<uint16_t> voices;

private:
    MelodySound saved_{};
};

} // namespace orv::game_test
