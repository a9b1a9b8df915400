/*
 * Owns the process-wide WorkerPool and the hooks that shutdown runs before stopping it.
 * Submissions create the pool on demand and hold the holder's mutex while queueing, so the pool
 * cannot be taken away midway. shutdown runs the hooks while the pool can still accept work, then
 * moves the pool out, stops it and lets later submissions start a new one.
 */
#include "framework/task/task_pool.h"

#include "framework/log/log.h"

#include <exception>

namespace nimbrel::task {

namespace {

using nimbrel::log::Level;

struct PoolHolder {
    std::mutex mutex;
    std::unique_ptr<WorkerPool> pool;
    bool shutting_down = false;
};

struct HookRegistry {
    std::mutex mutex;
    std::vector<std::function<void()>> hooks;
};

// Created on first use; the pool outlives the hook registry at exit, so the pool is
// stopped (and its tasks cancelled) after the hooks are discarded.
PoolHolder& holder() {
    static PoolHolder h;
    return h;
}

HookRegistry& registry() {
    holder(); // constructed first, so destroyed after the registry at exit
    static HookRegistry r;
    return r;
}

std::mutex& shutdown_mutex() {
    static std::mutex m;
    return m;
}

void log_failure(const char* where, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        nimbrel::log::log(kTaskLogCategory, Level::error, "{}: {}", where, e.what());
    } catch (...) {
        nimbrel::log::log(kTaskLogCategory, Level::error, "{}: unknown exception", where);
    }
}

} // namespace

bool submit_task(Work work, std::shared_ptr<detail::TaskSignals> signals) {
    auto& h = holder();
    std::unique_lock lock(h.mutex);
    if (h.shutting_down) return false;
    try {
        if (!h.pool) h.pool = std::make_unique<WorkerPool>();
        return h.pool->enqueue(QueuedTask{std::move(work), std::move(signals)});
    } catch (...) {
        log_failure("submit_task", std::current_exception());
        return false;
    }
}

void add_shutdown_hook(std::function<void()> hook) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.hooks.push_back(std::move(hook));
}

void run_shutdown_hooks() {
    auto& r = registry();
    std::vector<std::function<void()>> hooks;
    try {
        std::lock_guard lock(r.mutex);
        // Run from a copy, with the mutex free, so a hook may add another; that one waits for the
        // next run.
        hooks = r.hooks;
    } catch (...) {
        log_failure("run_shutdown_hooks", std::current_exception());
        return;
    }
    for (auto& hook : hooks) {
        try {
            if (!hook) throw std::bad_function_call();
            hook();
        } catch (...) {
            log_failure("run_shutdown_hooks", std::current_exception());
        }
    }
}

void shutdown_pool() {
    auto& h = holder();
    std::unique_ptr<WorkerPool> pool;
    {
        std::lock_guard lock(h.mutex);
        if (h.shutting_down) return;
        h.shutting_down = true;
        pool = std::move(h.pool);
    }
    // Stopped without the holder's mutex: stop waits for the workers, and a task of theirs calling
    // submit_task meanwhile needs that mutex to be told false.
    if (pool) pool->stop();
    {
        std::lock_guard lock(h.mutex);
        h.shutting_down = false;
    }
    // The destructor calls stop again, which returns at once.
    pool.reset();
}

void shutdown() {
    // One shutdown at a time. The mutex stays held while the hooks run, so a hook must not call
    // shutdown.
    std::lock_guard lock(shutdown_mutex());
    run_shutdown_hooks();
    shutdown_pool();
}

std::size_t live_workers() {
    auto& h = holder();
    std::lock_guard lock(h.mutex);
    return h.pool ? h.pool->live_workers() : 0;
}

} // namespace nimbrel::task
