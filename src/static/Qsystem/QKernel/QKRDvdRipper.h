// Loads whole disc files or file ranges into main memory, decompressing Yay0 and Yaz0 data
// on the way when asked.
#pragma once

#include <cstdint>

class QKRHeap;
class QKRDvdFile;

class QKRDvdRipper {
public:
    enum ExpandSwitch : int32_t { kExpand = 1, kAsStored = 2 };

    static void* load_entry_to_main(int32_t entry, void* destination, int32_t expand, uint32_t size_limit,
                                    QKRHeap* heap, int32_t direction, uint32_t offset, int32_t* compression);
    static void* load_path_to_main(const char* path, void* destination, int32_t expand, uint32_t size_limit,
                                   QKRHeap* heap, int32_t direction, uint32_t offset, int32_t* compression);
    static void* load_to_main(QKRDvdFile* file, void* destination, int32_t expand, uint32_t size_limit, QKRHeap* heap,
                              int32_t direction, uint32_t offset, int32_t* compression);

    // Failed reads are retried (a bounded number of times) while this is set.
    static bool error_retry;
};
