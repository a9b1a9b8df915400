/*
 * Walks the loaded ELF objects until a loadable segment overlaps the range, and passes its
 * description back through the callback's data pointer.
 */
#include "port/main/segment_range.h"

#include <link.h>

#include <fmt/format.h>

namespace {

int visit(dl_phdr_info* info, size_t, void* data) {
    auto* found = static_cast<std::string*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        // The load base is 0 for a fixed-address program, whose p_vaddr is already absolute.
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        const std::uintptr_t end = start + ph.p_memsz;
        if (hmts::clear_of_segment_range(start, end)) continue;
        // The main program is listed with an empty name.
        const char* name = info->dlpi_name != nullptr && info->dlpi_name[0] != 0 ? info->dlpi_name : "program";
        *found = fmt::format("{} {:#x}-{:#x}", name, start, end);
        // Nonzero ends the walk, so the first hit is kept.
        return 1;
    }
    return 0;
}

} // namespace

namespace hmts {

std::string loaded_segment_in_segment_range() {
    std::string found;
    dl_iterate_phdr(visit, &found);
    return found;
}

} // namespace hmts
