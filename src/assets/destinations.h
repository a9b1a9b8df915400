// The storage that asset rows fill, by name: each game module registers its static data
// arrays (name, address, size) before the asset pass. A row names its destination, so the
// rows can live in a data file; a name that is not registered fills nothing.
#pragma once

#include <cstdint>

inline constexpr uint32_t kAssetDestinationMax = 32768;
inline constexpr uint32_t kAssetNameMax = 127; // longest name, in bytes

struct AssetDestination {
    const char* name; // not copied: static storage, like the array it names
    void* data;
    uint32_t size;
};

// 1 when registered (or already registered with the same address and size); 0 for a null
// or over-long name, a null address, another array under that name, or a full registry.
int asset_register(const char* name, void* data, uint32_t size);
// The registered array of that name, or null. The name need not be terminated after `length`.
const AssetDestination* asset_find_destination(const char* name, uint32_t length);
const AssetDestination* asset_find_destination(const char* name);
uint32_t asset_destination_count(void);
// Forgets every registration (tests).
void asset_clear_destinations(void);
