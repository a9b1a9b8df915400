// The parts of the matrix stack that take their memory from the game core.
#include "static/gamemath/game_core_services.h"
#include "static/gamemath/matrix.h"

void mtxstk_init(GameState* state) {
    void* slots = two_end_arena_alloc_tail(game_state_heap(state), kMatrixStackDepth * sizeof(Matrix4f));
    mtxstk_init_at(static_cast<Matrix4f*>(slots));
}

// Null once the buffer's tail would run into its head: the frame's lists are never written over.
Q64Mtx* mtxstk_alloc_fixed(GraphContext* graph) {
    auto* out = static_cast<Q64Mtx*>(two_end_arena_take_tail(graph_context_matrix_list(graph), sizeof(Q64Mtx)));
    return out != nullptr ? mtxstk_to_fixed(out) : nullptr;
}
