// The disc read worker: one thread that performs queued reads and seeks strictly in order
// and calls their completion callbacks. While it is not running, and for small synchronous
// reads with nothing ahead of them, requests are performed inline on the submitting thread. No callback runs and no backing is read under its mutex.
#pragma once

#include "console/dvd/backing.h"
#include "console/dvd/dvd_types.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace vantor::dvd {

struct DiscRequest {
    DVDCommandObject* block;
    CommandDataBase* backing;              // may be null
    std::shared_ptr<CommandDataBase> keep; // holds a shared backing until the request ends
};

// Calls a file record's own callback for its block; the block callback of every file call.
void file_callback_trampoline(int32_t result, DVDCommandObject* block);

// What a read or seek call writes into its block once the submission is accepted.
struct RequestFields {
    uint32_t command;
    uint32_t offset;
    uint32_t length;
    void* buffer;
    DVDCommandCallback callback;
    DVDFileObject* file = nullptr; // file calls also store their file callback
    DVDFileCallback file_callback = nullptr;
};

// A block's completion callbacks, read while the block is still owned by the caller.
struct Completion {
    DVDCommandCallback callback = nullptr;
    DVDFileCallback file_callback = nullptr;

    static Completion of(DVDCommandObject* block);
    void call(int32_t result, DVDCommandObject* block) const;
};

// Synchronous reads up to this size are performed on the caller's thread when the worker has
// nothing queued or in progress.
inline constexpr uint32_t kInlineReadLimit = 64u << 10;

enum class Submission {
    queued,
    performed,         // inline: the callback has run
    refused_busy,      // the block is still queued or being performed; left untouched
    refused_on_worker, // a waiting request issued on the worker thread could never be served
};

class ReadWorker {
public:
    ReadWorker() = default;
    ~ReadWorker();
    ReadWorker(const ReadWorker&) = delete;
    ReadWorker& operator=(const ReadWorker&) = delete;

    // Starts the thread unless one runs; throws std::system_error when it cannot be created.
    void start();
    // `synchronous`: the caller will wait for the block. `keep` (a shared backing) is held
    // until the request has been performed or withdrawn.
    Submission submit(DVDCommandObject* block, CommandDataBase* backing, const RequestFields& fields,
                      bool synchronous = false, std::shared_ptr<CommandDataBase> keep = nullptr);
    bool is_running();
    // True when the block is queued or being performed.
    bool is_busy(const DVDCommandObject* block);
    // Marks an idle block busy for a call answered at once; false when it is busy.
    bool claim(DVDCommandObject* block);
    void release(DVDCommandObject* block);

    // Performs one request on the calling thread and calls its callback.
    void execute(const DiscRequest& request);

    std::thread thread;
    std::mutex mutex;
    std::condition_variable work_available;
    std::condition_variable request_done;
    std::deque<DiscRequest> queue;
    DVDCommandObject* current = nullptr;           // the worker's request in progress
    std::thread::id current_thread;                // the thread performing `current`
    std::vector<DVDCommandObject*> cancel_targets; // in-progress blocks whose result becomes -6
    bool running = false;
    bool stop = false;

    // Internal state, guarded by `mutex`.
    struct InlineRequest {
        DVDCommandObject* block;
        std::thread::id thread;
    };
    std::vector<InlineRequest> inline_requests;       // requests performed inline right now
    std::unordered_set<const DVDCommandObject*> busy; // queued, or performed and not yet completed
    std::thread::id worker_id;
    uint64_t generation = 0; // a thread left behind by an earlier stop ends instead of serving
    int live_threads = 0;
    std::condition_variable thread_exit;
};

// The worker thread's loop for the given start.
void read_worker_main(ReadWorker& worker, uint64_t generation);
// Stops the thread: queued requests complete with -6, the one in progress finishes with -6.
// From the worker thread itself (a callback) the thread is detached instead of joined.
void stop_worker(ReadWorker& worker);
// Cancels the block's request: a queued one completes with -6 at once; one in progress on
// another thread is waited for and completes with -6; an idle block gets state 10.
void cancel_file_requests(ReadWorker& worker, DVDCommandObject* block);
// As cancel_file_requests, but an idle block's state is left alone (used before a backing dies).
void withdraw_file_requests(ReadWorker& worker, DVDCommandObject* block);
// Cancels every queued request and waits for the ones in progress on other threads.
void cancel_all_requests(ReadWorker& worker);
// Waits until a submitted block has completed on the worker.
void wait_for_block(ReadWorker& worker, DVDCommandObject* block);
// Seeks the backing to `offset` and reads up to `length` bytes; the bytes read, or -1.
int32_t read_at(CommandDataBase* backing, void* buffer, int32_t length, int32_t offset, uint32_t* transferred);

// Writes the block's byte count and final state for a result and calls its callback.
void complete_block(DVDCommandObject* block, int32_t result, uint32_t transferred);

} // namespace vantor::dvd
