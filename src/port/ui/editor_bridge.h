// What the port's interface asks of the game's text-entry bridge (the game-editor input layer);
// tests install their own answers.
#pragma once

#include <cstdint>

namespace hmts::ui {

struct EditorBridge {
    bool (*open)() = nullptr;
    // 0 when not typing, else the state of the typing session (1 begun to 4 unavailable).
    std::int32_t (*typing_state)() = nullptr;
    void (*end_typing)() = nullptr;
};

const EditorBridge& editor_bridge();
// Null members restore the game-editor input's own.
void set_editor_bridge(const EditorBridge& bridge);

} // namespace hmts::ui
