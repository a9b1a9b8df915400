/*
 * Both entry points end in one loop that offers a source to the numbered names in turn through
 * rename_noreplace and goes on to the next number when a name is occupied. Moving hands the loop
 * the path itself; writing first looks for a copy with equal bytes, then fills a temporary file
 * beside the path and hands over that one. An empty returned path signals failure, with the reason
 * in the error string.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

#include "framework/files/set_aside.h"

namespace nimbrel::fs {
namespace {

std::string all_taken(const std::filesystem::path& path, std::string_view suffix) {
    return "every name from '" + set_aside_name(path, suffix, 1).string() + "' to '" +
           set_aside_name(path, suffix, kSetAsideLimit).string() + "' is taken";
}

// Whether the regular file at `path` holds exactly `bytes`.
bool holds(const std::filesystem::path& path, std::string_view bytes) {
    struct stat st {};
    // Comparing sizes first avoids reading a file that cannot match, and lets the buffer below be
    // exactly as long as the wanted bytes.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != bytes.size())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::string content(bytes.size(), '\0');
    const bool same = std::fread(content.data(), 1, content.size(), file) == content.size() && content == bytes;
    std::fclose(file);
    return same;
}

// Moves `source` to the first free set-aside name of `path`.
std::filesystem::path claim_name(const std::filesystem::path& source, const std::filesystem::path& path,
                                 std::string_view suffix, std::string& error) {
    // No test for a free name comes first: the rename itself decides, so a name taken meanwhile
    // only costs one more round.
    for (int n = 1; n <= kSetAsideLimit; ++n) {
        const std::filesystem::path target = set_aside_name(path, suffix, n);
        const int err = rename_noreplace(source, target);
        if (err == 0) {
            sync_folder_of(target);
            return target;
        }
        // Only an occupied name leads to the next number; another error ends the search at once.
        if (err != EEXIST && err != ENOTEMPTY) {
            error = "could not move it to '" + target.string() + "': " + std::generic_category().message(err);
            return {};
        }
    }
    error = all_taken(path, suffix);
    return {};
}

} // namespace

std::filesystem::path set_aside_name(const std::filesystem::path& path, std::string_view suffix, int n) {
    std::filesystem::path out = path;
    out += std::string(suffix);
    // The number follows the suffix directly: "a.json" with ".bad" gives "a.json.bad" for 1 and
    // "a.json.bad2" for 2.
    if (n > 1) out += std::to_string(n);
    return out;
}

std::filesystem::path move_aside_unique(const std::filesystem::path& path, std::string_view suffix,
                                        std::string& error) {
    return claim_name(path, path, suffix, error);
}

std::filesystem::path write_aside_unique(const std::filesystem::path& path, std::string_view suffix,
                                         std::string_view bytes, std::string& error) {
    // The same bytes kept once already need no second copy.
    for (int n = 1; n <= kSetAsideLimit; ++n) {
        const std::filesystem::path existing = set_aside_name(path, suffix, n);
        if (holds(existing, bytes)) return existing;
    }
    std::filesystem::path tmp = path;
    tmp += std::string(suffix);
    tmp += ".tmp";
    std::FILE* file = std::fopen(tmp.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr) {
        // The call stands before "&& written" so that it runs after a failed write too; the same
        // order below makes sure the handle is closed. Flushing must precede fsync, which knows
        // nothing of bytes still in the stdio buffer.
        written = std::fflush(file) == 0 && written;
        if (written) ::fsync(::fileno(file));
        written = std::fclose(file) == 0 && written;
    }
    if (!written) {
        std::remove(tmp.c_str());
        error = "could not write '" + tmp.string() + "'";
        return {};
    }
    std::filesystem::path used = claim_name(tmp, path, suffix, error);
    // After a successful claim the temporary name is gone; after a failed one the file still
    // stands there and is removed.
    if (used.empty()) std::remove(tmp.c_str());
    return used;
}

} // namespace nimbrel::fs
