// The GPU blob cache behind Dawn's cache chain; its store lives with the graphics services.
#pragma once

#include <cstddef>

namespace vantor::gpu::cache {

// Size of the value stored under the key (0 when absent); copies it when the buffer size matches.
size_t load(const void* key, size_t key_size, void* value, size_t value_size);
void store(const void* key, size_t key_size, const void* value, size_t value_size);
// Deletes every row the run neither loaded nor stored (once per run, after the start-up compiles).
void prune();
void shutdown();

} // namespace vantor::gpu::cache
