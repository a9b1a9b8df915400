// The menu runtime's recording fake: a submenu manager with its overlay work area, the keyboard's
// state record, and a service table that logs every call and keeps the least overlay behaviour
// (requests stored, slides started as asked and ended on their next step, returns clearing the
// window). Window tests open, close and answer windows through it.
#pragma once

#include "game/m_item_tag.h"
#include "game/m_keyboard.h"
#include "game/m_melody.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/svc_menus.h"
#include "support/game/game_harness.h"

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orv::game_test {

// A letter icon drawn: {x, y, scale, letter, selectable, shadow, highlight}.
struct DrawnLetterIcon {
    float x, y, scale;
    const uint8_t* letter;
    int32_t selectable, shadow, highlight;
};
// A text drawn by the windows: the text, its font position, colour and scale.
struct DrawnText {
    std::string text;
    float x, y;
    uint8_t r, g, b;
    float scale;
};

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
    using LetterIcon = DrawnLetterIcon;
    std::vector<LetterIcon> letter_icons;
    using DrawnText = game_test::DrawnText;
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
    // The program's own choosers, menus, labels and mark operations instead of the ones above.
    void use_program_tag_menus();
    // Frames until the item tags wait for input: the top tag fully open, nothing closing, no label
    // delay (false past the limit).
    bool tags_rest(int limit = 60);

    // What the last frame drew: the windows' texts and letter icons.
    std::vector<DrawnText> texts;
    std::vector<DrawnText> texts_of(const std::string& text) const;
    std::vector<DrawnLetterIcon> letter_icons;
    // Where the last frame's menu list called the list: each call's piece position (the model
    // matrix loaded before it, over the pieces' scale 16).
    std::vector<std::pair<float, float>> placed(const GfxCommand* list) const;

    static SubmenuRig* active();

private:
    PlayState* play_;
    MenuServices saved_services_{};
    MenuRuntime saved_runtime_{};
    ItemTagParts saved_parts_{};
    GameState* saved_state_ = nullptr;
    decltype(menu_text_observer) saved_observer_ = nullptr;
    struct Menu {
        std::vector<tag_action> actions;
        std::vector<const tag_action*> entries;
        tag_menu menu{};
    };
    std::map<int32_t, Menu> menus_;
    friend const tag_menu* rig_menu(int32_t);
};

// The keyboard's bridge to the computer's typing while it lives: characters and keys typed are
// queued for the keyboard window ({kind, value}: 0 a character, 1 Backspace, 2 an arrow 0-3 left,
// right, up, down, 3 Enter), and every text-input area the keyboard's cursor places is kept
// ({x, y, height}).
class TypingBridgeFake {
public:
    TypingBridgeFake();
    ~TypingBridgeFake();
    TypingBridgeFake(const TypingBridgeFake&) = delete;
    TypingBridgeFake& operator=(const TypingBridgeFake&) = delete;

    void type(const std::string& text);
    std::deque<std::pair<uint32_t, uint32_t>> events;
    struct Area {
        float x, y, height;
    };
    std::vector<Area> areas;

private:
    KeyboardEditorBridge saved_{};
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

// The loan window opened on the current player through the menu fake: `amount` dialled digit by
// digit from the hundred-thousands, then OK.
void loan_window_pay(int32_t amount);

} // namespace orv::game_test
