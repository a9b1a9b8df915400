/*
 * Presents the engine's pad records in the older layout, with its own button bits and error codes.
 * Queries and reads take the engine's stored status, and the start calls post their completion
 * message at once, so a caller that waits on the queue does not wait for hardware. Each
 * pad_compat_read also steps the reset watch. The state, including the port count and clock, is a
 * single static record shared with the rest of debugmode.
 */
#include <cstring>

#include "console/os/compat.h"
#include "console/os/message_queue.h"
#include "console/os/port_globals.h"
#include "console/os/system_calls.h"
#include "console/pad/pad_types.h"
#include "static/Qsystem/QFrame/qc_interface.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "static/debug/game_core_links.h"
#include "static/debugmode/debugmode.h"
#include "static/debugmode/pad_compat_state.h"

namespace {

constexpr int8_t kNoController = -1, kNotReady = -2;

// Both error codes count as an absent pad; other errors are treated as connected.
bool disconnected(int8_t error) { return error == kNoController || error == kNotReady; }

} // namespace

PadCompatState& pad_compat_state() {
    static PadCompatState state;
    return state;
}

// The replaceable clock lets tests control time; without one, the OS count is used.
int64_t pad_compat_now() {
    const PadCompatState& s = pad_compat_state();
    return s.clock != nullptr ? s.clock() : os_compat_get_count();
}

void debugmode_set_clock(int64_t (*clock)()) { pad_compat_state().clock = clock; }
uint32_t pad_compat_query_count(void) { return pad_compat_state().queries; }

void debugmode_reset_for_testing(void) {
    // The clock is carried over the reset, so a test that installed one keeps it.
    int64_t (*clock)() = pad_compat_state().clock;
    pad_compat_state() = PadCompatState{};
    pad_compat_state().clock = clock;
    reset_watch() = ResetWatch{};
    zazivuve_entry() = ZuruEntry{};
    zazivuve_flag = 0;
    game_reset_state = 0;
}

uint16_t pad_compat_buttons(uint16_t b, int8_t cx, int8_t cy, uint8_t trigger_l, uint8_t trigger_r) {
    struct Bit {
        uint16_t from, to;
    };
    // Each pair maps an engine bit to its older bit; the triggers and the C stick are handled
    // below because they combine or derive values. For example, 0x0100 with the C stick at x = 40
    // gives 0x8000 | 0x0001 = 0x8001.
    static constexpr Bit kTable[] = {{0x0001, 0x0200}, {0x0002, 0x0100}, {0x0004, 0x0400}, {0x0008, 0x0800},
                                     {0x0010, 0x2000}, {0x0100, 0x8000}, {0x0200, 0x4000}, {0x0400, 0x0040},
                                     {0x0800, 0x0080}, {0x1000, 0x1000}};
    uint16_t out = 0;
    for (const Bit& bit : kTable)
        if (b & bit.from) out |= bit.to;
    // A trigger counts as pressed by its digital bit or by any nonzero analog value.
    if ((b & 0x0020) || trigger_r != 0) out |= 0x0010;
    if ((b & 0x0040) || trigger_l != 0) out |= 0x0020;
    // The C stick becomes four direction bits beyond a dead zone: 28 sets none, 29 does, and a
    // diagonal sets two.
    if (cx >= 29) out |= 0x0001;
    if (cx <= -29) out |= 0x0002;
    if (cy >= 29) out |= 0x0008;
    if (cy <= -29) out |= 0x0004;
    return out;
}

int32_t pad_compat_init(OSMessageQueueObject*, uint8_t* pattern, PadCompatStatus* status) {
    PadCompatState& s = pad_compat_state();
    // Only the first call queries the pads; later calls return 0 and leave pattern and status
    // unwritten.
    if (s.initialised) return 0;
    s.initialised = 1;
    s.port_count = 4;
    pad_compat_query_status(pattern, status);
    return 0;
}

// Counts above 4 become 4, which keeps the port loops within the four-entry status arrays.
void pad_compat_set_port_count(uint8_t n) { pad_compat_state().port_count = n < 5 ? n : 4; }
uint8_t pad_compat_port_count(void) { return pad_compat_state().port_count; }

int32_t pad_compat_query_status(uint8_t* pattern, PadCompatStatus* status) {
    PadCompatState& s = pad_compat_state();
    ++s.queries;
    uint8_t bits = 0;
    for (uint8_t port = 0; port < s.port_count; ++port) {
        PADStatusRecord record;
        QC_QUTGamePad_copyStatus(&record, port);
        if (disconnected(record.error)) {
            // An absent port gets only its error set; type and status keep what the caller had
            // there. The array needs one entry for each counted port.
            status[port].error = 8;
        } else {
            status[port] = {0x0005, 1, 0};
            bits |= static_cast<uint8_t>(1u << port);
        }
    }
    // Bit n stands for port n, so pads on ports 0 and 2 give 0x05.
    if (pattern != nullptr) *pattern = bits;
    return s.port_count;
}

int32_t pad_compat_get_query(PadCompatStatus* status) {
    uint8_t discarded = 0;
    pad_compat_query_status(&discarded, status);
    return 0;
}

int32_t pad_compat_start_query(OSMessageQueueObject* queue) {
    os_send_message(queue, nullptr, OS_MESSAGE_NOBLOCK);
    return 0;
}

int32_t pad_compat_start_read(OSMessageQueueObject* queue) {
    // The read comes before the message, so whoever wakes on the queue finds its result in place.
    QW_ReadPadsThrottled();
    os_send_message(queue, nullptr, OS_MESSAGE_NOBLOCK);
    return 0;
}

void pad_compat_read(PadCompatRecord* records) {
    PADStatusRecord status[4];
    QC_QUTGamePad_copyAllStatus(status);
    // The watch sees the raw status of all four ports, whatever the port count, and before the
    // combination is hidden from the records below.
    reset_watch_step(status);

    for (uint8_t port = 0; port < pad_compat_state().port_count; ++port) {
        const PADStatusRecord& in = status[port];
        PadCompatRecord& out = records[port];
        if (disconnected(in.error)) {
            out.error = 8;
            continue;
        }
        // While the reset combination is held, the port reports a neutral pad with no error, so
        // the game does not act on those buttons.
        if (reset_combination_pressed(in.buttons)) {
            std::memset(&out, 0, sizeof out);
            continue;
        }
        out.error = 0;
        out.buttons = pad_compat_buttons(in.buttons, in.cstick_x, in.cstick_y, in.trigger_l, in.trigger_r);
        out.stick_x = in.stick_x;
        out.stick_y = in.stick_y;
        out.cstick_x = in.cstick_x;
        out.cstick_y = in.cstick_y;
        out.trigger_r = in.trigger_r;
        out.trigger_l = in.trigger_l;
    }
}

void pad_compat_read_packed(uint8_t (*out)[6]) {
    // Cleared first because pad_compat_read leaves ports beyond the count untouched and writes
    // only the error of absent ones.
    PadCompatRecord records[4] = {};
    pad_compat_read(records);
    // The first six of the record's ten bytes are the buttons, main stick, error and unused byte;
    // the C stick and triggers are dropped.
    for (int port = 0; port < 4; ++port) std::memcpy(out[port], &records[port], 6);
}
