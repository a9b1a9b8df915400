// Stand-ins of the town's, the control actors' and the special characters' calls that the town
// events make (each forwards to its hook in later_event_hooks when a test sets one, else gives its
// least answer).
#include "game/later_parts.h"
#include "game/later_parts_registry.h"

EventNeighbourHooks later_event_hooks{};

namespace {
EventNeighbourHooks& event_hooks() { return later_event_hooks; }
} // namespace

// The town's two exception states, which the control actors (subsystem 20) enter: never in one.
int32_t town_in_exception_state(void) {
    if (event_hooks().town_in_exception_state) return event_hooks().town_in_exception_state();
    LATER_REACHED();
    return 0;
}
LATER_CALL(20, town_in_exception_state);

// The travelling visitor's data record (subsystem 19): nothing to clear.
void visitor_data_clear(void) {
    if (event_hooks().visitor_data_clear) {
        event_hooks().visitor_data_clear();
        return;
    }
    LATER_REACHED();
}
LATER_CALL(19, visitor_data_clear);

// The play state's scene-entry flag that the arrival hosts leave (subsystem 19): set.
int32_t play_scene_entry_flag(void) {
    if (event_hooks().play_scene_entry_flag) return event_hooks().play_scene_entry_flag();
    LATER_REACHED();
    return 1;
}
LATER_CALL(19, play_scene_entry_flag);
