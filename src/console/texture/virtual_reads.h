// Guarded reads of virtual replacements: a registration's read callback runs at most once at a
// time, and a withdrawn registration's callback is never called again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantor::texture {

struct VirtualReadCallback {
    // Fills `out` with the whole file named `name`; true on success.
    bool (*function)(void* user, const char* name, std::vector<uint8_t>& out) = nullptr;
    void* user = nullptr;
};

struct VirtualReadState {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    bool busy = false;
};

using VirtualReadStates = std::vector<std::shared_ptr<VirtualReadState>>;

bool read_virtual(const std::shared_ptr<VirtualReadState>& state, const VirtualReadCallback& callback,
                  const std::string& name, std::vector<uint8_t>& out);
// Closes the state for good and keeps a reference in `kept` for the later wait.
void close_virtual_state(const std::shared_ptr<VirtualReadState>& state, VirtualReadStates& kept);
// Returns when no call of a callback is in progress on any of the states.
void wait_virtual_reads(const VirtualReadStates& states);

} // namespace vantor::texture
