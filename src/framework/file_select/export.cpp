/*
 * Copies an exported file to its destination, either directly or through a temporary in the
 * destination's folder. In the staged case export_file reserves the temporary, lets copy_file fill
 * it, and has AtomicFile move it over the destination. Failures come back as a Result with an
 * error text.
 */
#include "framework/file_select/file_select.h"

#include "framework/files/atomic_file.h"
#include "framework/files/utf8_path.h"
#include "framework/fs/file.h"
#include "framework/fs/folder.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>

#include <sys/stat.h>

namespace nimbrel::files {

using file_select::Result;
using file_select::Status;

namespace {

std::atomic<uint64_t> staging_counter{0};

Result failed(std::string error) { return Result{Status::failed, {}, std::move(error)}; }
Result selected(const fs::Location& destination) { return Result{Status::selected, {destination}, {}}; }

// Two names of one file (relative and absolute forms, links, hard links).
bool same_file(const fs::Location& a, const fs::Location& b) {
    struct stat sa {
    }, sb{};
    std::string pa(a), pb(b);
    // A path that cannot be examined, such as a destination that does not exist yet, counts as a
    // different file, so the copy goes ahead.
    if (::stat(pa.c_str(), &sa) != 0 || ::stat(pb.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

using nimbrel::fs::utf8;

} // namespace

Result copy_file(const fs::Location& source, const fs::Location& destination) {
    fs::OpenResult in = fs::open_location(source, fs::OpenMode::read);
    if (in.status != fs::Status::ok) return failed(in.message.empty() ? "Unable to open export source" : in.message);
    fs::OpenResult out = fs::open_location(destination, fs::OpenMode::write);
    if (out.status != fs::Status::ok)
        return failed(out.message.empty() ? "Unable to open export destination" : out.message);
    auto buffer = std::make_unique<uint8_t[]>(0x10000);
    for (;;) {
        uint64_t n = in.file.read(buffer.get(), 0x10000);
        if (n == 0) break;
        if (!out.file.write(buffer.get(), n)) return failed(out.file.error());
    }
    // A read of 0 ends the loop both at the end of the source and on a read error; only this check
    // tells a complete copy from a cut one.
    if (!in.file.error().empty()) return failed(in.file.error());
    // Success is reported only after the close, whose failure also fails the copy.
    if (!out.file.close()) return failed(out.file.error());
    return selected(destination);
}

Result export_file(const fs::Location& source, const fs::Location& destination, bool staged) {
    try {
        if (source == destination || same_file(source, destination)) return selected(destination);
        if (!staged) return copy_file(source, destination);

        std::filesystem::path dest_path = fs::location_path(destination);
        std::filesystem::path parent = dest_path.parent_path();
        std::string folder = parent.empty() ? std::string(".") : utf8(parent);
        std::string name = utf8(dest_path.filename());
        fs::LocationResult staging;
        for (int attempt = 0; attempt < 16; ++attempt) {
            // The counter restarts at 0 with the process, so a leftover or another process may
            // hold a name; a taken one moves on to the next number. For "a.bin" the first try is
            // ".a.bin.nimbrel-export-0.tmp".
            uint64_t n = staging_counter.fetch_add(1);
            staging = fs::create_child(folder, "." + name + ".nimbrel-export-" + std::to_string(n) + ".tmp");
            if (staging.status != fs::Status::already_exists) break;
        }
        if (staging.status != fs::Status::ok)
            return failed(staging.message.empty() ? "Unable to stage exported file" : staging.message);

        // The staged copy is the atomic writer's temporary: removed unless it replaces the file.
        fs::AtomicFile staged = fs::AtomicFile::adopt(dest_path, fs::location_path(staging.location));
        // Copies by path, because an adopted AtomicFile has no descriptor to write through.
        // copy_file has closed the temporary by the time commit moves it.
        Result copied = copy_file(source, staging.location);
        if (copied.status != Status::selected) return copied;
        if (!staged.commit()) return failed(staged.error());
        return selected(destination);
    } catch (const std::exception& e) {
        // Exceptions become results so that the dialog completion calling this still gets to clear
        // its open flag.
        return failed(e.what());
    } catch (...) {
        return failed("Unable to export file");
    }
}

} // namespace nimbrel::files
