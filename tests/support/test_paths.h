// Paths that tests use: the shared fixtures and per-test temporary folders.
#pragma once

#include <filesystem>
#include <string>

namespace orv::test {

// The shared fixture folder (../shared/fixtures beside the checkout), or empty when absent.
std::filesystem::path shared_fixtures();

// The source tree root.
std::filesystem::path source_dir();

// A fresh, empty folder unique to this process and name; removed by the returned guard.
class TempDir {
public:
    explicit TempDir(const std::string& name = "t");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

private:
    std::filesystem::path path_;
};

} // namespace orv::test
