/*
 * Runs the response engine against scripted transports instead of a network. The fake transport
 * plays one attempt per call, handing the status, headers and body chunks to the engine's observer
 * until it says Stop, and keeps the headers it was asked to send. Tests then compare the result,
 * the number of attempts and the files left on disk. The download tests share a fixture that can
 * lay down a partial file with matching metadata, which is what turns the next request into a
 * resume. The last test checks the time limits on made-up time points, so nothing waits.
 */
#include "framework/http/response_engine.h"

#include "framework/http/headers.h"
#include "framework/http/resume_metadata.h"
#include "framework/common/file_text.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using namespace nimbrel::http;
using namespace nimbrel::http::detail;
using nimbrel::detail::TaskSignals;
namespace fs = std::filesystem;
using orv::test::read_text;
using orv::test::write_text;

// Resume metadata is tied to a URL, so the fixture's requests and its stored metadata have to use
// the same one.
const std::string kEngineUrl = "https://example.com/f.bin";

// Each letter depends on its absolute offset, so content(100) followed by content(100, 100) equals
// content(200), and a piece joined at the wrong place shows up. For example, content(3, 25) is
// "zab".
std::string content(std::size_t n, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < from + n; ++i) out.push_back(char('a' + i % 26));
    return out;
}

// One scripted attempt: the response, the body chunks and the transport's own result.
struct Attempt {
    // Without a status the observer never hears of a response, which lets a case send data too
    // early or nothing at all.
    std::optional<uint32_t> status;
    Headers headers;
    std::vector<std::string> chunks;
    TransportResult result;
    bool throws = false;
};

// Plays the attempts in order and records what each attempt asked for.
struct FakeTransport {
    std::vector<Attempt> script;
    std::vector<Headers> sent;
    std::vector<bool> decompress;
    std::size_t next = 0;
    std::vector<TransportAction> actions;

    TransportResult operator()(const TransportRequest& request) {
        // Recorded before the script is consulted, so an attempt nobody planned still raises the
        // count of sent requests.
        sent.push_back(request.headers);
        decompress.push_back(request.decompress);
        if (next >= script.size()) return {Error::TransportFailed, "no more attempts scripted"};
        const Attempt& a = script[next++];
        if (a.throws) throw std::runtime_error("transport exploded");
        if (a.status) {
            const TransportAction act = request.observer->on_response(*a.status, a.headers);
            actions.push_back(act);
            // When the engine says Stop, the transport reports no error of its own; the reason has
            // to come from what the engine remembers.
            if (act == TransportAction::Stop) return {};
        }
        for (const auto& chunk : a.chunks) {
            const TransportAction act = request.observer->on_data(chunk.data(), chunk.size());
            actions.push_back(act);
            if (act == TransportAction::Stop) return {};
        }
        return a.result;
    }
};

Result run(const Request& request, FakeTransport& fake, TaskSignals* signals = nullptr) {
    // The lambda refers to the caller's fake, so what it records can be inspected after the run.
    return perform_with_transport(request, signals, [&](const TransportRequest& r) { return fake(r); });
}

class Downloads : public ::testing::Test {
protected:
    orv::test::TempDir dir{"engine"};
    // The paths are built from dir, which therefore has to be declared before them.
    fs::path destination = dir / "f.bin";
    fs::path partial = dir / "f.bin.nimbrel-part";
    fs::path metadata = dir / "f.bin.nimbrel-resume.json";

    Request request() const {
        Request r;
        r.url = kEngineUrl;
        r.destination = destination;
        return r;
    }
    // Leaves the state of an interrupted download: the first size bytes of the content, and
    // metadata that by default expects 200 bytes under the ETag "v".
    void make_partial(std::size_t size, std::optional<uint64_t> expected = 200, const std::string& header = "ETag",
                      const std::string& value = "\"v\"") {
        write_text(partial, content(size));
        std::string error;
        // A fatal assertion leaves only this helper; the calling test carries on with its failure
        // recorded.
        ASSERT_TRUE(write_resume_metadata(metadata, kEngineUrl, header, value, expected, error)) << error;
    }
};

TEST(ResponseEngine, InMemoryBodyUpToTheLimit) {
    struct Case {
        const char* name;
        uint64_t limit;
        std::vector<std::string> chunks;
        Error error;
    };
    // The limit is inclusive and applies to the sum of the chunks: 3 + 3 bytes fit into 6, while 3
    // + 4 do not. A limit of 0 still allows an empty body.
    const Case cases[] = {
        {"below", 10, {"abc", "def"}, Error::None},
        {"exactly the limit", 6, {"abc", "def"}, Error::None},
        {"one byte more", 6, {"abc", "defg"}, Error::TooLarge},
        {"single chunk over", 2, {"abc"}, Error::TooLarge},
        {"empty body", 0, {}, Error::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request r;
        r.url = kEngineUrl;
        r.max_body_bytes = c.limit;
        // Every case announces 6 bytes, even the empty one. For a body kept in memory the
        // announced length only feeds the progress total and is not enforced.
        FakeTransport fake{{Attempt{200, {{"Content-Length", "6"}}, c.chunks}}};
        TaskSignals signals;
        const Result result = run(r, fake, &signals);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.status, 200);
        EXPECT_TRUE(fake.decompress.at(0));
        if (c.error == Error::None) {
            EXPECT_EQ(result.body.size(), signals.received.load());
            EXPECT_TRUE(signals.total_known.load());
            EXPECT_EQ(signals.total.load(), 6u);
        } else {
            EXPECT_EQ(result.message, "Response body exceeded the configured limit");
        }
    }
}

TEST(ResponseEngine, TransportAndCallbackFailures) {
    struct Case {
        const char* name;
        std::vector<Attempt> script;
        Error error;
        std::string message;
        int status;
    };
    // An error status is an ordinary result for an in-memory request. A transport that reports
    // success without ever delivering a response is turned into a failure, and an exception
    // becomes an error result with its text instead of escaping.
    const Case cases[] = {
        {"404 is not an error", {Attempt{404, {{"X", "y"}}, {"nope"}}}, Error::None, "", 404},
        {"transport error keeps the status",
         {Attempt{200, {}, {"ab"}, {Error::TimedOut, "Request timed out"}}},
         Error::TimedOut,
         "Request timed out",
         200},
        {"no response",
         {Attempt{std::nullopt, {}, {}, {}}},
         Error::TransportFailed,
         "HTTP transport completed without a response",
         0},
        {"data before a response",
         {Attempt{std::nullopt, {}, {"x"}, {}}},
         Error::TransportFailed,
         "HTTP transport delivered data before a response",
         0},
        {"thrown exception",
         {Attempt{std::nullopt, {}, {}, {}, true}},
         Error::TransportFailed,
         "transport exploded",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request r;
        r.url = kEngineUrl;
        FakeTransport fake{c.script};
        const Result result = run(r, fake);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.status, c.status);
    }

    // An empty transport counts as a thrown standard exception.
    Request r;
    r.url = kEngineUrl;
    const Result empty = perform_with_transport(r, nullptr, Transport{});
    EXPECT_EQ(empty.error, Error::TransportFailed);
    EXPECT_FALSE(empty.message.empty());
}

TEST(ResponseEngine, SecondFinalResponseIsAnError) {
    Request r;
    r.url = kEngineUrl;
    TaskSignals signals;
    Download download;
    ResponseEngine e2(r, download, false, &signals);
    EXPECT_EQ(e2.on_response(200, {}), TransportAction::Proceed);
    // The second response stops the attempt. The transport result passed to finish() below is the
    // default one, so the error has to come from the engine's own state.
    EXPECT_EQ(e2.on_response(200, {}), TransportAction::Stop);
    const AttemptOutcome out = e2.finish({});
    EXPECT_EQ(out.result.error, Error::TransportFailed);
    EXPECT_EQ(out.result.message, "HTTP transport reported more than one final response");
}

TEST(ResponseEngine, CancelledOrExpiredBeforeAnAttempt) {
    Request r;
    r.url = kEngineUrl;
    FakeTransport fake;
    TaskSignals signals;
    // Set before the run, so the request has to end without the transport being called; the empty
    // list of sent headers proves it.
    signals.cancel_requested = true;
    EXPECT_EQ(run(r, fake, &signals).message, "Request canceled");
    EXPECT_TRUE(fake.sent.empty());

    // A total time-out of 0 is raised to 1 ms.
    r.total_timeout = std::chrono::milliseconds(0);
    r.connect_timeout = std::chrono::milliseconds(-5);
    const auto started = Clock::now();
    // The start time is passed in, so the deadline can be compared exactly. The negative connect
    // limit is raised to 1 ms in the same way as the total.
    const auto t = make_timeouts(r, started);
    EXPECT_EQ(t.connect_ms, 1);
    EXPECT_TRUE(t.has_deadline);
    EXPECT_EQ(t.deadline, started + std::chrono::milliseconds(1));
    EXPECT_TRUE(fake.sent.empty());
}

TEST_F(Downloads, FreshDownloadWritesThePartialAndInstallsItOnSuccess) {
    FakeTransport fake{{Attempt{200, {{"ETag", "\"v\""}, {"Content-Length", "8"}}, {"abcd", "efgh"}}}};
    fake.script[0].result = {};
    // The metadata exists while the body is being written.
    bool metadata_during_body = false;
    // A transport of its own replaces the scripted one here, because the disk has to be looked at
    // between the headers and the first body bytes.
    const Result result = perform_with_transport(request(), nullptr, [&](const TransportRequest& r) {
        r.observer->on_response(200, fake.script[0].headers);
        // Metadata has to be in place before any body byte, so that an interruption at any later
        // point leaves something to resume. The destination appears only at the end.
        metadata_during_body = fs::exists(metadata) && fs::exists(partial) && !fs::exists(destination);
        r.observer->on_data("abcd", 4);
        r.observer->on_data("efgh", 4);
        fake.sent.push_back(r.headers);
        return TransportResult{};
    });
    EXPECT_EQ(result.error, Error::None) << result.message;
    EXPECT_TRUE(metadata_during_body);
    EXPECT_EQ(read_text(destination), "abcdefgh");
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(metadata));
    EXPECT_EQ(fake.sent.at(0), (Headers{{"Accept-Encoding", "identity"}}));
}

TEST_F(Downloads, ErrorReplyNeverReachesTheDestination) {
    // The 302 stands for a redirect that was not followed; for a download it is as much a failure
    // as 404 or 500.
    for (int status : {404, 500, 302}) {
        SCOPED_TRACE(status);
        write_text(destination, "previous content");
        FakeTransport fake{{Attempt{uint32_t(status), {{"Content-Type", "text/html"}}, {"<html>error page</html>"}}}};
        const Result result = run(request(), fake);
        EXPECT_EQ(result.error, Error::TransportFailed);
        EXPECT_EQ(result.message, "Server returned HTTP " + std::to_string(status));
        EXPECT_EQ(result.status, status);
        EXPECT_EQ(read_text(destination), "previous content");
        EXPECT_FALSE(fs::exists(partial));
    }
}

TEST_F(Downloads, ResumesWithRangeAndAppends) {
    make_partial(100);
    // The reply fits the request: it starts at 100, where the partial file ends, and 100 to 199
    // inclusive is 100 bytes, as Content-Length says.
    FakeTransport fake{
        {Attempt{206, {{"Content-Range", "bytes 100-199/200"}, {"Content-Length", "100"}}, {content(100, 100)}}}};
    TaskSignals signals;
    const Result result = run(request(), fake, &signals);
    ASSERT_EQ(result.error, Error::None) << result.message;
    EXPECT_EQ(result.status, 206);
    // The range starts at the size of the partial file, and If-Range carries the ETag stored in
    // the metadata.
    EXPECT_EQ(fake.sent.at(0),
              (Headers{{"Accept-Encoding", "identity"}, {"Range", "bytes=100-"}, {"If-Range", "\"v\""}}));
    // Decoding is off for downloads, since the bytes on disk have to match the offsets the server
    // counts in.
    EXPECT_FALSE(fake.decompress.at(0));
    EXPECT_EQ(read_text(destination), content(200));
    EXPECT_EQ(signals.received.load(), 200u);
    // The total is the complete length of 200 from Content-Range, not the 100 bytes of this reply.
    EXPECT_EQ(signals.total.load(), 200u);
    EXPECT_FALSE(fs::exists(metadata));
}

TEST_F(Downloads, RejectedResumeIsRepeatedOnceFromTheStart) {
    struct Case {
        const char* name;
        Attempt first;
    };
    // Each first reply contradicts the resume: it starts at 99 instead of 100, it announces 5
    // bytes for a range of 100, or it gives a size of 300 where the metadata expects 200.
    const Case cases[] = {
        {"wrong start", Attempt{206, {{"Content-Range", "bytes 99-199/200"}}, {content(101, 99)}}},
        {"inconsistent length", Attempt{206, {{"Content-Range", "bytes 100-199/200"}, {"Content-Length", "5"}}, {"x"}}},
        {"416 with another size", Attempt{416, {{"Content-Range", "bytes */300"}}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Laid down again for each case, because a successful run uses up both files.
        make_partial(100);
        FakeTransport fake{{c.first, Attempt{200, {{"ETag", "\"v\""}, {"Content-Length", "200"}}, {content(200)}}}};
        const Result result = run(request(), fake);
        ASSERT_EQ(result.error, Error::None) << result.message;
        ASSERT_EQ(fake.sent.size(), 2u);
        EXPECT_FALSE(find_header(fake.sent[1], "Range").has_value());
        EXPECT_EQ(read_text(destination), content(200));
        // Removed so that the next case cannot pass on the file this one installed.
        fs::remove(destination);
    }

    // A 206 that nobody asked for is not repeated.
    FakeTransport unasked{{Attempt{206, {{"Content-Range", "bytes 0-9/10"}}, {"x"}}}};
    // Without a partial file no Range is sent, so a 206 is an error and not a reason for a second
    // try.
    fs::remove(partial);
    const Result result = run(request(), unasked);
    EXPECT_EQ(result.error, Error::TransportFailed);
    EXPECT_EQ(result.message, "Server returned a partial response without a resume request");
    EXPECT_EQ(unasked.sent.size(), 1u);
}

TEST_F(Downloads, AlreadyCompletePartialIsInstalled) {
    // All 200 expected bytes are already there, so the request asks for a range past the end. The
    // 416 confirms the size, and the file is installed without receiving a byte.
    make_partial(200);
    FakeTransport fake{{Attempt{416, {{"Content-Range", "bytes */200"}}, {}}}};
    const Result result = run(request(), fake);
    ASSERT_EQ(result.error, Error::None) << result.message;
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(read_text(destination), content(200));
    EXPECT_FALSE(fs::exists(metadata));
    EXPECT_FALSE(fs::exists(partial));
}

TEST_F(Downloads, InterruptedDownloadKeepsPartialAndMetadata) {
    FakeTransport fake{{Attempt{200,
                                {{"Last-Modified", "Tue"}, {"Content-Length", "200"}},
                                {content(50)},
                                {Error::Canceled, "Request canceled"}}}};
    const Result result = run(request(), fake);
    EXPECT_EQ(result.error, Error::Canceled);
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_EQ(read_text(partial), content(50));
    // The last argument is the size on disk; the stored data must be valid for exactly these 50
    // bytes.
    const auto stored = read_resume_metadata(metadata, kEngineUrl, 50);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->validator_header, "Last-Modified");
    EXPECT_EQ(stored->expected_size, 200u);

    // Short of its expected size although the transport reported success: not installed.
    fs::remove(partial);
    FakeTransport short_body{{Attempt{200, {{"ETag", "\"v\""}, {"Content-Length", "200"}}, {content(10)}}}};
    const Result truncated = run(request(), short_body);
    EXPECT_EQ(truncated.error, Error::TransportFailed);
    EXPECT_EQ(truncated.message, "Download ended before its expected size");
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(Downloads, WithoutUsableValidatorTheMetadataIsRemoved) {
    for (const char* etag : {"W/\"weak\"", ""}) {
        SCOPED_TRACE(etag);
        make_partial(10);
        Headers headers{{"Content-Length", "20"}};
        // The empty string stands for a reply with no ETag header at all.
        if (*etag) headers.emplace_back("ETag", etag);
        // Different URL metadata is not valid, so this is a fresh attempt.
        FakeTransport fake{{Attempt{200, headers, {content(5)}, {Error::TimedOut, "Request timed out"}}}};
        Request r = request();
        // The other URL makes the stored metadata unusable. The old partial file is then
        // overwritten, 10 bytes becoming 5, and metadata left behind would describe content that
        // is gone.
        r.url = kEngineUrl + "?other";
        run(r, fake);
        EXPECT_FALSE(fs::exists(metadata));
        EXPECT_EQ(read_text(partial), content(5));
    }
}

TEST_F(Downloads, NotResumableRequestsWriteFromTheStartAndDropTheMetadata) {
    make_partial(100);
    Request r = request();
    // A caller who sets a Range wants that piece and no resume. The headers go out unchanged, the
    // 206 is accepted as the final answer, and the old partial bytes must not end up in the
    // result.
    r.headers = {{"Range", "bytes=0-3"}};
    FakeTransport fake{{Attempt{206, {{"Content-Range", "bytes 0-3/200"}}, {"abcd"}}}};
    const Result result = run(r, fake);
    ASSERT_EQ(result.error, Error::None) << result.message;
    EXPECT_EQ(fake.sent.at(0), r.headers);
    EXPECT_EQ(read_text(destination), "abcd");
    EXPECT_FALSE(fs::exists(metadata));

    // A failed POST download leaves no partial file behind.
    Request post = request();
    // A POST is not resumed, so a partial file would be of no use to a later attempt.
    post.method = Method::Post;
    FakeTransport failing{{Attempt{200, {}, {"ab"}, {Error::TransportFailed, "Failed to read response body (18)"}}}};
    EXPECT_EQ(run(post, failing).error, Error::TransportFailed);
    EXPECT_FALSE(fs::exists(partial));

    // HEAD never touches the destination.
    Request head = request();
    head.method = Method::Head;
    FakeTransport heads{{Attempt{200, {{"Content-Length", "5"}}, {}}}};
    EXPECT_EQ(run(head, heads).error, Error::None);
    // Still the content installed by the first part of this test.
    EXPECT_EQ(read_text(destination), "abcd");
}

TEST_F(Downloads, FileErrors) {
    // The partial file changed between the request's start and the 206.
    make_partial(100);
    const Result changed = perform_with_transport(request(), nullptr, [&](const TransportRequest& r) {
        // The range was requested for 100 bytes, but the file now has 120. Appending would put the
        // new bytes at the wrong offset, so the engine has to notice the change when the 206
        // arrives.
        write_text(partial, content(120));
        r.observer->on_response(206, {{"Content-Range", "bytes 100-199/200"}});
        return TransportResult{};
    });
    EXPECT_EQ(changed.error, Error::FileError);
    EXPECT_EQ(changed.message, "Download destination changed before resume");

    // The partial file cannot be created.
    Request missing = request();
    // The folder "no" does not exist, and the download must report that as a file error.
    missing.destination = dir / "no" / "f.bin";
    FakeTransport fake{{Attempt{200, {}, {"x"}}}};
    const Result open_failed = run(missing, fake);
    EXPECT_EQ(open_failed.error, Error::FileError);
    // Searching backwards from position 0 tests for a prefix; the text after it comes from the
    // system and differs between machines.
    EXPECT_EQ(open_failed.message.rfind("Failed to open download destination: ", 0), 0u) << open_failed.message;

    // The destination cannot be replaced (a non-empty folder stands there).
    fs::remove(partial);
    fs::remove(metadata);
    fs::create_directories(destination / "child");
    FakeTransport ok{{Attempt{200, {}, {"x"}}}};
    const Result install_failed = run(request(), ok);
    EXPECT_EQ(install_failed.error, Error::FileError);
    EXPECT_EQ(install_failed.message.rfind("Failed to install download destination: ", 0), 0u)
        << install_failed.message;
    EXPECT_EQ(read_text(partial), "x"); // kept for the next attempt
}

TEST(TransportTimeouts, LimitsAndDeadline) {
    // An arbitrary fixed point in time. Every check passes its own "now", so the results do not
    // depend on how fast the test runs.
    const auto t0 = Clock::time_point{} + std::chrono::hours(1);
    using std::chrono::milliseconds;
    TransportTimeouts t;
    t.connect_ms = 100;
    t.transfer_ms = 50;
    EXPECT_FALSE(t.remaining_ms(t0).has_value());
    // A limit of 0 is raised to 1 ms, and a deadline already passed also gives 1 further down.
    EXPECT_EQ(t.effective_ms(0, t0), 1);
    EXPECT_EQ(t.effective_ms(500, t0), 500);
    t.has_deadline = true;
    t.deadline = t0 + milliseconds(300);
    EXPECT_EQ(t.remaining_ms(t0), 300);
    // Only 0.1 ms is left, which is rounded up to 1. Zero is thus kept for a deadline that has
    // really been reached.
    EXPECT_EQ(t.remaining_ms(t0 + std::chrono::microseconds(299900)), 1);
    EXPECT_EQ(t.remaining_ms(t0 + milliseconds(300)), 0);
    // The smaller value counts: 300 ms to the deadline against a limit of 500.
    EXPECT_EQ(t.effective_ms(500, t0), 300);
    EXPECT_EQ(t.effective_ms(500, t0 + milliseconds(400)), 1);
    EXPECT_FALSE(t.expired(t0 + milliseconds(299)));
    EXPECT_TRUE(t.expired(t0 + milliseconds(300)));

    struct Case {
        const char* name;
        bool started;
        int at_ms;
        int last_activity_ms;
        bool expected;
    };
    // Before the headers, the 100 ms connect limit runs from the start, whatever activity there
    // was. After them, the 50 ms limit runs from the last activity: at 200, activity at 160 leaves
    // a gap of 40 and passes, while 150 makes it 50 and times out. At 300 the deadline ends the
    // request although data came 1 ms before.
    const Case cases[] = {
        {"before headers, within connect", false, 99, 0, false},
        {"before headers, connect reached", false, 100, 0, true},
        {"activity does not extend connect", false, 100, 90, true},
        {"after headers, recent activity", true, 200, 160, false},
        {"after headers, silence reached", true, 200, 150, true},
        {"deadline wins", true, 300, 299, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransportProgress p(t0);
        p.last_activity = t0 + milliseconds(c.last_activity_ms);
        p.response_started = c.started;
        EXPECT_EQ(timed_out(t, p, t0 + milliseconds(c.at_ms)), c.expected);
    }
}

} // namespace
