// Field-by-field conversion of the saved records between the stored order (big-endian,
// bit-fields from the most significant bit) and the PC's native order, in place and in
// either direction; the round-trip check and the stored-date checks and repair.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// direction 1: stored to native (load); 0: native to stored (store). legacy selects the
// earlier layout of Save_t.
void pc_bswap_save(void* record, int32_t direction, int32_t legacy);
void pc_bswap_keep_mail(void* record, int32_t direction);
void pc_bswap_keep_original(void* record, int32_t direction);
void pc_bswap_keep_diary(void* record, int32_t direction);

void pc_bswap16_array(void* elements, int32_t count);
void pc_bswap32_array(void* elements, int32_t count);

// Converts a copy of a stored record to native and back and compares: the number of bytes
// that differ (0 = exact), -1 when no copy could be made.
int32_t pc_bswap_verify(const void* stored_save, uint32_t size);
int32_t pc_bswap_verify_keep_mail(const void* stored, uint32_t size);
int32_t pc_bswap_verify_keep_original(const void* stored, uint32_t size);
int32_t pc_bswap_verify_keep_diary(const void* stored, uint32_t size);
// Counts differing bytes and reports the first 20 under the record's name.
int32_t pc_bswap_compare(const void* expected, const void* actual, uint32_t size, const char* name);

// 0 for an all-zero stored date, 1 for a valid one, -1 otherwise.
int32_t pc_validate_rtc_date(const uint8_t* stored);
// Moves dates that an earlier version stored two bytes late back into place.
void pc_repair_shifted_dates(void* stored_save);

} // extern "C"

namespace hmts::save {

// Off: the array swaps take the element-at-a-time path even where vector shuffles exist.
void set_bswap_vector_path(bool enabled);
bool bswap_vector_path_available();

// Counts, per byte of the record, how often the converter touched it (tests use it to prove
// that no byte is converted twice). Null turns counting off.
void set_bswap_touch_counter(uint8_t* counts);

} // namespace hmts::save
