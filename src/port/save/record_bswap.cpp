/*
 * Converts save records in place between the stored big-endian form and the native little-endian
 * one. Each converter walks fixed offsets, swapping multi-byte fields and rearranging bit fields;
 * text and single bytes stay as they are. Plain swaps are the same in both directions, but bit
 * fields and records whose layout depends on a selector need to know the direction. The verify
 * functions convert a copy there and back and count the differing bytes. Date checking and repair
 * work on the stored form, so they belong before the conversion to native.
 */
#include "port/save/record_bswap.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "console/os/system_calls.h"
#include "port/save/save_records.h"

namespace hmts::save {
namespace {

// Optional coverage counters, one per record byte, for showing bytes converted twice or not at
// all. Offsets are taken from g_base, so begin must run before any conversion. Both pointers are
// shared by all conversions.
uint8_t* g_touch = nullptr;
const uint8_t* g_base = nullptr;

void mark(const uint8_t* p, std::size_t n) {
    if (g_touch == nullptr) return;
    for (std::size_t i = 0; i < n; ++i) ++g_touch[(p - g_base) + i];
}

// One conversion pass over a record.
struct Conv {
    bool load;   // stored -> native
    bool legacy; // earlier Save_t layout

    // A swap undoes itself, so this and the wider swaps ignore the direction. Converting the same
    // field twice in one pass would put it back.
    void u16(uint8_t* p) const {
        mark(p, 2);
        std::swap(p[0], p[1]);
    }
    void u32(uint8_t* p) const {
        mark(p, 4);
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
    void u64(uint8_t* p) const {
        mark(p, 8);
        for (int i = 0; i < 4; ++i) std::swap(p[i], p[7 - i]);
    }
    // The count is in 16-bit words, not bytes; a32 likewise counts 32-bit words.
    void a16(uint8_t* p, int n) const {
        mark(p, static_cast<std::size_t>(n) * 2);
        pc_bswap16_array(p, n);
    }
    void a32(uint8_t* p, int n) const {
        mark(p, static_cast<std::size_t>(n) * 4);
        pc_bswap32_array(p, n);
    }
    void pair(uint8_t* p) const { a16(p, 2); }
    // In the 8-byte date only the year at +6 is wider than a byte.
    void rtc(uint8_t* p) const { u16(p + 6); }
    // Of the 20 identity bytes, the first 16 are left as they are and the last two words are
    // swapped.
    void pid(uint8_t* p) const {
        u16(p + 16);
        u16(p + 18);
    }

    // Fields in declaration order: stored from the most significant bit, native from the least.
    uint32_t repack(uint32_t v, int total, std::initializer_list<int> widths) const {
        // The widths must add up to the total, or the uncovered bits come out as zero. With widths
        // {5, 3}, stored 0xB3 holds the fields 22 and 3; loading puts 22 in the low five bits and
        // 3 above them, which gives 0x76. Storing 0x76 gives 0xB3 again.
        uint32_t out = 0;
        int low = 0;
        int high = total;
        for (int w : widths) {
            high -= w;
            const uint32_t mask = (1u << w) - 1;
            if (load)
                out |= ((v >> high) & mask) << low;
            else
                out |= ((v >> low) & mask) << high;
            low += w;
        }
        return out;
    }
    void bf8(uint8_t* p, std::initializer_list<int> widths) const {
        mark(p, 1);
        p[0] = static_cast<uint8_t>(repack(p[0], 8, widths));
    }
    void bf16(uint8_t* p, std::initializer_list<int> widths) const {
        mark(p, 2);
        if (load) {
            // The value is joined high byte first, repacked, then written low byte first. With
            // widths {14, 2}, stored 00 05 holds the fields 1 and 1, becomes 0x4001 and is written
            // as 01 40. Storing does these steps in reverse.
            const uint32_t v = repack(static_cast<uint32_t>(p[0] << 8 | p[1]), 16, widths);
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
        } else {
            const uint32_t v = repack(static_cast<uint32_t>(p[1] << 8 | p[0]), 16, widths);
            p[0] = static_cast<uint8_t>(v >> 8);
            p[1] = static_cast<uint8_t>(v);
        }
    }

    void dated_entry_head(uint8_t* p) const {
        // The bit fields take two bytes and the date follows at +2; pc_repair_shifted_dates relies
        // on that position.
        bf16(p, {2, 6, 1, 4, 1, 2});
        rtc(p + 0x02);
    }
    void dated_entry(uint8_t* p) const {
        dated_entry_head(p);
        pair(p + 0x0C);
        pair(p + 0x1A);
    }
    void dated_entry_ext(uint8_t* p) const {
        dated_entry_head(p);
        pair(p + 0x0C);
        pair(p + 0x1A);
        u16(p + 0x28);
        // The tail selector is the byte's 3-bit second field, read before the byte converts.
        const int selector = load ? (p[0x2A] & 7) : (p[0x2A] >> 5);
        bf8(p + 0x2A, {5, 3});
        // The earlier layout has three pairs in the tail whatever the selector says. In the
        // current one, a selector other than 1 or 2 leaves the tail bytes untouched.
        if (legacy || selector == 1) {
            pair(p + 0x2C);
            pair(p + 0x3A);
            pair(p + 0x48);
        } else if (selector == 2) {
            pair(p + 0x2C);
            pair(p + 0x3A);
            // With selector 2 this place holds a single byte of bit fields, so swapping it as a
            // pair would move its neighbour.
            bf8(p + 0x48, {7, 1});
        }
    }
    void mail_letter(uint8_t* p) const {
        pid(p);
        pid(p + 0x16);
        u16(p + 0x2C);
    }
    void player_memory(uint8_t* p, bool variant_b) const {
        pid(p);
        rtc(p + 0x14);
        // The two variants keep words at different offsets here; converting with the wrong one
        // would swap bytes that do not belong together.
        if (variant_b) {
            u32(p + 0x1C);
            u16(p + 0x20);
        } else {
            u16(p + 0x24);
        }
        u64(p + 0x28);
        bf8(p + 0x31, {1, 1, 1, 1, 1, 3});
        u16(p + 0x34);
        u16(p + 0x130);
    }
    void villager_record(uint8_t* p, bool variant_b) const {
        pair(p);
        // Seven memories of 312 bytes each. The variant is passed on because it changes them as
        // well as the words at +0x8D8.
        for (int i = 0; i < 7; ++i) player_memory(p + 0x10 + i * 312, variant_b);
        dated_entry_head(p + 0x8A8);
        u16(p + 0x8B4);
        pid(p + 0x8B6);
        u16(p + 0x8CE);
        if (variant_b) a16(p + 0x8D8, 4);
        u16(p + 0x8E0);
        u16(p + 0x8E4);
        u16(p + 0x8E6);
        u16(p + 0x8EE);
        for (int i = 0; i < 4; ++i) rtc(p + 0x900 + i * 28);
    }
    // 512 bytes of words, 8 of flags and 32 of longs make 552, the step between layers in
    // house_floor.
    void floor_layer(uint8_t* p) const {
        a16(p, 256);
        u64(p + 0x200);
        a32(p + 0x208, 8);
    }
    void house_floor(uint8_t* p) const {
        for (int i = 0; i < 4; ++i) floor_layer(p + i * 552);
        bf8(p + 0x8A4, {1, 1, 6});
    }
    void house_record(uint8_t* p) const {
        pid(p);
        u16(p + 0x1C);
        u32(p + 0x20);
        // Eight one-bit fields reverse the whole byte: stored 0x80 becomes 0x01.
        bf8(p + 0x24, {1, 1, 1, 1, 1, 1, 1, 1});
        u16(p + 0x28);
        bf8(p + 0x2A, {3, 3, 2});
        bf8(p + 0x2B, {1, 1, 1, 1, 4});
        // Three floors of 2216 bytes from 0x38 end at 0x1A30, where the letters begin; ten letters
        // of 298 bytes end at 0x25D4. A changed size would shift everything behind it.
        for (int i = 0; i < 3; ++i) house_floor(p + 0x38 + i * 2216);
        for (int i = 0; i < 10; ++i) mail_letter(p + 0x1A30 + i * 298);
        for (int i = 0; i < 4; ++i) {
            u16(p + 0x25D4 + i * 8);
            u16(p + 0x25D6 + i * 8);
            u32(p + 0x25D8 + i * 8);
        }
        u32(p + 0x2674);
        rtc(p + 0x2678);
        a32(p + 0x2684, 2);
    }
    void player_record(uint8_t* p) const {
        pid(p);
        bf8(p + 0x18, {1, 1, 1, 5});
        a16(p + 0x2A, 30);
        a16(p + 0x68, 15);
        a32(p + 0x88, 3);
        // Fifteen entries of 40 bytes end at 0x2EC, where the longer entries begin, and five of 88
        // bytes end at 0x4A4.
        for (int i = 0; i < 15; ++i) dated_entry(p + 0x94 + i * 40);
        for (int i = 0; i < 5; ++i) dated_entry_ext(p + 0x2EC + i * 88);
        u16(p + 0x4A4);
        for (int i = 0; i < 10; ++i) mail_letter(p + 0x4E0 + i * 298);
        u16(p + 0x1084);
        pair(p + 0x1088);
        pair(p + 0x108C);
        rtc(p + 0x109A);
        u16(p + 0x10A4);
        // Only the first word of each four-byte element is swapped; the other two bytes stay as
        // stored.
        for (int i = 0; i < 5; ++i) u16(p + 0x10A8 + i * 4);
        a32(p + 0x10D4, 2);
        u16(p + 0x10DC);
        // The earlier layout has no bit fields in this byte, so there it keeps its value.
        if (!legacy) bf8(p + 0x10F0, {1, 7});
        u32(p + 0x10F4);
        u16(p + 0x10F8);
        u16(p + 0x1104);
        a32(p + 0x1108, 43);
        a32(p + 0x11B4, 3);
        a32(p + 0x11C0, 3);
        a32(p + 0x11CC, 2);
        a32(p + 0x11D4, 2);
        for (int i = 0; i < 8; ++i) u16(p + 0x11DC + i * 10 + 8);
        u32(p + 0x122C);
        u32(p + 0x2348);
        a32(p + 0x234C, 12);
        a32(p + 0x237C, 12);
        u16(p + 0x23AC);
        u16(p + 0x23B0);
        u32(p + 0x23B4);
        for (int i = 0; i < 3; ++i) u16(p + 0x23B8 + i * 6);
        u16(p + 0x23D8);
        u32(p + 0x23DC);
        u16(p + 0x23E0);
    }
    void typed_record52(uint8_t* p) const {
        // Both selectors are single bytes that no conversion changes, so they read the same in
        // either direction.
        const int kind = p[0];
        const int sub = p[1];
        u16(p + 0x02);
        u16(p + 0x04);
        u16(p + 0x06);
        if (legacy) {
            // Eleven longs from +0x08 fill the record to its end at 52 bytes, whatever its kind.
            a32(p + 0x08, 11);
            return;
        }
        // This test comes first because sub 119 decides the layout for any kind. Combinations not
        // listed below have only the three words above converted.
        if (sub == 119) {
            a32(p + 0x08, 4);
            u16(p + 0x18);
            u16(p + 0x1A);
        } else if (kind == 1 && sub == 7) {
            a16(p + 0x08, 6);
        } else if (kind == 14 && sub == 9) {
            a32(p + 0x08, 4);
            a16(p + 0x18, 4);
        } else if (kind == 15 && sub == 8) {
            a16(p + 0x0A, 12);
        } else if ((kind == 24 && sub == 0) || (kind == 68 && sub == 13) || (kind == 113 && sub == 34)) {
            u16(p + 0x08);
        } else if (kind == 71 && sub == 10) {
            a16(p + 0x08, 2);
        } else if (kind == 114 && sub == 54) {
            a16(p + 0x08, 3);
        } else if (kind == 17 && sub == 0) {
            a16(p + 0x08, 4);
        } else if ((kind == 29 || kind == 54) && sub == 0) {
            u32(p + 0x08);
            a16(p + 0x1C, 4);
        } else if (kind == 32 && sub == 0) {
            a16(p + 0x08, 10);
        } else if (kind == 61 && sub == 0) {
            u16(p + 0x18);
            u16(p + 0x1A);
            a16(p + 0x1E, 10);
        } else if (kind == 108 && sub == 0) {
            a16(p + 0x18, 3);
        }
    }
    // The 188-byte record whose tail depends on its u32 kind at +0x08.
    void kind_record(uint8_t* p) const {
        rtc(p);
        uint32_t before;
        std::memcpy(&before, p + 0x08, 4);
        u32(p + 0x08);
        uint32_t after;
        std::memcpy(&after, p + 0x08, 4);
        // Whichever reading is at most 5 is the native one, so the direction is not needed. On
        // loading, a stored 3 reads as 0x03000000 before the swap and 3 after it; on storing, 3 is
        // seen before the swap.
        const uint32_t kind = before <= 5 ? before : after;
        switch (kind) {
        case 0:
            rtc(p + 0x0C);
            rtc(p + 0x14);
            a16(p + 0x1C, 5);
            u32(p + 0x28);
            break;
        case 1:
            for (int i = 0; i < 3; ++i) pid(p + 0x0C + i * 20);
            u32(p + 0x48);
            a16(p + 0x4C, 3);
            break;
        case 2:
            pid(p + 0x0C);
            pid(p + 0x20);
            rtc(p + 0x34);
            u32(p + 0x3C);
            a16(p + 0x40, 2);
            a16(p + 0x44, 3);
            break;
        case 3:
            pid(p + 0x0C);
            pid(p + 0x20);
            u32(p + 0x34);
            a16(p + 0x38, 2);
            break;
        case 4:
            u32(p + 0x0C);
            u16(p + 0x10);
            break;
        case 5: a32(p + 0x0C, 5); break;
        default: break;
        }
        // Shared by all kinds: five identities from 0x54 end at 0xB8, and the last long completes
        // the 188 bytes.
        for (int i = 0; i < 5; ++i) pid(p + 0x54 + i * 20);
        u32(p + 0xB8);
    }

    // Follows the record in address order with offsets from its start, so a neighbouring block can
    // be used to check a size. Each field must be converted once per pass, and bytes not named
    // here pass through unchanged.
    void save(uint8_t* s) const {
        u32(s + 0x00);
        u32(s + 0x04);
        u16(s + 0x08);
        rtc(s + 0x0A);
        u16(s + 0x12);
        u32(s + 0x14);
        u16(s + 0x1A);
        for (int i = 0; i < 4; ++i) player_record(s + 0x20 + i * kPlayerRecordSize);
        u16(s + 0x912A);
        // The date is the last 8 bytes of each 200-byte element.
        for (int i = 0; i < 15; ++i) rtc(s + 0x912C + i * 200 + 0xC0);
        for (int i = 0; i < 4; ++i) house_record(s + 0x9CE8 + i * 9904);
        // The four houses end at 0x137A8, and these 7680 words end at 0x173A8, where the bit
        // fields of the next line begin.
        a16(s + 0x137A8, 30 * 256);
        for (int i = 0; i < 70; ++i) bf16(s + 0x173A8 + i * 2, {14, 2});
        for (int i = 0; i < 15; ++i) villager_record(s + 0x17438 + i * kVillagerRecordSize, false);
        pair(s + 0x20330);

        // From here on r is set anew for each block, and the offsets added to it count from that
        // block's start.
        uint8_t* r = s + 0x20340;
        for (int i = 0; i < 5; ++i) bf8(r + i, {2, 2, 2, 2});
        for (int i = 0; i < 10; ++i) pid(r + 0x06 + i * 20);
        a16(r + 0xCE, 39);
        u16(r + 0x11C);
        a16(r + 0x11E, 3);
        bf16(r + 0x126, {2, 1, 1, 1, 4, 7});
        u32(r + 0x128);
        rtc(r + 0x12C);
        rtc(r + 0x134);
        u32(r + 0x13C);

        a16(s + 0x20480, 7);
        u16(s + 0x2048E);
        rtc(s + 0x20490);
        kind_record(s + 0x20498);

        r = s + 0x20554;
        a16(r + 0x04, 8);
        u32(r + 0x14);
        // Five records of 52 bytes from 0x18 end at 0x11C, where the four longs follow.
        for (int i = 0; i < 5; ++i) typed_record52(r + 0x18 + i * 52);
        a32(r + 0x11C, 4);
        a16(r + 0x12C, 2);

        u16(s + 0x20688);
        rtc(s + 0x2068C);

        r = s + 0x20694;
        a16(r, 4);
        for (int i = 0; i < 7; ++i) mail_letter(r + 0x08 + i * 298);
        // The same four bytes are one long in the earlier layout and two words in the current one.
        // Stored 12 34 56 78 becomes 78 56 34 12 in the first case and 34 12 78 56 in the second.
        if (legacy)
            u32(r + 0x830);
        else
            a16(r + 0x830, 2);
        rtc(r + 0x834);

        a16(s + 0x20ED0, 20);
        u64(s + 0x20F08);
        u16(s + 0x20F14);
        a16(s + 0x20F1C, 480);
        rtc(s + 0x212DC);
        for (int i = 0; i < 4; ++i) u16(s + 0x212E4 + i * 14);
        bf16(s + 0x2131C, {12, 4});
        bf8(s + 0x2131E, {5, 3});
        bf8(s + 0x2131F, {5, 3});
        bf8(s + 0x21320, {4, 1, 3});
        u16(s + 0x21322);
        a16(s + 0x21326, 20);
        rtc(s + 0x2136E);
        rtc(s + 0x2137E);
        rtc(s + 0x21386);
        u16(s + 0x21398);
        u16(s + 0x213A4);
        bf8(s + 0x213F2, {1, 1, 6});
        u16(s + 0x213F4);
        u64(s + 0x22528);

        r = s + 0x22540;
        u16(r + 0x08 + 0x0A);
        a16(r + 0x14, 2 * 256);
        house_floor(r + 0x418 + 0x08);
        rtc(r + 0x418 + 0x8B0);
        a32(r + 0x418 + 0x8BC, 2);
        // The one villager record here that uses the second variant; the fifteen in the town use
        // the first.
        villager_record(r + 0xF00, true);
        a16(r + 0x1888, 32);
        rtc(r + 0x18CA);

        for (int i = 0; i < 5; ++i) {
            uint8_t* e = s + 0x23E68 + i * 32;
            pid(e);
            rtc(e + 0x14);
            u32(e + 0x1C);
        }
        pid(s + 0x23F20);
        rtc(s + 0x23F20 + 0x224);
        u16(s + 0x24160);
        rtc(s + 0x24164);
        u16(s + 0x2416C);
        rtc(s + 0x24178);
        u32(s + 0x24180);
        u64(s + 0x24198);
        rtc(s + 0x241A0);
        // The event manager's saved words: the stamps and the save date.
        u32(s + 0x241B8);
        u32(s + 0x241BC);
        u16(s + 0x241C0);
    }
};

void begin(const void* record) { g_base = static_cast<const uint8_t*>(record); }

// Works on a copy, so the stored data is not changed. The size must cover every offset the
// converter touches, since the converter does not know it. A result of 0 shows that the two
// directions undo each other, not that each field has the right width: a swap of the wrong width
// also undoes itself. A failed allocation gives -1.
int32_t verify_with(const void* stored, uint32_t size, const char* name, void (*convert)(void*, int32_t),
                    bool report_alloc) {
    auto* copy = static_cast<uint8_t*>(std::malloc(size));
    if (copy == nullptr) {
        if (report_alloc) OSReport("[PC] BSWAP verify: malloc(%u) failed\n", size);
        return -1;
    }
    std::memcpy(copy, stored, size);
    convert(copy, 1);
    convert(copy, 0);
    const int32_t count = pc_bswap_compare(stored, copy, size, name);
    std::free(copy);
    return count;
}

// Fits pc_bswap_save to the two-argument form that verify_with calls, with the current layout
// fixed.
void convert_save_current(void* record, int32_t direction) { pc_bswap_save(record, direction, 0); }

} // namespace

// The buffer stays the caller's and needs one byte for each record byte; null turns counting off.
// Counts add up over passes until the caller clears them.
void set_bswap_touch_counter(uint8_t* counts) { g_touch = counts; }

} // namespace hmts::save

using hmts::save::Conv;

extern "C" {

void pc_bswap_save(void* record, int32_t direction, int32_t legacy) {
    hmts::save::begin(record);
    // Direction 1 converts to native; any other value converts to the stored form.
    Conv{direction == 1, legacy != 0}.save(static_cast<uint8_t*>(record));
}

void pc_bswap_keep_mail(void* record, int32_t direction) {
    hmts::save::begin(record);
    const Conv c{direction == 1, false};
    auto* p = static_cast<uint8_t*>(record);
    c.u16(p);
    c.u16(p + 2);
    // Letters start at byte 100, after the two header words and data that needs no conversion.
    for (int i = 0; i < 160; ++i) c.mail_letter(p + 100 + i * 298);
}

void pc_bswap_keep_original(void* record, int32_t direction) {
    hmts::save::begin(record);
    const Conv c{direction == 1, false};
    auto* p = static_cast<uint8_t*>(record);
    c.u16(p);
    c.u16(p + 2);
    // Apart from the two header words, this long is the one field that is swapped; the designs
    // stay as bytes.
    c.u32(p + 0xCC80);
}

void pc_bswap_keep_diary(void* record, int32_t direction) {
    hmts::save::begin(record);
    Conv{direction == 1, false}.u16(static_cast<uint8_t*>(record));
}

int32_t pc_bswap_verify(const void* stored_save, uint32_t size) {
    return hmts::save::verify_with(stored_save, size, "Save_t", hmts::save::convert_save_current, true);
}
int32_t pc_bswap_verify_keep_mail(const void* stored, uint32_t size) {
    return hmts::save::verify_with(stored, size, "keep_mail", pc_bswap_keep_mail, false);
}
int32_t pc_bswap_verify_keep_original(const void* stored, uint32_t size) {
    return hmts::save::verify_with(stored, size, "keep_original", pc_bswap_keep_original, false);
}
int32_t pc_bswap_verify_keep_diary(const void* stored, uint32_t size) {
    return hmts::save::verify_with(stored, size, "keep_diary", pc_bswap_keep_diary, false);
}

int32_t pc_bswap_compare(const void* expected, const void* actual, uint32_t size, const char* name) {
    const auto* a = static_cast<const uint8_t*>(expected);
    const auto* b = static_cast<const uint8_t*>(actual);
    int32_t count = 0;
    for (uint32_t i = 0; i < size; ++i) {
        if (a[i] == b[i]) continue;
        if (count == 0) OSReport("[PC] BSWAP verify: %s round-trip FAILED!\n", name);
        // Only the first 20 differences are listed, but the count goes on, so the total below and
        // the result are complete.
        if (count < 20) OSReport("[PC] BSWAP verify:   offset 0x%05X: expected 0x%02X, got 0x%02X\n", i, a[i], b[i]);
        ++count;
    }
    if (count > 0) OSReport("[PC] BSWAP verify: %s total mismatches: %d / %u bytes\n", name, count, size);
    return count;
}

// Reads a date in stored order: 07 D1 in the last two bytes is 2001. All zeros means an empty date
// and gives 0, a plausible date 1, anything else -1. The day is not checked against the month, so
// 31 in a short month passes.
int32_t pc_validate_rtc_date(const uint8_t* d) {
    bool zero = true;
    for (int i = 0; i < 8; ++i) zero = zero && d[i] == 0;
    if (zero) return 0;
    const int year = d[6] << 8 | d[7];
    const bool valid = d[0] < 60 && d[1] < 60 && d[2] < 24 && d[3] >= 1 && d[3] <= 31 && d[4] <= 6 && d[5] >= 1 &&
                       d[5] <= 12 && year >= 1901 && year <= 3000;
    return valid ? 1 : -1;
}

void pc_repair_shifted_dates(void* stored_save) {
    auto* s = static_cast<uint8_t*>(stored_save);
    auto repair = [](uint8_t* head) {
        // A date counts as shifted only when its proper place holds nonsense and the place two
        // bytes later holds a valid date. Empty dates give 0 and are left alone, and a second run
        // finds the repaired date valid and changes nothing.
        if (pc_validate_rtc_date(head + 2) == -1 && pc_validate_rtc_date(head + 4) == 1) {
            // Source and destination overlap by six bytes, which memmove allows. The two bytes
            // behind the moved date are then cleared, since they still hold its old end.
            std::memmove(head + 2, head + 4, 8);
            head[10] = 0;
            head[11] = 0;
        }
    };
    for (int p = 0; p < 4; ++p) {
        uint8_t* rec = s + 0x20 + p * hmts::save::kPlayerRecordSize;
        for (int i = 0; i < 15; ++i) repair(rec + 0x94 + i * 40);
        for (int i = 0; i < 5; ++i) repair(rec + 0x2EC + i * 88);
    }
    for (int v = 0; v < 15; ++v) repair(s + 0x17438 + v * hmts::save::kVillagerRecordSize + 0x8A8);
    // The single villager record outside the town's fifteen has its dated entry at the same inner
    // offset.
    repair(s + 0x22540 + 0xF00 + 0x8A8);
}

} // extern "C"
