// The display-list interpreter reads every 32-bit value from 0x03000000 to 0x0FFFFFFF as a
// segment address, so no part of the program may be loaded there.
#pragma once

#include <cstdint>
#include <string>

namespace hmts {

inline constexpr std::uintptr_t kSegmentRangeLow = 0x03000000;
inline constexpr std::uintptr_t kSegmentRangeEnd = 0x10000000; // one past the range

// Whether [start, end) stays clear of the segment range.
constexpr bool clear_of_segment_range(std::uintptr_t start, std::uintptr_t end) {
    return end <= kSegmentRangeLow || start >= kSegmentRangeEnd;
}

// The first loaded segment of the program or its libraries that lies in the range, described
// as "name start-end"; empty when none does.
std::string loaded_segment_in_segment_range();

} // namespace hmts
