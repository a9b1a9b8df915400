// Calls answered at once: streams, disc identity, drive state and the low-level calls.
#include "console/dvd/dvd.h"
#include "console/dvd/module.h"
#include "console/log/log.h"

#include <cstring>

using namespace vantor::dvd;

namespace {

constexpr uint32_t kLowFailure = 0xFFFFFFFFu;

// Answers a stream or disc-change command with -2 unless the block is busy.
int32_t answer_ignored(DVDCommandObject* block, uint32_t command, DVDCommandCallback callback) {
    auto& worker = module().worker;
    // Claiming comes before the writes so that a block already in use keeps its command and
    // callback; the caller then gets 0 and no callback.
    if (!block || !worker.claim(block)) return 0;
    block->command = command;
    block->callback = callback;
    store_transferred(block, 0);
    store_state(block, DVD_STATE_IGNORED);
    // Released before the callback runs, so the callback can start a new command on the same
    // block.
    worker.release(block);
    if (callback) callback(DVD_RESULT_IGNORED, block);
    return 1;
}

// Finishes an accepted call that needs no request: state 0, nothing transferred.
int32_t answer_done(DVDCommandObject* block, DVDCommandCallback callback) {
    if (block) {
        store_transferred(block, 0);
        store_state(block, DVD_STATE_END);
    }
    if (callback) callback(0, block);
    return 1;
}

// Runs the callback before returning. The result is 1 either way, so a low-level failure shows
// only in the value handed to the callback.
int32_t low_answer(DVDLowCallback callback, uint32_t value = 0) {
    if (callback) callback(value);
    return 1;
}

} // namespace

extern "C" {

int32_t dvd_cancel_stream(DVDCommandObject* block) {
    if (block) store_state(block, DVD_STATE_CANCELED);
    return 0;
}

int32_t dvd_cancel_stream_async(DVDCommandObject* block, DVDCommandCallback callback) {
    dvd_cancel_stream(block);
    if (callback) callback(DVD_RESULT_CANCELED, block);
    return 1;
}

int32_t DVDPrepareStreamAsync(DVDFileObject* file, uint32_t length, uint32_t offset, DVDFileCallback callback) {
    if (!file || !file->backing) return 0;
    // Zero length means the rest of the file: offset 400 in a 1000-byte file gives 600. With an
    // offset of 1200 the subtraction wraps, but the offset test below refuses it.
    if (length == 0) length = file->file_length - offset;
    // The sum is taken in 64 bits because 0x10 + 0xFFFFFFF8 would wrap to 8 in 32 bits and pass as
    // a valid range.
    if (offset >= file->file_length || uint64_t(offset) + length > file->file_length) {
        // The console stops here; a bad area from the game is refused instead.
        vantor::log_at(
            vantor::modules::dvd, VANTOR_LOG_ERROR,
            "DVDPrepareStreamAsync(): The area specified (offset(0x{:x}), length(0x{:x})) is out of the file", offset,
            length);
        return 0;
    }
    auto& worker = module().worker;
    if (!worker.claim(&file->block)) return 0; // busy: its callback stays as it is
    file->file_callback = callback;
    file->block.command = DVD_COMMAND_INITSTREAM;
    file->block.length = length;
    file->block.offset = offset;
    file->block.callback = &file_callback_trampoline;
    store_transferred(&file->block, 0);
    // Nothing is queued: the block is marked ignored and released, and the callback runs on the
    // caller's thread before this call returns.
    store_state(&file->block, DVD_STATE_IGNORED);
    worker.release(&file->block);
    file_callback_trampoline(DVD_RESULT_IGNORED, &file->block);
    return 1;
}

int32_t dvd_prepare_stream(DVDFileObject*, uint32_t, uint32_t) { return DVD_RESULT_IGNORED; }

// This query and the three after it differ only in the command code left in the block; an accepted
// call returns 1 and delivers -2 through the callback.
int32_t dvd_get_stream_error_status_async(DVDCommandObject* block, DVDCommandCallback callback) {
    return answer_ignored(block, DVD_COMMAND_REQUEST_AUDIO_ERROR, callback);
}
int32_t dvd_get_stream_play_address_async(DVDCommandObject* block, DVDCommandCallback callback) {
    return answer_ignored(block, DVD_COMMAND_REQUEST_PLAY_ADDR, callback);
}
int32_t dvd_get_stream_start_address_async(DVDCommandObject* block, DVDCommandCallback callback) {
    return answer_ignored(block, DVD_COMMAND_REQUEST_START_ADDR, callback);
}
int32_t dvd_get_stream_length_async(DVDCommandObject* block, DVDCommandCallback callback) {
    return answer_ignored(block, DVD_COMMAND_REQUEST_LENGTH, callback);
}
// The blocking forms leave the block untouched. The error query answers -2, while the two
// addresses and the length answer 0.
int32_t dvd_get_stream_error_status(DVDCommandObject*) { return DVD_RESULT_IGNORED; }
int32_t dvd_get_stream_play_address(DVDCommandObject*) { return 0; }
int32_t dvd_get_stream_start_address(DVDCommandObject*) { return 0; }
int32_t dvd_get_stream_length(DVDCommandObject*) { return 0; }

int32_t dvd_stop_stream_at_end(DVDCommandObject* block) {
    if (block) {
        store_state(block, DVD_STATE_END);
        store_transferred(block, 0);
    }
    return 0;
}

int32_t dvd_stop_stream_at_end_async(DVDCommandObject* block, DVDCommandCallback callback) {
    return answer_done(block, callback);
}

int32_t dvd_read_disc_id(DVDCommandObject* block, DVDDiscId* out, DVDCommandCallback callback) {
    // Copied before answer_done so that the id is in place when the callback runs. With no disc
    // open it is all zeros.
    if (out) std::memcpy(out, &module().disc_id, sizeof(DVDDiscId));
    return answer_done(block, callback);
}

// Copies exactly four and two bytes without a terminator, so the codes must be at least that long.
// A null code leaves zeros, which dvd_compare_disc_id treats differently for each field.
DVDDiscId* dvd_generate_disc_id(DVDDiscId* out, const char* game_code, const char* maker_code, uint8_t disc_number,
                                uint8_t version) {
    if (!out) return nullptr;
    std::memset(out, 0, sizeof(DVDDiscId));
    if (game_code) std::memcpy(out->game_name, game_code, 4);
    if (maker_code) std::memcpy(out->company, maker_code, 2);
    out->disc_number = disc_number;
    out->game_version = version;
    return out;
}

int32_t dvd_compare_disc_id(const DVDDiscId* a, const DVDDiscId* b) {
    if (!a || !b) return 0;
    // An empty game name on either side matches any game; only two filled, different names fail
    // here.
    if (a->game_name[0] && b->game_name[0] && std::memcmp(a->game_name, b->game_name, 4) != 0) return 0;
    // The company has no such wildcard: both must be filled and equal, so two ids with empty
    // companies do not match.
    if (!a->company[0] || !b->company[0] || std::memcmp(a->company, b->company, 2) != 0) return 0;
    // 0xFF on either side matches any disc number, and the version test below works the same way:
    // 0xFF against 1 passes, 0 against 1 fails.
    if (a->disc_number != 0xFF && b->disc_number != 0xFF && a->disc_number != b->disc_number) return 0;
    if (a->game_version != 0xFF && b->game_version != 0xFF && a->game_version != b->game_version) return 0;
    return 1;
}

int32_t dvd_inquiry_async(DVDCommandObject* block, void* info, DVDCommandCallback callback) {
    if (info) std::memset(info, 0, 32);
    return answer_done(block, callback);
}

int32_t dvd_inquiry(DVDCommandObject* block, void* info) {
    // The async form finishes within the call, so there is nothing to wait for and no callback is
    // needed.
    dvd_inquiry_async(block, info, nullptr);
    return 0;
}

int32_t dvd_change_disc_async(DVDCommandObject* block, DVDDiscId*, DVDCommandCallback callback) {
    return answer_ignored(block, DVD_COMMAND_CHANGE_DISK, callback);
}

int32_t dvd_change_disc(DVDCommandObject*, DVDDiscId*) { return DVD_RESULT_IGNORED; }

int32_t dvd_stop_motor_async(DVDCommandObject* block, DVDCommandCallback callback) {
    return answer_done(block, callback);
}

int32_t dvd_stop_motor(DVDCommandObject*) { return 0; }

void dvd_init(void) {}
void dvd_reset(void) {}
void dvd_pause(void) {}
void dvd_resume(void) {}
void dvd_dump_waiting_queue(void) {}
int32_t dvd_reset_required(void) { return 0; }

// Swaps in the new value and returns the previous one, so a caller can restore it later.
int32_t dvd_set_auto_invalidation(int32_t value) { return module().auto_invalidation.exchange(value); }

int32_t dvd_set_auto_fatal_messaging(int32_t value) { return module().auto_fatal_messaging.exchange(value); }

int32_t dvd_low_read(void* buffer, uint32_t length, uint32_t offset, DVDLowCallback callback) {
    // The temporary shared_ptr lives until read_at returns, so the disc cannot be freed during the
    // read. A negative result becomes kLowFailure, and a byte count is reported as 0.
    int32_t result = read_at(disc_backing().get(), buffer, int32_t(length), int32_t(offset), nullptr);
    return low_answer(callback, result < 0 ? kLowFailure : 0);
}

int32_t dvd_low_seek(uint32_t offset, DVDLowCallback callback) {
    std::shared_ptr<CommandDataBase> backing = disc_backing();
    bool ok = false;
    if (backing) {
        // Locked so that this move cannot land between another request's seek and its reads. The
        // backing copy is declared first, so the mutex outlives the lock.
        std::lock_guard position(backing->position_mutex());
        ok = backing->seek(int64_t(offset), 0) >= 0;
    }
    return low_answer(callback, ok ? 0 : kLowFailure);
}

int32_t dvd_low_read_disc_id(DVDDiscId* out, DVDLowCallback callback) {
    if (out) std::memcpy(out, &module().disc_id, sizeof(DVDDiscId));
    return low_answer(callback);
}

int32_t dvd_low_inquiry(void* info, DVDLowCallback callback) {
    if (info) std::memset(info, 0, 32);
    return low_answer(callback);
}

int32_t dvd_low_stop_motor(DVDLowCallback callback) { return low_answer(callback); }
int32_t dvd_low_wait_cover_close(DVDLowCallback callback) { return low_answer(callback); }
int32_t dvd_low_request_error(DVDLowCallback callback) { return low_answer(callback); }
int32_t dvd_low_request_audio_status(uint32_t, DVDLowCallback callback) { return low_answer(callback); }
int32_t dvd_low_audio_stream(uint32_t, uint32_t, uint32_t, DVDLowCallback callback) { return low_answer(callback); }
int32_t dvd_low_audio_buffer_config(int32_t, uint32_t, DVDLowCallback callback) { return low_answer(callback); }

DVDLowCallback dvd_low_set_reset_cover_callback(DVDLowCallback callback) {
    return module().low_callback.exchange(callback);
}

DVDLowCallback dvd_low_clear_callback(void) { return module().low_callback.exchange(nullptr); }

void dvd_low_reset(void) {
    // Loaded once into a local, so a dvd_low_clear_callback on another thread between the test and
    // the call cannot leave a null pointer here. The callback stays registered.
    if (DVDLowCallback callback = module().low_callback.load()) callback(0);
}

// The inverse of dvd_disc_ready: 0 with a disc open, 1 without.
int32_t dvd_low_get_cover_status(void) { return module().disc_open ? 0 : 1; }

int32_t dvd_low_break(void) { return 1; }

} // extern "C"
