/*
 * Turns the reset switch or a held pad combination into a non-zero game_reset_state, then requests
 * a system reset once 3 seconds have passed. Each poll copies the pad status and runs one step
 * against the shared g_watch, which keeps the switch latch, the hold timer and the time of the
 * last trigger. Polls do nothing until reset_watch_start has run.
 */
#include "console/os/compat.h"
#include "console/os/port_globals.h"
#include "console/os/system_calls.h"
#include "static/Qsystem/QFrame/qc_interface.h"
#include "static/compat/compat.h"
#include "static/debug/game_core_links.h"
#include "static/debugmode/debugmode.h"
#include "static/debugmode/pad_compat_state.h"

namespace {

constexpr uint16_t kCompatB = 0x0200, kCompatX = 0x0400, kCompatY = 0x0800, kCompatZ = 0x0010, kCompatStart = 0x1000;
constexpr uint16_t kCombination = kCompatB | kCompatX | kCompatStart;
constexpr int64_t kResetDelay = 121'500'000;      // 3 s
constexpr uint32_t kCombinationHold = 20'250'000; // 0.5 s

ResetWatch g_watch;

bool combination_allowed() { return (boot_flags_word() & (kBootFlagDevConsole | kBootFlagResetAllowed)) != 0; }

} // namespace

ResetWatch& reset_watch() { return g_watch; }

void reset_watch_init(void) {
    game_reset_state = 0;
    g_watch.step = 0;
    g_watch.switch_latch = 0;
    // The timer list and the pad state's initialised mark are dealt with on the first call only;
    // later calls just clear the reset state, the step and the latch.
    if (g_watch.once) return;
    g_watch.once = 1;
    timer_list_init();
    pad_compat_state().initialised = 0;
}

bool reset_combination_pressed(uint16_t buttons) {
    return combination_allowed() && (buttons & kCombination) == kCombination;
}

void reset_watch_step(const PADStatusRecord* status) {
    ResetWatch& w = g_watch;
    const int64_t now = pad_compat_now();
    if (game_reset_state != 0 && now - static_cast<int64_t>(w.time) > kResetDelay) os_request_reset(0);

    if (os_get_reset_switch_state() != 0) {
        // The switch acts on release: the latch remembers the press until a later step finds the
        // switch open.
        w.switch_latch = 1;
    } else if (w.switch_latch) {
        w.switch_latch = 0;
        QC_QUTGamePad_recalibrate(0xF0000000u);
        game_reset_state = 1;
        w.time = static_cast<uint64_t>(now);
    }

    const PADStatusRecord& port1 = status[1];
    const uint16_t held = port1.buttons;
    // Only Y and Z may join B, X and Start: 0x1E00 (with Y) passes, while one more button from
    // outside this set ends the combination.
    const bool combination = combination_allowed() && port1.error == 0 && (held & kCombination) == kCombination &&
                             (held & ~(kCombination | kCompatY | kCompatZ)) == 0;
    if (!combination) {
        w.step = 0;
    } else if (w.step == 0) {
        // The low 32 bits suffice because the unsigned subtraction below stays correct when they
        // wrap during the hold.
        w.started = static_cast<uint32_t>(now);
        w.buttons = held;
        w.step = 1;
    } else if (w.step == 1) {
        if (held != w.buttons) {
            w.step = 0;
        } else if (static_cast<uint32_t>(static_cast<uint32_t>(now) - w.started) > kCombinationHold) {
            // Step 2 lasts until the combination is broken, so one long hold triggers once.
            w.step = 2;
            const bool y = (held & kCompatY) != 0, z = (held & kCompatZ) != 0;
            // Held 0x1610 has Z without Y and gives 4.
            game_reset_state = y && z ? 5 : (z ? 4 : (y ? 3 : 2));
            w.time = static_cast<uint64_t>(now);
        }
    }
}

void reset_watch_start(void) { g_watch.running = 1; }
void reset_watch_set_mode(int32_t mode) { g_watch.mode = static_cast<uint8_t>(mode); }
int32_t reset_watch_kind(void) { return game_reset_state; }

void reset_watch_poll(void) {
    if (!g_watch.running) return;
    PADStatusRecord status[4];
    QC_QUTGamePad_copyAllStatus(status);
    reset_watch_step(status);
}
