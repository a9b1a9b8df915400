/*
 * Fetches the engine's four pad records in one call and converts each, field by field, into the
 * type the overlay's window reads.
 */
#include "port/main/overlay_pads.h"

#include "console/pad/pad_types.h"
#include "static/Qsystem/QFrame/qc_interface.h"

namespace hmts {

namespace {

// The two records name the same things differently: cstick becomes substick and error becomes err.
PadStatus pad_status(const PADStatusRecord& record) {
    PadStatus out;
    out.buttons = record.buttons;
    out.stick_x = record.stick_x;
    out.stick_y = record.stick_y;
    out.substick_x = record.cstick_x;
    out.substick_y = record.cstick_y;
    out.trigger_l = record.trigger_l;
    out.trigger_r = record.trigger_r;
    out.analog_a = record.analog_a;
    out.analog_b = record.analog_b;
    out.err = record.error;
    return out;
}

} // namespace

void copy_game_pad_status(PadStatus (&out)[4]) {
    PADStatusRecord records[4] = {};
    QC_QUTGamePad_copyAllStatus(records);
    for (int i = 0; i < 4; ++i) out[i] = pad_status(records[i]);
}

} // namespace hmts
