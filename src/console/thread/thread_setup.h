// Per-thread set-up that every long-lived thread of the layer applies to itself first: an
// alternate signal stack for the crash report, name, scheduling priority and optional pinning
// to the processors that share its largest cache.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

struct ThreadSetup {
    std::string name;     // empty: leave the name
    int32_t priority = 1; // 0 low, 1 normal, 2 high; anything else normal
    int32_t affinity = 0; // 1: pin to the shared-cache processor set
};

namespace thread {

struct Processor {
    uint16_t group;  // processors are grouped by 64
    uint32_t number; // within the group, 0 to 63

    bool operator==(const Processor&) const = default;
};

struct CacheGroup {
    std::vector<Processor> processors;
    uint8_t level = 0;
};

// Longest thread name the platform keeps, in bytes.
inline constexpr size_t kMaxNameBytes = 15;

// Cuts a UTF-8 name to at most kMaxNameBytes without splitting a character.
std::string truncate_name(std::string_view name);

void setup_current(const ThreadSetup& setup);

// The processors sharing the highest-level unified or data cache of the given processor,
// restricted to the allowed ones; read from a sysfs cpu folder ("/sys/devices/system/cpu").
std::optional<CacheGroup> find_cache_group(const std::filesystem::path& cpu_root, uint32_t current_cpu,
                                           const std::vector<uint32_t>& allowed);
// The same for the calling thread on this machine.
std::optional<CacheGroup> find_cache_group();

// Pins the calling thread to the listed processors of the first entry's group.
bool apply_affinity(const std::vector<Processor>& processors);

// Parses a cpu list such as "0-3,8,10-11"; empty on a malformed list.
std::vector<uint32_t> parse_cpu_list(std::string_view text);

// Forgets the kept processor set, so the next pinning computes it again (tests).
void reset_cache_group_for_testing(std::optional<std::filesystem::path> cpu_root = std::nullopt);

} // namespace thread
} // namespace vantor
