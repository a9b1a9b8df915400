/*
 * Gives the game core its platform calls: the memory size and the delay go through a replaceable
 * table built on first use, while the reset code and save region go straight to the system calls.
 */
#include "game/svc_os.h"
#include "game/svc_table.h"

#include "console/os/system_calls.h"
#include "static/Qsystem/qw_archives.h"

OsServices os_program_table() {
    OsServices s{};
    // The one arena size fills both the first and second results, the third is 0, and null
    // pointers are skipped.
    s.os_get_memory_size = [](uint32_t* size, uint32_t* second, uint32_t* third) {
        uint32_t bytes = 0;
        qw_malloc_arena(&bytes);
        if (size) *size = bytes;
        if (second) *second = bytes;
        if (third) *third = 0;
    };
    s.delay_ms = [](uint32_t milliseconds) { os_delay_ms(milliseconds); };
    return s;
}

OsServices& os_services() { return service_table<OsServices, os_program_table>(); }
void install_os_services(const OsServices& table) { os_services() = table; }

uint32_t OSGetResetCode(void) { return os_get_reset_code(); }
void OSGetSaveRegion(void** start, void** end) { os_get_save_region(start, end); }
void os_get_memory_size(uint32_t* size, uint32_t* second, uint32_t* third) {
    os_services().os_get_memory_size(size, second, third);
}
