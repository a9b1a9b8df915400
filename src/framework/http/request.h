// What a caller of the HTTPS client fills in and what it gets back.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::http {

enum class Method : int32_t { Get = 0, Post = 1, Head = 2 };

enum class Error : int32_t {
    None = 0,
    NoBackend = 1,
    InvalidUrl = 2,
    UnsupportedScheme = 3,
    TimedOut = 4,
    TooLarge = 5,
    Canceled = 6,
    FileError = 7,
    TransportFailed = 8,
};

// Ordered (name, value) pairs; names compare ignoring ASCII case.
using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
    Method method = Method::Get;
    std::string url;  // absolute, "https://" only
    Headers headers;  // sent in this order
    std::string body; // sent only for Post
    // Empty: the body stays in memory. Otherwise the body is downloaded (resumably) into a
    // partial file beside it and moved into place only when the reply succeeded.
    std::filesystem::path destination;
    std::chrono::milliseconds connect_timeout{30000};       // until the response headers
    std::chrono::milliseconds transfer_timeout{30000};      // idle time once the response began
    std::optional<std::chrono::milliseconds> total_timeout; // whole request, all attempts
    std::uint64_t max_body_bytes = 1048576;                 // in-memory body limit
};

struct Result {
    Error error = Error::None;
    std::string message; // empty when `error` is None
    int32_t status = 0;  // final HTTP status; 0 when no response arrived
    Headers headers;
    std::string body; // in-memory body (no destination)
};

std::string_view method_verb(Method method);
std::string_view error_name(Error error);

// Error-free, or (InvalidUrl, "Invalid URL") for an empty URL, or (UnsupportedScheme,
// "Only https:// URLs are supported") unless the URL begins with exactly "https://".
Result validate_url(const Request& request);

Result failure(Error error, std::string message);

} // namespace nimbrel::http
