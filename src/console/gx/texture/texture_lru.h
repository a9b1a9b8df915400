// A least-recently-used cache of GPU textures with a byte budget, pinned ("active") entries
// that are never evicted, an optional age limit tested every few ticks and an eviction callback.
// Not thread-safe.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <iterator>
#include <list>

namespace vantor::gx {

// The list runs from most to least recently used and the map holds an iterator to each node. List
// nodes don't move when others are added, removed or spliced, so an Entry pointer stays valid
// until that entry is evicted.
template <typename Key, typename Value, typename Hash = absl::Hash<Key>>
class TextureLru {
public:
    struct Entry {
        Key key;
        Value value;
        uint64_t bytes = 0;
        uint64_t last_use = 0;
        bool active = false;
    };
    using EvictionCallback = void (*)(const Value&);

    // A period of 0 becomes 1, since expire() takes the tick modulo the period.
    TextureLru(uint64_t budget, uint64_t max_age, bool age_eviction, uint64_t period, EvictionCallback on_evict)
        : budget_(budget), max_age_(max_age), age_eviction_(age_eviction), period_(period ? period : 1),
          on_evict_(on_evict) {}

    // An existing entry with the same key is evicted first, callback included, even if active.
    // Nothing is trimmed here, so the inactive total may exceed the budget until the next trim().
    Entry* insert(const Key& key, Value value, uint64_t bytes, bool active) {
        if (auto it = map_.find(key); it != map_.end()) evict_at(it->second);
        entries_.push_front(Entry{key, std::move(value), bytes, tick_, active});
        map_[key] = entries_.begin();
        total_ += bytes;
        if (active) {
            active_bytes_ += bytes;
            ++active_count_;
        }
        return &entries_.front();
    }

    // Counts as a use: the entry gets the current tick and moves to the front. Both must happen
    // together, because expire() relies on the list being ordered by last use.
    Entry* lookup(const Key& key) {
        auto it = map_.find(key);
        if (it == map_.end()) return nullptr;
        it->second->last_use = tick_;
        entries_.splice(entries_.begin(), entries_, it->second);
        return &*it->second;
    }

    // Looks without touching the order or the last use, so it does not keep an entry alive.
    Entry* find(const Key& key) {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &*it->second;
    }

    void activate(Entry* entry) {
        if (entry->active) return;
        entry->active = true;
        active_bytes_ += entry->bytes;
        ++active_count_;
    }

    void deactivate(const Key& key) {
        auto it = map_.find(key);
        if (it != map_.end() && it->second->active) {
            auto entry = it->second;
            entry->active = false;
            active_bytes_ -= entry->bytes;
            --active_count_;
            // An entry larger than the whole budget goes at once; otherwise trim() could throw out
            // older, smaller entries before reaching it.
            if (entry->bytes > budget_) evict_at(entry);
        }
        trim();
    }

    // Only inactive bytes count against the budget. With a budget of 100 and inactive sizes 60,
    // 50, 40 from front to back, the total of 150 drops to 110 and then 60, leaving the first
    // entry.
    void trim() {
        auto it = entries_.end();
        while (it != entries_.begin()) {
            if (total_ - active_bytes_ <= budget_) return;
            --it;
            if (it->active) continue;
            // The result is the position just behind the evicted entry, so the next decrement
            // lands on its more recently used neighbour.
            it = evict_at(it);
        }
    }

    // The tick advances only when age eviction is on. With a period of 4 and a maximum age of 10,
    // an entry last used at tick 3 survives the test at 12 (age 9) and goes at 16 (age 13).
    void expire() {
        if (!age_eviction_) return;
        ++tick_;
        if (tick_ % period_ != 0) return;
        auto it = entries_.end();
        while (it != entries_.begin()) {
            --it;
            // Entries nearer the front are at least as recent, so the first young one ends the
            // scan.
            if (tick_ - it->last_use <= max_age_) return;
            if (!it->active) it = evict_at(it);
        }
    }

    void evict(Entry* entry) {
        auto it = map_.find(entry->key);
        if (it != map_.end()) evict_at(it->second);
    }

    // Evicts every entry whose key matches, active or not.
    template <typename Pred>
    void evict_if(Pred pred) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (pred(it->key)) {
                auto next = std::next(it);
                evict_at(it);
                it = next;
            } else {
                ++it;
            }
        }
    }

    void clear() {
        while (!entries_.empty()) evict_at(entries_.begin());
        tick_ = 0;
    }

    void set_budget(uint64_t bytes) {
        budget_ = bytes;
        trim();
    }

    uint64_t inactive_bytes() const { return total_ - active_bytes_; }
    uint64_t inactive_count() const { return entries_.size() - active_count_; }
    uint64_t active_bytes() const { return active_bytes_; }
    uint64_t size() const { return entries_.size(); }
    uint64_t tick() const { return tick_; }
    uint64_t budget() const { return budget_; }

private:
    using Iterator = typename std::list<Entry>::iterator;

    // Returns the entry after the evicted one (towards the least recently used end).
    Iterator evict_at(Iterator it) {
        // The callback runs while the value still exists and the entry is still counted.
        if (on_evict_) on_evict_(it->value);
        total_ -= it->bytes;
        if (it->active) {
            active_bytes_ -= it->bytes;
            --active_count_;
        }
        // The map goes first because the key it is given lives in the list node erased next.
        map_.erase(it->key);
        return entries_.erase(it);
    }

    uint64_t budget_;
    uint64_t max_age_;
    bool age_eviction_;
    uint64_t period_;
    EvictionCallback on_evict_;
    std::list<Entry> entries_;
    absl::flat_hash_map<Key, Iterator, Hash> map_;
    uint64_t tick_ = 0;
    uint64_t total_ = 0, active_bytes_ = 0, active_count_ = 0;
};

} // namespace vantor::gx
