// Stand-ins of the calls the field and the scenes make into parts not built yet: each counts its
// call and gives its least form.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"

// The other town's record that the arrival host points to (subsystem 19): none.
uint8_t* scene49_guest_bit(void) {
    LATER_REACHED();
    return nullptr;
}
LATER_CALL(19, scene49_guest_bit);
