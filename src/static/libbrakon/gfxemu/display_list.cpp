// Calls, branches and returns between display lists, and the words that name other lists.
#include "assets/data_file.h"
#include "console/gx/gx.h"
#include "framework/log/log.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"
#include "static/libbrakon/gfxemu/list_walk.h"

void gfxemu_cmd_display_list(GfxEmuState* s) {
    const uintptr_t address = gfxemu_command_address(s);
    if (address == 0) return;
    const auto* target = reinterpret_cast<const GfxCommand*>(address);
    const uint32_t kind = (s->cmd.w0 >> 16) & 0xFF;
    // Kind 2 has its whole byte length checked, taken from the low 16 bits of w0. For a command
    // list one 16-byte record is enough here, because gfxemu_enter_list bounds the rest of the
    // walk by the record that holds it.
    if (!gfxemu_read_fits(s, GfxEmuRead::list, address, 0, kind == 2 ? s->cmd.w0 & 0xFFFF : sizeof(GfxCommand))) return;
    if (kind != 2 && (!gfxemu_list_allowed(s, address) || !gfxemu_list_jump_taken(target))) return;
    switch (kind) {
    case 0:
        if (s->dl_depth < kGfxDlStackDepth) {
            // The caller's end and its return point must go into the same slot, so the depth is
            // raised only with the second store. Saving cur + 1 keeps the call from running again
            // on return. The last call that fits is made at depth 17 and leaves 18.
            s->dl_stack_end[s->dl_depth] = s->list_end;
            s->dl_stack[s->dl_depth++] = s->cur + 1;
        } else {
            // No room to come back: the calling list stops here, as at its end.
            gfxemu_print("*** DL stack overflow ***\n");
            static const char kDepthPast = 0;
            if (data_file_first_notice(s->cur, &kDepthPast))
                nimbrel::log::log("hmts::gfxemu", nimbrel::log::Level::warning,
                                  "The display list call at {} passes the {} calls the interpreter keeps; it is not "
                                  "made and its list stops there",
                                  static_cast<const void*>(s->cur), kGfxDlStackDepth);
            gfxemu_error(s);
            gfxemu_end_list(s);
            return;
        }
        gfxemu_enter_list(s, target);
        break;
    // A branch pushes nothing, so the end of the target returns to whoever called this list, not
    // to the command after the branch.
    case 1: gfxemu_enter_list(s, target); break;
    default: gx_call_display_list(target, s->cmd.w0 & 0xFFFF); break;
    }
}

void gfxemu_cmd_end_display_list(GfxEmuState* s) { gfxemu_end_list(s); }

// Keeps the address for the branch command 0x04.
namespace {
uint64_t g_half_word_1 = 0;
}

// The address is kept unresolved: a segmented value is looked up when the branch command runs,
// with the segments set at that time.
void gfxemu_cmd_half_word_1(GfxEmuState* s) { g_half_word_1 = s->cmd.ptr != 0 ? s->cmd.ptr : s->cmd.w1; }

void gfxemu_cmd_branch_less_z(GfxEmuState* s) {
    gfxemu_print("gsSPBranchLessZrawはまだインプリメントされていません\n");
    const uintptr_t address = gfxemu_resolve_address(s, g_half_word_1);
    if (address == 0) {
        gfxemu_error(s);
        return;
    }
    if (!gfxemu_list_allowed(s, address)) return;
    gfxemu_enter_list(s, reinterpret_cast<const GfxCommand*>(address));
}
