// The seed database "initial_pipeline_cache.db" in the resource folder, read through a
// read-only SQLite VFS over SDL IO streams and merged into the user's database at each open.
#pragma once

#include <string>

struct sqlite3;

namespace vantor::gfx::pipeline_cache {

inline constexpr const char* kSeedVfsName = "vantor_pipeline_cache_sdl_vfs";
inline constexpr const char* kSeedName = "initial_pipeline_cache.db";

bool register_seed_vfs();
std::string seed_path();
sqlite3* open_seed_database(const std::string& path);
// Merges every valid seed row through the user database's upsert (database lock held).
void seed_from_bundle();

} // namespace vantor::gfx::pipeline_cache
