// Stand-ins of the creature calls (subsystem 22) whose parts are not built yet.
#include "actor/ac_gyo_kage.h"
#include "game/later_parts.h"
#include "game/later_parts_registry.h"

// The released balloon's show (form 2 of the shown actors): done at once.
int32_t balloon_shown_done(Actor*) {
    LATER_REACHED();
    return 1;
}
LATER_CALL(22, balloon_shown_done);
