// The stored form of every converted field of the save records, one row per field: the rows
// below list each element at its offset and width, built from the records' published layout
// (arrays and nested records unrolled). Converting a stored record to native must change
// exactly those bytes, each as its kind says, and leave every other byte alone.
#include "port/save/record_bswap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "port/save/save_records.h"

namespace {

using namespace hmts::save;

// A date is eight bytes, of which only the year in the last two is swapped. bits8 and bits16 are
// groups of bit fields packed into one unit, whose fields change places instead of bytes.
enum class Kind : uint8_t { u16, u32, u64, date, bits8, bits16 };

struct Row {
    uint32_t offset;
    Kind kind;
    // Empty for the other kinds. For a bit group the widths must add up to 8 or 16, or bits of the
    // unit would be lost.
    std::vector<uint8_t> widths; // bit-field widths in declaration order
};

// Gives the bytes a row claims, not the bytes it changes: a date claims all eight, so a row laid
// over its first six is still found as an overlap.
uint32_t width_of(const Row& r) {
    switch (r.kind) {
    case Kind::u16:
    case Kind::bits16: return 2;
    case Kind::u32: return 4;
    case Kind::u64:
    case Kind::date: return 8;
    case Kind::bits8: return 1;
    }
    // Reached only for a value outside the enum.
    return 0;
}

// Appends rows at a base offset.
class Layout {
public:
    std::vector<Row> rows;
    // Copies the child's rows shifted by base. Fragments are thus written with offsets from their
    // own start and can be nested to any depth, and the final rows hold offsets from the start of
    // the record.
    Layout& at(uint32_t base, const Layout& child) {
        for (const Row& r : child.rows) rows.push_back({base + r.offset, r.kind, r.widths});
        return *this;
    }
    // Places the same fragment count times, one stride apart. The stride is the full element size,
    // including bytes that no row covers.
    Layout& each(uint32_t base, int count, uint32_t stride, const Layout& child) {
        for (int i = 0; i < count; ++i) at(base + static_cast<uint32_t>(i) * stride, child);
        return *this;
    }
    // A stride of 0 means tightly packed, with the step taken from the kind's width. Otherwise the
    // gaps stay uncovered: add(0x900, Kind::date, 4, 28) makes rows at 0x900, 0x91C, 0x938 and
    // 0x954.
    Layout& add(uint32_t offset, Kind kind, int count = 1, uint32_t stride = 0) {
        const Row one{0, kind, {}};
        const uint32_t step = stride != 0 ? stride : width_of(one);
        for (int i = 0; i < count; ++i) rows.push_back({offset + static_cast<uint32_t>(i) * step, kind, {}});
        return *this;
    }
    Layout& bits(uint32_t offset, Kind kind, std::vector<uint8_t> widths) {
        rows.push_back({offset, kind, std::move(widths)});
        return *this;
    }
};

// The offset is already inside the fragment, so callers place it with at(0, ...). Passing the
// offset there as well would count it twice.
Layout pair_at(uint32_t offset) { return Layout{}.add(offset, Kind::u16, 2); }
// The first 16 bytes have no row and must come through unchanged. Arrays of this fragment use a
// stride of 20.
Layout person_id() { return Layout{}.add(16, Kind::u16).add(18, Kind::u16); }
// The widths fill all 16 bits, and the date follows directly at +2, which is not a multiple of
// four.
Layout dated_head() { return Layout{}.bits(0, Kind::bits16, {2, 6, 1, 4, 1, 2}).add(2, Kind::date); }
Layout dated_entry() { return Layout{}.at(0, dated_head()).at(0, pair_at(0x0C)).at(0, pair_at(0x1A)); }
// The selector decides how the bytes from 0x2C on are read. 1 gives three u16 pairs, 2 gives two
// pairs and a 7+1 bit group at 0x48, and other values give no rows there. The earlier layout
// ignores the selector and has the three pairs in every case.
Layout dated_entry_ext(int selector, bool legacy) {
    Layout l;
    l.at(0, dated_head()).at(0, pair_at(0x0C)).at(0, pair_at(0x1A)).add(0x28, Kind::u16);
    l.bits(0x2A, Kind::bits8, {5, 3});
    if (legacy || selector == 1) {
        l.at(0, pair_at(0x2C)).at(0, pair_at(0x3A)).at(0, pair_at(0x48));
    } else if (selector == 2) {
        l.at(0, pair_at(0x2C)).at(0, pair_at(0x3A)).bits(0x48, Kind::bits8, {7, 1});
    }
    return l;
}
Layout mail_letter() { return Layout{}.at(0, person_id()).at(0x16, person_id()).add(0x2C, Kind::u16); }
// The variants differ only between 0x1C and 0x25: variant b has a u32 and a u16 at 0x1C and 0x20,
// the other a single u16 at 0x24.
Layout player_memory(bool variant_b) {
    Layout l;
    l.at(0, person_id()).add(0x14, Kind::date);
    if (variant_b)
        l.add(0x1C, Kind::u32).add(0x20, Kind::u16);
    else
        l.add(0x24, Kind::u16);
    l.add(0x28, Kind::u64).bits(0x31, Kind::bits8, {1, 1, 1, 1, 1, 3}).add(0x34, Kind::u16).add(0x130, Kind::u16);
    return l;
}
// Variant b carries through to the seven memories and adds four u16 values at 0x8D8. It is used
// once, in the block at 0x22540; the array of 15 uses the other form.
Layout villager_record(bool variant_b) {
    Layout l;
    l.at(0, pair_at(0)).each(0x10, 7, 312, player_memory(variant_b)).at(0x8A8, dated_head());
    l.add(0x8B4, Kind::u16).at(0x8B6, person_id()).add(0x8CE, Kind::u16);
    if (variant_b) l.add(0x8D8, Kind::u16, 4);
    l.add(0x8E0, Kind::u16).add(0x8E4, Kind::u16).add(0x8E6, Kind::u16).add(0x8EE, Kind::u16);
    l.add(0x900, Kind::date, 4, 28);
    return l;
}
// 512 bytes of u16 values, a u64 and eight u32 values make 552 bytes, exactly the stride that
// house_floor() uses, so a layer has no uncovered bytes.
Layout floor_layer() { return Layout{}.add(0, Kind::u16, 256).add(0x200, Kind::u64).add(0x208, Kind::u32, 8); }
Layout house_floor() { return Layout{}.each(0, 4, 552, floor_layer()).bits(0x8A4, Kind::bits8, {1, 1, 6}); }
// The parts join without gaps, which helps when checking an offset: three floors of 2216 bytes
// from 0x38 end at 0x1A30, where the letters start, and ten letters of 298 bytes end at 0x25D4,
// where the next array starts.
Layout house_record() {
    Layout l;
    l.at(0, person_id()).add(0x1C, Kind::u16).add(0x20, Kind::u32);
    l.bits(0x24, Kind::bits8, {1, 1, 1, 1, 1, 1, 1, 1}).add(0x28, Kind::u16);
    l.bits(0x2A, Kind::bits8, {3, 3, 2}).bits(0x2B, Kind::bits8, {1, 1, 1, 1, 4});
    l.each(0x38, 3, 2216, house_floor()).each(0x1A30, 10, 298, mail_letter());
    l.each(0x25D4, 4, 8, Layout{}.add(0, Kind::u16).add(2, Kind::u16).add(4, Kind::u32));
    l.add(0x2674, Kind::u32).add(0x2678, Kind::date).add(0x2684, Kind::u32, 2);
    return l;
}
// selectors holds one value for each of the five extended entries. The entry arrays close up: 15
// entries of 40 bytes from 0x94 end at 0x2EC, and 5 of 88 bytes end at 0x4A4.
Layout player_record(const int selectors[5], bool legacy) {
    Layout l;
    l.at(0, person_id()).bits(0x18, Kind::bits8, {1, 1, 1, 5});
    l.add(0x2A, Kind::u16, 30).add(0x68, Kind::u16, 15).add(0x88, Kind::u32, 3).each(0x94, 15, 40, dated_entry());
    for (int i = 0; i < 5; ++i) l.at(0x2EC + 88 * i, dated_entry_ext(selectors[i], legacy));
    l.add(0x4A4, Kind::u16).each(0x4E0, 10, 298, mail_letter()).add(0x1084, Kind::u16);
    l.at(0, pair_at(0x1088)).at(0, pair_at(0x108C)).add(0x109A, Kind::date).add(0x10A4, Kind::u16);
    l.add(0x10A8, Kind::u16, 5, 4).add(0x10D4, Kind::u32, 2).add(0x10DC, Kind::u16);
    // Only the current layout has a bit group here. In the earlier one the byte has no row, so the
    // test demands that it stays as it is.
    if (!legacy) l.bits(0x10F0, Kind::bits8, {1, 7});
    l.add(0x10F4, Kind::u32).add(0x10F8, Kind::u16).add(0x1104, Kind::u16).add(0x1108, Kind::u32, 43);
    l.add(0x11B4, Kind::u32, 3).add(0x11C0, Kind::u32, 3).add(0x11CC, Kind::u32, 2).add(0x11D4, Kind::u32, 2);
    // Eight elements of ten bytes, each with its number in the last two; the eight bytes before it
    // stay as they are.
    l.add(0x11DC + 8, Kind::u16, 8, 10).add(0x122C, Kind::u32).add(0x2348, Kind::u32);
    l.add(0x234C, Kind::u32, 12).add(0x237C, Kind::u32, 12).add(0x23AC, Kind::u16).add(0x23B0, Kind::u16);
    l.add(0x23B4, Kind::u32).add(0x23B8, Kind::u16, 3, 6).add(0x23D8, Kind::u16).add(0x23DC, Kind::u32);
    l.add(0x23E0, Kind::u16);
    return l;
}
// The three u16 values at 2 are common to all records, and the rest depends on the pair of kind
// and sub. A pair that matches no branch has no tail, so its bytes from 8 on must stay unchanged.
Layout typed_record52(uint8_t kind, uint8_t sub, bool legacy) {
    Layout l;
    l.add(2, Kind::u16, 3);
    // The earlier layout does not look at the pair: eleven u32 values from 8 fill the record to
    // its end at 52.
    if (legacy) return l.add(8, Kind::u32, 11);
    auto p = [&](int k, int s) { return kind == k && sub == s; };
    // Tested first and without regard to kind, so (99, 119) gets the same tail as (3, 119). The
    // other branches need both numbers to match.
    if (sub == 119) {
        l.add(8, Kind::u32, 4).add(0x18, Kind::u16).add(0x1A, Kind::u16);
    } else if (p(1, 7)) {
        l.add(8, Kind::u16, 6);
    } else if (p(14, 9)) {
        l.add(8, Kind::u32, 4).add(0x18, Kind::u16, 4);
    } else if (p(15, 8)) {
        l.add(0x0A, Kind::u16, 12);
    } else if (p(24, 0) || p(68, 13) || p(113, 34)) {
        l.add(8, Kind::u16);
    } else if (p(71, 10)) {
        l.add(8, Kind::u16, 2);
    } else if (p(114, 54)) {
        l.add(8, Kind::u16, 3);
    } else if (p(17, 0)) {
        l.add(8, Kind::u16, 4);
    } else if (p(29, 0) || p(54, 0)) {
        l.add(8, Kind::u32).add(0x1C, Kind::u16, 4);
    } else if (p(32, 0)) {
        l.add(8, Kind::u16, 10);
    } else if (p(61, 0)) {
        // Two values end at 0x1C and the next run starts at 0x1E, so the two bytes between them
        // are not converted.
        l.add(0x18, Kind::u16, 2).add(0x1E, Kind::u16, 10);
    } else if (p(108, 0)) {
        l.add(0x18, Kind::u16, 3);
    }
    return l;
}
// Only the middle part, from 0x0C to 0x54, varies with the kind. The five ids from 0x54 and the
// u32 right after them at 0xB8 are there for every kind.
Layout kind_record(uint32_t kind) {
    Layout l;
    l.add(0, Kind::date).add(8, Kind::u32);
    switch (kind) {
    case 0: l.add(0x0C, Kind::date).add(0x14, Kind::date).add(0x1C, Kind::u16, 5).add(0x28, Kind::u32); break;
    case 1: l.each(0x0C, 3, 20, person_id()).add(0x48, Kind::u32).add(0x4C, Kind::u16, 3); break;
    case 2:
        l.each(0x0C, 2, 20, person_id()).add(0x34, Kind::date).add(0x3C, Kind::u32).add(0x40, Kind::u16, 2);
        l.add(0x44, Kind::u16, 3);
        break;
    case 3: l.each(0x0C, 2, 20, person_id()).add(0x34, Kind::u32).add(0x38, Kind::u16, 2); break;
    case 4: l.add(0x0C, Kind::u32).add(0x10, Kind::u16); break;
    case 5: l.add(0x0C, Kind::u32, 5); break;
    // An unknown kind leaves the middle part untouched but still gets the common rows.
    default: break;
    }
    return l.each(0x54, 5, 20, person_id()).add(0xB8, Kind::u32);
}

// The selectors a test record carries: they pick the variable tails.
struct Selectors {
    // Indexed by player, then by extended entry.
    int ext[4][5];
    // Kind first, then sub, in the order of the record's first two bytes.
    uint8_t typed[5][2];
    uint32_t kind;
    bool legacy;
};

// Puts the whole record together from absolute offsets. Selectors must be the same values that
// set_selectors() writes into the bytes, otherwise rows and converter would follow different
// tails.
Layout save_layout(const Selectors& s) {
    Layout l;
    l.add(0x0, Kind::u32).add(0x4, Kind::u32).add(0x8, Kind::u16).add(0xA, Kind::date).add(0x12, Kind::u16);
    l.add(0x14, Kind::u32).add(0x1A, Kind::u16);
    for (int p = 0; p < 4; ++p) l.at(0x20 + 9280 * p, player_record(s.ext[p], s.legacy));
    // Here too the ends meet: four house records of 9904 bytes from 0x9CE8 end at 0x137A8, and the
    // 30 * 256 u16 values there end at 0x173A8, where the 14+2 bit groups begin.
    l.add(0x912A, Kind::u16).add(0x912C + 0xC0, Kind::date, 15, 200).each(0x9CE8, 4, 9904, house_record());
    l.add(0x137A8, Kind::u16, 30 * 256);
    for (int i = 0; i < 70; ++i) l.bits(0x173A8 + 2 * i, Kind::bits16, {14, 2});
    l.each(0x17438, 15, 2440, villager_record(false)).at(0, pair_at(0x20330));
    {
        Layout r;
        for (uint32_t b = 0; b < 5; ++b) r.bits(b, Kind::bits8, {2, 2, 2, 2});
        r.each(0x06, 10, 20, person_id()).add(0xCE, Kind::u16, 39).add(0x11C, Kind::u16).add(0x11E, Kind::u16, 3);
        r.bits(0x126, Kind::bits16, {2, 1, 1, 1, 4, 7}).add(0x128, Kind::u32).add(0x12C, Kind::date, 2);
        r.add(0x13C, Kind::u32);
        l.at(0x20340, r);
    }
    l.add(0x20480, Kind::u16, 7).add(0x20480 + 0x0E, Kind::u16).add(0x20480 + 0x10, Kind::date);
    l.at(0x20498, kind_record(s.kind));
    {
        Layout r;
        r.add(0x04, Kind::u16, 8).add(0x14, Kind::u32);
        // Five records of 52 bytes from 0x18 end at 0x11C, where the u32 values follow. Each takes
        // its own pair, so one record can test five tails.
        for (int i = 0; i < 5; ++i) r.at(0x18 + 52 * i, typed_record52(s.typed[i][0], s.typed[i][1], s.legacy));
        r.add(0x11C, Kind::u32, 4).add(0x12C, Kind::u16, 2);
        l.at(0x20554, r);
    }
    l.add(0x20688, Kind::u16).add(0x2068C, Kind::date);
    {
        Layout r;
        r.add(0, Kind::u16, 4).each(0x08, 7, 298, mail_letter());
        // The same four bytes are one number in the earlier layout and two in the current one.
        // Stored 01 02 03 04 becomes 04 03 02 01 in the first case and 02 01 04 03 in the second.
        if (s.legacy)
            r.add(0x830, Kind::u32);
        else
            r.add(0x830, Kind::u16, 2);
        r.add(0x834, Kind::date);
        l.at(0x20694, r);
    }
    l.add(0x20ED0, Kind::u16, 20).add(0x20F08, Kind::u64).add(0x20F14, Kind::u16).add(0x20F1C, Kind::u16, 480);
    l.add(0x212DC, Kind::date).add(0x212E4, Kind::u16, 4, 14);
    l.bits(0x2131C, Kind::bits16, {12, 4}).bits(0x2131E, Kind::bits8, {5, 3}).bits(0x2131F, Kind::bits8, {5, 3});
    l.bits(0x21320, Kind::bits8, {4, 1, 3});
    l.add(0x21322, Kind::u16).add(0x21326, Kind::u16, 20);
    l.add(0x2136E, Kind::date).add(0x2137E, Kind::date).add(0x21386, Kind::date);
    l.add(0x21398, Kind::u16).add(0x213A4, Kind::u16).bits(0x213F2, Kind::bits8, {1, 1, 6}).add(0x213F4, Kind::u16);
    l.add(0x22528, Kind::u64);
    {
        Layout r;
        r.add(0x08 + 0x0A, Kind::u16).add(0x14, Kind::u16, 512);
        r.at(0x418, Layout{}.at(0x08, house_floor()).add(0x8B0, Kind::date).add(0x8BC, Kind::u32, 2));
        // The villager record takes 2440 (0x988) bytes, so it ends at 0x1888, where the next array
        // starts.
        r.at(0xF00, villager_record(true)).add(0x1888, Kind::u16, 32).add(0x18CA, Kind::date);
        l.at(0x22540, r);
    }
    l.each(0x23E68, 5, 32, Layout{}.at(0, person_id()).add(0x14, Kind::date).add(0x1C, Kind::u32));
    l.at(0x23F20, person_id()).add(0x23F20 + 0x224, Kind::date);
    l.add(0x24160, Kind::u16).add(0x24164, Kind::date).add(0x2416C, Kind::u16);
    l.add(0x24178, Kind::date).add(0x24180, Kind::u32).add(0x24198, Kind::u64).add(0x241A0, Kind::date);
    // The event manager's words: check and letter stamps and the save date.
    l.add(0x241B8, Kind::u32).add(0x241BC, Kind::u32).add(0x241C0, Kind::u16);
    return l;
}

// A stored bit-field unit in native form: fields taken from the most significant bit and put
// back from the least significant one.
uint32_t native_bits(uint32_t stored, uint32_t unit_bits, const std::vector<uint8_t>& widths) {
    uint32_t out = 0;
    uint32_t top = unit_bits;
    uint32_t low = 0;
    for (uint8_t w : widths) {
        top -= w;
        const uint32_t field = (stored >> top) & ((1u << w) - 1);
        out |= field << low;
        low += w;
    }
    return out;
}

// What converting `stored` to native must give, by the rows.
std::vector<uint8_t> expected_native(const std::vector<uint8_t>& stored, const Layout& layout) {
    // Starts from a copy, so a byte without a row is expected to stay as stored. Input is read
    // from stored and never from out, which keeps a swap from using bytes already replaced.
    std::vector<uint8_t> out = stored;
    for (const Row& r : layout.rows) {
        const uint8_t* in = &stored[r.offset];
        uint8_t* o = &out[r.offset];
        switch (r.kind) {
        case Kind::u16:
        case Kind::u32:
        case Kind::u64: {
            const uint32_t n = width_of(r);
            for (uint32_t i = 0; i < n; ++i) o[i] = in[n - 1 - i];
            break;
        }
        case Kind::date:
            // The first six bytes of a date are single-byte fields and stay in place. Only the
            // year turns round, for example 07 E4 to E4 07.
            o[6] = in[7];
            o[7] = in[6];
            break;
        case Kind::bits8: o[0] = static_cast<uint8_t>(native_bits(in[0], 8, r.widths)); break;
        case Kind::bits16: {
            // The unit is read high byte first, its fields are moved, and the result is written
            // low byte first. This spells out little-endian native order regardless of the host.
            const uint32_t v = native_bits(static_cast<uint32_t>(in[0]) << 8 | in[1], 16, r.widths);
            o[0] = static_cast<uint8_t>(v);
            o[1] = static_cast<uint8_t>(v >> 8);
            break;
        }
        }
    }
    return out;
}

// Bytes that differ from their neighbours, so that any swap or misplaced field shows.
std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> b(size);
    // The factor 37 is odd, so any 256 bytes from a multiple of 256 all differ. The second term
    // shifts each such run by 11, so a byte also differs from the one 256 places on.
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 37 + (i >> 8) * 11 + 1);
    return b;
}

// Names the row that covers an offset, for the failure message. If no row covers it, the converter
// changed a byte it should have left alone.
std::string describe(const Layout& layout, uint32_t offset) {
    for (const Row& r : layout.rows)
        if (offset >= r.offset && offset < r.offset + width_of(r)) {
            std::ostringstream s;
            s << "row at 0x" << std::hex << r.offset << " kind " << static_cast<int>(r.kind) << " width " << std::dec
              << width_of(r);
            return s.str();
        }
    return "no row (bytes that must stay untouched)";
}

// Checks the rows themselves first, then the conversion against them, then the way back. A failed
// ASSERT leaves only this helper, so the calling test goes on with its next record.
void expect_conversion(const char* name, std::vector<uint8_t> stored, const Layout& layout,
                       void (*convert)(void*, int32_t)) {
    SCOPED_TRACE(name);
    // No two rows share a byte.
    std::vector<uint8_t> owner(stored.size(), 0);
    for (const Row& r : layout.rows) {
        // Must come before the loop and before expected_native(), both of which index by the row's
        // offset without a check of their own.
        ASSERT_LE(r.offset + width_of(r), stored.size());
        // Compares the count before raising it, so the first row to claim a byte passes and a
        // second one fails.
        for (uint32_t i = 0; i < width_of(r); ++i) ASSERT_EQ(owner[r.offset + i]++, 0) << std::hex << r.offset;
    }
    const std::vector<uint8_t> want = expected_native(stored, layout);
    std::vector<uint8_t> got = stored;
    convert(got.data(), 1);
    for (uint32_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "offset 0x" << std::hex << i << ": " << describe(layout, i);
    // Works on the native result just checked, so the selectors have to be found in their native
    // form here.
    convert(got.data(), 0);
    ASSERT_TRUE(got == stored) << "native to stored does not give the stored bytes back";
}

// Writes the selectors over the pattern in stored form, because the converter gets the record as
// stored. The extended entry's selector shares its byte with a five-bit field, whose pattern bits
// are kept.
void set_selectors(std::vector<uint8_t>& b, const Selectors& s) {
    for (int p = 0; p < 4; ++p)
        for (int e = 0; e < 5; ++e) {
            uint8_t& byte = b[0x20 + 9280 * p + 0x2EC + 88 * e + 0x2A];
            byte = static_cast<uint8_t>((byte & 0xF8) | s.ext[p][e]); // stored: the low three bits
        }
    for (int i = 0; i < 5; ++i) {
        b[0x20554 + 0x18 + 52 * i] = s.typed[i][0];
        b[0x20554 + 0x18 + 52 * i + 1] = s.typed[i][1];
    }
    const uint32_t k = s.kind;
    // The kind is a stored u32, so its high byte goes first.
    const uint8_t kind_bytes[4] = {static_cast<uint8_t>(k >> 24), static_cast<uint8_t>(k >> 16),
                                   static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k)};
    std::memcpy(&b[0x20498 + 8], kind_bytes, 4);
}

// Adapts pc_bswap_save to the two-argument function type that expect_conversion() takes.
void save_current(void* r, int32_t d) { pc_bswap_save(r, d, 0); }
void save_legacy(void* r, int32_t d) { pc_bswap_save(r, d, 1); }

TEST(RecordLayout, EverySaveFieldConvertsAtItsOffsetAndWidthAndNothingElse) {
    // Every tail of the typed records and of the kind-dependent record, in both layouts.
    const uint8_t pairs[][2] = {{3, 119}, {1, 7},    {14, 9}, {15, 8},   {24, 0}, {68, 13}, {113, 34},
                                {71, 10}, {114, 54}, {17, 0}, {29, 0},   {54, 0}, {32, 0},  {61, 0},
                                {108, 0}, {5, 15},   {0, 0},  {99, 119}, {1, 8}};
    const size_t n_pairs = sizeof pairs / sizeof pairs[0];
    // Passes 0 to 5 use the current layout and 6 and 7 the earlier one. Five pairs per pass make
    // 30 in the first six passes, enough to go through all 19 pairs in the current layout. A new
    // pair is covered there only while the table has no more than 30.
    for (int pass = 0; pass < 8; ++pass) {
        Selectors s{};
        s.legacy = pass >= 6;
        // The first six passes cover kinds 0 to 5, the last two a kind outside that range. It is
        // stored as 01 00 00 09, so code that looked only at the first byte would take it for kind
        // 1.
        s.kind = pass < 6 ? static_cast<uint32_t>(pass) : 0x01000009u;
        // The term p * 5 drops out of the remainder, so the four players get the same row of
        // values: 0 1 2 3 4 in pass 0 and 1 2 3 4 0 in pass 1.
        for (int p = 0; p < 4; ++p)
            for (int e = 0; e < 5; ++e) s.ext[p][e] = (p * 5 + e + pass) % 5; // 0..4: both tails and none
        for (int i = 0; i < 5; ++i) {
            s.typed[i][0] = pairs[(5 * pass + i) % n_pairs][0];
            s.typed[i][1] = pairs[(5 * pass + i) % n_pairs][1];
        }
        std::vector<uint8_t> stored = pattern(kSaveSize);
        // Has to follow pattern(), which fills every byte, and come before the expected bytes are
        // worked out from the record.
        set_selectors(stored, s);
        const std::string name =
            std::string(s.legacy ? "earlier" : "current") + " layout, pass " + std::to_string(pass);
        expect_conversion(name.c_str(), stored, save_layout(s), s.legacy ? save_legacy : save_current);
    }
}

TEST(RecordLayout, EveryAuxiliaryFieldConvertsAtItsOffsetAndWidthAndNothingElse) {
    Layout mail;
    // The 160 letters start after a head of 100 bytes. Of that head only the first two u16 values
    // are converted.
    mail.add(0, Kind::u16).add(2, Kind::u16).each(100, 160, 298, mail_letter());
    expect_conversion("keep_mail", pattern(kKeepMailSize), mail, pc_bswap_keep_mail);
    Layout original;
    original.add(0, Kind::u16).add(2, Kind::u16).add(0xCC80, Kind::u32);
    expect_conversion("keep_original", pattern(kKeepOriginalSize), original, pc_bswap_keep_original);
    // Only the first two bytes of the diary block have a row, so the test fails if any other byte
    // of it changes.
    expect_conversion("keep_diary", pattern(kKeepDiarySize), Layout{}.add(0, Kind::u16), pc_bswap_keep_diary);
}

} // namespace
