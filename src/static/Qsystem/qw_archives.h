// The game's two resource archives in ARAM, its malloc arena, and the data resources read
// from the archives by number.
#pragma once

#include <cstdint>

class QKRAramArchive;

extern "C" {
void QW_Init2(void);
void QW_Init3(void);
// Frees the malloc arena and unmounts both archives (the display objects are not built here).
void QW_ShutdownArchives(void);
uint32_t QW_DataResourceAram(int32_t n);
uint32_t QW_DataResourceSize(int32_t n);
}

inline constexpr int32_t kDataResourceCount = 76;
inline constexpr uint32_t kDataResourceType = 0x44415441; // "DATA"
const char* qw_data_resource_name(int32_t n);
QKRAramArchive* qw_archive(int which); // 0 first, 1 second
void* qw_malloc_arena(uint32_t* size);
