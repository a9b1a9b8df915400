/*
 * Stands in for a blob cache that stays empty: load returns 0, store drops its data, and only
 * shutdown is recorded.
 */
#include "console/gpu/blob_cache.h"
#include "fakes/calls.h"

namespace vantor::gpu::cache {
size_t load(const void*, size_t, void*, size_t) { return 0; }
void store(const void*, size_t, const void*, size_t) {}
void prune() {}
void shutdown() { orv::fakes::record("gpu::cache::shutdown"); }
} // namespace vantor::gpu::cache
