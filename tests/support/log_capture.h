// Collects the framework's log records while it lives.
#pragma once

#include "framework/logseam/log_seam.h"

#include <mutex>
#include <string>
#include <vector>

namespace orv::test {

class LogCapture {
public:
    struct Record {
        nimbrel::logseam::Level level;
        std::string category;
        std::string text;
    };

    LogCapture() {
        previous_ = nimbrel::logseam::set_hook([this](auto level, auto category, auto text) {
            std::lock_guard lock(mutex_);
            records_.push_back({level, std::string(category), std::string(text)});
        });
    }
    ~LogCapture() { nimbrel::logseam::set_hook(std::move(previous_)); }

    std::vector<Record> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& r : records()) out.push_back(r.text);
        return out;
    }
    bool contains(const std::string& needle) const {
        for (const auto& r : records())
            if (r.text.find(needle) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
    nimbrel::logseam::Hook previous_;
};

}  // namespace orv::test
