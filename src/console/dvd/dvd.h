// The console's disc interface, served from the disc image opened with
// vantor_dvd_open_disc. Calls may come from any thread; reads and seeks run on the read
// worker, or on the calling thread while no disc is open. Results keep the console's
// conventions: 1 or 0, bytes read, -1 on failure, -2 for ignored commands, -6 when cancelled.
#pragma once

#include "console/dvd/dvd_types.h"
#include "console/dvd/overlay.h"

#include <cstdint>

extern "C" {

// Opens the image at a UTF-8 path, builds the file table and starts the read worker.
bool vantor_dvd_open_disc(const char* path);
// Why the last vantor_dvd_open_disc on this thread failed; empty after one that succeeded.
const char* vantor_dvd_open_error(void);
void vantor_dvd_close_disc(void);

// Files and reads.
int32_t dvd_open(const char* path, DVDFileObject* file);
int32_t dvd_fast_open(int32_t entry_number, DVDFileObject* file);
int32_t dvd_close(DVDFileObject* file);
int32_t dvd_read_async(DVDFileObject* file, void* buffer, uint32_t length, uint32_t offset, DVDFileCallback callback,
                       int32_t priority);
int32_t dvd_read(DVDFileObject* file, void* buffer, uint32_t length, uint32_t offset, int32_t priority);
int32_t dvd_seek_async(DVDFileObject* file, uint32_t offset, DVDFileCallback callback, int32_t priority);
int32_t dvd_seek(DVDFileObject* file, uint32_t offset, int32_t priority);
int32_t dvd_read_absolute_async(DVDCommandObject* block, void* buffer, uint32_t length, uint32_t offset,
                                DVDCommandCallback callback, int32_t priority);
int32_t dvd_read_absolute_async_for_bs(DVDCommandObject* block, void* buffer, uint32_t length, uint32_t offset,
                                       DVDCommandCallback callback);
int32_t dvd_seek_absolute_async(DVDCommandObject* block, uint32_t offset, DVDCommandCallback callback);
int32_t dvd_get_command_status(const DVDCommandObject* block);
int32_t dvd_get_file_status(const DVDFileObject* file);
uint32_t dvd_get_transferred_size(const DVDFileObject* file);

// Cancelling.
int32_t dvd_cancel(DVDCommandObject* block);
int32_t dvd_cancel_async(DVDCommandObject* block, DVDCommandCallback callback);
int32_t dvd_cancel_all(void);
int32_t dvd_cancel_all_async(DVDCommandCallback callback);
int32_t dvd_cancel_stream(DVDCommandObject* block);
int32_t dvd_cancel_stream_async(DVDCommandObject* block, DVDCommandCallback callback);

// Streams: no disc audio is played; every stream command is answered at once.
int32_t DVDPrepareStreamAsync(DVDFileObject* file, uint32_t length, uint32_t offset, DVDFileCallback callback);
int32_t dvd_prepare_stream(DVDFileObject* file, uint32_t length, uint32_t offset);
int32_t dvd_get_stream_error_status_async(DVDCommandObject* block, DVDCommandCallback callback);
int32_t dvd_get_stream_play_address_async(DVDCommandObject* block, DVDCommandCallback callback);
int32_t dvd_get_stream_start_address_async(DVDCommandObject* block, DVDCommandCallback callback);
int32_t dvd_get_stream_length_async(DVDCommandObject* block, DVDCommandCallback callback);
int32_t dvd_get_stream_error_status(DVDCommandObject* block);
int32_t dvd_get_stream_play_address(DVDCommandObject* block);
int32_t dvd_get_stream_start_address(DVDCommandObject* block);
int32_t dvd_get_stream_length(DVDCommandObject* block);
int32_t dvd_stop_stream_at_end(DVDCommandObject* block);
int32_t dvd_stop_stream_at_end_async(DVDCommandObject* block, DVDCommandCallback callback);

// Disc and drive.
DVDDiscId* dvd_get_disc_id(void);
int32_t dvd_read_disc_id(DVDCommandObject* block, DVDDiscId* out, DVDCommandCallback callback);
DVDDiscId* dvd_generate_disc_id(DVDDiscId* out, const char* game_code, const char* maker_code, uint8_t disc_number,
                                uint8_t version);
int32_t dvd_compare_disc_id(const DVDDiscId* a, const DVDDiscId* b);
int32_t dvd_get_drive_status(void);
int32_t dvd_disc_ready(void);
void* dvd_get_program_image(uint32_t* size);
void* dvd_get_fst_location(void);
int32_t dvd_inquiry_async(DVDCommandObject* block, void* info, DVDCommandCallback callback);
int32_t dvd_inquiry(DVDCommandObject* block, void* info);
int32_t dvd_change_disc_async(DVDCommandObject* block, DVDDiscId* id, DVDCommandCallback callback);
int32_t dvd_change_disc(DVDCommandObject* block, DVDDiscId* id);
int32_t dvd_stop_motor_async(DVDCommandObject* block, DVDCommandCallback callback);
int32_t dvd_stop_motor(DVDCommandObject* block);
void dvd_init(void);
void dvd_reset(void);
void dvd_pause(void);
void dvd_resume(void);
void dvd_dump_waiting_queue(void);
int32_t dvd_reset_required(void);
int32_t dvd_set_auto_invalidation(int32_t value);
int32_t dvd_set_auto_fatal_messaging(int32_t value);

// Paths and directories.
int32_t dvd_path_to_entry(const char* path);
bool dvd_entry_to_path(int32_t entry_number, char* buffer, uint32_t size);
bool dvd_change_dir(const char* path);
bool dvd_get_current_dir(char* buffer, uint32_t size);
bool dvd_open_dir(const char* path, DVDDirObject* dir);
bool dvd_fast_open_dir(int32_t entry_number, DVDDirObject* dir);
bool dvd_read_dir(DVDDirObject* dir, DVDDirEntryObject* item);
void dvd_rewind_dir(DVDDirObject* dir);
int32_t dvd_close_dir(DVDDirObject* dir);

// Low-level calls: callbacks run on the calling thread before the call returns.
int32_t dvd_low_read(void* buffer, uint32_t length, uint32_t offset, DVDLowCallback callback);
int32_t dvd_low_seek(uint32_t offset, DVDLowCallback callback);
int32_t dvd_low_read_disc_id(DVDDiscId* out, DVDLowCallback callback);
int32_t dvd_low_inquiry(void* info, DVDLowCallback callback);
int32_t dvd_low_stop_motor(DVDLowCallback callback);
int32_t dvd_low_wait_cover_close(DVDLowCallback callback);
int32_t dvd_low_request_error(DVDLowCallback callback);
int32_t dvd_low_request_audio_status(uint32_t subcommand, DVDLowCallback callback);
int32_t dvd_low_audio_stream(uint32_t subcommand, uint32_t length, uint32_t offset, DVDLowCallback callback);
int32_t dvd_low_audio_buffer_config(int32_t enable, uint32_t size, DVDLowCallback callback);
DVDLowCallback dvd_low_set_reset_cover_callback(DVDLowCallback callback);
DVDLowCallback dvd_low_clear_callback(void);
void dvd_low_reset(void);
int32_t dvd_low_get_cover_status(void);
int32_t dvd_low_break(void);

} // extern "C"
