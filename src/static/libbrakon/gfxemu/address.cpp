#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "assets/data_file.h"
#include "framework/log/log.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

uint32_t gfxemu_resolution_count = 0;

void gfxemu_reset_frame_counter() {
    gfxemu_resolution_count = 0;
    gfxemu_reset_palette_staging();
}

namespace {

constexpr uint64_t kSegmentedLow = 0x03000000;
constexpr uint64_t kSegmentedHigh = 0x0FFFFFFF;

bool segmented(uint64_t value) { return value >= kSegmentedLow && value <= kSegmentedHigh; }
int segment_of(uint64_t value) { return static_cast<int>((value >> 24) & 0xF); }

// A command's address through a segment that no list set: logged once for each segment.
void tell_unset_segment(const GfxEmuState* s, uint64_t value) {
    static const char kUnset = 0;
    const int segment = segment_of(value);
    if (data_file_first_notice(reinterpret_cast<const void*>(static_cast<uintptr_t>(segment)), &kUnset))
        nimbrel::log::log("hmts::gfxemu", nimbrel::log::Level::warning,
                          "A display list {} segment {} at offset {}, which no list set; it is not made",
                          (s->cmd.w0 >> 24) == 0xDE ? "calls through" : "reads through", segment, value & 0xFFFFFF);
}

// Whether a command loads from its address (a call of no list is passed over instead).
bool loads(uint32_t w0) {
    switch (w0 >> 24) {
    case 0xF0:
    case 0xFD:
    case 0x01:
    case 0xDA:
    case 0xDC: return true;
    default: return false;
    }
}

// What a loading command of the program's own lists loads from its address.
std::string loaded_by(uint32_t w0) {
    switch (w0 >> 24) {
    case 0xF0: return fmt::format("a palette of {} entries into slot {}", w0 & 0x3FFF, (w0 >> 16) & 15);
    case 0xFD: return "a texture image";
    case 0x01: return fmt::format("{} vertices", (w0 >> 12) & 0xFF);
    case 0xDA: return "a matrix";
    default: return (w0 & 0xFF) == 8 ? "a viewport" : "a light";
    }
}

// A load from a null address that the program itself wrote into its list: nothing is loaded.
// Said once for each kind of load (a palette once for each slot).
void tell_null_load(const GfxEmuState* s) {
    static const char kNullLoad = 0;
    const uint32_t w0 = s->cmd.w0;
    if (!loads(w0)) return;
    const uint32_t slot = (w0 >> 24) == 0xF0 ? (w0 >> 16) & 15 : 0;
    if (!data_file_first_notice(reinterpret_cast<const void*>(static_cast<uintptr_t>((w0 >> 24) << 4 | slot)),
                                &kNullLoad))
        return;
    nimbrel::log::log("hmts::gfxemu", nimbrel::log::Level::warning,
                      "A display list of the program loads {} from a null address (command {:08X}); it is not "
                      "loaded, and no load of its kind from a null address is told again",
                      loaded_by(w0), w0);
}

} // namespace

uintptr_t gfxemu_resolve_address(const GfxEmuState* s, uint64_t value) {
    if (!segmented(value)) return static_cast<uintptr_t>(value);
    const uintptr_t base = s->segments[segment_of(value)];
    if (base == 0) return 0; // never read a bare segment value as memory
    // A segment over a game data record holds only that record's bytes.
    if (!gfxemu_read_allowed(GfxEmuRead::segment, base, value & 0xFFFFFF, 1)) return 0;
    ++gfxemu_resolution_count;
    return base + (value & 0xFFFFFF);
}

uintptr_t gfxemu_command_address(GfxEmuState* s) {
    const uint64_t value = s->cmd.ptr != 0 ? s->cmd.ptr : s->cmd.w1;
    uintptr_t address = gfxemu_resolve_address(s, value);
    if (segmented(value) && s->segments[segment_of(value)] == 0) tell_unset_segment(s, value);
    // A list of the game data file reaches the program's memory only through what it lent.
    if (address != 0 && segmented(value) && !gfxemu_segment_use_allowed(s, value, s->segments[segment_of(value)])) {
        s->last_address = nullptr;
        return 0;
    }
    s->last_address = reinterpret_cast<const void*>(address);
    if (value == 0 && s->list_end == nullptr) tell_null_load(s);
    if (address == 0) gfxemu_error(s);
    return address;
}

const char* gfxemu_symbol_name(const GfxEmuState* s, uint64_t value) {
    static char buffer[64];
    if (value >> 32) {
        std::snprintf(buffer, sizeof buffer, "%p", reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
        return buffer;
    }
    const uint32_t v = static_cast<uint32_t>(value);
    const uint32_t physical = v & 0x1FFFFFFF;
    if (!segmented(v)) {
        if (physical != v)
            std::snprintf(buffer, sizeof buffer, "0x%08x /* PADDR=0x%08x */", v, physical);
        else
            std::snprintf(buffer, sizeof buffer, "0x%08x", v);
        return buffer;
    }
    const uint32_t resolved = static_cast<uint32_t>(gfxemu_resolve_address(s, v));
    const uint32_t resolved_physical = resolved & 0x1FFFFFFF;
    char name[40] = "";
    if (v == 0x07000000) {
        std::snprintf(name, sizeof name, "softsprite_mtx");
    } else if (v >= 0x08000000 && v <= 0x0D000000 && (v & 0xFFFFFF) == 0) {
        std::snprintf(name, sizeof name, "anime_%u_txt", (v >> 24) - 7);
    } else if (v >= 0x0B000001 && v <= 0x0B0007FF) {
        std::snprintf(name, sizeof name, "anime_4_txt+%4u", v & 0xFFFFFF);
    } else if (v >= 0x0D000001 && v <= 0x0D000407) {
        std::snprintf(name, sizeof name, "anime_6_model+sizeof(Q64Mtx)*%2u", (v & 0xFFFFFF) / 64);
    }
    const bool moved = resolved_physical != resolved;
    if (name[0] != 0) {
        if (moved)
            std::snprintf(buffer, sizeof buffer, "%s /* 0x%08x PADDR=0x%08x */", name, resolved, resolved_physical);
        else
            std::snprintf(buffer, sizeof buffer, "%s /* 0x%08x */", name, resolved);
    } else if (moved) {
        std::snprintf(buffer, sizeof buffer, "0x%08x /* ### 0x%08x PADDR=0x%08x */", v, resolved, resolved_physical);
    } else {
        std::snprintf(buffer, sizeof buffer, "0x%08x /* ### 0x%08x */", v, resolved);
    }
    return buffer;
}
