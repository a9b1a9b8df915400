// What the matrix stack asks of the game core: the state heap and the list that per-frame
// matrices are taken from (the opaque list).
#include "static/gamemath/game_core_services.h"

#include "game/game.h"
#include "game/graph.h"

TwoEndArena* game_state_heap(GameState* state) { return &state->heap; }
TwoEndArena* graph_context_matrix_list(GraphContext* graph) { return graph_list(graph, kListOpaque); }
