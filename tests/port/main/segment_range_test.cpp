/*
 * Checks which address ranges count as clear of the display-list segments, and that the running
 * test binary has no loaded segment among them.
 */
#include <gtest/gtest.h>

#include "port/main/segment_range.h"

namespace {

TEST(SegmentRange, RangesAgainstTheDisplayListSegments) {
    struct Case {
        std::uintptr_t start, end;
        bool clear;
    };
    // Ends are exclusive: a range ending at 0x03000000 is clear and one byte more is not; one
    // starting at 0x10000000 is clear again.
    const Case cases[] = {
        {0x00400000, 0x00500000, true},  {0x02F00000, 0x03000000, true},         {0x02F00000, 0x03000001, false},
        {0x03000000, 0x03001000, false}, {0x0FFFF000, 0x10000000, false},        {0x10000000, 0x10100000, true},
        {0x02000000, 0x20000000, false}, {0x555555554000, 0x555555560000, true},
    };
    for (const Case& c : cases) EXPECT_EQ(hmts::clear_of_segment_range(c.start, c.end), c.clear) << std::hex << c.start;
}

TEST(SegmentRange, ThisPositionIndependentProgramIsClear) { EXPECT_EQ(hmts::loaded_segment_in_segment_range(), ""); }

} // namespace
