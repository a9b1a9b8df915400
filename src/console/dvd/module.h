// The disc module's one state: the open image, its file table, the overlay state and the
// read worker.
#pragma once

#include "console/dvd/backing.h"
#include "console/dvd/dvd_types.h"
#include "console/dvd/file_table.h"
#include "console/dvd/overlay.h"
#include "console/dvd/read_worker.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vantor::dvd {

struct DiscModule {
    std::mutex table_mutex; // guards everything up to `worker` unless noted
    // Shared with the absolute and low-level reads in flight, so closing the disc on one
    // thread never frees it under a read on another.
    std::shared_ptr<CommandDataNod> disc_backing;
    NodHandle* partition = nullptr;
    DVDDiscId disc_id{}; // written only while the image is replaced
    std::atomic<bool> disc_open{false};
    FileTable table;
    int32_t fst_count = 0;
    int32_t current_dir = 0;
    std::string current_dir_text = "/";
    OverlayState overlay;
    // Backings owned by open file records: a record is only closed or re-opened through the
    // backing it really owns, never through stale bytes of an unopened record.
    std::unordered_map<CommandDataBase*, DVDFileObject*> open_backings;

    std::atomic<DVDLowCallback> low_callback{nullptr};
    std::atomic<int32_t> auto_invalidation{0};
    std::atomic<int32_t> auto_fatal_messaging{0};

    ReadWorker worker; // last: stopped first when the module is destroyed

    ~DiscModule();
};

DiscModule& module();

// The FST entry count: the first overlay entry number.
int32_t fst_entry_count();
// Rebuilds the file table from the partition and the overlay list; false without a partition.
bool build_file_table();
// Stops the worker, releases the image and forgets the overlay state (tests).
void reset_for_testing();

// The disc backing for absolute and low-level reads, or null; it lives while it is held.
std::shared_ptr<CommandDataBase> disc_backing();

// Takes ownership of a file's new backing / destroys the backing the file owns.
void adopt_backing(DVDFileObject* file, CommandDataBase* backing);
void destroy_backing(DVDFileObject* file);

} // namespace vantor::dvd
