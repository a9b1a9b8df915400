/*
 * Decides which repeated warnings and errors are written and which are only counted. admit looks a
 * record up by level, category and text; within kInterval of the last written copy it counts, and
 * the first copy after that carries the count out as a note. drain reports the counts that no
 * later copy has carried.
 */
#include "framework/log/repeats.h"

#include <fmt/format.h>

#include <vector>

namespace nimbrel::log {

namespace {

void make_record_key(std::string& key, Level level, std::string_view category, std::string_view text) {
    key.clear();
    key += static_cast<char>('0' + static_cast<int>(level));
    key += category;
    key += '\0';
    key += text;
}

} // namespace

std::string repeat_note(std::uint64_t held, RepeatFilter::Clock::duration span) {
    const double seconds = std::chrono::duration<double>(span).count();
    return fmt::format(" [repeated {} more time{} in {:.1f} s]", held, held == 1 ? "" : "s", seconds);
}

void RepeatFilter::forget_stale(Clock::time_point now) {
    // Entries with held copies stay, however old, because their count has not been reported yet.
    std::erase_if(records_,
                  [&](const auto& entry) { return entry.second.held == 0 && now - entry.second.written >= kInterval; });
}

bool RepeatFilter::admit(Level level, std::string_view category, std::string_view text, Clock::time_point now,
                         std::string& note) {
    if (level != Level::warning && level != Level::error) return true;
    make_record_key(key_, level, category, text);
    auto it = records_.find(key_);
    if (it == records_.end()) {
        if (records_.size() >= kTracked) forget_stale(now);
        if (records_.size() < kTracked) records_.emplace(key_, Record{level, category.size(), now});
        return true;
    }
    Record& r = it->second;
    if (now - r.written < kInterval) {
        // The span starts at the first held copy. Written at 0 s, held at 0.2 s and 0.7 s,
        // admitted at 1.1 s: the note says 2 more times in 0.9 s.
        if (r.held++ == 0) r.first_held = now;
        return false;
    }
    if (r.held > 0) note = repeat_note(r.held, now - r.first_held);
    r.held = 0;
    r.written = now;
    return true;
}

void RepeatFilter::drain(const std::function<void(Level, std::string_view, std::string_view)>& write) {
    const Clock::time_point now = Clock::now();
    // These point into records_, so `write` must not clear or erase the map while the loop below
    // runs.
    std::vector<std::pair<const std::string*, const Record*>> pending;
    for (const auto& [key, record] : records_)
        if (record.held > 0) pending.emplace_back(&key, &record);
    for (const auto& [key, record] : pending) {
        // Undoes make_record_key: drops the level character, then splits by the stored category
        // length and skips the NUL.
        const std::string_view rest = std::string_view(*key).substr(1);
        const std::string_view category = rest.substr(0, record->category_size);
        const std::string text =
            std::string(rest.substr(record->category_size + 1)) + repeat_note(record->held, now - record->first_held);
        write(record->level, category, text);
    }
    records_.clear();
}

} // namespace nimbrel::log
