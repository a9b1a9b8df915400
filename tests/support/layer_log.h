// Collects the console layer's log lines (level, module, text) while it lives; thread-safe.
#pragma once

#include "console/config/layer_config.h"
#include "console/log/log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace orv::test {

struct LayerLine {
    int32_t level;
    std::string module;
    std::string text;
};

// One capture should live at a time: the sink is a plain function and finds its object through the
// single pointer in active(), so a second capture would take the lines over from the first.
class LayerLog {
public:
    explicit LayerLog(int32_t minimum = VANTOR_LOG_DEBUG) {
        // The pointer is set before the sink is installed, and the destructor undoes the two in
        // the opposite order, so an installed sink finds its object.
        active() = this;
        vantor::set_log_sink(&sink);
        vantor::set_minimum_log_level(minimum);
    }
    ~LayerLog() {
        vantor::set_log_sink(nullptr);
        active() = nullptr;
    }
    LayerLog(const LayerLog&) = delete;
    LayerLog& operator=(const LayerLog&) = delete;

    std::vector<LayerLine> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Lines whose text contains `needle`.
    int count(const std::string& needle) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        // Adds one for each matching line, however often the text occurs in it.
        for (const auto& l : lines_) n += l.text.find(needle) != std::string::npos;
        return n;
    }
    bool contains(const std::string& needle) const { return count(needle) > 0; }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    // A static inside an inline member is shared by all units that include this header.
    static LayerLog*& active() {
        static LayerLog* log = nullptr;
        return log;
    }
    static void sink(int32_t level, const char* module, const char* message, uint32_t length) {
        LayerLog* self = active();
        if (!self) return;
        // Built from pointer and length, so the message need not end in a zero byte.
        std::string text(message, length);
        if (std::getenv("ORV_SHOW_LOG")) std::fprintf(stderr, "[%d] [%s] %s\n", level, module, text.c_str());
        std::lock_guard lock(self->mutex_);
        self->lines_.push_back({level, module ? module : "", std::move(text)});
    }

    mutable std::mutex mutex_;
    std::vector<LayerLine> lines_;
};

} // namespace orv::test
