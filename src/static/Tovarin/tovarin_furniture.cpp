// The furniture's answers with no cartridges, cartridge saves or link images in this build.
#include "static/Tovarin/tovarin.h"

extern "C" {

bool tovarin_list_cartridges(int32_t* count, char*, int32_t) {
    if (count != nullptr) *count = 0;
    return true;
}

int32_t tovarin_cart_save_import_all(void) { return 0; }
int32_t tovarin_cart_save_flush(void) { return 0; }
int32_t tovarin_cart_save_write_block(void) { return 0; }
int32_t tovarin_card_ready(void) { return 1; }
int32_t tovarin_save_check_visitor(void) { return 0; }

void* tovarin_link_image_load(int32_t, uint32_t* size, int32_t, int32_t) {
    if (size != nullptr) *size = 0;
    return nullptr;
}

void tovarin_link_image_free(void*) {}
}
