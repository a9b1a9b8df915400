/*
 * Checks the settings, builds one GET request for the releases API and turns the reply into a
 * Result on the task that http::start returns. The reply body goes through parse_releases and
 * parse_release, and the tag found there is ranked against the running version. Parse errors
 * travel as exceptions up to evaluate, which turns them into Failed results with a message, so a
 * caller only has to look at the status.
 */
#include "framework/update/update.h"

#include "framework/files/json_bounds.h"
#include "framework/http/client.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <exception>
#include <stdexcept>

namespace nimbrel::update {

namespace {

using nlohmann::json;

Result outcome(Status status, std::string message, Release release = {}) {
    return Result{status, std::move(message), std::move(release)};
}

bool is_host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The limit of five characters keeps the sum at 99999 or less, so it cannot overflow. "0" and
// "65536" then fail the range test, while "00080" passes as 80.
bool is_port(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + unsigned(c - '0');
    }
    return value >= 1 && value <= 65535;
}

} // namespace

// release_url puts the host into the URL unescaped, so characters such as "/", "?" and "@" must be
// refused here.
bool is_valid_api_host(std::string_view host) {
    std::string_view name = host;
    std::string_view port;
    // For "[::1]:8080" the bracket closes at index 4, the rest is ":8080" and "8080" goes to
    // is_port. "[]" closes at index 1 and is refused as empty.
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        for (char c : host.substr(1, close - 1))
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
        const std::string_view rest = host.substr(close + 1);
        if (rest.empty()) return true;
        return rest.front() == ':' && is_port(rest.substr(1));
    }
    // Everything after the first colon must be a port, so "host:" and "a:80:90" fail, and so does
    // an IPv6 address without brackets.
    if (const auto colon = host.find(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
        if (!is_port(port)) return false;
    }
    if (name.empty() || name.front() == '.' || name.front() == '-') return false;
    for (char c : name)
        if (!is_host_char(c)) return false;
    return true;
}

std::string escape_path_segment(std::string_view segment) {
    // A segment of "." or ".." would read as a path step in the URL, so its dots become %2E. The
    // dot in "my.repo" stays as it is.
    const bool dots_only = segment == "." || segment == "..";
    std::string out;
    // Unsigned bytes keep values from 0x80 up positive, so each formats as two hex digits: the
    // UTF-8 bytes of "é" become "%C3%A9".
    for (unsigned char c : segment) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '~' || (c == '.' && !dots_only);
        if (unreserved)
            out.push_back(char(c));
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

std::string release_url(std::string_view host, std::string_view owner, std::string_view repo, bool list_releases) {
    return fmt::format("https://{}/repos/{}/{}/{}", host, escape_path_segment(owner), escape_path_segment(repo),
                       list_releases ? "releases?per_page=10" : "releases/latest");
}

std::string user_agent(const AppInfo& app) { return fmt::format("{}/{}", app.appName, program_version); }

http::Request build_request(const AppInfo& app, const Options& options) {
    http::Request request;
    request.method = http::Method::Get;
    request.url = release_url(options.api_host, app.githubOwner, app.githubRepo, options.list_releases);
    request.headers.emplace_back("User-Agent", user_agent(app));
    request.headers.emplace_back("Accept", "application/vnd.github+json");
    if (!options.api_version.empty()) request.headers.emplace_back("X-GitHub-Api-Version", options.api_version);
    request.connect_timeout = options.timeout;
    request.transfer_timeout = options.timeout;
    request.total_timeout = options.timeout;
    request.max_body_bytes = 1048576;
    return request;
}

// A missing key, a null or a value of another type gives an empty string instead of an exception,
// so a release without a name or body still parses.
std::string string_field(const json& value, const char* key) {
    if (!value.is_object()) return {};
    const auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

Release parse_release(const json& value) {
    Release release;
    release.tag_name = string_field(value, "tag_name");
    release.name = string_field(value, "name");
    release.html_url = string_field(value, "html_url");
    release.body = string_field(value, "body");
    if (value.is_object()) {
        const auto assets = value.find("assets");
        if (assets != value.end() && assets->is_array()) {
            for (const json& asset : *assets) {
                if (!asset.is_object()) continue;
                release.assets.push_back(Asset{string_field(asset, "name"), string_field(asset, "browser_download_url"),
                                               string_field(asset, "digest")});
            }
        }
    }
    return release;
}

Release parse_releases(std::string_view body, bool list_releases) {
    const json document = nimbrel::fs::parse_json_bounded(body, false);
    // A document that is not an object gives an empty Release here; evaluate then fails on its
    // empty tag.
    if (!list_releases) return parse_release(document);
    if (!document.is_array()) throw std::runtime_error("expected a GitHub releases array");
    for (const json& element : document) {
        if (!element.is_object()) continue;
        // An entry without the flag counts as published. A flag that is not a boolean makes
        // get<bool> throw, which evaluate reports as a parse failure. The first match in the
        // reply's order wins, whatever its version number, and prereleases count too.
        const auto draft = element.find("draft");
        if (draft == element.end() || !draft->get<bool>()) return parse_release(element);
    }
    throw std::runtime_error("GitHub returned no published releases");
}

Result evaluate(const http::Result& reply, std::string_view current_version, bool list_releases) {
    if (reply.error != http::Error::None) return outcome(Status::Failed, reply.message);
    if (reply.status != 200) return outcome(Status::Failed, fmt::format("GitHub returned HTTP {}", reply.status));
    Release release;
    try {
        release = parse_releases(reply.body, list_releases);
    } catch (const std::exception& e) {
        return outcome(Status::Failed, fmt::format("Failed to parse GitHub release JSON: {}", e.what()));
    }
    const auto latest = parse_version(release.tag_name);
    if (!latest) {
        // The message is built in its own statement because it reads the tag: as an argument
        // beside std::move(release) it could be evaluated after the move.
        std::string message = fmt::format("Failed to parse release tag '{}'", release.tag_name);
        return outcome(Status::Failed, std::move(message), std::move(release));
    }
    const auto current = parse_version(current_version);
    if (!current)
        return outcome(Status::Failed, fmt::format("Failed to parse current version '{}'", current_version),
                       std::move(release));
    // Only a strictly newer tag is an update. A program at v1.1.0 that finds v1.0.9 in the feed is
    // up to date.
    if (compare_versions(*latest, *current) > 0)
        return outcome(Status::UpdateAvailable, "Update available", std::move(release));
    return outcome(Status::UpToDate, "Up to date", std::move(release));
}

// The checks before the request answer with tasks that are already complete, so a caller handles
// them like any other result.
Task<Result> check_latest_github_release(const AppInfo& app, const Options& options) {
    if (!http::has_backend())
        return nimbrel::detail::make_ready_task(outcome(Status::Unavailable, "No HTTP backend is available"));
    if (app.appName.empty() || app.githubOwner.empty() || app.githubRepo.empty())
        return nimbrel::detail::make_ready_task(
            outcome(Status::Failed, "AppInfo is missing appName, githubOwner, or githubRepo"));
    if (!is_valid_api_host(options.api_host))
        return nimbrel::detail::make_ready_task(
            outcome(Status::Failed, fmt::format("Release feed host '{}' is not valid", options.api_host)));

    // The options hold only a view of the version text, and the callback may run after the
    // caller's string is gone, so it captures its own copy.
    std::string current(options.current_version);
    const bool list_releases = options.list_releases;
    return http::start(build_request(app, options))
        .map([current = std::move(current), list_releases](http::Result reply) {
            // evaluate catches parse errors itself; this outer net turns whatever else is thrown,
            // such as a failed allocation, into a Failed result.
            try {
                return evaluate(reply, current, list_releases);
            } catch (const std::exception& e) {
                return outcome(Status::Failed, fmt::format("Update check failed with exception: {}", e.what()));
            } catch (...) {
                return outcome(Status::Failed, "Update check failed with an unknown exception");
            }
        });
}

} // namespace nimbrel::update
