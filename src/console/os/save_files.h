// File helpers of the port's save layer: committing a file to disk and walking a folder's
// memory-card file images.
#pragma once

#include <cstdint>
#include <cstdio>

extern "C" {

// 1 when the stream was flushed and its data committed to the disk, else 0.
int32_t pc_flush_file(FILE* file);
// Finds the save image that sorts next after the name in `buffer` (empty to start): a regular
// ".tsi" file whose first bytes are "QHW". 1 with the name in the buffer, else 0.
int32_t pc_find_save_image(const char* folder, char* buffer, int32_t capacity);
FILE* pc_open_file(const char* path, const char* mode);

} // extern "C"
