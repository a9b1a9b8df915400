// Small helpers that build and inspect folder trees for the data tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace orv::test {

inline void put(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline std::string get(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below root as "rel" (files), "rel/" (folders) or "rel -> text" (links).
inline std::set<std::string> tree(const std::filesystem::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = it->path().lexically_relative(root).string();
        if (it->is_symlink())
            out.insert(rel + " -> " + std::filesystem::read_symlink(it->path()).string());
        else if (it->is_directory())
            out.insert(rel + "/");
        else
            out.insert(rel);
    }
    return out;
}

} // namespace orv::test
