// Music selection and the music request list; empty until their modules land.
#include "game/later_parts.h"

void bgm_boot(void) {}
void bgm_state_start(void) {}
void bgm_state_end(void) {}
void bgm_main(void) {}
void bgm_reset(void) {}
void bgm_start_kind1(int32_t) {}
void bgm_start_kind3(int32_t, int32_t) {}
