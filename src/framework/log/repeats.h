// Holds back warnings and errors that repeat (those logged through `log_limited`): the same
// record (level, category and text) is written at most once a second, and the copy that is
// written next says how many were held back. Not thread-safe: the logger calls it under its mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/log/level.h"

namespace nimbrel::log {

class RepeatFilter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kInterval = std::chrono::seconds(1);
    // Records followed at once; beyond it a new record passes untracked.
    static constexpr std::size_t kTracked = 64;

    // Whether the record is written now; when it is and copies were held back since it was last
    // written, `note` receives the text to append to it.
    bool admit(Level level, std::string_view category, std::string_view text, Clock::time_point now, std::string& note);
    // Hands every record with copies held back to `write` (level, category, text with its note),
    // then forgets everything.
    void drain(const std::function<void(Level, std::string_view, std::string_view)>& write);
    void clear() { records_.clear(); }

private:
    struct Record {
        Level level;
        std::size_t category_size;
        Clock::time_point written;
        std::uint64_t held = 0;
        Clock::time_point first_held;
    };
    void forget_stale(Clock::time_point now);

    // Keyed by the level, the category, a NUL byte and the text.
    std::unordered_map<std::string, Record> records_;
    std::string key_; // the key being looked up, its room kept for the next
};

// " [repeated N more time(s) in S s]": the note of `held` copies over `span`.
std::string repeat_note(std::uint64_t held, RepeatFilter::Clock::duration span);

} // namespace nimbrel::log
