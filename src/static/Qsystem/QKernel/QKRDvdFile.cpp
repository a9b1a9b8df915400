/*
 * Turns the asynchronous reads of the disc port into blocking ones. A read starts on the port with
 * read_done as its callback, and the caller then waits on the file's queue until the callback
 * posts the result. A file must be open before it can be read, and it stays linked in the static
 * open_list until it is closed. read_full adds retries on top of the single-attempt read_bytes_at.
 */
#include "static/Qsystem/QKernel/QKRDvdFile.h"

#include "console/os/message_queue.h"
#include "console/os/mutex.h"
#include "console/os/retrace.h"
#include "console/os/system_calls.h"
#include "console/os/thread.h"
#include "static/Qsystem/QKernel/disc_port.h"

QSUPtrList QKRDvdFile::open_list;

int32_t QKRFile::read_full(void* buffer, int32_t length, int32_t offset) {
    int32_t result = -1;
    for (int attempt = 0; attempt < kDiscReadAttempts; ++attempt) {
        if (attempt != 0) vi_wait_for_retrace();
        // A short count is retried just like an error, because only an exact match with the length
        // ends the loop early.
        result = read_bytes_at(buffer, length, offset);
        if (result == length) break;
    }
    return result;
}

void QKRDvdFile::init() {
    os_init_mutex(&read_mutex_);
    os_init_mutex(&aram_mutex_);
    os_init_message_queue(&done_queue_, done_slot_, 1);
    open_link_.init(this);
}

QKRDvdFile::QKRDvdFile() { init(); }
QKRDvdFile::QKRDvdFile(int32_t entry) {
    init();
    open_by_entry(entry);
}
QKRDvdFile::QKRDvdFile(const char* path) {
    init();
    open_by_path(path);
}

QKRDvdFile::~QKRDvdFile() { close_file(); }

bool QKRDvdFile::open_by_entry(int32_t entry) {
    if (open_) return true;
    QKRDiscPort* port = qkr_disc_port();
    if (port == nullptr || entry < 0) return false;
    handle_ = port->open(entry, &length_);
    if (handle_ == nullptr) return false;
    open_ = true;
    open_list.append(&open_link_);
    return true;
}

bool QKRDvdFile::open_by_path(const char* path) {
    if (open_) return true;
    QKRDiscPort* port = qkr_disc_port();
    return port != nullptr && path != nullptr && open_by_entry(port->path_to_entry(path));
}

bool QKRDvdFile::close_file() {
    if (open_) {
        QKRDiscPort* port = qkr_disc_port();
        if (port == nullptr || !port->close(handle_)) OSPanic(__FILE__, __LINE__, "cannot close DVD file\n");
        handle_ = nullptr;
        open_ = false;
    }
    open_list.remove(&open_link_);
    return true;
}

void QKRDvdFile::read_done(int32_t result, void* context) {
    auto* file = static_cast<QKRDvdFile*>(context);
    // The result travels in the message pointer itself, so no storage has to outlive the callback.
    // The cast through intptr_t keeps the sign: -1 arrives as -1.
    os_send_message(&file->done_queue_, reinterpret_cast<OSMessage>(static_cast<intptr_t>(result)), OS_MESSAGE_BLOCK);
}

int32_t QKRDvdFile::read_bytes_at(void* buffer, int32_t length, int32_t offset) {
    OSThreadObject* expected = nullptr;
    // A second caller gets -1 at once instead of queueing behind the read in progress.
    if (!reader_.compare_exchange_strong(expected, os_get_current_thread())) return -1; // busy
    os_lock_mutex(&read_mutex_);
    int32_t result = -1;
    QKRDiscPort* port = qkr_disc_port();
    // Negative values must be refused before the casts to unsigned. The wait on the queue is
    // entered only once the port has accepted the read; otherwise the result stays -1.
    if (open_ && port != nullptr && length >= 0 && offset >= 0 &&
        port->read_async(handle_, buffer, static_cast<uint32_t>(length), static_cast<uint32_t>(offset), read_done,
                         this)) {
        OSMessage message = nullptr;
        os_receive_message(&done_queue_, &message, OS_MESSAGE_BLOCK);
        result = static_cast<int32_t>(reinterpret_cast<intptr_t>(message));
    }
    os_unlock_mutex(&read_mutex_);
    reader_.store(nullptr);
    return result;
}
