// Background collision: reshaping units in place (attribute, heights from a record, raising).
#include "game/m_collision_bg.h"

#include "game/m_field_info.h"

#include <cmath>

namespace {

// Edits the packed word of single field units in place: the attribute, five heights and the lowest
// bit. The public functions first check that the unit lies in the loaded field and its block
// exists, and otherwise change nothing. Height changes are made in a local copy of the word and
// stored once at the end, so an early return leaves the unit as it was. An attribute of 100 means
// keep the present one.
bool unit_in_field(int32_t ux, int32_t uz) {
    return field_current != nullptr && field_unit_in_field(ux, uz, field_current->columns, field_current->rows) &&
           field_block_exists(ux >> 4, uz >> 4);
}

uint32_t with_height(uint32_t word, int i, uint32_t h) {
    // Heights take five bits each; masking h stops a large value from spilling into the bits
    // beside it.
    const int shift = kBgHeightShift[i];
    return (word & ~(31u << shift)) | ((h & 31u) << shift);
}

uint32_t with_attr(uint32_t word, uint32_t attribute) { return (word & 0x03FFFFFFu) | ((attribute & 63u) << 26); }

} // namespace

// Returns the unit's word, or null outside the field. Passing 100 makes it a plain lookup.
uint32_t* m_collision_bg_set_attr_at(const Vec3f* position, uint32_t attribute) {
    const int32_t ux = bg_unit_of(position->x), uz = bg_unit_of(position->z);
    if (!unit_in_field(ux, uz)) return nullptr;
    uint32_t* w = field_unit_attr(ux, uz);
    if (attribute != 100) *w = with_attr(*w, attribute);
    return w;
}

void m_collision_bg_set_unit_heights_at_unit(int32_t ux, int32_t uz, const uint8_t record[7], const char*, int32_t) {
    if (!unit_in_field(ux, uz)) return;
    uint32_t* w = field_unit_attr(ux, uz);
    const int32_t base = field_unit_flat_height(ux, uz);
    uint32_t word = *w;
    bool flat = true;
    // Decides the path: a level unit can be given a new shape, an uneven one can only be
    // flattened.
    for (int i = 1; i < 5; i++) flat = flat && bg_word_height(word, i) == bg_word_height(word, 0);
    if (flat) {
        for (int i = 0; i < 5; i++) {
            // Record bytes 1 to 5 are signed offsets from the base: 0xFE on base 4 gives 2. The
            // clamp keeps the result within five bits.
            int32_t h = base + static_cast<int8_t>(record[1 + i]);
            h = h < 0 ? 0 : (h > 31 ? 31 : h);
            word = with_height(word, i, static_cast<uint32_t>(h));
        }
        word = (word & ~1u) | (record[6] & 1u);
    } else {
        // A nonzero offset on an uneven unit leaves it alone, attribute included.
        for (int i = 1; i <= 5; i++)
            if (record[i] != 0) return;
        for (int i = 0; i < 5; i++) word = with_height(word, i, static_cast<uint32_t>(base));
        word &= ~1u;
    }
    if (record[0] != 100) word = with_attr(word, record[0]);
    *w = word;
}

void m_collision_bg_set_unit_heights(const Vec3f* position, const uint8_t record[7], const char* file, int32_t line) {
    m_collision_bg_set_unit_heights_at_unit(bg_unit_of(position->x), bg_unit_of(position->z), record, file, line);
}

void m_collision_bg_flatten_unit_at_unit(int32_t ux, int32_t uz) {
    // Zero offsets level either sort of unit at its base height, and the leading 100 keeps the
    // attribute.
    static constexpr uint8_t kFlatten[7] = {100, 0, 0, 0, 0, 0, 0};
    m_collision_bg_set_unit_heights_at_unit(ux, uz, kFlatten, __FILE__, __LINE__);
}

void m_collision_bg_raise_unit_at_unit(int32_t ux, int32_t uz, int32_t n, uint32_t attribute) {
    if (!unit_in_field(ux, uz)) return;
    uint32_t* w = field_unit_attr(ux, uz);
    uint32_t word = *w;
    const uint32_t flat = field_unit_flat_height(ux, uz);
    const uint32_t centre = bg_word_height(word, 0);
    if (centre != flat) {
        // Brings the centre back to the base first, so repeated raises do not add up: base 4
        // raised by 2 twice ends at 6. The unsigned difference may wrap, but with_height keeps its
        // low five bits: centre 6 and base 4 turn a height of 7 into 5.
        const uint32_t diff = flat - centre;
        for (int i = 0; i < 5; i++) word = with_height(word, i, bg_word_height(word, i) + diff);
    }
    for (int i = 0; i < 5; i++) word = with_height(word, i, bg_word_height(word, i) + static_cast<uint32_t>(n));
    if (attribute != 100) word = with_attr(word, attribute);
    *w = word;
}

void m_collision_bg_raise_unit(const Vec3f* position, int32_t n, uint32_t attribute) {
    m_collision_bg_raise_unit_at_unit(bg_unit_of(position->x), bg_unit_of(position->z), n, attribute);
}
