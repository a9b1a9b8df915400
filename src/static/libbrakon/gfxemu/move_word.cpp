// The no-operation command with its extensions, and the move-word command.
#include "port/core/globals.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

namespace {

constexpr uint32_t kExtWidescreenCentred = 0xAC5700;
constexpr uint32_t kExtWidescreenFull = 0xAC5701;
constexpr uint32_t kExtCopySetup = 0xAC5800;
// The copy and draw values are bases to which a slot number is added: 0xAC5905 copies to slot 5.
constexpr uint32_t kExtCopyToSlot = 0xAC5900;
constexpr uint32_t kExtDrawSlot = 0xAC5A00;
constexpr uint32_t kCopySlotCount = 60;

// Commands for the program itself, carried in the second word of a no-op. A value outside the
// known ones, or a hook that is not set, has no effect.
void extension(GfxEmuState* s, uint32_t w1) {
    if (w1 == kExtWidescreenCentred) {
        hmts_widescreen_mode = 2;
    } else if (w1 == kExtWidescreenFull) {
        hmts_widescreen_mode = 1;
    } else if (w1 == kExtCopySetup) {
        if (gfxemu_copy_slot_hooks.setup != nullptr) gfxemu_copy_slot_hooks.setup(s);
    } else if (w1 >= kExtCopyToSlot && w1 < kExtCopyToSlot + kCopySlotCount) {
        if (gfxemu_copy_slot_hooks.copy != nullptr)
            gfxemu_copy_slot_hooks.copy(s, static_cast<int32_t>(w1 - kExtCopyToSlot));
    } else if (w1 >= kExtDrawSlot && w1 < kExtDrawSlot + kCopySlotCount) {
        if (gfxemu_copy_slot_hooks.draw != nullptr)
            gfxemu_copy_slot_hooks.draw(s, static_cast<int32_t>(w1 - kExtDrawSlot));
    }
}

} // namespace

void gfxemu_cmd_noop(GfxEmuState* s) {
    switch ((s->cmd.w0 >> 16) & 0xFF) {
    case 0: extension(s, s->cmd.w1); break;
    case 5: s->print_mask = static_cast<uint8_t>(s->cmd.w0); break;
    case 9: ++s->counters.unsupported; break;
    default: break;
    }
}

void gfxemu_cmd_move_word(GfxEmuState* s) {
    const uint32_t w0 = s->cmd.w0, w1 = s->cmd.w1;
    switch ((w0 >> 16) & 0xFF) {
    case 2: {
        // The operand is the byte size of the lights at 24 bytes each, without the ambient one: 72
        // means three lights.
        const uint32_t count = w1 / 24;
        if (count > kGfxMaxLights) { // the ambient record must stay inside the 8 records
            gfxemu_error(s);
            return;
        }
        // An unchanged count leaves both flags alone, which saves rewriting the lights and
        // channels.
        if (s->light_count != count) {
            // The ambient colour is read from the record at this index, so a new count also moves
            // where it is found.
            s->light_count = static_cast<uint8_t>(count);
            s->dirty.lights = 1;
            s->dirty.channels = 1; // the channel's light mask follows the count
        }
        break;
    }
    case 4: s->next = s->cur + 4; break;
    case 6: {
        // The field is a byte offset into a table of 4-byte entries: 24 selects segment 6.
        const uint32_t segment = (w0 >> 2) & 0x3FFF;
        if (segment >= kGfxSegmentCount) {
            gfxemu_error(s);
            return;
        }
        // A full-width pointer wins when the command carries one, because w1 has only 32 bits;
        // otherwise w1 is the base.
        s->segments[segment] = s->cmd.ptr != 0 ? static_cast<uintptr_t>(s->cmd.ptr) : w1;
        gfxemu_segment_set(s, static_cast<int>(segment), s->segments[segment]);
        break;
    }
    case 8:
        // Both halves are signed; the offset is negative when fog starts beyond the middle of the
        // depth range.
        s->fog_multiplier = static_cast<int16_t>(w1 >> 16);
        s->fog_offset = static_cast<int16_t>(w1 & 0xFFFF);
        s->dirty.fog = 1;
        break;
    case 10: {
        GfxEmuLight& light = s->lights[(w0 >> 5) & 7];
        light.color[0] = static_cast<uint8_t>(w1 >> 24);
        light.color[1] = static_cast<uint8_t>(w1 >> 16);
        light.color[2] = static_cast<uint8_t>(w1 >> 8);
        // The colour is already taken from this command, so the one after it is stepped over.
        // Position and attenuation keep their values.
        s->next = s->cur + 2;
        s->dirty.lights = 1;
        break;
    }
    // Accepted without effect, so that it is not reported as unsupported.
    case 14: break;
    default: gfxemu_unsupported(s, "未知の命令に出くわした\n"); break;
    }
}
