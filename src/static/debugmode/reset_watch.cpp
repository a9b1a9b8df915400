#include "console/os/port_globals.h"
#include "static/compat/compat.h"
#include "static/debugmode/debugmode.h"
#include "static/debugmode/pad_compat_state.h"

namespace {

ResetWatch g_watch;

} // namespace

ResetWatch& reset_watch() { return g_watch; }

void reset_watch_init(void) {
    game_reset_state = 0;
    g_watch.step = 0;
    g_watch.switch_latch = 0;
    if (g_watch.once) return;
    g_watch.once = 1;
    timer_list_init();
    pad_compat_state().initialised = 0;
}
