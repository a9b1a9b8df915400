/*
 * Folder and child texts are joined as filesystem paths, and every result starts out as failed, so
 * an early return needs to set a status only when it means something more exact. Creation first
 * asks resolution about the name, which also refuses scheme folders, and goes on only when nothing
 * was found. The exclusive open then has the last word, because the name can be taken between the
 * two steps. Listing collects everything before it sorts and hands the entries over.
 */
#include "framework/fs/folder.h"
#include "framework/files/utf8_path.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_iostream.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace nimbrel::fs {

namespace stdfs = std::filesystem;

namespace {

// Call it directly after the failing SDL call, before another one can change the stored text.
std::string sdl_error_or(const char* fallback) {
    const char* e = SDL_GetError();
    return e && *e ? e : fallback;
}

// Folders named by a scheme are refused; true when `status` and `message` were set.
bool refuse_scheme(std::string_view folder, Status& status, std::string& message) {
    // An empty folder is not refused here. Joining it with a child gives the child's own relative
    // path, which is why create_child tests for it separately.
    auto form = location_form(folder);
    if (form == LocationForm::bookmark || form == LocationForm::imported)
        message = "Bookmarks are not supported";
    else if (form == LocationForm::other_scheme)
        message = "Folder scheme is not supported";
    else
        return false;
    status = Status::unsupported;
    return true;
}

} // namespace

LocationResult resolve_child(std::string_view folder, std::string_view child) {
    LocationResult r;
    // This has to precede the join: the path operator drops the folder when the right side is
    // absolute, and ".." would climb out of it.
    if (!is_safe_relative_path(child)) {
        r.message = "Child path must be a safe relative path";
        return r;
    }
    if (refuse_scheme(folder, r.status, r.message)) return r;
    std::string joined = utf8(from_utf8(folder) / from_utf8(child));
    Status st = path_status(joined);
    if (st != Status::ok) {
        r.status = st;
        r.message = "Child does not exist";
        return r;
    }
    r.status = Status::ok;
    r.location = std::move(joined);
    return r;
}

LocationResult create_child(std::string_view folder, std::string_view name) {
    LocationResult r;
    if (folder.empty()) {
        r.message = "Folder location is empty";
        return r;
    }
    if (!is_safe_file_name(name)) {
        r.message = "Child name must be a safe file name";
        return r;
    }
    LocationResult existing = resolve_child(folder, name);
    if (existing.status == Status::ok) {
        r.status = Status::already_exists;
        r.message = "Child already exists";
        return r;
    }
    // Success was handled above, so this passes on refusals and failures. A permission error also
    // counts as not_found and is left for the open below to settle.
    if (existing.status != Status::not_found) return existing;

    std::string joined = utf8(from_utf8(folder) / from_utf8(name));
    SDL_ClearError();
    // The "x" makes the open fail when the name exists, so a file that appeared after the check
    // above is not emptied.
    SDL_IOStream* stream = SDL_IOFromFile(joined.c_str(), "wbx");
    if (stream) {
        if (SDL_CloseIO(stream)) {
            r.status = Status::ok;
            r.location = std::move(joined);
        } else {
            // SDL's text is taken before the clean-up. The removal only touches the file this call
            // has just created.
            r.message = sdl_error_or("Unable to close child");
            std::error_code ignored;
            stdfs::remove(from_utf8(joined), ignored);
        }
        return r;
    }
    // Also a dangling link at the name: something stands there, so it is never replaced.
    std::error_code ec;
    if (path_status(joined) == Status::ok || stdfs::exists(stdfs::symlink_status(from_utf8(joined), ec))) {
        r.status = Status::already_exists;
        r.message = "Child already exists";
        return r;
    }
    r.message = sdl_error_or("Unable to create child");
    return r;
}

ListResult list_folder(std::string_view folder) {
    ListResult r;
    if (refuse_scheme(folder, r.status, r.message)) return r;
    std::error_code ec;
    // The error code overload reports an unreadable folder through `ec` instead of throwing.
    stdfs::directory_iterator it(from_utf8(folder), ec);
    if (ec) {
        r.status = ec == std::errc::no_such_file_or_directory ? Status::not_found : Status::failed;
        r.message = ec.message();
        return r;
    }
    std::vector<FolderEntry> entries;
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // A separate code keeps one entry's unreadable target from looking like a failure of the
        // iteration.
        std::error_code status_ec;
        auto st = it->status(status_ec); // follows links
        FolderEntry e;
        e.name = utf8(it->path().filename());
        e.location = utf8(it->path());
        e.is_directory = !status_ec && stdfs::is_directory(st);
        entries.push_back(std::move(e));
    }
    // An error while advancing also ends the loop, so it is checked again here; the entries
    // gathered so far are dropped rather than returned as a full listing.
    if (ec) {
        r.message = ec.message();
        return r;
    }
    // Bytewise order puts "B" before "a" and "file10" before "file2".
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    r.status = Status::ok;
    r.entries = std::move(entries);
    return r;
}

} // namespace nimbrel::fs
