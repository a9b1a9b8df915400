/*
 * Maps methods and errors to fixed texts, builds results that carry only an error, and checks that
 * a URL is present and uses https.
 */
#include "framework/http/request.h"

namespace nimbrel::http {

std::string_view method_verb(Method method) {
    switch (method) {
    case Method::Get: return "GET";
    case Method::Post: return "POST";
    case Method::Head: return "HEAD";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "GET";
}

std::string_view error_name(Error error) {
    switch (error) {
    case Error::None: return "None";
    case Error::NoBackend: return "NoBackend";
    case Error::InvalidUrl: return "InvalidUrl";
    case Error::UnsupportedScheme: return "UnsupportedScheme";
    case Error::TimedOut: return "TimedOut";
    case Error::TooLarge: return "TooLarge";
    case Error::Canceled: return "Canceled";
    case Error::FileError: return "FileError";
    case Error::TransportFailed: return "TransportFailed";
    }
    return "Unknown";
}

Result failure(Error error, std::string message) {
    Result result;
    result.error = error;
    result.message = std::move(message);
    return result;
}

Result validate_url(const Request& request) {
    constexpr std::string_view scheme = "https://";
    if (request.url.empty()) return failure(Error::InvalidUrl, "Invalid URL");
    if (request.url.size() < scheme.size() || std::string_view(request.url).substr(0, scheme.size()) != scheme)
        return failure(Error::UnsupportedScheme, "Only https:// URLs are supported");
    return {};
}

} // namespace nimbrel::http
