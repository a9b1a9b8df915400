// The application's identity as the network layer uses it.
#pragma once

#include <string_view>

namespace nimbrel {

// The running program's version text, a constant of the build.
inline constexpr std::string_view program_version = "v1.0.0";

struct AppInfo {
    std::string_view appName;     // first part of the User-Agent
    std::string_view githubOwner; // owner of the release feed's repository
    std::string_view githubRepo;  // repository of the release feed
};

} // namespace nimbrel
