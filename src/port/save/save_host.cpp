/*
 * Answers the save layer's questions about paths, settings and time through one process-wide host
 * pointer, which save_host() reads on each call, so an installed host must stay alive until it is
 * replaced or cleared.
 */
#include "port/save/save_host.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace hmts::save {
namespace {
SaveHost g_default_host;
SaveHost* g_host = nullptr;
} // namespace

bool join_path(const char* folder, const char* relative, char* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) return false;
    std::string joined(folder != nullptr ? folder : "");
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += relative != nullptr ? relative : "";
    // The extra 1 is the terminating zero: nine characters need a capacity of 10. On failure the
    // buffer is left untouched.
    if (joined.size() + 1 > capacity) return false;
    std::memcpy(buffer, joined.c_str(), joined.size() + 1);
    return true;
}

bool SaveHost::resolve_data_path(const char* relative, char* buffer, std::size_t capacity) {
    return join_path(".", relative, buffer, capacity);
}

bool SaveHost::resolve_executable_path(const char* relative, char* buffer, std::size_t capacity) {
    char exe[4096];
    // readlink adds no terminator, so one byte stays free for it.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = '\0';
    char* slash = std::strrchr(exe, '/');
    if (slash == nullptr) return false;
    *slash = '\0';
    // An executable directly under the root leaves an empty folder once its slash is cut.
    return join_path(exe[0] != '\0' ? exe : "/", relative, buffer, capacity);
}

int32_t SaveHost::travel_move_out_percent() { return 100; }
bool SaveHost::disable_gorbel() { return false; }
bool SaveHost::verbose() { return false; }
int64_t SaveHost::now_unix_seconds() { return static_cast<int64_t>(std::time(nullptr)); }
void SaveHost::tell_home_town_kept(const char*) {}

SaveHost& save_host() { return g_host != nullptr ? *g_host : g_default_host; }
void set_save_host(SaveHost* host) { g_host = host; }

} // namespace hmts::save
