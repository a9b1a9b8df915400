// A listener that records what the logger hands it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "framework/log/log.h"

namespace orv::test {

// Each method takes the mutex, so one thread may log while another reads. Readers get copies,
// which stay valid while more records arrive.
class RecordingListener : public nimbrel::log::Listener {
public:
    void write(const nimbrel::log::Message& m) override {
        std::lock_guard lock(mutex_);
        // Category and text are copied into the record's own strings, so it does not depend on the
        // message after this call.
        records_.push_back({m.level, std::string(m.category), std::string(m.text)});
    }
    void flush() override {
        std::lock_guard lock(mutex_);
        ++flushes_;
    }
    std::vector<nimbrel::log::OwnedMessage> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<std::string> texts() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& r : records_) out.push_back(r.text);
        return out;
    }
    int flushes() {
        std::lock_guard lock(mutex_);
        return flushes_;
    }

private:
    std::mutex mutex_;
    std::vector<nimbrel::log::OwnedMessage> records_;
    int flushes_ = 0;
};

} // namespace orv::test
