// Reads through addresses that the game data file may give: each must lie inside the file's
// record (or declared table) that holds its base; addresses of the program's own buffers keep
// the handlers' own rules.
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "framework/log/log.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

namespace {

const char* name_of(GfxEmuRead what) {
    switch (what) {
    case GfxEmuRead::texture: return "display list's texture";
    case GfxEmuRead::palette: return "display list's palette";
    case GfxEmuRead::vertices: return "display list's vertex";
    case GfxEmuRead::matrix: return "display list's matrix";
    case GfxEmuRead::record: return "display list's viewport or light";
    case GfxEmuRead::list: return "display list's called list";
    case GfxEmuRead::segment: return "display list's segment";
    case GfxEmuRead::command: return "display list's command";
    }
    return "display list's";
}

} // namespace

bool gfxemu_read_allowed(GfxEmuRead what, uintptr_t base, uint64_t offset, uint64_t bytes) {
    if (!data_file_read_fits(reinterpret_cast<const void*>(base), offset, bytes, name_of(what))) return false;
    // Memory the program lent the file's lists: no read passes the end of what was lent.
    uint64_t room = 0;
    if (gfxemu_lent_fits(base, offset, bytes, &room)) return true;
    static const char kLentPast = 0;
    if (data_file_first_notice(reinterpret_cast<const void*>(base), &kLentPast))
        nimbrel::log::log("hmts::gfxemu", nimbrel::log::Level::warning,
                          "The {} read of {} bytes at offset {} of {} passes the end of the memory the program lent "
                          "({} bytes); it is not made",
                          name_of(what), bytes, offset, reinterpret_cast<const void*>(base), room);
    return false;
}

bool gfxemu_read_fits(GfxEmuState* s, GfxEmuRead what, uintptr_t base, uint64_t offset, uint64_t bytes) {
    if (gfxemu_read_allowed(what, base, offset, bytes)) return true;
    gfxemu_error(s);
    return false;
}

bool gfxemu_list_allowed(GfxEmuState* s, uintptr_t address) {
    const auto* at = reinterpret_cast<const void*>(address);
    // The program's memory: a file's list reaches it only through a segment (checked there).
    if (data_file_readable(at) == kDataNotInFile) return true;
    uint64_t offset = 0;
    const DataType* type = data_type_at(data_file_type_at(at, &offset));
    if (type != nullptr && type->name == "GfxCommand" && offset % sizeof(GfxCommand) == 0) return true;
    static uint64_t logged_file = ~uint64_t{0};
    if (logged_file != data_file_generation()) {
        logged_file = data_file_generation();
        nimbrel::log::log("hmts::gfxemu", nimbrel::log::Level::warning,
                          "A display list calls {} of {}, which is not a display list's command; the call is not "
                          "made",
                          at, type != nullptr ? type->name : std::string("game data"));
    }
    gfxemu_error(s);
    return false;
}
