// The console's memory-card calls over two slots (channel 0 = A, 1 = B), each served by a raw
// card image or a folder of TSI files, plus operations on a raw card image named by path.
// Every call finishes before it returns; the asynchronous forms call back before returning.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/card/card.h"
#include "console/card/card_types.h"

typedef void (*CARDCallback)(int32_t channel, int32_t result);
typedef void (*CardListCallback)(const char* file_name, void* user);

inline constexpr int32_t kCardStorageRaw = 0;
inline constexpr int32_t kCardStorageFolders = 1;
inline constexpr int32_t kCardKindNone = 0;
inline constexpr int32_t kCardKindFolder = 1;
inline constexpr int32_t kCardKindRaw = 2;

extern "C" {

// Set-up and slots.
void card_set_storage_mode(int32_t mode);
int32_t card_get_storage_mode(void);
void CARDSetBasePath(const char* path, int32_t slot);
void CARDDetectOutside(int32_t slot);
void CARDInit(const char* game_code, const char* maker_code);
void card_set_codes(int32_t channel, const char* game_code, const char* maker_code);
int32_t card_set_fast_mode(int32_t flag);
int32_t card_get_fast_mode(void);
int32_t card_get_slot_kind(int32_t slot);
uint64_t card_get_slot_path(const char* game_code, int32_t kind, int32_t slot, char* buffer, uint64_t buffer_size);
bool card_reload(int32_t slot);

// Cards.
int32_t card_probe(int32_t channel);
int32_t card_probe_ex(int32_t channel, int32_t* size_mbit, int32_t* sector_size);
int32_t card_mount(int32_t channel, void* work_area, CARDCallback detach);
int32_t card_mount_async(int32_t channel, void* work_area, CARDCallback detach, CARDCallback attach);
int32_t card_unmount(int32_t channel);
int32_t card_check(int32_t channel);
int32_t card_check_async(int32_t channel, CARDCallback callback);
int32_t card_check_ex(int32_t channel, int32_t* transferred);
int32_t card_check_ex_async(int32_t channel, int32_t* transferred, CARDCallback callback);
int32_t card_get_result_code(int32_t channel);
int32_t card_get_current_mode(int32_t channel);
int32_t card_format(int32_t channel);
int32_t card_format_async(int32_t channel, CARDCallback callback);
int32_t card_free_blocks(int32_t channel, int32_t* free_bytes, int32_t* free_entries);
int32_t card_get_sector_size(int32_t channel, int32_t* size);
int32_t card_get_serial_number(int32_t channel, uint64_t* serial);
int32_t card_get_encoding(int32_t channel, uint16_t* encoding);

// Files.
int32_t card_open(int32_t channel, const char* name, CardFileHandle* file);
int32_t card_fast_open(int32_t channel, int32_t index, CardFileHandle* file);
int32_t card_create(int32_t channel, const char* name, uint32_t size, CardFileHandle* file);
int32_t card_create_async(int32_t channel, const char* name, uint32_t size, CardFileHandle* file,
                          CARDCallback callback);
int32_t card_delete(int32_t channel, const char* name);
int32_t card_delete_async(int32_t channel, const char* name, CARDCallback callback);
int32_t card_fast_delete(int32_t channel, int32_t index);
int32_t card_fast_delete_async(int32_t channel, int32_t index, CARDCallback callback);
int32_t card_rename(int32_t channel, const char* old_name, const char* new_name);
int32_t card_rename_async(int32_t channel, const char* old_name, const char* new_name, CARDCallback callback);
int32_t card_read(CardFileHandle* file, void* buffer, int32_t length, int32_t offset);
int32_t card_read_async(CardFileHandle* file, void* buffer, int32_t length, int32_t offset, CARDCallback callback);
int32_t card_write(CardFileHandle* file, const void* data, int32_t length, int32_t offset);
int32_t card_write_async(CardFileHandle* file, const void* data, int32_t length, int32_t offset, CARDCallback callback);
int32_t card_close(CardFileHandle* file);
int32_t card_get_status(int32_t channel, int32_t index, CardStatusRecord* status);
int32_t card_set_status(int32_t channel, int32_t index, const CardStatusRecord* status);
int32_t card_set_status_async(int32_t channel, int32_t index, const CardStatusRecord* status, CARDCallback callback);

// Calls the game may make that have no effect here.
int32_t CARDGetAttributes(int32_t channel, int32_t index, uint8_t* attributes);
int32_t CARDGetMemSize(int32_t channel, uint16_t* size);
int32_t CARDSetAttributes(int32_t channel, int32_t index, uint8_t attributes);
int32_t CARDSetAttributesAsync(int32_t channel, int32_t index, uint8_t attributes, CARDCallback callback);
int32_t __CARDGetStatusEx(int32_t channel, int32_t index, void* entry);
int32_t __CARDSetStatusEx(int32_t channel, int32_t index, void* entry);
int32_t CARDGetXferredBytes(int32_t channel);

// A raw card image named by a UTF-8 path; these need no CARDInit and leave the slots alone.
bool card_image_delete_file(const char* path, const char* game_code, const char* maker_code, const char* file_name);
uint64_t card_image_export_file(const char* path, const char* game_code, const char* maker_code, const char* file_name,
                                uint8_t* buffer, uint64_t buffer_size);
bool card_image_import_file(const char* path, const uint8_t* image, uint64_t size, bool replace);
bool card_image_list_files(const char* path, const char* game_code, const char* maker_code, CardListCallback callback,
                           void* user);

} // extern "C"

namespace vantor::card {

// The path of a slot's card under a base folder: base/<region>/"Card A"|"Card B" for folders,
// base/MemoryCard<A|B>.<region>.raw for raw images; empty without a base or a 4-character code.
std::filesystem::path slot_path(const std::filesystem::path& base, std::string_view game_code, int32_t kind,
                                int32_t slot);
// "USA", "JAP" or "EUR" from the code's region letter; empty unless the code has 4 characters.
std::string region_of(std::string_view game_code);

// The slot's storage object (none before CARDInit) and path.
ICard* slot_card(int32_t slot);
std::filesystem::path slot_card_path(int32_t slot);
// Back to the start state: not initialised, folder mode, no slots, no paths.
void reset_card_interface();

} // namespace vantor::card
