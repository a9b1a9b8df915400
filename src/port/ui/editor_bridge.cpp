/*
 * Holds one table of function pointers to the text-entry layer, built from the game's editor input
 * on first use. set_editor_bridge() fills null members from those defaults, so callers may call
 * each pointer without a check, and references from editor_bridge() see the replacement.
 */
#include "port/ui/editor_bridge.h"

#include "port/input/game_editor_input.h"

namespace hmts::ui {

namespace {

EditorBridge game_editor() {
    EditorBridge b;
    b.open = [] { return GameEditorInput::instance().is_open(); };
    b.typing_state = [] { return std::int32_t(GameEditorInput::instance().is_typing()); };
    b.end_typing = [] { GameEditorInput::instance().set_typing(false); };
    return b;
}

EditorBridge& installed() {
    static EditorBridge b = game_editor();
    return b;
}

} // namespace

const EditorBridge& editor_bridge() { return installed(); }

void set_editor_bridge(const EditorBridge& bridge) {
    const EditorBridge d = game_editor();
    installed() = {bridge.open ? bridge.open : d.open, bridge.typing_state ? bridge.typing_state : d.typing_state,
                   bridge.end_typing ? bridge.end_typing : d.end_typing};
}

} // namespace hmts::ui
