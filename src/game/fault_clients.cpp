// The crash report's clients that the boot registers. They run on the report's thread.
#include "game/boot.h"
#include "game/svc_engine.h"
#include "console/os/system_calls.h"

namespace {

constexpr uint32_t kFaultPadA = 0x100;
constexpr uint32_t kFaultPadB = 0x200;
constexpr uint32_t kFaultPadUp = 0x08;
constexpr uint32_t kFaultPadDown = 0x04;

// Lines per step of a held direction: 1 for the first 3 repeats, 2 to the 5th, 4 to the 7th.
int32_t scroll_step(int32_t repeats) {
    // Both callers increment before the call, so the count starts at 1. From the 8th repeat on the
    // step is 8: ten repeats move 3 + 4 + 8 + 24 = 39 lines.
    if (repeats <= 3) return 1;
    if (repeats <= 5) return 2;
    if (repeats <= 7) return 4;
    return 8;
}

} // namespace

// Returns only when kBootDevDiscOverlay is set. Otherwise it prints that this is a loan version
// and shows no code, then stays in its loop, so nothing after it on this thread runs.
void fault_loan_version(const char*, uint32_t) {
    os_app_nmi_buffer[15] |= kBootRan;
    if (os_app_nmi_buffer[15] & kBootDevDiscOverlay) {
        engine_services().QW_SetLowResScreen(0);
        engine_services().QW_SetFieldScreen(0);
        return;
    }
    OSReport("貸し出しバージョンなのでコードは出しません\n");
    OSReport("B+X+STARTでリスタートします\n");
    bool reset_was_pressed = false;
    for (;;) {
        uint32_t pressed = 0, held = 0;
        engine_services().debug_read_exception_pad(&pressed, &held);
        os_request_reset(0);
        const bool reset_pressed = os_get_reset_switch_state() != 0;
        // Acts on the release of the switch, found by comparing this pass with the last one. The
        // flag starts false, so a switch that is up on the first pass does not count as a release.
        if (reset_was_pressed && !reset_pressed) os_request_reset(0);
        reset_was_pressed = reset_pressed;
    }
}

void fault_reveal_wait(const char* user, uint32_t mask) {
    // Only the prompt depends on the debug display flag. The wait below happens either way.
    if (os_app_nmi_buffer[15] & kBootDebugDisplay) engine_console_printf("PUSH %s\n", user);
    const uint32_t want_pressed = mask & 0xFFFF;
    // The mask's low half holds the buttons to press, its high half those already held. A button
    // just pressed also counts as held, so 0x02000100 wants pressed 0x100 and held 0x300. The
    // halves must share no bit, or the sum would carry.
    const uint32_t want_held = (mask >> 16) + want_pressed;
    for (;;) {
        uint32_t pressed = 0, held = 0;
        // Without an exception report there is no pad to wait for.
        if (engine_services().debug_read_exception_pad(&pressed, &held) < 0) return;
        // Both sets must match exactly: an extra button held down keeps the wait going.
        if (pressed == want_pressed && held == want_held) return;
    }
}

void fault_great(const char*, uint32_t) {
    engine_console_printf("\nOK! YOU ARE GREAT!\n");
    engine_services().debug_wait_ms(2000);
}

void fault_scroll_help(const char*, uint32_t) {
    engine_console_printf("\n+ KEY to SCROLL UP/DOWN\nB BUTTON : TOP OF CONSOLE\nA BUTTON : BOTTOM OF CONSOLE\n");
}

// With a configured pad the user scrolls until a pad read fails, the only way out of this
// function. Without one the console scrolls by itself without end.
void fault_console_scroller(const char*, uint32_t) {
    EngineServices& e = engine_services();
    if (e.QC_QUTException_padConfigured()) {
        os_enable_interrupts();
        int32_t repeats = 0;
        for (;;) {
            uint32_t pressed = 0, held = 0;
            if (engine_services().debug_read_exception_pad(&pressed, &held) < 0) return;
            bool changed = true;
            // One action per pass: A goes before B, then up, then down. Pages turn on a new press,
            // lines move while a direction is held.
            if (pressed & kFaultPadA) {
                e.QC_QUTConsole_scrollDownPage();
            } else if (pressed & kFaultPadB) {
                e.QC_QUTConsole_scrollUpPage();
            } else if (held & kFaultPadUp) {
                e.QC_QUTConsole_scroll(-scroll_step(++repeats));
            } else if (held & kFaultPadDown) {
                e.QC_QUTConsole_scroll(scroll_step(++repeats));
            } else {
                // The only place where the count restarts. Going straight from up to down, or
                // pressing A or B in between, keeps the speed already reached.
                repeats = 0;
                changed = false;
            }
            if (changed) e.QC_drawConsoles(1);
            engine_services().debug_wait_ms(30);
            if (os_get_reset_switch_state() != 0) os_request_reset(0);
        }
    }
    // Goes back a page, pauses two seconds, then moves one line every 20 ms or so until the offset
    // reaches 0. An offset of 100 lines thus takes at least two seconds.
    for (;;) {
        e.QC_QUTConsole_scrollUpPage();
        e.QC_drawConsoles(0);
        engine_services().debug_wait_ms(2000);
        while (e.QC_QUTConsole_lineOffset() > 0) {
            e.QC_QUTConsole_scroll(1);
            e.QC_drawConsoles(0);
            engine_services().debug_wait_ms(20);
        }
        engine_services().debug_wait_ms(3000);
    }
}

void fault_empty(const char*, uint32_t) {}
