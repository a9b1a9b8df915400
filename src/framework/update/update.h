// The update check: asks the release feed for the newest release of the program's own
// repository and tells whether it is newer than the running program.
#pragma once

#include "framework/http/request.h"
#include "framework/task/task.h"
#include "framework/update/app_info.h"
#include "framework/update/version.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nimbrel::update {

inline constexpr std::string_view default_api_host = "api.github.com";
inline constexpr std::string_view default_api_version = "2026-03-10";

struct Options {
    std::string_view current_version;
    bool list_releases = true;                // true: first non-draft of the release list; false: the latest record
    std::chrono::milliseconds timeout{10000}; // all three time limits of the request
    // The release feed's API host, optionally with ":port" (a setting).
    std::string api_host{default_api_host};
    // Value of the "X-GitHub-Api-Version" header (a setting); empty sends no such header.
    std::string api_version{default_api_version};
};

enum class Status : int32_t { Unavailable = 0, UpToDate = 1, UpdateAvailable = 2, Failed = 3 };

struct Asset {
    std::string name;
    std::string browser_download_url;
    std::string digest;
};

struct Release {
    std::string tag_name;
    std::string name;
    std::string html_url;
    std::string body;
    std::vector<Asset> assets;
};

struct Result {
    Status status = Status::Unavailable;
    std::string message;
    Release release;
};

// Returns at once; the request and the evaluation run on a task worker. Every outcome is a
// result value. Dropping the task while it is pending cancels the request.
Task<Result> check_latest_github_release(const AppInfo& app, const Options& options);

http::Request build_request(const AppInfo& app, const Options& options);
// "https://{host}/repos/{owner}/{repo}/releases?per_page=10" or ".../releases/latest", with
// owner and repository percent-escaped.
std::string release_url(std::string_view host, std::string_view owner, std::string_view repo, bool list_releases);
std::string user_agent(const AppInfo& app);
// A host name, IPv4 address or bracketed IPv6 address, optionally followed by ":port".
bool is_valid_api_host(std::string_view host);
// Percent-escapes every byte outside A-Z a-z 0-9 - . _ ~, and the dots of "." and "..".
std::string escape_path_segment(std::string_view segment);

Result evaluate(const http::Result& reply, std::string_view current_version, bool list_releases);
Release parse_releases(std::string_view body, bool list_releases);
Release parse_release(const nlohmann::json& value);
std::string string_field(const nlohmann::json& value, const char* key);

} // namespace nimbrel::update
