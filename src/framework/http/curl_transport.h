// The HTTPS transport over libcurl: one exchange per call, blocking the calling task
// worker until it is completely over. TLS 1.2 or newer with certificate and host checks,
// HTTP/2 where offered, at most 20 redirects and only to https, optional gzip/deflate
// decoding, the three time limits of `TransportTimeouts`, and cancellation within about
// 50 ms.
#pragma once

#include "framework/http/transport.h"

#include <filesystem>
#include <string_view>

namespace nimbrel::http {

detail::TransportResult curl_perform(const detail::TransportRequest& request);

// "libcurl".
std::string_view backend_name();

namespace detail {

inline constexpr int max_redirects = 20;
inline constexpr std::chrono::milliseconds poll_interval{50};

#ifdef ORV_HTTP_TEST_TRUST
// Test and benchmark builds only (the build defines ORV_HTTP_TEST_TRUST when it builds them):
// trust the certificates of this PEM file instead of the system's store (verification stays
// on). An empty path restores the system's store.
void set_test_ca_file(const std::filesystem::path& pem_file);
#endif

bool is_valid_utf8(std::string_view text);

} // namespace detail

} // namespace nimbrel::http
