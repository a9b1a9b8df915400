// The game states whose modules are not built yet. Each keeps the normal flow of states: the
// initial state waits for the sound start-up, the title goes to play, play runs until the
// program stops, pre-reset goes back to the initial state; the debug states follow their
// fixed successors.
#include "game/common_block.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/svc_audio.h"

namespace {

void close_frame(GameState* state) {
    game_frame_close_debug(state, state->graph);
    game_frame_close(state->graph);
}

void initial_main(GameState* state) {
    Vx_StartStep();
    close_frame(state);
    if (Vx_StartupDone() == 1) game_end_state(state, trademark_init, kTitleStateSize);
}

void title_main(GameState* state) {
    close_frame(state);
    graph_reset_check_armed = 1;
    game_goto_play(state);
}

void pre_reset_main(GameState* state) {
    state->own_reset = 1;
    close_frame(state);
    graph_reset_phase = 0;
    game_end_state(state, initial_state_init, kInitialStateSize);
}

void no_cleanup(GameState*) {}

} // namespace

void initial_state_init(GameState* state) {
    state->main = initial_main;
    state->cleanup = initial_state_cleanup;
}
void initial_state_cleanup(GameState*) {}

void trademark_init(GameState* state) {
    common_block_clear();
    state->main = title_main;
    state->cleanup = trademark_cleanup;
}
void trademark_cleanup(GameState*) {}

void pre_reset_init(GameState* state) {
    state->main = pre_reset_main;
    state->cleanup = pre_reset_cleanup;
}
void pre_reset_cleanup(GameState*) {}

void map_select_init(GameState* state) {
    state->cleanup = no_cleanup;
    game_goto_play(state);
}
void map_select_cleanup(GameState*) {}

void player_select_init(GameState* state) {
    state->cleanup = no_cleanup;
    game_end_state(state, map_select_init, kMapSelectSize);
}
void player_select_cleanup(GameState*) {}

void two_option_menu_init(GameState* state) {
    state->cleanup = no_cleanup;
    game_end_state(state, trademark_init, kTitleStateSize);
}
void two_option_menu_cleanup(GameState*) {}
