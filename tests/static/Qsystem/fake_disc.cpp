/*
 * Parses the file table of a disc image into entries, then serves lookups, directory walks and
 * reads from them. The entries stay fixed once the constructor has filled them, so they are read
 * without the lock. Reads become jobs in a queue guarded by the mutex, and one worker thread runs
 * them in order and calls their completions.
 */
#include "fake_disc.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace engine_test {

using orv::fixtures::Bytes;
using orv::fixtures::get_be32;

orv::fixtures::DiscSpec disc_with(std::vector<orv::fixtures::DiscFile> files) {
    orv::fixtures::DiscSpec spec;
    spec.files = std::move(files);
    spec.file_alignment = 32;
    return spec;
}

FakeDisc::FakeDisc(Bytes image) : image_(std::move(image)) {
    // The word at 0x424 is the table's offset. The root entry's third word is the number of
    // entries, and the names follow the 12-byte entries: with 3 entries they start at fst + 36.
    const uint32_t fst = get_be32(image_, 0x424);
    const uint32_t count = get_be32(image_, fst + 8);
    const uint32_t names = fst + count * 12;
    entries_.resize(count);
    entries_[0] = {"", true, 0, count};
    // Each directory covers the entries up to its "next" index; paths are built top-down.
    std::vector<std::pair<int32_t, std::string>> stack{{static_cast<int32_t>(count), ""}};
    // If directory 1 has next index 4, entries 2 and 3 get its path and entry 4 pops it. The
    // root's range ends at count, so the stack never runs empty.
    for (uint32_t i = 1; i < count; ++i) {
        while (static_cast<int32_t>(i) >= stack.back().first) stack.pop_back();
        const uint32_t word0 = get_be32(image_, fst + i * 12);
        const char* name = reinterpret_cast<const char*>(image_.data() + names + (word0 & 0xFFFFFF));
        Entry& e = entries_[i];
        e.directory = (word0 >> 24) != 0;
        e.offset = get_be32(image_, fst + i * 12 + 4);
        e.size = get_be32(image_, fst + i * 12 + 8);
        e.path = stack.back().second + "/" + name;
        std::string key = e.path;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        by_path_.emplace(key, static_cast<int32_t>(i));
        if (e.directory) stack.emplace_back(static_cast<int32_t>(e.size), e.path);
    }
    thread_ = std::thread([this] { worker(); });
}

FakeDisc::~FakeDisc() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        hold_reads = false;
    }
    wake_.notify_all();
    thread_.join();
}

void FakeDisc::release_reads() {
    {
        std::lock_guard lock(mutex_);
        hold_reads = false;
    }
    wake_.notify_all();
}

void FakeDisc::worker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || (!jobs_.empty() && !hold_reads); });
        // Stopping still drains the queue, so buffers and contexts of queued reads must stay valid
        // until the destructor returns.
        if (jobs_.empty() && stop_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // The job runs unlocked so that its completion can queue another read without deadlock.
        lock.unlock();
        job.run();
        lock.lock();
    }
}

int32_t FakeDisc::path_to_entry(const char* path) {
    std::string key = path[0] == '/' ? path : std::string("/") + path;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto it = by_path_.find(key);
    return it != by_path_.end() ? it->second : -1;
}

void* FakeDisc::open(int32_t entry, uint32_t* length) {
    if (entry <= 0 || entry >= static_cast<int32_t>(entries_.size()) || entries_[entry].directory) return nullptr;
    *length = entries_[entry].size;
    ++open_files;
    return new File{entry};
}

bool FakeDisc::close(void* handle) {
    if (handle == nullptr) return false;
    delete static_cast<File*>(handle);
    --open_files;
    return true;
}

bool FakeDisc::read_async(void* handle, void* buffer, uint32_t length, uint32_t offset, Completion done,
                          void* context) {
    if (handle == nullptr) return false;
    const Entry& e = entries_[static_cast<File*>(handle)->entry];
    ++queued;
    {
        std::lock_guard lock(mutex_);
        // Captures the entry, not the handle, so the file may be closed while its read is still
        // queued.
        jobs_.push_back({[this, &e, buffer, length, offset, done, context] {
            ++reads;
            int32_t result;
            if (fail_reads.load() > 0) {
                --fail_reads;
                result = -1;
            } else if (offset > e.size) {
                result = -1;
            } else {
                // Reads are cut at the end of the file: 32 bytes at offset 96 of a 100-byte file
                // give 4, and an offset equal to the size gives 0.
                const uint32_t n = std::min(length, e.size - offset);
                std::memcpy(buffer, image_.data() + e.offset + offset, n);
                result = static_cast<int32_t>(n);
            }
            done(result, context);
        }});
    }
    wake_.notify_all();
    return true;
}

void* FakeDisc::open_dir(const char* path) {
    int32_t index = std::strcmp(path, "/") == 0 ? 0 : path_to_entry(path);
    if (index < 0 || !entries_[index].directory) return nullptr;
    return new Dir{index, index + 1, static_cast<int32_t>(entries_[index].size)};
}

bool FakeDisc::read_dir(void* handle, DirEntry* out) {
    auto* dir = static_cast<Dir*>(handle);
    if (dir->next >= dir->end) return false;
    const Entry& e = entries_[dir->next];
    out->entry = dir->next;
    out->is_directory = e.directory;
    out->name = e.path.c_str() + e.path.rfind('/') + 1;
    // A directory's size is its next index, so its contents are skipped and only direct children
    // are listed.
    dir->next = e.directory ? static_cast<int32_t>(e.size) : dir->next + 1;
    return true;
}

void FakeDisc::close_dir(void* dir) { delete static_cast<Dir*>(dir); }

} // namespace engine_test
