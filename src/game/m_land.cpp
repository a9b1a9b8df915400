/*
 * Answers whether a name and id belong to this town, makes new ids, and builds the town's name
 * with its suffix word. Names are eight bytes padded with spaces and have no terminator, so a
 * length comes from trimming trailing spaces. The comparisons build on one another: blank test,
 * name match, name and id match, then a match with the saved town. The functions that make an id
 * write straight into the saved town record, and the start flag lives only in this module's
 * memory.
 */
#include "game/m_land.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_house.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

#include <cstring>

namespace {

uint8_t g_start_flag = 0;

int32_t trimmed(const uint8_t* text, int32_t n) {
    while (n > 0 && text[n - 1] == ' ') n--;
    return n;
}

} // namespace

uint8_t* mLd_town_name(void) { return common_data.save.town.name; }

bool mLd_town_name_blank(const uint8_t* name) {
    for (int i = 0; i < 8; i++)
        if (name[i] != ' ') return false;
    return true;
}

// Two blank names do not match, although their bytes are equal; otherwise records whose names were
// cleared would seem to share a town.
int32_t mLd_same_town_name(const uint8_t* a, const uint8_t* b) {
    return !mLd_town_name_blank(a) && !mLd_town_name_blank(b) && std::memcmp(a, b, 8) == 0;
}

int32_t mLd_same_town(const uint8_t* name_a, uint16_t id_a, const uint8_t* name_b, uint16_t id_b) {
    return static_cast<int16_t>(id_a) == static_cast<int16_t>(id_b) && mLd_same_town_name(name_a, name_b);
}

int32_t mLd_is_this_town(const uint8_t* name, uint16_t id) {
    return mLd_same_town(name, id, common_data.save.town.name, common_data.save.town.town_id);
}

// Only bits 12 and 13 are tested and both must be set: 0x3080 passes and so does 0x7001, while
// 0x2080 fails.
int32_t mLd_is_town_id(uint16_t id) { return (id & 0x3000) == 0x3000; }

void mLd_copy_town_name(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, 8); }
void mLd_clear_town_name(uint8_t* name) { std::memset(name, ' ', 8); }

uint16_t mLd_random_town_id(void) {
    // The fraction picks the low byte and the OR adds the bits mLd_is_town_id looks for: 0.5 gives
    // 128, so the id is 0x3080.
    return static_cast<uint16_t>(static_cast<int32_t>(random_float01() * 256.0f) | 0x3000);
}

uint16_t mLd_new_town_id(void) {
    const uint16_t id = mLd_random_town_id();
    common_data.save.town.town_id = id;
    common_data.save.town.present = 1;
    return id;
}

void mLd_new_town(void) {
    mLd_new_town_id();
    houses_init_all();
}

bool mLd_player_is_visitor(void) { return common_data.rt.player_no > 3; }
// The cast keeps the low byte only, so -1 becomes 255 and counts as a visitor, while 256 becomes 0
// and does not.
bool mLd_is_visitor_no(int32_t n) { return static_cast<uint8_t>(n) > 3; }

// The buffer needs room for up to 16 bytes past `length`. No terminator is written; the returned
// length is the only mark of the end.
int32_t mLd_append_suffix(uint8_t* buffer, int32_t length) {
    uint8_t suffix[16];
    std::memset(suffix, ' ', sizeof suffix); // a missing string leaves the field as it was
    string_get(suffix, 16, 484);
    const int32_t n = trimmed(suffix, 16);
    std::memcpy(buffer + length, suffix, static_cast<size_t>(n));
    return length + n;
}

int32_t mLd_town_name_with_suffix(uint8_t* buffer) {
    const int32_t n = trimmed(common_data.save.town.name, 8);
    std::memcpy(buffer, common_data.save.town.name, static_cast<size_t>(n));
    const int32_t length = mLd_append_suffix(buffer, n);
    // Fills up to ten bytes without counting the padding: a name of 5 and a suffix of 3 return 8,
    // with spaces in bytes 8 and 9.
    for (int32_t i = length; i < 10; i++) buffer[i] = ' ';
    return length;
}

// The insert word is 16 bytes: a name and suffix longer than that are cut at 16.
void mLd_set_insert_town_name(const uint8_t* name, int32_t slot) {
    uint8_t word[16];
    std::memset(word, ' ', sizeof word);
    const int32_t n = trimmed(name, 8);
    std::memcpy(word, name, static_cast<size_t>(n));
    uint8_t suffix[16];
    std::memset(suffix, ' ', sizeof suffix); // a missing string leaves the field as it was
    string_get(suffix, 16, 484);
    int32_t s = trimmed(suffix, 16);
    // With a name of 8 and a suffix of 10, s becomes 8, so the copy ends exactly at the end of
    // `word`.
    if (n + s > 16) s = 16 - n;
    std::memcpy(word + n, suffix, static_cast<size_t>(s));
    mMsg_set_insert_word(slot, word, n + s);
}

void mLd_StartFlagOn(void) { g_start_flag = 1; }
uint8_t mLd_start_flag(void) { return g_start_flag; }

namespace least {
int32_t town_in_exception_state(void) {
    LEAST_FORM_REACHED();
    return 0;
}
} // namespace least
LEAST_FORM_SLOT(14, town_in_exception_state);

namespace least {
// The entry is left unwritten, so a caller may read it only after a nonzero result.
int32_t letter_special_addressee(uint8_t*) {
    LEAST_FORM_REACHED();
    return 0;
}
} // namespace least
LEAST_FORM_HOOK(14, letter_special_addressee);
