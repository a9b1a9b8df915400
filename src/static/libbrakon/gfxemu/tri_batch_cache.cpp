/*
 * Keeps decoded triangle runs so that a run with the same command words can be drawn again without
 * decoding. A lookup tries the front slot picked by address, then the hash of the words, and
 * decodes only when both fail. The list owns the entries, while the front table and the hash map
 * point into it, so an entry has to leave all three together. A returned entry stays valid only
 * until a later lookup evicts it or the cache is reset.
 */
#include "static/libbrakon/gfxemu/tri_batch_cache.h"

#include <cstring>
#include <unordered_map>

#include <xxhash.h>

#include "static/libbrakon/gfxemu/tri_run.h"

namespace {

using EntryList = std::list<TriBatchEntry>;

// `entry` and `position` name the same list element; the iterator is kept because moving it to the
// list's front needs one. A null `entry` marks an empty slot.
struct TriBatchSlot {
    uint64_t address;
    uint32_t command_count;
    uint32_t spare;
    TriBatchEntry* entry;
    EntryList::iterator position;
};

// The map allows duplicate hashes because different words can share one. Iterators into a
// std::list survive reordering, so the other two tables need no update when an entry moves to the
// front.
struct TriBatchCache {
    TriBatchSlot front[kTriBatchFrontSlots]{};
    std::unordered_multimap<uint64_t, EntryList::iterator> by_hash;
    EntryList lru; // most recently used first
    size_t total_bytes = 0;
    TriBatchStats stats{};
};

TriBatchCache& cache() {
    static TriBatchCache c;
    return c;
}

// The mask matches the 4096 front slots. Address 0x1008 gives slot 0x201, which it shares with
// addresses 32768 bytes away.
size_t front_index(const GfxCommand* run) { return (reinterpret_cast<uintptr_t>(run) >> 3) & 0xFFF; }

// The memory at a known address may hold new commands by now, so a front hit needs this full
// comparison.
bool words_match(const std::vector<uint32_t>& words, const GfxCommand* run, uint32_t count) {
    if (words.size() != size_t{count} * 2) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (words[2 * i] != run[i].w0 || words[2 * i + 1] != run[i].w1) return false;
    return true;
}

// Decodes the run into distinct slots and corner indices; false when it does not decode.
bool tri_batch_build(const GfxCommand* run, uint32_t count, uint32_t index_count, TriBatchEntry& entry) {
    static thread_local uint8_t slots[kGfxRunIndexCapacity];
    const uint8_t op = gfx_opcode(run[0]);
    uint32_t n = 0, used = 0;
    if (op == kGfxOpTriangle || op == kGfxOpTwoTriangles) {
        n = gfx_decode_triangle_commands(run, count, true, slots, &used);
    } else if (op == kGfxOpTriangleRun || op == kGfxOpTriangleRunAlt) {
        n = gfx_decode_triangle_run(run, true, count, slots, &used);
    }
    // The caller's index count must agree with the decoded one, or the run is not cached.
    if (n == 0 || n != index_count) return false;
    int16_t position[128];
    std::memset(position, -1, sizeof position);
    size_t distinct = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (slots[i] > 127) return false;
        // The first pass numbers the slots in order of first use, which gives the exact sizes to
        // reserve.
        if (position[slots[i]] < 0) position[slots[i]] = static_cast<int16_t>(distinct++);
    }
    entry.vertices.reserve(distinct);
    entry.indices.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        // A number equal to the current vertex count marks a slot's first appearance. Slots 5, 9,
        // 5, 7 give vertices 5, 9, 7 and indices 0, 1, 0, 2.
        if (static_cast<size_t>(position[slots[i]]) == entry.vertices.size()) entry.vertices.push_back(slots[i]);
        entry.indices.push_back(static_cast<uint16_t>(position[slots[i]]));
    }
    return true;
}

// The list must not be empty. The whole front table is searched because copies of a run at several
// addresses can share one entry.
void tri_batch_cache_evict_oldest(TriBatchCache& c) {
    auto oldest = std::prev(c.lru.end());
    TriBatchEntry* entry = &*oldest;
    for (TriBatchSlot& slot : c.front)
        if (slot.entry == entry) slot = TriBatchSlot{};
    auto [first, last] = c.by_hash.equal_range(entry->hash);
    for (auto it = first; it != last; ++it) {
        if (it->second == oldest) {
            c.by_hash.erase(it);
            break;
        }
    }
    // The size must be taken off before the erase, which frees the entry.
    c.total_bytes -= tri_batch_entry_size(*entry);
    c.lru.erase(oldest);
    ++c.stats.evictions;
}

bool tri_batch_cache_make_room(TriBatchCache& c, size_t size) {
    // An entry over the whole limit is refused before anything is evicted for it.
    if (size > kTriBatchMaxBytes) return false;
    while (!c.lru.empty() && (c.lru.size() >= kTriBatchMaxEntries || c.total_bytes + size > kTriBatchMaxBytes))
        tri_batch_cache_evict_oldest(c);
    return true;
}

void remember_front(TriBatchCache& c, const GfxCommand* run, uint32_t count, EntryList::iterator position) {
    c.front[front_index(run)] = {reinterpret_cast<uintptr_t>(run), count, 0, &*position, position};
}

} // namespace

// Counts capacities, not sizes, so the vectors must not change after insertion: eviction subtracts
// what this returns then.
size_t tri_batch_entry_size(const TriBatchEntry& e) {
    return e.words.capacity() * sizeof(uint32_t) + e.vertices.capacity() + e.indices.capacity() * sizeof(uint16_t) +
           kTriBatchEntryOverhead;
}

const TriBatchEntry* tri_batch_cache_lookup(const GfxCommand* run, uint32_t count, uint32_t index_count) {
    if (run == nullptr || count < 1 || count > kTriBatchMaxCommands || index_count < 1 ||
        index_count > kTriBatchMaxIndices)
        return nullptr;
    TriBatchCache& c = cache();

    TriBatchSlot& slot = c.front[front_index(run)];
    if (slot.entry != nullptr && slot.address == reinterpret_cast<uintptr_t>(run) && slot.command_count == count &&
        slot.entry->indices.size() == index_count && words_match(slot.entry->words, run, count)) {
        ++c.stats.front_hits;
        c.lru.splice(c.lru.begin(), c.lru, slot.position);
        return slot.entry;
    }

    // The words are copied into one flat array laid out like `words`, so it serves both the hash
    // and the comparison.
    static thread_local std::vector<uint32_t> scratch;
    scratch.resize(size_t{count} * 2);
    for (uint32_t i = 0; i < count; ++i) {
        scratch[2 * i] = run[i].w0;
        scratch[2 * i + 1] = run[i].w1;
    }
    const uint64_t hash = XXH3_64bits(scratch.data(), scratch.size() * sizeof(uint32_t));
    auto [first, last] = c.by_hash.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        TriBatchEntry& entry = *it->second;
        if (entry.indices.size() == index_count && entry.words == scratch) {
            ++c.stats.hash_hits;
            c.lru.splice(c.lru.begin(), c.lru, it->second);
            // The next lookup at this address can then hit the front slot without hashing.
            remember_front(c, run, count, it->second);
            return &entry;
        }
    }

    ++c.stats.misses;
    TriBatchEntry built;
    // A run that fails here leaves no trace but the miss count, so it is decoded again next time.
    if (!tri_batch_build(run, count, index_count, built)) return nullptr;
    built.hash = hash;
    built.words.assign(scratch.begin(), scratch.end());
    const size_t size = tri_batch_entry_size(built);
    // Room is made before the insertion, so the new entry cannot be the one evicted.
    if (!tri_batch_cache_make_room(c, size)) return nullptr;
    c.lru.push_front(std::move(built));
    c.by_hash.emplace(hash, c.lru.begin());
    c.total_bytes += size;
    remember_front(c, run, count, c.lru.begin());
    return &c.lru.front();
}

void tri_batch_cache_reset() {
    TriBatchCache& c = cache();
    c.lru.clear();
    c.by_hash.clear();
    // The front slots would otherwise still point at the freed entries.
    for (TriBatchSlot& slot : c.front) slot = TriBatchSlot{};
    c.total_bytes = 0;
    c.stats = TriBatchStats{};
}

TriBatchStats tri_batch_cache_stats() {
    TriBatchCache& c = cache();
    TriBatchStats s = c.stats;
    s.entries = c.lru.size();
    s.bytes = c.total_bytes;
    return s;
}
