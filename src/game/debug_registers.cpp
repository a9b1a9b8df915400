/*
 * Turns the second pad's input into edits of a shared block of registers, then acts on the command
 * number found in one of them. For each frame debug_register_editor first offers the input to the
 * engine console, which swallows it while shown; otherwise it handles group chords, register
 * edits, the command step and the display toggles, in that order. Group 21 doubles as the command
 * interface: register 80 holds the command and 81 to 95 its parameters. A change of command loads
 * fresh parameters once, and the command then runs on every step, so edited parameters take effect
 * at once.
 */
#include "game/debug_registers.h"

#include "game/boot.h"
#include "game/game_arena.h"
#include "game/graph.h"
#include "game/svc_engine.h"
#include "game/svc_os.h"
#include "console/dvd/dvd.h"
#include "console/os/system_calls.h"

#include <cstring>

namespace {

DebugRegisterBlock g_block;

// Editor and command-register state that is not part of the block.
int16_t g_last_command = 0;
// Stick travel not yet turned into whole scroll steps, kept between frames so that slow movement
// still adds up.
int32_t g_console_scroll_carry_y = 0;
int32_t g_console_scroll_carry_x = 0;

constexpr int16_t kCmdParamFirst = 81;
constexpr int16_t kCmdParamLast = 95;

// Group 21 is HREG in debug_groups, so commands and parameters are edited like any other register.
int16_t& cmd_reg(int index) { return debug_reg(21, index); }

// The saved word that a packing command keeps its fourteen switches in, or null.
int16_t* packed_word(int16_t command) {
    // Commands 10 and 146 both map to register 46 and so edit the same switches.
    switch (command) {
    case 10: return &cmd_reg(46);
    case 116: return &cmd_reg(16);
    case 117: return &cmd_reg(17);
    default:
        if (command >= 139 && command <= 147) return &cmd_reg(39 + (command - 139));
        return nullptr;
    }
}

// Any non-zero parameter counts as on: with just 81 and 84 set, the word becomes 1 + 8 = 9. Bits
// 14 and 15 come out clear, whatever the word held before.
void pack_switches(int16_t* word) {
    uint16_t bits = 0;
    for (int i = 0; i < 14; ++i)
        if (cmd_reg(kCmdParamFirst + i) != 0) bits = static_cast<uint16_t>(bits | (1u << i));
    *word = static_cast<int16_t>(bits);
}

// The inverse of pack_switches. It must run before the first pack after a command change, or the
// cleared parameters would overwrite the saved switches with zeros.
void unpack_switches(const int16_t* word) {
    for (int i = 0; i < 14; ++i) cmd_reg(kCmdParamFirst + i) = static_cast<int16_t>((*word >> i) & 1);
}

void set_params(int16_t a, int16_t b, int16_t c, int16_t d) {
    cmd_reg(82) = a;
    cmd_reg(83) = b;
    cmd_reg(84) = c;
    cmd_reg(85) = d;
}

// Parameters are wiped first so that nothing left by the previous command is taken as input.
// Commands with saved switches or defaults then fill in theirs.
void enter_command(int16_t command) {
    for (int i = kCmdParamFirst; i <= kCmdParamLast; ++i) cmd_reg(i) = 0;
    if (int16_t* word = packed_word(command)) unpack_switches(word);
    switch (command) {
    case 1: cmd_reg(95) = -1; break;
    case 6: cmd_reg(81) = cmd_reg(82) = 1; break;
    case 41: set_params(31, 22, 289, 218); break;
    case 42: set_params(30, 6, 580, 464); break;
    default: break;
    }
}

int16_t clamp16(int16_t v, int16_t lo, int16_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Runs on every step while the command stays selected, so cases that should act once need their
// own trigger, while the others simply repeat.
void run_command(int16_t command) {
    if (int16_t* word = packed_word(command)) {
        pack_switches(word);
        return;
    }
    switch (command) {
    case 1:
        for (int i = 82; i <= 93; ++i) cmd_reg(i) = 0;
        break;
    case 2:
        // A negative register 81 is the request. Setting it back to 0 makes the read happen once,
        // and the result stays in 82.
        if (cmd_reg(81) < 0) {
            cmd_reg(82) = static_cast<int16_t>(OSGetResetCode());
            cmd_reg(81) = 0;
        }
        break;
    case 3:
        if (cmd_reg(82) == 1 && cmd_reg(81) < 0) {
            OSReport("*** RootHeapDump ***\n");
            const uint32_t free_bytes = engine_services().QC_QKRHeap_dumpRoot();
            OSReport("RootHeapFree=%08x\n", free_bytes);
            cmd_reg(81) = 0;
        }
        break;
    case 4:
        // Entering the command leaves 82 at 0, which matches no case, so nothing changes until a
        // value from 1 to 4 is chosen.
        switch (cmd_reg(82)) {
        case 1: engine_services().QW_SetLowResScreen(0); break;
        case 2: engine_services().QW_SetLowResScreen(1); break;
        case 3: engine_services().QW_SetFieldScreen(0); break;
        case 4: engine_services().QW_SetFieldScreen(1); break;
        default: break;
        }
        break;
    case 15:
        if (cmd_reg(81) == 1) cmd_reg(47) = static_cast<int16_t>(cmd_reg(47) | 0x08);
        if (cmd_reg(81) == 2) cmd_reg(47) = static_cast<int16_t>(cmd_reg(47) & ~0x08);
        break;
    // The parameters are cleared on entry, so merely selecting this command sets the engine value
    // to 0 until 82 is edited.
    case 20: debug_engine_value = cmd_reg(82); break;
    case 25:
        // While 81 is 1 the full-screen limits are written back on every step, so 82 to 85 can be
        // edited only with another value there.
        if (cmd_reg(81) == 1) set_params(0, 240, 0, 320);
        cmd_reg(82) = clamp16(cmd_reg(82), 0, static_cast<int16_t>(screen_height));
        cmd_reg(83) = clamp16(cmd_reg(83), 0, static_cast<int16_t>(screen_height));
        cmd_reg(84) = clamp16(cmd_reg(84), 0, static_cast<int16_t>(screen_width));
        cmd_reg(85) = clamp16(cmd_reg(85), 0, static_cast<int16_t>(screen_width));
        break;
    case 39:
        // Two parameters share one word, high byte first: 82 = 2 and 83 = 5 give 517. The mask
        // keeps a negative low part from borrowing from the high byte.
        if (cmd_reg(81) == 1) cmd_reg(48) = static_cast<int16_t>(cmd_reg(82) * 256 + (cmd_reg(83) & 0xFF));
        if (cmd_reg(81) == 2) cmd_reg(48) = 0;
        if (cmd_reg(81) == 3) cmd_reg(49) = static_cast<int16_t>(cmd_reg(83) * 256 + (cmd_reg(84) & 0xFF));
        break;
    default: break;
    }
}

void apply_overlay_switches() {
    const int16_t switches = debug_reg(1, 21);
    // Zero leaves the engine displays as they are. To show them again the register needs a
    // non-zero value without bits 0x02 and 0x04, such as 1.
    if (switches == 0) return;
    engine_services().QC_overlayPrinter_setVisible((switches & 0x02) ? 0 : 1);
    engine_services().QC_processBars_showTime((switches & 0x04) ? 0 : 1);
    engine_services().QC_processBars_showHeap((switches & 0x04) ? 0 : 1);
}

// The engine console's control; true while the console is shown (the editor then does nothing else).
bool console_control(uint16_t held, uint16_t pressed, int8_t stick_x, int8_t stick_y) {
    EngineServices& e = engine_services();
    // Z must be pressed alone; with another button held it can be part of a chord and leaves the
    // console as it is.
    if (pressed == kButtonZ && (held & ~kButtonZ) == 0) e.QC_QUTConsole_setVisible(e.QC_QUTConsole_isVisible() ? 0 : 1);
    if (!e.QC_QUTConsole_isVisible()) return false;
    if (held & kButtonL) {
        g_console_scroll_carry_y += stick_y;
        g_console_scroll_carry_x += stick_x;
        // Every 60 units of travel make one step and the remainder is carried: two frames at 45
        // give 90, one line and 30 left over. Division rounds towards zero, so -90 gives -1 and
        // -30.
        const int32_t lines = g_console_scroll_carry_y / 60, columns = g_console_scroll_carry_x / 60;
        g_console_scroll_carry_y -= lines * 60;
        g_console_scroll_carry_x -= columns * 60;
        if (lines != 0) e.QC_QUTConsole_scroll(lines);
        engine_print_at(30, 440, "SCROLL：%3d %3d Output=%1x", e.QC_QUTConsole_lineOffset(), columns, 0u);
    }
    if (pressed & kButtonB) e.QC_QUTConsole_clear();
    if (pressed & kButtonR) {
        e.QC_QUTConsole_outputLines(-1);
        e.QC_QUTConsole_setOutput(3);
    }
    return true;
}

void print_identity(uint16_t held) {
    const DVDDiscId* disc = dvd_get_disc_id();
    // The precisions bound the reads, because the name and company fields of a disc ID have no
    // terminator.
    if (disc != nullptr)
        engine_print_at(50, 50, "%.4s %.2s 0x%02x(%d)", disc->game_name, disc->company, disc->game_version,
                        disc->game_version);
    if (copydate_text != nullptr) engine_print_at(320, 50, "%.19s", static_cast<const char*>(copydate_text));
    engine_print_at(50, 60, "Z=%d Z2=%d ANB=%08x", zazivuve_flag >= 1, zazivuve_flag >= 2, boot_flags());
    if (held & kButtonZ)
        for (int bit = 31; bit >= 0; --bit) engine_print_at(50 + (31 - bit) * 12, 70, "%1x", (boot_flags() >> bit) & 1);
}

// Needs a page from 1 to 6, which the caller checks; page 0 would give a negative register index.
void edit_registers(uint16_t held) {
    DebugRegisterBlock& b = g_block;
    const uint32_t direction = held & (kButtonUp | kButtonDown | kButtonLeft | kButtonRight);
    bool act = false;
    // A new combination of directions acts at once. A held one acts again on even counts above 16,
    // so the first repeat comes at count 18.
    if (direction != b.repeat_buttons) {
        b.repeat_buttons = direction;
        b.repeat = 0;
        act = direction != 0;
    } else if (direction != 0) {
        if (b.repeat < 255) ++b.repeat;
        act = b.repeat > 16 && (b.repeat & 1) == 0;
    }
    if (!act) return;
    int16_t step = 1;
    // The order decides when several buttons are held: A with B has to be tested before either
    // alone, or 1000 could not be reached.
    if (held & kButtonCUp) {
        step = 4096;
    } else if (held & kButtonCDown) {
        step = 256;
    } else if ((held & kButtonA) && (held & kButtonB)) {
        step = 1000;
    } else if (held & kButtonA) {
        step = 100;
    } else if (held & kButtonB) {
        step = 10;
    }
    // The reference is taken before the cursor moves, so a diagonal press changes the row that was
    // selected and then moves on.
    int16_t& reg = debug_reg(b.group, (b.page - 1) * 16 + b.cursor);
    if (direction & kButtonRight) reg = static_cast<int16_t>(reg + step);
    if (direction & kButtonLeft) reg = static_cast<int16_t>(reg - step);
    // Adding 15 instead of subtracting 1 avoids a negative value: row 0 goes to 15.
    if (direction & kButtonUp) b.cursor = static_cast<uint8_t>((b.cursor + 15) % 16);
    if (direction & kButtonDown) b.cursor = static_cast<uint8_t>((b.cursor + 1) % 16);
}

} // namespace

DebugRegisterBlock* debug_registers = &g_block;
DebugToggles debug_toggles;
uint16_t debug_pad_held[4];
uint16_t debug_pad_pressed[4];
uint16_t debug_pad_both[4];
int16_t debug_engine_value = 0;

// An entry's position is its group number, which code such as debug_reg(21, 80) relies on, so
// entries must not be reordered. The masks are the button to hold and the one to press: SREG is L
// with C-left.
const DebugGroup debug_groups[kDebugGroups] = {
    {' ', "REG", 0x0020, 0x0008},     {'S', "SREG", 0x0020, 0x0002},    {'O', "OREG", 0x0020, 0x0004},
    {'P', "PREG", 0x0020, 0x8000},    {'Q', "QREG", 0x0010, 0x0004},    {'M', "MREG", 0x0020, 0x0001},
    {'Y', "SBREG", 0x0020, 0x0010},   {'D', "DREG", 0x0020, 0x0200},    {'U', "UREG", 0x0020, 0x0100},
    {'I', "IREG", 0x0020, 0x0800},    {'Z', "ZREG", 0x0020, 0x4000},    {'C', "CRV", 0x0020, 0x2000},
    {'N', "NS1", 0x0020, 0x0400},     {'K', "SND", 0x0010, 0x8000},     {'X', "XREG", 0x0010, 0x4000},
    {'c', "CRV2", 0x0010, 0x2000},    {'s', "DEMOREG", 0x0010, 0x0020}, {'i', "TREG", 0x0010, 0x0008},
    {'W', "WREG", 0x0010, 0x0001},    {'A', "AREG", 0x0010, 0x0200},    {'V', "VREG", 0x0010, 0x0002},
    {'H', "HREG", 0x0010, 0x1000},    {'G', "GREG", 0x0020, 0x1000},    {'m', "mREG", 0x0010, 0x0100},
    {'n', "nREG", 0x0010, 0x0800},    {'B', "BREG", 0x1000, 0x0010},    {'d', "DORO", 0x1000, 0x8000},
    {'k', "kREG", 0x1000, 0x0080},    {'b', "BAK", 0x1000, 0x0001},     {'*', "PLAYERREG", 0x1000, 0x0002},
    {'*', "DEVREG1", 0x1000, 0x0004}, {'*', "DEVREG2", 0x1000, 0x0020}, {'*', "GENREG", 0x1000, 0x2000},
    {'*', "DEVREG3", 0x1000, 0x0008}, {'*', "CAMREG", 0x1000, 0x0800},  {'*', "DEVREG4", 0x1000, 0x0100},
    {'*', "DEVREG5", 0x1000, 0x0200}, {'*', "PL2REG", 0x1000, 0x0400},
};

// Clears the editor's page, group and cursor along with the registers, so the editor ends up
// closed.
void debug_registers_create(void) { std::memset(&g_block, 0, sizeof g_block); }

void debug_editor_reset(void) {
    // If register 80 still holds a command, the next step sees it as new and loads its parameters
    // again.
    g_last_command = 0;
    g_console_scroll_carry_x = g_console_scroll_carry_y = 0;
    debug_toggles = {};
    debug_last_overlay_size = 0;
}

void debug_command_step(void) {
    const int16_t command = cmd_reg(80);
    // Numbers passed on the way to a command count too: stepping register 80 by tens from 0 to 40
    // enters and runs 10, 20 and 30 as well.
    if (command != g_last_command) {
        g_last_command = command;
        enter_command(command);
    }
    run_command(command);
    apply_overlay_switches();
}

void debug_register_editor(uint16_t held, uint16_t pressed, int8_t stick_x, int8_t stick_y) {
    DebugRegisterBlock& b = g_block;
    if (!debug_toggles.console_off && console_control(held, pressed, stick_x, stick_y)) return;
    if ((held & kButtonL) && (held & kButtonR)) print_identity(held);
    bool chord_taken = false;
    if (zazivuve_flag == 2 && (held & (kButtonL | kButtonR | kButtonStart))) {
        for (int g = 0; g < kDebugGroups; ++g) {
            const DebugGroup& group = debug_groups[g];
            // The first matching entry wins, so table order settles the case where several chords
            // match.
            if ((held & group.held) && (pressed & group.pressed)) {
                if (g == b.group) {
                    b.page = static_cast<uint8_t>((b.page + 1) % 7);
                } else {
                    b.group = static_cast<uint8_t>(g);
                    // A new group starts closed and the same chord again opens page 1. Further
                    // presses walk to page 6 and back to 0.
                    b.page = 0;
                }
                chord_taken = true;
                break;
            }
        }
    }
    // A chord may itself use a direction button, so no register is edited in the frame that takes
    // one.
    if (!chord_taken && b.page >= 1 && b.page <= 6) edit_registers(held);
    debug_command_step();
    // These toggles flip on the press even while the editor is open, where A, for instance, also
    // selects a step size.
    if (pressed & kButtonA) {
        debug_toggles.text_queue ^= 1;
        debug_toggles.town ^= 1;
        debug_toggles.player ^= 1;
    }
    if (pressed & kButtonLeft) debug_toggles.events ^= 1;
    if (pressed & kButtonUp) debug_toggles.messages ^= 1;
    if (pressed & kButtonCUp) debug_toggles.heap ^= 1;
    if (pressed & kButtonRight) debug_toggles.shop ^= 1;
    if (pressed & kButtonCRight) debug_toggles.villagers ^= 1;
    if (zazivuve_flag == 2 && (pressed & kButtonDown)) debug_toggles.console_off ^= 1;
}
