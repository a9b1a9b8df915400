/*
 * Animates a turn from a countdown timer and reorders the page list midway, when the offset is
 * near its peak. A window gets its step count from menu_frame_steps and hands it to
 * menu_turn_step, which owns both the timer and the order change.
 */
#include "game/menu_page_turn.h"

#include <algorithm>
#include <cmath>

#include "game/game.h"
#include "game/graph.h"

// Half a sine wave: t = 10 gives about 70.7, t = 20 the peak of 100, and t = 40 about 0 again.
float menu_turn_offset(float t) { return 100.0f * std::sin(t * static_cast<float>(M_PI) / 40.0f); }

float menu_turn_step(int16_t* timer, uint8_t* order, int32_t count, uint8_t next, int32_t steps) {
    const int16_t before = *timer;
    *timer = static_cast<int16_t>(std::max(0, before - steps));
    // Testing the value before and after the step makes the reorder happen once per turn, even
    // when a step jumps over 20, as from 22 to 19.
    if (before > 20 && *timer <= 20) {
        int32_t k = 0;
        while (k < count && order[k] != next) k++;
        // When next isn't in the order, the last entry gives up its place. The array needs room
        // for at least one entry, since order[0] is written in any case.
        if (k == count) k = count - 1;
        // Shifting from the back keeps entries from being overwritten early: with next = 3, the
        // order 1 2 3 4 becomes 3 1 2 4.
        for (; k > 0; k--) order[k] = order[k - 1];
        order[0] = next;
    }
    return *timer == 0 ? 0.0f : menu_turn_offset(*timer);
}

int32_t menu_frame_steps(float* accumulator) {
    if (game_current_state != nullptr && game_current_state->graph != nullptr)
        return graph_frame_steps(game_current_state, accumulator);
    // The accumulator is left untouched on this path.
    return 1;
}

float menu_frame_factor(void) {
    return game_current_state != nullptr && game_current_state->graph != nullptr
               ? static_cast<float>(game_current_state->graph->frame_factor)
               : 1.0f;
}
