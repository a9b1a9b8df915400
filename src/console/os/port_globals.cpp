#include "console/os/port_globals.h"

extern "C" {

__attribute__((weak)) int32_t hmts_run_flag = 1;
__attribute__((weak)) int32_t game_reset_state = 0;

}  // extern "C"
