/*
 * Fills a randomly named temporary in the target's own folder and passes it to replace_file. Only
 * a name already taken leads to another try, up to 32 in all.
 */
#include "console/pad/atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <system_error>

#include "framework/files/replace_file.h"

namespace vantor::pad::detail {

bool write_file_atomically(const std::filesystem::path& path, std::string_view text) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = path.parent_path();
    if (!dir.empty()) fs::create_directories(dir, ec);
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 32; ++attempt) {
        const fs::path temp = dir / (".tmp-" + std::to_string(random() & 0xFFFFFFFFFFull));
        // O_EXCL refuses an existing name, so a temporary of another writer is not overwritten.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        bool ok = true;
        // write may take fewer bytes than asked, so the loop goes on from what was stored.
        for (std::size_t done = 0; ok && done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += static_cast<std::size_t>(n);
        }
        // Closes first, so the descriptor is released even after a failed write.
        ok = ::close(fd) == 0 && ok;
        std::string error;
        if (ok && nimbrel::fs::replace_file(temp, path, error)) return true;
        fs::remove(temp, ec);
        return false;
    }
    return false;
}

} // namespace vantor::pad::detail
