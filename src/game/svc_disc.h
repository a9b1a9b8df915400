// What the game core uses of the save layer and the disc's readiness; the disc identity
// (dvd_get_disc_id) and the travel arrival are called directly.
#pragma once

#include <cstdint>

struct DiscServices {
    void (*pc_save_buffers_alloc)();
    int32_t (*pc_card_status_read)(int32_t* value, int32_t* status);
    void (*pc_save_transfer_reset)();
    int32_t (*dvd_disc_ready)();
};

DiscServices& disc_services();
// The program's table: the save layer's calls.
DiscServices disc_program_table();
void install_disc_services(const DiscServices& table);

void pc_save_buffers_alloc(void);
int32_t pc_card_status_read(int32_t* value, int32_t* status);
void pc_save_transfer_reset(void);
