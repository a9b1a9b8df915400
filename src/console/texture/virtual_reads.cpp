/*
 * Runs read callbacks under a shared state whose busy flag admits one caller and whose closed flag
 * ends all later calls. To withdraw a registration, close its state first and then wait, so that a
 * read in progress can finish before its user data goes away.
 */
#include "console/texture/virtual_reads.h"

#include "console/log/log.h"

namespace vantor::texture {

bool read_virtual(const std::shared_ptr<VirtualReadState>& state, const VirtualReadCallback& callback,
                  const std::string& name, std::vector<uint8_t>& out) {
    if (!state || callback.function == nullptr) return false;
    {
        std::unique_lock lock(state->mutex);
        // Closing also ends the wait, so queued readers give up instead of taking their turn.
        state->changed.wait(lock, [&] { return state->closed || !state->busy; });
        if (state->closed) return false;
        state->busy = true;
    }
    bool ok = false;
    try {
        // The mutex is not held here, so the state can be closed during a slow read.
        ok = callback.function(callback.user, name.c_str(), out);
    } catch (...) {
        log_at(modules::texture, VANTOR_LOG_WARNING, "texture_replacement: virtual read callback threw for {}", name);
        ok = false;
    }
    bool closed = false;
    {
        std::lock_guard lock(state->mutex);
        closed = state->closed;
        state->busy = false;
    }
    // Readers and wait_virtual_reads share this condition, so waking just one could miss the right
    // waiter.
    state->changed.notify_all();
    // Data read while the state was being closed is discarded.
    return ok && !closed;
}

void close_virtual_state(const std::shared_ptr<VirtualReadState>& state, VirtualReadStates& kept) {
    if (!state) return;
    {
        std::lock_guard lock(state->mutex);
        state->closed = true;
    }
    state->changed.notify_all();
    kept.push_back(state);
}

void wait_virtual_reads(const VirtualReadStates& states) {
    for (const auto& state : states) {
        if (!state) continue;
        std::unique_lock lock(state->mutex);
        state->changed.wait(lock, [&] { return !state->busy; });
    }
}

} // namespace vantor::texture
