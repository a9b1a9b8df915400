// The data partition of an unpartitioned disc: its boot areas, main program image and
// file-system table, read and checked once when the partition is opened.
#pragma once

#include "console/discimage/image.h"

#include <cstdint>
#include <vector>

namespace vantor::discimage {

class Partition {
public:
    // Reads and validates the partition's areas from the decoded disc; throws DiscError.
    explicit Partition(Image& image);

    struct Entry {
        bool directory;
        const char* name; // into fst_, always terminated
        uint32_t offset;  // file: disc offset; directory: parent index
        uint32_t size;    // file: length; directory: index one past its last descendant
    };

    uint32_t entry_count() const { return uint32_t(entries_.size()); }
    const Entry& entry(uint32_t index) const { return entries_[index]; }
    NodPartitionMeta meta() const;

private:
    std::vector<uint8_t> boot_, bi2_, apploader_, dol_, fst_;
    uint64_t fst_size_ = 0; // fst_ holds one terminating zero beyond it
    std::vector<Entry> entries_;
};

// Size of a main program image from its section table (at least its 0x100-byte header).
uint64_t program_image_size(const uint8_t* header);

} // namespace vantor::discimage
