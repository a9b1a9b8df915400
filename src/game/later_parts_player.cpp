#include "game/later_parts.h"

PlayerLaterHooks later_player_hooks{};

void demo_end_for(Actor* actor) {
    if (later_player_hooks.demo_end_for) later_player_hooks.demo_end_for(actor);
}
uint16_t demo_board_get(int32_t row, int32_t column) {
    return later_player_hooks.demo_board_get ? later_player_hooks.demo_board_get(row, column) : 0;
}
