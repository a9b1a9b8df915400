// Runs of triangle commands turned into indexed draws: the distinct vertex slots a run uses and
// one 16-bit index per triangle corner. Found by the run's address and command count first,
// then by a hash of its command words; kept in least-recently-used order within fixed limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "static/libbrakon/gfxemu/gfx_command.h"

struct TriBatchEntry {
    uint64_t hash;
    std::vector<uint32_t> words;   // w0 and w1 of each command, in order
    std::vector<uint8_t> vertices; // distinct vertex slots in order of first use
    std::vector<uint16_t> indices; // per corner, the position of its slot in `vertices`
};

constexpr uint32_t kTriBatchMaxCommands = 4096;
constexpr uint32_t kTriBatchMaxIndices = 65535;
constexpr size_t kTriBatchMaxEntries = 32768;
constexpr size_t kTriBatchMaxBytes = 0x1000000;
constexpr size_t kTriBatchFrontSlots = 4096;
constexpr size_t kTriBatchEntryOverhead = 80;

struct TriBatchStats {
    uint64_t front_hits, hash_hits, misses, evictions;
    uint64_t entries, bytes;
};

// The entry for the run of `command_count` commands at `run`, built on a miss; null when the
// run is not cacheable (bad counts, does not decode, too large).
const TriBatchEntry* tri_batch_cache_lookup(const GfxCommand* run, uint32_t command_count, uint32_t index_count);
void tri_batch_cache_reset();
TriBatchStats tri_batch_cache_stats();

// Bytes an entry counts against the limit.
size_t tri_batch_entry_size(const TriBatchEntry& entry);
