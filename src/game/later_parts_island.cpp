// Stand-in of the call the boat trip's world switch makes into the town and world module
// (subsystem 14) that is not built yet: it counts its call and leaves everything as it is.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"

// The built field's blocks with the town-side data: the island blocks stay as built.
void field_rebuild_for_town(void) { LATER_REACHED(); }
LATER_CALL(14, field_rebuild_for_town);
