// The process-wide task pool and its shutdown hooks.
#pragma once

#include "framework/task/worker_pool.h"

namespace nimbrel::task {

// Queues work on the process-wide pool, creating the pool on first use. False: refused
// (the pool is shutting down, or no worker could be started); both arguments are released.
bool submit_task(Work work, std::shared_ptr<detail::TaskSignals> signals);

void add_shutdown_hook(std::function<void()> hook);
// Runs every registered hook once, in registration order; hooks stay registered.
void run_shutdown_hooks();
// Runs the hooks, then stops and discards the pool; a later submission makes a new one.
void shutdown();
void shutdown_pool();

// Workers of the current pool that have started and not ended (0 without a pool).
std::size_t live_workers();

} // namespace nimbrel::task
