// Reads through addresses that the game data file may give: each must lie inside the file's
// record (or declared table) that holds its base; addresses of the program's own buffers keep
// the handlers' own rules.
#include "assets/data_file.h"
#include "framework/log/log.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

namespace {

constexpr const char* kLog = "hmts::gfxemu";
constexpr int kReportedMax = 64; // addresses whose refusal was logged; later ones go unlogged

uintptr_t g_reported[kReportedMax];
int g_reported_count = 0;

const char* name_of(GfxEmuRead what) {
    switch (what) {
    case GfxEmuRead::texture: return "texture";
    case GfxEmuRead::palette: return "palette";
    case GfxEmuRead::vertices: return "vertex";
    case GfxEmuRead::matrix: return "matrix";
    case GfxEmuRead::record: return "viewport or light";
    case GfxEmuRead::list: return "display list";
    case GfxEmuRead::segment: return "segment";
    }
    return "data";
}

// The first refusal at each base address is logged, the rest only counted by the caller.
void report(GfxEmuRead what, uintptr_t base, uint64_t offset, uint64_t bytes, uint64_t room) {
    for (int i = 0; i < g_reported_count; ++i)
        if (g_reported[i] == base) return;
    if (g_reported_count == kReportedMax) return;
    g_reported[g_reported_count++] = base;
    nimbrel::log::log(kLog, nimbrel::log::Level::warning,
                      "A display list's {} read of {} bytes at offset {} of {:#x} passes the end of its game data "
                      "record ({} bytes); it is not drawn",
                      name_of(what), bytes, offset, base, room);
}

} // namespace

bool gfxemu_read_allowed(GfxEmuRead what, uintptr_t base, uint64_t offset, uint64_t bytes) {
    const uint64_t room = data_file_readable(reinterpret_cast<const void*>(base));
    if (room == kDataNotInFile || (offset <= room && bytes <= room - offset)) return true;
    report(what, base, offset, bytes, room);
    return false;
}

bool gfxemu_read_fits(GfxEmuState* s, GfxEmuRead what, uintptr_t base, uint64_t offset, uint64_t bytes) {
    if (gfxemu_read_allowed(what, base, offset, bytes)) return true;
    gfxemu_error(s);
    return false;
}
