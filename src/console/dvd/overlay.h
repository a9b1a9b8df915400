// Overlay files: files a host adds to the disc's file table (or puts in place of disc
// files) without changing the image, read through the host's stream callbacks.
#pragma once

#include "console/dvd/backing.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

extern "C" {

struct VantorOverlayFile {
    const char* path; // absolute disc path
    void* user_handle;
    uint64_t size; // at most 4,294,967,295
};

struct VantorOverlayCallbacks {
    void* (*open)(void* user_handle); // stream, null on failure
    void (*close)(void* stream);
    int64_t (*read)(void* stream, void* buffer, uint64_t length);  // 0 at the end, negative on error
    int64_t (*seek)(void* stream, int64_t offset, int32_t whence); // new position, negative on error
};

// Must precede vantor_dvd_overlay_files; kept for the life of the process.
void vantor_dvd_overlay_callbacks(const VantorOverlayCallbacks* callbacks);
// Replaces the overlay list and rebuilds the file table when a disc is open; writes each
// file's entry number (-1 when refused or not merged) into `out_entries` when given.
void vantor_dvd_overlay_files(const VantorOverlayFile* files, size_t count, int32_t* out_entries);

} // extern "C"

namespace vantor::dvd {

namespace impl {
struct IterateNode;
}

struct OverlayRecord {
    std::string path;
    void* user_handle = nullptr;
    uint32_t size = 0;
    int32_t entry_number = -1;
    size_t source_index = 0;
};

// Entry numbers of overlay files and their directories, stable while the disc's FST entry
// count stays the same.
struct OverlayNumbers {
    std::unordered_map<std::string, int32_t> numbers;
    int32_t recorded_fst_count = 0;
    int32_t next = 0;
};

struct OverlayState {
    VantorOverlayCallbacks callbacks{};
    bool callbacks_set = false;
    std::vector<OverlayRecord> list;
    OverlayNumbers numbers; // guarded by the file-table mutex
};

// Owns one host stream; closes it when destroyed.
class CommandDataOverlay final : public CommandDataBase {
public:
    CommandDataOverlay(const VantorOverlayCallbacks& callbacks, void* stream)
        : callbacks_(callbacks), stream_(stream) {}
    ~CommandDataOverlay() override;
    CommandDataOverlay(const CommandDataOverlay&) = delete;
    CommandDataOverlay& operator=(const CommandDataOverlay&) = delete;

    int64_t read(void* buffer, uint64_t length) override;
    int64_t seek(int64_t offset, int32_t whence) override;

private:
    VantorOverlayCallbacks callbacks_;
    void* stream_;
};

// Slashes and backslashes become single slashes, ASCII letters lower case, and a trailing
// slash is dropped from keys longer than one character.
std::string normalize_overlay_path(std::string_view path);
// Restarts the numbering when the FST entry count changed.
void reset_overlay_numbers(OverlayNumbers& numbers, int32_t fst_entry_count);
int32_t overlay_entry_number(OverlayNumbers& numbers, int32_t fst_entry_count, std::string_view path);
// Logs and refuses paths without a leading slash and sizes of 4 GiB or more.
bool validate_overlay_entry(const VantorOverlayFile& file);
// Merges one accepted file into the tree; sets its entry number when it got one.
void merge_overlay_file(impl::IterateNode& root, OverlayRecord& record, OverlayNumbers& numbers,
                        int32_t fst_entry_count);
void merge_overlays(impl::IterateNode& root, std::vector<OverlayRecord>& list, OverlayNumbers& numbers,
                    int32_t fst_entry_count);

} // namespace vantor::dvd
