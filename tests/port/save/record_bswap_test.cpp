/*
 * Checks the in-place conversion of save records between their stored big-endian form and the
 * native form, where direction 1 means stored to native and 0 the way back. Random records go both
 * ways to show that nothing is lost, and hand-built ones pin down exact results for integers, bit
 * groups and tails that depend on a selector. Those selectors lie inside the record, so a test
 * writes them in stored form before converting. The comparison log, array swaps, date check and
 * repair of shifted dates have tests of their own. The expected values assume a little-endian
 * host.
 */
#include "port/save/record_bswap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "port/save/save_records.h"
#include "support/log_capture.h"

namespace {

using namespace hmts::save;
using Bytes = std::vector<uint8_t>;

// A given seed yields the same bytes on every platform, since the standard fixes the output of
// mt19937. A failure can therefore be repeated from the seed in the trace.
Bytes random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// Gives the converters one signature, so a single loop can cover them. The int32_t argument is the
// direction.
struct RecordKind {
    const char* name;
    size_t size;
    void (*convert)(void*, int32_t);
};

// The last argument of pc_bswap_save picks the layout, 0 for the current and 1 for the earlier
// one. These wrappers fix it so that the function fits RecordKind::convert.
void save_current(void* r, int32_t d) { pc_bswap_save(r, d, 0); }
void save_legacy(void* r, int32_t d) { pc_bswap_save(r, d, 1); }

const RecordKind kRecords[] = {
    {"Save_t current", kSaveSize, save_current},         {"Save_t earlier", kSaveSize, save_legacy},
    {"keep_mail", kKeepMailSize, pc_bswap_keep_mail},    {"keep_original", kKeepOriginalSize, pc_bswap_keep_original},
    {"keep_diary", kKeepDiarySize, pc_bswap_keep_diary},
};

// Arbitrary bytes come back unchanged from stored -> native -> stored and from
// native -> stored -> native, and no byte is converted twice, whatever the selectors read.
TEST(RecordByteOrder, RandomRecordsRoundTripInBothDirectionsAndLayouts) {
    for (const RecordKind& kind : kRecords) {
        for (uint32_t seed = 1; seed <= 24; ++seed) {
            SCOPED_TRACE(std::string(kind.name) + " seed " + std::to_string(seed));
            const Bytes original = random_bytes(kind.size, seed);
            Bytes b = original;
            // One counter per record byte. A count of 2 would mean that two fields overlap, a
            // fault the round trip could miss because two swaps can cancel out.
            std::vector<uint8_t> touches(kind.size, 0);
            set_bswap_touch_counter(touches.data());
            kind.convert(b.data(), 1);
            // Counting stops before the way back, which would raise the counts again, and before
            // the vector behind the pointer goes out of scope.
            set_bswap_touch_counter(nullptr);
            for (size_t i = 0; i < touches.size(); ++i) ASSERT_LE(touches[i], 1) << "offset " << i;
            kind.convert(b.data(), 0);
            ASSERT_EQ(b, original);
            // Now the same bytes are taken as native. The selectors are then read from native
            // positions and may pick other tails than in the first direction.
            kind.convert(b.data(), 0);
            kind.convert(b.data(), 1);
            ASSERT_EQ(b, original);
        }
    }
}

TEST(RecordByteOrder, VerifyReportsExactConversionsAndCountsMismatches) {
    const Bytes save = random_bytes(kSaveSize, 7);
    EXPECT_EQ(pc_bswap_verify(save.data(), kSaveSize), 0);
    const Bytes mail = random_bytes(kKeepMailSize, 8);
    EXPECT_EQ(pc_bswap_verify_keep_mail(mail.data(), kKeepMailSize), 0);
    EXPECT_EQ(pc_bswap_verify_keep_original(random_bytes(kKeepOriginalSize, 9).data(), kKeepOriginalSize), 0);
    EXPECT_EQ(pc_bswap_verify_keep_diary(random_bytes(kKeepDiarySize, 10).data(), kKeepDiarySize), 0);

    orv::test::LogCapture log;
    Bytes a(64, 0), b(64, 0);
    // With 25 differing bytes the log lists only the first 20. Offset 0x13 (19) is the twentieth
    // and appears, 0x14 does not, yet the returned count and the total line still give 25.
    for (int i = 0; i < 25; ++i) b[i] = 1;
    EXPECT_EQ(pc_bswap_compare(a.data(), b.data(), 64, "keep_mail"), 25);
    EXPECT_TRUE(log.contains("[PC] BSWAP verify: keep_mail round-trip FAILED!"));
    EXPECT_TRUE(log.contains("[PC] BSWAP verify:   offset 0x00013: expected 0x00, got 0x01"));
    EXPECT_FALSE(log.contains("offset 0x00014"));
    EXPECT_TRUE(log.contains("[PC] BSWAP verify: keep_mail total mismatches: 25 / 64 bytes"));
}

TEST(RecordByteOrder, HeaderNumbersAndBitFieldsTakeTheirNativeForm) {
    Bytes s(kSaveSize, 0);
    const uint8_t version[4] = {0, 0, 0, 6};
    std::memcpy(&s[0], version, 4);
    // These four letters are converted as one 32-bit number, so in native form they read
    // backwards.
    std::memcpy(&s[4], "QHWE", 4);
    s[0x912A] = 0x30;
    s[0x912B] = 0x41;
    // Player 0's byte at +0x10F0 is a [1,7] group: stored bit 7 is field 1.
    s[0x20 + 0x10F0] = 0x80 | 0x05;
    pc_bswap_save(s.data(), 1, 0);
    uint32_t v;
    std::memcpy(&v, &s[0], 4);
    EXPECT_EQ(v, 6u);
    EXPECT_EQ(std::memcmp(&s[4], "EWHQ", 4), 0);
    uint16_t land;
    std::memcpy(&land, &s[0x912A], 2);
    EXPECT_EQ(land, 0x3041);
    // Stored 0x85 splits into 1 and 0x05. The one-bit field goes to bit 0 and the seven-bit field
    // to bits 1-7, which gives 0x0B.
    EXPECT_EQ(s[0x20 + 0x10F0], 0x01 | (0x05 << 1));

    // The earlier layout leaves that byte alone.
    Bytes legacy(kSaveSize, 0);
    legacy[0x20 + 0x10F0] = 0x85;
    pc_bswap_save(legacy.data(), 1, 1);
    EXPECT_EQ(legacy[0x20 + 0x10F0], 0x85);
}

// The tail of a dated entry with extension depends on the 3-bit selector at +0x2A.
TEST(RecordByteOrder, DatedEntryTailFollowsItsSelector) {
    const size_t entry = 0x20 + 0x2EC; // player 0, first extended entry
    struct Case {
        uint8_t selector;
        bool legacy;
        uint8_t expect_48; // byte at +0x48 after conversion of stored 0x80, 0x01
        uint8_t expect_49;
    };
    const Case cases[] = {
        {2, false, 0x01 << 7 | 0x00, 0x01}, // [7,1] group: 0x80 -> field1=64 at bits 0-6, field2=0
        {1, false, 0x01, 0x80},             // u16 pair: bytes swapped
        {5, false, 0x80, 0x01},             // no tail
        {5, true, 0x01, 0x80},              // earlier layout: always three pairs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.selector));
        Bytes s(kSaveSize, 0);
        // Writing the plain number works because the upper five bits stay zero. Any other value in
        // them would belong to the first field.
        s[entry + 0x2A] = c.selector; // stored [5,3]: the second field is the low three bits
        s[entry + 0x48] = 0x80;
        s[entry + 0x49] = 0x01;
        pc_bswap_save(s.data(), 1, c.legacy ? 1 : 0);
        if (c.selector == 2 && !c.legacy) {
            EXPECT_EQ(s[entry + 0x48], 0x40); // field 1 (7 bits) = 0x40, field 2 = 0
        } else {
            EXPECT_EQ(s[entry + 0x48], c.expect_48);
        }
        // With selector 2 only the byte at +0x48 is a bit group, so its neighbour stays 0x01. In
        // the u16 cases it receives the 0x80.
        EXPECT_EQ(s[entry + 0x49], c.expect_49);
        // The three-bit field moves from the bottom of the byte to the top: selector 5 is stored
        // as 0x05 and becomes 0xA0.
        EXPECT_EQ(s[entry + 0x2A], c.selector << 5);
    }
}

TEST(RecordByteOrder, TypedRecordTailDependsOnKindAndSubKind) {
    // The first of the typed records, which start 0x18 bytes into their block.
    const size_t rec = 0x20554 + 0x18;
    struct Case {
        uint8_t kind, sub;
        size_t probe; // an offset inside the record
        bool swapped; // whether that offset's u16 is converted
    };
    // The probes sit on both sides of a tail's edge. For (1, 7) six u16 values run from 0x08 to
    // 0x13, so 0x12 changes and 0x14 does not. For (61, 0) the probe at 0x1C falls in a gap
    // between two runs. (2, 15) has no tail.
    const Case cases[] = {
        {3, 119, 0x08, true}, {3, 119, 0x1C, false}, {1, 7, 0x12, true},   {1, 7, 0x14, false},
        {15, 8, 0x08, false}, {15, 8, 0x0A, true},   {24, 0, 0x08, true},  {24, 0, 0x0A, false},
        {61, 0, 0x1E, true},  {61, 0, 0x1C, false},  {2, 15, 0x08, false}, {108, 0, 0x1C, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "," + std::to_string(c.sub) + " @" + std::to_string(c.probe));
        Bytes s(kSaveSize, 0);
        s[rec] = c.kind;
        s[rec + 1] = c.sub;
        s[rec + c.probe] = 0x12;
        s[rec + c.probe + 1] = 0x34;
        pc_bswap_save(s.data(), 1, 0);
        // Asks only whether the two bytes changed, because a probe may lie in a wider field: for
        // (3, 119) offset 0x08 starts a u32, and 12 34 00 00 becomes 00 00 34 12.
        const bool unchanged = s[rec + c.probe] == 0x12 && s[rec + c.probe + 1] == 0x34;
        EXPECT_EQ(unchanged, !c.swapped);
    }
}

TEST(RecordByteOrder, ArraySwapsAgreeWithAndWithoutVectorPath) {
    // The counts include zero, very short runs and both sides of 32, where a block-wise loop hands
    // over to its remainder.
    for (int count : {0, 1, 3, 4, 31, 32, 33, 100}) {
        for (bool vector : {false, true}) {
            SCOPED_TRACE(std::to_string(count) + (vector ? " vector" : " scalar"));
            set_bswap_vector_path(vector);
            // Room for count 32-bit values plus 8 spare bytes. The spare bytes are compared too,
            // so a swap that runs past the end is caught.
            Bytes a = random_bytes(static_cast<size_t>(count) * 4 + 8, count + 1);
            Bytes expect16 = a, expect32 = a;
            for (int i = 0; i < count; ++i) std::swap(expect16[2 * i], expect16[2 * i + 1]);
            for (int i = 0; i < count; ++i) {
                std::swap(expect32[4 * i], expect32[4 * i + 3]);
                std::swap(expect32[4 * i + 1], expect32[4 * i + 2]);
            }
            Bytes b = a;
            pc_bswap16_array(b.data(), count);
            EXPECT_EQ(b, expect16);
            b = a;
            pc_bswap32_array(b.data(), count);
            EXPECT_EQ(b, expect32);
        }
    }
    set_bswap_vector_path(true);
    Bytes untouched = random_bytes(8, 3), b = untouched;
    // A negative count must do nothing, not turn into a huge unsigned length.
    pc_bswap16_array(b.data(), -2);
    EXPECT_EQ(b, untouched);
}

// The check has three answers: 0 for an all-zero date, 1 for a valid one and -1 for the rest. The
// rows pin the limits: years 1901 to 3000, months 1 to 12, weekdays 0 to 6, and day 0 refused once
// another field is set.
TEST(RecordByteOrder, StoredDateCheck) {
    struct Case {
        uint8_t sec, min, hour, day, weekday, month;
        uint16_t year;
        int32_t expect;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},      {59, 59, 23, 29, 6, 2, 2004, 1}, {0, 0, 0, 1, 0, 1, 1901, 1},
        {0, 0, 0, 31, 0, 12, 3000, 1}, {60, 0, 0, 1, 0, 1, 2000, -1},   {0, 0, 0, 1, 0, 0, 2000, -1},
        {0, 0, 0, 1, 0, 13, 2000, -1}, {0, 0, 0, 1, 0, 1, 1900, -1},    {0, 0, 0, 1, 0, 1, 3001, -1},
        {0, 0, 24, 1, 0, 1, 2000, -1}, {0, 0, 0, 0, 0, 1, 2000, -1},    {0, 0, 0, 1, 7, 1, 2000, -1},
    };
    for (const Case& c : cases) {
        // The year is stored high byte first, so 2004 (0x07D4) becomes 07 D4.
        const uint8_t d[8] = {c.sec, c.min, c.hour, c.day, c.weekday, c.month, uint8_t(c.year >> 8), uint8_t(c.year)};
        EXPECT_EQ(pc_validate_rtc_date(d), c.expect) << int(c.day) << "/" << int(c.month) << "/" << c.year;
    }
}

TEST(RecordByteOrder, ShiftedDatesMoveBackOnlyWhenInvalidInPlaceAndValidTwoBytesLater) {
    // Reads as 03:02:01 on 4 June 2020; the year 0x07E4 is in stored order, so the repair works on
    // records that have not been converted yet.
    const uint8_t valid[8] = {1, 2, 3, 4, 5, 6, 0x07, 0xE4};
    // Each head is a two-byte bit group followed by the date at +2. The list takes the first entry
    // of player 0, the last extended entry of player 3, the last of the 15 villager records and
    // the one in the block at 0x22540, so the ends of the loops are covered.
    const size_t heads[] = {0x20 + 0x94, 0x20 + 3 * kPlayerRecordSize + 0x2EC + 4 * 88, 0x17438 + 14 * 2440 + 0x8A8,
                            0x22540 + 0xF00 + 0x8A8};
    for (size_t head : heads) {
        SCOPED_TRACE(head);
        Bytes s(kSaveSize, 0);
        // 255 is out of range for seconds. A date of zeros would not do here, as it counts as
        // empty and not as invalid.
        s[head + 2] = 0xFF; // invalid in place
        std::memcpy(&s[head + 4], valid, 8);
        pc_repair_shifted_dates(s.data());
        EXPECT_EQ(std::memcmp(&s[head + 2], valid, 8), 0);
        // The date moves from +4 to +2, so the last two bytes of its old place are freed and must
        // be cleared.
        EXPECT_EQ(s[head + 10], 0);
        EXPECT_EQ(s[head + 11], 0);
    }
    // A valid date in place stays, and so does an invalid one with nothing valid after it.
    Bytes s(kSaveSize, 0);
    const uint8_t in_place[8] = {0, 0, 1, 2, 3, 1, 0x07, 0xE4};
    std::memcpy(&s[0x20 + 0x94 + 2], in_place, 8);
    // The second entry, 40 bytes on, is invalid in place, but two bytes later there are only
    // zeros. The date check gives 0 for those, not 1, so nothing may move.
    s[0x20 + 0x94 + 40 + 2] = 0xFF;
    Bytes before = s;
    pc_repair_shifted_dates(s.data());
    EXPECT_EQ(s, before);
}

} // namespace
