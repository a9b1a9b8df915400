/*
 * Gives the memory-card functions a second set of names by forwarding each call to its card_
 * counterpart. Arguments pass through in the same order and the counterpart's return value comes
 * back unchanged. Nothing is checked, stored or translated here, so any behaviour change belongs
 * in the card_ functions. C linkage keeps the exported names exactly as spelled.
 */
#include "console/card/card_console_calls.h"

extern "C" {

int32_t CARDProbe(int32_t channel) { return card_probe(channel); }
// Both output pointers are handed on without a null check; how null is treated is up to
// card_probe_ex.
int32_t CARDProbeEX(int32_t channel, int32_t* size_mbit, int32_t* sector_size) {
    return card_probe_ex(channel, size_mbit, sector_size);
}
int32_t CARDMount(int32_t channel, void* work_area, CARDCallback detach) {
    return card_mount(channel, work_area, detach);
}
// Takes two callbacks of the same type, detach before attach. Swapping them would still compile,
// so the order has to be kept by hand.
int32_t CARDMountAsync(int32_t channel, void* work_area, CARDCallback detach, CARDCallback attach) {
    return card_mount_async(channel, work_area, detach, attach);
}
int32_t CARDUnmount(int32_t channel) { return card_unmount(channel); }
int32_t CARDCheck(int32_t channel) { return card_check(channel); }
// The callback is only passed along; when it runs is decided by card_check_async.
int32_t CARDCheckAsync(int32_t channel, CARDCallback callback) { return card_check_async(channel, callback); }
int32_t CARDCheckEx(int32_t channel, int32_t* transferred) { return card_check_ex(channel, transferred); }
// The output pointer is forwarded as it is, not copied into a local, so whatever is written
// through it goes straight to the caller's variable.
int32_t CARDCheckExAsync(int32_t channel, int32_t* transferred, CARDCallback callback) {
    return card_check_ex_async(channel, transferred, callback);
}
int32_t CARDGetResultCode(int32_t channel) { return card_get_result_code(channel); }
int32_t CARDGetCurrentMode(int32_t channel) { return card_get_current_mode(channel); }
int32_t CARDFormat(int32_t channel) { return card_format(channel); }
int32_t CARDFormatAsync(int32_t channel, CARDCallback callback) { return card_format_async(channel, callback); }
// Two values come back through pointers of the same type: bytes first, then entries.
int32_t CARDFreeBlocks(int32_t channel, int32_t* free_bytes, int32_t* free_entries) {
    return card_free_blocks(channel, free_bytes, free_entries);
}
int32_t CARDGetSectorSize(int32_t channel, int32_t* size) { return card_get_sector_size(channel, size); }
// One of the few pairs whose names differ beyond case and underscores: SerialNo here,
// serial_number there.
int32_t CARDGetSerialNo(int32_t channel, uint64_t* serial) { return card_get_serial_number(channel, serial); }
int32_t CARDGetEncoding(int32_t channel, uint16_t* encoding) { return card_get_encoding(channel, encoding); }
int32_t CARDOpen(int32_t channel, const char* name, CardFileHandle* file) { return card_open(channel, name, file); }
// Selects the file by index where CARDOpen uses a name; both hand the caller's handle storage on.
int32_t CARDFastOpen(int32_t channel, int32_t index, CardFileHandle* file) {
    return card_fast_open(channel, index, file);
}
int32_t CARDCreate(int32_t channel, const char* name, uint32_t size, CardFileHandle* file) {
    return card_create(channel, name, size, file);
}
// The callback comes last, after the arguments shared with CARDCreate, as in the other Async calls
// that add only a callback.
int32_t CARDCreateAsync(int32_t channel, const char* name, uint32_t size, CardFileHandle* file, CARDCallback callback) {
    return card_create_async(channel, name, size, file, callback);
}
int32_t CARDDelete(int32_t channel, const char* name) { return card_delete(channel, name); }
int32_t CARDDeleteAsync(int32_t channel, const char* name, CARDCallback callback) {
    return card_delete_async(channel, name, callback);
}
int32_t CARDFastDelete(int32_t channel, int32_t index) { return card_fast_delete(channel, index); }
int32_t CARDFastDeleteAsync(int32_t channel, int32_t index, CARDCallback callback) {
    return card_fast_delete_async(channel, index, callback);
}
// The old name comes first. Both are plain character pointers, so the compiler would not notice a
// swap.
int32_t CARDRename(int32_t channel, const char* old_name, const char* new_name) {
    return card_rename(channel, old_name, new_name);
}
int32_t CARDRenameAsync(int32_t channel, const char* old_name, const char* new_name, CARDCallback callback) {
    return card_rename_async(channel, old_name, new_name, callback);
}
// No channel is passed: the file handle is the only thing that identifies the card. Length
// precedes offset, and both are int32_t, so a mix-up compiles silently.
int32_t CARDRead(CardFileHandle* file, void* buffer, int32_t length, int32_t offset) {
    return card_read(file, buffer, length, offset);
}
int32_t CARDReadAsync(CardFileHandle* file, void* buffer, int32_t length, int32_t offset, CARDCallback callback) {
    return card_read_async(file, buffer, length, offset, callback);
}
int32_t CARDWrite(CardFileHandle* file, const void* data, int32_t length, int32_t offset) {
    return card_write(file, data, length, offset);
}
// The data pointer is passed on without a copy made here, so this wrapper does nothing to extend
// the buffer's lifetime past the call.
int32_t CARDWriteAsync(CardFileHandle* file, const void* data, int32_t length, int32_t offset, CARDCallback callback) {
    return card_write_async(file, data, length, offset, callback);
}
int32_t CARDClose(CardFileHandle* file) { return card_close(file); }
int32_t CARDGetStatus(int32_t channel, int32_t index, CardStatusRecord* status) {
    return card_get_status(channel, index, status);
}
// The record is const all the way through, so the caller's copy is not changed by this path.
int32_t CARDSetStatus(int32_t channel, int32_t index, const CardStatusRecord* status) {
    return card_set_status(channel, index, status);
}
int32_t CARDSetStatusAsync(int32_t channel, int32_t index, const CardStatusRecord* status, CARDCallback callback) {
    return card_set_status_async(channel, index, status, callback);
}

} // extern "C"
