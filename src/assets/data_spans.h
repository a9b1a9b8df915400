// Address ranges sorted by their start, for finding the one that holds an address in
// logarithmic time: the records of a game data file and the declared tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DataSpan {
    uintptr_t begin, end; // [begin, end)
    uint32_t type;
    uint32_t order; // where ranges overlap, the one of the lowest order holds the address
};

class DataSpans {
public:
    // Takes the ranges in any order (empty ones are dropped).
    void assign(std::vector<DataSpan> spans);
    void clear();
    // The range that holds `address`, or null.
    const DataSpan* find(const void* address) const;
    size_t size() const { return spans_.size(); }

private:
    std::vector<DataSpan> spans_;  // by start
    std::vector<uintptr_t> reach_; // the furthest end among spans_[0..i]
};
