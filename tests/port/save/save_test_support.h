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

} // namespace orv::test

#include <set>
#include <vector>

#include "port/save/save_store.h"

namespace orv::test {

inline const std::vector<std::string>& companion_suffixes() {
    static const std::vector<std::string> s = {"", ".write", ".write.temp", ".tmp", ".bak1", ".bak2", ".bak3", ".temp"};
    return s;
}

// The generations of every loadable image under P's recovery names.
inline std::set<uint64_t> generations_present(const std::string& path) {
    std::set<uint64_t> out;
    for (const auto& suffix : companion_suffixes()) {
        const uint64_t g = generation_of(path + suffix);
        if (g != 0) out.insert(g);
    }
    return out;
}

inline uint64_t recovered_generation(const std::string& path) {
    Loaded l;
    if (pc_save_load_with_recovery(path.c_str(), &l.value) != 0) return 0;
    return l.generation();
}

// A loaded fixture image of one generation, ready to be written with the save layer.
struct Generation {
    Loaded loaded;
    Generation(const std::filesystem::path& scratch, uint64_t generation) {
        fixtures::TownSaveSpec spec;
        spec.generation = generation;
        spec.seed = static_cast<uint32_t>(generation);
        const auto file = scratch / ("gen" + std::to_string(generation) + ".tsi");
        write_bytes(file, fixtures::build_town_save(spec));
        pc_save_load_image(file.string().c_str(), &loaded.value);
        std::filesystem::remove(file);
    }
    bool write_to(const std::string& path) const {
        const LoadedTownSave& v = loaded.value;
        return pc_save_write_image(path.c_str(), v.save, v.keep_mail, v.keep_original, v.keep_diary);
    }
};

// Writes a fixture image of a generation straight to a file (not through the save layer).
inline void place_generation(const std::string& path, uint64_t generation) {
    fixtures::TownSaveSpec spec;
    spec.generation = generation;
    spec.seed = static_cast<uint32_t>(generation);
    write_bytes(path, fixtures::build_town_save(spec));
}

} // namespace orv::test
