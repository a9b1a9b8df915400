// Random town generation: the 70 block numbers of a new town's 7 by 10 grid (a cliff line, a
// river with waterfalls and bridges, ramps and special blocks), the block-edge profiles that wear
// the ground where rivers and cliffs cross block edges, and the small block-kind operations.
#pragma once

#include <cstdint>

struct FieldTypeRow;

void fieldgen_generate(uint16_t* numbers, const FieldTypeRow* rows, int32_t row_count);
// The layout grid of the last generation (70 kind codes) and whether it came from a template.
const uint8_t* fieldgen_last_grid(void);
bool fieldgen_last_was_template(void);
const uint8_t* fieldgen_block_variant(int32_t* count, int32_t kind, int32_t edge);
bool fieldgen_block_edge_fix(int32_t kind, uint32_t* attrs);
void fieldgen_town_edge_fix(void);
int32_t fieldgen_river_direction(int32_t kind);
uint32_t fieldgen_kind_flags(int32_t kind);
bool fieldgen_town_top_is_level2(void);
uint16_t fieldgen_find_type_row(uint16_t model, uint8_t kind);
void fieldgen_set_island_blocks(void);
bool fieldgen_block_sound_point_unit(int32_t* ux, int32_t* uz, int32_t column, int32_t row);

// Least form of the exit unit toward the nearest block edge, which the town layout does not give:
// none.
namespace least {
int32_t fieldgen_exit_unit(int32_t* unit_x, int32_t* unit_z, int32_t column, int32_t row, int32_t unit);
} // namespace least
