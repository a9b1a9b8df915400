/*
 * Tests the decisions behind a resumable download, without any network. prepare_download looks at
 * the request and at the partial file and metadata on disk, build_transport_headers turns that
 * into the headers to send, and plan_download judges the response against the same Download.
 * Resuming needs an eligible request, valid metadata and an attempt that asks for it; when one is
 * missing, no range is sent. The last two tests fill in Download by hand, so each step is checked
 * apart from the one before it.
 */
#include "framework/http/download_plan.h"

#include "framework/http/resume_metadata.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace nimbrel::http;
using namespace nimbrel::http::detail;
namespace fs = std::filesystem;

const std::string kPlanUrl = "https://example.com/f.bin";

// Only the size matters to these tests, so the content is filler.
void write_bytes(const fs::path& path, std::size_t n) { std::ofstream(path, std::ios::binary) << std::string(n, 'p'); }

TEST(PrepareDownload, DecidesWhetherTheRequestMayResume) {
    struct Case {
        const char* name;
        Method method;
        Headers headers;
        bool eligible;
    };
    // A range set by the caller would collide with the one added for resuming, and offsets into a
    // compressed body do not match those of the plain file. Header names compare without regard to
    // case, and " Identity" shows that the value is trimmed and compared the same way.
    const Case cases[] = {
        {"plain get", Method::Get, {}, true},
        {"identity accepted", Method::Get, {{"accept-encoding", " Identity"}}, true},
        {"own range", Method::Get, {{"Range", "bytes=0-"}}, false},
        {"own if-range", Method::Get, {{"If-Range", "\"x\""}}, false},
        {"gzip accepted", Method::Get, {{"Accept-Encoding", "gzip"}}, false},
        {"post", Method::Post, {}, false},
        {"head", Method::Head, {}, false},
    };
    orv::test::TempDir dir("plan");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request request;
        request.method = c.method;
        request.url = kPlanUrl;
        request.headers = c.headers;
        request.destination = dir / "f.bin";
        const Download d = prepare_download(request);
        EXPECT_EQ(d.resume_eligible, c.eligible);
        // A HEAD response has no body, so nothing is written even though a destination is set.
        // POST does write its file but may not resume it.
        EXPECT_EQ(d.writes_file, c.method != Method::Head);
        EXPECT_EQ(d.partial_path, dir / "f.bin.nimbrel-part");
        EXPECT_EQ(d.metadata_path, dir / "f.bin.nimbrel-resume.json");
        EXPECT_TRUE(d.error.empty());
    }
    // Without a destination the body stays in memory, and there is nothing to resume.
    Request memory;
    memory.url = kPlanUrl;
    const Download d = prepare_download(memory);
    EXPECT_FALSE(d.writes_file);
    EXPECT_FALSE(d.resume_eligible);
}

TEST(PrepareDownload, ReadsThePartialFileAndItsMetadata) {
    orv::test::TempDir dir("plan");
    Request request;
    request.url = kPlanUrl;
    request.destination = dir / "f.bin";
    std::string error;

    // Nothing on disk, and a missing folder on the path, both count as size 0.
    EXPECT_EQ(prepare_download(request).existing_size, 0u);
    Request deep = request;
    deep.destination = dir / "no" / "such" / "f.bin";
    EXPECT_TRUE(prepare_download(deep).error.empty());

    // An empty partial file: the metadata is not read.
    write_bytes(dir / "f.bin.nimbrel-part", 0);
    // This metadata is good, as the 100-byte case below shows, so the false result can only come
    // from the empty partial file.
    ASSERT_TRUE(write_resume_metadata(dir / "f.bin.nimbrel-resume.json", kPlanUrl, "ETag", "\"v\"", 200, error));
    EXPECT_FALSE(prepare_download(request).metadata_valid);

    // Same metadata, now with data beside it: 100 of 200 bytes are present and the validator can
    // be used.
    write_bytes(dir / "f.bin.nimbrel-part", 100);
    const Download d = prepare_download(request);
    EXPECT_EQ(d.existing_size, 100u);
    EXPECT_TRUE(d.metadata_valid);
    EXPECT_EQ(d.validator_header, "ETag");
    EXPECT_EQ(d.validator_value, "\"v\"");
    EXPECT_EQ(d.expected_size, 200u);

    // The partial file's size cannot be read: a folder stands in its place.
    fs::remove(dir / "f.bin.nimbrel-part");
    fs::create_directory(dir / "f.bin.nimbrel-part");
    // A missing file counts as size 0, but a size that cannot be read is an error. Taking it as 0
    // would hide the problem.
    EXPECT_EQ(prepare_download(request).error.rfind("Failed to inspect download destination: ", 0), 0u);
}

TEST(BuildTransportHeaders, AddsIdentityAndTheResumeRange) {
    Request request;
    request.url = kPlanUrl;
    request.destination = "/tmp/f";
    request.headers = {{"User-Agent", "t"}};
    Download d;
    d.resume_eligible = true;
    d.metadata_valid = true;
    d.existing_size = 100;
    d.validator_value = "\"v\"";

    // Bytes 0 to 99 are present, so the range starts at 100 and stays open at the end. If-Range
    // makes the server send the whole file with a 200 if the validator no longer matches, so old
    // and new content are not joined.
    const Headers resumed = build_transport_headers(request, d, true);
    EXPECT_EQ(
        resumed,
        (Headers{
            {"User-Agent", "t"}, {"Accept-Encoding", "identity"}, {"Range", "bytes=100-"}, {"If-Range", "\"v\""}}));
    // The last argument switches resuming off for one attempt, even though the download state
    // would allow it.
    EXPECT_EQ(build_transport_headers(request, d, false),
              (Headers{{"User-Agent", "t"}, {"Accept-Encoding", "identity"}}));

    // The caller's own header, in whatever case, replaces the added one, so the list goes out
    // unchanged.
    request.headers.emplace_back("accept-encoding", "identity");
    EXPECT_EQ(build_transport_headers(request, d, false), request.headers);
    d.resume_eligible = false;
    // Asking to resume does not override eligibility.
    EXPECT_EQ(build_transport_headers(request, d, true), request.headers);
}

TEST(PlanDownload, JudgesEachResponse) {
    // The base state: 100 of 200 bytes on disk with a known validator. The variants copy it and
    // change one field each, so a different outcome for the same response comes from that field.
    Download resumable;
    resumable.writes_file = true;
    resumable.resume_eligible = true;
    resumable.metadata_valid = true;
    resumable.existing_size = 100;
    // A response may leave the ETag out. If it sends one, it must equal the stored value after
    // trimming: the padded "v" is accepted and "w" is rejected.
    resumable.validator_header = "ETag";
    resumable.validator_value = "\"v\"";
    resumable.expected_size = 200;
    // With no stored total, a 416 that names a length of 100 matches the 100 bytes held and means
    // the file is complete. For resumable, which expects 200, the same header is a contradiction
    // and is rejected.
    Download unknown_size = resumable;
    unknown_size.expected_size.reset();
    Download fresh_only = resumable;
    fresh_only.metadata_valid = false;
    // Range checks do not apply to a download that may not resume: its 206 is taken as a fresh
    // body, with the size from Content-Length, and its 416 is an ordinary failure.
    Download not_eligible = resumable;
    not_eligible.resume_eligible = false;
    Download memory;

    const std::string invalid_range = "Server returned an invalid download resume range";
    const std::string bad_length = "Server returned an inconsistent download resume length";
    const std::string changed = "Server changed the download validator during resume";
    const std::string rejected = "Server rejected the download resume range";
    const std::string unasked = "Server returned a partial response without a resume request";
    struct Case {
        const char* name;
        const Download* download;
        int status;
        Headers headers;
        // Tells whether this attempt asked to resume. True is not enough by itself: for
        // fresh_only, which has no valid metadata, a 206 still counts as unasked.
        bool resume;
        // Append continues the partial file, Fresh starts over, and Complete means the bytes on
        // disk are already the whole file. Reject is for an answer that does not fit the resume
        // state, Failed for an HTTP status that is no success.
        PlanKind kind;
        // The size of the finished file, not of this response: a 206 that carries the last 100
        // bytes gives 200.
        std::optional<uint64_t> expected;
        std::string message;
    };
    const auto none = std::nullopt;
    // For a 206 the numbers must agree. In "bytes 100-199/200" the start equals the 100 bytes
    // held, the last byte is below the length, 200 equals the stored total, and a Content-Length
    // must be 199 - 100 + 1 = 100. Rejected rows break one rule at a time: a start of 99, a last
    // byte of 200, a total of 250, a length of 99. A length of "*" is accepted when no total is
    // stored, and the expected size then stays unknown.
    const Case cases[] = {
        {"in memory", &memory, 206, {}, true, PlanKind::Buffered, none, ""},
        {"resumed 200", &resumable, 200, {{"Content-Length", "200"}}, true, PlanKind::Fresh, 200, ""},
        {"206 accepted",
         &resumable,
         206,
         {{"Content-Range", "bytes 100-199/200"}, {"Content-Length", "100"}},
         true,
         PlanKind::Append,
         200,
         ""},
        {"206 with unknown length",
         &unknown_size,
         206,
         {{"Content-Range", "bytes 100-199/*"}},
         true,
         PlanKind::Append,
         none,
         ""},
        {"206 with matching etag",
         &resumable,
         206,
         {{"Content-Range", "bytes 100-199/200"}, {"ETag", " \"v\" "}},
         true,
         PlanKind::Append,
         200,
         ""},
        {"206 last not below length",
         &resumable,
         206,
         {{"Content-Range", "bytes 100-200/200"}},
         true,
         PlanKind::Reject,
         none,
         invalid_range},
        {"206 wrong start",
         &resumable,
         206,
         {{"Content-Range", "bytes 99-199/200"}},
         true,
         PlanKind::Reject,
         none,
         invalid_range},
        {"206 other length than stored",
         &resumable,
         206,
         {{"Content-Range", "bytes 100-249/250"}},
         true,
         PlanKind::Reject,
         none,
         invalid_range},
        {"206 without range", &resumable, 206, {}, true, PlanKind::Reject, none, invalid_range},
        {"206 with asterisk range",
         &resumable,
         206,
         {{"Content-Range", "bytes */200"}},
         true,
         PlanKind::Reject,
         none,
         invalid_range},
        {"206 zero length",
         &resumable,
         206,
         {{"Content-Range", "bytes 100-199/200"}, {"Content-Length", "0"}},
         true,
         PlanKind::Reject,
         none,
         bad_length},
        {"206 length mismatch",
         &resumable,
         206,
         {{"Content-Range", "bytes 100-199/200"}, {"Content-Length", "99"}},
         true,
         PlanKind::Reject,
         none,
         bad_length},
        {"206 unparsable length",
         &resumable,
         206,
         {{"Content-Range", "bytes 100-199/200"}, {"Content-Length", "x"}},
         true,
         PlanKind::Reject,
         none,
         bad_length},
        {"206 gzip",
         &resumable,
         206,
         {{"Content-Range", "bytes 100-199/200"}, {"Content-Encoding", "gzip"}},
         true,
         PlanKind::Reject,
         none,
         "Server encoded a resumed response"},
        {"206 changed etag",
         &resumable,
         206,
         {{"Content-Range", "bytes 100-199/200"}, {"ETag", "\"w\""}},
         true,
         PlanKind::Reject,
         none,
         changed},
        {"416 complete", &unknown_size, 416, {{"Content-Range", "bytes */100"}}, true, PlanKind::Complete, 100, ""},
        {"416 other length",
         &unknown_size,
         416,
         {{"Content-Range", "bytes */150"}},
         true,
         PlanKind::Reject,
         none,
         rejected},
        {"416 length not the stored size",
         &resumable,
         416,
         {{"Content-Range", "bytes */100"}},
         true,
         PlanKind::Reject,
         none,
         rejected},
        {"416 with a byte range",
         &unknown_size,
         416,
         {{"Content-Range", "bytes 0-99/100"}},
         true,
         PlanKind::Reject,
         none,
         rejected},
        {"416 without content-range", &unknown_size, 416, {}, true, PlanKind::Reject, none, rejected},
        {"416 changed etag",
         &unknown_size,
         416,
         {{"Content-Range", "bytes */100"}, {"ETag", "\"w\""}},
         true,
         PlanKind::Reject,
         none,
         changed},
        {"resumed 404 fails", &resumable, 404, {}, true, PlanKind::Failed, none, "Server returned HTTP 404"},
        {"resumed 204 is fresh", &resumable, 204, {}, true, PlanKind::Fresh, none, ""},
        {"206 after the retry",
         &resumable,
         206,
         {{"Content-Range", "bytes 100-199/200"}},
         false,
         PlanKind::Reject,
         none,
         unasked},
        {"206 without metadata",
         &fresh_only,
         206,
         {{"Content-Range", "bytes 100-199/200"}},
         true,
         PlanKind::Reject,
         none,
         unasked},
        {"fresh 200", &fresh_only, 200, {{"Content-Length", "7"}}, true, PlanKind::Fresh, 7, ""},
        {"fresh 500 fails", &fresh_only, 500, {}, false, PlanKind::Failed, none, "Server returned HTTP 500"},
        {"not eligible 206 is fresh", &not_eligible, 206, {{"Content-Length", "3"}}, true, PlanKind::Fresh, 3, ""},
        {"not eligible 416 fails", &not_eligible, 416, {}, true, PlanKind::Failed, none, "Server returned HTTP 416"},
        {"refused redirect fails", &fresh_only, 302, {}, false, PlanKind::Failed, none, "Server returned HTTP 302"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A resumed request answered with 200 or 204 is no error: the server did not continue the
        // range, so the plan is Fresh and not Append.
        const DownloadPlan plan = plan_download(*c.download, c.status, c.headers, c.resume);
        EXPECT_EQ(plan.kind, c.kind);
        // Rejected and failed plans carry no size, so a number from an unusable response does not
        // reach the caller.
        EXPECT_EQ(plan.expected_size, c.expected);
        EXPECT_EQ(plan.message, c.message);
    }
}

} // namespace
