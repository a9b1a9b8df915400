// The one reader through which every asset is filled: a byte range of a program image (or a
// loose host file) copied into the asset's storage, then converted from the console's
// big-endian order.
#pragma once

#include <cstdint>

// Sources of a read.
enum AssetSource : uint32_t { ASSET_SOURCE_REL = 0, ASSET_SOURCE_DOL = 1, ASSET_SOURCE_FILE = 2 };
// Conversions after the copy.
enum AssetSwap : uint32_t {
    ASSET_SWAP_NONE = 0,
    ASSET_SWAP_16 = 1,
    ASSET_SWAP_VERTEX = 2, // 16-byte vertex records: six 16-bit words, four bytes kept
    ASSET_SWAP_32 = 3,
};

// Fills `size` bytes at `destination`: from the image of `source` (0 REL, any other value
// but 2 the DOL image) at `offset` while that image is held, else from the loose file at
// `path` (relative to the working directory). A read that finds neither, or whose range
// passes the end of its image, prints "[PC] ASSET MISSING: <path or (rom)>" on standard
// error and leaves the destination as it was.
void asset_read(const char* path, void* destination, uint32_t size, uint32_t offset, uint32_t source, uint32_t swap);

// Reads that printed the missing line since the last reset.
uint32_t asset_missing_count(void);
void asset_reset_missing_count(void);
// Prints the missing line for `path` and counts it.
void asset_report_missing(const char* path);

// In-place conversions over `length` bytes; whole units only, a partial tail is left alone.
void asset_swap(void* buffer, uint32_t length, uint32_t swap);
void swap16_array(void* buffer, uint32_t length);
void swap32_array(void* buffer, uint32_t length);
void swap_vertex_records(void* buffer, uint32_t length);

// Host-order RGBA5551 colours (alpha in bit 0) to RGB5A3; a count of 0 or less does nothing.
void texels_rgba5551_to_rgb5a3(uint16_t* texels, int32_t count);
