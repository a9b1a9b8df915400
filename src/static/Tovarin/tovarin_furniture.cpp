// The furniture's answers with no cartridges, cartridge saves or link images in this build: each
// is the call's least form, but for the visitor's save check, which always passes.
#include "game/least_forms.h"
#include "static/Tovarin/tovarin.h"

extern "C" {

bool tovarin_list_cartridges(int32_t* count, char*, int32_t) {
    LEAST_FORM_REACHED();
    if (count != nullptr) *count = 0;
    return true;
}

int32_t tovarin_cart_save_import_all(void) {
    LEAST_FORM_REACHED();
    return 0;
}
int32_t tovarin_cart_save_flush(void) {
    LEAST_FORM_REACHED();
    return 0;
}
int32_t tovarin_cart_save_write_block(void) {
    LEAST_FORM_REACHED();
    return 0;
}
int32_t tovarin_card_ready(void) {
    LEAST_FORM_REACHED();
    return 1;
}
int32_t tovarin_save_check_visitor(void) { return 0; }

void* tovarin_link_image_load(int32_t, uint32_t* size, int32_t, int32_t) {
    LEAST_FORM_REACHED();
    if (size != nullptr) *size = 0;
    return nullptr;
}

void tovarin_link_image_free(void*) { LEAST_FORM_REACHED(); }
}

LEAST_FORM_CALL(28, tovarin_list_cartridges);
LEAST_FORM_CALL(28, tovarin_cart_save_import_all);
LEAST_FORM_CALL(28, tovarin_cart_save_flush);
LEAST_FORM_CALL(28, tovarin_cart_save_write_block);
LEAST_FORM_CALL(28, tovarin_card_ready);
LEAST_FORM_CALL(28, tovarin_link_image_load);
LEAST_FORM_CALL(28, tovarin_link_image_free);
