/*
 * Switches the debug display on and off from a button sequence entered on the second pad, and
 * mirrors the result in zazivuve_flag. zazivuve_init seeds the entry state and installs a pad
 * callback; each callback feeds the held buttons to the sequence, decides whether kBootFlagDebug
 * is set, and lets zazivuve_update derive the level from the boot flags. The boot flags are thus
 * the shared state between the sequence and the display.
 */
#include "static/debugmode/debugmode.h"

#include "console/dvd/dvd.h"
#include "console/os/system_calls.h"
#include "static/Qsystem/QFrame/qc_interface.h"
#include "static/debug/game_core_links.h"

int32_t zazivuve_flag = 0;

namespace {

ZuruEntry g_entry;

// The game pad word's bits (the pad manager's converted layout).
constexpr uint16_t kA = 0x8000, kB = 0x4000, kZ = 0x2000, kStart = 0x1000, kUp = 0x0800, kDown = 0x0400, kLeft = 0x0200,
                   kRight = 0x0100, kL = 0x0020, kR = 0x0010;
constexpr uint8_t kComplete = 11, kSideStep = 12;

// The input each step expects; step 5 also accepts Right, which leads to the side step.
constexpr uint16_t kSequence[kComplete] = {kZ, kUp, kUp, kDown, kDown, kLeft, kRight, kB, kA, kL | kR, kStart};

// Steps whose acceptance sets the latch (the player lets go of everything before the next).
bool latches(uint8_t accepted) { return accepted == 4 || accepted == 10; }

} // namespace

ZuruEntry& zazivuve_entry() { return g_entry; }

void bootflags_check_disc_version(void) {
    const DVDDiscId* disc = dvd_get_disc_id();
    // The flag is only set here, so a lower version or a missing disc id leaves it as it was.
    if (disc != nullptr && disc->game_version >= 0x90) boot_flags_set(kBootFlagSecondLevel);
}

int32_t zazivuve_update(void) {
    const uint32_t flags = boot_flags_word();
    const int32_t level = !(flags & kBootFlagDebug) ? 0 : ((flags & kBootFlagSecondLevel) ? 2 : 1);
    // Reporting and the overlay change happen only when the level moves, not on every frame.
    if (level == zazivuve_flag) return zazivuve_flag;
    OSReport("zazivuve_flag が %d から %d に変更されました\n", zazivuve_flag, level);
    zazivuve_flag = level;
    QC_overlayPrinter_setVisible(QC_overlayPrinter(), level != 0 ? 1 : 0);
    return level;
}

namespace {

void pad_callback(void* pad_manager) { zazivuve_frame_hook(pad_manager); }

} // namespace

void zazivuve_init(void) {
    zazivuve_flag = 0;
    zazivuve_entry_reset(&g_entry);
    // The toggle starts from the current debug flag; starting from 0 would make the first frame
    // hook clear a flag set at boot.
    g_entry.toggle = (boot_flags_word() & kBootFlagDebug) ? 1 : 0;
    GameCoreLinks& links = game_core_links();
    if (links.pad_callback != nullptr) *links.pad_callback = {&pad_callback, links.pad_manager};
    zazivuve_update();
}

void zazivuve_cleanup(void) {
    zazivuve_flag = 0;
    GameCoreLinks& links = game_core_links();
    // The callback is removed only while it is still the one installed by zazivuve_init, so
    // another owner's callback survives.
    if (links.pad_callback != nullptr && links.pad_callback->proc == &pad_callback &&
        links.pad_callback->argument == links.pad_manager)
        *links.pad_callback = {nullptr, nullptr};
}

int32_t zazivuve_frame_hook(void* pad_manager) {
    const GameCoreLinks& links = game_core_links();
    const uint16_t held = links.port2_buttons != nullptr ? links.port2_buttons(pad_manager) : 0;
    zazivuve_entry_step(&g_entry, held);
    const uint32_t flags = boot_flags_word();
    bool on;
    // Order of precedence: the forced flag, then a pad connected at port index 1, then the toggle
    // from the sequence.
    if (flags & kBootFlagDebugForced) {
        on = true;
    } else if ((flags & kBootFlagPort2Debug) && links.pad_connected != nullptr && links.pad_connected(1)) {
        on = true;
    } else {
        on = g_entry.toggle != 0;
    }
    if (on) {
        boot_flags_set(kBootFlagDebug);
    } else {
        boot_flags_clear(kBootFlagDebug);
    }
    if ((flags & kBootFlagDebugForced) && g_entry.step != 0 && g_entry.toggle == 0)
        debug_print_at(60, 90, 1, "ZURU %d/%d", g_entry.step, g_entry.latch);
    // Runs last because it reads the boot flags again, after the set or clear above.
    return zazivuve_update();
}

uint8_t zazivuve_entry_step(ZuruEntry* e, uint16_t held) {
    // Only buttons that went down since the last call count, so earlier ones may stay held between
    // unlatched steps.
    const uint16_t pressed = static_cast<uint16_t>(held & ~e->last_held);
    e->last_held = held;
    if (held == 0) e->latch = 0;
    if (pressed == 0) return e->toggle;
    // While latched every new press is judged as at the first step.
    const uint8_t at = e->latch ? 0 : e->step;
    // A press that matches nothing below leaves 0 and restarts the sequence, even if that press is
    // itself the first input.
    uint8_t next = 0;
    if (at == kSideStep) {
        // Right then Left ends at step 7, the same place as Left then Right.
        next = pressed == kLeft ? 7 : 0;
    } else if (at == 5 && pressed == kRight) {
        next = kSideStep;
    } else if (at < kComplete && pressed == kSequence[at]) {
        // The comparison is exact, so the L and R step needs both to go down in the same call.
        next = static_cast<uint8_t>(at + 1);
    }
    e->step = next;
    if (next != 0 && next != kSideStep && latches(next)) e->latch = 1;
    if (e->step == kComplete) {
        // Completing the sequence flips the toggle, so entering it again turns the display off.
        e->toggle ^= 1;
        e->step = 0;
        e->latch = 0;
    }
    return e->toggle;
}

void zazivuve_entry_reset(ZuruEntry* e) {
    e->step = 0;
    e->latch = 0;
    e->last_held = 0;
    e->toggle = 0;
}
