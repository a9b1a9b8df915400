/*
 * Changes and queries what blocks hold: item codes, one-bit unit flags, structures spanning
 * several units, actor records and families of item codes. Structure placement runs from
 * field_town_item_put through a shape table down to a single-unit write that also clears the
 * unit's flag. While an outdoor field is built, the placement and flag lookups use its blocks;
 * inside another field they use the saved town instead. The marker routines and the town counters
 * read the saved town in either case. Flag calls that take a position or a field-wide unit narrow
 * it to one block's bitmap and end in field_unit_flag_op. Item arrays hold 256 codes, indexed ux +
 * 16 * uz.
 */
#include "game/m_field_item.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/m_police.h"
#include "game/m_actor.h"
#include "game/m_field_info.h"
#include "game/m_museum.h"
#include "game/svc_messages.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// Saved blocks are counted from 1, in 5 columns and 6 rows. This must hold before stored_index is
// used, which does no checking.
bool stored_block(int32_t column, int32_t row) { return column >= 1 && column <= 5 && row >= 1 && row <= 6; }
// Row-major index from 0 to 29: column 3, row 3 gives 2 * 5 + 2 = 12.
int32_t stored_index(int32_t column, int32_t row) { return (row - 1) * 5 + (column - 1); }

// False both without a field and for ids with any of the top four bits set, so callers that must
// tell these apart check field_current themselves.
bool outdoor_field() { return field_current != nullptr && (field_current->id & 0xF000) == 0; }

// One row per footprint kind, as inclusive offsets from an anchor unit. The ux and uz limits bound
// the anchor, not the offsets, so that the whole shape stays in one block: a shape reaching from
// -1 to 1 needs an anchor from 1 to 14.
struct Shape {
    int8_t dx0, dx1, dz0, dz1; // placement shape
    // Offset of the one unit that receives the code; the rest of the shape receives the filler.
    int8_t cx, cz;             // code unit
    int8_t ux_lo, ux_hi, uz_lo, uz_hi;
    // Read only by field_structure_covers_unit, and it may differ from what is written: kind 4
    // writes 3 by 2 units but covers 3 by 3, while kind 10 writes 3 by 3 and covers just its
    // anchor.
    int8_t ox0, ox1, oz0, oz1; // overlap rectangle
};
constexpr Shape kShapes[12] = {
    {0, 0, 0, 0, 0, 0, 0, 15, 0, 15, 0, 0, 0, 0},    {0, 1, 0, 0, 0, 0, 0, 14, 0, 14, 0, 1, 0, 0},
    {0, 1, 0, 1, 0, 0, 0, 14, 0, 14, 0, 1, 0, 1},    {0, 1, -1, 1, 0, 0, 0, 14, 1, 14, -1, 1, 0, 1},
    {-1, 1, 0, 1, 0, 0, 1, 14, 0, 14, -1, 1, -1, 1}, {-1, 1, -1, 1, 0, 0, 1, 14, 1, 14, -1, 1, -1, 1},
    {-1, 1, -1, 1, 0, -1, 1, 14, 1, 14, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 15, 0, 15, 0, 1, 0, 1},
    {0, 1, 0, 1, 0, 0, 0, 14, 0, 14, -1, 1, -1, 1},  {0, 1, -1, 1, 0, 0, 0, 14, 1, 14, -1, 1, -1, 1},
    {-1, 1, -1, 1, 0, 0, 1, 14, 1, 14, 0, 0, 0, 0},  {-1, 1, -1, 1, 0, -1, 1, 14, 1, 14, 0, 0, 0, 0},
};

bool in_list(uint16_t code, const uint16_t* list, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (list[i] == code) return true;
    return false;
}

constexpr uint16_t kFixedSingles[] = {2048, 2053, 2061, 2069, 2077, 2085, 2093, 2098,
                                      2103, 2132, 2140, 2141, 2146, 2147, 2153};
// Not the same set as kFixedSingles: 2140, 2146 and 2153 are absent, and 2127 is listed because
// the clearable range ends at 2125.
constexpr uint16_t kClearableSingles[] = {2048, 2053, 2061, 2069, 2077, 2085, 2093, 2098, 2103, 2127, 2132, 2141, 2147};
// Equals kFixedSingles without 2048 and 2153, which the range test in field_code_is_plaza already
// shuts out. A change to one list usually needs the same change in the other.
constexpr uint16_t kPlazaExcluded[] = {2053, 2061, 2069, 2077, 2085, 2093, 2098, 2103, 2132, 2140, 2141, 2146, 2147};

// Position of the last remembered query on an empty unit. It is shared by all callers of
// field_classify_unit and starts at the origin.
Vec3f g_remembered{};

} // namespace

// Unit flags.
uint16_t* field_unit_flag_bits(int32_t column, int32_t row) {
    // The same split as in field_town_put_items, so items and flags come from the same side.
    // Without a built field this still answers with the saved flags, whereas field_town_put_items
    // answers null.
    if (outdoor_field()) {
        field_block* b = field_block_at(column, row);
        return b != nullptr ? b->unit_flags : nullptr;
    }
    return stored_block(column, row) ? common_data.save.unit_flags[stored_index(column, row)] : nullptr;
}

// Op 0 sets, 1 clears and 2 tests. The bitmap has one word per uz and one bit per ux, so unit (3,
// 2) is bit 3, value 8, of word 2. Clearing returns 0, the same as a refused call, so its result
// tells nothing.
int32_t field_unit_flag_op(uint16_t* bitmap, int32_t ux, int32_t uz, int32_t op) {
    if (bitmap == nullptr || ux < 0 || uz < 0 || ux > 15 || uz > 15) return 0;
    const uint16_t bit = static_cast<uint16_t>(1u << ux);
    switch (op) {
    case 0: bitmap[uz] |= bit; return 1;
    case 1: bitmap[uz] &= static_cast<uint16_t>(~bit); return 0;
    case 2: return (bitmap[uz] & bit) != 0;
    default: return 0;
    }
}

int32_t field_unit_flag_op_in_block(int32_t column, int32_t row, int32_t ux, int32_t uz, int32_t op) {
    return field_unit_flag_op(field_unit_flag_bits(column, row), ux, uz, op);
}

namespace {

int32_t flag_at(int32_t ux, int32_t uz, int32_t op) {
    int32_t c, r, bx, bz;
    field_unit_to_block(&c, &r, ux, uz);
    // Outside the field nothing is touched and the answer is 0, which a test cannot tell from a
    // clear flag.
    if (!field_unit_to_unit_in_block(&bx, &bz, ux, uz)) return 0;
    return field_unit_flag_op_in_block(c, r, bx, bz, op);
}

int32_t flag_at_pos(const Vec3f* p, int32_t op) {
    int32_t ux, uz;
    if (!field_pos_to_unit(&ux, &uz, p)) return 0;
    return flag_at(ux, uz, op);
}

} // namespace

int32_t field_unit_flag_set_at(int32_t ux, int32_t uz) { return flag_at(ux, uz, 0); }
int32_t field_unit_flag_clear_at(int32_t ux, int32_t uz) { return flag_at(ux, uz, 1); }
int32_t field_unit_flag_test_at(int32_t ux, int32_t uz) { return flag_at(ux, uz, 2); }
int32_t field_unit_flag_set_at_pos(const Vec3f* p) { return flag_at_pos(p, 0); }
int32_t field_unit_flag_clear_at_pos(const Vec3f* p) { return flag_at_pos(p, 1); }
int32_t field_unit_flag_test_at_pos(const Vec3f* p) { return flag_at_pos(p, 2); }
int32_t field_unit_flag_clear_in(uint16_t* bitmap, int32_t ux, int32_t uz) {
    return field_unit_flag_op(bitmap, ux, uz, 1);
}
int32_t field_unit_flag_test_in(uint16_t* bitmap, int32_t ux, int32_t uz) {
    return field_unit_flag_op(bitmap, ux, uz, 2);
}
void field_block_flag_clear_unit(int32_t column, int32_t row, int32_t ux, int32_t uz) {
    field_unit_flag_op_in_block(column, row, ux, uz, 1);
}
void field_unit_flags_clear_block(int32_t column, int32_t row) {
    // 32 bytes are the 16 rows of one 16-bit word each.
    if (uint16_t* bits = field_unit_flag_bits(column, row)) std::memset(bits, 0, 32);
}

// Placement.
int32_t field_place_item(uint16_t* items, uint16_t code, uint16_t, int32_t column, int32_t row, int32_t ux, int32_t uz,
                         int32_t keep) {
    uint16_t& unit = items[ux + 16 * uz];
    // Must come before the write, while the unit still holds the code being displaced. A non-zero
    // keep skips this hand-over.
    if (!keep) police_add_lost_item(unit);
    unit = code;
    // The flag described the code that was there before, so the new one starts with it clear.
    field_block_flag_clear_unit(column, row, ux, uz);
    // The collision call takes field-wide units: column 2 and ux 3 give 35.
    m_collision_bg_flatten_unit_at_unit(ux + 16 * column, uz + 16 * row);
    return 1;
}

int32_t field_place_footprint(int32_t kind, uint16_t* items, uint16_t code, uint16_t filler, int32_t column,
                              int32_t row, int32_t ux, int32_t uz, int32_t keep) {
    if (kind < 0 || kind > 11 || items == nullptr) return 0;
    const Shape& s = kShapes[kind];
    // Tested once for the whole shape before the first write, so a refused placement leaves the
    // block unchanged.
    if (ux < s.ux_lo || ux > s.ux_hi || uz < s.uz_lo || uz > s.uz_hi) return 0;
    for (int32_t dz = s.dz0; dz <= s.dz1; dz++)
        for (int32_t dx = s.dx0; dx <= s.dx1; dx++) {
            // With the anchor at (8, 8), kinds 5 and 6 both write units 7 to 9 each way, but kind
            // 5 puts the code at (8, 8) and kind 6 at (8, 7).
            const uint16_t put = (dx == s.cx && dz == s.cz) ? code : filler;
            field_place_item(items, put, filler, column, row, ux + dx, uz + dz, keep);
        }
    return 1;
}

// Gives the offset from a structure's anchor to the unit that holds its code. The outputs stay
// unwritten when 0 is returned.
int32_t field_footprint_code_offset(uint16_t code, int32_t* dx, int32_t* dz) {
    const int32_t kind = field_footprint_kind(code);
    if (kind < 0 || kind >= 12) return 0;
    *dx = kShapes[kind].cx;
    *dz = kShapes[kind].cz;
    return 1;
}

// Maps a code to its row in kShapes, or -1 when it has no footprint. The tests go upwards and each
// relies on those before it, so their order matters: 0x5827 passes everything up to 0x5825 and
// stops at the 0x5829 test with kind 10.
int32_t field_footprint_kind(uint16_t c) {
    if (c < 0x5800 || c > 0x585F) return -1;
    if (c <= 0x5803) return -1;
    if (c <= 0x5807) return 5;
    if (c <= 0x580C) return -1;
    if (c <= 0x5824) return 0;
    if (c == 0x5825) return -1;
    if (c <= 0x5829) return 10;
    if (c <= 0x582B) return 5;
    if (c == 0x582C) return 0;
    if (c <= 0x582E) return 6;
    if (c <= 0x5830) return 5;
    if (c == 0x5831) return 6;
    if (c == 0x5832) return 5;
    if (c == 0x5833) return 0;
    if (c <= 0x5835) return 6;
    if (c <= 0x5837) return 0;
    if (c <= 0x5839) return 5;
    if (c <= 0x5844) return 0;
    if (c == 0x5845) return 1;
    if (c <= 0x5847) return 5;
    if (c == 0x5848) return 4;
    if (c == 0x5849) return 10;
    if (c <= 0x5852) return -1;
    return 0;
}

uint16_t* field_town_put_items(int32_t column, int32_t row) {
    // Needed because outdoor_field is also false without a field, which would otherwise lead on to
    // the saved town.
    if (field_current == nullptr) return nullptr;
    if (outdoor_field()) return field_block_exists(column, row) ? field_block_items(column, row) : nullptr;
    return stored_block(column, row) ? common_data.save.town_items[stored_index(column, row)] : nullptr;
}

// Mode 1 takes a structure away; other modes put one down, with 0xFFFF in the units around its
// code. Returns 0 with nothing changed if the code has no footprint, the block is absent or the
// shape does not fit.
int32_t field_town_item_put(uint16_t code, int32_t column, int32_t row, int32_t ux, int32_t uz, int32_t mode) {
    if (outdoor_field() && (code >> 12) != 5) return 0;
    uint16_t* items = field_town_put_items(column, row);
    const int32_t kind = field_footprint_kind(code);
    if (kind < 0 || kind >= 12 || items == nullptr) return 0;
    uint16_t filler = 0xFFFF, anchor = code;
    int32_t keep = 0;
    if (mode == 1) {
        filler = 0;
        // The units being emptied hold the structure's own codes, so they are not handed on as
        // lost items.
        keep = 1;
        // Kinds below 7 leave the code unit empty, while larger kinds leave a marker: 0x5804 is
        // kind 5 and gives 0, 0x5826 is kind 10 and gives a marker. The marker is drawn before
        // anything is written, so the choice reflects the block as it stood.
        anchor = kind < 7 ? 0 : field_random_marker_for_block(column, row);
    }
    if (!field_place_footprint(kind, items, anchor, filler, column, row, ux, uz, keep)) return 0;
    field_mark_changed();
    return 1;
}

// Whether unit (x, z) lies under the code anchored at (ax, az), edges included. A kind 5 structure
// at ax 8 covers x 7 to 9. A code without a footprint covers only its own unit.
bool field_structure_covers_unit(int32_t x, int32_t z, uint16_t code, int32_t ax, int32_t az) {
    const int32_t kind = (code >> 12) == 5 ? field_footprint_kind(code) : -1;
    if (kind < 0 || kind >= 12) return x == ax && z == az;
    const Shape& s = kShapes[kind];
    return x >= ax + s.ox0 && x <= ax + s.ox1 && z >= az + s.oz0 && z <= az + s.oz1;
}

uint16_t field_random_native_other_item(void) {
    uint16_t code = static_cast<uint16_t>(0x2800 + random_below(4));
    // Drawing from four codes and stepping over the native one keeps the odds even: with native
    // 0x2801 the draws give 0x2800, 0x2802, 0x2803 and 0x2804.
    if (code >= common_data.save.native_fruit) code++;
    return code;
}

// Picks a marker the block does not hold yet. The 21 codes from 0x5810 to 0x5824 form seven groups
// of three; a group with an absent code is drawn first, then one of its absent codes. If only
// 0x5816 of group 2 is present, that group yields 0x5817 or 0x5818.
uint16_t field_random_marker_for_block(int32_t column, int32_t row) {
    if (!stored_block(column, row)) return 0x5813;
    const uint16_t* items = common_data.save.town_items[stored_index(column, row)];
    bool present[21] = {};
    for (int32_t u = 0; u < 256; u++)
        if (items[u] >= 0x5810 && items[u] <= 0x5824) present[items[u] - 0x5810] = true;
    bool full[7];
    for (int g = 0; g < 7; g++) full[g] = present[3 * g] && present[3 * g + 1] && present[3 * g + 2];
    // Group 0 is reserved for cells with kind flag 0x80; calling it full keeps it out of the draw
    // elsewhere.
    if ((field_town_kind_flags[column + 7 * row] & 0x80) == 0) full[0] = true;
    int32_t open[7], nopen = 0;
    for (int g = 0; g < 7; g++)
        if (!full[g]) open[nopen++] = g;
    // With no open group the choice falls back to group 0, and further down to 0x5810 if all three
    // of its codes are present.
    const int32_t group = nopen > 0 ? open[random_below(nopen)] : 0;
    int32_t absent[3], nabsent = 0;
    for (int k = 0; k < 3; k++)
        if (!present[3 * group + k]) absent[nabsent++] = k;
    if (nabsent == 0) return 0x5810;
    return static_cast<uint16_t>(0x5810 + 3 * group + absent[random_below(nabsent)]);
}

// Turns the plain marker 0x5810 in saved rows 2 to 6 into numbered ones. The counters run on
// across blocks, so codes are spread over the town: 0x5813, 0x5816 and so on to 0x5822, then
// 0x5814, repeating after 18.
void field_number_markers(void) {
    int32_t a = 1, b = 0, s = 0;
    for (int32_t row = 2; row <= 6; row++)
        for (int32_t column = 1; column <= 5; column++) {
            uint16_t* items = common_data.save.town_items[stored_index(column, row)];
            const bool group0 = (field_town_kind_flags[column + 7 * row] & 0x80) != 0;
            bool first = true;
            for (int32_t u = 0; u < 256; u++) {
                if (items[u] != 0x5810) continue;
                // The first marker of a cell with flag 0x80 takes a group 0 code from its own
                // counter. When s is 0 the code stays 0x5810, so a second run would count it as
                // unnumbered again.
                if (group0 && first) {
                    items[u] = static_cast<uint16_t>(0x5810 + s);
                    s = (s + 1) % 3;
                } else {
                    items[u] = static_cast<uint16_t>(0x5810 + 3 * a + b);
                    if (++a > 6) {
                        a = 1;
                        b = (b + 1) % 3;
                    }
                }
                first = false;
            }
        }
}

// Block actor records.
int32_t field_block_add_record(uint16_t code, int32_t column, int32_t row, uint8_t ux, uint8_t uz, uint8_t argument,
                               int16_t value) {
    field_block* b = field_block_at(column, row);
    if (b == nullptr) return 0;
    const int32_t i = field_find_record_slot(b->records, 16, 0);
    if (i < 0) return 0;
    b->records[i] = {code, ux, uz, argument, 0, value};
    b->record_flags |= static_cast<uint16_t>(1u << i);
    return 1;
}

int32_t field_block_add_actor_record(uint16_t code, int32_t column, int32_t row, uint8_t ux, uint8_t uz,
                                     int16_t value) {
    // Only codes from 0x9000 up are accepted here; the argument is fixed at 255.
    if (code < 0x9000 || !field_block_exists(column, row)) return 0;
    return field_block_add_record(code, column, row, ux, uz, 255, value);
}

// Frees the first record with this code; further records with the same code stay. Only the code
// and the bit are cleared, which is enough to make the slot free for the next add.
int32_t field_block_remove_record(uint16_t code, int32_t column, int32_t row) {
    field_block* b = field_block_at(column, row);
    if (b == nullptr) return 0;
    const int32_t i = field_find_record_slot(b->records, 16, code);
    if (i < 0) return 0;
    b->records[i].code = 0;
    b->record_flags &= static_cast<uint16_t>(~(1u << i));
    return 1;
}

void field_block_flag_set_for_actor(const Actor* actor) {
    if (actor == nullptr) return;
    // The actor's spawn_word serves as the bit number in the flags of its block.
    field_block_flag_set(actor->spawn_word, actor->block_x, actor->block_z);
}

// Passing code 0 finds the first free slot. Returns -1 when nothing matches.
int32_t field_find_record_slot(const FieldActorRecord* records, int32_t n, uint16_t code) {
    for (int32_t i = 0; i < n; i++)
        if (records[i].code == code) return i;
    return -1;
}

void field_init_record_flags(void) {
    if (field_current == nullptr) return;
    for (int32_t r = 0; r < field_current->rows; r++)
        for (int32_t c = 0; c < field_current->columns; c++) {
            field_block* b = field_block_at(c, r);
            if (b == nullptr) continue;
            // Stops at the first free record, so it counts on records being packed from slot 0.
            // Bits are only added, never cleared.
            for (int32_t i = 0; i < 16 && b->records[i].code != 0; i++)
                b->record_flags |= static_cast<uint16_t>(1u << i);
        }
}

// Families.
bool field_code_is_ground_family(uint16_t code) { return (code >= 17 && code <= 41) || code == 93; }
bool field_code_is_pickup_family(uint16_t code) { return (code >= 42 && code <= 66) || code == 92; }

bool field_code_is_fixed_family(uint16_t c) {
    return (c >= 1 && c <= 4) || (c >= 8 && c <= 10) || (c >= 112 && c <= 119) || (c >= 123 && c <= 126) ||
           (c >= 2108 && c <= 2127) || in_list(c, kFixedSingles, std::size(kFixedSingles));
}

bool field_item_is_clearable(uint16_t c) {
    // Has to come first: 0 would otherwise reach case 0 below, match no range or list there, and
    // come out as not clearable.
    if (c == 0) return true;
    // Below this limit the top four bits decide: 0 goes by ranges and a list, 5 to 7 are refused,
    // and 1 to 4 and 8 are accepted, so 0x2103 is clearable.
    if (c >= 0x9000) return false;
    switch (c >> 12) {
    case 0:
        return (c >= 8 && c <= 10) || (c >= 2108 && c <= 2125) ||
               in_list(c, kClearableSingles, std::size(kClearableSingles));
    case 5:
    case 6:
    case 7: return false;
    default: return true;
    }
}

bool field_code_is_plaza(uint16_t c) {
    if ((c >= 94 && c <= 97) || c == 105 || (c >= 120 && c <= 122) || (c >= 127 && c <= 130)) return true;
    if (c < 2049 || c > 2152) return false;
    // From here on the answer is the complement of field_code_is_fixed_family within 2049 to 2152.
    if (c >= 2108 && c <= 2127) return false;
    return !in_list(c, kPlazaExcluded, std::size(kPlazaExcluded));
}

bool field_code_is_shore(uint16_t c) { return (c >= 0x2514 && c <= 0x251B) || c == 0x2807; }

// Zeroes the codes only; the unit flags are left as they are.
void field_items_clear_ground_family(uint16_t* items) {
    if (items == nullptr) return;
    for (int32_t u = 0; u < 256; u++)
        if (field_code_is_ground_family(items[u])) items[u] = 0;
}

void field_block_clear_ground_family(int32_t column, int32_t row) {
    field_items_clear_ground_family(field_block_items(column, row));
}

void field_block_clear_code_98(int32_t column, int32_t row) {
    uint16_t* items = field_block_items(column, row);
    if (items == nullptr) return;
    for (int32_t u = 0; u < 256; u++)
        if (items[u] == 98) items[u] = 0;
}

// Works on the saved block at column 3, row 3, not on the built field. The six units are ux 7 and
// 8 in rows 0 to 2; 8 + 32 = 40 is ux 8, uz 2.
void field_clear_plaza(void) {
    uint16_t* items = common_data.save.town_items[stored_index(3, 3)];
    for (int32_t u : {7, 8, 7 + 16, 8 + 16, 7 + 32, 8 + 32})
        if (field_code_is_plaza(items[u])) items[u] = 0;
}

// Removes up to n units holding the code, chosen at random when there are more, and returns how
// many went. Mode 1 takes flagged units too and clears their flags; other modes take only units
// whose flag is clear, and so find none without a bitmap.
int32_t field_block_remove_code(uint16_t code, int32_t n, uint16_t* items, uint16_t* bitmap, int32_t mode) {
    if (n < 1 || n > 256 || items == nullptr) return 0;
    int32_t cand[256], count = 0;
    for (int32_t u = 0; u < 256; u++) {
        if (items[u] != code) continue;
        if (mode == 1 || (bitmap != nullptr && !field_unit_flag_test_in(bitmap, u & 15, u >> 4))) cand[count++] = u;
    }
    auto empty = [&](int32_t u) {
        items[u] = 0;
        if (mode == 1) field_unit_flag_clear_in(bitmap, u & 15, u >> 4);
    };
    if (count <= n) {
        for (int32_t i = 0; i < count; i++) empty(cand[i]);
        return count;
    }
    for (int32_t k = 0; k < n; k++) {
        const int32_t i = random_below(count);
        empty(cand[i]);
        // The last candidate fills the gap and the count shrinks, so no unit is drawn twice: from
        // 5, 20, 33, taking 5 leaves 33, 20.
        cand[i] = cand[--count];
    }
    return n;
}

// Even draw among the block's group d units. The attribute number is the top six bits of the word,
// hence the shift by 26. The outputs are written only when true is returned.
bool field_block_random_group_d_unit(int32_t* ux, int32_t* uz, int32_t column, int32_t row) {
    const uint32_t* attrs = field_block_unit_attrs(column, row);
    if (attrs == nullptr) return false;
    int32_t units[256], n = 0;
    for (int32_t u = 0; u < 256; u++)
        if (m_collision_bg_attr_group_d(attrs[u] >> 26)) units[n++] = u;
    if (n == 0) return false;
    const int32_t u = units[random_below(n)];
    *ux = u & 15;
    *uz = u >> 4;
    return true;
}

// Returns the number of empty group d units. Unflagged shore codes are added to *shore_count,
// which is never reset here, so the caller sets its start value and can total several blocks.
int32_t field_block_count_free_group_d(int32_t* shore_count, int32_t column, int32_t row) {
    const uint16_t* items = field_block_items(column, row);
    const uint32_t* attrs = field_block_unit_attrs(column, row);
    uint16_t* bits = field_unit_flag_bits(column, row);
    if (items == nullptr || attrs == nullptr || bits == nullptr) return 0;
    int32_t n = 0;
    for (int32_t u = 0; u < 256; u++) {
        if (items[u] == 0 && m_collision_bg_attr_group_d(attrs[u] >> 26)) n++;
        if (field_code_is_shore(items[u]) && !field_unit_flag_test_in(bits, u & 15, u >> 4)) (*shore_count)++;
    }
    return n;
}

int32_t field_town_block_count_codes_in_range(int32_t column, int32_t row, uint16_t lo, uint16_t hi) {
    if (!stored_block(column, row)) return 0;
    const uint16_t* items = common_data.save.town_items[stored_index(column, row)];
    int32_t n = 0;
    // Both ends of the range count, and each match adds 1.
    for (int32_t u = 0; u < 256; u++) n += items[u] >= lo && items[u] <= hi;
    return n;
}

int32_t field_town_count_codes_in_range(uint16_t lo, uint16_t hi) {
    int32_t n = 0;
    for (int32_t r = 1; r <= 6; r++)
        for (int32_t c = 1; c <= 5; c++) n += field_town_block_count_codes_in_range(c, r, lo, hi);
    return n;
}

int32_t field_items_count_code(uint16_t code, const uint16_t* items) {
    if (items == nullptr) return 0;
    int32_t n = 0;
    for (int32_t u = 0; u < 256; u++) n += items[u] == code;
    return n;
}

bool field_pick_town_block_for_hidden_item(int32_t* column, int32_t* row, uint16_t code) {
    // The scene is read from the save, not from the built field.
    if (common_data.save.header.scene != 7) return false;
    int32_t cand[30], n = 0;
    for (int32_t r = 1; r <= 6; r++)
        for (int32_t c = 1; c <= 5; c++) {
            // Saved blocks at column 3, rows 1 and 2, are never candidates, whatever their flags.
            if (c == 3 && (r == 1 || r == 2)) continue;
            if (field_town_kind_flags[c + 7 * r] & (4 | 0x8000)) continue;
            // Full blocks are left out before the draw. Cells are packed with 7 columns to match
            // the town grid: column 3, row 4 is 31, and 31 % 7 and 31 / 7 give 3 and 4 back.
            if (field_count_free_units(c, r) > 0) cand[n++] = c + 7 * r;
        }
    if (n == 0) return false;
    const int32_t cell = cand[random_below(n)];
    *column = cell % 7;
    *row = cell / 7;
    field_place_item_random(code, *column, *row);
    return true;
}

// Sorts the unit under a position into kinds 0 to 5 and reports a code. The code is the caller's
// copy: where it is replaced below, the field itself does not change.
int32_t field_classify_unit(uint16_t* code, const Vec3f* position, int32_t remember) {
    const uint16_t* unit = field_item_ptr_at_pos(position);
    if (unit == nullptr) {
        *code = 0;
        return 1;
    }
    *code = *unit;
    // Terrain goes before contents: where no item can be placed the result is 0 for group i
    // attributes and 1 otherwise, though *code already holds the unit's code.
    if (!m_collision_bg_item_placeable_at(position)) return m_collision_bg_attr_group_i_at(position) ? 0 : 1;
    const bool flag = field_unit_flag_test_at_pos(position) != 0;
    const bool ground = field_code_is_ground_family(*code);
    int32_t kind = 1;
    // The order of tests decides overlaps. The flag is tested before the pickup family, so a
    // flagged pickup unit reports its raw code, while an unflagged one reports item_pickup_result.
    // An unflagged code of no family keeps kind 1.
    if (ground && flag)
        kind = 1;
    else if (ground)
        kind = 2;
    else if (*code == 0)
        kind = 3;
    else if (field_code_is_fixed_family(*code))
        kind = 4;
    else if (flag)
        kind = 5;
    else if (field_code_is_pickup_family(*code)) {
        *code = item_pickup_result(*code);
        kind = 5;
    }
    if (kind == 3 && remember) {
        // Moving more than 20 on either axis, half a unit, is needed before a draw, so repeated
        // queries on one spot cannot win. From x 100, going to 125 qualifies and 115 does not.
        const bool moved =
            std::fabs(position->x - g_remembered.x) > 20.0f || std::fabs(position->z - g_remembered.z) > 20.0f;
        // A one in ten chance makes an empty unit answer with code 0x2103 as kind 5.
        if (moved && random_below(10) == 1) {
            *code = 0x2103;
            kind = 5;
        }
        // Stored even when the move was too short, so distance is measured from the previous query
        // and small steps do not add up.
        g_remembered = *position;
    }
    return kind;
}
