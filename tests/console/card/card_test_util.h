// Helpers of the card tests: layer log capture, a fixed card clock and small file helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/card/card_format.h"
#include "console/log/log.h"

namespace card_test {

struct LogLine {
    int32_t level;
    std::string module;
    std::string text;
};

// Collects the layer's log lines (debug and up) while it lives.
class LayerLog {
public:
    LayerLog() {
        // The store is static and outlives each instance, so it is emptied before the sink is
        // installed. Otherwise a test would still see lines logged during an earlier one.
        lines().clear();
        vantor::set_log_sink(&sink);
        vantor::set_minimum_log_level(VANTOR_LOG_DEBUG);
    }
    ~LayerLog() { vantor::set_log_sink(nullptr); }
    const std::vector<LogLine>& all() const { return lines(); }
    // The level and the whole text must match exactly, and lines from modules other than
    // vantor::card never count.
    bool has(int32_t level, const std::string& text) const {
        for (const LogLine& line : lines())
            if (line.level == level && line.text == text && line.module == "vantor::card") return true;
        return false;
    }
    void clear() { lines().clear(); }

private:
    // Static because sink has no this pointer to reach an instance through. All instances share
    // this one store, so keep only one alive at a time.
    static std::vector<LogLine>& lines() {
        static std::vector<LogLine> store;
        return store;
    }
    static void sink(int32_t level, const char* module, const char* message, uint32_t length) {
        lines().push_back({level, module, std::string(message, length)});
    }
};

// The value fits in 32 bits, so a cast to uint32_t, as for an entry's mod_time, loses nothing.
inline constexpr int64_t kFixedCardTime = 0x2345'6789;

// Pins the card clock for the test's lifetime.
class FixedCardTime {
public:
    FixedCardTime() {
        vantor::card::set_card_time_source([] { return kFixedCardTime; });
    }
    ~FixedCardTime() { vantor::card::set_card_time_source(nullptr); }
};

// A file that cannot be opened yields an empty vector, so check the size before indexing.
inline std::vector<uint8_t> read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces existing content. The parent folder must exist already, since ofstream creates none.
inline void write_all(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint16_t be16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

} // namespace card_test
