// The debug game states whose modules are not built yet; each follows its fixed successor.
#include "game/common_block.h"
#include "game/game.h"
#include "game/graph.h"

namespace {

void no_cleanup(GameState*) {}

} // namespace

void map_select_init(GameState* state) {
    state->cleanup = no_cleanup;
    game_goto_play(state);
}
void map_select_cleanup(GameState*) {}
