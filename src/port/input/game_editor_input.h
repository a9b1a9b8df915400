/*
 * Declares one shared object that stands between the input router and the game's text editor and
 * holds a queue of small edit events. on_event and blocks_source are static and take a user_data
 * pointer, the shape a plain function-pointer callback needs. The free functions at the end use
 * plain ints and a buffer owned by the caller, and take_events has the same shape.
 */
#pragma once
// Typing into the game's own text editor from the keyboard and input method.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "console/input/event.h"
#include "console/input/router.h"

namespace hmts {

// The numbers are written out because an event carries its kind as a plain 32-bit word;
// renumbering changes what a queued event means to its reader.
enum GameEditorEventKind : std::uint32_t {
    EditorCharacter = 0,
    EditorBackspace = 1,
    EditorMoveCursor = 2,
    EditorEnter = 3,
};

struct GameEditorEvent {
    std::uint32_t kind = 0;
    std::uint32_t value = 0;
    friend bool operator==(const GameEditorEvent&, const GameEditorEvent&) = default;
};
// Two 32-bit words without padding. Callers hand in arrays of this type, so its size is part of
// the contract and a new field stops the build here.
static_assert(sizeof(GameEditorEvent) == 8);

class GameEditorInput {
public:
    static GameEditorInput& instance();
    ~GameEditorInput();

    void init(std::function<void()> on_keyboard_use);
    // Ends everything; a second call does nothing.
    void shutdown();
    void set_typing(bool typing);
    void stop_typing();
    int is_typing() const;
    bool is_open() const { return open_; }
    void clear_input();
    void notify_editor(bool open, bool multiline);
    void set_session_params(const vantor::input::TextInputOptions& options);
    void set_area(const std::optional<vantor::input::TextInputArea>& area);
    int take_events(GameEditorEvent* buffer, int count);

    std::uint64_t layer() const { return layer_; }
    std::uint64_t session() const { return session_; }
    const vantor::input::TextInputOptions& options() const { return options_; }
    const std::string& composition() const { return composition_text_; }
    std::size_t queued() const { return queue_.size(); }

    static std::int32_t on_event(const vantor::input::Event* event, void* user_data);
    static bool blocks_source(const vantor::input::SourceIdentity* source, void* user_data);

private:
    GameEditorInput() = default;
    std::int32_t handle(const vantor::input::Event& event);
    void keyboard_used() {
        // Calling an empty std::function throws, so the test makes this a no-op while no callback
        // is set.
        if (on_keyboard_use_) on_keyboard_use_();
    }

    std::uint64_t layer_ = 0;
    std::uint64_t session_ = 0;
    vantor::input::TextInputOptions options_;
    std::string composition_text_;
    std::int32_t composition_start_ = -1;
    std::int32_t composition_length_ = -1;
    std::deque<GameEditorEvent> queue_;
    std::function<void()> on_keyboard_use_;
    bool open_ = false;
    bool typing_ = false;
    bool initialised_ = false;
};

} // namespace hmts

void pc_game_editor_notify(int open, int multiline);
int pc_game_editor_take_events(hmts::GameEditorEvent* buffer, int count);
void pc_game_editor_set_cursor(float x, float y, float line_height);
int pc_game_editor_typing_state();
