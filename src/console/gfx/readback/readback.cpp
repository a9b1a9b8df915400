/*
 * Keeps the newest finished capture of each handle. make_job builds a job with an empty packet,
 * the GPU side fills it, and publish stores it in the handle's slot unless a newer one is there.
 * Callers then read it through latest_packet and find_entry. One mutex guards the slots and the
 * free list, while availability and the recycler are atomics read without it.
 */
#include "console/gfx/readback/readback.h"

#include "console/log/log.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace vantor::gfx::readback {
namespace {

// Slots are reused, and the generation tells a current handle from an old one to the same slot.
struct Slot {
    uint32_t generation = 1;
    bool live = false;
    uint64_t next_sequence = 1;
    std::shared_ptr<Packet> latest;
};

std::mutex g_mutex;
std::vector<Slot> g_slots;
std::vector<uint32_t> g_free;
std::atomic<bool> g_async{false};
std::atomic<StagingRecycler> g_recycler{nullptr};

// The live slot of a handle, or null (lock held).
Slot* find_slot(Handle handle) {
    // The low half is the index plus one and the high half the generation: 0x0000000200000003
    // means index 2, generation 2. No valid handle is therefore 0.
    uint32_t low = static_cast<uint32_t>(handle);
    if (handle == 0 || low == 0) return nullptr;
    uint32_t index = low - 1;
    if (index >= g_slots.size()) return nullptr;
    Slot& slot = g_slots[index];
    if (!slot.live || slot.generation != static_cast<uint32_t>(handle >> 32)) return nullptr;
    return &slot;
}

} // namespace

// Staging is still set only if mapping never took it, for instance when the job was dropped before
// submission.
Job::~Job() {
    if (staging) {
        if (StagingRecycler recycle = g_recycler.load()) recycle(std::move(staging), staging_size);
    }
}

void set_staging_recycler(StagingRecycler recycler) { g_recycler.store(recycler); }

void reset_handles() {
    // Declared outside the locked block so that the packets are freed after the mutex is released.
    std::vector<Slot> old;
    {
        std::lock_guard lock(g_mutex);
        old.swap(g_slots);
        g_free.clear();
    }
}

Handle create_handle() {
    std::lock_guard lock(g_mutex);
    uint32_t index;
    if (!g_free.empty()) {
        index = g_free.back();
        g_free.pop_back();
    } else {
        index = static_cast<uint32_t>(g_slots.size());
        g_slots.push_back({});
    }
    Slot& slot = g_slots[index];
    slot.live = true;
    slot.next_sequence = 1;
    slot.latest.reset();
    return (uint64_t{slot.generation} << 32) | (uint64_t{index} + 1);
}

void release_handle(Handle handle) {
    // Declared before the lock, so it is destroyed after unlocking.
    std::shared_ptr<Packet> dropped;
    std::lock_guard lock(g_mutex);
    Slot* slot = find_slot(handle);
    if (!slot) return;
    dropped = std::move(slot->latest);
    slot->live = false;
    // Makes remaining copies of the handle invalid; the wrap skips 0.
    slot->generation = slot->generation == 0xFFFFFFFFu ? 1 : slot->generation + 1;
    g_free.push_back(static_cast<uint32_t>(handle) - 1);
}

bool handle_valid(Handle handle) {
    std::lock_guard lock(g_mutex);
    return find_slot(handle) != nullptr;
}

// Returns 0 for an invalid handle, which no real sequence uses since they start at 1.
uint64_t next_sequence(Handle handle) {
    std::lock_guard lock(g_mutex);
    Slot* slot = find_slot(handle);
    return slot ? slot->next_sequence++ : 0;
}

std::shared_ptr<Packet> latest_packet(Handle handle) {
    std::lock_guard lock(g_mutex);
    Slot* slot = find_slot(handle);
    return slot ? slot->latest : nullptr;
}

std::shared_ptr<Job> make_job(Handle handle, uint64_t sequence, JobKind kind, std::vector<Entry> entries,
                              uint32_t size) {
    // find_entry searches by bisection and depends on this order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    auto packet = std::make_shared<Packet>();
    packet->handle = handle;
    packet->sequence = sequence;
    packet->created =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    packet->entries = std::move(entries);
    // Sized in advance because deliver_bytes checks the length and unpack_rows writes straight
    // into it.
    packet->data.assign(size, 0);
    auto job = std::make_shared<Job>();
    job->packet = std::move(packet);
    job->kind = kind;
    job->size = size;
    return job;
}

// Maps can finish out of order, so a late sequence 4 does not replace 5. Results for a released
// handle are dropped.
void publish(std::shared_ptr<Packet> packet) {
    if (!packet) return;
    // Declared ahead of the lock so that the replaced packet is freed outside it.
    std::shared_ptr<Packet> previous;
    std::lock_guard lock(g_mutex);
    Slot* slot = find_slot(packet->handle);
    if (!slot) return;
    if (!slot->latest || slot->latest->sequence < packet->sequence) {
        previous = std::move(slot->latest);
        slot->latest = std::move(packet);
    }
}

void deliver_bytes(Job& job, std::span<const uint8_t> bytes) {
    if (!job.packet || bytes.size() != job.packet->data.size()) {
        log_failure("mapped size does not match the output");
        return;
    }
    if (!bytes.empty()) std::memcpy(job.packet->data.data(), bytes.data(), bytes.size());
    publish(job.packet);
}

std::optional<Entry> find_entry(const Packet& packet, uint64_t key) {
    auto it = std::lower_bound(packet.entries.begin(), packet.entries.end(), key,
                               [](const Entry& e, uint64_t k) { return e.key < k; });
    // lower_bound stops at the first key not below the wanted one, so equality must still be
    // tested.
    if (it == packet.entries.end() || it->key != key) return std::nullopt;
    return *it;
}

void log_failure(std::string_view reason) {
    log_at(modules::gfx_readback, VANTOR_LOG_WARNING, "capture failed: {}", reason);
}

bool async_available() { return g_async.load(); }
void set_async_available(bool available) { g_async.store(available); }

} // namespace vantor::gfx::readback
