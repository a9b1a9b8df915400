/*
 * Gives a card one way to read and patch bytes at an offset, whether they live in a file or in a
 * shared memory buffer. open or open_memory picks the backing and replaces the earlier one, and
 * usable() gates read and write. Since no stream is kept, each file access stands alone.
 */
#include "console/card/card_file_ref.h"

#include <cstring>
#include <system_error>

#include "console/fs/file_access.h"

namespace vantor::card {

void CardFileRef::open(const std::filesystem::path& path, bool create) {
    path_ = path;
    memory_.reset();
    usable_ = false;
    if (path.empty()) return;
    // The stream is a temporary that closes at once; opening it is only a test. Creating uses w+b,
    // which empties an existing file.
    usable_ = fs::open_io(path, create ? "w+b" : "r+b") != nullptr;
}

void CardFileRef::open_memory(std::shared_ptr<std::vector<uint8_t>> image) {
    path_.clear();
    memory_ = std::move(image);
    usable_ = memory_ != nullptr;
}

void CardFileRef::take(CardFileRef& other) {
    path_ = other.path_;
    memory_ = other.memory_;
    usable_ = other.usable_;
    other.usable_ = false;
}

void CardFileRef::reset() {
    path_.clear();
    memory_.reset();
    usable_ = false;
}

uint64_t CardFileRef::size() const { return memory_ ? memory_->size() : size_of(path_); }

bool CardFileRef::read(int64_t offset, void* buffer, size_t size) const {
    if (!usable() || offset < 0) return false;
    if (memory_) {
        // Subtracting after the offset check avoids an overflowing sum: with 8192 bytes, offset
        // 8000 accepts size 192 and refuses 193.
        if (static_cast<uint64_t>(offset) > memory_->size() || size > memory_->size() - offset) return false;
        std::memcpy(buffer, memory_->data() + offset, size);
        return true;
    }
    fs::Stream stream = fs::open_io(path_, "rb");
    return stream && fs::read_at(stream.get(), static_cast<uint64_t>(offset), buffer, size);
}

bool CardFileRef::write(int64_t offset, const void* data, size_t size) const {
    if (!usable() || offset < 0) return false;
    if (memory_) {
        if (static_cast<uint64_t>(offset) > memory_->size() || size > memory_->size() - offset) return false;
        std::memcpy(memory_->data() + offset, data, size);
        return true;
    }
    fs::AtomicFileWriter writer = fs::AtomicFileWriter::open(path_, fs::CopyMode::Required);
    return writer.is_open() && fs::write_at(writer.stream(), static_cast<uint64_t>(offset), data, size) &&
           writer.commit();
}

bool CardFileRef::remove() {
    std::error_code ec;
    bool removed = !path_.empty() && std::filesystem::remove(path_, ec);
    // The reference is cleared even when removal fails; a memory image returns false.
    reset();
    return removed;
}

uint64_t CardFileRef::size_of(const std::filesystem::path& path) {
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

} // namespace vantor::card
