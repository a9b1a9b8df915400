// Opening and closing files, reads and seeks through the read worker, and cancelling.
#include "console/dvd/dvd.h"
#include "console/dvd/module.h"
#include "console/dvd/nod_calls.h"
#include "console/log/log.h"

using namespace vantor::dvd;

namespace {

// Submits and reports refusals; 1 when accepted. `keep` holds the backing until the request ends.
int32_t submit_async(DVDCommandObject* block, CommandDataBase* backing, const RequestFields& fields,
                     std::shared_ptr<CommandDataBase> keep = nullptr) {
    if (!block) return 0;
    Submission s = module().worker.submit(block, backing, fields, false, std::move(keep));
    if (s == Submission::refused_busy) {
        vantor::log_at(vantor::modules::dvd, VANTOR_LOG_WARNING,
                       "DVD command block {} is still queued or busy; request refused", static_cast<void*>(block));
        return 0;
    }
    return 1;
}

// Submits a file request and waits for it; the final state, or -1 when it never ran.
int32_t submit_and_wait(DVDFileObject* file, const RequestFields& fields, const char* call) {
    // A queued block is waited on, while a performed one has already run when submit returns. Both
    // refusals return a fixed DVD_STATE_FAILED instead of the block's state, because on a busy
    // block that state belongs to the earlier request.
    auto& worker = module().worker;
    Submission s = worker.submit(&file->block, file->backing, fields, true);
    switch (s) {
    // Waiting here would block the very thread that has to finish the request.
    case Submission::refused_on_worker:
        vantor::log_at(vantor::modules::dvd, VANTOR_LOG_WARNING,
                       "{} called from a completion callback on the disc read worker; it would never complete", call);
        return DVD_STATE_FAILED;
    case Submission::refused_busy:
        vantor::log_at(vantor::modules::dvd, VANTOR_LOG_WARNING,
                       "DVD command block {} is still queued or busy; request refused", static_cast<void*>(file));
        return DVD_STATE_FAILED;
    case Submission::queued: wait_for_block(worker, &file->block); break;
    case Submission::performed: break;
    }
    return load_state(&file->block);
}

RequestFields file_fields(DVDFileObject* file, uint32_t command, uint32_t offset, uint32_t length, void* buffer,
                          DVDFileCallback callback) {
    // The callback slot takes a DVDCommandCallback, whose second argument is a block, so the
    // trampoline goes there and the file and its own callback travel beside it. The blocking calls
    // pass a null callback.
    return {command, offset, length, buffer, &file_callback_trampoline, file, callback};
}

} // namespace

extern "C" {

int32_t dvd_open(const char* path, DVDFileObject* file) {
    int32_t entry_number = dvd_path_to_entry(path);
    if (entry_number < 0) return 0;
    return dvd_fast_open(entry_number, file);
}

// Works in two locked steps with the host callback between them. A failure in the first leaves the
// record as it was, old backing included; a later one leaves it closed, with a null backing and
// DVD_STATE_END.
int32_t dvd_fast_open(int32_t entry_number, DVDFileObject* file) {
    auto& m = module();
    if (!file) return 0;
    bool overlay;
    void* user_handle;
    uint32_t size;
    VantorOverlayCallbacks callbacks;
    {
        // What later steps need is copied out under the lock, since entry points into a table that
        // may be rebuilt once it is released.
        std::lock_guard lock(m.table_mutex);
        if (!m.disc_open || !m.partition) return 0;
        const FileTableEntry* entry = m.table.find(entry_number);
        if (!entry || entry->is_directory) return 0;
        overlay = entry->overlay;
        user_handle = entry->overlay_handle;
        size = entry->size;
        callbacks = m.overlay.callbacks;
    }
    // A record that is still open gives up its old backing first; its requests are withdrawn
    // so none runs on the destroyed backing.
    withdraw_file_requests(m.worker, &file->block);
    destroy_backing(file);

    file->start = 0;
    file->file_length = size;
    file->file_callback = nullptr;
    file->backing = nullptr;
    store_transferred(&file->block, 0);
    store_state(&file->block, DVD_STATE_END);

    if (overlay) {
        // The host's callback runs without the table lock, so it may call back into the layer.
        void* stream = callbacks.open ? callbacks.open(user_handle) : nullptr;
        if (!stream) return 0;
        adopt_backing(file, new CommandDataOverlay(callbacks, stream));
        return 1;
    }
    NodHandle* handle = nullptr;
    {
        std::lock_guard lock(m.table_mutex);
        // The lock was dropped in between, so the disc may have been closed since the first check.
        if (!m.partition) return 0;
        if (nod().partition_open_file(m.partition, uint32_t(entry_number), &handle) != NOD_RESULT_OK || !handle) {
            // A handle returned alongside an error still has to be freed, as no backing will own
            // it.
            if (handle) nod().free(handle);
            return 0;
        }
    }
    adopt_backing(file, new CommandDataNod(handle));
    return 1;
}

int32_t dvd_close(DVDFileObject* file) {
    if (!file) return 0;
    // Requests go before the backing they would use. The state is set last so a closed record
    // reads DVD_STATE_END whatever a withdrawn request left in it.
    withdraw_file_requests(module().worker, &file->block);
    destroy_backing(file);
    store_state(&file->block, DVD_STATE_END);
    return 1;
}

int32_t dvd_read_async(DVDFileObject* file, void* buffer, uint32_t length, uint32_t offset, DVDFileCallback callback,
                       int32_t) {
    if (!file) return 0;
    return submit_async(&file->block, file->backing,
                        file_fields(file, DVD_COMMAND_READ, offset, length, buffer, callback));
}

int32_t dvd_read(DVDFileObject* file, void* buffer, uint32_t length, uint32_t offset, int32_t) {
    if (!file) return DVD_RESULT_FATAL;
    int32_t state =
        submit_and_wait(file, file_fields(file, DVD_COMMAND_READ, offset, length, buffer, nullptr), "dvd_read");
    // The byte count is used only after DVD_STATE_END. Other final states except cancelled become
    // -1, including ignored and refused requests: 512 bytes moved returns 512, a cancelled read
    // -6, a busy block -1.
    if (state == DVD_STATE_END) return int32_t(load_transferred(&file->block));
    return state == DVD_STATE_CANCELED ? DVD_RESULT_CANCELED : DVD_RESULT_FATAL;
}

int32_t dvd_seek_async(DVDFileObject* file, uint32_t offset, DVDFileCallback callback, int32_t) {
    if (!file) return 0;
    return submit_async(&file->block, file->backing, file_fields(file, DVD_COMMAND_SEEK, offset, 0, nullptr, callback));
}

int32_t dvd_seek(DVDFileObject* file, uint32_t offset, int32_t) {
    if (!file) return DVD_RESULT_FATAL;
    int32_t state = submit_and_wait(file, file_fields(file, DVD_COMMAND_SEEK, offset, 0, nullptr, nullptr), "dvd_seek");
    if (state == DVD_STATE_END) return 0;
    return state == DVD_STATE_CANCELED ? DVD_RESULT_CANCELED : DVD_RESULT_FATAL;
}

int32_t dvd_read_absolute_async(DVDCommandObject* block, void* buffer, uint32_t length, uint32_t offset,
                                DVDCommandCallback callback, int32_t) {
    // The disc backing is shared, whereas a file's backing is owned by its record, so a reference
    // goes along with the request and closing the disc can't destroy it mid-read.
    auto backing = disc_backing();
    return submit_async(block, backing.get(), {DVD_COMMAND_READ, offset, length, buffer, callback}, backing);
}

int32_t dvd_read_absolute_async_for_bs(DVDCommandObject* block, void* buffer, uint32_t length, uint32_t offset,
                                       DVDCommandCallback callback) {
    auto backing = disc_backing();
    // Differs from dvd_read_absolute_async only in the command number, 4 instead of 1, and in
    // taking no priority.
    return submit_async(block, backing.get(), {DVD_COMMAND_BS_READ, offset, length, buffer, callback}, backing);
}

int32_t dvd_seek_absolute_async(DVDCommandObject* block, uint32_t offset, DVDCommandCallback callback) {
    auto backing = disc_backing();
    return submit_async(block, backing.get(), {DVD_COMMAND_SEEK, offset, 0, nullptr, callback}, backing);
}

// A null block reads as 0, the same value as DVD_STATE_END, so callers can't tell the two apart.
int32_t dvd_get_command_status(const DVDCommandObject* block) { return block ? load_state(block) : 0; }

int32_t dvd_get_file_status(const DVDFileObject* file) { return file ? load_state(&file->block) : 0; }

uint32_t dvd_get_transferred_size(const DVDFileObject* file) { return file ? load_transferred(&file->block) : 0; }

int32_t dvd_cancel(DVDCommandObject* block) {
    cancel_file_requests(module().worker, block);
    return 0;
}

int32_t dvd_cancel_async(DVDCommandObject* block, DVDCommandCallback callback) {
    dvd_cancel(block);
    // The callback runs on the calling thread after dvd_cancel returns; its 0 reports the cancel
    // command, not the cancelled request.
    if (callback) callback(0, block);
    return 1;
}

int32_t dvd_cancel_all(void) {
    cancel_all_requests(module().worker);
    return 0;
}

int32_t dvd_cancel_all_async(DVDCommandCallback callback) {
    dvd_cancel_all();
    // The result here is -6 and the block is null, as no single block is meant, so the callback
    // must not dereference it.
    if (callback) callback(DVD_RESULT_CANCELED, nullptr);
    return 1;
}

} // extern "C"
