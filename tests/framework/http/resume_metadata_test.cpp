/*
 * Runs the resume metadata functions against real files in temporary folders. A write turns a URL,
 * a validator header and an optional size into a small JSON document, and a read gives them back
 * only if the document fits the URL and the number of bytes already downloaded. Besides that round
 * trip, a table of handwritten documents probes the reader one field at a time. The last test
 * provokes failures in removing, creating and installing the file, and checks the error text of
 * each.
 */
#include "framework/http/resume_metadata.h"

#include "framework/common/file_text.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace nimbrel::http::detail;
namespace fs = std::filesystem;
using orv::test::read_text;
using orv::test::write_text;

const std::string kUrl = "https://example.com/file.bin";

TEST(ResumeMetadata, PathAppendsTheSuffix) {
    // The suffix goes after the existing extension instead of replacing it, so file.bin and
    // file.txt in one folder get separate metadata.
    EXPECT_EQ(resume_metadata_path("/a/b/file.bin"), fs::path("/a/b/file.bin.nimbrel-resume.json"));
}

TEST(ResumeMetadata, WritesTheFixedLayoutAndReadsItBack) {
    orv::test::TempDir dir("meta");
    const auto path = dir / "f.nimbrel-resume.json";
    std::string error;
    ASSERT_TRUE(write_resume_metadata(path, kUrl, "ETag", "\"v1\"", 200, error)) << error;
    // Compared byte for byte: keys in alphabetical order, two-space indents and a final newline.
    // The ETag header is stored as the type "etag", and the quotes that belong to its value are
    // escaped.
    EXPECT_EQ(read_text(path), "{\n"
                               "  \"encoding\": \"identity\",\n"
                               "  \"expectedSize\": 200,\n"
                               "  \"url\": \"https://example.com/file.bin\",\n"
                               "  \"validator\": {\n"
                               "    \"type\": \"etag\",\n"
                               "    \"value\": \"\\\"v1\\\"\"\n"
                               "  },\n"
                               "  \"version\": 1\n"
                               "}\n");
    EXPECT_FALSE(fs::exists(dir / "f.nimbrel-resume.json.tmp"));
    // With 100 bytes on disk and 200 expected, the record is usable. The stored type "etag" comes
    // back as the header name "ETag".
    const auto read = read_resume_metadata(path, kUrl, 100);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->validator_header, "ETag");
    EXPECT_EQ(read->validator_value, "\"v1\"");
    EXPECT_EQ(read->expected_size, 200u);

    // Last-Modified without a size; a stale temporary file is simply overwritten.
    write_text(dir / "f.nimbrel-resume.json.tmp", "garbage from an earlier crash");
    // Writes to the same path as before, so this also shows that existing metadata is replaced.
    // The non-ASCII letter must not turn into an escape sequence.
    ASSERT_TRUE(write_resume_metadata(path, "https://x/é", "Last-Modified", "Wed, 21 Oct 2015", std::nullopt, error));
    EXPECT_NE(read_text(path).find("https://x/é"), std::string::npos); // written as is
    const auto date = read_resume_metadata(path, "https://x/é", 5);
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(date->validator_header, "Last-Modified");
    // A size that was not given comes back as an empty optional, not as 0.
    EXPECT_FALSE(date->expected_size.has_value());
}

TEST(ResumeMetadata, ReadRefusesAnythingThatDoesNotMatch) {
    struct Case {
        const char* name;
        std::string text;
        bool usable;
    };
    // Arguments are raw JSON, so strings bring their own quotes, and an empty argument leaves its
    // key out. Each member ends in a comma and the last one is overwritten by the closing brace:
    // version 1 alone gives {"version":1, and then {"version":1}. At least one argument must be
    // non-empty, or the opening brace itself would be overwritten.
    auto doc = [](std::string version, std::string url, std::string encoding, std::string validator, std::string size) {
        std::string out = "{";
        if (!version.empty()) out += "\"version\":" + version + ",";
        if (!url.empty()) out += "\"url\":" + url + ",";
        if (!encoding.empty()) out += "\"encoding\":" + encoding + ",";
        if (!size.empty()) out += "\"expectedSize\":" + size + ",";
        if (!validator.empty()) out += "\"validator\":" + validator + ",";
        out.back() = '}';
        return out;
    };
    const std::string url = "\"" + kUrl + "\"";
    const std::string etag = R"({"type":"etag","value":"\"v1\""})";
    // All rows are read with 100 bytes on disk. A size counts only if it is a non-negative
    // integer: 100 passes, 99 is refused, while -5 and the text "1" are treated as absent, since
    // taken as numbers they would fall below 100. An ETag must be strong and quoted, and the type
    // is matched with its case, so "ETag" is refused.
    const Case cases[] = {
        {"valid", doc("1", url, "\"identity\"", etag, "200"), true},
        {"valid without size", doc("1", url, "\"identity\"", etag, ""), true},
        {"size equal to the partial", doc("1", url, "\"identity\"", etag, "100"), true},
        {"negative size ignored", doc("1", url, "\"identity\"", etag, "-5"), true},
        {"fractional size ignored", doc("1", url, "\"identity\"", etag, "150.5"), true},
        {"string size ignored", doc("1", url, "\"identity\"", etag, "\"1\""), true},
        {"size below the partial", doc("1", url, "\"identity\"", etag, "99"), false},
        {"version 2", doc("2", url, "\"identity\"", etag, ""), false},
        {"version missing", doc("", url, "\"identity\"", etag, ""), false},
        {"version as text", doc("\"1\"", url, "\"identity\"", etag, ""), false},
        {"url differs in case", doc("1", "\"https://example.com/FILE.bin\"", "\"identity\"", etag, ""), false},
        {"url missing", doc("1", "", "\"identity\"", etag, ""), false},
        {"gzip encoding", doc("1", url, "\"gzip\"", etag, ""), false},
        {"encoding missing", doc("1", url, "", etag, ""), false},
        {"unquoted etag", doc("1", url, "\"identity\"", R"({"type":"etag","value":"v1"})", ""), false},
        {"weak etag", doc("1", url, "\"identity\"", R"({"type":"etag","value":"W/\"v1\""})", ""), false},
        {"date", doc("1", url, "\"identity\"", R"({"type":"last-modified","value":"Tue"})", ""), true},
        {"empty value", doc("1", url, "\"identity\"", R"({"type":"last-modified","value":""})", ""), false},
        {"other type", doc("1", url, "\"identity\"", R"({"type":"ETag","value":"\"v1\""})", ""), false},
        {"validator not an object", doc("1", url, "\"identity\"", "\"etag\"", ""), false},
        {"validator missing", doc("1", url, "\"identity\"", "", ""), false},
        {"value not a string", doc("1", url, "\"identity\"", R"({"type":"etag","value":5})", ""), false},
        {"root is an array", "[1]", false},
        {"syntax error", "{\"version\":1,", false},
        {"empty file", "", false},
    };
    orv::test::TempDir dir("meta");
    const auto path = dir / "m.json";
    for (const auto& c : cases) {
        // Every row fails on the same line, so the trace tells which one it was.
        SCOPED_TRACE(c.name);
        write_text(path, c.text);
        EXPECT_EQ(read_resume_metadata(path, kUrl, 100).has_value(), c.usable) << c.text;
    }
    // A file that does not exist gives an empty result, just like an unusable one.
    EXPECT_FALSE(read_resume_metadata(dir / "absent.json", kUrl, 100).has_value());
}

TEST(ResumeMetadata, RemoveAndWriteFailures) {
    orv::test::TempDir dir("meta");
    std::string error;
    // Removing a file that is already absent counts as success, so callers need not check for it
    // first.
    EXPECT_TRUE(remove_resume_metadata(dir / "absent.json", error));
    write_text(dir / "m.json", "{}");
    EXPECT_TRUE(remove_resume_metadata(dir / "m.json", error));
    EXPECT_FALSE(fs::exists(dir / "m.json"));

    // A non-empty folder in the way cannot be removed.
    fs::create_directories(dir / "busy.json" / "child");
    EXPECT_FALSE(remove_resume_metadata(dir / "busy.json", error));
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test. The rest of the message is left open.
    EXPECT_EQ(error.rfind("Failed to remove download resume metadata: ", 0), 0u) << error;

    // The parent folder is not created on demand, so the write already fails at the creating step.
    EXPECT_FALSE(write_resume_metadata(dir / "missing" / "m.json", kUrl, "ETag", "\"v\"", std::nullopt, error));
    EXPECT_EQ(error.rfind("Failed to create download resume metadata: ", 0), 0u) << error;

    // The temporary file is written but cannot replace a folder.
    fs::create_directories(dir / "dir.json" / "child");
    EXPECT_FALSE(write_resume_metadata(dir / "dir.json", kUrl, "ETag", "\"v\"", std::nullopt, error));
    EXPECT_EQ(error.rfind("Failed to install download resume metadata: ", 0), 0u) << error;
    // A failed install must also clean up the temporary file it had written.
    EXPECT_FALSE(fs::exists(dir / "dir.json.tmp"));
}

} // namespace
