#include "game/svc_disc.h"
#include "game/svc_table.h"

#include "console/dvd/dvd.h"
#include "port/save/home_town.h"
#include "port/save/save_requests.h"

DiscServices disc_program_table() {
    DiscServices s{};
    // The boot's work buffers are the save layer's kept blocks: a town started new has them
    // blank, as a load of a town without stored letters, designs and diary would leave them.
    s.pc_save_buffers_alloc = [] { pc_keep_blocks_alloc(); };
    s.pc_card_status_read = [](int32_t* value, int32_t* status) {
        return int32_t{pc_card_travel_status(value, status)};
    };
    s.pc_save_transfer_reset = [] { pc_save_reset_state(); };
    s.dvd_disc_ready = [] { return ::dvd_disc_ready(); };
    return s;
}

DiscServices& disc_services() { return service_table<DiscServices, disc_program_table>(); }
void install_disc_services(const DiscServices& table) { disc_services() = table; }

void pc_save_buffers_alloc(void) { disc_services().pc_save_buffers_alloc(); }
int32_t pc_card_status_read(int32_t* value, int32_t* status) {
    return disc_services().pc_card_status_read(value, status);
}
void pc_save_transfer_reset(void) { disc_services().pc_save_transfer_reset(); }
