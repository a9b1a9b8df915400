// The program's tables of game data: every module's declarations (assets/data_tables.h) in one
// call, made at start-up before the asset pass reads the game data file.
#pragma once

void game_data_declare_all(void);
