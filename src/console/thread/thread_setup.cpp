/*
 * Prepares the calling thread: crash handling first, then its name, its SDL priority and, on
 * request, pinning to processors that share a cache. The first thread to ask for pinning picks the
 * set by reading sysfs for the processor it happens to run on; the result is kept under a lock,
 * and later threads reuse it. The parsing and search functions take their inputs as parameters, so
 * they can run against another folder. A failed step gives an empty result or false, and set-up
 * goes on without it.
 */
#include "console/thread/thread_setup.h"
#include "framework/crash/crash.h"

#include <SDL3/SDL_thread.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <mutex>

#include <pthread.h>
#include <sched.h>

namespace vantor::thread {

namespace {

constexpr uint32_t kGroupSize = 64;

// The lock guards the other three fields. `computed` with no group means the one attempt found
// nothing or could not be applied, so later threads skip pinning instead of reading sysfs again.
struct KeptSet {
    std::mutex lock;
    bool computed = false;
    std::optional<CacheGroup> group;
    std::filesystem::path cpu_root = "/sys/devices/system/cpu";
};

KeptSet& kept() {
    static KeptSet set;
    return set;
}

std::optional<std::string> read_line(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// The whole text must be a decimal number: an empty string, trailing characters or a value beyond
// 32 bits all give nullopt.
std::optional<uint32_t> parse_uint(std::string_view text) {
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Returns an empty list on failure, which find_cache_group takes as no restriction.
std::vector<uint32_t> allowed_cpus_of_thread() {
    std::vector<uint32_t> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (pthread_getaffinity_np(pthread_self(), sizeof(set), &set) != 0) return cpus;
    for (uint32_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}

} // namespace

std::string truncate_name(std::string_view name) {
    if (name.size() <= kMaxNameBytes) return std::string(name);
    // `name[cut]` is the first byte to be dropped. With 14 ASCII letters and one two-byte
    // character, byte 15 is a continuation byte, so the cut moves back to 14.
    size_t cut = kMaxNameBytes;
    // Step back over continuation bytes so a multi-byte character is dropped whole.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut));
}

std::vector<uint32_t> parse_cpu_list(std::string_view text) {
    std::vector<uint32_t> cpus;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (part.empty()) continue;
        size_t dash = part.find('-');
        auto first = parse_uint(part.substr(0, dash));
        auto last = dash == std::string_view::npos ? first : parse_uint(part.substr(dash + 1));
        // The bound is checked before the loop, so a huge range cannot fill memory. One bad part
        // discards the parts already read.
        if (!first || !last || *last < *first || *last >= CPU_SETSIZE) return {};
        for (uint32_t cpu = *first; cpu <= *last; ++cpu) cpus.push_back(cpu);
    }
    // Overlapping ranges collapse here: "0-2,1-3" gives 0, 1, 2, 3 once each, in ascending order.
    std::sort(cpus.begin(), cpus.end());
    cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
    return cpus;
}

std::optional<CacheGroup> find_cache_group(const std::filesystem::path& cpu_root, uint32_t current_cpu,
                                           const std::vector<uint32_t>& allowed) {
    std::error_code ec;
    std::filesystem::path cache_dir = cpu_root / ("cpu" + std::to_string(current_cpu)) / "cache";
    std::vector<std::filesystem::path> indices;
    // With the error code passed in, a missing cache folder leaves the loop empty and the search
    // returns nullopt.
    for (const auto& entry : std::filesystem::directory_iterator(cache_dir, ec))
        if (entry.path().filename().string().rfind("index", 0) == 0) indices.push_back(entry.path());
    // Directory order is unspecified; sorting makes the result repeatable when two caches have the
    // same level, since the first one then wins.
    std::sort(indices.begin(), indices.end());

    std::optional<CacheGroup> best;
    uint32_t best_level = 0;
    for (const auto& index : indices) {
        auto type = read_line(index / "type");
        auto level_text = read_line(index / "level");
        auto list = read_line(index / "shared_cpu_list");
        if (!type || !level_text || !list) continue;
        if (*type != "Unified" && *type != "Data") continue;
        auto level = parse_uint(*level_text);
        if (!level || *level <= best_level) continue;
        std::vector<uint32_t> shared = parse_cpu_list(*list);
        // A malformed list parses as empty, so it is dropped here too.
        if (std::find(shared.begin(), shared.end(), current_cpu) == shared.end()) continue;
        CacheGroup group;
        group.level = static_cast<uint8_t>(*level);
        for (uint32_t cpu : shared) {
            // Only the current processor's group of 64 counts.
            if (cpu / kGroupSize != current_cpu / kGroupSize) continue;
            if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), cpu) == allowed.end()) continue;
            // Processor 70 becomes group 1, number 6; apply_affinity reverses this.
            group.processors.push_back({static_cast<uint16_t>(cpu / kGroupSize), cpu % kGroupSize});
        }
        // A cache whose processors were all filtered out must not replace a usable one from a
        // lower level.
        if (group.processors.empty()) continue;
        best = std::move(group);
        best_level = *level;
    }
    return best;
}

std::optional<CacheGroup> find_cache_group() {
    int cpu = sched_getcpu();
    if (cpu < 0) return std::nullopt;
    std::filesystem::path root;
    {
        // Only the copy of the path needs the lock; the slower sysfs reads run after it is
        // released.
        std::lock_guard lock(kept().lock);
        root = kept().cpu_root;
    }
    return find_cache_group(root, static_cast<uint32_t>(cpu), allowed_cpus_of_thread());
}

bool apply_affinity(const std::vector<Processor>& processors) {
    if (processors.empty()) return false;
    uint16_t group = processors.front().group;
    cpu_set_t set;
    CPU_ZERO(&set);
    bool any = false;
    for (const Processor& p : processors) {
        if (p.group != group || p.number >= kGroupSize) continue;
        uint32_t cpu = group * kGroupSize + p.number;
        if (cpu >= CPU_SETSIZE) continue;
        CPU_SET(cpu, &set);
        // Stays false when every entry was skipped, so an empty mask is never handed to the
        // system.
        any = true;
    }
    // A restricted container may refuse (EINVAL); that is a plain failure, not an error.
    return any && pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

namespace {
void pin_current() {
    KeptSet& set = kept();
    // Held through the whole search, so threads starting together wait for one result instead of
    // each computing their own.
    std::unique_lock lock(set.lock);
    if (set.computed) {
        if (set.group) apply_affinity(set.group->processors);
        return;
    }
    // Set before the attempt, so a failure is final until reset_cache_group_for_testing clears it.
    set.computed = true;
    std::filesystem::path root = set.cpu_root;
    int cpu = sched_getcpu();
    if (cpu < 0) return;
    auto found = find_cache_group(root, static_cast<uint32_t>(cpu), allowed_cpus_of_thread());
    // The group is kept only if this thread could be pinned to it.
    if (found && apply_affinity(found->processors)) set.group = std::move(found);
}
} // namespace

void setup_current(const ThreadSetup& setup) {
    nimbrel::crash::prepare_thread();
    if (!setup.name.empty()) {
        std::string name = truncate_name(setup.name);
        // pthread_setname_np refuses a name longer than 15 bytes instead of shortening it, hence
        // the cut beforehand.
        if (!name.empty()) pthread_setname_np(pthread_self(), name.c_str());
    }
    SDL_ThreadPriority priority = SDL_THREAD_PRIORITY_NORMAL;
    if (setup.priority == 0)
        priority = SDL_THREAD_PRIORITY_LOW;
    else if (setup.priority == 2)
        priority = SDL_THREAD_PRIORITY_HIGH;
    SDL_SetCurrentThreadPriority(priority);
    if (setup.affinity == 1) pin_current();
}

// Threads already pinned keep their affinity; only the kept result and the folder change.
void reset_cache_group_for_testing(std::optional<std::filesystem::path> cpu_root) {
    KeptSet& set = kept();
    std::lock_guard lock(set.lock);
    set.computed = false;
    set.group.reset();
    set.cpu_root = cpu_root.value_or("/sys/devices/system/cpu");
}

} // namespace vantor::thread
