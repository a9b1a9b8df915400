// Collects the framework's log records while it lives. The logger is initialised once
// (console on, default levels) so that listeners receive records.
#pragma once

#include "framework/log/log.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orv::test {

class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<Sink>()) {
        static const bool initialised = [] {
            nimbrel::log::init(nimbrel::log::Config{});
            return true;
        }();
        (void)initialised;
        // Each capture counts from a clean slate: a repeat of an earlier test's warning is written.
        nimbrel::log::detail::forget_repeats();
        nimbrel::log::add_listener(sink_);
    }
    ~LogCapture() { nimbrel::log::remove_listener(sink_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<nimbrel::log::OwnedMessage> records() const {
        std::lock_guard lock(sink_->mutex);
        return sink_->records;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& r : records()) out.push_back(r.text);
        return out;
    }
    // How many records hold `needle` in their text.
    int count(const std::string& needle) const {
        int n = 0;
        for (const auto& r : records()) n += r.text.find(needle) != std::string::npos;
        return n;
    }
    bool contains(const std::string& needle) const { return count(needle) > 0; }

private:
    struct Sink : nimbrel::log::Listener {
        void write(const nimbrel::log::Message& m) override {
            std::lock_guard lock(mutex);
            records.push_back({m.level, std::string(m.category), std::string(m.text)});
        }
        void flush() override {}
        std::mutex mutex;
        std::vector<nimbrel::log::OwnedMessage> records;
    };
    std::shared_ptr<Sink> sink_;
};

// Lets the records of `level` and above through while it lives (the default level is info);
// made after the first LogCapture, which initialises the logger.
class ScopedLogLevel {
public:
    explicit ScopedLogLevel(nimbrel::log::Level level) : previous_(nimbrel::log::default_level()) {
        nimbrel::log::set_default_level(level);
    }
    ~ScopedLogLevel() { nimbrel::log::set_default_level(previous_); }
    ScopedLogLevel(const ScopedLogLevel&) = delete;
    ScopedLogLevel& operator=(const ScopedLogLevel&) = delete;

private:
    nimbrel::log::Level previous_;
};

} // namespace orv::test
