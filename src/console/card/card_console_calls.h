// The memory-card calls under the console's own names, as the game's code spells them.
#pragma once

#include "console/card/card_interface.h"

extern "C" {

// C linkage allows no overloading, which is why each variant with other arguments needs a name of
// its own.
int32_t CARDProbe(int32_t channel);
int32_t CARDProbeEX(int32_t channel, int32_t* size_mbit, int32_t* sector_size);
// Has no attach callback; only the Async form accepts one.
int32_t CARDMount(int32_t channel, void* work_area, CARDCallback detach);
int32_t CARDMountAsync(int32_t channel, void* work_area, CARDCallback detach, CARDCallback attach);
int32_t CARDUnmount(int32_t channel);
int32_t CARDCheck(int32_t channel);
int32_t CARDCheckAsync(int32_t channel, CARDCallback callback);
// The return value and the transferred count are separate results: the count comes back through
// the pointer.
int32_t CARDCheckEx(int32_t channel, int32_t* transferred);
int32_t CARDCheckExAsync(int32_t channel, int32_t* transferred, CARDCallback callback);
int32_t CARDGetResultCode(int32_t channel);
int32_t CARDGetCurrentMode(int32_t channel);
int32_t CARDFormat(int32_t channel);
int32_t CARDFormatAsync(int32_t channel, CARDCallback callback);
// The int32_t returned is not the free space; that arrives through the two pointers.
int32_t CARDFreeBlocks(int32_t channel, int32_t* free_bytes, int32_t* free_entries);
int32_t CARDGetSectorSize(int32_t channel, int32_t* size);
int32_t CARDGetSerialNo(int32_t channel, uint64_t* serial);
int32_t CARDGetEncoding(int32_t channel, uint16_t* encoding);
int32_t CARDOpen(int32_t channel, const char* name, CardFileHandle* file);
// The index is a signed int32_t, so the type itself does not rule out negative values.
int32_t CARDFastOpen(int32_t channel, int32_t index, CardFileHandle* file);
// The size is unsigned here, while the lengths and offsets of reads and writes are signed; watch
// for sign conversions when passing one to the other.
int32_t CARDCreate(int32_t channel, const char* name, uint32_t size, CardFileHandle* file);
int32_t CARDCreateAsync(int32_t channel, const char* name, uint32_t size, CardFileHandle* file, CARDCallback callback);
int32_t CARDDelete(int32_t channel, const char* name);
// Takes a name rather than a handle, so the file need not be opened through CARDOpen to make the
// call.
int32_t CARDDeleteAsync(int32_t channel, const char* name, CARDCallback callback);
int32_t CARDFastDelete(int32_t channel, int32_t index);
int32_t CARDFastDeleteAsync(int32_t channel, int32_t index, CARDCallback callback);
int32_t CARDRename(int32_t channel, const char* old_name, const char* new_name);
int32_t CARDRenameAsync(int32_t channel, const char* old_name, const char* new_name, CARDCallback callback);
// The offset is given on each call, so there is no separate seek among these functions.
int32_t CARDRead(CardFileHandle* file, void* buffer, int32_t length, int32_t offset);
int32_t CARDReadAsync(CardFileHandle* file, void* buffer, int32_t length, int32_t offset, CARDCallback callback);
int32_t CARDWrite(CardFileHandle* file, const void* data, int32_t length, int32_t offset);
int32_t CARDWriteAsync(CardFileHandle* file, const void* data, int32_t length, int32_t offset, CARDCallback callback);
// Takes only the handle, without a channel, as the reads and writes do.
int32_t CARDClose(CardFileHandle* file);
// The record belongs to the caller, who must provide it; CARDSetStatus takes it back as const.
int32_t CARDGetStatus(int32_t channel, int32_t index, CardStatusRecord* status);
int32_t CARDSetStatus(int32_t channel, int32_t index, const CardStatusRecord* status);
// Identifies the file by index, not by handle or name, like the other two status calls.
int32_t CARDSetStatusAsync(int32_t channel, int32_t index, const CardStatusRecord* status, CARDCallback callback);

} // extern "C"
