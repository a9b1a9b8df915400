// The program's command line: the port's options beside the framework's standard group.
#pragma once

#include <string>
#include <vector>

namespace hmts {

struct LaunchOptions {
    std::string disc_path; // UTF-8
    bool disc_given = false;
    // KEY=VALUE texts of --cvar; accepted but not applied (start-up warns about each).
    std::vector<std::string> cvars;
};

// 0 continue, 1 the help was shown, 2 a bad command line (message on standard error).
int parse_command_line(int argc, char** argv, LaunchOptions& options);
bool parse_frame_limit(const char* text, int* out);
// 1 light, 2 normal, 3 heavy; -1 for anything else.
int parse_rain(const char* text);
// Shows a console window where the platform has one; nothing on this platform.
void attach_console();

} // namespace hmts
