// The town evaluation: each day the 30 town blocks are judged by their trees, weeds, flowers and
// litter into a score and a rank 0-6; a streak of days at rank 6; the shrine's advice.
#pragma once

#include <cstdint>

void town_eval_update(void);
int32_t town_eval_advice(int32_t* rank, int32_t* column, int32_t* row);
int32_t town_eval_rank(void);
int32_t town_eval_score(void);
int32_t town_eval_streak_done(void);
int32_t town_eval_streak_count(void);
void town_eval_reset_streak(void);
// The litter flag kept in the save area.
uint8_t& town_eval_litter_flag(void);
// The rank of a score and the tree step of a tree count.
int32_t town_eval_rank_of(int32_t score);
int32_t town_eval_tree_step(int32_t trees);

struct gfxprint;
void town_eval_debug_print(gfxprint* printer);
