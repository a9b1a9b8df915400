/*
 * Checks the small helpers behind the HTTP client: the https prefix test, header lookup, decimal
 * and Content-Range parsing, and the choice of a validator for resuming a download. Literal text
 * or a literal header list goes in and the return value is compared, so no network or file is
 * involved. Most tests walk a table and put the running case into SCOPED_TRACE, so that a failure
 * names the input that broke.
 */
#include "framework/http/headers.h"

#include <gtest/gtest.h>

namespace {

using namespace nimbrel::http;
using namespace nimbrel::http::detail;

TEST(ValidateUrl, AcceptsOnlyTheExactHttpsPrefix) {
    struct Case {
        const char* url;
        Error error;
        const char* message;
    };
    const Case cases[] = {
        {"", Error::InvalidUrl, "Invalid URL"},
        {"http://example.com/", Error::UnsupportedScheme, "Only https:// URLs are supported"},
        {"HTTPS://example.com/", Error::UnsupportedScheme, "Only https:// URLs are supported"},
        {"https:/", Error::UnsupportedScheme, "Only https:// URLs are supported"},
        {"ftp://example.com/", Error::UnsupportedScheme, "Only https:// URLs are supported"},
        {"https://", Error::None, ""},
        {"https://example.com/a?b=c", Error::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Request request;
        request.url = c.url;
        const Result r = validate_url(request);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.headers.empty());
        EXPECT_TRUE(r.body.empty());
    }
}

TEST(Headers, LookupIgnoresAsciiCaseAndTakesTheFirstEntry) {
    // Content-Length appears twice in different case, so the lookup has to return 12 from the
    // first entry and not 99.
    const Headers headers = {{"content-length", "12"}, {"ETag", "\"a\""}, {"Content-Length", "99"}, {"X-Empty", ""}};
    EXPECT_EQ(find_header(headers, "Content-Length"), "12");
    EXPECT_EQ(find_header(headers, "etag"), "\"a\"");
    // A header with an empty value is found and gives "", which callers can tell apart from the
    // nullopt of an absent one.
    EXPECT_EQ(find_header(headers, "X-EMPTY"), "");
    EXPECT_FALSE(find_header(headers, "Content-Lengt").has_value());
    EXPECT_EQ(content_length(headers), 12u);

    Request request;
    // The stored value has outer blanks, a line end and capitals; the comparison with "identity"
    // has to trim and ignore case.
    request.headers = {{"accept-encoding", "  IDENTITY \r\n"}};
    EXPECT_TRUE(has_header(request, "Accept-Encoding"));
    EXPECT_TRUE(has_header(request, "Accept-Encoding", "identity"));
    EXPECT_FALSE(has_header(request, "Accept-Encoding", "gzip"));
    EXPECT_FALSE(has_header(request, "Range"));
}

TEST(Headers, ParseDecimal) {
    struct Case {
        const char* text;
        std::optional<uint64_t> value;
    };
    // The largest accepted value is 2^64-1. One more, 18446744073709551616, must give nullopt
    // instead of wrapping round to 0. Outer white space and leading zeros are accepted; signs,
    // inner blanks and trailing letters are not.
    const Case cases[] = {
        {"0", 0},
        {"  42\t\r\n", 42},
        {"0007", 7},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1 2", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_decimal(c.text), c.value);
    }
}

TEST(Headers, IdentityEncoding) {
    // No Content-Encoding header counts as identity, but a header that is present and empty does
    // not.
    EXPECT_TRUE(is_identity_encoding({}));
    EXPECT_TRUE(is_identity_encoding({{"Content-Encoding", " Identity "}}));
    EXPECT_FALSE(is_identity_encoding({{"Content-Encoding", "gzip"}}));
    EXPECT_FALSE(is_identity_encoding({{"content-encoding", ""}}));
}

TEST(Headers, ContentRange) {
    struct Case {
        const char* value;
        bool valid;
        std::optional<uint64_t> first, last, length;
    };
    const auto none = std::nullopt;
    // Both ends of a range are inclusive, so 5-5/6 is one byte and valid, while 6-5/10 runs
    // backwards and is refused. A star leaves its part as nullopt and the value stays valid, even
    // when both parts are stars.
    const Case cases[] = {
        {"bytes 100-199/200", true, 100, 199, 200},
        {"BYTES 100-199/200", true, 100, 199, 200},
        {"  bytes 100-199/200 \r\n", true, 100, 199, 200},
        {"bytes 100-199/*", true, 100, 199, none},
        {"bytes */200", true, none, none, 200},
        {"bytes */*", true, none, none, none},
        {"bytes 000100-0199/0200", true, 100, 199, 200},
        {"bytes 5-5/6", true, 5, 5, 6},
        {"bytes 6-5/10", false, none, none, none},
        {"bytes 100-199", false, none, none, none},
        {"bytes 100/200", false, none, none, none},
        {"bytes -199/200", false, none, none, none},
        {"bytes 1-2/18446744073709551616", false, none, none, none},
        {"bytes 1-2/2x", false, none, none, none},
        {"items 1-2/3", false, none, none, none},
        {"bytes ", false, none, none, none},
        {"", false, none, none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const ContentRange r = parse_content_range(c.value);
        EXPECT_EQ(r.valid, c.valid);
        // For a refused value only the valid flag is checked; the other fields are left open.
        if (!c.valid) continue;
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.last, c.last);
        EXPECT_EQ(r.complete_length, c.length);
    }
}

TEST(Headers, ValidatorSelection) {
    EXPECT_TRUE(is_strong_etag("\"abc\""));
    EXPECT_TRUE(is_strong_etag(" \"\" \r\n"));
    EXPECT_FALSE(is_strong_etag("W/\"abc\""));
    EXPECT_FALSE(is_strong_etag("abc"));
    // A lone quote must not serve as both the opening and the closing one.
    EXPECT_FALSE(is_strong_etag("\""));

    struct Case {
        const char* name;
        Headers headers;
        std::optional<std::pair<std::string, std::string>> expected;
    };
    // A strong ETag wins over the date, a weak one is passed over, and a date that is blank after
    // trimming counts as absent. The chosen value comes back trimmed.
    const Case cases[] = {
        {"strong etag", {{"ETag", " \"v1\" "}, {"Last-Modified", "date"}}, std::pair{"ETag", "\"v1\""}},
        {"weak etag falls back to the date",
         {{"ETag", "W/\"v1\""}, {"Last-Modified", " date "}},
         std::pair{"Last-Modified", "date"}},
        {"empty date", {{"ETag", "W/\"v1\""}, {"Last-Modified", "  "}}, std::nullopt},
        {"nothing", {{"Content-Length", "1"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = select_validator(c.headers);
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) {
            EXPECT_EQ(v->header, c.expected->first);
            EXPECT_EQ(v->value, c.expected->second);
        }
    }
}

} // namespace
