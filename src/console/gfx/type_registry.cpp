/*
 * Keeps the callbacks of custom draws and encoder tasks in two slot tables and hands out 64-bit
 * ids for them. Registering fills a freed or new slot, finding copies the callbacks out, and
 * unregistering empties the slot and raises its generation, so an id kept past that point no
 * longer matches. One mutex guards both tables and is held only while a table is read or changed;
 * the callbacks are not called from here.
 */
#include "console/gfx/type_registry.h"

#include "console/log/log.h"

#include <mutex>
#include <string>
#include <vector>

namespace vantor::gfx {

namespace {

template <typename Desc>
struct Entry {
    std::string name;
    Desc desc{};
    uint32_t generation = 1;
};

template <typename Desc>
struct Table {
    std::vector<Entry<Desc>> entries;
    std::vector<uint32_t> free_list;

    uint64_t add(const Desc& desc) {
        uint32_t index;
        if (free_list.empty()) {
            index = static_cast<uint32_t>(entries.size());
            entries.emplace_back();
        } else {
            index = free_list.back();
            free_list.pop_back();
        }
        Entry<Desc>& e = entries[index];
        e.name = desc.name ? desc.name : "";
        e.desc = desc;
        // The entry owns a copy of the name; the caller's string may not outlive this call, so its
        // pointer is not kept.
        e.desc.name = nullptr;
        // Generations start at 1, so slot 0 gives a nonzero id too: the first id of slot 2 is
        // 0x00000001'00000002.
        return (uint64_t(e.generation) << 32) | index;
    }

    template <typename Live>
    Entry<Desc>* find(uint64_t id, Live live) {
        if (id == 0) return nullptr;
        uint32_t index = static_cast<uint32_t>(id);
        uint32_t generation = static_cast<uint32_t>(id >> 32);
        if (index >= entries.size()) return nullptr;
        Entry<Desc>& e = entries[index];
        if (e.generation != generation || !live(e.desc)) return nullptr;
        return &e;
    }

    template <typename Live>
    void remove(uint64_t id, Live live) {
        Entry<Desc>* e = find(id, live);
        if (!e) return;
        e->name.clear();
        e->desc = Desc{};
        // Makes old ids of this slot stale: slot 2 is next handed out as 0x00000002'00000002.
        ++e->generation;
        // The cast keeps the low half of the id, which is the slot index.
        free_list.push_back(static_cast<uint32_t>(id));
    }

    void clear() {
        entries.clear();
        free_list.clear();
    }
};

struct Registry {
    std::mutex mutex;
    Table<DrawTypeDesc> draws;
    Table<EncoderTaskTypeDesc> tasks;
};

Registry& registry() {
    static Registry r;
    return r;
}

// A slot counts as live while its required callback is set: registration refuses null ones, and
// remove() resets the descriptor to null.
constexpr auto kDrawLive = [](const DrawTypeDesc& d) { return d.draw != nullptr; };
constexpr auto kTaskLive = [](const EncoderTaskTypeDesc& d) { return d.encode != nullptr; };

} // namespace

DrawTypeId register_draw_type(const DrawTypeDesc& desc) {
    if (!desc.draw) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "register_draw_type: draw callback is null");
        return 0;
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.draws.add(desc);
}

EncoderTaskTypeId register_encoder_task_type(const EncoderTaskTypeDesc& desc) {
    if (!desc.encode) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "register_encoder_task_type: callback is null");
        return 0;
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.tasks.add(desc);
}

FoundDrawType find_draw_type(DrawTypeId id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto* e = r.draws.find(id, kDrawLive);
    if (!e) return {};
    // Copied under the lock, since a later registration may move the entries to new memory.
    return {e->desc.draw, e->desc.user_data, true};
}

FoundEncoderTaskType find_encoder_task_type(EncoderTaskTypeId id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto* e = r.tasks.find(id, kTaskLive);
    if (!e) return {};
    // The completion callback may be null; registration checks only `encode`.
    return {e->desc.encode, e->desc.user_data, e->desc.completion, true};
}

void unregister_draw_type(DrawTypeId id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.draws.remove(id, kDrawLive);
}

void unregister_encoder_task_type(EncoderTaskTypeId id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.tasks.remove(id, kTaskLive);
}

void clear_type_registries() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.draws.clear();
    r.tasks.clear();
}

} // namespace vantor::gfx
