// Save-data checks.
#include "game/m_save_check.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_calendar.h"
#include "game/m_museum.h"
#include "game/m_notice.h"
#include "game/m_turnip.h"
#include "game/m_clock.h"
#include "game/m_field_make.h"
#include "game/m_font.h"
#include "game/player_records.h"
#include "game/svc_engine.h"
#include "static/debug/gfxprint.h"

#include <cstring>
#include <initializer_list>

// save_error_clear must run before the first check: zeroed entries carry check 0, so they count as
// used, and save_check_run does nothing while an entry is used.
SaveError save_errors[kSaveErrorEntries];

namespace {

int32_t g_check_number;
int32_t g_shared_int;

const uint8_t* save_base(void) { return reinterpret_cast<const uint8_t*>(&common_data.save); }
uint16_t u16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
int16_t s16(const uint8_t* p) { return static_cast<int16_t>(u16(p)); }
uint32_t u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool all_bytes(const uint8_t* p, uint32_t n, uint8_t value) {
    for (uint32_t i = 0; i < n; i++)
        if (p[i] != value) return false;
    return true;
}

bool item_ok(uint16_t code) { return code == 0 || (code >= 0x1000 && code < 0x4000); }
bool clothing_ok(uint16_t code) { return code == 0 || (code >= 0x2400 && code <= 0x24FE) || code == 0xFE20; }

// Layout: second, minute, hour, day, weekday, month, then a 16-bit year. Eight bytes of 0 or of
// 0xFF pass as unset. The day is not matched to the month, so 31 February passes.
bool datetime_ok(const uint8_t* p) {
    if (all_bytes(p, 8, 0) || all_bytes(p, 8, 0xFF)) return true;
    const uint16_t year = u16(p + 6);
    return p[0] < 60 && p[1] < 60 && p[2] <= 23 && p[3] >= 1 && p[3] <= 31 && p[4] <= 6 && p[5] >= 1 && p[5] <= 12 &&
           year >= 2000 && year <= 3000;
}

bool date_empty(const uint8_t* p) { return all_bytes(p, 4, 0) || (u16(p) == 0xFFFF && p[2] == 0xFF && p[3] == 0xFF); }
bool short_date_ok(uint16_t year, uint8_t month, uint8_t day, bool strict) {
    const bool y = strict ? year > 2000 && year < 3000 : year >= 2000 && year <= 3000;
    return y && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}
bool short_date_ok(const uint8_t* p, bool strict) { return date_empty(p) || short_date_ok(u16(p), p[2], p[3], strict); }

// Adds the code once per check procedure; false (failed) for convenience.
bool fail(int32_t code) {
    for (const SaveError& e : save_errors)
        if (e.check == g_check_number && e.code == code) return false;
    save_error_add(code);
    return false;
}
// Records the code when the rule fails; the rule's result.
bool rule(bool ok, int32_t code) { return ok || fail(code); }

bool datetime_rule(const uint8_t* p) { return rule(datetime_ok(p), 379); }
bool short_date_rule(const uint8_t* p) { return rule(short_date_ok(p, false), 464); }

// The rules are joined with &=, which does not short-circuit, so a letter with several bad fields
// records a code for each.
bool letter_rules(const uint8_t* letter) {
    bool ok = true;
    for (uint32_t at : {20u, 42u}) ok &= rule(letter[at] < 3 || letter[at] == 255, 519);
    ok &= rule(item_ok(u16(letter + 44)), 201);
    ok &= rule(letter[46] <= 4 || letter[46] == 255, 612);
    ok &= rule(letter[47] < 25, 657);
    ok &= rule(letter[48] < 13, 766);
    ok &= rule(letter[49] < 64, 701);
    return ok;
}

bool villager_head_rules(const uint8_t* head) {
    const uint16_t id = u16(head);
    bool ok = rule(id == 0 || (id >> 12) == 0xE, 1200);
    // The rule stands before && ok so that it runs, and records its code, even after the first one
    // failed.
    return rule(head[13] < 7, 1214) && ok;
}

bool house_rules(const uint8_t* h) {
    bool ok = short_date_rule(h + 0x1C);
    // This date is stored as day, month, year; the bytes are put in the year, month, day order
    // that short_date_ok reads.
    const uint8_t date[4] = {h[0x28], h[0x29], h[0x27], h[0x26]};
    ok &= short_date_rule(date);
    // One byte packs two 3-bit fields, each 0 to 4: 0x24 holds 4 and 4 and passes, 0x2D holds 5
    // and 5 and records both codes.
    ok &= rule((h[0x2A] & 7) <= 4, 880);
    ok &= rule(((h[0x2A] >> 3) & 7) < 5, 894);
    for (uint32_t at : {0x2Cu, 0x2Du, 0x2Eu}) ok &= rule(h[at] < 12, 1035);
    // Ten letters of 298 bytes end at 0x1A30 + 2980 = 0x25D4, where the four 8-byte records of the
    // next loop begin.
    for (int i = 0; i < 10; i++) ok &= letter_rules(h + 0x1A30 + 298 * i);
    for (int i = 0; i < 4; i++) {
        const uint8_t* r = h + 0x25D4 + 8 * i;
        ok &= rule(item_ok(u16(r)), 201);
        ok &= rule(u16(r + 2) <= 3, 947);
    }
    return datetime_rule(h + 0x2678) && ok;
}

bool villager_rules(const uint8_t* v) {
    bool ok = villager_head_rules(v);
    for (int i = 0; i < 7; i++) {
        const uint8_t* m = v + 0x10 + 312 * i;
        ok &= datetime_rule(m + 20);
        const uint8_t* r = m + 50;
        ok &= rule(r[0] <= 4 || r[0] == 255, 612);
        ok &= rule(r[1] < 64, 701);
        ok &= rule(item_ok(u16(r + 2)), 201);
        ok &= rule(r[4] < 25, 657);
        ok &= short_date_rule(r + 254);
    }
    ok &= rule(v[0x898] < 6, 1365);
    const uint8_t a = v[0x899], b = v[0x89A];
    ok &= rule(a < 6 || a == 255, 79);
    // Value 8 records code 90 in any case, but the villager still passes when a is 4 or 5; 7 and 9
    // to 254 fail.
    if (!(b <= 6 || b == 255)) {
        fail(90);
        if (!(b == 8 && (a == 4 || a == 5))) ok = false;
    }
    ok &= rule(v[0x89B] < 16 || v[0x89B] == 255, 140);
    ok &= rule(v[0x89C] < 16 || v[0x89C] == 255, 151);
    ok &= rule(v[0x8E2] < 9, 1458);
    ok &= rule(clothing_ok(u16(v + 0x8E4)), 247);
    ok &= rule(v[0x8E8] < 2, 1474);
    return rule(clothing_ok(u16(v + 0x8EE)), 247) && ok;
}

// Two packed values of 0 to 3, in bits 0-1 and 4-5: 0x31 passes, 0x14 fails for its low half and
// 0x40 for its size.
bool weather_byte_ok(uint8_t w) { return w < 64 && (w & 0x0C) == 0; }

// The museum's four groups of nibbles, low nibble first.
int32_t museum_failing_group(void) {
    // Returns the code of the first group with a nibble above 5, or 0. A group of 25 nibbles takes
    // 13 bytes, and the spare high nibble of the last one is not looked at.
    const struct {
        uint32_t at, count;
        int32_t code;
    } groups[] = {{0x213A8, 25, 300}, {0x213B5, 15, 305}, {0x213BD, 40, 310}, {0x213D2, 40, 315}};
    for (const auto& g : groups)
        for (uint32_t i = 0; i < g.count; i++) {
            const uint8_t byte = save_base()[g.at + i / 2];
            if (((i & 1) ? byte >> 4 : byte & 15) > 5) return g.code;
        }
    return 0;
}

// One cell with one of the mask's flags is enough. Without field data each cell is skipped and the
// answer is false, so save_check_town then reports its first mask as absent.
bool block_kinds_present(uint32_t mask) {
    const FieldGameData* data = field_game_data();
    for (uint16_t cell : common_data.save.town_blocks) {
        const uint16_t t = cell & 0x3FFF;
        if (data == nullptr || data->type_rows == nullptr || t >= data->type_row_count) continue;
        if (field_kind_flags_of(data->type_rows[t].kind) & mask) return true;
    }
    return false;
}

// The second hex digit picks the highest low byte allowed: 0x2103 passes against the limit 3,
// 0x2104 does not. The top digit is not tested, so callers must first see that it is 2.
bool class2_item_ok(uint16_t item) {
    static constexpr uint8_t kLimits[16] = {255, 3, 91, 39, 254, 48, 66, 66, 7, 10, 54, 15, 95, 44, 1, 3};
    return (item & 0xFF) <= kLimits[(item >> 8) & 15] && item != 0x222C;
}

} // namespace

void save_error_add(int32_t code) {
    // With all ten entries in use the code is dropped; the entries already there stay.
    for (SaveError& e : save_errors)
        if (e.check == kSaveErrorFree) {
            e = {g_check_number, code};
            return;
        }
}

int32_t save_error_count(void) {
    int32_t n = 0;
    for (const SaveError& e : save_errors) n += e.check != kSaveErrorFree;
    return n;
}

void save_error_clear(void) {
    for (SaveError& e : save_errors) e = {kSaveErrorFree, 0};
}

// Runs each rule even after a failure and returns 1 if one failed. The offsets are fixed places in
// the saved block, so moving a saved field means changing them here too.
int32_t save_validate_all(void) {
    const uint8_t* s = save_base();
    bool ok = true;
    for (int n = 0; n < 4; n++) ok &= house_rules(s + 0x09CE8 + n * kHouseRecordBytes);
    for (int n = 0; n < 15; n++) ok &= villager_rules(s + 0x17438 + n * kVillagerRecordBytes);
    ok &= villager_head_rules(s + 0x20330);
    const uint8_t* t = s + 0x20480;
    for (int i = 0; i < 7; i++) ok &= rule(u16(t + 2 * i) >= 10 && u16(t + 2 * i) <= 2000, 1531);
    ok &= rule(u16(t + 0x0E) <= 2, 1554);
    ok &= datetime_rule(t + 0x10);
    ok &= rule(u16(s + 0x20688) >= 0x2800 && u16(s + 0x20688) <= 0x2804, 288);
    ok &= datetime_rule(s + 0x2068C);
    const uint8_t* p = s + 0x20694;
    ok &= rule(s16(p) >= 0 && s16(p) <= 10, 1617);
    ok &= rule(s16(p + 2) >= 0, 1632);
    ok &= rule(u16(p + 4) <= 15, 1647);
    // Seven letters lie back to back: five from offset 8 end at 0x5DA, the sixth ends at 0x704,
    // where the seventh starts.
    for (int i = 0; i < 5; i++) ok &= letter_rules(p + 8 + 298 * i);
    ok &= letter_rules(p + 0x5DA);
    ok &= letter_rules(p + 0x704);
    ok &= rule(u16(p + 0x830) < 16, 1668);
    ok &= rule(u16(p + 0x832) <= 15, 1682);
    ok &= datetime_rule(p + 0x834);
    for (int i = 0; i < 20; i++) ok &= rule(item_ok(u16(s + 0x20ED0 + 2 * i)), 201);
    ok &= rule(s[0x20F10] < 4, 1775);
    ok &= rule(s[0x20F11] <= 3, 1789);
    ok &= rule(s[0x20F12] < 2, 1803);
    ok &= short_date_rule(s + 0x20F14);
    ok &= datetime_rule(s + 0x212DC);
    const uint8_t* m = s + 0x2131C;
    // An entry counts as empty only when each of these fields is 0; a partly filled one must meet
    // the range rule. The bits masked off take no part in either test.
    const bool empty = u16(m) == 0 && (m[2] & 31) == 0 && (m[3] & 31) == 0 && (m[4] & 15) == 0;
    ok &= rule(empty || (u16(m) >= 0x1000 && u16(m) <= 0xCFFF && (m[2] & 31) != 0 && (m[3] & 31) <= 23), 1876);
    ok &= short_date_rule(s + 0x21322);
    for (uint32_t at : {0x2136Eu, 0x2137Eu, 0x21386u}) ok &= datetime_rule(s + at);
    ok &= short_date_rule(s + 0x213A4);
    const uint8_t* d = s + 0x23F20;
    ok &= rule(d[0x220] < 16, 1935);
    ok &= rule(d[0x221] <= 254, 1949);
    ok &= rule(d[0x222] <= 10, 1963);
    ok &= datetime_rule(d + 0x224);
    return ok ? 0 : 1;
}

int32_t save_check_none(void) { return 0; }

// The result gathers one bit per rule group, while the codes go to the table. In result |= 1,
// fail(78) the comma keeps both actions under the if without braces.
int32_t save_check_town(void) {
    const uint8_t* s = save_base();
    int32_t result = 0;
    const uint8_t w = s[0x20F19];
    if (w >= 64)
        result |= 1, fail(78);
    else if (w & 0x0C)
        result |= 1, fail(82);
    // Each byte holds three 2-bit values of 0 to 2, with the top two bits clear. The first failure
    // ends both loops: 0x30 has a 3 in the third value and gives 101 + 4 * 2 = 109.
    for (int i = 0; i < 5 && !(result & 2); i++) {
        const uint8_t b = s[0x20340 + i];
        for (int f = 0; f < 3; f++)
            if (((b >> (2 * f)) & 3) > 2) {
                result |= 2;
                fail(101 + 4 * f);
                break;
            }
        if (!(result & 2) && (b & 0xC0)) result |= 2, fail(113);
    }
    for (int n = 0; n < 4; n++) {
        const uint8_t* h = s + 0x09CE8 + n * kHouseRecordBytes;
        if ((h[0x2A] & 7) >= 5) result |= 4, fail(220);
        if (h[0x2F] >= 8 && h[0x2F] != 255) result |= 4, fail(234);
    }
    const uint8_t a = s[0x22958], b = s[0x22959];
    if (!(a < 67 || (a >= 87 && a <= 94)) || !(b < 67 || (b >= 72 && b <= 79))) result |= 8;
    if (const int32_t group = museum_failing_group()) {
        result |= 16;
        fail(289);
        fail(group);
    }
    // A design record's palette number is its byte 16, in the players' designs and the town's.
    constexpr uint32_t kPalette = 16;
    for (int n = 0; n < 4; n++)
        for (int d = 0; d < 8; d++)
            if (s[0x20 + n * kPlayerRecordBytes + kPrDesigns + 544 * d + kPalette] >= 16) result |= 32, fail(348);
    for (int d = 0; d < 8; d++)
        if (s[0x21400 + 544 * d + kPalette] >= 16) result |= 32, fail(356);
    static constexpr uint32_t kMasks[16] = {
        1, 2, 4, 8, 16, 32, 512, 0x4000, 0x8000, 0x10000, 0x20000, 0x80000, 0x100000, 0x200000, 0x40000000, 0x80000000};
    // Each of the 16 masks must be found in at least one town block; the first absent one ends the
    // search, so code 434 does not tell which.
    for (uint32_t mask : kMasks)
        if (!block_kinds_present(mask)) {
            result |= 128;
            fail(434);
            break;
        }
    return result;
}

int32_t save_check_players(void) {
    const uint8_t* s = save_base();
    bool ok = true;
    for (int n = 0; n < 4; n++) {
        const uint8_t* r = s + 0x20 + n * kPlayerRecordBytes;
        // A bad date gives two codes, 91 for the kind of rule and 112 for the place. The counter
        // is looked at only once the date has passed.
        if (!short_date_ok(r + kPrExchangeDate, true)) {
            ok = false;
            fail(91);
            fail(112);
        } else if (r[kPrExchangeCounter] >= 14) {
            ok = fail(121);
        }
        ok &= rule(r[0x23AE] < 2, 143);
        ok &= rule(r[0x23AF] == 0, 151);
        const uint16_t year = u16(r + 0x23B0);
        const uint8_t month = r[0x23B2];
        ok &= rule((year > 2000 && year < 3000 && month >= 1 && month <= 12) || (year == 0 && month == 0), 164);
        ok &= rule(u32(r + 0x122C) <= 999'999'999u, 184);
        ok &= rule(short_date_ok(r + 0x23B8, true), 91);
        // short_date_ok lets an all-zero date pass, so this rule refuses year 0 separately; a date
        // of four 0xFF bytes still passes both.
        ok &= rule(u16(r + 0x23B8) != 0, 204);
        // The eight bytes must be all zero or hold each of 0 to 7 once. Each value sets its bit:
        // 0,1,2,3,4,5,6,6 gives 0x7F instead of 0xFF. A value of 8 or more sets none, so code 239
        // follows there too.
        const uint8_t* order = r + 0x2340;
        uint32_t seen = 0;
        for (int i = 0; i < 8; i++) {
            if (order[i] >= 8)
                ok = false;
            else
                seen |= 1u << order[i];
        }
        if (!all_bytes(order, 8, 0) && seen != 0xFF) ok = fail(239);
    }
    if (!short_date_ok(s + 0x213F4, true)) {
        ok = false;
        fail(91);
        fail(259);
    }
    if (s[0x213F2] & 3)
        ok &= rule(s[0x213F0] >= 1 && s[0x213F0] <= 5 && s[0x213F1] >= 1 && s[0x213F1] <= 6, 271);
    else
        ok &= rule(s[0x213F0] == 0 && s[0x213F1] == 0, 280);
    const uint16_t pending = u16(s + 0x24160);
    if (pending != 0) {
        if ((pending >> 12) != 0xE)
            ok = fail(339);
        else
            ok &= rule(datetime_ok(s + 0x24164), 349);
    }
    if (!short_date_ok(s + 0x2416C, true)) {
        ok = false;
        fail(91);
        fail(368);
    }
    return ok ? 0 : 1;
}

// Stops at the first failure instead of gathering them; return fail(168), 1 records the code and
// returns 1.
int32_t save_check_misc(void) {
    const uint8_t* s = save_base();
    const uint8_t* d = s + 0x21390;
    if (d[0] > 12 || d[1] > 31 || d[2] > 23) return fail(168), 1;
    for (int i = 0; i < 3; i++)
        if (s[0x20EF8 + 4 * i] >= 2 || s[0x20EF8 + 4 * i + 3] >= 4) return fail(179), 1;
    const int32_t used = board_first_free();
    for (int i = 0; i < used && i < 15; i++) {
        const uint8_t* notice = s + 0x912C + 200 * i;
        // datetime_ok accepts unset times, but a posted notice needs a real one, so both unset
        // forms are refused here.
        if (!datetime_ok(notice + 192) || all_bytes(notice + 192, 8, 0) || all_bytes(notice + 192, 8, 0xFF))
            return fail(65), 1;
        for (int c = 0; c < 192; c++)
            if (!font_accepts_char(notice[c])) return fail(73), 1;
    }
    if (!weather_byte_ok(s[0x20F19])) return fail(141), 1;
    return 0;
}

int32_t save_check_player_items(void) {
    const uint8_t* s = save_base();
    bool ok = true;
    for (int n = 0; n < 4; n++) {
        const uint8_t* r = s + 0x20 + n * kPlayerRecordBytes;
        for (int i = 0; i < kPockets; i++) {
            const uint16_t item = u16(r + kPrPockets + 2 * i);
            const int32_t cls = item >> 12;
            bool good = item == 0 || cls == 1 || cls == 3 || (cls == 2 && class2_item_ok(item));
            // Code 110 marks a class other than 1, 2 or 3: 0x4000 gives 110 and then 141. A class
            // 2 item that fails gives 141 alone.
            if (!good && cls != 2) fail(110);
            // These items are refused in pockets although they lie within the limits of their
            // class; 9502 is let through from the second range.
            if ((item >= 0x2224 && item <= 0x2238) || (item >= 9500 && item <= 9506 && item != 9502)) good = false;
            if (!good) ok = fail(141);
        }
        for (int i = 0; i < 10; i++) ok &= letter_rules(r + kPrLetters + 298 * i);
    }
    return ok ? 0 : 1;
}

int32_t save_check_player_quick(void) {
    const uint8_t* s = save_base();
    for (int n = 0; n < 4; n++) {
        const uint8_t* r = s + 0x20 + n * kPlayerRecordBytes;
        const uint16_t index = u16(r + 0x1088);
        if (r[kPrSex] > 1 || r[kPrFace] > 7) return 1;
        if (index >= 264 || index == 255 || !clothing_ok(u16(r + 0x108A))) return 1;
        if (r[kPrFortune] > 5 || r[0x23C8] > 8 || r[0x23C9] > 2 || (r[0x23DA] & 0xF0)) return 1;
    }
    return 0;
}

void save_check_run(void) {
    g_check_number = 0;
    // An entry left in the table blocks further runs, so the first findings stay on display until
    // save_error_clear.
    if (zazivuve_flag < 2 || common_data.save.header.scene != 7 || save_error_count() != 0) return;
    // The order here sets the check numbers 0 to 6, and with them the colours in save_error_draw.
    // Return values are dropped; findings travel through save_errors.
    int32_t (*const checks[])() = {save_validate_all,      save_check_none, save_check_town,
                                   save_check_players,     save_check_misc, save_check_player_items,
                                   save_check_player_quick};
    for (auto check : checks) {
        check();
        g_check_number++;
    }
    // Back to 0: a code added later under number 7 would read as a free entry and be lost.
    g_check_number = 0;
}

void save_error_draw(gfxprint* printer) {
    if (zazivuve_flag < 2 || common_data.save.header.scene != 7) return;
    static constexpr uint8_t kColours[7][3] = {{0, 0, 0},       {255, 0, 0}, {255, 255, 255}, {0, 190, 0},
                                               {100, 100, 100}, {0, 0, 255}, {255, 0, 255}};
    gfxprint_set_rgba(printer, 255, 255, 255, 255);
    gfxprint_move_to_cell(printer, 37, 17);
    gfxprint_format(printer, "-");
    int32_t row = 18;
    for (const SaveError& e : save_errors) {
        if (e.check == kSaveErrorFree) continue;
        const uint8_t* c = kColours[e.check >= 0 && e.check < 7 ? e.check : 2];
        gfxprint_set_rgba(printer, c[0], c[1], c[2], 255);
        gfxprint_move_to_cell(printer, 30, row++);
        gfxprint_format(printer, "x%dx %d", e.check, e.code);
    }
}

void save_flag_draw(gfxprint* printer) {
    if (save_base()[0x2138E] != 1) return;
    gfxprint_set_rgba(printer, 50, 250, 100, 255);
    gfxprint_move_to_cell(printer, 29, 3);
    gfxprint_format(printer, "X");
}

// Adds 16-bit words modulo 65536; an odd length is refused with a sum of 0.
uint16_t save_sum16(const void* data, uint32_t length) {
    if (length & 1) return 0;
    const auto* p = static_cast<const uint8_t*>(data);
    uint16_t sum = 0;
    for (uint32_t i = 0; i < length; i += 2) sum = static_cast<uint16_t>(sum + u16(p + i));
    return sum;
}

// The value to store so that the whole sums to target: a sum of 0xFFF0 with target 0 gives 0x0010.
// If the field to fill lies inside data, it must hold 0 during the call.
uint16_t save_checksum_fill(const void* data, uint32_t length, uint16_t target) {
    return static_cast<uint16_t>(target - save_sum16(data, length));
}

void common_block_header_set(CommonHeader* header) {
    header->town_id = common_data.save.town.town_id;
    header->game_code = kGameCodeQHWE;
    header->save_time = game_clock().now;
}

int32_t save_shared_int_get(void) { return g_shared_int; }
void save_shared_int_set(int32_t value) { g_shared_int = value; }
