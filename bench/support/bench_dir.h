// A fresh folder under the system's temporary folder for one benchmark, removed with its contents.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace orv::bench {

struct BenchDir {
    std::filesystem::path path;
    explicit BenchDir(const char* name) {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               (std::string(name) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~BenchDir() { std::filesystem::remove_all(path); }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    std::filesystem::path operator/(const std::string& rel) const { return path / rel; }
};

} // namespace orv::bench
