// Start data: the ways of starting play (a new town, a new player, a returning player, a return
// without set-up) prepare the common block and the current player; then the world catch-up runs
// every module's day steps in a fixed order.
#pragma once

#include <cstdint>

struct PlayState;

inline constexpr int32_t kStartKindNewTown = 15, kStartKindNewPlayer = 16, kStartKindContinue = 7;

int32_t start_data_start(PlayState* play, int32_t player, int32_t index);
int32_t start_data_begin(PlayState* play, int32_t player, int32_t index, int32_t flag);
int32_t start_data_select_player(PlayState* play, int32_t player, int32_t flag);
int32_t start_data_new_player(PlayState* play, int32_t player, int32_t flag);
int32_t start_data_continue(PlayState* play, int32_t player, int32_t flag);
int32_t start_data_resume(PlayState* play, int32_t player, int32_t flag);
void start_data_catch_up(PlayState* play, int32_t argument, int32_t flag);
void start_data_house_texts(void);
