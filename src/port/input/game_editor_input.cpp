/*
 * Feeds keyboard text to the game's text window. An input layer passes events to handle, which
 * queues characters and editing keys until the game drains them through take_events. Three
 * conditions build on each other: open_ (a window is shown), typing_ (the keyboard is meant for
 * it) and a session state of TextActive (the text session really has the keys). Input is queued,
 * and the keyboard withheld from the pad, while all three hold. init has to run before a window
 * opens, because sessions are begun on its layer.
 */
#include "port/input/game_editor_input.h"

#include <SDL3/SDL_keycode.h>

#include <cmath>

#include "framework/log/log.h"
#include "port/input/game_charset.h"
#include "port/input/game_input_services.h"

namespace hmts {

using namespace vantor::input;

GameEditorInput& GameEditorInput::instance() {
    static GameEditorInput editor;
    return editor;
}

GameEditorInput::~GameEditorInput() { shutdown(); }

void GameEditorInput::init(std::function<void()> on_keyboard_use) {
    // Ends an earlier initialisation, so that its layer is removed before layer_ is overwritten.
    shutdown();
    on_keyboard_use_ = std::move(on_keyboard_use);
    LayerDesc desc;
    desc.name = "hmts.game-editor";
    desc.priority = 50;
    desc.on_event = &GameEditorInput::on_event;
    desc.blocks_source = &GameEditorInput::blocks_source;
    desc.user_data = this;
    desc.enabled = true;
    layer_ = add_layer(&desc);
    initialised_ = true;
}

void GameEditorInput::shutdown() {
    // Makes a second call harmless, such as the destructor's after an explicit shutdown.
    if (!initialised_) return;
    initialised_ = false;
    open_ = false;
    // The session was begun on the layer, so it is ended before the layer is removed.
    stop_typing();
    if (layer_ != 0) remove_layer(layer_);
    layer_ = 0;
    options_ = TextInputOptions{};
    on_keyboard_use_ = nullptr;
}

void GameEditorInput::clear_input() {
    queue_.clear();
    composition_text_.clear();
    composition_start_ = -1;
    composition_length_ = -1;
}

void GameEditorInput::set_typing(bool typing) {
    // Typing can't start without a window, and a call that changes nothing must not restart the
    // running session.
    if (!open_ || typing == typing_) return;
    if (!typing) {
        stop_typing();
        return;
    }
    clear_input();
    typing_ = true;
    if (session_ != 0) end_text(session_);
    session_ = begin_text(layer_, options_);
}

void GameEditorInput::stop_typing() {
    typing_ = false;
    if (session_ != 0) end_text(session_);
    session_ = 0;
    // Characters not yet taken are dropped with the session, so they don't turn up when typing
    // starts again.
    clear_input();
    refresh();
}

int GameEditorInput::is_typing() const {
    if (!typing_) return 0;
    const std::int32_t state = text_state(session_);
    // A non-zero result doesn't mean that keys arrive: a pending or failed session reports its
    // state too. Code that needs the keys compares with TextActive.
    return state >= TextPending && state <= TextFailed ? state : 0;
}

void GameEditorInput::notify_editor(bool open, bool multiline) {
    if (open != open_)
        nimbrel::log::log("hmts::input", nimbrel::log::Level::info, "Game text window {}",
                          open ? "opened; keyboard typing on (Tab toggles it)" : "closed");
    if (!open) {
        open_ = false;
        stop_typing();
        options_.area.reset();
        return;
    }
    if (multiline != options_.multiline) clear_input();
    const bool was_open = open_;
    // open_ and the options are set before set_typing, which ignores a closed window and begins
    // the session with the options stored at that moment.
    open_ = true;
    TextInputOptions options = options_;
    options.multiline = multiline;
    set_session_params(options);
    // Typing starts on the opening alone. Repeated notices for an open window leave it off if Tab
    // or a gamepad has ended it.
    if (!was_open) set_typing(true);
}

void GameEditorInput::set_session_params(const TextInputOptions& options) {
    // Equal options stop here, so a cursor reported again at the same place causes no update of
    // the session.
    if (options == options_) return;
    options_ = options;
    if (session_ != 0) update_text(session_, options_);
}

void GameEditorInput::set_area(const std::optional<TextInputArea>& area) {
    TextInputOptions options = options_;
    options.area = area;
    set_session_params(options);
}

int GameEditorInput::take_events(GameEditorEvent* buffer, int count) {
    // Queued events are handed out in order, up to `count` per call: with six waiting and room for
    // four, the next call gets the other two.
    if (is_typing() != TextActive || count <= 0) return 0;
    int n = 0;
    while (n < count && !queue_.empty()) {
        buffer[n++] = queue_.front();
        queue_.pop_front();
    }
    return n;
}

std::int32_t GameEditorInput::on_event(const Event* event, void* user_data) {
    return static_cast<GameEditorInput*>(user_data)->handle(*event);
}

// Only typing that takes the keys holds the keyboard from the pad: while the session waits, is
// suspended or failed, the keys play the game as they do without typing. A gamepad is never held:
// its press ends typing and is the pad's.
bool GameEditorInput::blocks_source(const SourceIdentity* source, void* user_data) {
    const auto* self = static_cast<const GameEditorInput*>(user_data);
    return self->open_ && source->kind == InputSourceKind::Keyboard && self->is_typing() == TextActive;
}

// Returns 1 to take the event and 0 to leave it to others. Session and reset events are dealt with
// before the open_ test, so they clear stale input even with no window.
std::int32_t GameEditorInput::handle(const Event& event) {
    if (const auto* s = std::get_if<TextSessionEvent>(&event.payload)) {
        // The session is compared so that a late event from an ended session can't wipe what was
        // typed in the current one.
        if (s->session == session_ && s->state != TextActive) clear_input();
        return 0;
    }
    if (event.kind() == KindReset) {
        clear_input();
        return 0;
    }
    if (!open_) return 0;
    if (event.source.kind == InputSourceKind::Gamepad) {
        if (typing_) {
            const auto* button = std::get_if<GamepadButtonEvent>(&event.payload);
            const auto* axis = std::get_if<GamepadAxisEvent>(&event.payload);
            // A stick or trigger has to pass half its range, so slight drift doesn't end typing:
            // 0.3 is ignored, -0.6 ends it.
            if ((button && button->down) || (axis && std::fabs(axis->value) >= 0.5f)) stop_typing();
        }
        return 0;
    }
    if (const auto* key = std::get_if<KeyEvent>(&event.payload); key && key->down) {
        // Tab comes before the TextActive test because it must also work with typing off. Repeats
        // are excluded, or a held key would flip typing on and off.
        if (key->keycode == SDLK_TAB && !key->repeat) {
            set_typing(!typing_);
            keyboard_used();
            return 1;
        }
        if (is_typing() != TextActive) return 0;
        keyboard_used();
        // During a composition, Enter, Backspace and the arrows belong to the input method. They
        // are taken but not queued, or they would edit the game's text as well.
        if (!composition_text_.empty()) return 1;
        switch (key->keycode) {
        case SDLK_BACKSPACE: queue_.push_back({EditorBackspace, 0}); break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: queue_.push_back({EditorEnter, 0}); break;
        case SDLK_RIGHT: queue_.push_back({EditorMoveCursor, 1}); break;
        case SDLK_LEFT: queue_.push_back({EditorMoveCursor, 0}); break;
        case SDLK_DOWN: queue_.push_back({EditorMoveCursor, 3}); break;
        case SDLK_UP: queue_.push_back({EditorMoveCursor, 2}); break;
        // Other keys are taken without an entry in the queue; the characters they produce arrive
        // separately as a TextEvent.
        default: break;
        }
        return 1;
    }
    if (is_typing() != TextActive) return 0;
    if (const auto* edit = std::get_if<TextEditingEvent>(&event.payload)) {
        composition_text_ = edit->text;
        composition_start_ = edit->start;
        composition_length_ = edit->length;
        return 1;
    }
    if (const auto* text = std::get_if<TextEvent>(&event.payload)) {
        composition_text_.clear();
        composition_start_ = composition_length_ = -1;
        keyboard_used();
        std::string_view rest = text->text;
        while (!rest.empty()) {
            int used = 0;
            const int code = pc_game_char_from_utf8(rest, &used);
            // Characters the game lacks are left out and the rest kept: "a€b" queues 97 and 98,
            // with the three bytes of the euro sign passed over one at a time. The fallback step
            // of 1 below guarantees that the loop ends.
            if (code >= 0) queue_.push_back({EditorCharacter, static_cast<std::uint32_t>(code)});
            rest.remove_prefix(used > 0 ? static_cast<std::size_t>(used) : 1);
        }
        return 1;
    }
    return 0;
}

} // namespace hmts

void pc_game_editor_notify(int open, int multiline) {
    hmts::GameEditorInput::instance().notify_editor(open != 0, multiline != 0);
}

int pc_game_editor_take_events(hmts::GameEditorEvent* buffer, int count) {
    if (!buffer) return 0;
    return hmts::GameEditorInput::instance().take_events(buffer, count);
}

int pc_game_editor_typing_state() { return hmts::GameEditorInput::instance().is_typing(); }

// Converts a cursor in the game's 320 by 240 space to window coordinates, in steps: widescreen
// correction, scaling to the picture, offset for the bars around it, then framebuffer pixels to
// window units.
void pc_game_editor_set_cursor(float x, float y, float h) {
    hmts::GameInputServices& services = hmts::game_input_services();
    const hmts::GameWindowSize size = services.window_size();
    std::int32_t rw = 0;
    std::int32_t rh = 0;
    services.render_size(&rw, &rh);
    const float f = services.widescreen_factor();
    auto& editor = hmts::GameEditorInput::instance();
    // Each size is a divisor below or gives an empty picture, so with one missing the area is
    // withdrawn. Written as !(f > 0), the last test also rejects NaN.
    if (size.window_width == 0 || size.window_height == 0 || size.fb_width == 0 || size.fb_height == 0 || rw <= 0 ||
        rh <= 0 || !(f > 0.0f)) {
        editor.set_area(std::nullopt);
        return;
    }
    const auto fbw = static_cast<float>(size.fb_width);
    const auto fbh = static_cast<float>(size.fb_height);
    const auto ww = static_cast<float>(size.window_width);
    const auto wh = static_cast<float>(size.window_height);
    // The largest scale at which the whole picture fits: 640x480 in a 1920x1080 framebuffer gives
    // min(2.25, 3) = 2.25, a picture of 1440x1080 and side bars of 240.
    const float s = std::min(fbh / static_cast<float>(rh), fbw / static_cast<float>(rw));
    const float cw = s * static_cast<float>(rw);
    const float ch = s * static_cast<float>(rh);
    // The factor squeezes x about the centre: 160 stays at 320 of 640 whatever f is, while 0 moves
    // to 80 at f = 0.75. In the 1920x1080 case with a 960 wide window, that 80 becomes 180 + 240 =
    // 420 pixels, so wx is 210.
    const long wx =
        std::lroundf((((2.0f * f) * x + (1.0f - f) * 320.0f) / 640.0f * cw + (fbw - cw) * 0.5f) * (ww / fbw));
    const long wy = std::lroundf(((fbh - ch) * 0.5f + y / 240.0f * ch) * (wh / fbh));
    // At least 1, so that a tiny or zero height still gives an area with some extent.
    const long height = std::max(1L, std::lroundf(h / 240.0f * ch * (wh / fbh)));
    vantor::input::TextInputArea area;
    area.x = static_cast<std::int32_t>(wx);
    area.y = static_cast<std::int32_t>(wy);
    area.width = 1;
    area.height = static_cast<std::int32_t>(height);
    area.cursor = 0;
    editor.set_area(area);
}
