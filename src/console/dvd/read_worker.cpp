/*
 * Carries out disc reads and seeks and reports each result through the request's block and
 * callback. submit() enters a block in `busy` and either queues it for the worker loop or performs
 * it at once; both ways lead to execute(), which does the transfer, stores the final state, frees
 * the block and calls back. Cancelling completes queued blocks directly, while a block in progress
 * is listed in `cancel_targets` for execute() to find. One mutex guards this shared state, and
 * `request_done` wakes waiters to check it again.
 */
#include "console/dvd/read_worker.h"
#include "framework/crash/thread_start.h"

#include <algorithm>

namespace vantor::dvd {

namespace {

// Runs only after the submission is accepted, as a request in progress still reads these fields
// from its block.
void fill_block(DVDCommandObject* block, const RequestFields& fields) {
    if (fields.file) fields.file->file_callback = fields.file_callback;
    block->command = fields.command;
    block->offset = fields.offset;
    block->length = fields.length;
    block->buffer = fields.buffer;
    block->callback = fields.callback;
    store_transferred(block, 0);
}

void mark_cancelled(DVDCommandObject* block) {
    store_transferred(block, 0);
    store_state(block, DVD_STATE_CANCELED);
}

// Completes withdrawn blocks in queue order; called without the mutex.
void call_cancelled(const std::vector<DVDCommandObject*>& blocks, const std::vector<Completion>& completions) {
    // The callbacks were copied under the mutex, because a withdrawn block is no longer busy and
    // another thread may already have refilled it.
    for (size_t i = 0; i < blocks.size(); ++i) completions[i].call(DVD_RESULT_CANCELED, blocks[i]);
}

void erase_target(ReadWorker& w, const DVDCommandObject* block) {
    auto it = std::find(w.cancel_targets.begin(), w.cancel_targets.end(), block);
    if (it != w.cancel_targets.end()) w.cancel_targets.erase(it);
}

// The thread performing the block right now, or an empty id. Holds the mutex.
std::thread::id performer(const ReadWorker& w, const DVDCommandObject* block) {
    if (w.current == block && block) return w.current_thread;
    for (const auto& r : w.inline_requests)
        if (r.block == block) return r.thread;
    return {};
}

bool caller_is_worker(const ReadWorker& w) {
    auto me = std::this_thread::get_id();
    // After a stop from its own callback, the detached thread no longer matches `worker_id`;
    // `current_thread` still identifies it until that request ends.
    return me == w.worker_id || (w.current && me == w.current_thread);
}

// Takes every queued request out of the queue and marks it cancelled. Holds the mutex; the
// backings the requests held are let go by the caller after unlocking.
void drain_queue(ReadWorker& w, std::vector<DVDCommandObject*>& blocks, std::vector<Completion>& callbacks,
                 std::vector<std::shared_ptr<CommandDataBase>>& keeps) {
    for (auto& r : w.queue) {
        w.busy.erase(r.block);
        mark_cancelled(r.block);
        blocks.push_back(r.block);
        callbacks.push_back(Completion::of(r.block));
        if (r.keep) keeps.push_back(std::move(r.keep));
    }
    w.queue.clear();
}

void cancel_one(ReadWorker& w, DVDCommandObject* block, bool mark_idle) {
    if (!block) return;
    std::unique_lock lock(w.mutex);
    auto it = std::find_if(w.queue.begin(), w.queue.end(), [&](const DiscRequest& r) { return r.block == block; });
    if (it != w.queue.end()) {
        // Moved out so that the last reference to a backing is dropped after the callback and
        // without the mutex held.
        std::shared_ptr<CommandDataBase> keep = std::move(it->keep);
        w.queue.erase(it);
        w.busy.erase(block);
        mark_cancelled(block);
        Completion completion = Completion::of(block);
        lock.unlock();
        completion.call(DVD_RESULT_CANCELED, block);
        keep.reset();
        w.request_done.notify_all();
        return;
    }
    auto by = performer(w, block);
    // A callback that cancels its own block must not wait here: the performer is cleared only
    // after that callback returns, so it would wait for itself.
    if (by != std::thread::id{} && by != std::this_thread::get_id() && !caller_is_worker(w)) {
        if (std::find(w.cancel_targets.begin(), w.cancel_targets.end(), block) == w.cancel_targets.end())
            w.cancel_targets.push_back(block);
        // The performer remains set through the callback, so on return the callback has finished
        // too, not just the transfer.
        w.request_done.wait(lock, [&] { return performer(w, block) == std::thread::id{}; });
        return;
    }
    if (mark_idle) store_state(block, DVD_STATE_CANCELED);
    lock.unlock();
    w.request_done.notify_all();
}

} // namespace

void file_callback_trampoline(int32_t result, DVDCommandObject* block) {
    // The cast relies on a file record beginning with its command block.
    auto* file = reinterpret_cast<DVDFileObject*>(block);
    if (file->file_callback) file->file_callback(result, file);
}

Completion Completion::of(DVDCommandObject* block) {
    Completion c{block->callback, nullptr};
    // Taking the record's own callback now lets call() work without reading the block again.
    if (c.callback == &file_callback_trampoline)
        c.file_callback = reinterpret_cast<DVDFileObject*>(block)->file_callback;
    return c;
}

void Completion::call(int32_t result, DVDCommandObject* block) const {
    if (callback == &file_callback_trampoline) {
        if (file_callback) file_callback(result, reinterpret_cast<DVDFileObject*>(block));
    } else if (callback) {
        callback(result, block);
    }
}

void complete_block(DVDCommandObject* block, int32_t result, uint32_t transferred) {
    store_transferred(block, transferred);
    store_state(block, state_for_result(result));
    Completion::of(block).call(result, block);
}

int32_t read_at(CommandDataBase* backing, void* buffer, int32_t length, int32_t offset, uint32_t* transferred) {
    if (transferred) *transferred = 0;
    // execute() passes the block's unsigned fields as signed values, so a length or offset of
    // 0x80000000 or more arrives negative and fails here.
    if (!backing || !buffer || length < 0 || offset < 0) return DVD_RESULT_FATAL;
    if (length == 0) return 0;
    // Held across the seek and all reads, since requests on the same backing share one position.
    std::lock_guard position(backing->position_mutex());
    if (backing->seek(offset, 0) < 0) return DVD_RESULT_FATAL;
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t wanted = uint64_t(length);
    uint64_t done = 0;
    // Gathers short reads: for 100 bytes wanted, 60 then 40 return 100, and 60 then 0 return 60.
    // An error after the first 60 returns a fatal result with `transferred` still 0, although the
    // buffer has been partly written.
    while (done < wanted) {
        int64_t n = backing->read(out + done, wanted - done);
        // A backing that claims more than it was asked for is broken: treat it as an error.
        if (n < 0 || uint64_t(n) > wanted - done) return DVD_RESULT_FATAL;
        if (n == 0) break;
        done += uint64_t(n);
    }
    if (transferred) *transferred = uint32_t(done);
    return int32_t(done);
}

ReadWorker::~ReadWorker() {
    stop_worker(*this);
    std::unique_lock lock(mutex);
    // A thread detached by stop_worker was never joined and may still be using the members, so
    // destruction waits for it to leave its loop.
    thread_exit.wait(lock, [&] { return live_threads == 0; });
}

void ReadWorker::start() {
    std::lock_guard lock(mutex);
    if (running) return;
    stop = false;
    // A detached thread may still be finishing when `stop` is cleared. The new generation no
    // longer matches its own, so it ends instead of serving the queue beside the new thread.
    uint64_t gen = ++generation;
    // The new thread first needs the mutex held here, so it cannot enter its loop before
    // `worker_id` and `live_threads` are set. If creation throws, `running` is still false.
    thread = nimbrel::crash::start_thread([this, gen] { read_worker_main(*this, gen); });
    worker_id = thread.get_id();
    running = true;
    ++live_threads;
}

bool ReadWorker::is_running() {
    std::lock_guard lock(mutex);
    return running;
}

bool ReadWorker::is_busy(const DVDCommandObject* block) {
    std::lock_guard lock(mutex);
    return busy.contains(block);
}

bool ReadWorker::claim(DVDCommandObject* block) {
    std::lock_guard lock(mutex);
    return busy.insert(block).second;
}

void ReadWorker::release(DVDCommandObject* block) {
    std::lock_guard lock(mutex);
    busy.erase(block);
}

Submission ReadWorker::submit(DVDCommandObject* block, CommandDataBase* backing, const RequestFields& fields,
                              bool synchronous, std::shared_ptr<CommandDataBase> keep) {
    std::unique_lock lock(mutex);
    if (busy.contains(block)) return Submission::refused_busy;
    bool queue_it = running && !stop;
    // The worker would be waiting for a request that only it could serve. While it is stopping or
    // not running, the request is performed inline instead.
    if (queue_it && synchronous && std::this_thread::get_id() == worker_id) return Submission::refused_on_worker;
    // A small read the caller waits for, with nothing queued or in progress ahead of it, is
    // answered on the caller's thread: no hand-over to the worker and back.
    if (queue_it && synchronous && fields.command == DVD_COMMAND_READ && fields.length <= kInlineReadLimit &&
        queue.empty() && current == nullptr)
        queue_it = false;
    fill_block(block, fields);
    busy.insert(block);
    if (queue_it) {
        store_state(block, DVD_STATE_WAITING);
        queue.push_back({block, backing, std::move(keep)});
        lock.unlock();
        work_available.notify_one();
        return Submission::queued;
    }
    store_state(block, DVD_STATE_BUSY);
    auto me = std::this_thread::get_id();
    // Lets a cancelling thread find out who performs the block, as `current` covers only the
    // worker's request.
    inline_requests.push_back({block, me});
    lock.unlock();

    execute({block, backing, nullptr});
    // Released after the callback and outside the mutex, but before waiters hear that the request
    // has ended.
    keep.reset();

    lock.lock();
    // A callback may submit its own block again, which can list the same block and thread twice.
    // Searching from the back removes the newest entry, the one that belongs to this call; a
    // reverse iterator's base lies one element further on, hence the std::next.
    for (auto it = inline_requests.rbegin(); it != inline_requests.rend(); ++it) {
        if (it->block == block && it->thread == me) {
            inline_requests.erase(std::next(it).base());
            break;
        }
    }
    // A cancel that arrived during the callback came too late for this request; its mark must not
    // cancel the block's next one.
    erase_target(*this, block);
    lock.unlock();
    request_done.notify_all();
    return Submission::performed;
}

void ReadWorker::execute(const DiscRequest& request) {
    DVDCommandObject* block = request.block;
    int32_t result;
    uint32_t count = 0;
    if (block->command == DVD_COMMAND_SEEK) {
        result = DVD_RESULT_FATAL;
        if (request.backing) {
            std::lock_guard position(request.backing->position_mutex());
            // Success is reported as 0, not as the new position.
            result = request.backing->seek(int64_t(block->offset), 0) < 0 ? DVD_RESULT_FATAL : 0;
        }
    } else {
        result = read_at(request.backing, block->buffer, int32_t(block->length), int32_t(block->offset), &count);
    }
    Completion completion;
    {
        std::lock_guard lock(mutex);
        auto it = std::find(cancel_targets.begin(), cancel_targets.end(), block);
        // A cancel wins even over a transfer that succeeded: the byte count becomes 0 although the
        // buffer may hold data.
        if (it != cancel_targets.end()) {
            cancel_targets.erase(it);
            result = DVD_RESULT_CANCELED;
            count = 0;
        }
        // Final fields are written before the block counts as idle again, so a block
        // resubmitted from elsewhere is never overwritten by this completion.
        store_transferred(block, count);
        store_state(block, state_for_result(result));
        busy.erase(block);
        completion = Completion::of(block);
    }
    // The block is already free and the mutex released, so the callback can submit the same block
    // again.
    completion.call(result, block);
}

void read_worker_main(ReadWorker& w, uint64_t generation) {
    auto me = std::this_thread::get_id();
    std::unique_lock lock(w.mutex);
    while (!w.stop && w.generation == generation) {
        if (w.queue.empty()) {
            // Waking proves nothing by itself, so the loop tests stop, generation and queue again.
            w.work_available.wait(lock);
            continue;
        }
        DiscRequest request = std::move(w.queue.front());
        w.queue.pop_front();
        // Set in the same locked section that takes the request off the queue, so a cancelling
        // thread finds the block in one place or the other.
        w.current = request.block;
        w.current_thread = me;
        store_state(request.block, DVD_STATE_BUSY);
        lock.unlock();

        w.execute(request);
        request.keep.reset();

        lock.lock();
        // After a detach and a restart, a newer worker may have put its own request here; an older
        // thread must leave that alone.
        if (w.current == request.block && w.current_thread == me) {
            w.current = nullptr;
            w.current_thread = {};
        }
        erase_target(w, request.block);
        w.request_done.notify_all();
    }
    --w.live_threads;
    w.thread_exit.notify_all();
}

void stop_worker(ReadWorker& w) {
    std::unique_lock lock(w.mutex);
    if (!w.running) return;
    if (w.stop) {
        // Another thread is stopping it: wait for that stop to finish.
        w.request_done.wait(lock, [&] { return !w.running; });
        return;
    }
    // Set before the queue is drained, so later submissions run inline instead of joining a queue
    // that nobody serves.
    w.stop = true;
    std::vector<DVDCommandObject*> blocks;
    std::vector<Completion> callbacks;
    std::vector<std::shared_ptr<CommandDataBase>> keeps;
    drain_queue(w, blocks, callbacks, keeps);
    // A thread cannot join itself. Clearing `running` at once also allows a new start before this
    // thread has ended.
    bool detached = std::this_thread::get_id() == w.worker_id;
    if (detached) {
        w.running = false;
        w.worker_id = {};
        w.thread.detach();
    } else if (w.current &&
               std::find(w.cancel_targets.begin(), w.cancel_targets.end(), w.current) == w.cancel_targets.end()) {
        // Makes the request in progress finish as cancelled; the join below waits for its callback
        // as well.
        w.cancel_targets.push_back(w.current);
    }
    lock.unlock();
    call_cancelled(blocks, callbacks);
    keeps.clear();
    w.request_done.notify_all();
    if (detached) return;
    // The worker may be asleep on an empty queue and would never notice `stop` without this.
    w.work_available.notify_all();
    w.thread.join();
    lock.lock();
    // Stays true until the join is over, so a second stopper keeps waiting and start() cannot
    // assign over a thread that is still joinable.
    w.running = false;
    w.worker_id = {};
    lock.unlock();
    w.request_done.notify_all();
}

void cancel_file_requests(ReadWorker& w, DVDCommandObject* block) { cancel_one(w, block, true); }

void withdraw_file_requests(ReadWorker& w, DVDCommandObject* block) { cancel_one(w, block, false); }

void cancel_all_requests(ReadWorker& w) {
    std::unique_lock lock(w.mutex);
    std::vector<DVDCommandObject*> blocks;
    std::vector<Completion> callbacks;
    std::vector<std::shared_ptr<CommandDataBase>> keeps;
    drain_queue(w, blocks, callbacks, keeps);
    std::vector<DVDCommandObject*> waits;
    // The worker only drains the queue and does not wait, since its own request cannot end before
    // this call returns.
    if (!caller_is_worker(w)) {
        auto me = std::this_thread::get_id();
        if (w.current && w.current_thread != me) waits.push_back(w.current);
        for (const auto& r : w.inline_requests)
            if (r.thread != me) waits.push_back(r.block);
        for (auto* b : waits)
            if (std::find(w.cancel_targets.begin(), w.cancel_targets.end(), b) == w.cancel_targets.end())
                w.cancel_targets.push_back(b);
    }
    lock.unlock();
    call_cancelled(blocks, callbacks);
    keeps.clear();
    w.request_done.notify_all();
    if (waits.empty()) return;
    lock.lock();
    w.request_done.wait(lock, [&] {
        return std::none_of(waits.begin(), waits.end(),
                            [&](DVDCommandObject* b) { return performer(w, b) != std::thread::id{}; });
    });
}

void wait_for_block(ReadWorker& w, DVDCommandObject* block) {
    std::unique_lock lock(w.mutex);
    // Testing `current` as well matters because execute() takes the block out of `busy` before the
    // callback; the wait therefore lasts until the callback has returned. A stopped worker ends
    // the wait too.
    w.request_done.wait(lock, [&] { return !w.running || !(w.busy.contains(block) || w.current == block); });
}

} // namespace vantor::dvd
