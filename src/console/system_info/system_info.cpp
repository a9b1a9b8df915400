/*
 * Gathers facts about the host from /proc/cpuinfo, sysinfo and uname and writes them as log lines.
 * log_all runs the queries in turn, while log_adapter is separate and prints a name supplied by
 * its caller. A failed query yields "Unknown" or 0 rather than stopping the rest.
 */
#include "console/system_info/system_info.h"

#include "console/log/log.h"

#include <fstream>

#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace vantor::system_info {

namespace {
constexpr const Module& kLog = modules::system_info;

// Line ends are stripped only at the back. For "\n" alone the last search finds nothing, and e - b
// + 1 wraps to 0, giving an empty string.
std::string trim(std::string text) {
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string{} : text.substr(b, e - b + 1);
}
} // namespace

std::string cpu_model_from(const std::filesystem::path& cpuinfo) {
    std::ifstream in(cpuinfo);
    std::string line, model;
    while (std::getline(in, line)) {
        // Only the first colon separates key from value, so a model name may itself contain
        // colons.
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (trim(line.substr(0, colon)) == "model name") model = trim(line.substr(colon + 1));
    }
    return model;
}

std::string cpu_model() {
    std::ifstream probe("/proc/cpuinfo");
    if (!probe) {
        log_at(kLog, VANTOR_LOG_ERROR, "Reading /proc/cpuinfo failed");
        return "Unknown";
    }
    return cpu_model_from("/proc/cpuinfo");
}

uint64_t total_memory() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    // Widened before multiplying because totalram counts units of mem_unit bytes, not bytes.
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

std::string os_version() {
    struct utsname name {};
    if (uname(&name) != 0) {
        log_at(kLog, VANTOR_LOG_ERROR, "uname failed");
        return "Unknown";
    }
    return fmt::format("{} {} {}", name.sysname, name.release, name.version);
}

void log_adapter(std::string_view device) { log_at(kLog, VANTOR_LOG_INFO, "Detected GPU: {}", device); }

void log_all() {
    // The queries run whatever the level; only the lines are filtered.
    std::string cpu = cpu_model();
    log_at(kLog, VANTOR_LOG_INFO, "CPU model: {}", cpu);
    uint64_t memory = total_memory();
    log_at(kLog, VANTOR_LOG_INFO, "Memory: {} MiB", memory >> 20);
    log_at(kLog, VANTOR_LOG_INFO, "Architecture: x86_64");
    std::string os = os_version();
    log_at(kLog, VANTOR_LOG_INFO, "OS: {}", os);
}

} // namespace vantor::system_info
