// Shared helpers of the save layer's tests: files from fixture bytes and back, and loads
// that clean up after themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/save_image.h"
#include "port/save/save_records.h"
#include "port/save/town_image.h"

namespace orv::test {

inline void write_bytes(const std::filesystem::path& path, const fixtures::Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline fixtures::Bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return fixtures::Bytes(std::istreambuf_iterator<char>(in), {});
}

// A loaded image released when it goes out of scope.
struct Loaded {
    LoadedTownSave value{};
    ~Loaded() { pc_save_release_loaded(&value); }
    uint64_t generation() const { return value.save != nullptr ? value.save->time_stamp : 0; }
};

// The generation (the u64 time stamp) of the image file at a path, or 0 when it does not load.
inline uint64_t generation_of(const std::string& path) {
    Loaded l;
    if (pc_save_load_image(path.c_str(), &l.value) != 0) return 0;
    return l.generation();
}

}  // namespace orv::test
