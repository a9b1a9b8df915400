// Stand-ins of the calls the field and the scenes make into parts not built yet: each counts its
// call and gives its least form.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/svc_furniture.h"

// The other town's record that the arrival host points to (subsystem 19): none.
uint8_t* scene49_guest_bit(void) {
    LATER_REACHED();
    return nullptr;
}
LATER_CALL(19, scene49_guest_bit);

// The reload calls of the managers and controllers that publish a service table (subsystem 18 and
// on): only the furniture's table is there.
void scene_managers_reload(void) {
    LATER_REACHED();
    furniture_reload_banks();
}
LATER_CALL(18, scene_managers_reload);
