/*
 * Finds the folders that tests read from and makes the temporary ones they write to. Environment
 * variables come first, then paths worked out from the source tree or the current directory.
 */
#include "support/test_paths.h"

#include <atomic>
#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace orv::test {

namespace fs = std::filesystem;

std::filesystem::path shared_fixtures() {
    if (const char* env = std::getenv("ORV_SHARED_DIR")) {
        fs::path p = fs::path(env) / "fixtures";
        if (fs::exists(p)) return p;
    }
    fs::path p = source_dir() / ".." / "shared" / "fixtures";
    std::error_code ec;
    if (fs::exists(p, ec)) return fs::weakly_canonical(p, ec);
    return {};
}

std::filesystem::path source_dir() {
    if (const char* env = std::getenv("ORV_SOURCE_DIR")) return env;
    return fs::current_path();
}

TempDir::TempDir(const std::string& name) {
    static std::atomic<int> counter{0};
    const char* base = std::getenv("TMPDIR");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    // The process id keeps parallel test programs apart, the counter keeps folders within one
    // program apart.
    path_ = root / ("orv-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code is used because a destructor must not throw.
    fs::remove_all(path_, ec);
}

} // namespace orv::test
