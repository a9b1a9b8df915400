#include "game/svc_disc.h"
#include "game/svc_table.h"

DiscServices disc_standins() {
    DiscServices s{};
    s.pc_save_buffers_alloc = [] {};
    // No travel: start condition 0.
    s.pc_card_status_read = [](int32_t* value, int32_t* status) {
        if (value) *value = 0;
        if (status) {
            status[0] = 0;
            status[1] = -3;
        }
        return int32_t{0};
    };
    s.pc_save_transfer_reset = [] {};
    return s;
}

DiscServices& disc_services() { return service_table<DiscServices, disc_standins>(); }
void install_disc_services(const DiscServices& table) { disc_services() = table; }

void pc_save_buffers_alloc(void) { disc_services().pc_save_buffers_alloc(); }
int32_t pc_card_status_read(int32_t* value, int32_t* status) {
    return disc_services().pc_card_status_read(value, status);
}
void pc_save_transfer_reset(void) { disc_services().pc_save_transfer_reset(); }
