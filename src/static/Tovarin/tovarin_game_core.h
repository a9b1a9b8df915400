// What the 8-bit game state needs of the game core: its state record (kept opaque here), the
// return to play, and the engine frame. The game core installs the table at start-up.
#pragma once

struct GameState;

struct TovarinGameCore {
    void (*set_main)(GameState* state, void (*main)(GameState* state));
    // Keeps this frame's display lists from being submitted.
    void (*set_skip_draw)(GameState* state);
    // Back to play: the state ends with the play state as successor (tovarin_state_return).
    void (*state_return)(GameState* state);
    // The engine frame around the emulator's frame (QW_BeginFrame, QW_EndFrame).
    void (*begin_frame)(void);
    void (*end_frame)(void);
};

// Null leaves the state without a game core: its procedures then do nothing.
void tovarin_set_game_core(const TovarinGameCore* core);
