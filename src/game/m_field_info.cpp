/*
 * Converts between world positions, blocks and units of the current field, and reads and writes
 * the items, attributes and flags stored for them. A block is 640 wide and holds 16 by 16 units of
 * 40. Most lookups pass through field_block_at or block_of_unit, which answer null without a
 * field, outside it or for an empty block, and the callers turn that into a neutral value. Town
 * block kinds are kept apart in a 7 by 10 grid, and room layers beside the block's own items.
 * Everything rests on field_current, which must be set before the answers mean anything.
 */
#include "game/m_field_info.h"

#include "game/common_block.h"
#include "game/least_forms.h"
#include "game/play.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// Null while no field is set up. field_info_reset drops the pointer without freeing what it
// pointed to.
field_info* field_current = nullptr;
// Both tables have 7 columns and 10 rows, with cell = column + 7 * row: column 3, row 2 is cell
// 17.
uint8_t field_town_kinds[70];
uint32_t field_town_kind_flags[70];

namespace {

// field_unit_attr hands out a pointer to this when a unit has no block.
uint32_t g_default_attr = kFieldDefaultAttr;

// Rounds down for negative values too, where plain division would round towards zero: -1 / 16 must
// be block -1 and not 0. For v = -1 the sum is 1 + 15, which gives -1; v = -17 gives -2.
int32_t floor_div(int32_t v, int32_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// Rounds towards zero, so 95.0 with d = 40 is 2 and -10.0 is 0. Callers that must tell the near
// side of the field edge from unit 0 have to test the position itself.
int32_t trunc_to(float f, int32_t d) { return static_cast<int32_t>(f / static_cast<float>(d)); }

// The block holding field unit (ux, uz) and the unit inside it; null outside or absent.
field_block* block_of_unit(int32_t ux, int32_t uz, int32_t* bx = nullptr, int32_t* bz = nullptr) {
    // The unit outputs are written just when a block is found, so callers must test the pointer
    // before using them.
    if (field_current == nullptr) return nullptr;
    if (!field_unit_in_field(ux, uz, field_current->columns, field_current->rows)) return nullptr;
    field_block* b = field_block_at(ux >> 4, uz >> 4);
    if (b != nullptr && bx != nullptr) {
        *bx = ux & 15;
        *bz = uz & 15;
    }
    return b;
}

// Tries the unit at the position, then its four sides, then its four corners, and moves the
// position to the first unit holding the code. The place within the unit and the height stay as
// they were; on a miss nothing changes.
bool find_around(Vec3f* position, uint16_t code, uint16_t* (*probe)(const Vec3f*)) {
    static constexpr int8_t kSteps[9][2] = {{0, 0},  {0, -1}, {1, 0},  {0, 1},  {-1, 0},
                                            {1, -1}, {1, 1},  {-1, 1}, {-1, -1}};
    for (const auto& s : kSteps) {
        Vec3f p = *position;
        p.x += 40.0f * s[0];
        p.z += 40.0f * s[1];
        const uint16_t* at = probe(&p);
        if (at != nullptr && *at == code) {
            *position = p;
            return true;
        }
    }
    return false;
}

} // namespace

bool field_is_ready(void) { return field_current != nullptr; }
uint16_t field_current_id(void) { return field_current != nullptr ? field_current->id : 0; }
uint8_t field_block_columns(void) { return field_current != nullptr ? field_current->columns : 0; }
uint8_t field_block_rows(void) { return field_current != nullptr ? field_current->rows : 0; }
void field_info_reset(void) { field_current = nullptr; }
uint8_t** field_info_part2(void) { return field_current != nullptr ? field_current->palettes : nullptr; }
field_block* field_block_array(void) { return field_current != nullptr ? field_current->blocks : nullptr; }

bool field_is_shop_id(uint16_t id) { return id == 0x3001 || (id >= 0x3006 && id <= 0x3009); }
bool field_current_is_shop(void) { return field_current != nullptr && field_is_shop_id(field_current->id); }

// Does not check its arguments, and without a field the row counts for nothing. field_block_at
// makes the bounds check.
int32_t field_block_index(int32_t column, int32_t row) {
    return column + row * (field_current != nullptr ? field_current->columns : 0);
}

// The gate for block access: null without a field, outside the grid, and for blocks of the empty
// model.
field_block* field_block_at(int32_t column, int32_t row) {
    const field_info* f = field_current;
    if (f == nullptr || f->blocks == nullptr) return nullptr;
    if (column < 0 || column >= f->columns || row < 0 || row >= f->rows) return nullptr;
    field_block* b = &f->blocks[column + row * f->columns];
    // The low 14 bits are the model number; the bits above them are the height level and must be
    // masked off for the comparison.
    return (b->type & 0x3FFF) == kFieldEmptyModel ? nullptr : b;
}

bool field_block_exists(int32_t column, int32_t row) { return field_block_at(column, row) != nullptr; }

// Indexes the saved town, which leaves out the outer blocks: columns start at 1 and a row has 5,
// so column 3, row 2 is entry 7. Nothing is checked, so columns must be 1 to 5 and rows start at
// 1.
uint16_t* field_town_items(int32_t column, int32_t row) {
    return common_data.save.town_items[(row - 1) * 5 + column - 1];
}

uint16_t* field_block_items(int32_t column, int32_t row) {
    field_block* b = field_block_at(column, row);
    return b != nullptr ? b->items : nullptr;
}

uint32_t* field_block_unit_attrs(int32_t column, int32_t row) {
    field_block* b = field_block_at(column, row);
    return b != nullptr ? b->attrs : nullptr;
}

uint32_t field_block_kind_flags(int32_t column, int32_t row) {
    field_block* b = field_block_at(column, row);
    return b != nullptr ? b->kind_flags : 0;
}

// An absent block has flags 0, so this is false for it unless the mask is 0 as well.
bool field_block_has_all_flags(int32_t column, int32_t row, uint32_t mask) {
    return (field_block_kind_flags(column, row) & mask) == mask;
}

bool field_block_has_any_flag(int32_t column, int32_t row, uint32_t mask) {
    return (field_block_kind_flags(column, row) & mask) != 0;
}

// The bits from 14 up give the height in steps of 120: a type of 0x8005 gives 2, a height of 240.
float field_block_base_height(int32_t column, int32_t row) {
    field_block* b = field_block_at(column, row);
    return b != nullptr ? static_cast<float>(b->type >> 14) * 120.0f : kFieldNoHeight;
}

// The same height, asked for by field unit. It is the level of the whole block, not of the single
// unit.
float field_block_height_at_unit(int32_t ux, int32_t uz) {
    field_block* b = block_of_unit(ux, uz);
    return b != nullptr ? static_cast<float>(b->type >> 14) * 120.0f : kFieldNoHeight;
}

const void* field_block_display_a(int32_t column, int32_t row) {
    field_block* b = field_block_at(column, row);
    return b != nullptr ? b->display_a : nullptr;
}

const void* field_block_display_b(int32_t column, int32_t row) {
    field_block* b = field_block_at(column, row);
    return b != nullptr ? b->display_b : nullptr;
}

// The parameter is written even for an absent block, as 0.
const void* field_block_display_c(uint8_t* param, int32_t column, int32_t row) {
    field_block* b = field_block_at(column, row);
    *param = b != nullptr ? b->display_param : 0;
    return b != nullptr ? b->display_c : nullptr;
}

FieldSoundPoint* field_block_sound_points(int32_t column, int32_t row) {
    field_block* b = field_block_at(column, row);
    return b != nullptr ? b->sound : nullptr;
}

uint8_t* field_block_layout_bytes(int32_t column, int32_t row) {
    field_block* b = field_block_at(column, row);
    return b != nullptr ? b->layout_bytes : nullptr;
}

// Copies the whole record array, so out needs room for all of it. It is left untouched when the
// block is absent.
bool field_block_spawn_records(FieldActorRecord* out, int32_t column, int32_t row) {
    const field_block* b = field_block_at(column, row);
    if (b == nullptr) return false;
    std::copy(std::begin(b->records), std::end(b->records), out);
    return true;
}

uint16_t field_block_flags16(int32_t column, int32_t row) {
    field_block* b = field_block_at(column, row);
    return b != nullptr ? b->record_flags : 0;
}

void field_block_set_flags16(int32_t column, int32_t row, uint16_t word) {
    if (field_block* b = field_block_at(column, row)) b->record_flags = word;
}

// Bits outside 0 to 15 are ignored, as the flag word has 16 bits and a larger shift would not be
// valid.
void field_block_flag_set(int32_t bit, int32_t column, int32_t row) {
    field_block* b = field_block_at(column, row);
    if (b != nullptr && bit >= 0 && bit < 16) b->record_flags |= static_cast<uint16_t>(1u << bit);
}

void field_block_flag_clear(int32_t bit, int32_t column, int32_t row) {
    field_block* b = field_block_at(column, row);
    if (b != nullptr && bit >= 0 && bit < 16) b->record_flags &= static_cast<uint16_t>(~(1u << bit));
}

// Directions 1 to 4 are column + 1, column - 1, row - 1 and row + 1. The position must lie within
// the grid, but its own block may be an empty one.
bool field_block_neighbour_exists(const Vec3f* position, int32_t direction) {
    int32_t c, r;
    field_pos_to_block(&c, &r, position);
    if (field_current == nullptr || c < 0 || r < 0 || c >= field_current->columns || r >= field_current->rows)
        return false;
    switch (direction) {
    case 1: return field_block_exists(c + 1, r);
    case 2: return field_block_exists(c - 1, r);
    case 3: return field_block_exists(c, r - 1);
    case 4: return field_block_exists(c, r + 1);
    default: return false;
    }
}

// Searches row by row and reports the first match: entry 37 is ux 5, uz 2. With several matches
// the smallest uz wins, then the smallest ux. The outputs stay unchanged when nothing is found.
bool field_find_item_in_block(int32_t* ux, int32_t* uz, uint16_t code, int32_t column, int32_t row) {
    const uint16_t* items = field_block_items(column, row);
    if (items == nullptr) return false;
    for (int32_t i = 0; i < 256; i++) {
        if (items[i] == code) {
            *ux = i & 15;
            *uz = i >> 4;
            return true;
        }
    }
    return false;
}

// True as soon as one unit of the field holds one of the n codes. Blocks without items are passed
// over.
bool field_has_any_code(const uint16_t* codes, int32_t n) {
    if (field_current == nullptr) return false;
    for (int32_t r = 0; r < field_current->rows; r++)
        for (int32_t c = 0; c < field_current->columns; c++) {
            const uint16_t* items = field_block_items(c, r);
            if (items == nullptr) continue;
            for (int32_t i = 0; i < 256; i++)
                for (int32_t k = 0; k < n; k++)
                    if (items[i] == codes[k]) return true;
        }
    return false;
}

// Both ends of the range count.
int32_t field_block_count_codes_in_range(int32_t column, int32_t row, uint16_t lo, uint16_t hi) {
    const uint16_t* items = field_block_items(column, row);
    if (items == nullptr) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < 256; i++) n += items[i] >= lo && items[i] <= hi;
    return n;
}

int32_t field_count_codes_in_range(uint16_t lo, uint16_t hi) {
    if (field_current == nullptr) return 0;
    int32_t n = 0;
    for (int32_t r = 0; r < field_current->rows; r++)
        for (int32_t c = 0; c < field_current->columns; c++) n += field_block_count_codes_in_range(c, r, lo, hi);
    return n;
}

// The limits are those of the 7 by 10 table and not of the current field, though a field must be
// present.
uint8_t field_town_block_type(int32_t column, int32_t row) {
    if (field_current == nullptr || column < 0 || row < 0 || column > 6 || row > 9) return kFieldNoTownKind;
    return field_town_kinds[column + 7 * row];
}

// A cell matches when it has every bit of the mask, and the lowest cell wins. A miss answers false
// and sets both outputs to 0, which is also a real cell, so the result has to be looked at.
bool field_find_block_of_kind(int32_t* column, int32_t* row, uint32_t mask) {
    for (int32_t cell = 0; cell < 70; cell++) {
        if ((field_town_kind_flags[cell] & mask) == mask) {
            *column = cell % 7;
            *row = cell / 7;
            return true;
        }
    }
    *column = 0;
    *row = 0;
    return false;
}

// Drops the results of the searches, so a kind that is not found shows as column 0, row 0.
void field_find_blocks_of_kind(int32_t* columns, int32_t* rows, const uint32_t* masks, int32_t n) {
    for (int32_t i = 0; i < n; i++) field_find_block_of_kind(&columns[i], &rows[i], masks[i]);
}

int32_t field_town_layout_block_type_no(void) {
    int32_t c, r;
    field_find_block_of_kind(&c, &r, 0x8000);
    const int32_t cell = c + 7 * r;
    // The search result was not kept, and a miss also gives cell 0. Testing the flag once more
    // tells a miss from a real find there.
    if ((field_town_kind_flags[cell] & 0x8000) == 0) return -1;
    return field_town_kinds[cell] - 69;
}

// Finds the block with kind bit 4, then looks in it for item 0x5825 and, failing that, 0xF103. The
// output is left alone when either search fails.
bool field_find_landmark_front(int16_t* out) {
    int32_t c, r, ux, uz;
    if (!field_find_block_of_kind(&c, &r, 4)) return false;
    if (!field_find_item_in_block(&ux, &uz, 0x5825, c, r) && !field_find_item_in_block(&ux, &uz, 0xF103, c, r))
        return false;
    // The centre of the unit in world coordinates: column 3 with unit 7 is 1920 + 280 + 20 = 2220.
    // The values are x, z and a zero.
    out[0] = static_cast<int16_t>(640 * c + 40 * ux + 20);
    out[1] = static_cast<int16_t>(640 * r + 40 * uz + 20);
    out[2] = 0;
    return true;
}

// Block of a position: a true floor, so positions just west or north of the field land in block
// -1 rather than block 0.
bool field_pos_to_block(int32_t* column, int32_t* row, const Vec3f* position) {
    *column = static_cast<int32_t>(std::floor(position->x / 640.0f));
    *row = static_cast<int32_t>(std::floor(position->z / 640.0f));
    return field_block_exists(*column, *row);
}

// The far edge still counts as inside: x = 640 * columns gives unit 16 * columns, one past the
// last. The item and attribute lookups by unit reject that number, so it does not index a block.
// The outputs are written even when the answer is false.
bool field_pos_to_unit(int32_t* ux, int32_t* uz, const Vec3f* position) {
    *ux = trunc_to(position->x, 40);
    *uz = trunc_to(position->z, 40);
    if (field_current == nullptr) return false;
    return position->x >= 0.0f && position->x <= 640.0f * field_current->columns && position->z >= 0.0f &&
           position->z <= 640.0f * field_current->rows;
}

// Here the far edge is outside, unlike in field_pos_to_unit, and a position outside gives unit 0,
// 0 with false.
bool field_pos_to_unit_in_block(int32_t* ux, int32_t* uz, const Vec3f* position) {
    if (field_current != nullptr && position->x >= 0.0f && position->x < 640.0f * field_current->columns &&
        position->z >= 0.0f && position->z < 640.0f * field_current->rows) {
        *ux = trunc_to(position->x, 40) & 15;
        *uz = trunc_to(position->z, 40) & 15;
        return true;
    }
    *ux = 0;
    *uz = 0;
    return false;
}

// The answer is that of the block alone. All four outputs are written either way, so callers
// should test it before using them.
bool field_pos_to_block_and_unit(int32_t* column, int32_t* row, int32_t* ux, int32_t* uz, const Vec3f* position) {
    const bool exists = field_pos_to_block(column, row, position);
    *ux = trunc_to(position->x, 40) & 15;
    *uz = trunc_to(position->z, 40) & 15;
    return exists;
}

// Takes units counted across the whole field. Unit 37 is in block 2, and unit -1 in block -1,
// which does not exist.
bool field_unit_to_block(int32_t* column, int32_t* row, int32_t ux, int32_t uz) {
    *column = floor_div(ux, 16);
    *row = floor_div(uz, 16);
    return field_block_exists(*column, *row);
}

// The low four bits are the place within the block: unit 37 is unit 5 of block 2.
bool field_unit_to_unit_in_block(int32_t* bx, int32_t* bz, int32_t ux, int32_t uz) {
    const bool inside =
        field_current != nullptr && field_unit_in_field(ux, uz, field_current->columns, field_current->rows);
    *bx = inside ? ux & 15 : 0;
    *bz = inside ? uz & 15 : 0;
    return inside;
}

// The field is 16 units per block in both directions, so 7 columns allow units 0 to 111.
bool field_unit_in_field(int32_t ux, int32_t uz, int32_t columns, int32_t rows) {
    return ux >= 0 && ux < 16 * columns && uz >= 0 && uz < 16 * rows;
}

// Gives the centre of the unit and leaves y alone, so a caller that needs a height must set it.
// The position is computed even for a unit outside the field.
bool field_unit_to_pos(Vec3f* position, int32_t ux, int32_t uz) {
    position->x = static_cast<float>(40 * ux + 20);
    position->z = static_cast<float>(40 * uz + 20);
    return field_current != nullptr && field_unit_in_field(ux, uz, field_current->columns, field_current->rows);
}

int32_t field_coord_to_unit(float f) { return trunc_to(f, 40); }

bool field_block_origin(float* x, float* z, int32_t column, int32_t row) {
    *x = 640.0f * static_cast<float>(column);
    *z = 640.0f * static_cast<float>(row);
    return field_block_exists(column, row);
}

void field_unit_corner_pos(Vec3f* position, int32_t column, int32_t row, int32_t ux, int32_t uz) {
    position->x = static_cast<float>(640 * column + 40 * ux);
    position->y = 0.0f;
    position->z = static_cast<float>(640 * row + 40 * uz);
}

// Half a unit is added to the corner. The height stays at the 0 the corner call wrote.
void field_unit_center_pos(Vec3f* position, int32_t column, int32_t row, int32_t ux, int32_t uz) {
    field_unit_corner_pos(position, column, row, ux, uz);
    position->x += 20.0f;
    position->z += 20.0f;
}

// The inverse of field_world_to_block_local. The result is computed even when the block does not
// exist.
bool field_block_local_to_world(Vec3f* out, const Vec3f* local, int32_t column, int32_t row) {
    float x, z;
    const bool exists = field_block_origin(&x, &z, column, row);
    *out = {local->x + x, local->y, local->z + z};
    return exists;
}

// The block comes from a true floor, so the local position also stays within 0 to 640 west or
// north of the field: x = -10 is in block -1 and becomes 630.
void field_world_to_block_local(Vec3f* out, const Vec3f* position) {
    int32_t c, r;
    field_pos_to_block(&c, &r, position);
    *out = {position->x - 640.0f * static_cast<float>(c), position->y, position->z - 640.0f * static_cast<float>(r)};
}

// Moves the position to the centre of its unit and keeps y: x = 95 is in unit 2 and becomes 100.
// The answer tells whether the block exists; the position is moved regardless.
bool field_snap_to_unit_center(Vec3f* position) {
    int32_t c, r;
    const bool exists = field_pos_to_block(&c, &r, position);
    position->x = static_cast<float>(40 * trunc_to(position->x, 40) + 20);
    position->z = static_cast<float>(40 * trunc_to(position->z, 40) + 20);
    return exists;
}

uint32_t* field_unit_attr(int32_t ux, int32_t uz) {
    int32_t bx, bz;
    field_block* b = block_of_unit(ux, uz, &bx, &bz);
    if (b == nullptr) {
        // Set again on each use because callers get a writable pointer, and a value written
        // through it must not show up in a later answer.
        g_default_attr = kFieldDefaultAttr;
        return &g_default_attr;
    }
    return &b->attrs[bx + 16 * bz];
}

uint32_t* field_unit_attr_at_pos(const Vec3f* position) {
    int32_t ux, uz;
    field_pos_to_unit(&ux, &uz, position);
    return field_unit_attr(ux, uz);
}

// 31 is the answer for a unit without a block.
uint8_t field_unit_flat_height(int32_t ux, int32_t uz) {
    int32_t bx, bz;
    field_block* b = block_of_unit(ux, uz, &bx, &bz);
    return b != nullptr ? b->flat[bx + 16 * bz] : 31;
}

// The pointer leads into the block's own item array, so writing through it changes the field
// without setting items_changed. Null when the unit has no block or the block has no items.
uint16_t* field_item_ptr_at_unit(int32_t ux, int32_t uz) {
    int32_t bx, bz;
    field_block* b = block_of_unit(ux, uz, &bx, &bz);
    return b != nullptr && b->items != nullptr ? &b->items[bx + 16 * bz] : nullptr;
}

uint16_t* field_item_ptr_at_pos(const Vec3f* position) {
    int32_t ux, uz;
    if (!field_pos_to_unit(&ux, &uz, position)) return nullptr;
    return field_item_ptr_at_unit(ux, uz);
}

// The units are those within the block. On failure the code is set to 0xFFFF, so a caller that
// ignores the answer does not read an old value.
bool field_item_at(uint16_t* code, int32_t column, int32_t row, int32_t ux, int32_t uz) {
    const uint16_t* items = field_block_items(column, row);
    if (items == nullptr || ux < 0 || uz < 0 || ux > 15 || uz > 15) {
        *code = 0xFFFF;
        return false;
    }
    *code = items[ux + 16 * uz];
    return true;
}

// Refuses blocks with the read-only layout. With mark set, a successful write is also noted in
// items_changed; a refused one is not.
bool field_set_item_at_unit(uint16_t code, int32_t ux, int32_t uz, int32_t mark) {
    int32_t bx, bz;
    field_block* b = block_of_unit(ux, uz, &bx, &bz);
    if (b == nullptr || b->items == nullptr || b->layout == kFieldReadOnlyLayout) return false;
    b->items[bx + 16 * bz] = code;
    if (mark) field_mark_changed();
    return true;
}

bool field_set_item_at_pos(uint16_t code, const Vec3f* position, int32_t mark) {
    int32_t ux, uz;
    if (!field_pos_to_unit(&ux, &uz, position)) return false;
    return field_set_item_at_unit(code, ux, uz, mark);
}

// Goes by block and unit within it. Unlike field_set_item_at_unit, it does not look at the layout
// or note the change, so a caller that wants it noted must call field_mark_changed.
bool field_set_item_in_block(uint16_t code, int32_t column, int32_t row, int32_t ux, int32_t uz) {
    uint16_t* items = field_block_items(column, row);
    if (items == nullptr || ux < 0 || uz < 0 || ux > 15 || uz > 15) return false;
    items[ux + 16 * uz] = code;
    return true;
}

void field_mark_changed(void) {
    if (field_current != nullptr) field_current->items_changed = 1;
}

bool field_find_code_around(Vec3f* position, uint16_t code) {
    return find_around(position, code, field_item_ptr_at_pos);
}

bool field_find_layer1_code_around(Vec3f* position, uint16_t code) {
    return find_around(position, code, field_room_layer1_ptr_at_pos);
}

// Layer 0 is the item array of the field's first block; 1 to 3 are the separate layers, stored
// from index 0. Only block 0, 0 has layers, and a field without the separate ones answers null
// even for layer 0.
uint16_t* field_room_layer(int32_t column, int32_t row, int32_t n) {
    const field_info* f = field_current;
    if (f == nullptr || f->layers == nullptr || column != 0 || row != 0 || n < 0 || n > 3) return nullptr;
    if (n == 0) return f->blocks != nullptr ? f->blocks[0].items : nullptr;
    return f->layers->layer[n - 1];
}

// Both conversions must succeed: the first asks whether the block exists, the second whether the
// unit lies in the field and where in the block it is.
uint16_t* field_room_layer1_ptr_at_unit(int32_t ux, int32_t uz) {
    int32_t c, r, bx, bz;
    if (!field_unit_to_block(&c, &r, ux, uz) || !field_unit_to_unit_in_block(&bx, &bz, ux, uz)) return nullptr;
    uint16_t* layer = field_room_layer(c, r, 1);
    return layer != nullptr ? &layer[bx + 16 * bz] : nullptr;
}

uint16_t* field_room_layer1_ptr_at_pos(const Vec3f* position) {
    int32_t ux, uz;
    if (!field_pos_to_unit(&ux, &uz, position)) return nullptr;
    return field_room_layer1_ptr_at_unit(ux, uz);
}

// Works for layers 0 to 3 and notes the change in items_changed after each successful write.
bool field_set_room_layer(uint16_t value, int32_t ux, int32_t uz, int32_t n) {
    int32_t c, r, bx, bz;
    if (!field_unit_to_block(&c, &r, ux, uz) || !field_unit_to_unit_in_block(&bx, &bz, ux, uz)) return false;
    uint16_t* layer = field_room_layer(c, r, n);
    if (layer == nullptr) return false;
    layer[bx + 16 * bz] = value;
    field_mark_changed();
    return true;
}

// The result of the write itself, so a missing layer 1 answers false.
bool field_set_room_layer_at_pos(uint16_t value, const Vec3f* position) {
    int32_t ux, uz;
    if (!field_pos_to_unit(&ux, &uz, position)) return false;
    return field_set_room_layer(value, ux, uz, 1);
}

// Makes the block at this position the current one for the play state and marks it as assigned.
// With keep set, the block left behind is remembered as the previous one; otherwise the previous
// one is made invalid.
bool field_set_actor_block(PlayState* play, const Vec3f* position, int32_t keep) {
    if (field_current == nullptr) return false;
    field_current->actor_block_assigned = 1;
    if (keep) {
        // Must come before the view is overwritten below, or the previous block would equal the
        // new one.
        play->block_view_previous = play->block_view;
    } else {
        // As a signed byte this is -1, which is no column of a field. The next line does the same
        // for the row.
        play->block_view_previous.column = static_cast<int8_t>(255);
        play->block_view_previous.row = static_cast<int8_t>(255);
        play->block_view_previous.items = nullptr;
    }
    int32_t c, r;
    const bool exists = field_pos_to_block(&c, &r, position);
    field_block_view& v = play->block_view;
    v.column = static_cast<int8_t>(c);
    v.row = static_cast<int8_t>(r);
    v.x = 640.0f * static_cast<float>(c);
    v.z = 640.0f * static_cast<float>(r);
    // A block that does not exist still sets the column, row and origin of the view, but leaves it
    // without items.
    v.items = exists ? field_block_items(c, r) : nullptr;
    play->player_block_x = v.column;
    play->player_block_z = v.row;
    return exists;
}

bool field_actor_block_assigned(void) { return field_current != nullptr && field_current->actor_block_assigned; }
void field_actor_block_clear(void) {
    if (field_current != nullptr) field_current->actor_block_assigned = 0;
}

// Uses the first actor in the player list of the running play. Without a play or a player the
// outputs are not written.
bool field_player_block(int32_t* column, int32_t* row) {
    if (play_running == nullptr) return false;
    const Actor* player = play_running->actors.lists[kPartPlayer].head;
    if (player == nullptr) return false;
    return field_pos_to_block(column, row, &player->world.pos);
}

namespace {

// A range of field ids, both ends included, and the extent its rooms have.
struct Extent {
    uint16_t lo, hi;
    float x, z;
};
constexpr Extent kInteriorExtents[] = {
    {0x3004, 0x3004, 400, 400}, {0x3006, 0x3006, 440, 320}, {0x3007, 0x3007, 440, 480},
    {0x3008, 0x3009, 480, 560}, {0x300B, 0x300B, 320, 640}, {0x300C, 0x300D, 640, 640},
    {0x300E, 0x300F, 560, 640}, {0x3010, 0x3010, 400, 320}, {0x3011, 0x3012, 240, 260},
};

// Starts from a full block of 640 by 640 and narrows it by the top four bits of the field id. Ids
// of other groups, or no field at all, keep the full block.
void camera_extent(float* x, float* z) {
    *x = 640.0f;
    *z = 640.0f;
    if (field_current == nullptr) return;
    const uint16_t id = field_current->id;
    const uint32_t scene = common_data.save.header.scene;
    switch (id & 0xF000) {
    case 0x3000:
        *x = *z = 320.0f;
        // Ids of this group that are in no row keep the 320 by 320 set just before.
        for (const Extent& e : kInteriorExtents)
            if (id >= e.lo && id <= e.hi) {
                *x = e.x;
                *z = e.z;
            }
        return;
    case 0x4000: *x = *z = 320.0f; return;
    case 0x6000: {
        // These scenes have a fixed size and must be handled before the house size is read, which
        // would otherwise decide.
        if (scene == 41) {
            *x = 320.0f;
            *z = 360.0f;
            return;
        }
        if ((scene >= 42 && scene <= 45) || scene == 47) {
            *x = 400.0f;
            *z = 440.0f;
            return;
        }
        static constexpr float kX[] = {240, 320, 400, 400}, kZ[] = {280, 360, 440, 440};
        // The room shown is that of house id & 3, whoever plays: a visited house is framed by
        // its own size.
        const uint8_t size = common_data.save.houses[id & 3][0x2A];
        // Bit 4 of the size byte selects the last entry whatever the lower bits say; without it
        // they are the index. Size 1 gives 320 by 360, sizes 2 and 3 both give 400 by 440.
        int32_t i = (size & 4) ? 3 : (size & 7);
        if (i > 3) i = 3;
        *x = kX[i];
        *z = kZ[i];
        return;
    }
    default: return;
    }
}

} // namespace

// Works out both extents on every call, so the answer follows a change of field or house size at
// once.
float field_camera_extent_x(void) {
    float x, z;
    camera_extent(&x, &z);
    return x;
}

float field_camera_extent_z(void) {
    float x, z;
    camera_extent(&x, &z);
    return z;
}

namespace least {
int32_t field_block_is_excluded(int32_t, int32_t) {
    LEAST_FORM_REACHED();
    return 0;
}
int32_t field_is_entry_unit(int32_t, int32_t, int32_t, int32_t) {
    LEAST_FORM_REACHED();
    return 0;
}
} // namespace least
LEAST_FORM_SLOT(14, field_block_is_excluded);
LEAST_FORM_SLOT(14, field_is_entry_unit);
