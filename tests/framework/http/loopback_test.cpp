// The HTTP client against a loopback HTTPS server with a certificate made for the test.
#include "framework/http/client.h"
#include "framework/http/curl_transport.h"
#include "framework/http/headers.h"
#include "framework/http/resume_metadata.h"
#include "framework/http/response_engine.h"
#include "framework/update/update.h"
#include "https_server/https_server.h"
#include "framework/common/file_text.h"
#include "support/test_paths.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace nimbrel::http;
using nimbrel::detail::TaskSignals;
namespace fs = std::filesystem;
using nlohmann::json;
using orv::test::read_text;
using orv::test::write_text;
using std::chrono::milliseconds;

// The server's resource for /file/<kind>/<name>.
std::string resource(std::size_t size, std::size_t seed) {
    std::string pattern;
    // The pattern repeats after 251 bytes, because 7 and 251 share no factor, and its length is a
    // multiple of 251, so appended copies join without a seam. Seed 5 gives the bytes 5, 12, 19
    // and so on. For 200000 bytes, 13 copies make 208832, which is then cut.
    for (std::size_t i = 0; i < 251 * 64; ++i) pattern.push_back(char((i * 7 + seed) % 251));
    std::string out;
    while (out.size() < size) out += pattern;
    out.resize(size);
    return out;
}

// One server and its folder serve the whole suite, while each test gets its own download folder.
// SetUp empties the server's request log, so the counts a test checks start from zero. The tests
// build a request with get(), run it through perform() and then ask server_log() what really went
// over the wire.
class Loopback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // libcurl takes proxy settings from the environment. Exempting the loopback address keeps
        // a proxy configured on the machine from receiving these requests; the 1 replaces a value
        // that is already set.
        setenv("no_proxy", "127.0.0.1", 1);
        setenv("NO_PROXY", "127.0.0.1", 1);
        folder_ = std::make_unique<orv::test::TempDir>("https");
        // The server works in this folder, so the folder is made first and released last.
        server_ =
            std::make_unique<orv::fixtures::HttpsServer>(folder_->path(), orv::fixtures::HttpsServerOptions{400, 30});
        // A server that failed to start is not reported here; SetUp does that for each test, with
        // the server's own error text.
        if (server_->running()) detail::set_test_ca_file(server_->ca_file());
    }
    static void TearDownTestSuite() {
        // The CA file is a setting outside the fixture, so it is cleared before the server that
        // supplied it goes away.
        detail::set_test_ca_file({});
        server_.reset();
        folder_.reset();
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to talk to
        // a dead server.
        ASSERT_TRUE(server_->running()) << server_->error();
        // Called for its side effect: it drops whatever an earlier test left in the log.
        server_log();
    }

    static Request get(std::string_view path) {
        Request r;
        r.url = server_->url(path);
        // Ten seconds is far above what a loopback reply needs; tests about time limits set their
        // own values.
        r.connect_timeout = milliseconds(10000);
        r.transfer_timeout = milliseconds(10000);
        return r;
    }
    static Result perform(const Request& r, TaskSignals* signals = nullptr) { return detail::perform(r, signals); }

    // The requests the server saw since the last call.
    static json server_log() {
        // The log has to be read before the reset, or it would come back empty. Callers compare
        // exact counts, so they rely on these two housekeeping requests not being among the
        // entries.
        const Result r = perform(get("/__log"));
        perform(get("/__reset"));
        return json::parse(r.body);
    }
    static std::optional<std::string> sent_header(const json& entry, std::string_view name) {
        // Headers are logged as name and value pairs. The first match wins, and nullopt means the
        // header was not sent, as opposed to sent empty.
        for (const auto& h : entry["headers"])
            if (detail::iequals(h[0].get<std::string>(), name)) return h[1].get<std::string>();
        return std::nullopt;
    }

    orv::test::TempDir dir{"dl"};
    static std::unique_ptr<orv::test::TempDir> folder_;
    static std::unique_ptr<orv::fixtures::HttpsServer> server_;
};

std::unique_ptr<orv::test::TempDir> Loopback::folder_;
std::unique_ptr<orv::fixtures::HttpsServer> Loopback::server_;

TEST_F(Loopback, InMemoryReplies) {
    struct Case {
        const char* name;
        std::string path;
        uint64_t limit;
        Error error;
        int status;
        std::string body;
        std::string message;
    };
    // The text is 17 bytes repeated 100 times, so the decoded body is 1700 bytes long.
    const std::string plain = [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += "compressed hello ";
        return s;
    }();
    // The limit is inclusive: 1048576 bytes pass and 1048577 give TooLarge, still with status 200
    // because the headers had arrived. A refused redirect to http is no error here; the caller
    // gets the 302 itself with its body. A redirect loop gives no status at all.
    const Case cases[] = {
        {"ok", "/ok", 1048576, Error::None, 200, "hello", ""},
        {"empty body", "/empty", 1048576, Error::None, 200, "", ""},
        {"404 with its page", "/missing", 1048576, Error::None, 404, "not found", ""},
        {"gzip decoded", "/gzip", 1048576, Error::None, 200, plain, ""},
        {"exactly 1 MiB", "/bytes?size=1048576", 1048576, Error::None, 200, std::string(1048576, 'x'), ""},
        {"over 1 MiB", "/bytes?size=1048577", 1048576, Error::TooLarge, 200, "",
         "Response body exceeded the configured limit"},
        {"relative redirect followed", "/redirect?to=/ok", 1048576, Error::None, 200, "hello", ""},
        {"absolute redirect followed", "/redirect?code=308&to=" + server_->url("/ok"), 1048576, Error::None, 200,
         "hello", ""},
        {"https to http redirect refused", "/redirect-http", 1048576, Error::None, 302, "moved", ""},
        {"redirect loop", "/redirect-loop", 1048576, Error::TransportFailed, 0, "", "Too many redirects"},
        {"dropped mid-body", "/file/none/drop?drop_once=1000", 1048576, Error::TransportFailed, 200, "",
         "Failed to read response body (18)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request r = get(c.path);
        r.max_body_bytes = c.limit;
        TaskSignals signals;
        const Result result = perform(r, &signals);
        EXPECT_EQ(result.error, c.error) << result.message;
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.status, c.status);
        if (c.error == Error::None) {
            EXPECT_EQ(result.body, c.body);
            // Progress counts bytes after decoding, so the gzip case must report 1700, not the
            // compressed size.
            EXPECT_EQ(signals.received.load(), c.body.size());
        }
    }
    const json log = server_log();
    // The loop was followed exactly 20 times after the first request.
    int loops = 0;
    // The log holds the requests of all cases, so only the loop's path is counted; each comparison
    // adds 0 or 1.
    for (const auto& e : log) loops += e["path"] == "/redirect-loop";
    EXPECT_EQ(loops, 21);
}

TEST_F(Loopback, RequestShape) {
    Request post = get("/echo");
    post.method = Method::Post;
    post.body = "payload";
    post.headers = {{"User-Agent", "Tester/1"}, {"X-Empty", ""}, {"X-Two", "a"}, {"X-Two", "b"}};
    const Result posted = perform(post);
    ASSERT_EQ(posted.error, Error::None) << posted.message;
    const json echo = json::parse(posted.body);
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_EQ(echo["body"], "payload");
    EXPECT_EQ(sent_header(echo, "User-Agent"), "Tester/1");
    // libcurl leaves out a custom header that is given as a name and a bare colon. An empty value
    // therefore needs its own handling to reach the server, and nullopt here would mean it got
    // lost.
    EXPECT_EQ(sent_header(echo, "X-Empty"), "");

    Request get_with_body = get("/echo?q=1");
    // A body set on a GET must not be sent; the echo below shows an empty one.
    get_with_body.body = "ignored";
    const json plain = json::parse(perform(get_with_body).body);
    EXPECT_EQ(plain["method"], "GET");
    EXPECT_EQ(plain["path"], "/echo?q=1");
    EXPECT_EQ(plain["body"], "");
    // Without a User-Agent from the caller the client supplies its own, whereas the POST above
    // kept the caller's.
    EXPECT_EQ(sent_header(plain, "User-Agent"), "nimbrel");

    Request head = get("/ok");
    head.method = Method::Head;
    const Result headed = perform(head);
    EXPECT_EQ(headed.error, Error::None);
    EXPECT_EQ(headed.status, 200);
    // HEAD still reports the length that a GET would deliver, 5 for "hello", while the body stays
    // empty.
    EXPECT_EQ(detail::find_header(headed.headers, "content-length"), "5");
    EXPECT_TRUE(headed.body.empty());

    // 303 turns POST into GET; 307 keeps POST and its body.
    Request see_other = post;
    // The reply is the echo of the request made after the redirect, so its method field shows what
    // the client turned the POST into.
    see_other.url = server_->url("/redirect?code=303&to=/echo");
    EXPECT_EQ(json::parse(perform(see_other).body)["method"], "GET");
    Request temporary = post;
    temporary.url = server_->url("/redirect?code=307&to=/echo");
    const json kept = json::parse(perform(temporary).body);
    EXPECT_EQ(kept["method"], "POST");
    EXPECT_EQ(kept["body"], "payload");
    server_log();
}

// Calls curl_perform directly, without the URL check that comes first in a normal request, to see
// what the transport refuses by itself. That is why ftp gives InvalidUrl here, although
// validate_url answers UnsupportedScheme for the same scheme.
TEST_F(Loopback, RefusedInputs) {
    struct Case {
        const char* name;
        std::string url;
        Headers headers;
        Error error;
        std::string message;
    };
    // A line break inside a value would start a second header line, and a colon inside a name
    // would end the name early, so both are refused. 0xFF cannot occur in UTF-8, and 0xC3 needs a
    // byte after it. An empty message means that the text is not compared.
    const Case cases[] = {
        {"plain http", "http://127.0.0.1:1/", {}, Error::UnsupportedScheme, "Only https:// URLs are supported"},
        {"other scheme", "ftp://127.0.0.1/", {}, Error::InvalidUrl, "Failed to parse URL (5)"},
        {"no host", "https://", {}, Error::InvalidUrl, ""},
        {"invalid utf-8", "https://127.0.0.1/\xff", {}, Error::InvalidUrl, "URL is not valid UTF-8"},
        {"header injection",
         server_->url("/ok"),
         {{"X-A", "1\r\nX-B: 2"}},
         Error::InvalidUrl,
         "Request header is not valid"},
        {"header name with colon",
         server_->url("/ok"),
         {{"X:A", "1"}},
         Error::InvalidUrl,
         "Request header is not valid"},
        {"header not utf-8",
         server_->url("/ok"),
         {{"X-A", "\xc3"}},
         Error::InvalidUrl,
         "Request header is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        detail::TransportTimeouts timeouts;
        // This observer agrees to everything, so an error can only come from the transport.
        struct Silent : detail::TransportObserver {
            detail::TransportAction on_response(uint32_t, Headers) override { return detail::TransportAction::Proceed; }
            detail::TransportAction on_data(const char*, uint64_t) override { return detail::TransportAction::Proceed; }
        } observer;
        detail::TransportRequest request;
        request.url = c.url;
        request.headers = c.headers;
        // The request holds plain pointers to the limits and the observer; both live in this loop
        // body and so outlast the call.
        request.timeouts = &timeouts;
        request.observer = &observer;
        const auto result = curl_perform(request);
        EXPECT_EQ(result.error, c.error);
        if (!c.message.empty()) {
            EXPECT_EQ(result.message, c.message);
        }
    }
}

TEST_F(Loopback, TimeLimits) {
    struct Case {
        const char* name;
        std::string path;
        int connect_ms, transfer_ms;
        std::optional<int> total_ms;
    };
    // Each case has one short limit, and the other limits it sets are 10 s, well above the 3000 ms
    // the server is told to take. Only the short one can therefore end the request. The dripping
    // body keeps sending, so silence alone would not stop it, and the 400 ms total has to.
    const Case cases[] = {
        {"slow headers hit the connect limit", "/slow-headers?ms=3000", 300, 10000, std::nullopt},
        {"stalled body hits the transfer limit", "/stall?bytes=1000&ms=3000", 10000, 300, std::nullopt},
        {"steady body hits the total deadline", "/drip?ms=3000", 10000, 10000, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request r = get(c.path);
        r.connect_timeout = milliseconds(c.connect_ms);
        r.transfer_timeout = milliseconds(c.transfer_ms);
        if (c.total_ms) r.total_timeout = milliseconds(*c.total_ms);
        const Result result = perform(r);
        EXPECT_EQ(result.error, Error::TimedOut);
        EXPECT_EQ(result.message, "Request timed out");
    }
}

TEST_F(Loopback, CertificateIsVerified) {
    // With the system's store the self-made certificate is not trusted.
    detail::set_test_ca_file({});
    const Result untrusted = perform(get("/ok"));
    // Put back right after the request, because the setting outlives this test and later ones need
    // the server to be trusted again.
    detail::set_test_ca_file(server_->ca_file());
    EXPECT_EQ(untrusted.error, Error::TransportFailed);
    EXPECT_EQ(untrusted.message, "Failed to establish a secure connection (60)");

    // The certificate names 127.0.0.1 only.
    Request other_name = get("/ok");
    // Same server and port under another name: the issuer is trusted now, so the failure has to
    // come from the name.
    other_name.url = "https://localhost:" + std::to_string(server_->port()) + "/ok";
    const Result mismatch = perform(other_name);
    EXPECT_EQ(mismatch.error, Error::TransportFailed);
    EXPECT_NE(mismatch.status, 200);
}

// The first request loses its connection after 70000 bytes, and the same request made again must
// fetch only the rest. It runs once per validator kind, with a different file name each time so
// that the two rounds share no files.
TEST_F(Loopback, DownloadsResumeAfterADroppedConnection) {
    for (const char* kind : {"etag", "lastmod"}) {
        SCOPED_TRACE(kind);
        const std::string name = std::string("drop-") + kind;
        Request r = get("/file/" + std::string(kind) + "/" + name + "?drop_once=70000");
        r.destination = dir / name;
        const fs::path partial = dir / (name + ".nimbrel-part");
        const fs::path metadata = dir / (name + ".nimbrel-resume.json");

        const Result first = perform(r);
        EXPECT_EQ(first.error, Error::TransportFailed);
        EXPECT_EQ(first.message, "Failed to read response body (18)");
        EXPECT_FALSE(fs::exists(r.destination));
        EXPECT_EQ(fs::file_size(partial), 70000u);
        // Metadata is looked up by URL and by the size of the partial file, so this also shows
        // that what was stored fits the 70000 bytes on disk.
        ASSERT_TRUE(detail::read_resume_metadata(metadata, r.url, 70000).has_value());

        TaskSignals signals;
        const Result second = perform(r, &signals);
        ASSERT_EQ(second.error, Error::None) << second.message;
        EXPECT_EQ(second.status, 206);
        EXPECT_EQ(read_text(r.destination), resource(200000, name.size()));
        // Progress of a resumed download includes what was already there: 70000 old bytes plus
        // 130000 new ones.
        EXPECT_EQ(signals.received.load(), 200000u);
        EXPECT_FALSE(fs::exists(partial));
        EXPECT_FALSE(fs::exists(metadata));

        const json log = server_log();
        ASSERT_EQ(log.size(), 2u);
        // Ranges count bytes of the stored form, so the very first request already has to rule out
        // compression for a later resume to fit.
        EXPECT_EQ(sent_header(log[0], "Accept-Encoding"), "identity");
        EXPECT_FALSE(sent_header(log[0], "Range").has_value());
        // Offsets start at 0, so with 70000 bytes on disk the first missing one is number 70000.
        // If-Range makes the server send the whole file instead if it has changed since.
        EXPECT_EQ(sent_header(log[1], "Range"), "bytes=70000-");
        EXPECT_TRUE(sent_header(log[1], "If-Range").has_value());
    }
}

TEST_F(Loopback, DownloadOutcomes) {
    const std::size_t size = 200000;
    struct Case {
        const char* name;
        std::string path;
        std::size_t partial; // bytes of a partial file made beforehand, with metadata
        Error error;
        int status;
        std::size_t requests;
        bool installed;
        std::string message;
    };
    // Two requests mean that the resume was turned down and the download started over. A partial
    // file as long as the whole resource gets a 416 that confirms its size, which counts as
    // success and is reported as 200. Unlike an in-memory request, a download treats an error
    // status or an unfollowed redirect as a failure.
    const Case cases[] = {
        {"fresh", "/file/etag/fresh", 0, Error::None, 200, 1, true, ""},
        {"weak etag: no resume data", "/file/weak/weak?drop_once=5000", 0, Error::TransportFailed, 200, 1, false,
         "Failed to read response body (18)"},
        {"206 with the wrong start restarts", "/file/etag/wrong?wrongstart=1", 1000, Error::None, 200, 2, true, ""},
        {"206 encoded restarts", "/file/etag/enc?encode=1", 1000, Error::None, 200, 2, true, ""},
        {"206 length disagreeing restarts", "/file/etag/len?badlength=1", 1000, Error::None, 200, 2, true, ""},
        {"416 for the whole file completes", "/file/etag/whole", size, Error::None, 200, 1, true, ""},
        {"416 with another size restarts", "/file/lastmod/bad416?bad416=1", 1000, Error::None, 200, 2, true, ""},
        {"error reply", "/file/etag/err?status=500", 0, Error::TransportFailed, 500, 1, false,
         "Server returned HTTP 500"},
        {"resumed error reply", "/file/etag/err2?status=503", 1000, Error::TransportFailed, 503, 1, false,
         "Server returned HTTP 503"},
        {"refused redirect", "/redirect-http", 0, Error::TransportFailed, 302, 1, false, "Server returned HTTP 302"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request r = get(c.path);
        // The file name is the last part of the path without its query:
        // "/file/etag/wrong?wrongstart=1" gives "wrong". Its length, 5, is also the seed for the
        // expected content.
        const std::string name = fs::path(std::string(c.path.substr(0, c.path.find('?')))).filename().string();
        r.destination = dir / name;
        // An older file stands at the destination, so that failed cases can show it was left alone
        // and successful ones that it was replaced.
        write_text(r.destination, "previous content");
        const fs::path partial = dir / (name + ".nimbrel-part");
        const fs::path metadata = dir / (name + ".nimbrel-resume.json");
        const std::string kind = c.path.find("/lastmod/") != std::string::npos ? "Last-Modified" : "ETag";
        if (c.partial) {
            // The partial file is a true prefix of the resource, and the metadata below makes it
            // look like the remains of an earlier attempt.
            write_text(partial, resource(size, name.size()).substr(0, c.partial));
            const std::string value = kind == "ETag" ? "\"v1-" + name + "\"" : "Wed, 21 Oct 2015 07:28:00 GMT";
            std::string error;
            ASSERT_TRUE(detail::write_resume_metadata(metadata, r.url, kind, value, size, error)) << error;
        }
        const Result result = perform(r);
        EXPECT_EQ(result.error, c.error) << result.message;
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.body.empty());
        const json log = server_log();
        EXPECT_EQ(log.size(), c.requests);
        if (c.requests == 2) {
            // The repeat must ask for the whole file, or it could meet the same bad answer again.
            EXPECT_FALSE(sent_header(log[1], "Range").has_value());
        }
        if (c.installed) {
            EXPECT_EQ(read_text(r.destination), resource(size, name.size()));
            EXPECT_FALSE(fs::exists(partial));
            EXPECT_FALSE(fs::exists(metadata));
        } else {
            EXPECT_EQ(read_text(r.destination), "previous content");
        }
        // A weak ETag does not promise identical bytes, so no resume data may be kept for it.
        if (std::string_view(c.name).starts_with("weak")) {
            EXPECT_FALSE(fs::exists(metadata));
        }
    }
}

TEST_F(Loopback, StartedRequestsRunOnTheWorkers) {
    auto task = start(get("/ok"));
    ASSERT_TRUE(orv::test::wait_for([&] { return task.is_ready(); }));
    const Result result = *task.take();
    EXPECT_EQ(result.error, Error::None);
    EXPECT_EQ(result.body, "hello");

    // Refused at once: nothing is submitted.
    auto refused = start(Request{.url = "http://127.0.0.1/"});
    // Checked without waiting, because the refusal has to be there when start() returns.
    ASSERT_TRUE(refused.is_ready());
    EXPECT_EQ(refused.take()->error, Error::UnsupportedScheme);
}

TEST_F(Loopback, CancellationStopsABodyInFlight) {
    auto task = start(get("/drip?ms=5000"));
    auto signals = task.signals();
    // Waiting for the first bytes makes sure the cancel hits a running body and not a request
    // still in the queue. This is also why the result carries status 200.
    ASSERT_TRUE(orv::test::wait_for([&] { return signals->received.load() > 0; }));
    task.cancel();
    ASSERT_TRUE(orv::test::wait_for([&] { return task.is_ready(); }));
    const Result result = *task.take();
    EXPECT_EQ(result.error, Error::Canceled);
    EXPECT_EQ(result.message, "Request canceled");
    EXPECT_EQ(result.status, 200);
}

TEST_F(Loopback, DroppedDownloadTaskLeavesAResumableFile) {
    // 74 pieces 40 ms apart: the body lasts about 3 s, far longer than a loaded machine keeps the
    // test from dropping the task once the first bytes came.
    Request r = get("/file/etag/cancel?size=300000&pace=40");
    r.destination = dir / "cancel";
    auto task = start(r);
    // State and signals are taken while the task still exists; they are the only way to follow the
    // request after the task is dropped.
    auto state = task.state();
    auto signals = task.signals();
    ASSERT_TRUE(orv::test::wait_for([&] { return signals->received.load() > 0; }));
    task = {}; // dropping the pending task cancels it
    // The worker ends some time after the drop. The result and the partial file are examined only
    // once the status has left Pending.
    ASSERT_TRUE(orv::test::wait_for([&] { return state->status.load() != nimbrel::detail::TaskStatus::Pending; }));
    EXPECT_EQ(state->value->error, Error::Canceled);
    EXPECT_FALSE(fs::exists(r.destination));
    // How much arrived depends on timing, so the size is read from disk and used below as the
    // expected start of the range.
    const auto partial_size = fs::file_size(dir / "cancel.nimbrel-part");
    EXPECT_GT(partial_size, 0u);

    const Result resumed = perform(r);
    ASSERT_EQ(resumed.error, Error::None) << resumed.message;
    EXPECT_EQ(read_text(r.destination), resource(300000, std::string("cancel").size()));
    const json log = server_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(sent_header(log[1], "Range"), "bytes=" + std::to_string(partial_size) + "-");
}

TEST_F(Loopback, UpdateCheckAgainstTheFeedHost) {
    using namespace nimbrel::update;
    Options options;
    options.current_version = "v1.0.0";
    // The check is pointed at the loopback server in place of the real host.
    options.api_host = server_->host();
    options.timeout = milliseconds(10000);

    auto task = check_latest_github_release({"Orvelan", "some owner", "repo"}, options);
    ASSERT_TRUE(orv::test::wait_for([&] { return task.is_ready(); }));
    const nimbrel::update::Result listed = *task.take();
    // The feed's v1.1.0 is newer than the current v1.0.0, hence an available update.
    EXPECT_EQ(listed.status, Status::UpdateAvailable) << listed.message;
    EXPECT_EQ(listed.release.tag_name, "v1.1.0");
    EXPECT_EQ(listed.release.assets.size(), 1u);
    json log = server_log();
    ASSERT_EQ(log.size(), 1u);
    // The blank in the owner name must be percent-encoded, or the request line would be broken.
    EXPECT_EQ(log[0]["path"], "/repos/some%20owner/repo/releases?per_page=10");
    EXPECT_EQ(sent_header(log[0], "User-Agent"), "Orvelan/v1.0.0");
    EXPECT_EQ(sent_header(log[0], "Accept"), "application/vnd.github+json");
    EXPECT_EQ(sent_header(log[0], "X-GitHub-Api-Version"), "2026-03-10");

    // With listing switched off, an HTTP error from the server has to surface as Failed with the
    // status in its message. The changed API version must also replace the default header value
    // seen above.
    options.list_releases = false;
    options.api_version = "2030-01-01";
    auto latest = check_latest_github_release({"Orvelan", "nobody", "repo"}, options);
    ASSERT_TRUE(orv::test::wait_for([&] { return latest.is_ready(); }));
    const nimbrel::update::Result missing = *latest.take();
    EXPECT_EQ(missing.status, Status::Failed);
    EXPECT_EQ(missing.message, "GitHub returned HTTP 404");
    log = server_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(sent_header(log[0], "X-GitHub-Api-Version"), "2030-01-01");
}

} // namespace
