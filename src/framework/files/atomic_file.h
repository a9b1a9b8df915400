// The one atomic file writer: content goes into a temporary sibling of the destination, which
// on commit is committed to disk and renamed over the destination (and the folder committed),
// so readers see the old or the new file, never a partly written one. An uncommitted
// temporary is removed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace nimbrel::fs {

class AtomicFile {
public:
    // Where a failure happened: making the temporary or writing it, or moving it into place.
    enum class Stage { none, write, replace };

    AtomicFile() = default;
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // Creates the destination's folder and a new temporary "<destination>.tmp-<number>"
    // (exclusive, up to 32 names tried).
    static AtomicFile create(const std::filesystem::path& destination);
    // Uses `temporary` as the temporary, emptied if it exists; the folder must exist.
    static AtomicFile create_at(const std::filesystem::path& destination, const std::filesystem::path& temporary);
    // Takes over a temporary that the caller made and wrote itself.
    static AtomicFile adopt(const std::filesystem::path& destination, const std::filesystem::path& temporary);

    // Open: a temporary is held and neither committed nor given up.
    bool is_open() const { return !temp_.empty(); }
    const std::filesystem::path& temp_path() const { return temp_; }
    const std::filesystem::path& destination() const { return destination_; }

    bool write(const void* data, std::size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }
    // Closes the temporary and moves it over the destination. On failure the temporary is
    // removed and the destination stays as it was.
    bool commit();
    // Removes the temporary; the destination stays as it was.
    void abort();

    // The last failure: its stage, its text (the system's, or the replacement's message) and,
    // where the system gave one, its error code.
    Stage failed_stage() const { return stage_; }
    const std::string& error() const { return error_; }
    std::error_code error_code() const { return code_; }

private:
    void fail(Stage stage, int err);
    void close_descriptor();

    std::filesystem::path destination_;
    std::filesystem::path temp_;
    int fd_ = -1;
    Stage stage_ = Stage::none;
    std::string error_;
    std::error_code code_;
};

// Writes `bytes` to `destination` through a new temporary sibling. On failure `error`
// receives the reason and the destination is unchanged.
bool write_file_atomically(const std::filesystem::path& destination, std::string_view bytes, std::string& error);

} // namespace nimbrel::fs
