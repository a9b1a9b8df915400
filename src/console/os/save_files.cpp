/*
 * Flushes and opens files for the save layer and steps through a folder's save images in name
 * order. The search keeps no state between calls: the caller's buffer carries the last name in and
 * the next one out, and each call scans the folder again.
 */
#include "console/os/save_files.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool starts_with_magic(const fs::path& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char head[4];
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // Four bytes must be present but only the first three are compared, so the fourth may hold
    // anything.
    return n == sizeof head && std::memcmp(head, "QHW", 3) == 0;
}

} // namespace

extern "C" {

int32_t pc_flush_file(FILE* file) {
    if (file == nullptr) return 0;
    if (std::fflush(file) != 0) return 0;
    // The order matters: fflush hands the stream's buffer to the system, and only then can fsync
    // commit those bytes.
    return ::fsync(::fileno(file)) == 0 ? 1 : 0;
}

int32_t pc_find_save_image(const char* folder, char* buffer, int32_t capacity) {
    if (folder == nullptr || buffer == nullptr || capacity <= 0) return 0;
    // The name on entry may fill the whole buffer without a terminator.
    const std::string after(buffer, strnlen(buffer, static_cast<size_t>(capacity)));
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return 0;
    std::optional<std::string> best;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return 0;
        const fs::directory_entry& entry = *it;
        std::error_code type_ec;
        if (!entry.is_regular_file(type_ec) || entry.path().extension() != ".tsi") continue;
        std::string name = entry.path().filename().string();
        // Strictly greater, so the name returned last time is not found again; the extra 1 leaves
        // room for the terminator.
        if (!(name > after) || name.size() + 1 > static_cast<size_t>(capacity)) continue;
        // Cheaper than opening the file, so it comes first. After "b.tsi", the names d.tsi, c.tsi
        // and e.tsi leave c.tsi as the best.
        if (best && !(name < *best)) continue;
        if (starts_with_magic(entry.path())) best = std::move(name);
    }
    // A failed increment may also end the loop, so the error is tested once more; the buffer is
    // still unchanged here.
    if (ec || !best) return 0;
    std::memcpy(buffer, best->c_str(), best->size() + 1);
    return 1;
}

FILE* pc_open_file(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    return std::fopen(path, mode);
}

} // extern "C"
