// What the structures use of the field item layers: the shadow drawing of their item service.
#pragma once

#include <cstdint>

struct PlayState;
struct structure_shadow_record;

struct BgItemServices {
    // Copies the record's vertices into the frame (moving the flagged ones by the scene's shadow
    // offset) and draws its list into the shadow list; flag 1 adds the second-pass geometry.
    void (*draw_shadow)(PlayState* play, const structure_shadow_record* record, int32_t flag);
};

BgItemServices& bg_item_services();
// The program's table: the shadow of the active field item layer's service table (nothing while no
// layer lives).
BgItemServices bg_item_program_table();
void install_bg_item_services(const BgItemServices& table);
