/*
 * Checks the update check without any network traffic, by looking at the two ends of it. One end
 * turns the application's identity and the options into a request, and invalid input there must
 * give a finished, failed task. The other end turns a canned reply, the running version and the
 * list mode into a status, a message and a release. The last test joins the stored feed settings
 * to the first end, where apply() has to run before the request is built.
 */
#include "framework/update/update.h"

#include "framework/update/feed_settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace nimbrel::update;
namespace http = nimbrel::http;

// Leaves the error field at its default, so the result stands for a completed transfer with any
// status code.
http::Result reply(int status, std::string body) {
    http::Result r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// The complete identity shared by the tests; the owner and repository end up in the URL, the name
// in the User-Agent header.
const nimbrel::AppInfo kApp{"Orvelan", "owner", "repo"};

TEST(UpdateCheck, RequestUsesTheSettingsAndEscapesThePath) {
    Options options;
    options.current_version = "v1.0.0";
    // An uneven value that is unlikely to be a default, so finding it in all three timeouts below
    // shows that the option was used.
    options.timeout = std::chrono::milliseconds(1234);
    const http::Request r = build_request(kApp, options);
    EXPECT_EQ(r.method, http::Method::Get);
    EXPECT_EQ(r.url, "https://api.github.com/repos/owner/repo/releases?per_page=10");
    EXPECT_EQ(r.headers, (http::Headers{{"User-Agent", "Orvelan/v1.0.0"},
                                        {"Accept", "application/vnd.github+json"},
                                        {"X-GitHub-Api-Version", "2026-03-10"}}));
    EXPECT_TRUE(r.body.empty());
    EXPECT_TRUE(r.destination.empty());
    EXPECT_EQ(r.connect_timeout.count(), 1234);
    EXPECT_EQ(r.transfer_timeout.count(), 1234);
    ASSERT_TRUE(r.total_timeout.has_value());
    EXPECT_EQ(r.total_timeout->count(), 1234);
    // 1048576 bytes is 1 MiB, the limit for the reply body.
    EXPECT_EQ(r.max_body_bytes, 1048576u);

    // Without the list the URL ends in /releases/latest and has no per_page query.
    options.list_releases = false;
    options.api_host = "ghe.example.com:8443";
    options.api_version = "";
    // Each part is escaped as one segment: the slash in "a b/c" becomes %2F and cannot start a new
    // segment, and ".." becomes %2E%2E although dots normally stay as they are, because a bare
    // ".." would mean the parent path.
    const http::Request latest = build_request({"Orvelan", "a b/c", ".."}, options);
    EXPECT_EQ(latest.url, "https://ghe.example.com:8443/repos/a%20b%2Fc/%2E%2E/releases/latest");
    EXPECT_EQ(latest.headers.size(), 2u); // no API version header when the setting is empty

    EXPECT_EQ(escape_path_segment("My-Repo_1.x~"), "My-Repo_1.x~");
    // Escaping works byte by byte with upper-case digits, so a character of two UTF-8 bytes gives
    // two escapes.
    EXPECT_EQ(escape_path_segment("?#%\xc3\xa9"), "%3F%23%25%C3%A9");
}

TEST(UpdateCheck, HostSetting) {
    // A port is optional, and an IPv6 address needs its brackets.
    for (const char* ok : {"api.github.com", "127.0.0.1:8443", "[::1]:443", "[::1]", "localhost"}) {
        EXPECT_TRUE(is_valid_api_host(ok)) << ok;
    }
    // Ports must be whole numbers in range, so 0, 99999, "1x" and an empty port fail. Characters
    // that would end the host part of a URL or add user information are refused as well.
    for (const char* bad : {"", "a/b", "user@host", "host:", "host:0", "host:99999", "host:1x", "evil.com#", "a b",
                            "[::1", "[]", ".x", "host?x=1"}) {
        EXPECT_FALSE(is_valid_api_host(bad)) << bad;
    }
    Options options;
    options.current_version = "v1.0.0";
    options.api_host = "evil.com/steal?";
    auto task = check_latest_github_release(kApp, options);
    // The task is finished on return, since a bad host is refused before a request is made.
    ASSERT_TRUE(task.is_ready());
    const Result r = *task.take();
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_EQ(r.message, "Release feed host 'evil.com/steal?' is not valid");
}

TEST(UpdateCheck, MissingIdentityFailsAtOnce) {
    // Each entry leaves one of the three fields empty, so no single field can go unchecked.
    for (const nimbrel::AppInfo app : {nimbrel::AppInfo{"", "o", "r"}, {"a", "", "r"}, {"a", "o", ""}}) {
        auto task = check_latest_github_release(app, Options{"v1.0.0"});
        ASSERT_TRUE(task.is_ready());
        const Result r = *task.take();
        EXPECT_EQ(r.status, Status::Failed);
        EXPECT_EQ(r.message, "AppInfo is missing appName, githubOwner, or githubRepo");
    }
}

// Covers the order of the checks: transfer error, HTTP status, JSON shape, release tag, then
// current version.
TEST(UpdateCheck, EvaluatesTheReply) {
    // A draft with the higher version comes first, so choosing the first entry blindly would give
    // v2.0.0 instead of v1.1.0. The assets mix a full record, a number and a record whose name has
    // the wrong type.
    const std::string published =
        R"([{"tag_name":"v2.0.0","draft":true},{"tag_name":"v1.1.0","name":"N","html_url":"u","body":"b",
        "assets":[{"name":"a.zip","browser_download_url":"d","digest":"sha256:1"},7,{"name":5}]}])";
    struct Case {
        const char* name;
        http::Result reply;
        bool list;
        const char* current;
        Status status;
        std::string message;
        std::string tag;
    };
    // For a failed transfer the HTTP layer's own message is passed on unchanged.
    http::Result timed_out;
    timed_out.error = http::Error::TimedOut;
    timed_out.message = "Request timed out";
    // The tag column is filled as soon as a release tag could be parsed, so it is set even where
    // the current version "dev" makes the check fail. A missing tag and a tag of another type are
    // both reported as an empty one.
    const Case cases[] = {
        {"transport failure", timed_out, true, "v1.0.0", Status::Failed, "Request timed out", ""},
        {"not 200", reply(404, "{}"), false, "v1.0.0", Status::Failed, "GitHub returned HTTP 404", ""},
        {"second release after a draft", reply(200, published), true, "v1.0.0", Status::UpdateAvailable,
         "Update available", "v1.1.0"},
        {"same version", reply(200, published), true, "v1.1.0", Status::UpToDate, "Up to date", "v1.1.0"},
        {"running a newer build", reply(200, published), true, "v3.0.0", Status::UpToDate, "Up to date", "v1.1.0"},
        {"candidate of the next version", reply(200, R"([{"tag_name":"v1.1.0-rc.1","prerelease":true}])"), true,
         "v1.0.0", Status::UpdateAvailable, "Update available", "v1.1.0-rc.1"},
        {"only drafts", reply(200, R"([{"tag_name":"v2.0.0","draft":true}])"), true, "v1.0.0", Status::Failed,
         "Failed to parse GitHub release JSON: GitHub returned no published releases", ""},
        {"empty list", reply(200, "[]"), true, "v1.0.0", Status::Failed,
         "Failed to parse GitHub release JSON: GitHub returned no published releases", ""},
        {"non-objects skipped", reply(200, R"([1,"x",{"tag_name":"v1.0.1"}])"), true, "v1.0.0", Status::UpdateAvailable,
         "Update available", "v1.0.1"},
        {"error record in list mode", reply(200, R"({"message":"Not Found"})"), true, "v1.0.0", Status::Failed,
         "Failed to parse GitHub release JSON: expected a GitHub releases array", ""},
        {"latest record", reply(200, R"({"tag_name":"v1.0.0"})"), false, "v1.0.0", Status::UpToDate, "Up to date",
         "v1.0.0"},
        {"tag missing", reply(200, R"({"name":"x"})"), false, "v1.0.0", Status::Failed,
         "Failed to parse release tag ''", ""},
        {"tag of another type", reply(200, R"({"tag_name":5})"), false, "v1.0.0", Status::Failed,
         "Failed to parse release tag ''", ""},
        {"current not a version", reply(200, R"({"tag_name":"v1.0.0"})"), false, "dev", Status::Failed,
         "Failed to parse current version 'dev'", "v1.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same published list gives different results by the running version alone: v1.0.0
        // gets an update, v1.1.0 and v3.0.0 are up to date.
        const Result r = evaluate(c.reply, c.current, c.list);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.release.tag_name, c.tag);
    }

    const Result full = evaluate(reply(200, published), "v1.0.0", true);
    EXPECT_EQ(full.release.name, "N");
    EXPECT_EQ(full.release.html_url, "u");
    EXPECT_EQ(full.release.body, "b");
    // Of the three entries the number 7 is dropped, while the record with a numeric name is kept
    // with an empty name, which leaves two.
    ASSERT_EQ(full.release.assets.size(), 2u);
    EXPECT_EQ(full.release.assets[0].browser_download_url, "d");
    EXPECT_EQ(full.release.assets[0].digest, "sha256:1");
    EXPECT_EQ(full.release.assets[1].name, "");

    // Library errors keep the library's text.
    const Result draft_text = evaluate(reply(200, R"([{"tag_name":"v1.0.0","draft":"no"}])"), "v1.0.0", true);
    EXPECT_EQ(draft_text.status, Status::Failed);
    // rfind with position 0 tests for a prefix, so the rest of the library's text may differ.
    EXPECT_EQ(draft_text.message.rfind("Failed to parse GitHub release JSON: [json.exception.type_error", 0), 0u)
        << draft_text.message;
    const Result syntax = evaluate(reply(200, "{"), "v1.0.0", true);
    EXPECT_EQ(syntax.message.rfind("Failed to parse GitHub release JSON: [json.exception.parse_error", 0), 0u);
}

TEST(UpdateCheck, FeedSettingsReachTheRequest) {
    nimbrel::config::Store store;
    FeedSettings settings(store);
    Options options;
    // Nothing has been stored yet, so this yields the defaults.
    settings.apply(options);
    EXPECT_EQ(options.api_host, "api.github.com");
    EXPECT_EQ(options.api_version, "2026-03-10");

    // The two settings are changed by different routes, an override by key and a direct set, and
    // both must show up after apply().
    ASSERT_TRUE(store.apply_override(api_host_key, "mirror.example.org:8443").ok());
    settings.api_version.set("2030-01-01");
    // The options still hold the earlier values, so the settings are applied again before the
    // request is built.
    settings.apply(options);
    const nimbrel::http::Request r = build_request(kApp, options);
    EXPECT_EQ(r.url, "https://mirror.example.org:8443/repos/owner/repo/releases?per_page=10");
    // Relies on the API version being the last header added.
    EXPECT_EQ(r.headers.back(), (std::pair<std::string, std::string>{"X-GitHub-Api-Version", "2030-01-01"}));
}

} // namespace
