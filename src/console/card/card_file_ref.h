// A card's reference to one file by path: usable when the file opens read-write. No stream
// is held; every access opens the file, and writes replace it atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace vantor::card {

class CardFileRef {
public:
    CardFileRef() = default;
    CardFileRef(const std::filesystem::path& path, bool create) { open(path, create); }

    void open(const std::filesystem::path& path, bool create);
    // Serves an image held in memory instead of a file (reads and writes go to the buffer).
    void open_memory(std::shared_ptr<std::vector<uint8_t>> image);
    bool usable() const { return usable_ && (!path_.empty() || memory_ != nullptr); }
    const std::filesystem::path& path() const { return path_; }
    // Moves the usable flag (and path) to the receiver; the source becomes unusable.
    void take(CardFileRef& other);
    void reset();

    bool read(int64_t offset, void* buffer, size_t size) const;
    // Copies the file beside itself, patches the copy and moves it over the file.
    bool write(int64_t offset, const void* data, size_t size) const;
    // Removes the file and clears the reference.
    bool remove();

    // Size of the file at a path, 0 when it cannot be queried.
    static uint64_t size_of(const std::filesystem::path& path);
    // Size of the referenced image.
    uint64_t size() const;

private:
    std::filesystem::path path_;
    std::shared_ptr<std::vector<uint8_t>> memory_;
    bool usable_ = false;
};

} // namespace vantor::card
