/*
 * Keeps a fixed array of named destinations in registration order, with a hash table of indices
 * into it. Registration and both lookups go through find_slot, which gives either the entry's slot
 * or the empty one where it belongs. Entries are never removed singly, so a probe may stop at the
 * first empty slot.
 */
#include "assets/destinations.h"

#include <cstring>

namespace {

constexpr uint32_t kSlots = kAssetDestinationMax * 2; // open addressing, at most half full
constexpr uint32_t kEmpty = 0xFFFFFFFF;
// A power of two lets `& (kSlots - 1)` stand in for a modulo, both for the hash and for the wrap
// past the last slot.
static_assert((kSlots & (kSlots - 1)) == 0);

AssetDestination g_destinations[kAssetDestinationMax];
uint32_t g_count = 0;
uint32_t g_slots[kSlots];
bool g_slots_ready = false;

uint32_t hash_name(const char* name, uint32_t length) {
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < length; ++i) h = (h ^ static_cast<uint8_t>(name[i])) * 16777619u;
    return h;
}

void ready_slots() {
    if (g_slots_ready) return;
    // Bytes of 0xFF make every slot kEmpty; zeroed slots would read as index 0, a valid entry.
    std::memset(g_slots, 0xFF, sizeof g_slots);
    g_slots_ready = true;
}

bool same_name(const AssetDestination& d, const char* name, uint32_t length) {
    // The terminator test rejects longer stored names: "abc" matches the first 3 bytes of "abcd",
    // but d.name[3] is 'd'.
    return std::strncmp(d.name, name, length) == 0 && d.name[length] == '\0';
}

// The slot holding `name`, or the empty slot where it would go.
uint32_t find_slot(const char* name, uint32_t length) {
    ready_slots();
    uint32_t slot = hash_name(name, length) & (kSlots - 1);
    // Ends even for an unknown name, since at least half the slots are empty.
    while (g_slots[slot] != kEmpty && !same_name(g_destinations[g_slots[slot]], name, length))
        slot = (slot + 1) & (kSlots - 1);
    return slot;
}

} // namespace

int asset_register(const char* name, void* data, uint32_t size) {
    if (name == nullptr || data == nullptr) return 0;
    const size_t length = std::strlen(name);
    if (length == 0 || length > kAssetNameMax) return 0;
    const uint32_t slot = find_slot(name, static_cast<uint32_t>(length));
    if (g_slots[slot] != kEmpty) {
        const AssetDestination& d = g_destinations[g_slots[slot]];
        return d.data == data && d.size == size ? 1 : 0;
    }
    if (g_count == kAssetDestinationMax) return 0;
    g_destinations[g_count] = {name, data, size};
    g_slots[slot] = g_count++;
    return 1;
}

const AssetDestination* asset_find_destination(const char* name, uint32_t length) {
    if (name == nullptr || length == 0 || length > kAssetNameMax) return nullptr;
    const uint32_t slot = find_slot(name, length);
    return g_slots[slot] == kEmpty ? nullptr : &g_destinations[g_slots[slot]];
}

const AssetDestination* asset_find_destination(const char* name) {
    return name ? asset_find_destination(name, static_cast<uint32_t>(std::strlen(name))) : nullptr;
}

uint32_t asset_destination_count(void) { return g_count; }

void asset_clear_destinations(void) {
    g_count = 0;
    // The next find_slot refills the slots, so old indices are not followed.
    g_slots_ready = false;
}
